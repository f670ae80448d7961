#pragma once

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include <QString>

#include <map>

namespace orvanta {

class Button;
class CalendarStore;
class ContactGroupStore;
class StateStore;
class ContactStore;
class CreateEventViewControllerDelegate;
class EditingTableView;
class TextField;
struct DraftCalendarInvite;

// The event form beside the calendar: a one-line title over a table of the
// location, recipients and notes rows, and Create and Cancel. It edits the
// invitation it is configured with in place, at every change the user makes
// (the caller keeps the invitation alive while the form has it): the title
// is the name, a row's report its value. Create (the button, Return in the
// title or on the table) sets the name to the title and `attached`, and
// hands the invitation to the delegate; Cancel tells the delegate, undoing
// nothing. Without an invitation only title changes are reported.
//
// Keys in the title: Tab goes to the location field (on through the focus
// chain when the location row has no cell), Return creates and ends the
// editing, Escape gives the focus to the form's view. An Escape no field
// takes ends at the form's view, so a pop-over holding the form never closes
// from a field. A row's reported height replaces its default (37, 38, 37)
// at once. Main thread only.
class CreateEventViewController : public ViewController,
                                  public TableDataSource,
                                  public TableDelegate,
                                  public CreateEventTableCellViewDelegate {
public:
    // The recipients row suggests from the contact and group stores.
    CreateEventViewController(CalendarStore &calendarStore, ContactStore &contactStore,
        ContactGroupStore &contactGroupStore, StateStore &states, QObject *parent = nullptr);
    ~CreateEventViewController() override;

    // Once, from the pop-over: isNew false titles the button "Update Event".
    void configure(DraftCalendarInvite *invite, bool isNew, CreateEventViewControllerDelegate *delegate);
    // Removes every widget of the form's view.
    void invalidate();

    DraftCalendarInvite *invite() const { return m_invite; }
    const std::map<int, double> &rowHeights() const { return m_rowHeights; }

    TextField *titleTextField();
    EditingTableView *tableView();
    Button *createButton();
    Button *cancelButton();

    void createButtonPressed();
    void cancelButtonPressed();

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    void createEventTableCellViewUpdatedHeight(QWidget *cell, double height) override;
    void createEventTableCellViewUpdatedProperty(QWidget *cell, const CreateEventProperty &property) override;
    void createEventTableViewShouldReturn() override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void titleEdited();
    bool titleCommand(QKeyEvent *event);

    CalendarStore &m_calendarStore;
    ContactStore &m_contactStore;
    ContactGroupStore &m_contactGroupStore;
    StateStore &m_states;
    DraftCalendarInvite *m_invite = nullptr;
    std::map<int, double> m_rowHeights;
    CreateEventViewControllerDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_root;
    QPointer<TextField> m_titleTextField;
    QPointer<EditingTableView> m_tableView;
    QPointer<Button> m_createButton;
    QPointer<Button> m_cancelButton;
};

} // namespace orvanta
