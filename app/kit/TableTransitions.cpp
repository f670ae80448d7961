#include "kit/TableTransitions.h"

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvanta::kit {

namespace {

const char *const overlayName = "NSTableViewReloadDataAnimationKey";

// Drawn over the viewport while the transition runs: the old rows sliding
// out and the reloaded rows, grabbed once the reload has happened, sliding in.
class PushOverlay : public QWidget {
public:
    PushOverlay(QWidget *viewport, QPixmap before)
        : QWidget(viewport)
        , m_before(std::move(before))
    {
        setObjectName(QLatin1String(overlayName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(viewport->rect());
    }

    void setProgress(double progress)
    {
        if (m_after.isNull() && progress > 0) {
            // The caller reloads right after adding the transition; the first
            // frame that moves comes on a later turn, after the reload.
            hide();
            m_after = parentWidget()->grab();
            show();
        }
        m_progress = progress;
        // Rows the reload made lie above it otherwise.
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int shift = int(std::lround(m_progress * width()));
        painter.drawPixmap(shift, 0, m_before);
        if (!m_after.isNull())
            painter.drawPixmap(shift - width(), 0, m_after);
    }

private:
    QPixmap m_before;
    QPixmap m_after;
    double m_progress = 0;
};

} // namespace

void addFadeTransition(QAbstractScrollArea *table, double seconds)
{
    // A window not yet on screen has no old rows to fade from: a start
    // would grab and blend a pane no one has seen.
    if (!table || !table->isVisible() || !table->window()->testAttribute(Qt::WA_Mapped))
        return;
    QWidget *viewport = table->viewport();
    delete viewport->findChild<QWidget *>(QLatin1String(overlayName), Qt::FindDirectChildrenOnly);
    auto *overlay = new PushOverlay(viewport, viewport->grab());
    overlay->show();
    overlay->raise();
    auto *animation = new QVariantAnimation(overlay);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(std::max(1, int(std::lround(seconds * 1000))));
    // The standard ease-out curve (0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(easeOut);
    QObject::connect(animation, &QVariantAnimation::valueChanged, overlay,
        [overlay](const QVariant &value) { overlay->setProgress(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, overlay, [overlay] {
        overlay->hide();
        overlay->deleteLater();
    });
    animation->start();
}

bool isRunningFadeTransition(const QAbstractScrollArea *table)
{
    if (!table)
        return false;
    const QWidget *overlay
        = table->viewport()->findChild<QWidget *>(QLatin1String(overlayName), Qt::FindDirectChildrenOnly);
    return overlay && overlay->isVisible();
}

} // namespace orvanta::kit
