#pragma once

#include "calendar/CreateEventViewControllerDelegate.h"
#include "calendar/SCKCalendarEvent.h"
#include "calendar/SchedulingOption.h"
#include "calendar/grid/SCKEventManagerDataSource.h"
#include "calendar/grid/SCKEventManagerDelegate.h"
#include "calendar/grid/SCKWeekViewDelegate.h"
#include "kit/ViewController.h"
#include "popovers/PopoverTableViewController.h"

#include "Calendar/CalendarBackend.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Observables/CancelableDisposable.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace orvanta {

class Button;
class CalendarScrollView;
class CalendarStore;
class ContactGroupStore;
class ContactStore;
class CreateEventViewController;
class DesignableView;
class PopoverWindowController;
class SCKEventManager;
class SCKWeekView;
class StateStore;

// What the calendar pop-over hands back, on the main thread, just before it
// closes. Nothing is called when the user cancels or closes it. A delegate
// that goes while its pop-over is open is never called: the pop-over then
// closes on Create or Send without a word.
class CalendarViewControllerDelegate {
public:
    CalendarViewControllerDelegate() = default;
    // A copy is a delegate of its own, with its own lifetime.
    CalendarViewControllerDelegate(const CalendarViewControllerDelegate &) { }
    CalendarViewControllerDelegate &operator=(const CalendarViewControllerDelegate &) { return *this; }
    virtual ~CalendarViewControllerDelegate() = default;

    // The invitation as the user created it: the one the pop-over was opened
    // with, its fields as edited, `attached` set, and its start and end those
    // of the box chosen on the grid.
    virtual void calendarInviteCreated(const DraftCalendarInvite &invite) = 0;
    // One event per proposed time, in the order they were placed (a moved
    // one counting as placed when moved), each with its start (a local
    // date-time of the system zone) and its length in minutes.
    virtual void availabilitiesSelected(const SCKCalendarEvents &events) = 0;

private:
    friend class CalendarViewController;
    // Watched weakly by the pop-over, which outlives no delegate's call.
    std::shared_ptr<const char> m_lifetime = std::make_shared<const char>('\0');
};

// The composer's floating calendar: the user's own events over some days
// (6:00 to 24:00) in a week grid, in their calendars' colours, with the
// application's own events among them, in one of the two modes of its
// SchedulingOption:
// - an invitation: four days beside the event form. A click on an empty spot
//   places the new event there (its title the form's, else "New Event", for
//   an hour, or with the length it had); the box may be moved and resized;
//   the form's Create hands the invitation over with the box's times;
// - proposed times: seven days, no form. Clicks and drags propose slots of
//   the duration chosen (30 minutes to 2 hours) that never overlap one
//   another; a click on a slot removes it, on a calendar event proposes its
//   start; Send hands them over.
// Own events stay when other days are shown; the calendars button opens the
// chooser whose switches hide or show a calendar's events. Escape outside
// the form's fields, or a click outside, close it and hand nothing over.
// A failed load shows the error strip and keeps the own events. Made only by
// show(). Main thread only.
class CalendarViewController : public ViewController,
                               public SCKEventManagerDataSource,
                               public SCKEventManagerDelegate,
                               public SCKWeekViewDelegate,
                               public CreateEventViewControllerDelegate,
                               public PopoverTableViewControllerDelegate {
    Q_OBJECT

public:
    static constexpr int width = 825;
    static constexpr int height = 600;
    static constexpr int gridWidthInvitation = 545;
    static constexpr int formWidth = 280;
    static constexpr qint64 firstHour = 6;
    static constexpr qint64 lastHour = 24;
    static constexpr double defaultDuration = 3600;

    static const QString &accessErrorText();
    static const QString &noEventTimeText();

    ~CalendarViewController() override;

    // A new pop-over for the option, replacing the class-level one, centred
    // on the key window and kept inside it (no larger than the window), then
    // made key. Nothing without a key window. The pop-over reads the user's
    // calendars in calendarStore; the event form's location row searches
    // places there, its recipients row contacts and groups in the other two.
    static void show(const SchedulingOption &option, CalendarViewControllerDelegate *delegate,
        CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states);
    // The pop-over of the last show; null before the first.
    static PopoverWindowController *popover();

    const SchedulingOption &option() const { return m_option; }
    // 4 for an invitation, 7 for proposed times: days shown and the step of
    // the earlier and later buttons.
    int daysShown() const;
    // Everything the grid may show: the calendar events of the shown days,
    // then the own events (the new event, or the slots). Announced by
    // eventsChanged() at every replacement.
    const SCKCalendarEvents &events() const { return m_events; }
    // The own events of events(), in their order.
    SCKCalendarEvents ownEvents() const;
    // The length of slots proposed from now on, in seconds.
    double duration() const { return m_duration; }
    // The calendars the loads ask for, fetched as the view loads and again
    // when the chooser opens.
    const std::vector<LocalCalendar> &calendars() const { return m_calendars; }

    Button *todayButton() const { return m_todayButton; }
    Button *earlierButton() const { return m_earlierButton; }
    Button *laterButton() const { return m_laterButton; }
    QLabel *dateRangeLabel() const { return m_dateRangeLabel; }
    QLabel *helperTextLabel() const { return m_helperTextLabel; }
    Button *calendarAccountsButton() const { return m_calendarAccountsButton; }
    QComboBox *durationPopUpButton() const { return m_durationPopUpButton; }
    Button *sendButton() const { return m_sendButton; }
    QLabel *errorLabel() const { return m_errorLabel; }
    DesignableView *errorLabelView() const { return m_errorLabelView; }
    CalendarScrollView *scrollView() const { return m_scrollView; }
    DesignableView *calendarContainerView() const { return m_calendarContainerView; }
    SCKWeekView *weekView() const;
    SCKEventManager &eventManager() { return *m_eventManager; }
    // The event form; null for proposed times.
    CreateEventViewController *createEventViewController() const { return m_createEventViewController; }
    // The chooser's pop-over.
    PopoverWindowController *calendarsPopover() const { return m_pop; }

    // The buttons' actions.
    void viewTodayButtonPressed();
    void viewEarlierButtonPressed();
    void viewLaterButtonPressed();
    void durationPopUpButtonValueChanged(int index);
    void calendarAccountsButtonPressed();
    void sendButtonPressed();

    // The grid's questions and reports.
    SCKEvents eventsBetween(SCKEventManager *manager, const QDateTime &start, const QDateTime &end) override;
    void didClickEvent(SCKEventManager *manager, const SCKEventPointer &event) override;
    void didClickBlankDate(SCKEventManager *manager, const QDateTime &date) override;
    void didDragDate(SCKEventManager *manager, const QDateTime &date) override;
    std::optional<bool> shouldEditEvent(SCKEventManager *manager, const SCKEventPointer &event) override;
    std::optional<bool> shouldShowEventInactive(SCKEventManager *manager, const SCKEventPointer &event) override;
    std::optional<bool> shouldChangeLengthOfEvent(
        SCKEventManager *manager, const SCKEventPointer &event, qint64 from, qint64 to) override;
    std::optional<bool> shouldChangeDateOfEvent(
        SCKEventManager *manager, const SCKEventPointer &event, const QDateTime &from, const QDateTime &to) override;
    qint64 dayStartHour(SCKWeekView *view) override;
    qint64 dayEndHour(SCKWeekView *view) override;

    // The event form's reports.
    void createEventViewControllerTitleUpdated(const QString &title) override;
    void createEventViewControllerCreated(const DraftCalendarInvite &invite) override;
    void createEventViewControllerCanceled() override;

    // The calendar chooser's.
    void popoverTableViewControllerIndexSelected(int index) override;
    void popoverTableViewControllerShouldDismiss() override;

Q_SIGNALS:
    void eventsChanged();

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CalendarViewController(SchedulingOption option, CalendarViewControllerDelegate *delegate,
        CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states);

    bool invitationMode() const { return m_option.kind() == SchedulingOption::Kind::calendarEvent; }
    void setEvents(SCKCalendarEvents events);
    void loadEvents(std::optional<int> offset);
    void updateDateRangeLabel();
    void updateHelperText();
    void showError(const std::optional<QString> &text);
    void fitGrid();
    void focusFirstField();

    std::shared_ptr<SCKCalendarEvent> createEvent(const std::optional<QString> &title,
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);
    void addAvailability(const QDateTime &start);
    void removeAvailability(const QDateTime &start);
    bool moveAvailability(const QDateTime &from, const QDateTime &to);
    std::shared_ptr<SCKCalendarEvent> calendarEventOf(const SCKEventPointer &event) const;

    // The delegate when it still lives and nothing was handed over yet.
    CalendarViewControllerDelegate *liveDelegate() const;
    void closePopover();

    SchedulingOption m_option;
    CalendarViewControllerDelegate *m_delegate = nullptr;
    std::weak_ptr<const char> m_delegateLifetime;
    bool m_handedOver = false;
    CalendarStore &m_calendarStore;
    ContactStore &m_contactStore;
    ContactGroupStore &m_contactGroupStore;
    StateStore &m_states;
    // The copy the event form edits; the caller's invitation stays as it was.
    std::optional<DraftCalendarInvite> m_invite;

    std::vector<LocalCalendar> m_calendars;
    SCKCalendarEvents m_events;
    double m_duration = defaultDuration;
    std::unique_ptr<SCKEventManager> m_eventManager;
    // The subscription of the newest load; an older one is ended before.
    CancelableDisposable m_load;
    // Ends the chooser's calendar fetch with this controller.
    CancelableDisposable m_chooserFetch;
    PopoverWindowController *m_pop = nullptr;

    QPointer<QWidget> m_root;
    Button *m_todayButton = nullptr;
    Button *m_earlierButton = nullptr;
    Button *m_laterButton = nullptr;
    QLabel *m_dateRangeLabel = nullptr;
    QLabel *m_helperTextLabel = nullptr;
    Button *m_calendarAccountsButton = nullptr;
    DesignableView *m_durationButtonContainerView = nullptr;
    QComboBox *m_durationPopUpButton = nullptr;
    Button *m_sendButton = nullptr;
    DesignableView *m_errorLabelView = nullptr;
    QLabel *m_errorLabel = nullptr;
    DesignableView *m_calendarContainerView = nullptr;
    CalendarScrollView *m_scrollView = nullptr;
    // Guarded: the view may go before this in its window's teardown.
    QPointer<SCKWeekView> m_weekView;
    CreateEventViewController *m_createEventViewController = nullptr;
    // Compared with the event filter's watched object only, never read.
    QObject *m_gridViewportObject = nullptr;
    QObject *m_weekViewObject = nullptr;
};

} // namespace orvanta
