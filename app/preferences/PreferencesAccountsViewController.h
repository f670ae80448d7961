#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "preferences/AddAliasViewController.h"
#include "preferences/PreferencesAccountTableCellViewDelegate.h"

#include "Observables/CompositeDisposable.h"

#include <QList>
#include <QPointer>

#include <memory>

class QComboBox;

namespace orvanta {

class Account;
class Analytics;
class MessageStore;
class StateStore;
class TableView;
class UserStore;

// The Accounts pane: the list of the signed-in user's mailboxes with an
// add-account row, the detail table of the chosen one (its detail row, the
// alias header, its aliases, the add-alias row, the automatic BCC row and,
// unless it is being deleted, the automatic reply row) and the combo box of
// the default sending address among all mailboxes and aliases.
//
// The pane keeps no copy of the user: every list is read from the user store
// whenever a table or the combo box is filled. The rows save their own part
// of an account and tell the pane, which reloads; the pane itself removes
// mailboxes and stores the default address (a pick in the combo box only;
// refilling it writes nothing). A loadUIFromLoginState on the state bus, sent
// after a mailbox was added, selects the last mailbox. When the chosen index
// names no mailbox, the detail table has no rows. Main thread only.
class PreferencesAccountsViewController : public ViewController,
                                          public TableDataSource,
                                          public TableDelegate,
                                          public PreferencesAccountTableCellViewDelegate,
                                          public AddAliasViewControllerDelegate {
public:
    static QString accountListCellIdentifier() { return QStringLiteral("accountListCell"); }
    static QString addAccountCellIdentifier() { return QStringLiteral("addAccountCell"); }
    static QString accountDetailCellIdentifier() { return QStringLiteral("accountDetailCell"); }
    static QString aliasHeaderCellIdentifier() { return QStringLiteral("aliasHeaderTableCellView"); }
    static QString aliasCellIdentifier() { return QStringLiteral("aliasTableCellView"); }
    static QString addAliasCellIdentifier() { return QStringLiteral("addAliasCell"); }
    static QString autoBccCellIdentifier() { return QStringLiteral("autoBccCell"); }
    static QString autoReplyCellIdentifier() { return QStringLiteral("autoReplyCell"); }
    static constexpr int listRowHeight = 60;
    static constexpr int listWidth = 260;

    // The message store and analytics are the detail row's (its signature
    // pictures' folder and files, the signature's usage event).
    PreferencesAccountsViewController(
        UserStore &users, StateStore &states, MessageStore &messages, Analytics &analytics);
    ~PreferencesAccountsViewController() override;

    TableView *accountListTableView();
    TableView *accountDetailTableView();
    QComboBox *defaultAccountComboBox();
    int selectedAccountIndex() const { return m_selectedAccountIndex; }

    // Read from the signed-in user at each call; empty without one.
    QList<std::shared_ptr<Account>> accounts() const;
    QList<std::shared_ptr<Account>> aliases() const;
    QList<std::shared_ptr<Account>> allAccounts() const;
    // The aliases of the chosen mailbox, in the user's order.
    QList<std::shared_ptr<Account>> selectedAccountAliases() const;

    // Reloads the list, selects the chosen row in it and reloads the details.
    void reloadAccounts();
    // Refills the combo box and selects the default sending address; one the
    // box does not list keeps the selection before.
    void selectDefaultAccount();
    // A pick in the combo box: stores that address as the default.
    void comboBoxSelectionDidChange(int index);

    void viewDidAppear() override;

    // TableDataSource, TableDelegate
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    // PreferencesAccountTableCellViewDelegate
    void aliasWasRemoved() override;
    // Opens the alias window on the alias.
    void editAlias(const std::shared_ptr<Account> &alias) override;
    // Reloads the saved mailbox's list row and, with the main window's
    // panes present, the default address and the main window's tables.
    void accountUpdated(const std::shared_ptr<Account> &account) override;

    // Opens the window that adds a mailbox; the pane changes nothing itself.
    void addAccountButtonPressed();
    // Opens the alias window for the chosen mailbox: a new window each time,
    // a visible one before closed first, transient for the pane's window.
    void addAliasButtonPressed();
    // AddAliasViewControllerDelegate: reloads the detail table and the
    // default address's list.
    void aliasAdded() override;
    BaseWindowController *addAliasWindowController() const { return m_addAliasWindowController; }
    // Asks, then deletes the chosen mailbox and reads the user again before
    // the detail table reloads; a failed deletion is told in an alert.
    void removeAccountButtonPressed();

protected:
    void viewDidLoad() override;

private:
    bool isAccountList(const KitTableView *table) const;
    // The chosen mailbox, or null when the index names none.
    std::shared_ptr<Account> selectedAccount() const;
    int detailRowCount() const;
    void subscribeStateStore();
    void loadUIFromLoginState();
    void refillComboBox();
    void showAutoBccTip();
    AddAliasViewController *openAliasWindow();

    UserStore &m_users;
    StateStore &m_states;
    MessageStore &m_messages;
    Analytics &m_analytics;
    int m_selectedAccountIndex = 0;
    CompositeDisposable m_forever;
    QPointer<TableView> m_accountListTableView;
    QPointer<TableView> m_accountDetailTableView;
    QComboBox *m_defaultAccountComboBox = nullptr;
    QPointer<BaseWindowController> m_addAliasWindowController;
};

} // namespace orvanta
