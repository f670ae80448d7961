// The lists pane, the last group of the Advanced pane, over the demo user's
// four lists and its rows: the modes of a row, what a rename and a removal
// send and what the service's answers make of the shared records, the alerts
// of each failure, and the pane's order before and after a row's report.
#include "PreferencesFixture.h"

#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesListTableCellView.h"
#include "preferences/PreferencesListsViewController.h"

#include "Base/Network/APIError.h"
#include "Observables/ImmediateErrorObservable.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "User/Preferences.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <optional>
#include <thread>

namespace orvanta::test {
namespace {

const QString listsOwner = QStringLiteral("demo@orvanta.invalid");
// The full path as the service records it. ListRequestsFail sees the client's relative form, which
// begins at "v1/".
const QString listPaths = QStringLiteral("/service/v1/me/lists/");
const QString listServerErrorText = QStringLiteral("Server error, please try again.");

// What a message box said when it was answered. Tests start with both texts empty and wait for
// `message` to fill as the sign that the box has come and gone.
struct AlertTexts {
    QString message;
    QString informative;
};

// The pane as the preferences hold it, noting each report it gets and the
// thread it came on.
class RecordingListsPane : public PreferencesListsViewController {
public:
    using PreferencesListsViewController::PreferencesListsViewController;
    // Notes the report on the thread that delivers it and before the base class acts, then passes
    // it on, so the pane still behaves as it would without the recording.
    void listsChanged(const std::shared_ptr<User> &user) override
    {
        reports.push_back({ user, isMainThread() });
        PreferencesListsViewController::listsChanged(user);
    }
    struct Report {
        std::shared_ptr<User> user;
        bool onMainThread;
    };
    // Never cleared while the pane lives, so loops take the size beforehand and wait for one more.
    // A pane made anew by makePane() starts with none.
    std::vector<Report> reports;
};

// A service client whose list requests fail without a service answer.
class ListRequestsFail : public ForwardingAPI {
public:
    using ForwardingAPI::ForwardingAPI;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        // Other requests go through as usual, so the user and the lists can still be read while
        // renames and removals fail.
        if (!url.startsWith(QLatin1String("v1/me/lists/")))
            return ForwardingAPI::request(method, url, parameters, queue);
        // observeOn() delivers the error on the Sync queue, as a later event, rather than inside
        // the caller's subscribe().
        return ImmediateErrorObservable<std::optional<QJsonValue>>(
            Error(ErrorCategory::Offline, QStringLiteral("the request could not be made")))
            .observeOn(Scheduler::serial(Queue::Sync));
    }
};

// Shows the lists pane inside a real Advanced pane and window, and gives the tests three views of
// a list: the pane's records, the texts of its rows, and the service's own copy. Comparing them
// tells a change made locally from one the service accepted.
class PreferencesListsTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        makePane(stores->userStore(), stores->listStore());
    }
    void TearDown() override
    {
        // The window holds the Advanced pane's view as a child, so it is destroyed first. Tests
        // that already reset both leave null pointers here, and resetting those does nothing.
        window.reset();
        advanced.reset();
        PreferencesTest::TearDown();
    }

    // The pane as the last group of the Advanced pane, in a window, shown as
    // the preferences show it.
    void makePane(UserStore &users, ListStore &lists)
    {
        // A test may call this again with other stores; the old window must go before the Advanced
        // pane whose view it holds is replaced.
        window.reset();
        advanced = std::make_unique<PreferencesAdvancedViewController>(users, &Preferences::sharedPreferences);
        // Handed to the Advanced pane on the next line. `pane` is a QPointer and owns nothing; it
        // turns null when the object is destroyed.
        pane = new RecordingListsPane(users, lists);
        advanced->addChildPane(pane);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(advanced->view());
        window->resize(720, 900);
        showActive(window.get());
        appear();
        // The lists are the last group and may lie below the visible part of the scroll area. Rows
        // are made for what is in view, so the group is brought there before rows are looked up or
        // clicked.
        qobject_cast<QScrollArea *>(advanced->view())->ensureWidgetVisible(pane->view(), 0, 0);
        run(50ms);
    }
    // The Advanced pane shown again.
    void appear()
    {
        // Both calls are made, in the order of a real showing. Tests use this to have the pane
        // read the user's lists again.
        advanced->viewWillAppear();
        advanced->viewDidAppear();
        run(50ms);
    }

    // Until the condition holds, on the virtual clock.
    bool settles(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            // Runs the clock before looking, so the condition is tested after at least one 16 ms
            // step, even if it already holds.
            run(16ms);
            return condition();
        });
    }

    PreferencesListTableCellView *row(int index)
    {
        // The table has no cell for a row out of view. Scrolling there and forcing the layout
        // makes the cell before it is asked for; without that, a far row could come back null.
        pane->tableView()->scrollRowToVisible(index);
        pane->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<PreferencesListTableCellView *>(pane->tableView()->viewAt(0, index));
    }
    PreferencesListTableCellView *rowNamed(const QString &name)
    {
        const QStringList names = shownNames();
        // indexOf() gives -1 for an unknown name, which becomes a null row for the caller's
        // ASSERT_TRUE. With duplicate names the first one is taken.
        const int index = int(names.indexOf(name));
        return index < 0 ? nullptr : row(index);
    }
    // Read from the pane's shared records, not from its cells. A rename therefore shows here as
    // soon as the record changes, while the order changes only when the pane reloads its lists.
    QStringList shownNames() const
    {
        QStringList names;
        for (const std::shared_ptr<List> &list : pane->lists())
            names.append(list->name());
        return names;
    }
    // The names the rows in view show, top to bottom.
    QStringList rowTexts()
    {
        QStringList texts;
        // Does not scroll, so rows without a cell are left out. The result equals shownNames()
        // only when the lists fit in view together.
        for (int index = 0; index < pane->tableView()->numberOfRows(); ++index) {
            auto *cell = dynamic_cast<PreferencesListTableCellView *>(pane->tableView()->viewAt(0, index));
            if (cell)
                texts.append(cell->nameLabel()->text());
        }
        return texts;
    }
    // The signed-in user's lists made these local records, in this order.
    static void userHasLists(const QStringList &names)
    {
        QList<std::shared_ptr<List>> lists;
        for (const QString &name : names) {
            auto list = std::make_shared<List>(name);
            // Uses the count before the append, so the names "b" and "a" get local-0 and local-1.
            // The service has no such lists; these records serve tests of what the pane shows.
            list->setId(QStringLiteral("local-") + QString::number(lists.size()));
            lists.append(list);
        }
        UserStore::sharedInstance().currentUser()->setLists(lists);
    }
    // Looks up by id because the tests change names. It returns the user's own shared record,
    // which makes pointer comparisons with the pane's records meaningful, or null if the id is
    // gone.
    static std::shared_ptr<List> userList(const QString &id)
    {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists()) {
            if (list->id() == id)
                return list;
        }
        return nullptr;
    }

    std::vector<HttpRequest> requestsOf(const QByteArray &method, const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            // The path must match in full, so a request for "projects" does not count one for
            // "projects-2026".
            if (request.method == method && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    // Counts requests of any method below the lists path, for tests that must show nothing was
    // sent.
    int listRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path.startsWith(listPaths);
        return count;
    }
    // The exact path keeps the requests below /me/lists/ out of the count. Tests compare it before
    // and after a change to see how often the user was read again.
    size_t meReads() const { return requestsOf("GET", QStringLiteral("/service/v1/me")).size(); }
    // The name of the list with this id as the service keeps it; empty
    // without one.
    QString serviceListName(const QString &id)
    {
        // The service's records are shared with the code that answers requests, so they are read
        // under the mutex.
        std::lock_guard lock(state->mutex);
        for (const QJsonValue &list : state->userByEmail(listsOwner)->user.value("lists").toArray()) {
            if (list.toObject().value("id").toString() == id)
                return list.toObject().value("name").toString();
        }
        return {};
    }
    // The next message box answered with that button, its texts kept.
    static void answer(const QString &button, AlertTexts &shown)
    {
        // Must be called before the action that opens the box. The handler keeps a reference to
        // `shown`, so that variable has to live until the box has been answered.
        answerNextMessageBox(button, [&shown](QMessageBox *box) {
            shown.message = box->text();
            shown.informative = box->informativeText();
        });
    }
    // The field's text replaced after Edit, as pasted.
    static void editTo(PreferencesListTableCellView *cell, const QString &text)
    {
        click(cell->editListButton());
        // insert() replaces the selection, so the old name must be selected first. With an empty
        // text this simply deletes the name, which the tests of refused names rely on.
        cell->nameLabel()->selectAll();
        cell->nameLabel()->insert(text);
    }
    // The mode of a row that is not being edited: Edit and Remove shown, Save hidden. Whether the
    // buttons are enabled is not looked at.
    static bool inDefaultDisplay(const PreferencesListTableCellView *cell)
    {
        return cell->editListButton()->isVisible() && !cell->saveListButton()->isVisible()
            && cell->removeListButton()->isVisible();
    }

    // Members are destroyed in reverse order, so the window goes before this even without
    // TearDown().
    std::unique_ptr<PreferencesAdvancedViewController> advanced;
    QPointer<RecordingListsPane> pane; // the Advanced pane's
    std::unique_ptr<QWidget> window;
};

TEST_F(PreferencesListsTest, ListsSortByTheNameLowerCasedInCodePointOrderEveryRowTwentyHigh)
{
    // The accented pair needs the lower-casing: as typed, the capital É (U+00C9) precedes é
    // (U+00E9). Lower-cased, both names begin "ét", and the third letter decides, with a (U+0061)
    // before é.
    const struct {
        const char *name;
        QStringList lists;
        QStringList shown;
    } cases[] = {
        { "case does not count", { "beta", "Alpha", "alpha2" }, { "Alpha", "alpha2", "beta" } },
        { "lower case first letters", { "Zeta", "apple" }, { "apple", "Zeta" } },
        { "the demo's", { "Projects", "Projects/2026", "Clients", "Clients/Work" },
            { "Clients", "Clients/Work", "Projects", "Projects/2026" } },
        // UTF-16 units would put the emoji (a surrogate pair) first.
        { "beyond the first plane", { QString::fromUtf8("\xF0\x9F\x98\x80 smile"), QString(QChar(0xFF5E)) },
            { QString(QChar(0xFF5E)), QString::fromUtf8("\xF0\x9F\x98\x80 smile") } },
        { "accented capitals", { QString::fromUtf8("\xC3\x89t\xC3\xA9"), QString::fromUtf8("\xC3\xA9ta") },
            { QString::fromUtf8("\xC3\xA9ta"), QString::fromUtf8("\xC3\x89t\xC3\xA9") } },
        { "no lists", {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        userHasLists(c.lists);
        // Setting the user's lists does not reach the pane by itself; showing it again does.
        appear();
        EXPECT_EQ(shownNames(), c.shown);
        EXPECT_EQ(pane->tableView()->numberOfRows(), c.shown.size());
        EXPECT_EQ(rowTexts(), c.shown);
        for (int index = 0; index < pane->tableView()->numberOfRows(); ++index)
            EXPECT_EQ(pane->tableView()->rectOfRow(index).height(), 20) << index;
    }
    // The records are the user's own, not copies.
    userHasLists({ "b", "a" });
    appear();
    ASSERT_EQ(pane->lists().size(), 2);
    // Sorting "b", "a" puts the user's second record first. Comparing shared pointers compares
    // addresses, so a copy with the same name would fail.
    EXPECT_EQ(pane->lists().at(0), UserStore::sharedInstance().currentUser()->lists().at(1));
}

TEST_F(PreferencesListsTest, EachShowingReadsTheUsersListsAfresh)
{
    EXPECT_EQ(shownNames(), (QStringList { "Clients", "Clients/Work", "Projects", "Projects/2026" }));
    // Gained at the service meanwhile, as from another device.
    {
        // The lock covers this block and is released before refresh(), since the service has to
        // get at these records to answer.
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->userByEmail(listsOwner)->user;
        QJsonArray lists = user.value("lists").toArray();
        lists.append(QJsonObject { { "id", "cooking" }, { "name", "cooking" }, { "hide", false }, { "status", "ok" } });
        // toArray() returned a copy, so the changed array must be put back into the user.
        user.insert("lists", lists);
    }
    Outcome<std::shared_ptr<User>> refreshed;
    refreshed.subscribe(UserStore::sharedInstance().refresh());
    ASSERT_TRUE(refreshed.waitForEnd());
    // The store now has the fifth list, yet the pane shows four: a refresh of the user is not a
    // reason for it to reload.
    EXPECT_EQ(shownNames(), (QStringList { "Clients", "Clients/Work", "Projects", "Projects/2026" }));
    appear();
    EXPECT_EQ(shownNames(), (QStringList { "Clients", "Clients/Work", "cooking", "Projects", "Projects/2026" }));
    EXPECT_EQ(rowTexts(), shownNames());
}

TEST_F(PreferencesListsTest, TwoThousandListsMakeRowsOnlyForTheRowsInView)
{
    QStringList names;
    // Names are added from "List 1999" down to "List 0000", so the sort has to reverse them.
    // Padding to four digits makes text order equal number order; without it "List 10" would come
    // before "List 2".
    for (int index = 0; index < 2000; ++index)
        names.append(QStringLiteral("List %1").arg(1999 - index, 4, 10, QChar(u'0')));
    userHasLists(names);
    appear();
    run(50ms);
    ASSERT_EQ(pane->tableView()->numberOfRows(), 2000);
    // A window 900 high has room for at most 45 rows of 20, so 60 leaves some slack and is still
    // far below one cell per list.
    EXPECT_LT(pane->tableView()->cellCount(), 60);
    PreferencesListTableCellView *last = row(1999);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->nameLabel()->text(), QStringLiteral("List 1999"));
    EXPECT_EQ(last->list(), pane->lists().at(1999));
    // After the jump to the end the count must still be small: cells of rows left behind are not
    // piled up.
    EXPECT_LT(pane->tableView()->cellCount(), 60);
}

TEST_F(PreferencesListsTest, EditSwitchesModesAndSaveOrReturnSendsTheNameBeforeTheAnswer)
{
    const struct {
        const char *name;
        bool byReturn;
        QString typed;
    } cases[] = {
        { "the save button", false, QStringLiteral("Clients/Partners") },
        { "Return", true, QStringLiteral("Clients/Friends") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appear();
        // Clients/Work sorts second, after Clients. The first case renames it to Clients/Partners,
        // which is second as well, so the same index finds it again; the id check below confirms
        // this.
        PreferencesListTableCellView *cell = row(1);
        ASSERT_TRUE(cell);
        const std::shared_ptr<List> record = cell->list();
        ASSERT_EQ(record->id(), QStringLiteral("clients-work"));
        EXPECT_TRUE(inDefaultDisplay(cell));

        click(cell->editListButton());
        EXPECT_FALSE(cell->editListButton()->isVisible());
        EXPECT_TRUE(cell->saveListButton()->isVisible());
        EXPECT_TRUE(cell->removeListButton()->isVisible());
        EXPECT_FALSE(cell->nameLabel()->isReadOnly());
        EXPECT_TRUE(cell->nameLabel()->hasFocus());
        cell->nameLabel()->selectAll();
        type(cell->nameLabel(), c.typed);

        // Both counts are taken before saving, because the second case runs on the same pane and
        // service and adds to what the first left.
        const size_t reports = pane->reports.size();
        const size_t patches = requestsOf("PATCH", listPaths + "clients-work").size();
        if (c.byReturn)
            pressKey(cell->nameLabel(), Key::return_);
        else
            click(cell->saveListButton());
        // Back at once, the record renamed, the answer still to come.
        EXPECT_TRUE(inDefaultDisplay(cell));
        EXPECT_FALSE(cell->nameLabel()->hasFocus());
        // The record is changed before the service has answered, and the report must not come with
        // it. It follows only after the service has taken the name.
        EXPECT_EQ(record->name(), c.typed);
        EXPECT_EQ(pane->reports.size(), reports);

        ASSERT_TRUE(settles([&] { return pane->reports.size() == reports + 1; }));
        const std::vector<HttpRequest> sent = requestsOf("PATCH", listPaths + "clients-work");
        ASSERT_EQ(sent.size(), patches + 1);
        EXPECT_EQ(sent.back().json.toObject().value("name").toString(), c.typed);
        EXPECT_EQ(serviceListName("clients-work"), c.typed);
    }
}

TEST_F(PreferencesListsTest, ARenameIsOnePatchOneReadOfTheUserAndOneReportOnTheMainThread)
{
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Projects/2026"));
    ASSERT_TRUE(cell);
    const size_t reads = meReads();
    // Sorts before all the others, so the row has to move from last place to first and a pane that
    // did not sort again would show it.
    editTo(cell, QStringLiteral("Aardvark"));
    click(cell->saveListButton());
    ASSERT_TRUE(settles([&] { return !pane->reports.empty(); }));
    // The wait above ends at the first report; this gives a surplus second one time to arrive
    // before the count is checked.
    run(300ms);
    ASSERT_EQ(pane->reports.size(), 1u);
    EXPECT_TRUE(pane->reports.front().onMainThread);
    EXPECT_EQ(pane->reports.front().user, UserStore::sharedInstance().currentUser());
    EXPECT_EQ(requestsOf("PATCH", listPaths + "projects-2026").size(), 1u);
    EXPECT_EQ(meReads(), reads + 1);
    // The renamed list takes its sorted place, from the service's records.
    EXPECT_EQ(shownNames(), (QStringList { "Aardvark", "Clients", "Clients/Work", "Projects" }));
    EXPECT_EQ(rowTexts(), shownNames());
    // After the rename the user was read again, so the pane must hold the user's present record
    // for this id.
    EXPECT_EQ(pane->lists().front(), userList(QStringLiteral("projects-2026")));

    // The row's field stays editable, whichever list the reload gave the
    // row: a click in it and Return save again, with the button hidden.
    ASSERT_TRUE(cell->list());
    // The table may have given this cell another list in the reload, so the id comes from the cell
    // and not from the name edited before.
    const QString id = cell->list()->id();
    EXPECT_FALSE(cell->nameLabel()->isReadOnly());
    EXPECT_FALSE(cell->saveListButton()->isVisible());
    click(cell->nameLabel());
    cell->nameLabel()->setText(QStringLiteral("Zeta"));
    pressKey(cell->nameLabel(), Key::return_);
    ASSERT_TRUE(settles([&] { return pane->reports.size() == 2; }));
    const std::vector<HttpRequest> sent = requestsOf("PATCH", listPaths + id);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().json.toObject().value("name").toString(), QStringLiteral("Zeta"));
    // "zeta" follows the other names, so whichever list was renamed must now be last.
    EXPECT_EQ(shownNames().back(), QStringLiteral("Zeta"));
}

TEST_F(PreferencesListsTest, NamesAreSentAsTypedAndTheServiceDecides)
{
    const struct {
        const char *name;
        QString typed;
        QString refusal; // empty: taken
    } cases[] = {
        { "spaces only", QStringLiteral("   "), QStringLiteral("A list name cannot be empty.") },
        { "empty", QString(), QStringLiteral("A list name cannot be empty.") },
        { "500 characters", QString(500, QChar(u'x')), QStringLiteral("A list name can have at most 200 characters.") },
        { "right to left",
            QString::fromUtf8("\xD7\x9C\xD7\xA7\xD7\x95\xD7\x97\xD7\x95\xD7\xAA/\xD7\xA2\xD7\x91\xD7\x95"
                              "\xD7\x93\xD7\x94"),
            {} },
        { "emoji", QString::fromUtf8("Clients \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"), {} },
        { "a slash only", QStringLiteral("/"), {} },
        { "markup", QStringLiteral("<b>Clients</b> &amp; \"co\""), {} },
        { "surrounding spaces", QStringLiteral("  Clients/Work  "), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appear();
        // Fetched anew for each case: an accepted rename ends in a fresh read of the user, and the
        // name changes from case to case, so just the id is a steady handle.
        const std::shared_ptr<List> record = userList(QStringLiteral("clients-work"));
        ASSERT_TRUE(record);
        const QString before = record->name();
        // Finds the row by the record itself, since names such as "/" or the emoji one sort to
        // different places.
        const int index = int(pane->lists().indexOf(record));
        ASSERT_GE(index, 0);
        PreferencesListTableCellView *cell = row(index);
        ASSERT_TRUE(cell);
        const size_t reports = pane->reports.size();
        const size_t patches = requestsOf("PATCH", listPaths + "clients-work").size();
        AlertTexts refused;
        // The expected log entry is scoped to its object. The optional lets it be set up for
        // refusals alone and still last to the end of the case, past the wait for the alert.
        std::optional<ExpectLog> logged;
        if (!c.refusal.isEmpty()) {
            logged.emplace(QStringLiteral("orvanta.system"), c.refusal);
            answer(QStringLiteral("OK"), refused);
        }
        editTo(cell, c.typed);
        click(cell->saveListButton());
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(settles([&] { return pane->reports.size() == reports + 1; }));
            EXPECT_EQ(serviceListName("clients-work"), c.typed);
            EXPECT_EQ(userList(QStringLiteral("clients-work"))->name(), c.typed);
            // Compared unchanged, with the markup and the outer spaces kept: nothing on the way
            // may trim or escape the name.
            EXPECT_TRUE(shownNames().contains(c.typed));
        } else {
            ASSERT_TRUE(settles([&] { return !refused.message.isEmpty(); }));
            EXPECT_EQ(refused.message, QStringLiteral("Error updating list"));
            EXPECT_EQ(refused.informative, QStringLiteral("Description: ") + c.refusal);
            // The record back to the name the service keeps; the field keeps
            // what was typed, for Return to send again.
            EXPECT_EQ(record->name(), before);
            EXPECT_EQ(cell->nameLabel()->text(), c.typed);
            EXPECT_EQ(serviceListName("clients-work"), before);
            // Leaves time for a report that a refused rename must not cause.
            run(200ms);
            EXPECT_EQ(pane->reports.size(), reports);
        }
        const std::vector<HttpRequest> sent = requestsOf("PATCH", listPaths + "clients-work");
        // Holds for refusals too. The empty name and the one of 500 characters are sent as typed;
        // no check on this side holds them back.
        ASSERT_EQ(sent.size(), patches + 1);
        EXPECT_EQ(sent.back().json.toObject().value("name").toString(), c.typed);
    }
}

TEST_F(PreferencesListsTest, ARefusedRenameLeavesARecordRenamedAgainMeanwhile)
{
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Clients/Work"));
    ASSERT_TRUE(cell);
    const std::shared_ptr<List> record = cell->list();
    const ExpectLog logged(QStringLiteral("orvanta.system"), QStringLiteral("A list name cannot be empty."));
    AlertTexts refused;
    answer(QStringLiteral("OK"), refused);
    // The empty name will be refused, and its answer is still out when the next rename is made.
    editTo(cell, QString());
    click(cell->saveListButton());
    // A second rename before the first answer.
    editTo(cell, QStringLiteral("Clients/Partners"));
    pressKey(cell->nameLabel(), Key::return_);
    // Waits for both ends, the refusal's alert and the accepted rename's report, in whichever
    // order they come.
    ASSERT_TRUE(settles([&] { return !refused.message.isEmpty() && !pane->reports.empty(); }));
    EXPECT_EQ(refused.informative, QStringLiteral("Description: A list name cannot be empty."));
    // Undoing the refused rename would bring back "Clients/Work". The record had a newer name by
    // then, so it must be left as it is.
    EXPECT_EQ(record->name(), QStringLiteral("Clients/Partners"));
    EXPECT_EQ(serviceListName("clients-work"), QStringLiteral("Clients/Partners"));
    EXPECT_EQ(userList(QStringLiteral("clients-work"))->name(), QStringLiteral("Clients/Partners"));
}

TEST_F(PreferencesListsTest, FailedAnswersShowTheServiceErrorsTextAndKeepTheRecord)
{
    const struct {
        const char *name;
        HttpReply reply;
        QString informative;
    } cases[] = {
        { "500", HttpReply::json(500, QJsonObject { { "error", "boom" } }),
            QStringLiteral("Description: ") + listServerErrorText },
        { "an HTML page", HttpReply::raw(200, "<html><body>Gateway</body></html>", "text/html"),
            QStringLiteral("Description: ") + listServerErrorText },
        { "a dropped connection", HttpReply::drop(), QStringLiteral("Description: ") + listServerErrorText },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appear();
        PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Projects"));
        ASSERT_TRUE(cell);
        const std::shared_ptr<List> record = cell->list();
        // Stands in for the service's normal answer to this one request; verify() at the end
        // checks that it was used.
        service.expect("PATCH", listPaths + "projects").reply(c.reply);
        const ExpectLog logged(QStringLiteral("orvanta.system"), listPaths + "projects", false);
        AlertTexts failed;
        answer(QStringLiteral("OK"), failed);
        editTo(cell, QStringLiteral("Plans"));
        click(cell->saveListButton());
        ASSERT_TRUE(settles([&] { return !failed.message.isEmpty(); }));
        EXPECT_EQ(failed.message, QStringLiteral("Error updating list"));
        EXPECT_EQ(failed.informative, c.informative);
        // The old name is back after the failure, which is also what lets the next case find its
        // row by "Projects".
        EXPECT_EQ(record->name(), QStringLiteral("Projects"));
        // Checked against empty rather than a count, since none of these cases may cause a report.
        EXPECT_TRUE(pane->reports.empty());
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(PreferencesListsTest, BusyListsShowTheirStatusAndSavingOneSendsNothing)
{
    const struct {
        const char *name;
        ListStatus status;
        QString title;
    } cases[] = {
        { "deleting", ListStatus::deleting, QStringLiteral("deleting") },
        { "updating", ListStatus::updating, QStringLiteral("updating") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<List> record = userList(QStringLiteral("projects"));
        ASSERT_TRUE(record);
        // Set on the shared record alone; the service still has the list as it was. The pane sees
        // it at the showing that follows.
        record->setStatus(c.status);
        appear();
        PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Projects"));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->editListButton()->text(), c.title);
        EXPECT_FALSE(cell->editListButton()->isEnabled());
        // A busy list loses its edit button but can still be removed.
        EXPECT_TRUE(cell->removeListButton()->isVisible());
        EXPECT_TRUE(cell->removeListButton()->isEnabled());

        // Editing reached by code, as the button cannot be pressed.
        cell->editListButtonPressed();
        cell->nameLabel()->setText(QStringLiteral("Plans"));
        // Taken just before saving, so the comparison further down proves that the busy status
        // stops the request before it is sent.
        const int before = listRequests();
        AlertTexts refused;
        answer(QStringLiteral("OK"), refused);
        click(cell->saveListButton());
        ASSERT_TRUE(settles([&] { return !refused.message.isEmpty(); }));
        EXPECT_EQ(refused.message, QStringLiteral("Error updating list"));
        EXPECT_EQ(refused.informative, QStringLiteral("Description: ") + listServerErrorText);
        EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("Plans"));
        EXPECT_EQ(record->name(), QStringLiteral("Projects"));
        // Once saving has failed, the row leaves edit mode and shows the status again, still
        // disabled, while its field keeps the typed text.
        EXPECT_EQ(cell->editListButton()->text(), c.title);
        EXPECT_FALSE(cell->editListButton()->isEnabled());
        run(200ms);
        EXPECT_EQ(listRequests(), before);
        EXPECT_TRUE(pane->reports.empty());

        // The same row shows an ok list with its edit button back.
        record->setStatus(ListStatus::ok);
        cell->configure(record);
        EXPECT_EQ(cell->editListButton()->text(), QStringLiteral("Edit"));
        EXPECT_TRUE(cell->editListButton()->isEnabled());
    }
}

TEST_F(PreferencesListsTest, ReuseAndConfiguringEndEditingAndAnUnconfiguredRowDoesNothing)
{
    PreferencesListTableCellView *first = row(0);
    PreferencesListTableCellView *second = row(1);
    ASSERT_TRUE(first && second);

    // Configuring any row ends the editing in the window.
    click(first->editListButton());
    ASSERT_TRUE(first->nameLabel()->hasFocus());
    // The second row gets the list it already has, so the one thing that can change is the first
    // row's editing.
    second->configure(second->list());
    EXPECT_FALSE(first->nameLabel()->hasFocus());
    EXPECT_EQ(window->focusWidget(), nullptr);

    click(first->editListButton());
    ASSERT_TRUE(first->nameLabel()->hasFocus());
    first->prepareForReuse();
    EXPECT_TRUE(inDefaultDisplay(first));
    EXPECT_FALSE(first->nameLabel()->hasFocus());
    EXPECT_FALSE(first->nameLabel()->isReadOnly());

    // A row never configured, in the same window.
    auto *bare = new PreferencesListTableCellView(stores->userStore(), stores->listStore());
    // The layout gives the row to the window, which deletes it; no delete is needed here.
    window->layout()->addWidget(bare);
    bare->setDelegate(pane.data());
    run(50ms);
    EXPECT_TRUE(bare->nameLabel()->isReadOnly());
    // Counts all requests, not just those for lists, as a row without a list must not cause a
    // request of any kind.
    const int before = service.requestCount();
    bare->saveListButtonPressed();
    bare->removeListButtonPressed();
    // Remove on a row without a list must not even ask, so no modal box may be open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    click(bare->editListButton());
    EXPECT_TRUE(bare->saveListButton()->isVisible());
    EXPECT_FALSE(bare->editListButton()->isVisible());
    EXPECT_TRUE(bare->nameLabel()->hasFocus());
    bare->nameLabel()->setText(QStringLiteral("Nothing"));
    // Edit mode can be entered without a list, but neither Return nor the save button may then
    // send anything.
    pressKey(bare->nameLabel(), Key::return_);
    bare->saveListButtonPressed();
    run(200ms);
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_TRUE(pane->reports.empty());
    // Return before any edit is the field's alone.
    PreferencesListTableCellView *third = row(2);
    ASSERT_TRUE(third);
    third->nameLabel()->setFocus();
    pressKey(third->nameLabel(), Key::return_);
    run(200ms);
    // Zero for the whole test: configuring, reuse and the unedited Return have sent no list
    // request.
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(PreferencesListsTest, RemovalAsksFirstAndOKRemovesTheListAtTheServiceAndFromThePane)
{
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Clients/Work"));
    ASSERT_TRUE(cell);
    AlertTexts asked;
    // The answer is arranged before the click because the question is asked and answered inside
    // it; the texts can be checked directly afterwards.
    answer(QStringLiteral("Cancel"), asked);
    click(cell->removeListButton());
    EXPECT_EQ(asked.message, QStringLiteral("Warning! Important!"));
    EXPECT_EQ(asked.informative,
        QStringLiteral("This will remove \"Clients/Work\" from Orvanta AND FROM GMAIL. Any messages currently in the "
                       "list will be moved into archive. Is this ok with you?"));
    run(200ms);
    EXPECT_EQ(listRequests(), 0);
    EXPECT_EQ(serviceListName("clients-work"), QStringLiteral("Clients/Work"));

    // Taken after the cancelled attempt, so the later comparison covers the confirmed removal
    // alone.
    const size_t reads = meReads();
    AlertTexts confirmed;
    answer(QStringLiteral("OK"), confirmed);
    click(cell->removeListButton());
    EXPECT_TRUE(inDefaultDisplay(cell));
    ASSERT_TRUE(settles([&] { return pane->reports.size() == 1; }));
    EXPECT_TRUE(pane->reports.front().onMainThread);
    EXPECT_EQ(requestsOf("DELETE", listPaths + "clients-work").size(), 1u);
    // As with a rename, one read of the user follows the change, and the pane takes its lists from
    // that.
    EXPECT_EQ(meReads(), reads + 1);
    EXPECT_TRUE(serviceListName("clients-work").isEmpty());
    // Gone at once, not at the next showing.
    EXPECT_EQ(shownNames(), (QStringList { "Clients", "Projects", "Projects/2026" }));
    EXPECT_EQ(rowTexts(), shownNames());
    // Time for a second report, which must not come.
    run(300ms);
    EXPECT_EQ(pane->reports.size(), 1u);
}

TEST_F(PreferencesListsTest, TheWarningQuotesTheNameAsItIs)
{
    userHasLists({ QStringLiteral("<b>Bold</b> \"quoted\"") });
    appear();
    PreferencesListTableCellView *cell = row(0);
    ASSERT_TRUE(cell);
    AlertTexts asked;
    answer(QStringLiteral("Cancel"), asked);
    click(cell->removeListButton());
    // The name's own quotation marks stand next to those of the sentence, and the tags appear as
    // text: the name goes into the warning unescaped.
    EXPECT_EQ(asked.informative,
        QStringLiteral(
            "This will remove \"<b>Bold</b> \"quoted\"\" from Orvanta AND FROM GMAIL. Any messages currently "
            "in the list will be moved into archive. Is this ok with you?"));
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(PreferencesListsTest, FailedRemovalsShowTheirAlertAndChangeNothing)
{
    // Kept for both cases, because a failed removal must leave the row in place and bound to its
    // list.
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Projects/2026"));
    ASSERT_TRUE(cell);
    const struct {
        const char *name;
        // Prepares the failure just before the click; the expectation in the second case must not
        // exist while the first one runs.
        std::function<void()> arrange;
        QString informative;
    } cases[] = {
        { "removed meanwhile by another device",
            [&] {
                std::lock_guard lock(state->mutex);
                QJsonObject &user = state->userByEmail(listsOwner)->user;
                QJsonArray lists = user.value("lists").toArray();
                for (qsizetype i = 0; i < lists.size(); ++i) {
                    // Removing an entry moves the next one into its place. Stepping back with i--
                    // makes the loop's ++i land on that same index, so no entry is skipped.
                    if (lists.at(i).toObject().value("id").toString() == QLatin1String("projects-2026"))
                        lists.removeAt(i--);
                }
                user.insert("lists", lists);
            },
            QStringLiteral("Description: ") + listServerErrorText },
        { "a dropped connection",
            [&] { service.expect("DELETE", listPaths + "projects-2026").reply(HttpReply::drop()); },
            QStringLiteral("Description: ") + listServerErrorText },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const ExpectLog logged(QStringLiteral("orvanta.system"), listPaths + "projects-2026");
        // Two boxes follow each other. This takes the question, which is over when click()
        // returns; the handler set after it then meets the failure alert.
        clickInNextModal(QStringLiteral("OK"));
        click(cell->removeListButton());
        AlertTexts failed;
        answer(QStringLiteral("OK"), failed);
        ASSERT_TRUE(settles([&] { return !failed.message.isEmpty(); }));
        EXPECT_EQ(failed.message, QStringLiteral("Error deleting List"));
        EXPECT_EQ(failed.informative, c.informative);
        run(200ms);
        EXPECT_TRUE(pane->reports.empty());
        // In the first case the service no longer has this list, yet the pane goes on showing it:
        // a failed removal does not trigger a reload.
        EXPECT_TRUE(shownNames().contains(QStringLiteral("Projects/2026")));
        EXPECT_TRUE(inDefaultDisplay(cell));
        EXPECT_TRUE(service.verify());
    }
    // The user read again, as the service's notice of the change has it: the
    // next showing drops the list removed elsewhere.
    Outcome<std::shared_ptr<User>> refreshed;
    refreshed.subscribe(UserStore::sharedInstance().refresh());
    ASSERT_TRUE(refreshed.waitForEnd());
    appear();
    EXPECT_EQ(shownNames(), (QStringList { "Clients", "Clients/Work", "Projects" }));
}

TEST_F(PreferencesListsTest, FailuresWithoutAServiceAnswerShowTheRowsOwnSentences)
{
    auto lists = std::make_shared<ListStore>(std::make_shared<ListRequestsFail>());
    // The user store stays the real one, so the pane is filled with the demo lists; just the
    // changes go through the failing client.
    makePane(stores->userStore(), *lists);
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Clients"));
    ASSERT_TRUE(cell);
    const std::shared_ptr<List> record = cell->list();

    AlertTexts renaming;
    answer(QStringLiteral("OK"), renaming);
    editTo(cell, QStringLiteral("Customers"));
    click(cell->saveListButton());
    ASSERT_TRUE(settles([&] { return !renaming.message.isEmpty(); }));
    EXPECT_EQ(renaming.message, QStringLiteral("Error updating list"));
    // The failure carries no text from the service, so the row uses its own sentence, without the
    // "Description: " in front.
    EXPECT_EQ(renaming.informative,
        QStringLiteral("Sorry, there was an issue updating this list, please restart and try again!"));
    EXPECT_EQ(record->name(), QStringLiteral("Clients"));

    AlertTexts removing;
    clickInNextModal(QStringLiteral("OK"));
    click(cell->removeListButton());
    answer(QStringLiteral("OK"), removing);
    ASSERT_TRUE(settles([&] { return !removing.message.isEmpty(); }));
    // Lower-case "list" here, while a failure answered by the service is headed "Error deleting
    // List". The two headings are different strings.
    EXPECT_EQ(removing.message, QStringLiteral("Error deleting list"));
    EXPECT_EQ(removing.informative,
        QStringLiteral("Looks like we couldn't remove this list (or it was already removed). Try closing the prefs "
                       "window and giving it another shot!"));
    run(200ms);
    EXPECT_TRUE(pane->reports.empty());
    // The requests failed inside the client, so the service must not have seen any of them.
    EXPECT_EQ(listRequests(), 0);
    // Before the store it was handed goes.
    window.reset();
    advanced.reset();
}

TEST_F(PreferencesListsTest, AReportOutlivesItsRowAndOneAfterThePaneIsGoneIsDropped)
{
    // The table lets the row go (a reload for no lists) while its rename is
    // out: the pane still gets the report.
    PreferencesListTableCellView *cell = rowNamed(QStringLiteral("Projects/2026"));
    ASSERT_TRUE(cell);
    editTo(cell, QStringLiteral("Archive/2026"));
    click(cell->saveListButton());
    // Takes the rows away while the PATCH is unanswered, so the report cannot depend on the cell
    // that began the rename.
    pane->setLists({});
    EXPECT_EQ(pane->tableView()->viewAt(0, 0), nullptr);
    ASSERT_TRUE(settles([&] { return pane->reports.size() == 1; }));
    // The report fills the emptied pane again from the user's lists, with the new name in its
    // sorted place.
    EXPECT_EQ(shownNames(), (QStringList { "Archive/2026", "Clients", "Clients/Work", "Projects" }));

    // The pane and its window gone before the answer: the chain still runs
    // to its end, and nobody is told.
    ServiceExpectation slow
        = service.expect("PATCH", listPaths + "projects")
              .reply(
                  200, QJsonObject { { "id", "projects" }, { "name", "Plans" }, { "hide", false }, { "status", "ok" } })
              .held();
    PreferencesListTableCellView *other = rowNamed(QStringLiteral("Projects"));
    ASSERT_TRUE(other);
    editTo(other, QStringLiteral("Plans"));
    click(other->saveListButton());
    // Makes sure the request has reached the service, where its answer is held, before the pane is
    // destroyed. Otherwise the test might destroy the row before anything was sent.
    ASSERT_TRUE(settles([&] { return slow.calls() == 1; }));
    const size_t reads = meReads();
    window.reset();
    // Destroys the lists pane along with its owner, and `pane` becomes null. It must not be used
    // from here on.
    advanced.reset();
    slow.release();
    // The read of the user follows the answered rename, so one more read shows that the chain went
    // on without the pane.
    ASSERT_TRUE(settles([&] { return meReads() == reads + 1; }));
    // Lets anything still queued for the destroyed pane come due while the test is running.
    run(300ms);
}

TEST_F(PreferencesListsTest, AReportFromALibraryThreadChangesTheListsOnTheMainThread)
{
    userHasLists({ "Zeta", "apple" });
    appear();
    ASSERT_EQ(shownNames(), (QStringList { "apple", "Zeta" }));
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    auto gained = std::make_shared<List>(QStringLiteral("Mango"));
    // Builds a new list value and sets it on the user; the pane has not been told and still shows
    // two names.
    user->setLists(user->lists() + QList<std::shared_ptr<List>> { gained });

    std::thread library([&] { pane->listsChanged(user); });
    // After the join, listsChanged() has returned on the other thread and this one has not run its
    // events since. Any change visible now would have been made off the main thread.
    library.join();
    // Nothing changed off the main thread.
    EXPECT_EQ(shownNames(), (QStringList { "apple", "Zeta" }));
    // Running the clock lets the main thread take up the report; "Mango" then sorts between
    // "apple" and "Zeta".
    ASSERT_TRUE(settles([&] { return shownNames().size() == 3; }));
    EXPECT_EQ(shownNames(), (QStringList { "apple", "Mango", "Zeta" }));
    EXPECT_EQ(rowTexts(), shownNames());
}

} // namespace
} // namespace orvanta::test
