/*
 * Fills two tables and a combo box from the user store, with one object as data source and
 * delegate of both tables; isAccountList decides which table a callback is about. A click in the
 * mailbox list goes through shouldSelectRow, which stores the chosen index and reloads the detail
 * table, whose rows are then worked out from that index and the number of the mailbox's aliases.
 * detailRowCount, heightOfRow, viewFor and showAutoBccTip share one row layout and must change
 * together. Asynchronous replies return on the main scheduler and test a QPointer before touching
 * the pane.
 */
#include "preferences/PreferencesAccountsViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "preferences/AccountAutoBccTableCellView.h"
#include "preferences/AccountDetailTableCellView.h"
#include "preferences/AccountRowCells.h"
#include "preferences/AutoReplyTableCellView.h"
#include "preferences/PreferencesHooks.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Heights of the detail table's rows by kind; heightOfRow picks among them by row position, while
// the mailbox list uses listRowHeight from the class.
constexpr int detailRowHeight = 300;
constexpr int aliasHeaderHeight = 39;
constexpr int aliasRowHeight = 30;
constexpr int addAliasRowHeight = 70;
constexpr int autoBccRowHeight = 100;
constexpr int autoReplyRowHeight = 200;

// The label is made without a parent; the layout the caller adds it to brings it under the pane's
// root widget, which then owns it.
QLabel *accountsPaneHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Keeps references and builds no widgets, so the four services must outlive the pane; the tables
// and the combo box stay null until viewDidLoad.
PreferencesAccountsViewController::PreferencesAccountsViewController(
    UserStore &users, StateStore &states, MessageStore &messages, Analytics &analytics)
    : m_users(users)
    , m_states(states)
    , m_messages(messages)
    , m_analytics(analytics)
{
}

// Ends the subscriptions first, so that no reply reaches a pane being torn down. The tables are
// then cut loose because they can still exist when this part of the object is gone, and would
// otherwise call back into it. The QPointers are null when the view was never loaded or a table
// was destroyed earlier.
PreferencesAccountsViewController::~PreferencesAccountsViewController()
{
    m_forever.dispose();
    for (TableView *table : { m_accountListTableView.data(), m_accountDetailTableView.data() }) {
        if (table) {
            table->setDelegate(nullptr);
            table->setDataSource(nullptr);
        }
    }
}

// Asks for the view first, since the table is made in viewDidLoad and the member is null before
// that; the two accessors below do the same.
TableView *PreferencesAccountsViewController::accountListTableView()
{
    view();
    return m_accountListTableView;
}

TableView *PreferencesAccountsViewController::accountDetailTableView()
{
    view();
    return m_accountDetailTableView;
}

QComboBox *PreferencesAccountsViewController::defaultAccountComboBox()
{
    view();
    return m_defaultAccountComboBox;
}

// Builds the pane from top to bottom: title, default address row, then the two tables side by
// side. Both tables get their cell factories before their data source and delegate, so that a
// table asking viewFor for a cell finds its identifier registered.
void PreferencesAccountsViewController::viewDidLoad()
{
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 28, 40, 20);
    layout->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Accounts"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(4);

    auto *defaults = new QHBoxLayout;
    defaults->setSpacing(12);
    defaults->addWidget(accountsPaneHeading(QStringLiteral("Default account")));
    m_defaultAccountComboBox = new QComboBox;
    m_defaultAccountComboBox->setMinimumWidth(280);
    defaults->addWidget(m_defaultAccountComboBox);
    defaults->addStretch();
    layout->addLayout(defaults);
    layout->addSpacing(6);
    // A pick by the user; refilling the box sends nothing.
    QObject::connect(m_defaultAccountComboBox, &QComboBox::activated, this,
        [this](int index) { comboBoxSelectionDidChange(index); });

    auto *tables = new QHBoxLayout;
    tables->setSpacing(16);
    m_accountListTableView = new TableView;
    m_accountListTableView->setFrameShape(QFrame::Box);
    m_accountListTableView->setFixedWidth(listWidth);
    m_accountListTableView->setRowHeight(listRowHeight);
    m_accountListTableView->setAllowsMultipleSelection(false);
    m_accountListTableView->registerCell(accountListCellIdentifier(), [] { return new AccountListTableCellView; });
    // The button is connected in the factory, once for the cell made. Connecting in viewFor
    // instead would add a connection each time the row is filled, and one click would then run the
    // handler several times.
    m_accountListTableView->registerCell(addAccountCellIdentifier(), [this] {
        auto *cell = new AddAccountTableCellView;
        QObject::connect(cell->addAccountButton(), &QPushButton::clicked, this, [this] { addAccountButtonPressed(); });
        return cell;
    });
    m_accountListTableView->setDataSource(this);
    m_accountListTableView->setDelegate(this);
    tables->addWidget(m_accountListTableView);

    m_accountDetailTableView = new TableView;
    m_accountDetailTableView->setFrameShape(QFrame::Box);
    // shouldSelectRow answers true for this table, so its rows can become selected; without a
    // highlight style the selection isn't painted behind the controls.
    m_accountDetailTableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    m_accountDetailTableView->registerCell(accountDetailCellIdentifier(),
        [this] { return new AccountDetailTableCellView(m_users, m_messages, m_analytics); });
    m_accountDetailTableView->registerCell(aliasHeaderCellIdentifier(), [] { return new AliasHeaderTableCellView; });
    m_accountDetailTableView->registerCell(
        aliasCellIdentifier(), [this] { return new PreferencesAliasTableCellView(m_users); });
    m_accountDetailTableView->registerCell(addAliasCellIdentifier(), [this] {
        auto *cell = new AccountAddAliasTableCellView;
        QObject::connect(cell->addAliasButton(), &QPushButton::clicked, this, [this] { addAliasButtonPressed(); });
        QObject::connect(
            cell->removeAccountButton(), &QPushButton::clicked, this, [this] { removeAccountButtonPressed(); });
        return cell;
    });
    m_accountDetailTableView->registerCell(
        autoBccCellIdentifier(), [this] { return new AccountAutoBccTableCellView(m_users); });
    m_accountDetailTableView->registerCell(
        autoReplyCellIdentifier(), [this] { return new AutoReplyTableCellView(m_users); });
    m_accountDetailTableView->setDataSource(this);
    m_accountDetailTableView->setDelegate(this);
    tables->addWidget(m_accountDetailTableView, 1);
    layout->addLayout(tables, 1);

    // Comes last because the handler uses both tables and the combo box without checking that they
    // exist.
    subscribeStateStore();
}

QList<std::shared_ptr<Account>> PreferencesAccountsViewController::accounts() const
{
    const std::shared_ptr<User> user = m_users.currentUser();
    return user ? user->accounts() : QList<std::shared_ptr<Account>>();
}

QList<std::shared_ptr<Account>> PreferencesAccountsViewController::aliases() const
{
    const std::shared_ptr<User> user = m_users.currentUser();
    return user ? user->aliases() : QList<std::shared_ptr<Account>>();
}

// Mailboxes first, then aliases. This order gives the combo box its indexes: refillComboBox,
// selectDefaultAccount and comboBoxSelectionDidChange all count on it. With 2 mailboxes and 3
// aliases, index 3 is the second alias.
QList<std::shared_ptr<Account>> PreferencesAccountsViewController::allAccounts() const
{
    return accounts() + aliases();
}

// Checks the index at each call because the user can lose mailboxes while the index stays. With
// index 2 and two mailboxes left the result is null, and the detail table then has no rows.
std::shared_ptr<Account> PreferencesAccountsViewController::selectedAccount() const
{
    const QList<std::shared_ptr<Account>> mailboxes = accounts();
    if (m_selectedAccountIndex < 0 || m_selectedAccountIndex >= mailboxes.size())
        return nullptr;
    return mailboxes.at(m_selectedAccountIndex);
}

// Picks the aliases whose aliasAccountId is the chosen mailbox's id. The size of this list shifts
// all detail rows below the aliases, so it is worked out anew wherever a row position is needed.
QList<std::shared_ptr<Account>> PreferencesAccountsViewController::selectedAccountAliases() const
{
    QList<std::shared_ptr<Account>> found;
    const std::shared_ptr<Account> mailbox = selectedAccount();
    if (!mailbox)
        return found;
    for (const std::shared_ptr<Account> &alias : aliases()) {
        if (alias->aliasAccountId() == mailbox->id())
            found.append(alias);
    }
    return found;
}

// Lets through one kind of action and handles it on the main scheduler, as the handler touches
// widgets. The subscription lives in m_forever until the destructor; the QPointer covers an action
// still under way when the pane goes.
void PreferencesAccountsViewController::subscribeStateStore()
{
    QPointer<PreferencesAccountsViewController> self(this);
    m_forever.add(m_states
                      .filter([](const StateStoreAction &action) {
                          return action.kind() == StateStoreAction::Kind::loadUIFromLoginState;
                      })
                      .observeOn(Scheduler::main())
                      .subscribe([self](const StateStoreAction &) {
                          if (self)
                              self->loadUIFromLoginState();
                      }));
}

void PreferencesAccountsViewController::loadUIFromLoginState()
{
    // The index of the last mailbox: 3 mailboxes give 2, none gives -1, which skips the selection.
    const int last = int(accounts().size()) - 1;
    m_accountListTableView->reloadData();
    if (last >= 0) {
        m_accountListTableView->selectRowIndexes({ last }, false);
        // Called directly because this is what moves m_selectedAccountIndex and reloads the
        // details; the result doesn't depend on whether the selection above asks the delegate.
        shouldSelectRow(m_accountListTableView, last);
    }
    selectDefaultAccount();
}

// The list is reloaded before its row is selected, so that the selection applies to the new rows.
// The combo box is refilled but not moved to the default address; callers that need that call
// selectDefaultAccount as well.
void PreferencesAccountsViewController::reloadAccounts()
{
    view();
    m_accountListTableView->reloadData();
    m_accountListTableView->selectRowIndexes({ m_selectedAccountIndex }, false);
    m_accountDetailTableView->reloadData();
    refillComboBox();
}

// Clearing a combo box and adding its first item both change its current index, so its signals are
// blocked throughout. The selection is put back by position, not by address: a box at index 1
// returns to index 1 if the new list has at least two entries. Otherwise it stays where Qt leaves
// it after filling, on the first entry, or on none when the list is empty.
void PreferencesAccountsViewController::refillComboBox()
{
    const QSignalBlocker blocked(m_defaultAccountComboBox);
    const int before = m_defaultAccountComboBox->currentIndex();
    m_defaultAccountComboBox->clear();
    for (const std::shared_ptr<Account> &account : allAccounts())
        m_defaultAccountComboBox->addItem(account->email());
    if (before >= 0 && before < m_defaultAccountComboBox->count())
        m_defaultAccountComboBox->setCurrentIndex(before);
}

void PreferencesAccountsViewController::selectDefaultAccount()
{
    view();
    refillComboBox();
    const std::shared_ptr<User> user = m_users.currentUser();
    // Without a user or a default address the method ends here, with the box refilled and its
    // earlier position kept.
    const std::shared_ptr<Account> fallback = user ? user->defaultFromAccount() : nullptr;
    if (!fallback)
        return;
    const QList<std::shared_ptr<Account>> all = allAccounts();
    for (qsizetype index = 0; index < all.size(); ++index) {
        // Compares ids rather than pointers, so the default address is found even if it is held as
        // a different object than the one in the list.
        if (all.at(index)->id() != fallback->id())
            continue;
        const QSignalBlocker blocked(m_defaultAccountComboBox);
        m_defaultAccountComboBox->setCurrentIndex(int(index));
        // Lets the popup show as many entries as there are addresses, so that the list needn't be
        // scrolled.
        m_defaultAccountComboBox->setMaxVisibleItems(std::max(1, int(all.size())));
        return;
    }
}

// Reads the list again and takes the picked index as a position in it. The range check drops -1
// and an index past the end, as when the user has lost addresses since the box was filled.
void PreferencesAccountsViewController::comboBoxSelectionDidChange(int index)
{
    const QList<std::shared_ptr<Account>> all = allAccounts();
    if (index >= 0 && index < all.size())
        Preferences::setDefaultAccount(all.at(index)->id());
}

// Reads everything again at each appearance, because the user may have changed while the pane was
// out of sight. The tip is delayed and the pane may be gone by then, hence the QPointer.
void PreferencesAccountsViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    reloadAccounts();
    selectDefaultAccount();
    QPointer<PreferencesAccountsViewController> self(this);
    app::delay(1, [self] {
        if (self)
            self->showAutoBccTip();
    });
}

// The tip points at the checkbox of the automatic BCC row, which lies three rows past the number
// of aliases: row 5 with 2 aliases. If that row has no cell, or a cell of another type, the cast
// gives null and no tip is shown.
void PreferencesAccountsViewController::showAutoBccTip()
{
    if (!selectedAccount())
        return;
    // Only the row in view: asking never makes one.
    const int row = int(selectedAccountAliases().size()) + 3;
    auto *cell = dynamic_cast<AccountAutoBccTableCellView *>(m_accountDetailTableView->viewAt(0, row));
    if (cell && cell->checkbox())
        TooltipViewController::show(m_users, OnboardingTip::Kind::AutoBcc, cell->checkbox());
}

// The null test matters because the member is null before the view loads, and a null argument
// would then count as the list. Callers treat a table that isn't the list as the detail table.
bool PreferencesAccountsViewController::isAccountList(const KitTableView *table) const
{
    return table && table == m_accountListTableView.data();
}

int PreferencesAccountsViewController::detailRowCount() const
{
    const std::shared_ptr<Account> mailbox = selectedAccount();
    if (!mailbox)
        return 0;
    // The four rows besides the aliases are the detail row, the alias header, the add-alias row
    // and the automatic BCC row; the automatic reply row is the one added below. A mailbox with 2
    // aliases has 7 rows, or 6 while it is being deleted.
    const int fixed = int(selectedAccountAliases().size()) + 4;
    return mailbox->status() == AccountStatus::deleting ? fixed : fixed + 1;
}

int PreferencesAccountsViewController::numberOfRows(KitTableView *table)
{
    // One more than the mailboxes, for the add-account row at the end.
    if (isAccountList(table))
        return int(accounts().size()) + 1;
    return detailRowCount();
}

// Must follow the same row layout as viewFor. With 2 aliases, rows 0 and 1 are the detail row and
// the header, 2 and 3 the aliases, 4 the add-alias row, 5 automatic BCC and 6 automatic reply.
std::optional<double> PreferencesAccountsViewController::heightOfRow(KitTableView *table, int row)
{
    if (isAccountList(table))
        return listRowHeight;
    const int aliasCount = int(selectedAccountAliases().size());
    if (row == 0)
        return detailRowHeight;
    if (row == 1)
        return aliasHeaderHeight;
    if (row == aliasCount + 2)
        return addAliasRowHeight;
    if (row == aliasCount + 3)
        return autoBccRowHeight;
    // Has to come after the automatic BCC test: while a mailbox is being deleted the last row is
    // the BCC row, and testing this first would give it the wrong height. viewFor keeps the same
    // order for the same reason.
    if (row == detailRowCount() - 1)
        return autoReplyRowHeight;
    return aliasRowHeight;
}

QWidget *PreferencesAccountsViewController::viewFor(KitTableView *table, int, int row)
{
    if (isAccountList(table)) {
        const QList<std::shared_ptr<Account>> mailboxes = accounts();
        if (row == mailboxes.size())
            return table->makeView(addAccountCellIdentifier());
        if (row < 0 || row > mailboxes.size())
            return nullptr;
        QWidget *made = table->makeView(accountListCellIdentifier());
        auto *cell = dynamic_cast<AccountListTableCellView *>(made);
        // A view of an unexpected type is handed back to the table, since returning null would
        // leave nobody holding it.
        if (!cell) {
            table->recycleView(made);
            return nullptr;
        }
        cell->configure(*mailboxes.at(row));
        return cell;
    }

    const std::shared_ptr<Account> mailbox = selectedAccount();
    if (!mailbox)
        return nullptr;
    const QList<std::shared_ptr<Account>> own = selectedAccountAliases();
    const int aliasCount = int(own.size());
    if (row == 0) {
        auto *cell = dynamic_cast<AccountDetailTableCellView *>(table->makeView(accountDetailCellIdentifier()));
        if (cell)
            cell->configure(mailbox, this);
        return cell;
    }
    if (row == 1)
        return table->makeView(aliasHeaderCellIdentifier());
    if (row == aliasCount + 2)
        return table->makeView(addAliasCellIdentifier());
    if (row == aliasCount + 3) {
        auto *cell = dynamic_cast<AccountAutoBccTableCellView *>(table->makeView(autoBccCellIdentifier()));
        if (cell)
            cell->configure(mailbox);
        return cell;
    }
    if (row == detailRowCount() - 1) {
        auto *cell = dynamic_cast<AutoReplyTableCellView *>(table->makeView(autoReplyCellIdentifier()));
        if (cell)
            cell->configure(mailbox);
        return cell;
    }
    // Alias rows start at 2, after the detail row and the header, so row 3 shows the alias at
    // index 1. The check keeps the access below within the list.
    if (row < 2 || row - 2 >= aliasCount)
        return nullptr;
    QWidget *made = table->makeView(aliasCellIdentifier());
    auto *cell = dynamic_cast<PreferencesAliasTableCellView *>(made);
    if (!cell) {
        table->recycleView(made);
        return nullptr;
    }
    cell->configure(own.at(row - 2), this);
    return cell;
}

// Only mailbox rows get a row view made here; the add-account row and the whole detail table get
// null.
KitRowView *PreferencesAccountsViewController::rowViewForRow(KitTableView *table, int row)
{
    if (!isAccountList(table) || row < 0 || row >= accounts().size())
        return nullptr;
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), ColorPalette::clear());
}

// Doubles as the handler of a mailbox click. The index is stored before the detail table reloads,
// because the reload asks back for rows through selectedAccount. The add-account row is refused,
// so the index isn't moved onto it.
std::optional<bool> PreferencesAccountsViewController::shouldSelectRow(KitTableView *table, int row)
{
    if (!isAccountList(table))
        return true;
    if (row < 0 || row >= accounts().size())
        return false;
    m_selectedAccountIndex = row;
    m_accountDetailTableView->reloadData();
    return true;
}

// The number of rows and the positions below the aliases have changed, so the whole detail table
// reloads, and the combo box must drop the removed address.
void PreferencesAccountsViewController::aliasWasRemoved()
{
    m_accountDetailTableView->reloadData();
    selectDefaultAccount();
}

// Replaces the window before with a fresh one and returns its content controller, not yet
// configured or shown; null when the factory gives no window controller. Callers configure the
// sheet, set themselves as its delegate and then show the window.
AddAliasViewController *PreferencesAccountsViewController::openAliasWindow()
{
    if (m_addAliasWindowController && m_addAliasWindowController->isWindowLoaded()
        && m_addAliasWindowController->window()->isVisible())
        m_addAliasWindowController->close();
    // Deleting clears the QPointer, and deleting null does nothing, so the first use needs no
    // special case.
    delete m_addAliasWindowController.data();
    m_addAliasWindowController = ControllerFactory::instantiateWindowController(
        QStringLiteral("Preferences"), QStringLiteral("addAliasWindowController"));
    if (!m_addAliasWindowController)
        return nullptr;
    m_addAliasWindowController->setParent(this);
    auto *sheet = new AddAliasViewController(m_users);
    m_addAliasWindowController->setContentViewController(sheet);
    QWidget *window = m_addAliasWindowController->window();
    // The Qt::Window flag keeps this a window of its own; without it the new parent would embed it
    // as a child widget. Changing the parent also hides a widget, so showing must come afterwards.
    window->setParent(view()->window(), Qt::Window);
    return sheet;
}

void PreferencesAccountsViewController::addAliasButtonPressed()
{
    const std::shared_ptr<Account> mailbox = selectedAccount();
    if (!mailbox)
        return;
    AddAliasViewController *sheet = openAliasWindow();
    if (!sheet)
        return;
    sheet->configure(mailbox);
    sheet->setDelegate(this);
    m_addAliasWindowController->showWindow();
}

void PreferencesAccountsViewController::editAlias(const std::shared_ptr<Account> &alias)
{
    if (!alias)
        return;
    AddAliasViewController *sheet = openAliasWindow();
    if (!sheet)
        return;
    sheet->configureAlias(alias);
    sheet->setDelegate(this);
    m_addAliasWindowController->showWindow();
}

void PreferencesAccountsViewController::aliasAdded()
{
    m_accountDetailTableView->reloadData();
    selectDefaultAccount();
}

void PreferencesAccountsViewController::accountUpdated(const std::shared_ptr<Account> &account)
{
    if (!account)
        return;
    // Looks for the list row by id, because the saved account may be a different object than the
    // one in the store. An id that belongs to no mailbox reloads no row, but the steps after the
    // loop still run.
    const QList<std::shared_ptr<Account>> mailboxes = accounts();
    for (qsizetype row = 0; row < mailboxes.size(); ++row) {
        if (mailboxes.at(row)->id() == account->id()) {
            m_accountListTableView->reloadData({ int(row) }, { 0 });
            break;
        }
    }
    const PreferencesHooks &hooks = preferencesHooks();
    // The hook may be unset, so it is tested before it is called; when it is unset or answers
    // false, the combo box and the main window's tables stay as they are.
    if (!hooks.mainWindowHasPanes || !hooks.mainWindowHasPanes())
        return;
    selectDefaultAccount();
    if (hooks.reloadMainWindowTables)
        hooks.reloadMainWindowTables();
}

void PreferencesAccountsViewController::addAccountButtonPressed()
{
    if (const PreferencesHooks &hooks = preferencesHooks(); hooks.showAddAccountWindow)
        hooks.showAddAccountWindow();
}

void PreferencesAccountsViewController::removeAccountButtonPressed()
{
    const std::shared_ptr<Account> account = selectedAccount();
    if (!account)
        return;
    // The account is captured when the question is asked, so choosing another mailbox while the
    // alert is open doesn't change which one is deleted.
    Alert::show(QStringLiteral("Are you sure you want to remove this account?"),
        QStringLiteral("All tracking data, activity, and cloud attachments associated with this account will be "
                       "removed and cannot be recovered. You will not be able to re-add this account until it has "
                       "finished deleting. Would you like to continue?"),
        QStringLiteral("Ok"), QStringLiteral("Cancel"), [this, account] {
            QPointer<PreferencesAccountsViewController> self(this);
            UserStore &users = m_users;
            // Two requests in a row: the deletion, and once it has succeeded a refresh of the
            // user. The detail table waits for the second because its rows are read from the
            // store, which would still hold the old state. Both subscriptions go into m_forever
            // and so end with the pane.
            m_forever.add(
                m_users.delete_(account)
                    .observeOn(Scheduler::main())
                    .subscribe(
                        [self, &users](const Empty &) {
                            if (!self)
                                return;
                            self->m_forever.add(users.refresh()
                                                    .observeOn(Scheduler::main())
                                                    .subscribe([self](const std::shared_ptr<User> &) {
                                                        if (self)
                                                            self->m_accountDetailTableView->reloadData();
                                                    }));
                        },
                        [](const Error &) {
                            Alert::show(QStringLiteral("Uh Oh"),
                                QStringLiteral("We had an issue deleting your account. Please give it another try!"),
                                QStringLiteral("Ok"));
                        }));
        });
}

} // namespace orvanta
