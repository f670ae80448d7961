#pragma once

#include "kit/KitTableView.h"

#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <functional>

class QEnterEvent;
class QEvent;
class QLineEdit;
class QWidget;

namespace orvanta {

class Button;
class PopoverWindowController;

// What the left sidebar's rows of named items share (the tab rows' lists and
// the contacts menu's groups): the hover buttons, the options button's slot,
// the title renamed in place and the pop-over a new name is typed into.
// Main thread only.
namespace sidebarrow {

inline constexpr double hoverButtonAlpha = 0.7;
inline constexpr double fadeSeconds = 0.2;

// The title's font: the application's, 13 pixels.
QFont titleFont();
// The role's colour, the palette set again only when it changes.
void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

// The button at the hover alpha, going to full while the pointer is on it.
void setUpHoverButton(Button *button);
// A hover button faded in (to the hover alpha) or out.
void fadeHoverButton(Button *button, bool show);

// The options button's width and the gaps before and after it.
struct OptionsSlot {
    double width = 0;
    double leading = 4;
    double trailing = 4;
};
// Shown: 12 wide with 9 after it (and 9 before it beside a count), faded in;
// hidden: 0 wide, 4 either side. layout lays the row out for the slot.
void showOptionsButton(
    Button *button, OptionsSlot &slot, bool show, bool countShown, const std::function<void()> &layout);

// The title editable, holding text, navy on its own light ground (not on the
// sidebar's navy), focused and all selected.
void beginTitleEditing(QLineEdit *title, const QString &text);
// The title read-only again and out of the pointer's way: the row takes the
// clicks.
void endTitleEditing(QLineEdit *title);
// An event on a title being renamed: Escape cancels and ends the renaming,
// taken before the window's shortcuts see it (true: filtered out); the focus
// leaving ends it.
bool filterTitleEditing(QEvent *event, const std::function<void()> &cancel, const std::function<void()> &end);

// Opens a field for a new name at the row's anchor in a new pop-over, kept in
// popover (the one before closes and goes); typed gets each Return's text
// with the pop-over it was typed in. Nothing is shown when the row is in no
// window.
void showNameField(QWidget *row, QPointer<PopoverWindowController> &popover, QWidget *anchor,
    const QString &placeholder, std::function<void(const QString &, const QPointer<PopoverWindowController> &)> typed);

} // namespace sidebarrow

// A sidebar row that shows a hover button while the pointer is on it, when
// it follows the pointer at all (its item has such a button), and may show
// an options button in its slot.
class SidebarRowView : public KitCellView {
public:
    using KitCellView::KitCellView;

    bool isTrackingPointer() const { return m_tracking; }
    double optionsButtonWidthConstraint() const { return m_optionsSlot.width; }
    double optionsButtonLeadingConstraint() const { return m_optionsSlot.leading; }
    double optionsButtonTrailingContraint() const { return m_optionsSlot.trailing; }

    static constexpr double hoverButtonAlpha = sidebarrow::hoverButtonAlpha;
    static constexpr double fadeSeconds = sidebarrow::fadeSeconds;

protected:
    // The pointer came onto the row (true) or left it, while the row follows it.
    virtual void pointerHovered(bool inside) = 0;
    void setTrackingPointer(bool tracking) { m_tracking = tracking; }
    // The pointer is on the row, followed or not.
    bool pointerInside() const { return m_pointerInside; }
    sidebarrow::OptionsSlot &optionsSlot() { return m_optionsSlot; }

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_tracking = false;
    bool m_pointerInside = false;
    sidebarrow::OptionsSlot m_optionsSlot;
};

} // namespace orvanta
