// The Accounts pane over the demo user: which rows the two tables show and
// how high, the default address in the combo box, a mailbox added elsewhere,
// the removal of mailboxes and aliases with their questions, a saved mailbox
// reloading its row and the main window, the automatic BCC tip, the account
// and alias rows, and the automatic BCC row's saves and failures.
#include "PreferencesFixture.h"

#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "preferences/AccountAutoBccTableCellView.h"
#include "preferences/AccountDetailTableCellView.h"
#include "preferences/AccountRowCells.h"
#include "preferences/AutoReplyTableCellView.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesHooks.h"

#include "Base/Network/APIError.h"
#include "Observables/ImmediateErrorObservable.h"
#include "User/Account.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QThread>

namespace orvanta::test {
namespace {

const QString accountsDemoAddress = QStringLiteral("demo@orvanta.invalid");
const QString accountsMePath = QStringLiteral("/service/v1/me");
// The trailing slash lets a test append an account id: accountsPath + "google" is the address of
// the mailbox whose id is "google".
const QString accountsPath = QStringLiteral("/service/v1/me/accounts/");

// A modal's texts as it showed.
struct AccountsShown {
    // Both texts stay empty until a box has shown, so a non-empty message is what the failure
    // tests wait for.
    QString message;
    QString informative;
};

// Stands between a table and the pane, writing down what the table asks.
class RecordingTableProxy : public TableDataSource, public TableDelegate {
public:
    // Takes over as data source and delegate at once, so from here on the table asks the proxy and
    // not the pane. The pane and the event list are held by reference and must outlive the proxy.
    // A table that is not the pane's list is named "detail".
    RecordingTableProxy(PreferencesAccountsViewController &pane, KitTableView *table, QStringList &events)
        : m_pane(pane)
        , m_events(events)
        , m_name(table == pane.accountListTableView() ? QStringLiteral("list") : QStringLiteral("detail"))
    {
        table->setDataSource(this);
        table->setDelegate(this);
    }
    // A question for the number of rows is taken as the sign of a full reload. Reloading a single
    // row asks only for that row's view, which is how the tests tell the two apart.
    int numberOfRows(KitTableView *table) override
    {
        m_events.append(m_name + QStringLiteral(" reload"));
        return m_pane.numberOfRows(table);
    }
    // Writes for example "list row 1" before the pane builds the view, so the entry stands ahead
    // of whatever the pane itself causes.
    QWidget *viewFor(KitTableView *table, int column, int row) override
    {
        m_events.append(m_name + QStringLiteral(" row ") + QString::number(row));
        return m_pane.viewFor(table, column, row);
    }
    // This and the two methods below pass the question on without an entry, since tests compare
    // the whole event list and these would clutter it.
    KitRowView *rowViewForRow(KitTableView *table, int row) override { return m_pane.rowViewForRow(table, row); }
    std::optional<double> heightOfRow(KitTableView *table, int row) override { return m_pane.heightOfRow(table, row); }
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override
    {
        return m_pane.shouldSelectRow(table, row);
    }

private:
    PreferencesAccountsViewController &m_pane;
    QStringList &m_events;
    QString m_name;
};

// Takes the pane's place as an alias row's delegate, so a test can count what the row reports
// without the pane reacting to it.
class RecordingRowDelegate : public PreferencesAccountTableCellViewDelegate {
public:
    void aliasWasRemoved() override
    {
        ++removed;
        // Read inside the call: the answer to a removal may come in on another thread, and the row
        // has to be back on the main thread before it tells its delegate.
        onMainThread = QThread::currentThread() == qApp->thread();
    }
    void editAlias(const std::shared_ptr<Account> &alias) override { edited.push_back(alias); }
    void accountUpdated(const std::shared_ptr<Account> &) override { }

    int removed = 0;
    bool onMainThread = false;
    std::vector<std::shared_ptr<Account>> edited;
};

class PreferencesAccountsTest : public PreferencesTest {
protected:
    // The hooks write into the same list as the table proxies, so one comparison checks the order
    // of table questions and main window calls together.
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // The flag is read through this at each call, so a test can change mainWindowHasPanes
        // after SetUp and the next question sees it.
        hooks.mainWindowHasPanes = [this] {
            events.append(QStringLiteral("has panes"));
            return mainWindowHasPanes;
        };
        hooks.reloadMainWindowTables = [this] { events.append(QStringLiteral("main window tables")); };
        hooks.showAddAccountWindow = [this] { events.append(QStringLiteral("add account window")); };
        setPreferencesHooks(hooks);
    }
    // Takes things down from the outside in: the shared popover first, as it outlives any one
    // test, then the proxies, then the window before the pane whose view it holds. The hooks are
    // emptied because their lambdas capture this fixture. The base fixture goes last, since the
    // pane was built on its stores.
    void TearDown() override
    {
        TooltipViewController::popover().close();
        listProxy.reset();
        detailProxy.reset();
        window.reset();
        pane.reset();
        setPreferencesHooks({});
        PreferencesTest::TearDown();
    }

    // The pane in a window of that size, come on screen.
    void makePane(int height = 1000, UserStore *users = nullptr)
    {
        // An earlier window goes before its pane is replaced, because it holds that pane's view.
        window.reset();
        // With no store passed in, the pane works on the fixture's own user store.
        pane = std::make_unique<PreferencesAccountsViewController>(
            users ? *users : stores->userStore(), stores->stateStore(), stores->messageStore(), stores->analytics());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the pane gets the whole window height, so the height argument alone
        // decides which detail rows are in view.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(900, height);
        showActive(window.get());
        // No preferences window drives the pane here, so the two appearance calls are made by
        // hand, in their usual order and after the window is up. The tip's one second counts from
        // the second call.
        pane->viewWillAppear();
        pane->viewDidAppear();
        run(50ms);
    }
    // Needs makePane first. Called again, it builds the new proxy, which installs itself, before
    // the old one is destroyed, so the table does not point at a dead proxy in between.
    void recordTables()
    {
        listProxy = std::make_unique<RecordingTableProxy>(*pane, pane->accountListTableView(), events);
        detailProxy = std::make_unique<RecordingTableProxy>(*pane, pane->accountDetailTableView(), events);
    }

    // The demo user's mail accounts at the service changed, then the user
    // read again, as the realtime event would have it.
    void serviceAccountsBecome(const std::function<void(QJsonArray &)> &change)
    {
        {
            // The lock covers only this block. It has to be released before refreshUser, because
            // the service answers that request from the same state and could not read it while the
            // test held the mutex.
            std::lock_guard lock(state->mutex);
            QJsonObject &user = state->userByEmail(accountsDemoAddress)->user;
            // toArray gives a copy, so the changed array must be inserted again or the service
            // would go on showing the old accounts.
            QJsonArray accounts = user.value("accounts").toArray();
            change(accounts);
            user.insert(QStringLiteral("accounts"), accounts);
        }
        refreshUser();
    }
    void refreshUser()
    {
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        // A failed ASSERT in a helper only leaves the helper. The test is marked as failed but
        // runs on with the user it had before.
        ASSERT_TRUE(user.waitForEnd());
    }
    QJsonArray serviceAccounts()
    {
        // Returns a copy made under the lock, so callers can look through it while the service
        // goes on working.
        std::lock_guard lock(state->mutex);
        return state->userByEmail(accountsDemoAddress)->user.value("accounts").toArray();
    }
    // The owner is the id of the mailbox the alias belongs to, and the detail table shows the
    // alias under that mailbox only. The name is built from the id: "second" becomes "Dana
    // second".
    static QJsonObject alias(const QString &id, const QString &email, const QString &owner)
    {
        return QJsonObject { { "id", id }, { "email", email }, { "name", "Dana " + id }, { "type", "alias" },
            { "account", owner }, { "status", "ok" } };
    }

    // Path and method must match exactly, so a request for one account is not counted under "/me".
    // The order of the service's record is kept, which makes back() the latest match.
    std::vector<HttpRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    // Clicks the list's row as the user does.
    void clickListRow(int row)
    {
        TableView *list = pane->accountListTableView();
        // rectOfRow counts from the top of the table's content while a click counts from the top
        // of the viewport, so the scrolled distance is taken off.
        click(list->viewport(), list->rectOfRow(row).center() - QPoint(0, list->verticalScrollBar()->value()));
        run(16ms);
    }
    // What the detail table shows, row by row: identifier and height.
    std::vector<std::pair<QString, int>> detailRows()
    {
        TableView *detail = pane->accountDetailTableView();
        // Pending layout is done first, or the views and heights read below could be those from
        // before the last reload.
        detail->layoutSubtreeIfNeeded();
        std::vector<std::pair<QString, int>> rows;
        for (int row = 0; row < detail->numberOfRows(); ++row)
            rows.emplace_back(KitTableView::identifier(detail->viewAt(0, row)), detail->rectOfRow(row).height());
        return rows;
    }
    // Gives null both when the row has no view at present and when its view is another kind of
    // cell. Tests therefore assert the result, or use it to pick out the rows of one kind.
    template<class Cell> Cell *detailCell(int row)
    {
        return dynamic_cast<Cell *>(pane->accountDetailTableView()->viewAt(0, row));
    }
    static Popover &tipPopover() { return TooltipViewController::popover(); }
    // Empty when the popover is closed, and also when it is open with something other than a
    // tooltip in it.
    static std::optional<OnboardingTip> shownTip()
    {
        if (!tipPopover().isShown())
            return std::nullopt;
        auto *tip = dynamic_cast<TooltipViewController *>(tipPopover().contentViewController());
        return tip ? tip->tooltip() : std::nullopt;
    }
    // Must be called before the step that opens the box, as a modal box does not return until it
    // is answered. The texts are read while the box is still there, and shown is captured by
    // reference, so it has to live until then.
    void answer(const QString &button, AccountsShown &shown)
    {
        answerNextMessageBox(button, [&shown](QMessageBox *box) {
            shown.message = box->text();
            shown.informative = box->informativeText();
        });
    }

    PreferencesHooks hooks;
    // What the "has panes" hook answers. When false, the pane is expected to leave the main
    // window's tables alone.
    bool mainWindowHasPanes = true;
    // Shared by the hooks and both proxies in order of arrival. Tests clear it just before the
    // step they look at.
    QStringList events;
    std::unique_ptr<PreferencesAccountsViewController> pane;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingTableProxy> listProxy;
    std::unique_ptr<RecordingTableProxy> detailProxy;
};

// Identifiers of the detail table's cells, in the order the rows stand from top to bottom.
// detailRows reads them back from the views.
const QString detailId = QStringLiteral("accountDetailCell");
const QString headerId = QStringLiteral("aliasHeaderTableCellView");
const QString aliasId = QStringLiteral("aliasTableCellView");
const QString addAliasId = QStringLiteral("addAliasCell");
const QString autoBccId = QStringLiteral("autoBccCell");
const QString autoReplyId = QStringLiteral("autoReplyCell");

// The fixed order is details, alias header, the mailbox's aliases, the add row, automatic BCC and
// automatic reply. Only the number of aliases and the state of the mailbox change it.
TEST_F(PreferencesAccountsTest, TheDetailTableShowsTheChosenMailboxsRowsAtTheirHeights)
{
    struct Case {
        const char *name;
        int mailbox; // the list row chosen
        std::function<void(QJsonArray &)> accounts;
        std::vector<std::pair<QString, int>> rows;
        QStringList aliases; // the addresses of the alias rows, in order
    };
    const auto none = [](QJsonArray &) {};
    const Case cases[] = {
        { "no alias, ok", 1, none,
            { { detailId, 300 }, { headerId, 39 }, { addAliasId, 70 }, { autoBccId, 100 }, { autoReplyId, 200 } }, {} },
        { "two aliases, one of another mailbox between", 0,
            [](QJsonArray &accounts) {
                // The alias of "imap" goes in between the two aliases of "google", so picking by
                // position instead of by owner would show it. Three aliases exist and two rows are
                // expected.
                accounts.append(alias("imap-alias", "dana.other@mail.orvanta.invalid", "imap"));
                accounts.append(alias("second", "dana.second@orvanta-demo.invalid", "google"));
            },
            { { detailId, 300 }, { headerId, 39 }, { aliasId, 30 }, { aliasId, 30 }, { addAliasId, 70 },
                { autoBccId, 100 }, { autoReplyId, 200 } },
            { "dana@orvanta-demo.invalid", "dana.second@orvanta-demo.invalid" } },
        { "deleting", 0,
            [](QJsonArray &accounts) {
                // The object is a copy as well, so it is put back with replace. A mailbox being
                // deleted keeps its other rows and loses only the automatic reply.
                QJsonObject google = accounts.at(0).toObject();
                google.insert("status", "deleting");
                accounts.replace(0, google);
            },
            { { detailId, 300 }, { headerId, 39 }, { aliasId, 30 }, { addAliasId, 70 }, { autoBccId, 100 } },
            { "dana@orvanta-demo.invalid" } },
    };
    makePane();
    // Kept from before the first case, so that each case starts from the demo accounts and not
    // from what the case before it left.
    const QJsonArray demoAccounts = serviceAccounts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serviceAccountsBecome([&](QJsonArray &accounts) {
            accounts = demoAccounts;
            c.accounts(accounts);
        });
        // serviceAccountsBecome renews the user in the store. This call brings the pane's own list
        // up to it before a row is clicked.
        pane->reloadAccounts();
        clickListRow(c.mailbox);
        ASSERT_EQ(pane->selectedAccountIndex(), c.mailbox);
        EXPECT_EQ(detailRows(), c.rows);
        QStringList shown;
        // Rows 0 and 1 are the details and the header, so aliases can start at row 2. The cast
        // skips the rows after the last alias.
        for (int row = 2; row < int(c.rows.size()); ++row) {
            if (auto *cell = detailCell<PreferencesAliasTableCellView>(row)) {
                shown.append(cell->emailLabel()->fullText());
                EXPECT_EQ(cell->delegate(), pane.get());
            }
        }
        EXPECT_EQ(shown, c.aliases);
        auto *detail = detailCell<AccountDetailTableCellView>(0);
        ASSERT_TRUE(detail);
        // Compares pointers: the cell must hold the very account in the pane's list, since an
        // equal copy would miss later changes to the record.
        EXPECT_EQ(detail->account(), pane->accounts().at(c.mailbox));
        // The automatic BCC row follows details, header, aliases and add row, so its index is the
        // number of aliases plus 3: row 3 without an alias, row 5 with two.
        auto *bcc = detailCell<AccountAutoBccTableCellView>(int(c.aliases.size()) + 3);
        ASSERT_TRUE(bcc);
        EXPECT_EQ(bcc->account(), pane->accounts().at(c.mailbox));
    }
}

// Three rows for three demo accounts is no match of one to one: the alias gets no row in the list,
// and the third row is the button for adding a mailbox.
TEST_F(PreferencesAccountsTest, TheListShowsEachMailboxThenTheAddRowWhichIsNeverChosen)
{
    makePane();
    TableView *list = pane->accountListTableView();
    ASSERT_EQ(list->numberOfRows(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->rectOfRow(row).height(), 60) << row;
    auto *first = dynamic_cast<AccountListTableCellView *>(list->viewAt(0, 0));
    auto *second = dynamic_cast<AccountListTableCellView *>(list->viewAt(0, 1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->emailLabel()->fullText(), QStringLiteral("dana.demo@gmail.invalid"));
    EXPECT_EQ(second->emailLabel()->fullText(), QStringLiteral("dana@mail.orvanta.invalid"));
    EXPECT_TRUE(dynamic_cast<AddAccountTableCellView *>(list->viewAt(0, 2)));
    EXPECT_EQ(list->selectedRowIndexes(), std::set<int> { 0 });

    clickListRow(1);
    EXPECT_EQ(pane->selectedAccountIndex(), 1);
    EXPECT_EQ(list->selectedRowIndexes(), std::set<int> { 1 });
    // Recording starts only now, so the detail reload caused by choosing row 1 is not in the list
    // and the check below is about the add row alone.
    recordTables();
    clickListRow(2);
    // A refused selection must leave both the pane's index and the highlighted row where they
    // were.
    EXPECT_EQ(pane->selectedAccountIndex(), 1);
    EXPECT_EQ(list->selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_FALSE(events.contains(QStringLiteral("detail reload")));

    // Its button opens the add-account window and changes nothing here.
    events.clear();
    click(dynamic_cast<AddAccountTableCellView *>(list->viewAt(0, 2))->addAccountButton());
    EXPECT_EQ(events, QStringList { "add account window" });
}

TEST_F(PreferencesAccountsTest, WithoutMailboxesOnlyTheAddRowShows)
{
    // The accounts are emptied before the pane is made, so it starts with none instead of losing
    // them while open.
    serviceAccountsBecome([](QJsonArray &accounts) { accounts = QJsonArray(); });
    makePane();
    EXPECT_EQ(pane->accountListTableView()->numberOfRows(), 1);
    EXPECT_TRUE(dynamic_cast<AddAccountTableCellView *>(pane->accountListTableView()->viewAt(0, 0)));
    EXPECT_EQ(pane->accountDetailTableView()->numberOfRows(), 0);
    EXPECT_EQ(pane->defaultAccountComboBox()->count(), 0);
    // Nothing to remove, and no tip.
    pane->removeAccountButtonPressed();
    // Longer than the second the tip takes to appear. A removal question would also be noticed, as
    // nothing is lined up here to answer it.
    run(1100ms);
    EXPECT_EQ(shownTip(), std::nullopt);
}

// Filling the box and picking from it both change its current item, yet only a pick may be written
// to the service. The default here is an alias, which also checks that aliases are offered.
TEST_F(PreferencesAccountsTest, TheComboBoxListsMailboxesThenAliasesAndStoresOnlyAPick)
{
    serviceAccountsBecome([](QJsonArray &) {});
    {
        // The preference is written straight into the service's state, so no PATCH from the test
        // itself gets into the count.
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->userByEmail(accountsDemoAddress)->user;
        QJsonObject preferences = user.value("preferences").toObject();
        preferences.insert("defaultAccount", "alias");
        user.insert("preferences", preferences);
    }
    refreshUser();
    makePane();
    QComboBox *box = pane->defaultAccountComboBox();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    EXPECT_EQ(
        items, (QStringList { "dana.demo@gmail.invalid", "dana@mail.orvanta.invalid", "dana@orvanta-demo.invalid" }));
    // The alias is the third item, after both mailboxes, so the stored default is found at index
    // 2.
    EXPECT_EQ(box->currentText(), QStringLiteral("dana@orvanta-demo.invalid"));
    EXPECT_EQ(box->maxVisibleItems(), 3);

    // Refilling, as every reload does, writes nothing.
    const size_t before = requestsTo("PATCH", accountsMePath).size();
    pane->reloadAccounts();
    pane->selectDefaultAccount();
    // Leaves time for an unwanted request to arrive before the count is compared.
    run(300ms);
    EXPECT_EQ(requestsTo("PATCH", accountsMePath).size(), before);
    EXPECT_EQ(box->currentIndex(), 2);

    // A pick sends that address's id.
    box->setCurrentIndex(1);
    // QComboBox emits activated only for a choice by the user and not for setCurrentIndex, so the
    // signal is sent by hand to stand for the pick.
    Q_EMIT box->activated(1);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return requestsTo("PATCH", accountsMePath).size() > before;
    }));
    // Exactly one request for one pick. Index 1 is the second mailbox, whose id is "imap".
    EXPECT_EQ(requestsTo("PATCH", accountsMePath).size(), before + 1);
    EXPECT_EQ(requestsTo("PATCH", accountsMePath).back().json["preferences"]["defaultAccount"], QStringLiteral("imap"));
}

// Reading the user again is not what moves the selection here. The state store's action, sent
// after the new mailbox is in the user, makes the pane load its accounts and choose the added one.
TEST_F(PreferencesAccountsTest, AMailboxAddedElsewhereIsSelectedWhenTheSignInSaysSo)
{
    makePane();
    QJsonObject third { { "id", "third" }, { "email", "dana.third@orvanta-demo.invalid" }, { "type", "imap" },
        { "status", "ok" }, { "name", "Dana" } };
    serviceAccountsBecome([&](QJsonArray &accounts) { accounts.append(third); });
    StateStore::sharedInstance().emit(StateStoreAction::LoadUIFromLoginState { false });
    run(50ms);
    // The new account is fourth at the service, behind the alias, but third among the mailboxes,
    // hence index 2. The list then has 3 mailboxes and the add row, which makes 4.
    EXPECT_EQ(pane->selectedAccountIndex(), 2);
    TableView *list = pane->accountListTableView();
    EXPECT_EQ(list->numberOfRows(), 4);
    EXPECT_EQ(list->selectedRowIndexes(), std::set<int> { 2 });
    auto *detail = detailCell<AccountDetailTableCellView>(0);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->emailLabel()->fullText(), QStringLiteral("dana.third@orvanta-demo.invalid"));
    // Its detail rows: no alias.
    EXPECT_EQ(detailRows().size(), 5u);
    // Three mailboxes and one alias.
    EXPECT_EQ(pane->defaultAccountComboBox()->count(), 4);
}

TEST_F(PreferencesAccountsTest, RemovingAMailboxAsksDeletesThenReadsTheUserAndReloadsTheDetails)
{
    makePane();
    recordTables();
    // The first mailbox has one alias, so rows 0 to 2 are details, header and alias, and row 3
    // holds both the add and the remove button.
    auto *buttons = detailCell<AccountAddAliasTableCellView>(3);
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->addAliasButton()->isEnabled());

    AccountsShown asked;
    answer(QStringLiteral("Cancel"), asked);
    click(buttons->removeAccountButton());
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you want to remove this account?"));
    EXPECT_TRUE(asked.informative.startsWith(QStringLiteral("All tracking data, activity, and cloud attachments")));
    // Gives a request sent in spite of Cancel the time to reach the service.
    run(200ms);
    EXPECT_TRUE(requestsTo("DELETE", accountsPath + "google").empty());

    // Counted after the pane has loaded, so that only the read which follows the removal makes a
    // difference.
    const size_t reads = requestsTo("GET", accountsMePath).size();
    events.clear();
    clickInNextModal(QStringLiteral("Ok"));
    click(buttons->removeAccountButton());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return events.contains(QStringLiteral("detail reload"));
    }));
    // The wait above ends at the first reload. The extra time lets a second reload or read show
    // itself before the exact counts are checked.
    run(200ms);
    EXPECT_EQ(requestsTo("DELETE", accountsPath + "google").size(), 1u);
    EXPECT_EQ(requestsTo("GET", accountsMePath).size(), reads + 1);
    EXPECT_EQ(events.count(QStringLiteral("detail reload")), 1);
    // The mailbox is still listed while the service deletes it, so only its details are drawn
    // again and the selection stays.
    EXPECT_FALSE(events.contains(QStringLiteral("list reload")));
    // The service shows it deleting: no automatic reply row.
    EXPECT_EQ(pane->selectedAccountIndex(), 0);
    EXPECT_EQ(detailRows().back(), std::make_pair(autoBccId, 100));
}

// Whatever the service answers, JSON or a web page, the user gets the same alert, and the pane
// neither reads the user nor draws anything again.
TEST_F(PreferencesAccountsTest, AFailedMailboxRemovalSaysSoAndReadsNothing)
{
    struct Case {
        const char *name;
        HttpReply reply;
    };
    const Case cases[] = {
        { "server error", HttpReply::jsonText(500, R"({"error":"down"})") },
        { "refused", HttpReply::jsonText(403, R"({"error":"no"})") },
        { "a web page", HttpReply::raw(502, "<html><body><h1>Bad gateway</h1></body></html>", "text/html") },
    };
    makePane();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recordTables();
        events.clear();
        const size_t reads = requestsTo("GET", accountsMePath).size();
        service.expect("DELETE", accountsPath + "imap").reply(c.reply);
        // Both expectations are set before the removal starts and last until the end of this pass.
        // The status itself differs from case to case, so only the start of the second line is
        // given.
        const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error deleting account"));
        const ExpectLog statusLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: "));
        clickListRow(1);
        // Choosing the mailbox reloads the details by itself, so the list is emptied again and
        // what it holds afterwards comes from the removal.
        events.clear();
        AccountsShown failed;
        // Two boxes come one after the other, first the question and then the failure. Both
        // answers are lined up before the removal starts, because the question already blocks in
        // its own loop.
        clickInNextModal(QStringLiteral("Ok"));
        answer(QStringLiteral("Ok"), failed);
        pane->removeAccountButtonPressed();
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return !failed.message.isEmpty();
        }));
        EXPECT_EQ(failed.message, QStringLiteral("Uh Oh"));
        EXPECT_EQ(
            failed.informative, QStringLiteral("We had an issue deleting your account. Please give it another try!"));
        run(300ms);
        EXPECT_EQ(requestsTo("GET", accountsMePath).size(), reads);
        EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    }
}

TEST_F(PreferencesAccountsTest, RemovingAnAliasAsksThenDeletesReadsTheUserAndTellsThePaneOnce)
{
    makePane();
    auto *row = detailCell<PreferencesAliasTableCellView>(2);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->editButton()->isEnabled());
    RecordingRowDelegate delegate;
    // Same alias, other delegate: the row now reports to the recorder, so the pane keeps showing
    // the alias until the test tells it at the end.
    row->configure(row->account(), &delegate);

    AccountsShown asked;
    answer(QStringLiteral("Cancel"), asked);
    click(row->removeButton());
    EXPECT_EQ(asked.message, QStringLiteral("Remove Alias?"));
    EXPECT_EQ(
        asked.informative, QStringLiteral("Are you sure you want to remove the alias dana@orvanta-demo.invalid?"));
    run(200ms);
    EXPECT_TRUE(requestsTo("DELETE", accountsPath + "alias").empty());
    EXPECT_EQ(delegate.removed, 0);

    // The cancelled attempt is over by now, so the difference later is the one read of the
    // confirmed removal.
    const size_t reads = requestsTo("GET", accountsMePath).size();
    clickInNextModal(QStringLiteral("Yes"));
    click(row->removeButton());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return delegate.removed > 0;
    }));
    // The wait stops at the first report. A second one would arrive in this time and break the
    // exact count below.
    run(300ms);
    EXPECT_EQ(delegate.removed, 1);
    EXPECT_TRUE(delegate.onMainThread);
    EXPECT_EQ(requestsTo("DELETE", accountsPath + "alias").size(), 1u);
    EXPECT_EQ(requestsTo("GET", accountsMePath).size(), reads + 1);

    // Told by its own row, the pane shows the user as read.
    pane->aliasWasRemoved();
    // With the alias gone its row goes too, from 6 rows to 5, and the combo box drops from 3
    // addresses to the 2 mailboxes.
    EXPECT_EQ(detailRows().size(), 5u);
    EXPECT_EQ(pane->defaultAccountComboBox()->count(), 2);
}

TEST_F(PreferencesAccountsTest, AFailedAliasRemovalTellsNobodyAndReadsNothing)
{
    makePane();
    auto *row = detailCell<PreferencesAliasTableCellView>(2);
    ASSERT_TRUE(row);
    RecordingRowDelegate delegate;
    row->configure(row->account(), &delegate);
    // Unlike a failed mailbox removal, this failure is only logged. Just the question is answered
    // below, and no second box may come.
    service.expect("DELETE", accountsPath + "alias").reply(500, R"({"error":"down"})");
    const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error deleting account"));
    const ExpectLog statusLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
    const size_t reads = requestsTo("GET", accountsMePath).size();
    clickInNextModal(QStringLiteral("Yes"));
    click(row->removeButton());
    // Waits for the request to be on record, so the checks that nothing happened are made after
    // the service was really asked.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !requestsTo("DELETE", accountsPath + "alias").empty();
    }));
    run(500ms); // an alert here would hold the test in its modal loop
    EXPECT_EQ(delegate.removed, 0);
    EXPECT_EQ(requestsTo("GET", accountsMePath).size(), reads);
}

// The event lists are compared whole, so a full reload, a question to the detail table or a
// different order would fail as well. The main window is asked for its panes before its tables are
// reloaded.
TEST_F(PreferencesAccountsTest, ASavedMailboxReloadsOnlyItsListRowThenTheMainWindow)
{
    makePane();
    recordTables();
    pane->accountUpdated(pane->accounts().at(1));
    EXPECT_EQ(events, (QStringList { "list row 1", "has panes", "main window tables" }));

    events.clear();
    mainWindowHasPanes = false;
    pane->accountUpdated(pane->accounts().at(0));
    // Without panes the question is still asked, but the reload is left out.
    EXPECT_EQ(events, (QStringList { "list row 0", "has panes" }));

    // One no longer listed reloads no row.
    events.clear();
    mainWindowHasPanes = true;
    // Its id matches none of the pane's accounts. The main window is still told, although the list
    // has no row to draw again.
    auto gone = std::make_shared<Account>(QJsonObject { { "id", "gone" }, { "email", "gone@orvanta-demo.invalid" } });
    pane->accountUpdated(gone);
    EXPECT_EQ(events, (QStringList { "has panes", "main window tables" }));
}

TEST_F(PreferencesAccountsTest, TheAutoBccTipComesASecondAfterAppearingWhenItsRowIsInView)
{
    makePane();
    // makePane already ran for 50 ms after the pane appeared, so this stands at about 950 ms, just
    // short of the second. The next 200 ms go past it.
    run(900ms);
    EXPECT_EQ(shownTip(), std::nullopt);
    run(200ms);
    ASSERT_EQ(shownTip(), OnboardingTip(OnboardingTip::Kind::AutoBcc));
    // One alias plus 3 gives row 4 for the first mailbox.
    auto *row = detailCell<AccountAutoBccTableCellView>(4);
    ASSERT_TRUE(row);
    // Beside the checkbox.
    const QRect box(row->checkbox()->mapTo(window.get(), QPoint()), row->checkbox()->size());
    // Both rectangles are brought into the window's coordinates, as the tip and the checkbox sit
    // in different parents and could not be compared otherwise.
    const QRect tip(tipPopover().frame()->mapTo(window.get(), QPoint()), tipPopover().frame()->size());
    // The tip stands next to the checkbox without having to cover it. Its frame is widened by the
    // arrow and 2 pixels on each side, and that larger area must touch the box.
    EXPECT_TRUE(
        tip.adjusted(-Popover::arrowSize - 2, -Popover::arrowSize - 2, Popover::arrowSize + 2, Popover::arrowSize + 2)
            .intersects(box))
        << tip.x() << "," << tip.y() << " " << box.x() << "," << box.y();
}

TEST_F(PreferencesAccountsTest, NoAutoBccTipWhenItsRowWasScrolledOutOfView)
{
    // The automatic BCC row starts at 300 + 39 + 30 + 70 = 439, below the bottom of a window 420
    // high, so it is out of view until the table is scrolled.
    makePane(420);
    TableView *detail = pane->accountDetailTableView();
    QScrollBar *scroll = detail->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    run(50ms);
    // Scrolling down first makes the row's view exist, and scrolling back takes it away again. The
    // tip must go by the row being in view now, not by its having been shown before.
    ASSERT_TRUE(detailCell<AccountAutoBccTableCellView>(4));
    scroll->setValue(0);
    run(50ms);
    ASSERT_EQ(detail->viewAt(0, 4), nullptr);
    run(1100ms);
    EXPECT_EQ(shownTip(), std::nullopt);
}

// A picture address is taken only if it is a web address of reasonable length. Otherwise the image
// view keeps what it had, which the cases show by expecting the earlier address.
TEST_F(PreferencesAccountsTest, TheListRowShowsDescriptionAddressAndOnlyAWebPicture)
{
    struct Case {
        const char *name;
        QJsonObject account;
        QString description;
        std::optional<QString> picture; // what the image view then loads
    };
    const QString earlier = QStringLiteral("http://127.0.0.1:1/img/avatar/1.png");
    const Case cases[] = {
        { "all three",
            { { "email", "a@orvanta-demo.invalid" }, { "description", "Work" },
                { "photoUrl", "http://127.0.0.1:1/img/avatar/3.png" } },
            "Work", QStringLiteral("http://127.0.0.1:1/img/avatar/3.png") },
        { "no description, no picture", { { "email", "a@orvanta-demo.invalid" } }, "", earlier },
        { "a path", { { "email", "a@orvanta-demo.invalid" }, { "photoUrl", "img/avatar/3.png" } }, "", earlier },
        { "a file", { { "email", "a@orvanta-demo.invalid" }, { "photoUrl", "file:///etc/passwd" } }, "", earlier },
        { "huge",
            { { "email", "a@orvanta-demo.invalid" }, { "photoUrl", "http://127.0.0.1:1/" + QString(5000, u'a') } }, "",
            earlier },
        { "markup and right to left",
            { { "email", "<b>\u202Eli@orvanta-demo.invalid</b>" }, { "description", "<i>" + QString(500, u'x') } },
            "<i>" + QString(500, u'x'), earlier },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AccountListTableCellView row;
        // Set before configure, as in a row used for another account earlier. Without it, a
        // refused address could not be told from one that was never there.
        row.avatarImageView()->setImageUrl(earlier);
        row.configure(Account(c.account));
        EXPECT_EQ(row.avatarImageView()->imageUrl(), c.picture);
        EXPECT_EQ(row.descriptionLabel()->fullText(), c.description);
        EXPECT_EQ(row.emailLabel()->fullText(), c.account.value("email").toString());
        // Addresses and descriptions come from outside, so markup in them has to appear as typed
        // and not be rendered.
        EXPECT_EQ(row.emailLabel()->textFormat(), Qt::PlainText);
    }
}

TEST_F(PreferencesAccountsTest, TheAliasRowTakesOnlyAliasesAndHandsEditingToItsDelegate)
{
    UserStore &users = UserStore::sharedInstance();
    PreferencesAliasTableCellView row(users);
    RecordingRowDelegate delegate;
    // Pressed before any configure: with neither alias nor delegate set, the row must simply do
    // nothing.
    row.editAliasButtonPressed();
    EXPECT_TRUE(delegate.edited.empty());

    auto alias = std::make_shared<Account>(QJsonObject { { "id", "alias" }, { "email", "dana@orvanta-demo.invalid" },
        { "name", "Dana Demo" }, { "type", "alias" }, { "account", "google" } });
    row.configure(alias, &delegate);
    EXPECT_EQ(row.nameLabel()->fullText(), QStringLiteral("Dana Demo"));
    EXPECT_EQ(row.emailLabel()->fullText(), QStringLiteral("dana@orvanta-demo.invalid"));

    RecordingRowDelegate other;
    auto mailbox = std::make_shared<Account>(
        QJsonObject { { "id", "google" }, { "email", "dana.demo@gmail.invalid" }, { "type", "google" } });
    // An account that is not an alias is refused as a whole. Account, delegate and labels all stay
    // as before, so the row does not end up with one account's text and another's delegate.
    row.configure(mailbox, &other);
    EXPECT_EQ(row.account(), alias);
    EXPECT_EQ(row.delegate(), &delegate);
    EXPECT_EQ(row.emailLabel()->fullText(), QStringLiteral("dana@orvanta-demo.invalid"));

    row.editAliasButtonPressed();
    ASSERT_EQ(delegate.edited.size(), 1u);
    // The delegate gets the same object the row was given, not a copy.
    EXPECT_EQ(delegate.edited.front(), alias);
}

TEST_F(PreferencesAccountsTest, TheAddButtonsAreDrawnAsSecondaryButtons)
{
    AddAccountTableCellView addAccount;
    AccountAddAliasTableCellView addAlias;
    // The two buttons belong to different cells, one in each table, and must look alike. The
    // remove button shares a cell with the second and is told apart by its text colour.
    for (Button *button : { addAccount.addAccountButton(), addAlias.addAliasButton() }) {
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor("#4a4a4a"));
        EXPECT_EQ(button->backgroundColor(), QColor("#fafafa"));
        EXPECT_EQ(button->borderColor(), QColor("#eeeeee"));
        EXPECT_EQ(button->borderWidth(), 1);
        EXPECT_EQ(button->cornerRadius(), 3);
    }
    EXPECT_EQ(addAlias.removeAccountButton()->palette().color(QPalette::ButtonText), QColor("#FF7383"));
}

// ---- the automatic BCC row

class AutoBccRowTest : public PreferencesAccountsTest {
protected:
    // Chooses the second mailbox, which has no alias and no automatic BCC, so the tests start with
    // the box unchecked. The account is fetched after the pane has loaded, as it must be the
    // object the row holds.
    void SetUp() override
    {
        PreferencesAccountsTest::SetUp();
        makePane();
        TooltipViewController::popover().close();
        clickListRow(1);
        mailbox = pane->accounts().at(1); // no automatic BCC
    }
    // Found afresh at each call, because a reload may put another cell in place. With no alias the
    // row is 3.
    AccountAutoBccTableCellView *row() { return detailCell<AccountAutoBccTableCellView>(3); }
    std::vector<QJsonObject> accountPatches() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : requestsTo("PATCH", accountsPath + "imap"))
            sent.push_back(request.json.toObject());
        return sent;
    }
    // Satisfied by more saves than asked for, so tests that allow no extra save check the exact
    // size as well.
    bool patchesReach(size_t count)
    {
        return waitFor([&] {
            run(16ms);
            return accountPatches().size() >= count;
        });
    }
    // Reads what the service has stored, as opposed to what the row or the record in memory says.
    QString serviceAutoBcc() { return serviceAccounts().at(1).toObject().value("autoBcc").toString(); }
    // A standalone row for the account, on screen.
    std::unique_ptr<AccountAutoBccTableCellView> standaloneRow(UserStore &users, std::shared_ptr<Account> account)
    {
        // Takes its own store, so a test can put a different API behind this row while the pane
        // keeps using the shared one.
        auto made = std::make_unique<AccountAutoBccTableCellView>(users);
        made->resize(600, 100);
        showActive(made.get());
        made->configure(std::move(account));
        // The field and the button take a moment to appear or go, so tests let this time pass
        // before they read isVisible.
        run(400ms);
        return made;
    }

    // Shared with the pane and its row, so a test sees a change that a save makes to the record,
    // or takes back.
    std::shared_ptr<Account> mailbox;
};

// No value and an empty value differ: without one the box is off, while an empty string counts as
// on with nothing typed yet.
TEST_F(AutoBccRowTest, TheRowShowsTheStoredAutomaticBcc)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        Qt::CheckState checkbox;
        bool field;
    };
    const Case cases[] = {
        { "none", std::nullopt, Qt::Unchecked, false },
        { "empty", QString(), Qt::Checked, true },
        { "an address", QStringLiteral("records@orvanta-demo.invalid"), Qt::Checked, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy made from the JSON, so the value set for a case does not reach the pane's record.
        auto account = std::make_shared<Account>(mailbox->json());
        account->setAutoBcc(c.stored);
        auto shown = standaloneRow(UserStore::sharedInstance(), account);
        EXPECT_EQ(shown->checkbox()->checkState(), c.checkbox);
        EXPECT_EQ(shown->textField()->isVisible(), c.field);
        EXPECT_EQ(shown->textFieldContainerView()->isVisible(), c.field);
        EXPECT_EQ(shown->textField()->text(), c.stored.value_or(QString()));
        EXPECT_FALSE(shown->saveButton()->isVisible());
    }
    // Setting the checkbox and the field while configuring must not be taken for the user's doing
    // and saved.
    EXPECT_TRUE(accountPatches().empty());
}

TEST_F(AutoBccRowTest, OnSendsNothingOffSendsAnEmptyAutomaticBcc)
{
    AccountAutoBccTableCellView *bcc = row();
    ASSERT_TRUE(bcc);
    click(bcc->checkbox());
    run(400ms);
    EXPECT_TRUE(bcc->textField()->isVisible());
    // Switching on only opens the field. The record stays without a value until an address is
    // saved.
    EXPECT_EQ(mailbox->autoBcc(), std::nullopt);
    EXPECT_TRUE(accountPatches().empty());

    // Partly checked counts as on.
    bcc->checkbox()->setTristate(true);
    bcc->checkbox()->setCheckState(Qt::PartiallyChecked);
    // Setting the state from code emits no clicked signal, so the row's handler is called by hand.
    bcc->checkboxValueChanged();
    run(400ms);
    EXPECT_TRUE(bcc->textField()->isVisible());
    EXPECT_TRUE(accountPatches().empty());
    bcc->checkbox()->setTristate(false);
    // Back to a box with two states that is on, so that the click below turns it off.
    bcc->checkbox()->setCheckState(Qt::Checked);

    // Typed but not saved: switching off must drop it, and the request must carry an empty string
    // instead.
    bcc->textField()->setText(QStringLiteral("typed@orvanta-demo.invalid"));
    click(bcc->checkbox());
    ASSERT_TRUE(patchesReach(1));
    EXPECT_EQ(accountPatches().front().value("autoBcc"), QStringLiteral(""));
    // The save sends the account's other values along, so the address of the mailbox is in the
    // body too.
    EXPECT_EQ(accountPatches().front().value("email"), QStringLiteral("dana@mail.orvanta.invalid"));
    run(400ms);
    EXPECT_FALSE(bcc->textField()->isVisible());
    EXPECT_TRUE(bcc->textField()->text().isEmpty());
    // The service is sent an empty string, but in the record off means no value. Otherwise the row
    // would come up checked the next time.
    EXPECT_EQ(mailbox->autoBcc(), std::nullopt);
}

TEST_F(AutoBccRowTest, TypingShowsTheButtonAndReturnSavesAsTyped)
{
    AccountAutoBccTableCellView *bcc = row();
    ASSERT_TRUE(bcc);
    click(bcc->checkbox());
    run(400ms);
    EXPECT_FALSE(bcc->saveButton()->isVisible());
    click(bcc->textField());
    // One letter is enough to bring the button, well before the text is an address. Nothing is
    // sent while typing.
    type(bcc->textField(), QStringLiteral("r"));
    run(400ms);
    EXPECT_TRUE(bcc->saveButton()->isVisible());
    type(bcc->textField(), QStringLiteral("ecords@orvanta-demo.invalid"));
    run(400ms);
    EXPECT_TRUE(bcc->saveButton()->isVisible());
    EXPECT_TRUE(accountPatches().empty());

    const QString typed = QStringLiteral("records@orvanta-demo.invalid");
    pressKey(bcc->textField(), Key::return_);
    ASSERT_TRUE(patchesReach(1));
    EXPECT_EQ(accountPatches().back().value("autoBcc"), typed);
    // The button goes only when the save has succeeded. Its going marks the point from which the
    // field, the record and the service must agree.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !bcc->saveButton()->isVisible();
    }));
    EXPECT_EQ(bcc->textField()->text(), typed);
    EXPECT_EQ(mailbox->autoBcc(), typed);
    EXPECT_EQ(serviceAutoBcc(), typed);

    // Return with the button hidden and nothing changed saves again.
    pressKey(bcc->textField(), Key::return_);
    // Return is not tied to the button being visible or the text having changed, so a second
    // request with the same address is expected.
    ASSERT_TRUE(patchesReach(2));
    EXPECT_EQ(accountPatches().size(), 2u);
    EXPECT_EQ(accountPatches().back().value("autoBcc"), typed);
    EXPECT_EQ(bcc->textField()->text(), typed);
}

TEST_F(AutoBccRowTest, ARefusedAddressBringsTheOldOneBackInTheFieldAndTheRecord)
{
    const QString old = QStringLiteral("old@orvanta-demo.invalid");
    // Set in the record only, and the table is reloaded so that the row takes it as the value to
    // return to. The service has not heard of it yet.
    mailbox->setAutoBcc(old);
    pane->accountDetailTableView()->reloadData();
    // Looked up after the reload, as the cell from before may have been replaced.
    AccountAutoBccTableCellView *bcc = row();
    ASSERT_TRUE(bcc);
    ASSERT_EQ(bcc->textField()->text(), old);

    // Three leading spaces and 10,000 letters: the row sends what was typed without trimming or
    // shortening it, and leaves the judgement to the service.
    const QString typed = QStringLiteral("   ") + QString(10000, u'x');
    bcc->textField()->setText(typed);
    const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error updating account"));
    const ExpectLog statusLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 400"));
    AccountsShown failed;
    answer(QStringLiteral("Ok"), failed);
    click(bcc->textField());
    pressKey(bcc->textField(), Key::return_);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !failed.message.isEmpty();
    }));
    EXPECT_EQ(accountPatches().back().value("autoBcc"), typed);
    EXPECT_EQ(failed.message, QStringLiteral("⚠️ Error Adding Auto-BCC"));
    EXPECT_EQ(failed.informative, QStringLiteral("Please enter a valid email address."));
    // The refusal undoes both places, the field and the record, and the box stays on because there
    // was an address before.
    EXPECT_EQ(bcc->textField()->text(), old);
    EXPECT_EQ(mailbox->autoBcc(), old);
    EXPECT_TRUE(bcc->checkbox()->isChecked());
    run(400ms);
    EXPECT_FALSE(bcc->saveButton()->isVisible());

    // The next save of the whole record sends the address the field shows.
    Outcome<std::shared_ptr<Account>> saved;
    // Saves the record without the row. Had the refused text stayed in it, this request would send
    // it again, even though the field shows the old address.
    saved.subscribe(UserStore::sharedInstance().update(mailbox));
    ASSERT_TRUE(saved.waitForEnd());
    EXPECT_EQ(accountPatches().back().value("autoBcc"), old);
    EXPECT_EQ(serviceAutoBcc(), old);
}

// The first save of an account waits until the test ends it; every other
// request goes to the service.
class FirstSaveWaits : public ForwardingAPI {
public:
    using ForwardingAPI::ForwardingAPI;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        // Only a PATCH is counted, as the comparison stops at the method for anything else. The
        // first finds the counter at 0 and is held, the second finds 1 and is forwarded.
        if (method != HTTPMethod::patch || m_saves++ > 0)
            return ForwardingAPI::request(method, url, parameters, queue);
        return Observable<std::optional<QJsonValue>>::create(
            [this](const Observer<std::optional<QJsonValue>> &observer) {
                // Kept when the row subscribes, not when the request is made. Until then
                // refuseFirst has nobody to tell and returns false.
                m_first = observer;
                // Disposing does nothing here, so the observer is still at hand and the refusal
                // can be sent after a newer save has taken over.
                return Disposable::create([] {});
            });
    }
    // Ends the first save with the service's refusal.
    bool refuseFirst() const
    {
        if (!m_first)
            return false;
        // Built like the service's refusal of an address, the kind of error that would otherwise
        // raise the alert and put the old address back.
        m_first->onError(Error(APIError::badRequest(
            QJsonObject { { "errors", QJsonObject { { "autoBcc", "Please enter a valid email address." } } } })));
        return true;
    }

private:
    // Mutable because request and refuseFirst are const but have to remember what was asked.
    mutable int m_saves = 0;
    mutable std::optional<Observer<std::optional<QJsonValue>>> m_first;
};

// Two saves are under way at once and end in the opposite order. The row must go by the later one,
// or a late refusal would wipe out an address that is already stored.
TEST_F(AutoBccRowTest, OnlyTheLatestOfTwoSavesActsOnTheRow)
{
    auto api = std::make_shared<FirstSaveWaits>();
    UserStore users(api);
    auto account = std::make_shared<Account>(mailbox->json());
    auto bcc = standaloneRow(users, account);
    click(bcc->checkbox());
    run(300ms);
    bcc->textField()->setText(QStringLiteral("first@orvanta-demo.invalid"));
    bcc->saveButtonPressed();
    bcc->textField()->setText(QStringLiteral("second@orvanta-demo.invalid"));
    // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to bring up the button.
    Q_EMIT bcc->textField()->textEdited(bcc->textField()->text());
    run(300ms);
    ASSERT_TRUE(bcc->saveButton()->isVisible());
    bcc->saveButtonPressed();
    // Waits until the second address is stored and the row has finished with it, so that the
    // refusal really comes last.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return serviceAutoBcc() == QLatin1String("second@orvanta-demo.invalid") && !bcc->saveButton()->isVisible();
    }));

    // The refusal of the first comes last and changes nothing.
    ASSERT_TRUE(api->refuseFirst());
    run(500ms); // an alert would hold the test in its modal loop
    EXPECT_EQ(bcc->textField()->text(), QStringLiteral("second@orvanta-demo.invalid"));
    EXPECT_EQ(account->autoBcc(), QStringLiteral("second@orvanta-demo.invalid"));
    EXPECT_FALSE(bcc->saveButton()->isVisible());
    EXPECT_EQ(accountPatches().size(), 1u);
}

// A save that fails without the service's answer, later, from a queue.
class SaveFails : public ForwardingAPI {
public:
    using ForwardingAPI::ForwardingAPI;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        // Other requests go through, so only saving fails. The error is passed on from a serial
        // queue, which makes it arrive later and away from the main thread, as a lost connection
        // would.
        if (method != HTTPMethod::patch)
            return ForwardingAPI::request(method, url, parameters, queue);
        return ImmediateErrorObservable<std::optional<QJsonValue>>(
            Error(ErrorCategory::Offline, QStringLiteral("the connection went away")))
            .observeOn(Scheduler::serial(Queue::Sync));
    }
};

// The alert speaks of an invalid address, which would be wrong for a lost connection. The address
// still goes back, so the row does not show something that was not saved.
TEST_F(AutoBccRowTest, AFailureOfAnotherKindShowsNoAlertButPutsTheAddressBack)
{
    UserStore users(std::make_shared<SaveFails>());
    const QString old = QStringLiteral("old@orvanta-demo.invalid");
    auto account = std::make_shared<Account>(mailbox->json());
    account->setAutoBcc(old);
    auto bcc = standaloneRow(users, account);
    // Only this line is expected, with none for a status code, since there was no answer to take
    // one from.
    const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error updating account"));
    bcc->textField()->setText(QStringLiteral("new@orvanta-demo.invalid"));
    Q_EMIT bcc->textField()->textEdited(bcc->textField()->text());
    run(300ms);
    ASSERT_TRUE(bcc->saveButton()->isVisible());
    bcc->saveButtonPressed();
    // The failure comes in from the queue, so the field is checked until the old address is back.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return bcc->textField()->text() == old;
    }));
    run(400ms); // an alert would hold the test in its modal loop
    EXPECT_EQ(account->autoBcc(), old);
    EXPECT_FALSE(bcc->saveButton()->isVisible());
}

} // namespace
} // namespace orvanta::test
