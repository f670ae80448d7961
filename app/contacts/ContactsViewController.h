#pragma once

#include "contacts/ContactTableCells.h"
#include "controls/TableView.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "kit/WidthConstraint.h"
#include "popovers/ContactGroupPopoverViewController.h"

#include "Contacts/ContactGroup.h"
#include "Contacts/ContactsDataSourceItem.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class ContactsDataSource;
class Popover;
class Spinner;
struct LibraryStores;

namespace kit {
class LayoutConstant;
}

// The contacts screen, the main window's middle pane in the contacts
// section: what it lists (all contacts, a search, or a group) named above a
// table of one row per contact with a check box each, the number listed, a
// spinner while the list loads, the action bar while rows are ticked, the
// strip offering to share a private group with the user's team, and the
// address-book import with its progress.
//
// Modes: the first appearance lists all contacts (a search of the empty
// text); each edit of the search field (at most one change per 0.4 s, the
// latest at the interval's end), the contacts menu and a row's group button
// change the list and clear the ticks; leaving pauses the list and coming
// back shows its last mode again with the ticks kept.
//
// Ticks are kept by address (selectedEmails, true only: an untick removes the
// key), so they outlive reloads and searches. A row click opens its contact
// in the contact sidebar, opening the sidebar first when it is collapsed. A
// lock in a row of a private contact (for a member of a team) shares it with
// the team; the answer acts on the row only while it still shows that contact.
//
// Every subscription lives in forever and holds the screen weakly. Main
// thread only.
class ContactsViewController : public ViewController,
                               public CheckboxTableCellViewDelegate,
                               public ContactGroupPopoverViewControllerDelegate {
    Q_OBJECT

public:
    explicit ContactsViewController(const LibraryStores &stores);
    ~ContactsViewController() override;

    // Around the pane switch that shows or hides the screen.
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // The one way the list changes; without keepSelection the ticks go.
    void setMode(const ContactsDataSourceMode &mode, bool keepSelection);
    // none (the first appearance): all contacts; any other mode again with
    // the ticks kept.
    void restoreMode(const ContactsDataSourceMode &mode);
    void toggleActionButtons(bool show);
    // allGroups afresh from the group store.
    void refreshGroups();
    // The user edited the search field.
    void controlTextDidChange();
    void checkBoxWasToggled(const std::optional<QString> &email, bool state) override;

    // The actions of the bar, the select-all box, the share strip and the
    // import. Those that act on the ticks first read each ticked address's
    // contact off the main thread (an address without one is left out),
    // then go on here; the ticks themselves are not changed by that read.
    // Share the shown group with the team (nothing outside a group).
    void shareButtonPressed();
    // A new personal group "<first name>'s Address Book MM/dd" filled from
    // the address book.
    void importContactsButtonPressed();
    // After "Ok": the ticks go at once and the contacts are deleted.
    void deleteContactsButtonPressed();
    // Checked (or partly): every listed address ticked; else no ticks at all.
    void selectAllCheckboxButtonPressed();
    // A compose window to the ticked contacts; more than 100 ticks are
    // refused.
    void newMessageButtonSelected();
    // The group picker at the add button, in a transient popover.
    void addToGroupButtonPressed();
    // Remove the ticked contacts from the shown group; the ticks go once
    // every removal has succeeded.
    void removeFromGroupButtonPressed();
    // The picker's choice: the ticked contacts join the group, one request
    // each, or one bulk upload when more than 25 are not yet kept at the
    // group's level. The ticks stay.
    void contactGroupWasSelected(const ContactGroup &group) override;

    // "<user>'s Address Book MM/dd" ("Address Book MM/dd" without a name).
    static QString importGroupName(const QString &userName, const QDate &today);

    const std::map<QString, bool> &selectedEmails() const { return m_selectedEmails; }
    const std::map<QString, ContactGroup> &allGroups() const { return m_allGroups; }
    const std::shared_ptr<ContactsDataSource> &dataSource() const { return m_dataSource; }
    Popover *popover() const;
    const PublishSubject<bool> &loadingStream() const { return m_loadingStream; }

    QCheckBox *selectAllCheckBox() const { return m_selectAll; }
    QLabel *modeLabel() const { return m_modeLabel; }
    Button *newMessageButton() const { return m_newMessage; }
    TableView *tableView() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *resultsNumberLabel() const { return m_resultsNumber; }
    Spinner *contactsProgressIndicator() const { return m_contactsProgress; }
    Spinner *importContactsProgressIndicator() const { return m_importProgress; }
    const kit::WidthConstraint &removeFromGroupButtonWidthConstraint() const { return m_removeWidth; }
    kit::LayoutConstant *deleteButtonLeadingConstraint() const { return m_deleteLeading; }
    QWidget *shareView() const { return m_shareView; }
    Button *shareButton() const { return m_shareButton; }
    Button *deleteButton() const { return m_delete; }
    Button *addToGroupButton() const { return m_addToGroup; }
    Button *removeFromGroupButton() const { return m_removeFromGroup; }
    Button *importContactsButton() const { return m_import; }

    TableAnimation insertAnimation() const { return m_insertAnimation; }
    TableAnimation clearAnimation() const { return m_clearAnimation; }
    TableAnimation removeAnimation() const { return m_removeAnimation; }

    // The table's columns by identifier, in order, with their widths (the
    // last takes the rest) and titles.
    struct Column {
        QString identifier;
        int width;
        QString title;
    };
    static const std::vector<Column> &columns();
    static constexpr double rowHeight = 60;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Rows;
    friend class Rows;

    void subscribeSearchStream();
    void subscribeLoadingStream();
    void subscribeContactGroupStore();
    void subscribeStateStore();
    void subscribeContactBookStore();
    void subscribeHotkeyStore();

    void dataSourceWithInserted(const std::vector<qint64> &positions);
    void dataSourceWithUpdated(const std::vector<qint64> &positions);
    void dataSourceWithRemoved(const std::vector<qint64> &positions);
    QWidget *viewFor(int column, int row);
    QWidget *teamCell(const Contact &contact);
    void shareContact(ContactButtonTableCellView *cell, const Contact &contact);
    bool shouldSelectRow(int row);
    void showRowCount();
    void fitColumns(int tableWidth);
    static int columnIndexOf(const QString &identifier);
    // The ticked addresses' contacts, read on the background pool, handed to
    // then on the main thread while the screen lives.
    void gatherCheckedContacts(std::function<void(const std::vector<Contact> &)> then);
    void showTickCount();

    void showImportIdle();
    void showImportError(const QString &description);

    const LibraryStores &m_stores;
    CompositeDisposable m_forever;
    std::map<QString, bool> m_selectedEmails;
    std::map<QString, ContactGroup> m_allGroups;
    std::shared_ptr<Rows> m_rows;
    std::shared_ptr<ContactsDataSource> m_dataSource;
    QPointer<Popover> m_popover;
    PublishSubject<QString> m_searchStream;
    PublishSubject<bool> m_loadingStream;
    TableAnimation m_insertAnimation = TableAnimation::effectFade;
    TableAnimation m_clearAnimation = TableAnimation::effectFade;
    TableAnimation m_removeAnimation = TableAnimation::effectFade | TableAnimation::slideUp;

    QCheckBox *m_selectAll = nullptr;
    QLabel *m_modeLabel = nullptr;
    Button *m_newMessage = nullptr;
    // Cleared when the table goes, which can be before the controller does
    // (with the view); a raw pointer, since the table's own destruction still
    // reaches the event filter, where only its address may be compared.
    TableView *m_table = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_resultsNumber = nullptr;
    Spinner *m_contactsProgress = nullptr;
    Spinner *m_importProgress = nullptr;
    kit::WidthConstraint m_removeWidth;
    kit::LayoutConstant *m_deleteLeading = nullptr;
    QWidget *m_shareView = nullptr;
    Button *m_shareButton = nullptr;
    Button *m_delete = nullptr;
    Button *m_addToGroup = nullptr;
    Button *m_removeFromGroup = nullptr;
    Button *m_import = nullptr;
};

} // namespace orvanta
