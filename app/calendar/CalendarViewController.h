#pragma once

#include "calendar/CreateEventViewControllerDelegate.h"
#include "calendar/SCKCalendarEvent.h"
#include "calendar/SchedulingOption.h"
#include "kit/ViewController.h"

#include "Drafts/DraftCalendarInvite.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace orvanta {

class Button;
class CalendarStore;
class ContactGroupStore;
class StateStore;
class ContactStore;
class CreateEventViewController;
class DatePicker;
class PopoverWindowController;

// What the calendar pop-over hands back, on the main thread, just before it
// closes. Nothing is called when the user cancels or closes it. A delegate
// that goes while its pop-over is open is never called: the pop-over then
// closes on Save or Done without a word.
class CalendarViewControllerDelegate {
public:
    CalendarViewControllerDelegate() = default;
    // A copy is a delegate of its own, with its own lifetime.
    CalendarViewControllerDelegate(const CalendarViewControllerDelegate &) { }
    CalendarViewControllerDelegate &operator=(const CalendarViewControllerDelegate &) { return *this; }
    virtual ~CalendarViewControllerDelegate() = default;

    // The invitation as the user saved it: the one the pop-over was opened
    // with, its fields as edited and `attached` set.
    virtual void calendarInviteCreated(const DraftCalendarInvite &invite) = 0;
    // One event per proposed time, in the list's order, each with its start
    // (a local date-time of the system zone) and its length in minutes.
    virtual void availabilitiesSelected(const SCKCalendarEvents &events) = 0;

private:
    friend class CalendarViewController;
    // Watched weakly by the pop-over, which outlives no delegate's call.
    std::shared_ptr<const char> m_lifetime = std::make_shared<const char>('\0');
};

// The calendar pop-over the composer opens from its calendar button, in one
// of the two modes of its SchedulingOption:
// - an invitation: its start and end above the event form
//   (CreateEventViewController), which edits the pop-over's copy of it; the
//   form's Create hands that copy over with the pickers' times (the
//   invitation the caller holds stays as it was) and is disabled, and hands
//   nothing, while the end is not later than the start; its Cancel closes;
// - proposed times: a list of slots, each a day and time and a length of
//   15 to 480 minutes, with add and remove; Done hands them over and stays
//   disabled while there is none.
// Cancel, Escape or a click outside close it and hand nothing over; an
// Escape in a field of the event form leaves it open. Times are shown and
// handed back as local date-times of the system zone. Every field holds
// plain text, of any length. Made only by show(). Main thread only.
class CalendarViewController : public ViewController, public CreateEventViewControllerDelegate {
public:
    static constexpr int width = 600;
    static constexpr int height = 825;
    static constexpr int minimumSlotMinutes = 15;
    static constexpr int maximumSlotMinutes = 480;
    // A new slot's and a new invitation's length.
    static constexpr int defaultMinutes = 60;

    ~CalendarViewController() override;

    // A new pop-over for the option, replacing the class-level one, centred
    // on the key window and kept inside it (no larger than the window), then
    // made key. Nothing without a key window.
    // The event form's location row searches places in calendarStore, its
    // recipients row contacts and groups in the other two.
    static void show(const SchedulingOption &option, CalendarViewControllerDelegate *delegate,
        CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states);
    // The pop-over of the last show; null before the first.
    static PopoverWindowController *popover();

    const SchedulingOption &option() const { return m_option; }

    // The invitation as the form holds it now, with the pickers' times;
    // absent for proposed times. An untouched picker keeps the invitation's
    // own time.
    std::optional<DraftCalendarInvite> editedInvite() const;
    // The slots as the list holds them now, in its order.
    SCKCalendarEvents selectedEvents() const;

    // The invitation's pickers and event form; null for proposed times.
    DatePicker *startPicker() const { return m_startPicker; }
    DatePicker *endPicker() const { return m_endPicker; }
    CreateEventViewController *createEventViewController() const { return m_createEventViewController; }

    // The proposed times; null or empty for an invitation.
    int slotCount() const { return int(m_slots.size()); }
    DatePicker *slotPicker(int index) const;
    QSpinBox *slotLengthBox(int index) const;
    Button *slotRemoveButton(int index) const;
    Button *addSlotButton() const { return m_addSlotButton; }
    Button *doneButton() const { return m_doneButton; }

    // The proposed times' Cancel; null for an invitation (the form has one).
    Button *cancelButton() const { return m_cancelButton; }
    // The count of proposed times, or why Create is disabled.
    QLabel *helperTextLabel() const { return m_helperTextLabel; }

    // The buttons' actions.
    void doneButtonPressed();
    void cancelButtonPressed();
    // A new slot where the last one ends, with its length; the first at the
    // next whole hour, for an hour.
    void addSlot();
    void removeSlot(int index);

    // The event form's reports: a confirmed form hands the invitation over.
    void createEventViewControllerTitleUpdated(const QString &title) override;
    void createEventViewControllerCreated(const DraftCalendarInvite &invite) override;
    void createEventViewControllerCanceled() override;

protected:
    QWidget *loadView() override;

private:
    struct Slot {
        QWidget *row = nullptr;
        DatePicker *start = nullptr;
        QSpinBox *length = nullptr;
        Button *remove = nullptr;
    };

    CalendarViewController(SchedulingOption option, CalendarViewControllerDelegate *delegate,
        CalendarStore &calendarStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states);

    QWidget *makeInviteForm();
    QWidget *makeSlotList();
    void appendSlot(const QDateTime &start, int minutes);
    void updateCreateButton();
    bool timesOrdered() const;
    void updateSlotState();
    void focusFirstField();
    void takeTypedValues();
    // The delegate when it still lives and nothing was handed over yet.
    CalendarViewControllerDelegate *liveDelegate() const;
    void closeOwnPopover();

    SchedulingOption m_option;
    CalendarViewControllerDelegate *m_delegate = nullptr;
    CalendarStore &m_calendarStore;
    ContactStore &m_contactStore;
    ContactGroupStore &m_contactGroupStore;
    StateStore &m_states;
    // The copy the event form edits; the caller's invitation stays as it was.
    std::optional<DraftCalendarInvite> m_invite;
    std::weak_ptr<const char> m_delegateLifetime;
    bool m_handedOver = false;
    // What the pickers were given, to tell an edit from an untouched field.
    QDateTime m_shownStart;
    QDateTime m_shownEnd;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_helperTextLabel = nullptr;
    DatePicker *m_startPicker = nullptr;
    DatePicker *m_endPicker = nullptr;
    CreateEventViewController *m_createEventViewController = nullptr;
    QScrollArea *m_slotScroll = nullptr;
    QVBoxLayout *m_slotLayout = nullptr;
    std::vector<Slot> m_slots;
    Button *m_addSlotButton = nullptr;
    Button *m_doneButton = nullptr;
    Button *m_cancelButton = nullptr;
};

} // namespace orvanta
