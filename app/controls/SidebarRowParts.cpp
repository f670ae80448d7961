/*
 * Drives the changing parts of a sidebar row: buttons that fade with the pointer, a title that
 * becomes an editor and back, and a pop-over field for a new name. SidebarRowView notes where the
 * pointer is and tells its subclass while tracking is on. The sidebarrow helpers keep no state of
 * their own; the row passes in its button, slot, title or pop-over pointer, and callbacks carry
 * the results back to it.
 */
#include "controls/SidebarRowParts.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/TextFieldViewController.h"
#include "controls/ViewFades.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace orvanta {

void SidebarRowView::enterEvent(QEnterEvent *event)
{
    KitCellView::enterEvent(event);
    // Noted even when the row does not follow the pointer: turning tracking on reports nothing by
    // itself, so a subclass can ask pointerInside() then.
    m_pointerInside = true;
    if (m_tracking)
        pointerHovered(true);
}

void SidebarRowView::leaveEvent(QEvent *event)
{
    KitCellView::leaveEvent(event);
    m_pointerInside = false;
    if (m_tracking)
        pointerHovered(false);
}

namespace sidebarrow {

namespace {

void setBase(QLineEdit *title, const QColor &color)
{
    QPalette colors = title->palette();
    colors.setColor(QPalette::Base, color);
    title->setPalette(colors);
}

} // namespace

QFont titleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette colors = widget->palette();
    // Setting a palette sends change events and repaints, so an unchanged colour stops here.
    if (colors.color(role) == color)
        return;
    colors.setColor(role, color);
    widget->setPalette(colors);
}

void setUpHoverButton(Button *button)
{
    kit::setAlpha(button, hoverButtonAlpha);
    // The handler holds a QPointer and so does nothing once the button is gone.
    QPointer<Button> guarded = button;
    button->onHover([guarded](bool inside) {
        if (guarded)
            kit::animateAlpha(guarded, inside ? 1.0 : hoverButtonAlpha, 0.25);
    });
}

void fadeHoverButton(Button *button, bool show)
{
    setUpHoverButton(button);
    if (show) {
        fadeIn(button, fadeSeconds);
        kit::animateAlpha(button, hoverButtonAlpha, fadeSeconds);
    } else {
        fadeOut(button, fadeSeconds);
    }
}

void showOptionsButton(
    Button *button, OptionsSlot &slot, bool show, bool countShown, const std::function<void()> &layout)
{
    setUpHoverButton(button);
    if (show) {
        // The room is made and laid out before the fade, so the button appears in its final place.
        // Beside a count the slot takes 9 + 12 + 9 = 30; without one the leading gap stays as it
        // was, which from a fresh slot gives 4 + 12 + 9 = 25.
        slot.width = 12;
        slot.trailing = 9;
        if (countShown)
            slot.leading = 9;
        layout();
        fadeIn(button, fadeSeconds);
        // Faded in, it keeps the hover alpha.
        kit::animateAlpha(button, hoverButtonAlpha, fadeSeconds);
    } else {
        slot.width = 0;
        slot.trailing = 4;
        if (countShown)
            slot.leading = 4;
        // Hidden at once instead of faded, so it is gone before the layout closes its room.
        button->hide();
        layout();
    }
}

void beginTitleEditing(QLineEdit *title, const QString &text)
{
    // At rest the title lets the mouse through to the row; endTitleEditing() puts back what is
    // lifted here.
    title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    title->setReadOnly(false);
    title->setFocusPolicy(Qt::StrongFocus);
    title->setFrame(false);
    title->setText(text);
    setBase(title, ColorPalette::offWhite());
    title->setAutoFillBackground(true);
    setTextColor(title, QPalette::Text, ColorPalette::navy());
    title->setFocus(Qt::OtherFocusReason);
    title->selectAll();
}

void endTitleEditing(QLineEdit *title)
{
    title->setReadOnly(true);
    title->setAutoFillBackground(false);
    setBase(title, Qt::transparent);
    title->setFocusPolicy(Qt::NoFocus);
    title->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Clearing the focus sends a FocusOut that may lead back into this function. The title has
    // lost the focus by then, so the second pass ends at this check.
    if (title->hasFocus())
        title->clearFocus();
}

bool filterTitleEditing(QEvent *event, const std::function<void()> &cancel, const std::function<void()> &end)
{
    // Qt sends ShortcutOverride before it looks for a shortcut; accepting it there keeps Escape
    // from setting one off.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape)
            return false;
        key->accept();
        // cancel() goes first, so end() finds the renaming already called off. end() may run again
        // through the FocusOut that follows, and must bear being repeated.
        cancel();
        end();
        return true;
    }
    if (event->type() == QEvent::FocusOut)
        end();
    return false;
}

void showNameField(QWidget *row, QPointer<PopoverWindowController> &popover, QWidget *anchor,
    const QString &placeholder, std::function<void(const QString &, const QPointer<PopoverWindowController> &)> typed)
{
    // The earlier field, if any, goes with the reference that replaces it.
    if (popover) {
        popover->close();
        // Deleted later, so a call made from within the old field's own handler does not destroy
        // it in mid-call.
        popover->deleteLater();
    }
    auto *opened = new PopoverWindowController(false, true, 2.0, row);
    popover = opened;
    auto *field = new TextFieldViewController;
    // The field's callback can outlast the row, so typed runs only while the row lives. The
    // pop-over it is handed may be null by then.
    QPointer<QWidget> alive(row);
    QPointer<PopoverWindowController> shown(opened);
    field->show(anchor, placeholder, opened, [alive, shown, typed = std::move(typed)](const QString &text) {
        if (alive)
            typed(text, shown);
    });
    if (opened->contentViewController() != field)
        delete field; // the row is in no window: nothing was shown
}

} // namespace sidebarrow

} // namespace orvanta
