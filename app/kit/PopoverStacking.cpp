/*
 * Ranks windows and panels by serial numbers kept as properties on the widgets. An
 * application-wide event filter stamps each window as it is activated and recordPanelShown()
 * stamps panels; isInFront() compares the window's stamp first and the panel's second.
 */
#include "kit/PopoverStacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <tuple>

namespace orvanta::kit {

namespace {

const char *const activationProperty = "orvanta-activation-serial";
const char *const panelProperty = "orvanta-panel-serial";

quint64 nextSerial()
{
    // Starts at 1, so a widget never stamped, whose property reads as 0, ranks behind the stamped
    // ones.
    static quint64 serial = 0;
    return ++serial;
}

class ActivationRecorder final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow())
                widget->setProperty(activationProperty, nextSerial());
        }
        return false;
    }
};

quint64 activationOf(const QWidget *window)
{
    // The largest value there is, so the active window leads whatever its stamp.
    if (window == QApplication::activeWindow())
        return ~quint64(0);
    return window->property(activationProperty).toULongLong();
}

// (window activation, panel serial): larger is further in front; a window
// itself has panel serial 0, below all of its panels.
std::tuple<quint64, quint64> rankOf(const QWidget *widget)
{
    const QWidget *window = widget->window();
    return { activationOf(window), widget->isWindow() ? 0 : widget->property(panelProperty).toULongLong() };
}

} // namespace

void startStackingRecord()
{
    static QPointer<ActivationRecorder> recorder;
    if (recorder || !qApp)
        return;
    recorder = new ActivationRecorder;
    recorder->setParent(qApp);
    qApp->installEventFilter(recorder);
    // This window was activated before the filter stood, so it is stamped by hand to keep its
    // place once another becomes active.
    if (QWidget *active = QApplication::activeWindow())
        active->setProperty(activationProperty, nextSerial());
}

void recordPanelShown(QWidget *panel)
{
    panel->setProperty(panelProperty, nextSerial());
}

bool isInFront(const QWidget *a, const QWidget *b)
{
    // Strictly greater: a widget is not in front of itself, and equal ranks give false both ways.
    return rankOf(a) > rankOf(b);
}

} // namespace orvanta::kit
