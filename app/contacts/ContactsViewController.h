#pragma once

#include "kit/ViewController.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;

namespace orvanta {

class Button;
class ContactsDataSource;
class ContactsDataSourceMode;
class KitTableView;
class TextField;
struct ContactGroup;
struct LibraryStores;

// The contacts screen, shown in the main window's middle pane in the
// contacts section: a search field (every change searches; the empty text
// lists all), a group pop-up ("All Contacts" and each group with its people),
// the contacts of the choice (avatar and "Name <address>"), and "Import
// Contacts", which imports a vCard file into a new group named after the user
// and the day, showing its progress, an alert on failure and the group's
// contacts at the end.
//
// The list is paused while the section is hidden and resumes its last mode
// when shown again.
class ContactsViewController : public ViewController {
    Q_OBJECT

public:
    explicit ContactsViewController(const LibraryStores &stores);
    ~ContactsViewController() override;

    void viewDidAppear() override;
    void viewDidDisappear() override;

    // Lists what mode names; an empty search is every contact.
    void setMode(const ContactsDataSourceMode &mode);
    // "<user>'s Address Book MM/dd" ("Address Book MM/dd" without a name).
    static QString importGroupName(const QString &userName, const QDate &today);

    // What the page shows, for the screen's tests.
    TextField *searchField() const { return m_search; }
    QComboBox *groupPopUp() const { return m_groups; }
    KitTableView *tableView() const { return m_table; }
    Button *importContactsButton() const { return m_import; }
    QLabel *modeLabel() const { return m_modeLabel; }
    QLabel *resultsNumberLabel() const { return m_resultsNumber; }
    QProgressBar *importProgress() const { return m_progress; }
    const std::shared_ptr<ContactsDataSource> &dataSource() const { return m_dataSource; }

protected:
    void viewDidLoad() override;

private:
    class Rows;
    void refreshGroups();
    void groupChosen(int index);
    void importContactsButtonPressed();
    void importEnded();
    void showCount();

    const LibraryStores &m_stores;
    std::shared_ptr<Rows> m_rows;
    std::shared_ptr<ContactsDataSource> m_dataSource;
    std::vector<ContactGroup> m_allGroups;
    TextField *m_search = nullptr;
    QComboBox *m_groups = nullptr;
    KitTableView *m_table = nullptr;
    Button *m_import = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_resultsNumber = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_showing = false;
    bool m_refreshingGroups = false;
};

} // namespace orvanta
