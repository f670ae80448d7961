#pragma once

#include "kit/Key.h"
#include "kit/KeyModifier.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <optional>

class QWidget;

namespace orvanta::test {

// Shows the widget's window and waits until it is the active window, so
// focus and key events reach it as on a desktop.
void showActive(QWidget *widget);

// Presses and releases a key as the window system reports it: the XKB keycode
// of the key's position as native scan code, the Qt key and text of a US
// layout, delivered through the widget's window to its focus widget (a
// shortcut override first, then press and release). Ctrl stands for
// `command`, Alt for `alt`. extra adds raw modifiers (Meta, the keypad).
void pressKey(
    QWidget *widget, Key key, KeyModifiers modifiers = {}, Qt::KeyboardModifiers extra = {}, bool autoRepeat = false);
// The same for any key, by scan code and Qt key (0 scan code: none known).
void pressRawKey(QWidget *widget, quint32 scanCode, int qtKey, Qt::KeyboardModifiers modifiers,
    const QString &text = {}, bool autoRepeat = false);

// Qt's modifier flags for a set of shortcut modifiers.
Qt::KeyboardModifiers qtModifiers(KeyModifiers modifiers);

// A left click (by default) at a point of the widget, its centre by default.
void click(QWidget *widget, QPoint at = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = {});
// A point of the widget that none of its visible children covers, looked
// for from the middle of its top rows rightwards; none when it has no such
// point (a click there reaches the widget itself).
std::optional<QPoint> uncoveredPoint(const QWidget *widget);
// The pointer enters or leaves the widget.
void enter(QWidget *widget, QPoint at = QPoint(-1, -1));
void leave(QWidget *widget);
// Types the text into the focus widget of the widget's window, key by key.
void type(QWidget *widget, const QString &text);

} // namespace orvanta::test
