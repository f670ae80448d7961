/*
 * Produces the keyboard and pointer input of widget tests. A key press is translated by pressKey
 * and delivered by pressRawKey as hand-made events to the window, clicks and typed text go through
 * QTest, and enter and leave go straight to the widget. Events are sent, not posted, so their
 * handlers have run when the call returns.
 */
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace orvanta::test {

namespace {

// A widget's window has a native handle only once it has been created; until then the top-level
// widget itself takes the events.
QObject *windowOf(QWidget *widget)
{
    QWidget *top = widget->window();
    if (QWindow *handle = top->windowHandle())
        return handle;
    return top;
}

// The point (-1, -1) is the default argument and stands for the centre, so it cannot be used as a
// real position.
QPoint pointIn(QWidget *widget, QPoint at)
{
    return at == QPoint(-1, -1) ? widget->rect().center() : at;
}

} // namespace

void showActive(QWidget *widget)
{
    QWidget *window = widget->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        ADD_FAILURE() << "The window did not become active";
}

Qt::KeyboardModifiers qtModifiers(KeyModifiers modifiers)
{
    Qt::KeyboardModifiers flags;
    if (modifiers.contains(KeyModifier::command))
        flags |= Qt::ControlModifier;
    if (modifiers.contains(KeyModifier::alt))
        flags |= Qt::AltModifier;
    if (modifiers.contains(KeyModifier::shift))
        flags |= Qt::ShiftModifier;
    return flags;
}

void pressRawKey(
    QWidget *widget, quint32 scanCode, int qtKey, Qt::KeyboardModifiers modifiers, const QString &text, bool autoRepeat)
{
    QObject *target = windowOf(widget);
    const auto send = [&](QEvent::Type type) {
        QKeyEvent event(type, qtKey, modifiers, scanCode, 0, 0, text, autoRepeat);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    // An accepted override makes the key go to the widget instead of a
    // shortcut, as the window system path does.
    send(QEvent::ShortcutOverride);
    send(QEvent::KeyPress);
    send(QEvent::KeyRelease);
}

void pressKey(QWidget *widget, Key key, KeyModifiers modifiers, Qt::KeyboardModifiers extra, bool autoRepeat)
{
    const Qt::KeyboardModifiers flags = qtModifiers(modifiers) | extra;
    // Ctrl and Alt combinations type no text.
    const bool typesText = !(flags & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    QString text = typesText ? usTextOf(key) : QString();
    if (flags.testFlag(Qt::ShiftModifier))
        text = text.toUpper();
    pressRawKey(widget, scanCodeOf(key), qtKeyOf(key), flags, text, autoRepeat);
}

void click(QWidget *widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(widget, button, modifiers, pointIn(widget, at));
}

std::optional<QPoint> uncoveredPoint(const QWidget *widget)
{
    // Probes every third row and every seventh column: a widget 100 wide is tried at x = 50, 57
    // and so on up to 92, as x must stay below 98. A gap narrower than these steps can be missed.
    for (int y = 2; y < widget->height() - 1; y += 3) {
        for (int x = widget->width() / 2; x < widget->width() - 2; x += 7) {
            if (!widget->childAt(QPoint(x, y)))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

void enter(QWidget *widget, QPoint at)
{
    const QPoint local = pointIn(widget, at);
    // The event carries the same point three times: in the widget, in its window and on the
    // screen.
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void type(QWidget *widget, const QString &text)
{
    // With no focus widget in the window the text goes to the given widget.
    QWidget *focus = widget->window()->focusWidget();
    QTest::keyClicks(focus ? focus : widget, text);
}

} // namespace orvanta::test
