/*
 * Runs the calendar pop-over in one of two modes: an invitation, with a form and one new event on
 * four days, or proposed times, with any number of slots on seven. m_events holds both the store's
 * events and the user's own, told apart by isExisting(); the grid reads it through
 * eventsBetween(), so a change shows only after the event manager reloads. Loads replace the
 * store's events and keep the own ones. Create or Send hands the own events to the delegate once,
 * then closes the pop-over.
 */
#include "calendar/CalendarViewController.h"

#include "calendar/CreateEventViewController.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekView.h"
#include "controls/Button.h"
#include "controls/CalendarScrollView.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/TextField.h"
#include "controls/ViewFades.h"
#include "kit/PopoverWindowController.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/TimeSource.h"
#include "Calendar/CalendarStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/SystemLog.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanta {

namespace {

// The class-level pop-over: replaced by every show, the old one let go once
// it has closed.
QPointer<PopoverWindowController> sharedCalendarPopover;

// Slot lengths of the duration items, in seconds.
constexpr double calendarDurations[] = { 1800, 3600, 5400, 7200 };

// The last resort for a title: typed text, an own event's title and a title passed to
// createEvent() all come before it.
const QString calendarNewEventTitle = QStringLiteral("New Event");

Button *calendarHeaderButton(const QString &title)
{
    auto *button = new Button(title);
    button->setShowHover(true);
    button->setMinimumHeight(24);
    button->setBorderWidth(1);
    button->setBorderColor(ColorPalette::silver());
    return button;
}

QLabel *calendarLabel()
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes one role of the label's own palette and leaves its other colours as they are.
void calendarLabelColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

} // namespace

const QString &CalendarViewController::accessErrorText()
{
    static const QString text = QStringLiteral("Please allow Orvanta to access Calendar in System Preferences");
    return text;
}

const QString &CalendarViewController::noEventTimeText()
{
    static const QString text = QStringLiteral("Please choose an event time on the calendar!");
    return text;
}

// The option is moved into its member before the body runs, so the invitation is read from
// m_option and not from the emptied parameter.
CalendarViewController::CalendarViewController(SchedulingOption option, CalendarViewControllerDelegate *delegate,
    CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore, StateStore &states)
    : m_option(std::move(option))
    , m_delegate(delegate)
    , m_calendarStore(calendarStore)
    , m_contactStore(contactStore)
    , m_contactGroupStore(contactGroupStore)
    , m_states(states)
    , m_eventManager(std::make_unique<SCKEventManager>())
    , m_pop(new PopoverWindowController(false, false, 2.0, this))
{
    // The delegate is a plain pointer; this token expires with it, and liveDelegate() asks the
    // token before the pointer is used.
    if (delegate)
        m_delegateLifetime = delegate->m_lifetime;
    // A copy of its own, because the form is later given the address of m_invite.
    if (const DraftCalendarInvite *invite = m_option.invite())
        m_invite = *invite;
}

CalendarViewController::~CalendarViewController()
{
    // The fetches stop first, so that no answer arrives while the rest is taken apart.
    m_load.dispose();
    m_chooserFetch.dispose();
    // The grid may outlive this in its parent's teardown: it must ask nothing.
    m_eventManager->setDataSource(nullptr);
    m_eventManager->setDelegate(nullptr);
    if (m_weekView) {
        m_weekView->setDelegate(nullptr);
        m_weekView->setEventManager(nullptr);
    }
}

PopoverWindowController *CalendarViewController::popover()
{
    return sharedCalendarPopover.data();
}

// Makes a new controller and pop-over for each call and does nothing when the application has no
// active window to centre on. The previous pop-over is closed at once, without waiting for a fade,
// so two are not left standing.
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
    // Centred on the window and wholly inside it: no larger than the window.
    made->show(key, std::nullopt, width, height);
    made->makeKey();
    // Last, since focusFirstField() finds no field until the view has been loaded, and focus needs
    // the window to be key.
    controller->focusFirstField();
}

SCKWeekView *CalendarViewController::weekView() const
{
    return m_weekView.data();
}

// Sets the width of the range, the step of the earlier and later buttons and the last day in the
// range label, so the three agree.
int CalendarViewController::daysShown() const
{
    return invitationMode() ? 4 : 7;
}

// Own events are those the user made here: at most one when createEvent() makes them, or the
// proposed slots. The result is a new list sharing the same event objects.
SCKCalendarEvents CalendarViewController::ownEvents() const
{
    SCKCalendarEvents own;
    for (const auto &event : m_events) {
        if (!event->isExisting())
            own.push_back(event);
    }
    return own;
}

// Every change to m_events goes through here so that listeners hear of it. It does not redraw the
// grid; the caller reloads the event manager when that is needed.
void CalendarViewController::setEvents(SCKCalendarEvents events)
{
    m_events = std::move(events);
    Q_EMIT eventsChanged();
}

// Builds the widgets, fills m_events for the mode, and only then connects the grid to its event
// manager and starts the first load. That order matters: the manager asks this object for events
// as soon as it reloads, and the load needs the grid's dates.
QWidget *CalendarViewController::loadView()
{
    auto *root = new DesignableView;
    m_root = root;
    root->setBackgroundColor(ColorPalette::white());
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: Today, earlier, later, the range, the hint; the duration
    // and Send for proposed times; the calendars.
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);
    m_todayButton = calendarHeaderButton(QStringLiteral("Today"));
    m_todayButton->setMinimumWidth(56);
    m_todayButton->setCornerRadius(3);
    m_todayButton->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_earlierButton = calendarHeaderButton(QStringLiteral("\u2039"));
    m_earlierButton->setCornerRadius(3);
    m_earlierButton->setFixedWidth(28);
    m_earlierButton->setAccessibleName(QStringLiteral("Earlier"));
    m_laterButton = calendarHeaderButton(QStringLiteral("\u203A"));
    m_laterButton->setCornerRadius(3);
    m_laterButton->setFixedWidth(28);
    m_laterButton->setAccessibleName(QStringLiteral("Later"));
    m_dateRangeLabel = calendarLabel();
    QFont rangeFont = m_dateRangeLabel->font();
    rangeFont.setBold(true);
    m_dateRangeLabel->setFont(rangeFont);
    m_helperTextLabel = calendarLabel();
    m_calendarAccountsButton = calendarHeaderButton(QStringLiteral("Calendars"));
    m_calendarAccountsButton->setCornerRadius(3);
    m_calendarAccountsButton->setMinimumWidth(80);
    m_durationButtonContainerView = new DesignableView;
    auto *durationRow = new QHBoxLayout(m_durationButtonContainerView);
    durationRow->setContentsMargins(0, 0, 0, 0);
    m_durationPopUpButton = new QComboBox;
    // The items stand in the order of calendarDurations, which is read by index: item 2, "1.5
    // hours", is 5400 seconds. A new item needs its length at the same place there.
    m_durationPopUpButton->addItems({ QStringLiteral("30 minutes"), QStringLiteral("1 hour"),
        QStringLiteral("1.5 hours"), QStringLiteral("2 hours") });
    // No handler runs for this choice: activated() reports only the user's picks, so m_duration
    // keeps its initial value until then and has to match the item selected here.
    m_durationPopUpButton->setCurrentIndex(1);
    durationRow->addWidget(m_durationPopUpButton);
    m_sendButton = new Button(QStringLiteral("Send"));
    m_sendButton->setShowHover(true);
    m_sendButton->setMinimumSize(64, 24);
    m_sendButton->setBackgroundColor(ColorPalette::blue());
    m_sendButton->setTitleTextColor(ColorPalette::white());
    m_sendButton->setCornerRadius(2);
    row->addWidget(m_todayButton);
    row->addWidget(m_earlierButton);
    row->addWidget(m_laterButton);
    row->addSpacing(6);
    row->addWidget(m_dateRangeLabel);
    row->addStretch(1);
    row->addWidget(m_helperTextLabel);
    row->addSpacing(6);
    row->addWidget(m_durationButtonContainerView);
    row->addWidget(m_sendButton);
    row->addWidget(m_calendarAccountsButton);
    column->addWidget(header);

    m_errorLabelView = new DesignableView;
    m_errorLabelView->setBackgroundColor(ColorPalette::red());
    auto *strip = new QHBoxLayout(m_errorLabelView);
    strip->setContentsMargins(12, 4, 12, 4);
    m_errorLabel = calendarLabel();
    m_errorLabel->setWordWrap(true);
    calendarLabelColour(m_errorLabel, ColorPalette::white());
    strip->addWidget(m_errorLabel);
    // Hidden until showError() has a text, so that the strip takes no room in the column.
    m_errorLabelView->hide();
    column->addWidget(m_errorLabelView);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_calendarContainerView = new DesignableView;
    m_calendarContainerView->setBackgroundColor(ColorPalette::white());
    auto *frame = new QVBoxLayout(m_calendarContainerView);
    frame->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new CalendarScrollView;
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_weekView = SCKWeekView::create();
    m_scrollView->setWidget(m_weekView);
    // Kept as plain object addresses for eventFilter(), which only compares them and so can do it
    // while the widgets are being destroyed.
    m_gridViewportObject = m_scrollView->viewport();
    m_weekViewObject = m_weekView.data();
    m_scrollView->viewport()->installEventFilter(this);
    m_weekView->installEventFilter(this);
    frame->addWidget(m_scrollView);
    body->addWidget(m_calendarContainerView, 1);

    // Made in both modes, though only an invitation shows the form; the other mode invalidates and
    // hides it further down.
    m_createEventViewController
        = new CreateEventViewController(m_calendarStore, m_contactStore, m_contactGroupStore, m_states, this);
    QWidget *form = m_createEventViewController->view();
    body->addWidget(form);
    column->addLayout(body, 1);

    QObject::connect(m_todayButton, &QPushButton::clicked, this, [this] { viewTodayButtonPressed(); });
    QObject::connect(m_earlierButton, &QPushButton::clicked, this, [this] { viewEarlierButtonPressed(); });
    QObject::connect(m_laterButton, &QPushButton::clicked, this, [this] { viewLaterButtonPressed(); });
    QObject::connect(
        m_calendarAccountsButton, &QPushButton::clicked, this, [this] { calendarAccountsButtonPressed(); });
    QObject::connect(m_sendButton, &QPushButton::clicked, this, [this] { sendButtonPressed(); });
    QObject::connect(m_durationPopUpButton, &QComboBox::activated, this,
        [this](int index) { durationPopUpButtonValueChanged(index); });

    if (invitationMode()) {
        m_calendarContainerView->setFixedWidth(gridWidthInvitation);
        form->setFixedWidth(formWidth);
        m_createEventViewController->configure(&*m_invite, m_option.isNew(), this);
        // An invitation with a time shows it as the new event at once.
        if (m_invite->start && m_invite->start->isValid()) {
            std::optional<QDateTime> end;
            // An end that is missing or invalid stays empty, and createEvent() then falls back to
            // its own length of 60 minutes.
            if (m_invite->end && m_invite->end->isValid())
                end = m_invite->end->toLocalTime();
            createEvent(m_invite->name, m_invite->start->toLocalTime(), end);
        }
        // The length of an invitation comes from dragging the event on the grid, and the form's
        // Create takes the place of Send.
        m_durationButtonContainerView->hide();
        m_sendButton->hide();
    } else {
        // Slots without a start have no place on the grid.
        SCKCalendarEvents slots;
        for (const auto &event : m_option.events()) {
            if (event && event->scheduledDate().isValid())
                slots.push_back(event);
        }
        setEvents(std::move(slots));
        m_createEventViewController->invalidate();
        form->setFixedWidth(0);
        form->hide();
    }

    m_weekView->setDelegate(this);
    m_weekView->setColorMode(1);
    m_weekView->setEventManager(m_eventManager.get());
    // The manager and the grid each hold a plain pointer to the other side or to this object,
    // which is why the destructor clears them.
    m_eventManager->setView(m_weekView.data());
    m_eventManager->setDelegate(this);
    m_eventManager->setDataSource(this);
    // A swipe moves by a whole range, like the buttons: right to earlier days, any other direction
    // to later ones.
    m_scrollView->onSwipe([this](SwipeDirection direction) {
        if (direction == SwipeDirection::right)
            viewEarlierButtonPressed();
        else
            viewLaterButtonPressed();
    });

    // The switches of the chooser hold from the first load: a load with no
    // list would show hidden calendars too.
    if (m_calendarStore.backend()) {
        m_calendarStore.calendars().subscribeNext(
            [this](const std::vector<LocalCalendar> &calendars) { m_calendars = calendars; });
    }
    // Comes after the calendar list and the wiring above, because it passes m_calendars to the
    // store and reloads through the manager.
    loadEvents(std::nullopt);
    updateHelperText();
    return root;
}

// Refits the grid when the viewport changes size or when the week view's layout asks for a new
// one. It returns false so the watched widgets still handle their events.
bool CalendarViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the watched widgets may be going.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize && watched == m_gridViewportObject)
        || (type == QEvent::LayoutRequest && watched == m_weekViewObject))
        fitGrid();
    return false;
}

void CalendarViewController::fitGrid()
{
    if (!m_weekView || !m_scrollView)
        return;
    // As wide as what shows, as high as the hours ask.
    const QSize size(m_scrollView->viewport()->width(), m_weekView->sizeHint().height());
    // Resizing only on a difference ends the round: a resize can cause another layout request or
    // viewport change, which leads back here.
    if (m_weekView->size() != size)
        m_weekView->resize(size);
}

// The title field takes the focus for an invitation, the grid for proposed times. Before the view
// is loaded both are null and nothing happens.
void CalendarViewController::focusFirstField()
{
    if (invitationMode() && m_createEventViewController && m_createEventViewController->titleTextField())
        m_createEventViewController->titleTextField()->setFocus(Qt::PopupFocusReason);
    else if (m_weekView)
        m_weekView->setFocus(Qt::PopupFocusReason);
}

// Shows the range that starts offset days from the one on screen, or today at midnight when offset
// is empty. With seven days, an offset of -7 on a range starting March 10 gives March 3 to 9. The
// own events appear at once and the store's follow when the load answers.
void CalendarViewController::loadEvents(std::optional<int> offset)
{
    view();
    if (!m_weekView)
        return;
    QDateTime start;
    if (offset)
        start = dateByAddingDays(m_weekView->startDate(), *offset);
    else
        start = dateAtTime(TimeSource::instance().currentDateTime(), 0, 0).value_or(QDateTime());
    // The calendar events of the old range go at once; the own events stay
    // (a Send or Create while the load runs still has them).
    SCKCalendarEvents own = ownEvents();
    setEvents(own);
    // The dates go in before the label and the query, which both read them back from the grid. The
    // end is the midnight after the last day shown.
    m_weekView->setStartDate(start);
    m_weekView->setEndDate(dateByAddingDays(start, daysShown()));
    updateDateRangeLabel();

    // Drops the load still running, whose late answer would otherwise put events of the old range
    // on the new one.
    m_load.dispose();
    // A store without calendars has nothing to show but the own events.
    if (!m_calendarStore.backend()) {
        m_eventManager->reloadData();
        return;
    }
    QPointer<CalendarViewController> self(this);
    // Answers are delivered on the main thread, where the grid may be touched; the QPointer covers
    // a controller destroyed before one arrives.
    m_load.add(m_calendarStore.eventsForRange(m_weekView->startDate(), m_weekView->endDate(), m_calendars)
                   .observeOn(Scheduler::main())
                   .subscribe(
                       [self, own](const std::vector<CalendarItem> &items) {
                           if (!self)
                               return;
                           SCKCalendarEvents loaded;
                           loaded.reserve(items.size() + own.size());
                           for (const CalendarItem &item : items) {
                               // An item that yields no event is left out, so the list may end up
                               // shorter than the store's answer.
                               if (auto event = SCKCalendarEvent::fromEvent(item))
                                   loaded.push_back(std::move(event));
                           }
                           // The own events as they are now, not as the load began.
                           for (const auto &event : self->m_events) {
                               if (!event->isExisting())
                                   loaded.push_back(event);
                           }
                           self->setEvents(std::move(loaded));
                           self->m_eventManager->reloadData();
                       },
                       [self](const Error &error) {
                           if (!self)
                               return;
                           qCWarning(systemLog).noquote()
                               << "Calendar pop-over: the events could not be loaded:" << error.description();
                           self->showError(accessErrorText());
                           // The own events survive a failed load, so the user can still send or
                           // create what was chosen.
                           self->setEvents(self->ownEvents());
                           self->m_eventManager->reloadData();
                       }));
    // A load that answered at once has reloaded; one still running shows the
    // own events meanwhile.
    m_eventManager->reloadData();
}

// Names the month twice only when the range crosses into another: seven days from March 3 read
// "Mar 3 - 9", from March 28 "Mar 28 - Apr 3". The year is part of the comparison. Needs the grid,
// and its start date set.
void CalendarViewController::updateDateRangeLabel()
{
    const QDateTime start = m_weekView->startDate();
    const QDateTime last = dateByAddingDays(start, daysShown() - 1);
    QString label = toStringWithFormat(start, QStringLiteral("MMM d")) + QStringLiteral(" - ");
    const bool sameMonth
        = toStringWithFormat(start, QStringLiteral("yyyyMM")) == toStringWithFormat(last, QStringLiteral("yyyyMM"));
    label += toStringWithFormat(last, sameMonth ? QStringLiteral("d") : QStringLiteral("MMM d"));
    m_dateRangeLabel->setText(label);
}

// An invitation has a fixed hint; otherwise the own slots are counted, so this has to follow each
// change to them. One slot reads "1 available time selected", two "2 available times selected".
void CalendarViewController::updateHelperText()
{
    if (!m_helperTextLabel)
        return;
    if (invitationMode()) {
        m_helperTextLabel->setText(QStringLiteral("click to select an event time"));
        return;
    }
    const auto count = qsizetype(ownEvents().size());
    if (count == 0) {
        m_helperTextLabel->setText(QStringLiteral("click and drag to select proposed times"));
        calendarLabelColour(m_helperTextLabel, ColorPalette::gray());
        return;
    }
    m_helperTextLabel->setText(QString::number(count)
        + (count == 1 ? QStringLiteral(" available time selected") : QStringLiteral(" available times selected")));
    calendarLabelColour(m_helperTextLabel, ColorPalette::blue());
}

// Shows the strip with the text, or fades it out when there is none. Before the view is loaded it
// does nothing.
void CalendarViewController::showError(const std::optional<QString> &text)
{
    if (!m_errorLabelView)
        return;
    if (text) {
        m_errorLabel->setText(*text);
        fadeIn(m_errorLabelView, 0.2);
    } else {
        fadeOut(m_errorLabelView, 0.2);
    }
}

void CalendarViewController::viewTodayButtonPressed()
{
    loadEvents(std::nullopt);
}

void CalendarViewController::viewEarlierButtonPressed()
{
    loadEvents(-daysShown());
}

void CalendarViewController::viewLaterButtonPressed()
{
    loadEvents(daysShown());
}

// Applies to slots laid from now on and does not touch those already on the grid. An index outside
// the table is ignored.
void CalendarViewController::durationPopUpButtonValueChanged(int index)
{
    if (index >= 0 && index < int(std::size(calendarDurations)))
        m_duration = calendarDurations[index];
}

// Fetches the calendars afresh and opens the chooser under the button. A store without a backend
// has none to offer.
void CalendarViewController::calendarAccountsButtonPressed()
{
    if (!m_calendarStore.backend())
        return;
    QPointer<CalendarViewController> self(this);
    // A second press replaces the first fetch, so one press cannot open two lists.
    m_chooserFetch.dispose();
    m_chooserFetch.add(m_calendarStore.calendars()
                           .observeOn(Scheduler::main())
                           .subscribeNext([self](const std::vector<LocalCalendar> &calendars) {
                               if (!self || !self->m_root)
                                   return;
                               // Has to be the very list the chooser shows, because the chooser
                               // reports a choice as an index and that index is looked up in
                               // m_calendars.
                               self->m_calendars = calendars;
                               auto *list = new PopoverTableViewController;
                               list->showCalendars(calendars, 0, self.data(), self->m_calendarAccountsButton,
                                   self->m_pop, self->m_root->window(), self->m_calendarStore);
                           }));
}

// Hands the chosen calendar to the store to set its display status, then loads again from today,
// whichever range was on screen. An index outside the list is ignored.
void CalendarViewController::popoverTableViewControllerIndexSelected(int index)
{
    if (index < 0 || index >= int(m_calendars.size()))
        return;
    m_calendarStore.setDisplayStatus(m_calendars[std::size_t(index)]);
    loadEvents(std::nullopt);
}

void CalendarViewController::popoverTableViewControllerShouldDismiss()
{
    m_pop->close();
}

qint64 CalendarViewController::dayStartHour(SCKWeekView *)
{
    return firstHour;
}

qint64 CalendarViewController::dayEndHour(SCKWeekView *)
{
    return lastHour;
}

// The manager's data source: gives the events of m_events whose start lies between start and end,
// both included. Events without a valid start are skipped.
SCKEvents CalendarViewController::eventsBetween(SCKEventManager *, const QDateTime &start, const QDateTime &end)
{
    // Every event that starts in the range: one running past its end is
    // drawn running out of view.
    SCKEvents shown;
    for (const auto &event : m_events) {
        const QDateTime at = event->scheduledDate();
        if (at.isValid() && at >= start && at <= end)
            shown.push_back(event);
    }
    return shown;
}

// Null for a null pointer and for an event of another type; each caller tests for that before
// using the result.
std::shared_ptr<SCKCalendarEvent> CalendarViewController::calendarEventOf(const SCKEventPointer &event) const
{
    return std::dynamic_pointer_cast<SCKCalendarEvent>(event);
}

// In proposed times, a click on one of the store's events proposes a slot at that event's start,
// and a click on an own slot takes it away. An invitation ignores clicks on events.
void CalendarViewController::didClickEvent(SCKEventManager *, const SCKEventPointer &event)
{
    const auto clicked = calendarEventOf(event);
    if (invitationMode() || !clicked)
        return;
    if (clicked->isExisting())
        addAvailability(clicked->scheduledDate());
    else
        removeAvailability(clicked->scheduledDate());
}

// An empty spot clicked places the invitation's event there, keeping its title and length, or adds
// a proposed slot. Any error showing is cleared first, such as the demand for an event time that
// this click answers.
void CalendarViewController::didClickBlankDate(SCKEventManager *, const QDateTime &date)
{
    showError(std::nullopt);
    if (invitationMode()) {
        createEvent(std::nullopt, date.isValid() ? std::optional<QDateTime>(date) : std::nullopt, std::nullopt);
    } else if (date.isValid()) {
        addAvailability(date);
    }
    // Needed for the invitation, since createEvent() changes the list without redrawing.
    m_eventManager->reloadData();
}

// Lays slots along a drag; addAvailability() refuses a date whose slot would conflict with one
// already laid, so a slow drag does not pile them up.
void CalendarViewController::didDragDate(SCKEventManager *, const QDateTime &date)
{
    if (!invitationMode() && date.isValid())
        addAvailability(date);
}

// Only own events can be edited; the store's events are there to be read.
std::optional<bool> CalendarViewController::shouldEditEvent(SCKEventManager *, const SCKEventPointer &event)
{
    const auto asked = calendarEventOf(event);
    return asked && !asked->isExisting();
}

// For proposed times, the store's events step back once there is at least one own slot, so the
// slots stand out. In an invitation nothing is shown inactive.
std::optional<bool> CalendarViewController::shouldShowEventInactive(SCKEventManager *, const SCKEventPointer &event)
{
    const auto asked = calendarEventOf(event);
    if (invitationMode() || !asked || !asked->isExisting())
        return false;
    return !ownEvents().empty();
}

// Only the invitation's own event can be stretched; the length of proposed slots comes from the
// duration box. The new length arrives in minutes: an event at 10:00 given 90 becomes 10:00 to
// 11:30.
std::optional<bool> CalendarViewController::shouldChangeLengthOfEvent(
    SCKEventManager *, const SCKEventPointer &event, qint64, qint64 to)
{
    const auto asked = calendarEventOf(event);
    if (!invitationMode() || !asked || asked->isExisting())
        return false;
    const QDateTime start = asked->scheduledDate();
    createEvent(std::nullopt, start, start.addSecs(to * 60));
    return true;
}

// Moves the invitation's event to the new start with its title and length kept, or asks
// moveAvailability() for a proposed slot. A false answer refuses the move, as for the store's
// events or an invalid target.
std::optional<bool> CalendarViewController::shouldChangeDateOfEvent(
    SCKEventManager *, const SCKEventPointer &event, const QDateTime &from, const QDateTime &to)
{
    const auto asked = calendarEventOf(event);
    if (!asked || asked->isExisting() || !to.isValid())
        return false;
    if (invitationMode()) {
        createEvent(std::nullopt, to, std::nullopt);
        return true;
    }
    return moveAvailability(from, to);
}

// Replaces the own events with a single one and keeps the store's. Each value is settled in steps,
// later ones winning: defaults (60 minutes, now), the typed title, the present own event, then the
// arguments. An event of 90 minutes at 10:00 given only a start of 14:00 keeps its title and runs
// to 15:30. The caller reloads the grid.
std::shared_ptr<SCKCalendarEvent> CalendarViewController::createEvent(
    const std::optional<QString> &title, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    QString name = calendarNewEventTitle;
    double minutes = 60;
    QDateTime at = TimeSource::instance().currentDateTime();
    if (m_createEventViewController && m_createEventViewController->titleTextField()) {
        const QString typed = m_createEventViewController->titleTextField()->toPlainText();
        if (!typed.isEmpty())
            name = typed;
    }
    const SCKCalendarEvents own = ownEvents();
    // Read before the list is replaced, so that a change of one value carries the other two over.
    if (!own.empty()) {
        name = own.front()->title();
        minutes = own.front()->duration();
        at = own.front()->scheduledDate();
    }
    if (title)
        name = *title;
    if (start)
        at = *start;
    // An end not after the start (a hostile invitation) keeps the length.
    if (end && at.msecsTo(*end) > 0)
        minutes = double(at.msecsTo(*end)) / 60000;
    // The composer reads local date-times of the system zone.
    auto made = SCKCalendarEvent::withTitle(name, minutes, at.toLocalTime());
    SCKCalendarEvents events;
    events.reserve(m_events.size() + 1);
    for (const auto &event : m_events) {
        if (event->isExisting())
            events.push_back(event);
    }
    events.push_back(made);
    setEvents(std::move(events));
    return made;
}

// Adds a slot of the chosen duration and redraws. It does nothing when the start is invalid or the
// slot conflicts with another own slot; conflicts with the store's events are allowed.
void CalendarViewController::addAvailability(const QDateTime &start)
{
    if (!start.isValid())
        return;
    // m_duration is in seconds and the slot wants minutes: 5400 becomes 90.
    auto slot = SCKCalendarEvent::availability(start.toLocalTime(), m_duration / 60);
    for (const auto &event : m_events) {
        if (!event->isExisting() && slot->conflictsWith(*event))
            return;
    }
    // Works on a copy and hands it to setEvents(), so that the change is announced like every
    // other.
    SCKCalendarEvents events = m_events;
    events.push_back(std::move(slot));
    setEvents(std::move(events));
    m_eventManager->reloadData();
    updateHelperText();
}

// A slot is known by its start alone, so every own event starting at that moment goes; a store
// event with the same start stays.
void CalendarViewController::removeAvailability(const QDateTime &start)
{
    SCKCalendarEvents kept;
    kept.reserve(m_events.size());
    for (const auto &event : m_events) {
        if (event->isExisting() || event->scheduledDate() != start)
            kept.push_back(event);
    }
    setEvents(std::move(kept));
    m_eventManager->reloadData();
    updateHelperText();
}

// Puts a new slot at the target in place of the one that started at from. When the target
// conflicts with another own slot it returns false and leaves the list untouched.
bool CalendarViewController::moveAvailability(const QDateTime &from, const QDateTime &to)
{
    auto slot = SCKCalendarEvent::availability(to.toLocalTime(), m_duration / 60);
    for (const auto &event : m_events) {
        // The slot being moved is left out of the test; otherwise a move by less than its own
        // length would conflict with itself.
        if (!event->isExisting() && event->scheduledDate() != from && slot->conflictsWith(*event))
            return false;
    }
    SCKCalendarEvents events;
    events.reserve(m_events.size() + 1);
    for (const auto &event : m_events) {
        if (event->isExisting() || event->scheduledDate() != from)
            events.push_back(event);
    }
    events.push_back(std::move(slot));
    setEvents(std::move(events));
    updateHelperText();
    // After the grid has finished the move it asked about.
    QPointer<CalendarViewController> self(this);
    delay(0.01, [self] {
        if (self)
            self->m_eventManager->reloadData();
    });
    return true;
}

// The delegate while it may still be called: null once the result has been handed over, when there
// was none, or when its lifetime token has expired.
CalendarViewControllerDelegate *CalendarViewController::liveDelegate() const
{
    if (m_handedOver || !m_delegate || m_delegateLifetime.expired())
        return nullptr;
    return m_delegate;
}

// Acts only when this controller's parent is a pop-over window; under any other parent there is
// nothing to close.
void CalendarViewController::closePopover()
{
    if (auto *own = dynamic_cast<PopoverWindowController *>(parent()))
        own->close();
}

// Renames the own event and keeps its time and length. Without one nothing is lost, as
// createEvent() reads the title field when a time is picked later.
void CalendarViewController::createEventViewControllerTitleUpdated(const QString &title)
{
    if (!ownEvents().empty())
        createEvent(title, std::nullopt, std::nullopt);
    m_eventManager->reloadData();
}

// Completes the form's invitation with the time chosen on the grid, hands it to the delegate and
// closes. Without a chosen time it shows the error and stays open, so the user can pick one and
// press Create again.
void CalendarViewController::createEventViewControllerCreated(const DraftCalendarInvite &invite)
{
    if (m_handedOver)
        return;
    const SCKCalendarEvents own = ownEvents();
    if (own.empty()) {
        showError(noEventTimeText());
        return;
    }
    DraftCalendarInvite chosen = invite;
    const auto &event = own.front();
    chosen.start = event->scheduledDate();
    // The length is in fractional minutes and is rounded to whole milliseconds: 90 minutes are
    // 5,400,000 ms, so a start of 10:00 ends at 11:30.
    chosen.end = event->scheduledDate().addMSecs(qint64(std::llround(event->duration() * 60 * 1000)));
    // Fetched before m_handedOver is set, since liveDelegate() answers null from then on.
    CalendarViewControllerDelegate *delegate = liveDelegate();
    // Once: a second Create while the pop-over fades out hands nothing more.
    m_handedOver = true;
    // The delegate's call may destroy this controller, so the pop-over is closed only if it is
    // still there.
    QPointer<CalendarViewController> self(this);
    if (delegate)
        delegate->calendarInviteCreated(chosen);
    if (self)
        self->closePopover();
}

void CalendarViewController::createEventViewControllerCanceled()
{
    closePopover();
}

// Hands all proposed slots to the delegate in one call and closes. With no slots, or after a first
// hand-over, the press does nothing. A delegate that has gone is passed over and the pop-over
// closes all the same.
void CalendarViewController::sendButtonPressed()
{
    const SCKCalendarEvents own = ownEvents();
    if (own.empty() || m_handedOver)
        return;
    CalendarViewControllerDelegate *delegate = liveDelegate();
    m_handedOver = true;
    QPointer<CalendarViewController> self(this);
    if (delegate)
        delegate->availabilitiesSelected(own);
    if (self)
        self->closePopover();
}

} // namespace orvanta
