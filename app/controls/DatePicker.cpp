/*
 * Reports a date editor's focus, click and key events to an optional delegate, and wraps a plain
 * date editor in a view controller. The delegate pointers are not owned, so each must stay valid
 * while it is set. In the controller, a change of the editor's date reaches the delegate through
 * datePickerDateSelected, except while setDate has the editor's signals blocked.
 */
#include "controls/DatePicker.h"

#include "kit/Hotkey.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvanta {

DatePicker::DatePicker(QWidget *parent)
    : QDateTimeEdit(parent)
{
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    if (m_delegate)
        m_delegate->datePickerBecameFirstResponder(this);
    QDateTimeEdit::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    if (m_delegate)
        m_delegate->datePickerResignedFirstResponder(this);
    QDateTimeEdit::focusOutEvent(event);
}

void DatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    // Told once the picker has handled the whole click.
    QDateTimeEdit::mouseReleaseEvent(event);
    if (m_delegate)
        m_delegate->datePickerClicked(this);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (hotkey && *hotkey == Hotkey(Key::return_)) {
        if (m_delegate)
            m_delegate->datePickerReturnPressed(this);
        // Accepting the event keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    if (hotkey && *hotkey == Hotkey(Key::escape) && m_delegate)
        m_delegate->datePickerEscapePressed(this);
    QDateTimeEdit::keyPressEvent(event);
}

DatePickerViewController::DatePickerViewController() = default;

void DatePickerViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    m_picker = new QDateTimeEdit;
    m_picker->setCalendarPopup(true);
    layout->addWidget(m_picker);
    QObject::connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerDateSelected(); });
}

void DatePickerViewController::setDate(const QDateTime &date)
{
    // The picker is created in viewDidLoad, so the view has to be asked for before m_picker is
    // used.
    view();
    // Without the blocker, setDateTime would emit dateTimeChanged and the delegate would take the
    // shown date for a pick.
    const QSignalBlocker quiet(m_picker);
    m_picker->setDateTime(date);
}

void DatePickerViewController::datePickerDateSelected()
{
    if (m_delegate)
        m_delegate->datePickerViewController(this, m_picker->dateTime());
}

} // namespace orvanta
