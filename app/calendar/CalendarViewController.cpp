#include "calendar/CalendarViewController.h"

#include "calendar/CreateEventViewController.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"
#include "controls/TextField.h"
#include "kit/PopoverWindowController.h"

#include "Base/Dispatch/TimeSource.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvanta {

namespace {

// The class-level pop-over: replaced by every show, the old one let go once
// it has closed.
QPointer<PopoverWindowController> sharedCalendarPopover;

const QString calendarPickerFormat = QStringLiteral("ddd d MMM yyyy HH:mm");

// The next whole hour after now, local time.
QDateTime calendarNextWholeHour()
{
    const QDateTime now = TimeSource::instance().currentDateTime().toLocalTime();
    return QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime).addSecs(3600);
}

// A length the list can show: whole minutes within the control's range; a
// length that is no number at all is the default one.
int calendarSlotMinutes(const std::optional<double> &duration)
{
    if (!duration || !std::isfinite(*duration))
        return CalendarViewController::defaultMinutes;
    // Clamped as a double first: the control takes an int, and a double
    // beyond int's range has no int to become.
    const double bounded = std::clamp(*duration, double(CalendarViewController::minimumSlotMinutes),
        double(CalendarViewController::maximumSlotMinutes));
    return int(std::lround(bounded));
}

DatePicker *calendarPicker(const QDateTime &shown)
{
    auto *picker = new DatePicker;
    picker->setTimeSpec(Qt::LocalTime);
    picker->setDisplayFormat(calendarPickerFormat);
    picker->setCalendarPopup(true);
    picker->setDateTime(shown.toLocalTime());
    return picker;
}

Button *calendarButton(const QString &title, bool primary)
{
    auto *button = new Button(title);
    button->setShowHover(true);
    button->setMinimumSize(90, 30);
    button->setCornerRadius(2);
    if (primary) {
        button->setBackgroundColor(ColorPalette::blue());
        button->setTitleTextColor(ColorPalette::white());
    } else {
        button->setBorderWidth(1);
        button->setBorderColor(ColorPalette::silver());
        button->setTitleTextColor(ColorPalette::darkGray());
    }
    return button;
}

QLabel *calendarLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CalendarViewController::CalendarViewController(SchedulingOption option, CalendarViewControllerDelegate *delegate,
    CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore, StateStore &states)
    : m_option(std::move(option))
    , m_delegate(delegate)
    , m_calendarStore(calendarStore)
    , m_contactStore(contactStore)
    , m_contactGroupStore(contactGroupStore)
    , m_states(states)
{
    if (delegate)
        m_delegateLifetime = delegate->m_lifetime;
    if (const DraftCalendarInvite *invite = m_option.invite())
        m_invite = *invite;
}

CalendarViewController::~CalendarViewController() = default;

PopoverWindowController *CalendarViewController::popover()
{
    return sharedCalendarPopover.data();
}

void CalendarViewController::show(const SchedulingOption &option, CalendarViewControllerDelegate *delegate,
    CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore, StateStore &states)
{
    QWidget *key = QApplication::activeWindow();
    if (!key)
        return;
    auto *controller
        = new CalendarViewController(option, delegate, calendarStore, contactStore, contactGroupStore, states);
    auto *made = new PopoverWindowController(controller, true, 0.0, false);
    if (PopoverWindowController *old = sharedCalendarPopover.data()) {
        old->closeNow();
        old->deleteLater();
    }
    sharedCalendarPopover = made;
    // Centred on the window with its frame wholly inside it, also when the
    // window is smaller than the pop-over (the size is then the window's).
    const QSize size = QSize(width, height).boundedTo(key->size());
    const QPoint origin((key->width() - size.width()) / 2, (key->height() - size.height()) / 2);
    made->show(key, origin + QPoint(size.width() / 2, size.height() / 2), width, height);
    made->makeKey();
    controller->focusFirstField();
}

QWidget *CalendarViewController::loadView()
{
    auto *root = new DesignableView;
    root->setBackgroundColor(ColorPalette::white());
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    const bool invitation = m_option.kind() == SchedulingOption::Kind::calendarEvent;
    m_titleLabel
        = calendarLabel(invitation ? QStringLiteral("Calendar Invite") : QStringLiteral("Propose Times to Meet"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    layout->addWidget(m_titleLabel);

    layout->addWidget(invitation ? makeInviteForm() : makeSlotList(), 1);

    m_helperTextLabel = calendarLabel(QString());
    m_helperTextLabel->setWordWrap(true);
    layout->addWidget(m_helperTextLabel);

    if (invitation) {
        // The form's own Create and Cancel end it.
        updateCreateButton();
        return root;
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_cancelButton = calendarButton(QStringLiteral("Cancel"), false);
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    buttons->addWidget(m_cancelButton);
    m_doneButton = calendarButton(QStringLiteral("Done"), true);
    QObject::connect(m_doneButton, &QPushButton::clicked, this, [this] { doneButtonPressed(); });
    buttons->addWidget(m_doneButton);
    updateSlotState();
    layout->addLayout(buttons);
    return root;
}

QWidget *CalendarViewController::makeInviteForm()
{
    const DraftCalendarInvite &invite = *m_invite;
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *times = new QFormLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(10);
    times->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // An invitation without a time starts at the next whole hour, for an hour.
    const QDateTime start
        = invite.start && invite.start->isValid() ? invite.start->toLocalTime() : calendarNextWholeHour();
    const QDateTime end
        = invite.end && invite.end->isValid() ? invite.end->toLocalTime() : start.addSecs(defaultMinutes * 60);
    m_startPicker = calendarPicker(start);
    m_endPicker = calendarPicker(end);
    m_shownStart = m_startPicker->dateTime();
    m_shownEnd = m_endPicker->dateTime();
    QObject::connect(m_startPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { updateCreateButton(); });
    QObject::connect(m_endPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { updateCreateButton(); });
    times->addRow(calendarLabel(QStringLiteral("Starts")), m_startPicker);
    times->addRow(calendarLabel(QStringLiteral("Ends")), m_endPicker);
    column->addLayout(times);

    m_createEventViewController
        = new CreateEventViewController(m_calendarStore, m_contactStore, m_contactGroupStore, m_states, this);
    m_createEventViewController->configure(&*m_invite, m_option.isNew(), this);
    column->addWidget(m_createEventViewController->view(), 1);
    return form;
}

QWidget *CalendarViewController::makeSlotList()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_slotScroll = new QScrollArea;
    m_slotScroll->setWidgetResizable(true);
    m_slotScroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    m_slotLayout = new QVBoxLayout(rows);
    m_slotLayout->setContentsMargins(0, 0, 0, 0);
    m_slotLayout->setSpacing(6);
    m_slotLayout->addStretch();
    m_slotScroll->setWidget(rows);
    // The pop-over's white shows through the list.
    m_slotScroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    layout->addWidget(m_slotScroll, 1);

    auto *add = new QHBoxLayout;
    m_addSlotButton = calendarButton(QStringLiteral("Add a Time"), false);
    QObject::connect(m_addSlotButton, &QPushButton::clicked, this, [this] { addSlot(); });
    add->addWidget(m_addSlotButton);
    add->addStretch();
    layout->addLayout(add);

    // A proposed time without a start has nothing to show and is left out.
    for (const auto &event : m_option.events()) {
        if (event && event->scheduledDate().isValid())
            appendSlot(event->scheduledDate(), calendarSlotMinutes(event->duration()));
    }
    return box;
}

void CalendarViewController::appendSlot(const QDateTime &start, int minutes)
{
    Slot slot;
    slot.row = new QWidget;
    auto *row = new QHBoxLayout(slot.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    slot.start = calendarPicker(start);
    row->addWidget(slot.start, 1);
    slot.length = new QSpinBox;
    slot.length->setRange(minimumSlotMinutes, maximumSlotMinutes);
    slot.length->setSingleStep(15);
    slot.length->setSuffix(QStringLiteral(" min"));
    // A typed length beyond the range becomes its nearest bound.
    slot.length->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    slot.length->setValue(minutes);
    row->addWidget(slot.length);
    slot.remove = calendarButton(QStringLiteral("Remove"), false);
    slot.remove->setMinimumWidth(70);
    QWidget *rowWidget = slot.row;
    QObject::connect(slot.remove, &QPushButton::clicked, this, [this, rowWidget] {
        const auto found
            = std::find_if(m_slots.begin(), m_slots.end(), [rowWidget](const Slot &s) { return s.row == rowWidget; });
        if (found != m_slots.end())
            removeSlot(int(found - m_slots.begin()));
    });
    row->addWidget(slot.remove);
    // Before the stretch that keeps the rows at the top.
    m_slotLayout->insertWidget(m_slotLayout->count() - 1, slot.row);
    // Shown now rather than at the layout's next pass, which leaves it out
    // until then.
    if (m_slotLayout->parentWidget()->isVisible())
        slot.row->show();
    m_slots.push_back(slot);
}

DatePicker *CalendarViewController::slotPicker(int index) const
{
    return index >= 0 && index < slotCount() ? m_slots[size_t(index)].start : nullptr;
}

QSpinBox *CalendarViewController::slotLengthBox(int index) const
{
    return index >= 0 && index < slotCount() ? m_slots[size_t(index)].length : nullptr;
}

Button *CalendarViewController::slotRemoveButton(int index) const
{
    return index >= 0 && index < slotCount() ? m_slots[size_t(index)].remove : nullptr;
}

void CalendarViewController::addSlot()
{
    if (!m_slotLayout)
        return;
    if (m_slots.empty()) {
        appendSlot(calendarNextWholeHour(), defaultMinutes);
    } else {
        const Slot &last = m_slots.back();
        appendSlot(last.start->dateTime().addSecs(qint64(last.length->value()) * 60), last.length->value());
    }
    updateSlotState();
    // Grown and laid out now, rather than at the next layout pass, so that
    // the new row has its place and the scroll bar its range when scrolled to.
    QWidget *rows = m_slotScroll->widget();
    m_slotLayout->activate();
    rows->resize(rows->width(), std::max(m_slotScroll->viewport()->height(), rows->sizeHint().height()));
    m_slotScroll->ensureWidgetVisible(m_slots.back().row);
    m_slots.back().start->setFocus(Qt::OtherFocusReason);
}

void CalendarViewController::removeSlot(int index)
{
    if (index < 0 || index >= slotCount())
        return;
    QWidget *row = m_slots[size_t(index)].row;
    m_slots.erase(m_slots.begin() + index);
    // Later: the click that asked for it is still being delivered to its button.
    row->hide();
    row->deleteLater();
    updateSlotState();
}

std::optional<DraftCalendarInvite> CalendarViewController::editedInvite() const
{
    const DraftCalendarInvite *original = m_option.invite();
    if (!original || !m_invite || !m_startPicker)
        return std::nullopt;
    DraftCalendarInvite invite = *m_invite;
    const QDateTime start = m_startPicker->dateTime();
    const QDateTime end = m_endPicker->dateTime();
    // An untouched picker keeps the time it was given (its seconds too).
    if (start != m_shownStart || !original->start || !original->start->isValid())
        invite.start = start;
    if (end != m_shownEnd || !original->end || !original->end->isValid())
        invite.end = end;
    return invite;
}

SCKCalendarEvents CalendarViewController::selectedEvents() const
{
    SCKCalendarEvents events;
    events.reserve(m_slots.size());
    for (const Slot &slot : m_slots)
        events.push_back(SCKCalendarEvent::availability(slot.start->dateTime(), double(slot.length->value())));
    return events;
}

CalendarViewControllerDelegate *CalendarViewController::liveDelegate() const
{
    if (m_handedOver || !m_delegate || m_delegateLifetime.expired())
        return nullptr;
    return m_delegate;
}

void CalendarViewController::closeOwnPopover()
{
    if (auto *own = dynamic_cast<PopoverWindowController *>(parent()))
        own->close();
}

void CalendarViewController::takeTypedValues()
{
    // A button takes no focus, so a control being typed in still holds text
    // it has not taken as its value (a length of "5" before its correction).
    for (QAbstractSpinBox *control : view()->findChildren<QAbstractSpinBox *>())
        control->interpretText();
}

void CalendarViewController::createEventViewControllerTitleUpdated(const QString &) { }

void CalendarViewController::createEventViewControllerCreated(const DraftCalendarInvite &)
{
    if (!m_createEventViewController || m_handedOver)
        return;
    takeTypedValues();
    // Return in the form creates too, whatever its button shows.
    if (!timesOrdered())
        return;
    std::optional<DraftCalendarInvite> invite = editedInvite();
    if (!invite)
        return;
    invite->attached = true;
    CalendarViewControllerDelegate *delegate = liveDelegate();
    // Once: a second Create while the pop-over fades out hands nothing more.
    m_handedOver = true;
    updateCreateButton();
    QPointer<CalendarViewController> self(this);
    if (delegate)
        delegate->calendarInviteCreated(*invite);
    if (self)
        self->closeOwnPopover();
}

void CalendarViewController::createEventViewControllerCanceled()
{
    closeOwnPopover();
}

void CalendarViewController::doneButtonPressed()
{
    if (!m_doneButton || m_slots.empty() || m_handedOver)
        return;
    takeTypedValues();
    const SCKCalendarEvents events = selectedEvents();
    CalendarViewControllerDelegate *delegate = liveDelegate();
    m_handedOver = true;
    m_doneButton->setEnabled(false);
    QPointer<CalendarViewController> self(this);
    if (delegate)
        delegate->availabilitiesSelected(events);
    if (self)
        self->closeOwnPopover();
}

void CalendarViewController::cancelButtonPressed()
{
    closeOwnPopover();
}

bool CalendarViewController::timesOrdered() const
{
    return m_startPicker && m_endPicker && m_endPicker->dateTime() > m_startPicker->dateTime();
}

void CalendarViewController::updateCreateButton()
{
    if (!m_createEventViewController || !m_startPicker || !m_endPicker)
        return;
    const bool ordered = timesOrdered();
    m_createEventViewController->createButton()->setEnabled(ordered && !m_handedOver);
    if (!m_helperTextLabel)
        return;
    m_helperTextLabel->setText(ordered ? QString() : QStringLiteral("The end must be later than the start"));
    QPalette colors = m_helperTextLabel->palette();
    colors.setColor(QPalette::WindowText, ColorPalette::red());
    m_helperTextLabel->setPalette(colors);
}

void CalendarViewController::updateSlotState()
{
    if (m_doneButton)
        m_doneButton->setEnabled(!m_slots.empty() && !m_handedOver);
    if (!m_helperTextLabel)
        return;
    const int count = slotCount();
    QString text = QStringLiteral("Add the times you can meet");
    if (count == 1)
        text = QStringLiteral("1 available time selected");
    else if (count > 1)
        text = QString::number(count) + QStringLiteral(" available times selected");
    m_helperTextLabel->setText(text);
    QPalette colors = m_helperTextLabel->palette();
    colors.setColor(QPalette::WindowText, count > 0 ? ColorPalette::blue() : ColorPalette::gray());
    m_helperTextLabel->setPalette(colors);
}

void CalendarViewController::focusFirstField()
{
    if (m_createEventViewController)
        m_createEventViewController->titleTextField()->setFocus(Qt::PopupFocusReason);
    else if (!m_slots.empty())
        m_slots.front().start->setFocus(Qt::PopupFocusReason);
}

} // namespace orvanta
