// The left sidebar: its rows, its tab table over the real tab list, the
// layouts, sections and the buses it answers.
#include "MainWindowFixture.h"

#include "apps/AppsMenuViewController.h"
#include "contacts/ContactsMenuViewController.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "kit/LayoutConstant.h"
#include "kit/NamedImage.h"
#include "kit/TableTransitions.h"
#include "kit/ViewAlpha.h"
#include "popovers/ThreadActionButton.h"
#include "rows/LeftSideBarTableCellView.h"
#include "state/HotkeyStore.h"
#include "threads/ThreadsViewController.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Store/Cache.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "History/HistorySync.h"
#include "Mail/Stores/MailSource.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Tabs/HideListsSetting.h"
#include "Tabs/TabsDataSource.h"
#include "Tabs/TabsDataSourceItem.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "controls/MenuViewController.h"
#include "controls/TextFieldViewController.h"
#include "kit/Popover.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/LaterViewController.h"
#include "threads/ThreadsDataSourceDelegate.h"

#include "Mail/Stores/MailAction.h"
#include "Mail/Stores/MailDispatcher.h"

#include "support/DispatchedCommits.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/widgets/ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>

namespace orvanta::test {
namespace {

using Kind = Tab::Kind;
using Cell = LeftSideBarTableCellView;

// The result is null when nobody is signed in. TearDown of StatusLineTest checks for that before
// using it; the helpers below count on a signed-in user.
std::shared_ptr<User> currentUser()
{
    return UserStore::sharedInstance().currentUser();
}

std::shared_ptr<List> userList(const QString &name)
{
    // Matches the full path, "Projects/Alpha" and not the "Alpha" a row displays, and hands out
    // the user's own List object. Null when no list has the name, which the deletion test counts
    // on.
    for (const std::shared_ptr<List> &list : currentUser()->lists()) {
        if (list->name() == name)
            return list;
    }
    return nullptr;
}

std::shared_ptr<List> looseList(const QString &name)
{
    // In no user's lists, so it serves for names the demo lacks and for lists that exist through
    // an announcement alone. The id is derived from the name, so two calls with one name make
    // separate objects with the same id.
    auto list = std::make_shared<List>(name);
    list->setId(QStringLiteral("loose-") + name);
    return list;
}

// A row of the expanded sidebar, laid out as the table lays it out.
std::unique_ptr<Cell> rowFor(
    const LibraryStores &stores, const Tab &tab, bool expanded = false, Cell::Layout layout = Cell::Layout::expanded)
{
    // No table and no delegate stand behind such a row, so its buttons report to nobody. The size
    // is set before configure, which gives the elision and the insets a real width to work with:
    // 220 by 30 expanded, 78 by 50 collapsed.
    auto cell = std::make_unique<Cell>(stores.listStore(), layout);
    cell->resize(layout == Cell::Layout::expanded ? 220 : 78, layout == Cell::Layout::expanded ? 30 : 50);
    cell->configure(TabsDataSourceItem(tab, expanded), nullptr);
    return cell;
}

// A mail source that does nothing but say whether a pass runs, so the
// thread store reports syncing for as long as a test wants.
class HeldSource final : public MailSource {
public:
    // Quiet: the store's own passes never run, only the test's.
    explicit HeldSource(bool quiet = false)
        : m_quiet(quiet)
    {
    }
    Queue syncQueue() const override { return Queue::Sync; }
    void single() override { }
    // The store calls this to start and end a pass. A quiet source ignores it, so its running flag
    // moves when a test calls setRunning itself.
    void toggle(bool running) override
    {
        if (!m_quiet)
            setRunning(running);
    }
    void cleanup() override { }
    Observable<QList<Message>> fetchMessages(const Thread &) override { return never<QList<Message>>(); }
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override { return never<std::optional<Message>>(); }
    Observable<APIDownload> fetch(const Attachment &) override { return never<APIDownload>(); }
    // An empty resolution, and a batchSave that drops what it is given, keep this source from
    // storing anything.
    Resolution resolve(const Thread &, const QList<Message> &) override { return {}; }
    void batchSave(const Resolution &) override { }

private:
    template<class T> static Observable<T> never()
    {
        // Neither a value nor an end is delivered, so a fetch asked for through this source stays
        // open and no answer can reach the stores.
        return Observable<T>::create([](const Observer<T> &) { return Disposable(); });
    }
    const bool m_quiet;
};

class LeftSideBarTest : public MainWindowTest {
protected:
    using ThreadEvent = LazyStoreAction<Thread, ThreadStoreAction>;

    void SetUp() override
    {
        // The order counts: the lists go into the service's state before the sign-in fetches the
        // user, and the recording starts after the tabs have settled, so actions begins empty and
        // the first selection of All Inboxes is not in it.
        MainWindowTest::SetUp();
        storeHideLists(false);
        // Nested lists below the demo's Projects, and one more at the top.
        for (auto &[id, user] : state->users) {
            if (user.user.value(QLatin1String("email")).toString() != u"demo@orvanta.invalid")
                continue;
            // This is a copy of the array: it is appended to here and written back with insert
            // below, without which the service would not know the new lists.
            QJsonArray lists = user.user.value(QLatin1String("lists")).toArray();
            for (const char *name : { "Projects/Alpha", "Projects/Alpha/Deep", "Zeta" }) {
                // The id is the name in lower case with dashes: "Projects/Alpha/Deep" becomes
                // "projects-alpha-deep". The rename and delete tests expect these ids in the
                // requests.
                lists.append(QJsonObject { { "id", QString::fromLatin1(name).toLower().replace('/', '-') },
                    { "name", QString::fromLatin1(name) }, { "hide", false }, { "created", "2026-01-05T09:00:00.000Z" },
                    { "updated", "2026-01-05T09:00:00.000Z" } });
            }
            user.user.insert(QStringLiteral("lists"), lists);
        }
        ASSERT_TRUE(signIn());
        showMainWindow();
        ASSERT_TRUE(settleTabs());
        ASSERT_TRUE(rowOf(Tab::allInboxes(0)));
        m_recording = StateStore::sharedInstance().subscribe(
            [this](const StateStoreAction &action) { actions.push_back(action); });
    }
    void TearDown() override
    {
        // Comes before the reset of the collapsed state, so that no report of it is written into
        // actions of a fixture on its way out.
        m_recording.dispose();
        StateStore::sharedInstance().setLeftSideBarCollapsed(false);
        MainWindowTest::TearDown();
    }

    // Puts held in place of every mailbox's source once the sign-in's syncs
    // are over, and waits until the store stops starting passes of its own:
    // a pass begun later (a history page, the realtime connection) would
    // queue a sync the test did not start and that held never ends.
    void holdMailSources(const std::shared_ptr<HeldSource> &held)
    {
        ASSERT_TRUE(settle(clock, [] { return !ThreadStore::instance().isSyncing(); }, 100ms, { Queue::Sync }));
        MessageStore &messages = ThreadStore::instance().messageStore();
        // The factory first: a worker asking for a provider meanwhile gets
        // held, or one made from the old factory that the next removal drops.
        messages.setProviderFactory([held](const std::shared_ptr<Account> &) { return held; });
        const QString mailbox = currentUser()->accounts().value(0)->id();
        ASSERT_TRUE(waitFor([&] {
            // Repeated until it holds: a worker may have put a provider from the old factory back
            // between the removal and the check. The first account's mailbox is the one looked at.
            messages.removeAllProviders();
            return messages.provider(mailbox) == held;
        }));
        // Every page of threads that arrives (the thread list's, the
        // history's) runs the store again: half a second without a request
        // to the service or a run before the test begins and ends syncs
        // itself.
        ASSERT_TRUE(waitFor([] { return RealTime::sharedInstance().isConnected(); }));
        // Atomic and shared, because the event may be delivered on a worker thread; the handler
        // keeps its own reference to the counter.
        auto begun = std::make_shared<std::atomic<int>>(0);
        const Disposable counting = ThreadStore::instance().subscribe([begun](const ThreadEvent &event) {
            if (event.kind() == ThreadEvent::Case::completed && event.action()
                && *event.action() == ThreadStoreAction::syncBegan)
                ++*begun;
        });
        using Steady = std::chrono::steady_clock;
        // Steady time and not the fixture's clock, which the tests can move by hand. The 60
        // seconds bound the whole wait, the 500 ms the stretch without a change.
        const Steady::time_point deadline = Steady::now() + 60s;
        Steady::time_point changed = Steady::now();
        // The loop starts from { -1, -1 }, which no real pair of counts equals, so the first round
        // registers as a change. Later rounds compare the runs begun and the requests made with
        // the round before, and a difference in either starts the half second again.
        for (std::pair<int, int> last { -1, -1 }; Steady::now() - changed < 500ms;) {
            ASSERT_LT(Steady::now(), deadline) << "the thread store never came to rest";
            ASSERT_TRUE(settle(clock, [] { return !HistorySync::sharedInstance().isSyncing(); }, 100ms,
                { Queue::History, Queue::Sync }));
            run(100ms);
            const std::pair<int, int> now { begun->load(), service.requestCount() };
            if (now != last)
                changed = Steady::now();
            last = now;
        }
        counting.dispose();
        // What those runs queued ends as the test's own syncs do.
        ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::syncFinished));
        // Longer than the second of quiet the sidebar waits after a sync's end before it drops the
        // entry, so the queue has to be empty afterwards.
        run(1300ms);
        ASSERT_TRUE(left()->activityQueue().empty());
    }
    static void releaseMailSources()
    {
        MessageStore &messages = ThreadStore::instance().messageStore();
        // The opposite order to the taking: the providers go first, then the factory whose lambda
        // still holds the source. Called when a test is done, so that the shared store does not go
        // on handing the held source out.
        messages.removeAllProviders();
        messages.setProviderFactory({});
    }

    LeftSideBarViewController *left() { return main->leftSideBarViewController(); }
    TableView *table() { return left()->tableView(); }
    TabsDataSource &tabs() { return *left()->dataSource(); }

    // Lets the tab list count and post its rows, and the table show them.
    bool settleTabs()
    {
        // Showing rows can ask for further counts, which are posted again, so one round may not be
        // enough. False means that the queue did not drain, and callers assert on it.
        for (int round = 0; round < 4; ++round) {
            if (!drain(Queue::Tabs))
                return false;
            run(400ms);
        }
        return true;
    }
    std::optional<int> rowOf(const Tab &tab)
    {
        // The lookup goes by identifier, and the answer holds until the list changes next: rows
        // move when lists appear, disappear or are disclosed, so tests ask again after settleTabs
        // instead of keeping a number.
        const std::optional<qint64> position = tabs().position(tab.identifier());
        return position ? std::optional<int>(int(*position)) : std::nullopt;
    }
    // Null for a row out of view, which has no cell, and for one whose cell is of another type.
    Cell *cellAt(int row) { return dynamic_cast<Cell *>(table()->viewAt(0, row)); }
    void clickRow(int row)
    {
        table()->scrollRowToVisible(row);
        QCoreApplication::processEvents();
        // rectOfRow counts from the top of the whole table, a click from the top of the viewport.
        // With rows 30 high, row 20 starts at 600 and, scrolled by 400, at 200 in the viewport.
        // Events are handled first so that the scroll bar has its new value.
        const QRect rect = table()->rectOfRow(row).translated(0, -table()->verticalScrollBar()->value());
        click(table()->viewport(), rect.center());
        run(50ms);
    }
    std::vector<Tab> selectedTabs() const
    {
        // Tabs announced since actions was last cleared, in order and with repeats, so a
        // comparison with a one-element vector also rules out a second announcement.
        std::vector<Tab> tabs;
        for (const StateStoreAction &action : actions) {
            if (const auto *selected = action.payload<StateStoreAction::TabSelected>())
                tabs.push_back(selected->tab);
        }
        return tabs;
    }
    std::vector<bool> collapses() const
    {
        std::vector<bool> values;
        for (const StateStoreAction &action : actions) {
            if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>())
                values.push_back(collapsed->collapsed);
        }
        return values;
    }
    // Zeta is at the top level and so shows whenever the lists do; a nested list would also need
    // its parents open.
    bool listRowsShown() { return rowOf(Tab::list(userList(QStringLiteral("Zeta")), 0)).has_value(); }
    void hotkey(HotkeyStoreAction::Kind kind)
    {
        // The action is put on the store directly, so no key press and no key binding is involved.
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction(kind));
        run(50ms);
    }

    std::vector<StateStoreAction> actions;

private:
    Disposable m_recording;
};

// ---- Rows ------------------------------------------------------------------

TEST_F(LeftSideBarTest, ARowShowsItsTabsIconColoursAndCount)
{
    const QColor white = ColorPalette::offWhite();
    const QColor dim = ColorPalette::translucentOffWhite();
    const std::shared_ptr<Account> account = currentUser()->accounts().value(0);
    ASSERT_TRUE(account);
    struct Case {
        Tab tab;
        QString icon; // empty: the icon is hidden
        QColor title;
        QColor count;
        bool countShown;
    };
    // Several rules are spread over these rows: a count of 0 hides the label, an empty icon name
    // means a hidden picture, and the inbox, spam and list rows are dim. A list brightens once it
    // counts something: dim with 0, off-white with 3, while an inbox stays dim with 4.
    const std::vector<Case> cases {
        { Tab::allInboxes(12), "InboxIcon-Blue-15", white, white, true },
        { Tab::allInboxes(0), "InboxIcon-Blue-15", white, white, false },
        { Tab::inbox(account, 4), "", dim, dim, true },
        { Tab::drafts(2), "DraftsIcon", white, white, true },
        { Tab::starred(1), "StarIconYellow", white, white, true },
        { Tab::followUp(7), "FollowUpIcon-Pink-15", white, white, true },
        { Tab::sendLater(3), "SendLaterIcon-Blue-20", white, white, true },
        { Tab::readLater(0), "ReadLaterIcon-Orange-15", white, white, false },
        { Tab::sent(), "SendIcon-Blue-15", white, white, false },
        { Tab::trash(), "TrashIcon-Red-15", white, white, false },
        { Tab::spam(), "", dim, dim, false },
        { Tab::archive(), "ArchiveIcon-Green-15", white, white, false },
        { Tab::allLists(), "ListsIcon-Purple-15", white, white, false },
        { Tab::list(userList("Zeta"), 0), "", dim, dim, false },
        { Tab::list(userList("Zeta"), 3), "", white, white, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.tab.displayName() + " " + QString::number(c.tab.count().value_or(-1))).toStdString());
        const std::unique_ptr<Cell> cell = rowFor(*stores, c.tab);
        EXPECT_EQ(cell->title(), c.tab.displayName());
        EXPECT_EQ(!cell->mailboxIcon()->isHidden(), !c.icon.isEmpty());
        if (!c.icon.isEmpty()) {
            // Without this a misspelt name would give a null image, whose key could match an empty
            // picture in the row.
            ASSERT_FALSE(kit::namedImage(c.icon).isNull()) << "no image " << c.icon.toStdString();
            EXPECT_EQ(cell->mailboxIcon()->image().cacheKey(), kit::namedImage(c.icon).cacheKey());
        }
        EXPECT_EQ(cell->titleColor(), c.title);
        EXPECT_EQ(cell->countColor(), c.count);
        EXPECT_EQ(!cell->countLabel()->isHidden(), c.countShown);
        if (c.countShown) {
            // The count is optional and tabs such as Sent have none, so it is read only where a
            // count is shown.
            EXPECT_EQ(cell->countLabel()->text(), QString::number(*c.tab.count()));
        }
        EXPECT_EQ(!cell->rightDisclosureButton()->isHidden(), c.tab.kind() == Kind::allLists);
    }
}

TEST_F(LeftSideBarTest, ListRowsAreInsetByDepthAndDiscloseOnlyWithSublists)
{
    struct Case {
        QString name;
        bool expanded;
        double inset;
        bool disclosure;
        bool on;
    };
    // Each level adds 14 to the first level's 50: "Projects" 50, "Projects/Alpha" 64,
    // "Projects/Alpha/Deep" 78. The arrow depends on there being sublists, not on the expanded
    // flag, which is why Deep, passed as expanded, shows none.
    const std::vector<Case> cases {
        { "Projects", false, 50, true, false },
        { "Projects", true, 50, true, true },
        { "Projects/Alpha", true, 64, true, true },
        { "Projects/Alpha/Deep", true, 78, false, false },
        { "Zeta", true, 50, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(userList(c.name));
        const std::unique_ptr<Cell> cell = rowFor(*stores, Tab::list(userList(c.name), 0), c.expanded);
        EXPECT_EQ(cell->mailboxTitleLeadingConstraint(), c.inset);
        EXPECT_EQ(cell->mailboxTitle()->geometry().x(), int(c.inset));
        EXPECT_EQ(!cell->leftDisclosureButton()->isHidden(), c.disclosure);
        if (c.disclosure) {
            EXPECT_EQ(cell->leftDisclosureButton()->isChecked(), c.on);
        }
    }
}

TEST_F(LeftSideBarTest, TheListsRowMirrorsHideListsAndShowsNoCount)
{
    for (const bool hide : { false, true }) {
        storeHideLists(hide);
        // Made anew after each change of the setting, as the row takes it over while it is
        // configured. The button is on when the lists are shown, the opposite of the stored value.
        const std::unique_ptr<Cell> cell = rowFor(*stores, Tab::allLists());
        EXPECT_FALSE(cell->rightDisclosureButton()->isHidden());
        EXPECT_EQ(cell->rightDisclosureButton()->isChecked(), !hide);
        EXPECT_TRUE(cell->countLabel()->isHidden());
    }
    storeHideLists(false);
}

TEST_F(LeftSideBarTest, HoverShowsAListsOptionsButSkipsTheQuietListsAndTheListsRowsNewListButton)
{
    struct Case {
        Tab tab;
        bool options;
        bool newList;
    };
    // The names without a button are compared whole and without regard to case: "PROMOTIONS" is
    // one, "Social stuff" is not. The Lists row gets the button for a new list instead, and Trash
    // gets neither.
    const std::vector<Case> cases {
        { Tab::list(looseList("Social"), 0), false, false },
        { Tab::list(looseList("PROMOTIONS"), 0), false, false },
        { Tab::list(looseList("Updates"), 0), false, false },
        { Tab::list(looseList("Social stuff"), 2), true, false },
        { Tab::allLists(), false, true },
        { Tab::trash(), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.displayName().toStdString());
        const std::unique_ptr<Cell> cell = rowFor(*stores, c.tab);
        cell->show();
        EXPECT_TRUE(cell->optionsButton()->isHidden());
        EXPECT_TRUE(cell->newListButton()->isHidden());
        enter(cell.get());
        // Leaves the button time to come in fully before its visibility, width and alpha are
        // compared.
        run(300ms);
        EXPECT_EQ(!cell->optionsButton()->isHidden(), c.options);
        EXPECT_EQ(!cell->newListButton()->isHidden(), c.newList);
        if (c.options) {
            EXPECT_EQ(cell->optionsButtonWidthConstraint(), 12);
            EXPECT_NEAR(kit::alpha(cell->optionsButton()), Cell::hoverButtonAlpha, 0.01);
            // The count makes room for the button.
            EXPECT_LE(cell->countLabel()->geometry().right(), cell->optionsButton()->geometry().left() - 9);
        }
        // A recount under the pointer lays the row out again: the button
        // stays where the pointer called it up.
        cell->configure(TabsDataSourceItem(c.tab, false), nullptr);
        run(300ms);
        EXPECT_EQ(!cell->optionsButton()->isHidden(), c.options) << "laid out again under the pointer";
        EXPECT_EQ(!cell->newListButton()->isHidden(), c.newList) << "laid out again under the pointer";
        leave(cell.get());
        run(300ms);
        EXPECT_TRUE(cell->optionsButton()->isHidden());
        EXPECT_TRUE(cell->newListButton()->isHidden());
        // With the button gone its width constraint goes to 0, which gives the room back to the
        // count.
        EXPECT_EQ(cell->optionsButtonWidthConstraint(), 0);
    }
}

TEST_F(LeftSideBarTest, AReusedRowIsNeutralAgain)
{
    // Hover, an open arrow, a deeper inset and a larger font are put on this row so that the
    // checks after prepareForReuse have something to find undone.
    const std::unique_ptr<Cell> cell = rowFor(*stores, Tab::list(userList("Projects/Alpha"), 5), true);
    cell->show();
    enter(cell.get());
    run(300ms);
    ASSERT_FALSE(cell->optionsButton()->isHidden());
    ASSERT_FALSE(cell->leftDisclosureButton()->isHidden());
    QFont big = cell->mailboxTitle()->font();
    big.setPixelSize(20);
    cell->mailboxTitle()->setFont(big);

    cell->prepareForReuse();
    EXPECT_TRUE(cell->leftDisclosureButton()->isHidden());
    EXPECT_TRUE(cell->rightDisclosureButton()->isHidden());
    EXPECT_TRUE(cell->optionsButton()->isHidden());
    EXPECT_TRUE(cell->newListButton()->isHidden());
    EXPECT_EQ(cell->mailboxTitleLeadingConstraint(), Cell::defaultTitleInset);
    EXPECT_EQ(cell->mailboxTitle()->font().pixelSize(), 13);
    EXPECT_EQ(cell->mailboxTitle()->font().family(), QApplication::font().family());
    EXPECT_FALSE(cell->mailboxIcon()->imageUrl());
    EXPECT_FALSE(cell->isTrackingPointer());
    // No longer tracking, the row ignores the pointer.
    enter(cell.get());
    run(300ms);
    EXPECT_TRUE(cell->optionsButton()->isHidden());
}

TEST_F(LeftSideBarTest, ACollapsedInboxRowShowsTheInboxIconUntilTheAccountsPictureComes)
{
    const std::shared_ptr<Account> account = currentUser()->accounts().value(0);
    ASSERT_TRUE(account);
    ASSERT_TRUE(account->photoUrl()) << "the demo's accounts carry a picture";
    EXPECT_TRUE(account->photoUrl()->startsWith(u"http://")) << account->photoUrl()->toStdString();

    // Expanded: no icon at all.
    EXPECT_TRUE(rowFor(*stores, Tab::inbox(account, 1))->mailboxIcon()->isHidden());

    // Both the shared state and the row's own layout say collapsed here; TearDown puts the shared
    // one back.
    StateStore::sharedInstance().setLeftSideBarCollapsed(true);
    const std::unique_ptr<Cell> cell = rowFor(*stores, Tab::inbox(account, 1), false, Cell::Layout::collapsed);
    EXPECT_FALSE(cell->mailboxIcon()->isHidden());
    EXPECT_EQ(cell->mailboxIcon()->imageUrl(), account->photoUrl());
    EXPECT_EQ(cell->mailboxIcon()->cornerRadius(), 10);
    // The inbox icon is shown while the address is already set and the load is under way, so the
    // row has a picture from the start.
    EXPECT_EQ(cell->mailboxIcon()->image().cacheKey(), kit::namedImage("InboxIcon").cacheKey());
    EXPECT_EQ(cell->toolTip(), Tab::inbox(account, 1).displayName());
    // The picture comes from the service and takes the icon's place.
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return cell->mailboxIcon()->image().cacheKey() != kit::namedImage("InboxIcon").cacheKey();
    }));
    // Configured again (an update report), the picture stays.
    const qint64 picture = cell->mailboxIcon()->image().cacheKey();
    cell->configure(TabsDataSourceItem(Tab::inbox(account, 2), false), nullptr);
    EXPECT_EQ(cell->mailboxIcon()->image().cacheKey(), picture);
    EXPECT_FALSE(cell->mailboxIcon()->isHidden());
}

TEST_F(LeftSideBarTest, HostileTitlesAreElidedAndHugeCountsShownWhole)
{
    // Ten thousand wide letters, right-to-left text, an emoji joined from several code points and
    // stacked combining marks: for each the field holds a shortened text that fits its width,
    // while title() still gives the name whole.
    const QString huge(10000, QChar(u'W'));
    const QStringList names { huge,
        QStringLiteral("\u05E8\u05E9\u05D9\u05DE\u05D4 \u05D0\u05E8\u05D5\u05DB\u05D4 \u05DE\u05D0\u05D5\u05D3 "
                       "\u05DE\u05D0\u05D5\u05D3"),
        QString::fromUtf8(
            "Family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 and friends of friends"),
        QString::fromUtf8("Ze\xCC\x81\xCC\x81\xCC\x81ta with combining marks all along the line") };
    for (const QString &name : names) {
        // 1 << 62 is 4611686018427387904, 19 digits shown without shortening; the title must keep
        // some width beside them.
        const std::unique_ptr<Cell> cell = rowFor(*stores, Tab::list(looseList(name), qint64(1) << 62));
        EXPECT_EQ(cell->title(), name);
        const QLineEdit *title = cell->mailboxTitle();
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
        EXPECT_EQ(cell->countLabel()->text(), QStringLiteral("4611686018427387904"));
        EXPECT_GT(title->width(), 0);
    }
}

// ---- Controller ------------------------------------------------------------

TEST_F(LeftSideBarTest, SyncStartsShowAtOnceAndEndsOneSecondAfterTheLast)
{
    using Event = ThreadEvent;
    // The mailboxes' passes are the test's own from here.
    const auto held = std::make_shared<HeldSource>(true);
    // The source is quiet, so the store's calls to toggle change nothing and a mailbox counts as
    // syncing when the test sets held running.
    ASSERT_NO_FATAL_FAILURE(holdMailSources(held));
    const auto syncing = [&] {
        return std::count(left()->activityQueue().begin(), left()->activityQueue().end(), LeftSideBarActivity::syncing);
    };
    ASSERT_EQ(syncing(), 0);
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncBegan));
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncBegan));
    QCoreApplication::processEvents();
    // Two starts make one entry, and one turn of the event loop is enough for it.
    EXPECT_EQ(syncing(), 1);

    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncFinished));
    // The ends come at 0 and 500 ms, the first look at 1400 and the second at 1600. Counted from
    // the first end the entry would be gone by 1000; counted from the last it goes at 1500,
    // between the two looks.
    run(500ms);
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncFinished));
    run(900ms);
    EXPECT_EQ(syncing(), 1) << "checked before a second of quiet";
    run(200ms);
    EXPECT_EQ(syncing(), 0);

    // While a mailbox still syncs the entry stays for a later end.
    held->setRunning(true);
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncBegan));
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncFinished));
    // After the second of quiet it still matters whether a mailbox is running. held is, so the
    // entry stays, and it goes with the next end announced after setRunning(false), again a second
    // later.
    run(1500ms);
    EXPECT_EQ(syncing(), 1);
    held->setRunning(false);
    ThreadStore::instance().emit(Event::completed(ThreadStoreAction::syncFinished));
    run(1100ms);
    EXPECT_EQ(syncing(), 0);
    releaseMailSources();
}

TEST_F(LeftSideBarTest, DraftEventsHoldOneFailedSendAtTheEndOfTheQueue)
{
    using Event = DraftStore::StoreAction;
    using Case = Event::Case;
    const auto draftWith = [](DraftStatus status) {
        Draft draft(MessageNewDraftOptions::newThread(), std::nullopt, nullptr);
        draft.status = status;
        return draft;
    };
    struct Row {
        Case kind;
        DraftStatus status;
        bool queued;
    };
    // An update to Failed or Draft and the deletion of a failed draft queue the entry. Updates to
    // the other two statuses, the deletion of a plain draft and a newly created one leave the
    // queue alone.
    const std::vector<Row> rows {
        { Case::updated, DraftStatus::Failed, true },
        { Case::updated, DraftStatus::Draft, true },
        { Case::updated, DraftStatus::Scheduled, false },
        { Case::updated, DraftStatus::Sending, false },
        { Case::deleted, DraftStatus::Failed, true },
        { Case::deleted, DraftStatus::Draft, false },
        { Case::created, DraftStatus::Failed, false },
    };
    // A failed draft stored, so the status line keeps the entry; the first
    // syncs over, so the queue moves for these events alone.
    Draft stored;
    stored.id = QStringLiteral("stored-failed-draft");
    stored.status = DraftStatus::Failed;
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> { stored }));
    ASSERT_TRUE(settle(clock, [] { return !ThreadStore::instance().isSyncing(); }, 100ms, { Queue::Sync }));
    run(1200ms);
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.kind) * 10 + int(row.status));
        // A copy, because activityQueue() gives a reference to the live queue, which the event
        // below changes.
        const std::vector<LeftSideBarActivity> before = left()->activityQueue();
        const Draft draft = draftWith(row.status);
        DraftStore::sharedInstance().emit(row.kind == Case::updated ? Event::updated(draft)
                : row.kind == Case::deleted                         ? Event::deleted(draft)
                                                                    : Event::created(draft));
        run(20ms);
        const std::vector<LeftSideBarActivity> &after = left()->activityQueue();
        if (!row.queued) {
            // The mailboxes' own sources are in place in this test, so a real sync may come or go
            // in the meantime; its entry is taken out of both sides before comparing.
            std::vector<LeftSideBarActivity> unchanged = after;
            std::erase(unchanged, LeftSideBarActivity::syncing);
            std::vector<LeftSideBarActivity> was = before;
            std::erase(was, LeftSideBarActivity::syncing);
            EXPECT_EQ(unchanged, was);
            continue;
        }
        // Held once, at the end; a sync the store starts meanwhile may
        // queue its own entry, which is left out here.
        std::vector<LeftSideBarActivity> expected = before;
        // The expectation is built by the rule itself: remove the entry wherever it was, then add
        // it at the end. A second failed send therefore moves the entry instead of queuing
        // another.
        std::erase(expected, LeftSideBarActivity::sendDraftFailed);
        std::erase(expected, LeftSideBarActivity::syncing);
        expected.push_back(LeftSideBarActivity::sendDraftFailed);
        std::vector<LeftSideBarActivity> held = after;
        std::erase(held, LeftSideBarActivity::syncing);
        EXPECT_EQ(held, expected);
    }
    // Behind a sync that began since, the failed send moves to the end again.
    ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::syncBegan));
    QCoreApplication::processEvents();
    const std::vector<LeftSideBarActivity> &queue = left()->activityQueue();
    // The sync must be in the queue now, or the failed send would be last without having moved.
    ASSERT_NE(std::find(queue.begin(), queue.end(), LeftSideBarActivity::syncing), queue.end());
    DraftStore::sharedInstance().emit(Event::updated(draftWith(DraftStatus::Failed)));
    run(20ms);
    EXPECT_EQ(left()->activityQueue().back(), LeftSideBarActivity::sendDraftFailed);
}

TEST_F(LeftSideBarTest, TheKeyboardOpensTabsAndMovesTheSelectionButNotOntoTheListsRow)
{
    using K = HotkeyStoreAction::Kind;
    struct Case {
        K key;
        Tab tab;
    };
    // The order matters at the end: openAllMail leaves the first row selected, where the steps
    // after the loop begin.
    const std::vector<Case> cases {
        { K::openDrafts, Tab::drafts(0) },
        { K::openStarred, Tab::starred(0) },
        { K::openReadLater, Tab::readLater(0) },
        { K::openArchive, Tab::archive() },
        { K::openSent, Tab::sent() },
        { K::openTrash, Tab::trash() },
        { K::openSendLater, Tab::sendLater(0) },
        { K::openFollowUp, Tab::followUp(0) },
        { K::openAllMail, Tab::allInboxes(0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.displayName().toStdString());
        actions.clear();
        hotkey(c.key);
        EXPECT_EQ(selectedTabs(), std::vector<Tab> { c.tab });
        EXPECT_EQ(left()->lastSelectedTab(), c.tab);
        // A row not found becomes -2, which differs from the -1 of a table without a selection, so
        // a missing tab cannot pass for an empty selection.
        EXPECT_EQ(table()->selectedRow(), rowOf(c.tab).value_or(-2));
    }

    // Above the first row and below onto the "Lists" row: nothing.
    actions.clear();
    ASSERT_EQ(table()->selectedRow(), 0);
    hotkey(K::selectTabAbove);
    EXPECT_TRUE(selectedTabs().empty());
    EXPECT_EQ(table()->selectedRow(), 0);
    hotkey(K::selectTabBelow);
    ASSERT_EQ(selectedTabs().size(), 1u);
    EXPECT_EQ(table()->selectedRow(), 1);
    const int lists = rowOf(Tab::allLists()).value_or(-1);
    ASSERT_GT(lists, 0);
    // The tab right above the Lists row, selected without the keyboard; actions is cleared after
    // it. The key is then pressed twice to show that the second press does not step over the Lists
    // row either.
    const Tab above = tabs()[lists - 1].tab;
    left()->selectTab(above);
    actions.clear();
    hotkey(K::selectTabBelow);
    hotkey(K::selectTabBelow);
    EXPECT_TRUE(selectedTabs().empty());
    EXPECT_EQ(table()->selectedRow(), lists - 1);
}

TEST_F(LeftSideBarTest, AShortcutAppliesTheSelectedTabAgainOnlyOverASearch)
{
    actions.clear();
    hotkey(HotkeyStoreAction::Kind::openAllMail);
    EXPECT_TRUE(selectedTabs().empty()) << "already selected, no search";
    // A search replaces what the thread list shows while the sidebar's selection stays where it
    // was. The same shortcut now has something to do, so it announces the tab although it is
    // selected already.
    main->threadsViewController()->threadsDataSource()->set(ThreadsDataSourceMode::search(QStringLiteral("budget")));
    run(50ms);
    hotkey(HotkeyStoreAction::Kind::openAllMail);
    EXPECT_EQ(selectedTabs(), std::vector<Tab> { Tab::allInboxes(0) });
}

TEST_F(LeftSideBarTest, AClickedNotificationSelectsAllInboxesTrashOrTheList)
{
    const QString account = currentUser()->accounts().value(0)->id();
    // Starts from Archive, so that the first notification has to move the selection to All Inboxes
    // and announce it.
    left()->selectTab(Tab::archive());
    actions.clear();
    StateStore::sharedInstance().emit(StateStoreAction::NotificationSelected { storedThread("n1", account, "inbox") });
    EXPECT_EQ(left()->lastSelectedTab(), Tab::allInboxes(0));
    EXPECT_EQ(table()->selectedRow(), rowOf(Tab::allInboxes(0)).value_or(-2));
    StateStore::sharedInstance().emit(StateStoreAction::NotificationSelected { storedThread("n2", account, "trash") });
    EXPECT_EQ(left()->lastSelectedTab(), Tab::trash());
    EXPECT_EQ(selectedTabs(), (std::vector<Tab> { Tab::allInboxes(0), Tab::trash() }));
}

TEST_F(LeftSideBarTest, TheFirstAppearanceSelectedAllInboxesAndAnotherSelectsNothing)
{
    EXPECT_EQ(table()->selectedRow(), rowOf(Tab::allInboxes(0)).value_or(-2));
    EXPECT_EQ(left()->lastSelectedTab(), Tab::allInboxes(0));
    left()->viewDidAppear();
    // The recording began after the first appearance; whatever is in it now would come from the
    // second call.
    EXPECT_TRUE(selectedTabs().empty());
}

// ---- Table -----------------------------------------------------------------

TEST_F(LeftSideBarTest, TheTableHasATabRowPerItemAndTheFooterRow)
{
    const int count = int(tabs().count());
    // The footer is a row of the table without an entry in the tab list, so its index is count(),
    // one past the last tab. The checks below rely on that when they pass count as the row.
    ASSERT_EQ(table()->numberOfRows(), count + 1);
    for (const Kind kind :
        { Kind::allInboxes, Kind::inbox, Kind::drafts, Kind::starred, Kind::followUp, Kind::sendLater, Kind::readLater,
            Kind::sent, Kind::trash, Kind::spam, Kind::archive, Kind::allLists, Kind::list }) {
        EXPECT_TRUE(std::any_of(tabs().begin(), tabs().end(), [&](const auto &item) {
            return item.tab.kind() == kind;
        })) << int(kind);
    }
    EXPECT_EQ(table()->rectOfRow(0).height(), 30);
    EXPECT_EQ(table()->rectOfRow(count).height(), 120);
    EXPECT_EQ(left()->shouldSelectRow(table(), count), std::optional<bool>(false));
    // -1 is the number for no row, and it is refused just as the footer row is.
    EXPECT_EQ(left()->shouldSelectRow(table(), -1), std::optional<bool>(false));
    // The view made for a row is handed to the caller, so the test owns these two and deletes
    // them.
    std::unique_ptr<KitRowView> footer(left()->rowViewForRow(table(), count));
    std::unique_ptr<KitRowView> tab(left()->rowViewForRow(table(), 0));
    EXPECT_FALSE(dynamic_cast<TableRowView *>(footer.get())->mouseoverColor().isValid());
    EXPECT_EQ(dynamic_cast<TableRowView *>(tab.get())->mouseoverColor(), ColorPalette::translucentSlate());
    EXPECT_EQ(dynamic_cast<TableRowView *>(tab.get())->selectedColor(), ColorPalette::slate());
    // Every cell shows its item.
    for (int row = 0; row < count; ++row) {
        if (Cell *cell = cellAt(row)) {
            EXPECT_EQ(cell->tab(), tabs()[row].tab);
            EXPECT_EQ(KitTableView::identifier(cell), Cell::expandedIdentifier());
        }
    }
    EXPECT_EQ(std::count(
                  left()->activityQueue().begin(), left()->activityQueue().end(), LeftSideBarActivity::sendDraftFailed),
        0)
        << "no failed draft is stored";
}

TEST_F(LeftSideBarTest, AClickOnDraftsSelectsAndAnnouncesIt)
{
    const int drafts = rowOf(Tab::drafts(0)).value_or(-1);
    ASSERT_GE(drafts, 0);
    clickRow(drafts);
    EXPECT_EQ(selectedTabs(), std::vector<Tab> { Tab::drafts(0) });
    EXPECT_EQ(left()->lastSelectedTab(), Tab::drafts(0));
    EXPECT_EQ(table()->selectedRow(), drafts);
    // Type-select never moves the selection.
    pressKey(table(), Key::s);
    pressKey(table(), Key::t);
    EXPECT_EQ(table()->selectedRow(), drafts);
}

TEST_F(LeftSideBarTest, TheListsRowTogglesTheListsWithoutAnnouncingOrMovingTheSelection)
{
    const int trash = rowOf(Tab::trash()).value_or(-1);
    // Trash is selected first, to have a selection other than the first row, which then has to
    // survive two clicks on the Lists row.
    clickRow(trash);
    actions.clear();
    ASSERT_TRUE(listRowsShown());
    clickRow(rowOf(Tab::allLists()).value_or(-1));
    // The click stores the setting, and the tab list posts its new rows from a queue of its own,
    // so the rows are looked at after settling.
    ASSERT_TRUE(settleTabs());
    EXPECT_FALSE(listRowsShown());
    EXPECT_TRUE(storedHideLists());
    clickRow(rowOf(Tab::allLists()).value_or(-1));
    ASSERT_TRUE(settleTabs());
    EXPECT_TRUE(listRowsShown());
    EXPECT_TRUE(selectedTabs().empty());
    EXPECT_TRUE(collapses().empty());
    EXPECT_EQ(left()->lastSelectedTab(), Tab::trash());
    EXPECT_EQ(table()->selectedRow(), rowOf(Tab::trash()).value_or(-2));
}

TEST_F(LeftSideBarTest, BothLayoutsEndWithTheListsHiddenAndTheListsRowExpandsACollapsedSidebar)
{
    ASSERT_TRUE(listRowsShown());
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    ASSERT_TRUE(settleTabs());
    EXPECT_EQ(left()->state(), LeftSideBarState::collapsed);
    EXPECT_EQ(tabs().mode(), TabsDataSourceMode::collapsed);
    EXPECT_FALSE(listRowsShown());
    EXPECT_FALSE(rowOf(Tab::spam())) << "collapsed leaves out spam";
    EXPECT_TRUE(left()->newMessageButton()->isHidden());
    EXPECT_FALSE(left()->collapsedNewMessageButton()->isHidden());
    EXPECT_TRUE(left()->sectionHeaderLabel()->isHidden());
    EXPECT_EQ(left()->stopLightViewLeadingConstraint()->constant(), 12);
    EXPECT_EQ(left()->progressIndicatorCenterXConstraint()->constant(), 0);
    EXPECT_EQ(table()->rectOfRow(0).height(), 50);
    ASSERT_TRUE(cellAt(0));
    EXPECT_EQ(KitTableView::identifier(cellAt(0)), Cell::collapsedIdentifier());
    EXPECT_EQ(table()->selectedRow(), rowOf(Tab::allInboxes(0)).value_or(-2));

    actions.clear();
    // In the collapsed sidebar the same click does two things: it expands, announced as a single
    // false, and it shows the lists, although a change of layout alone leaves them hidden.
    clickRow(rowOf(Tab::allLists()).value_or(-1));
    ASSERT_TRUE(settleTabs());
    EXPECT_EQ(collapses(), std::vector<bool> { false });
    EXPECT_EQ(left()->state(), LeftSideBarState::expanded);
    EXPECT_TRUE(listRowsShown());
    EXPECT_EQ(table()->rectOfRow(0).height(), 30);
    EXPECT_EQ(left()->stopLightViewLeadingConstraint()->constant(), 20);
    EXPECT_EQ(left()->progressIndicatorCenterXConstraint()->constant(), -72);

    // Expanded again over shown lists: they go; over hidden ones they stay so.
    for (int round = 0; round < 2; ++round) {
        // Round 0 starts with the lists shown and hides them, round 1 starts with them hidden. A
        // toggle would show them again in the second round; the event sets them hidden both times.
        StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { false });
        ASSERT_TRUE(settleTabs());
        EXPECT_FALSE(listRowsShown());
        EXPECT_TRUE(tabs().hideLists());
    }
}

TEST_F(LeftSideBarTest, TheSelectionFollowsItsTabThroughListsMadeAndDeleted)
{
    const std::shared_ptr<List> zeta = userList("Zeta");
    const int before = rowOf(Tab::list(zeta, 0)).value_or(-1);
    ASSERT_GE(before, 0);
    clickRow(before);
    ASSERT_EQ(left()->lastSelectedTab(), Tab::list(zeta, 0));
    actions.clear();
    // "social" sorts first among the lists.
    const std::shared_ptr<List> made = looseList("social");
    // The list exists in this announcement alone, which is enough for the tab list to insert a
    // row. It lands above Zeta, so Zeta's row and the selection with it move down by one, and back
    // up after the deletion.
    ListStore::instance().emit(ListStoreAction::created(made));
    ASSERT_TRUE(settleTabs());
    ASSERT_TRUE(rowOf(Tab::list(made, 0)));
    EXPECT_EQ(table()->selectedRow(), before + 1);
    EXPECT_EQ(table()->selectedRow(), rowOf(Tab::list(zeta, 0)).value_or(-2));
    ListStore::instance().emit(ListStoreAction::deleted(made));
    ASSERT_TRUE(settleTabs());
    EXPECT_FALSE(rowOf(Tab::list(made, 0)));
    EXPECT_EQ(table()->selectedRow(), before);
    // The number of the selected row changed twice but the selected tab did not, so nothing may be
    // announced.
    EXPECT_TRUE(selectedTabs().empty());
}

TEST_F(LeftSideBarTest, UpdateReportsRefreshRowsOnScreenInPlaceAndReloadForOthers)
{
    const int drafts = rowOf(Tab::drafts(0)).value_or(-1);
    const int trash = rowOf(Tab::trash()).value_or(-1);
    Cell *draftsCell = cellAt(drafts);
    Cell *trashCell = cellAt(trash);
    ASSERT_TRUE(draftsCell && trashCell);
    // A wrong title marks the cells: it is overwritten where the report refreshes a row and stays
    // where it does not.
    draftsCell->setTitle(QStringLiteral("stale"));
    trashCell->setTitle(QStringLiteral("stale"));
    left()->dataSourceWithUpdated({ qint64(drafts), qint64(trash) });
    EXPECT_EQ(cellAt(drafts), draftsCell) << "refreshed in place";
    EXPECT_EQ(draftsCell->title(), Tab::drafts(0).displayName());
    EXPECT_EQ(trashCell->title(), QStringLiteral("stale")) << "a row without a count is left alone";
    EXPECT_FALSE(kit::isRunningFadeTransition(table()));

    // A row out of view: the table reloads with a fade, the selection kept.
    host->resize(1400, 300);
    run(100ms);
    const int last = int(tabs().count()) - 1;
    // The precondition of this half: a row without a cell cannot be refreshed in place, and one
    // such row in the report is enough to reload the whole table.
    ASSERT_FALSE(cellAt(last)) << "the last row is to be out of view";
    const int selected = table()->selectedRow();
    left()->dataSourceWithUpdated({ qint64(drafts), qint64(last) });
    EXPECT_TRUE(kit::isRunningFadeTransition(table()));
    EXPECT_EQ(table()->selectedRow(), selected);
}

TEST_F(LeftSideBarTest, ThreadsMayBeDroppedOnlyOntoTheFilingTabs)
{
    // Nothing is dragged here: at this stage the tab and the operation decide, and what the items
    // hold is read when they are dropped.
    const DraggingInfo info;
    for (const TabsDataSourceItem &item : tabs()) {
        const int row = rowOf(item.tab).value_or(-1);
        const bool expected = item.tab.kind() == Kind::allInboxes || item.tab.kind() == Kind::readLater
            || item.tab.kind() == Kind::list || item.tab.kind() == Kind::trash || item.tab.kind() == Kind::spam
            || item.tab.kind() == Kind::archive;
        EXPECT_EQ(left()->validateDrop(table(), info, row, TableDropOperation::on), expected)
            << item.tab.displayName().toStdString();
        // A drop between rows is refused for each tab, also where dropping onto the row itself is
        // allowed.
        EXPECT_FALSE(left()->validateDrop(table(), info, row, TableDropOperation::above));
    }
    EXPECT_FALSE(left()->validateDrop(table(), info, int(tabs().count()), TableDropOperation::on));
    EXPECT_TRUE(table()->registeredDraggedTypes().contains(QStringLiteral("application/x-orvanta-thread+json")));
}

TEST_F(LeftSideBarTest, TheSectionsSwapTheTablesAndExpandACollapsedSidebar)
{
    // Taken before a section changes: the three tables stay in the sidebar, and a change of
    // section shows, hides or restacks them instead of making new ones.
    QWidget *tabsTable = table();
    QWidget *apps = left()->appsMenuViewController()->tableView();
    QWidget *contacts = left()->contactsMenuViewController()->tableView();
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    ASSERT_TRUE(settleTabs());
    actions.clear();

    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::apps });
    run(400ms);
    // The one collapse event in the recording is the sidebar's own, since the apps menu is shown
    // in the wide layout. Contacts later finds it expanded already and announces nothing.
    EXPECT_EQ(collapses(), std::vector<bool> { false });
    EXPECT_EQ(left()->state(), LeftSideBarState::expanded);
    EXPECT_EQ(left()->sectionHeaderLabel()->text(), QStringLiteral("VURADADU"));
    EXPECT_TRUE(tabsTable->isHidden());
    EXPECT_FALSE(apps->isHidden());

    actions.clear();
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    run(400ms);
    EXPECT_TRUE(collapses().empty());
    EXPECT_EQ(left()->sectionHeaderLabel()->text(), QStringLiteral("CONTACTS"));
    EXPECT_TRUE(apps->isHidden());
    EXPECT_FALSE(contacts->isHidden());

    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    run(400ms);
    EXPECT_EQ(left()->sectionHeaderLabel()->text(), QStringLiteral("MAIL"));
    EXPECT_FALSE(tabsTable->isHidden());
    // The tab table covers the menu left under it.
    EXPECT_GT(left()->view()->children().indexOf(tabsTable), left()->view()->children().indexOf(contacts));
    // Child order is stacking order in Qt: a later child is painted over an earlier one. With the
    // tab table later in the list and its geometry enclosing that of the contacts, nothing of the
    // menu sticks out.
    EXPECT_TRUE(tabsTable->geometry().contains(contacts->geometry()));
}

// ---- Status line -------------------------------------------------------------

// The status line over the real queue: syncs the test begins and ends on the
// thread store (whose mailboxes' passes are the test's own, so no real sync
// moves the queue), failed drafts stored in the store file and announced on
// the draft store.
class StatusLineTest : public LeftSideBarTest {
protected:
    void SetUp() override
    {
        // The sources are held first, so that no real sync moves the queue; then the draft engine
        // is waited for, since a draft it saved after the deletion would be counted as well.
        LeftSideBarTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(holdMailSources(m_held));
        // Kept because a test gives the shared user fewer accounts; TearDown hands them back.
        m_accounts = currentUser()->accounts();
        // The demo's drafts, one of them failed, come with the sign-in: once
        // the draft engine is at rest they make way for the test's own.
        ASSERT_TRUE(settle(clock, [] { return !DraftSync::sharedInstance()->isSyncing(); }, 100ms, { Queue::Sync }));
        // The query names the entity and no condition, so it covers all drafts.
        Cache::sharedInstance().delete_(Query { .entity = Draft::entityName() });
    }
    void TearDown() override
    {
        // There may be no user if the set-up failed at the sign-in, as TearDown runs then too.
        if (const std::shared_ptr<User> user = currentUser())
            user->setAccounts(m_accounts);
        // The cache is shared, so the drafts stored by failDrafts are taken out again before the
        // next test.
        Cache::sharedInstance().deleteBatch(m_failed);
        releaseMailSources();
        LeftSideBarTest::TearDown();
    }

    void beginSync()
    {
        ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::syncBegan));
        run(300ms);
    }
    void endSync()
    {
        ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::syncFinished));
        // An end takes effect after a second of quiet; 1300 ms cover that, so callers see the line
        // as it is without the sync.
        run(1300ms);
    }
    // Stores this many failed drafts in all, and announces one.
    void failDrafts(int count)
    {
        // The earlier ones go first, so count is the total and not an addition. The ids run from
        // failed-0 upwards.
        Cache::sharedInstance().deleteBatch(m_failed);
        m_failed.clear();
        for (int i = 0; i < count; ++i) {
            Draft draft;
            draft.id = QStringLiteral("failed-%1").arg(i);
            draft.status = DraftStatus::Failed;
            m_failed.push_back(draft);
        }
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(m_failed));
        // The line counts the stored failed drafts when an event arrives, so the event comes after
        // the save; the number shown does not depend on which draft it names. With 0 there is none
        // to name, and the deletion of one is announced instead.
        announceDraft(count > 0 ? DraftStore::StoreAction::updated(m_failed.front()) : deletedFailedDraft());
    }
    static DraftStore::StoreAction deletedFailedDraft()
    {
        Draft draft;
        // failDrafts stores no draft under this id. The event serves to make the sidebar look at
        // the failed drafts again.
        draft.id = QStringLiteral("failed-gone");
        draft.status = DraftStatus::Failed;
        return DraftStore::StoreAction::deleted(draft);
    }
    void announceDraft(const DraftStore::StoreAction &event)
    {
        DraftStore::sharedInstance().emit(event);
        run(300ms);
    }
    void collapse(bool collapsed)
    {
        StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { collapsed });
        run(300ms);
    }

    struct Line {
        int height;
        bool spinning;
        QString text;
        std::optional<QColor> color; // none: not looked at
    };
    Line shown()
    {
        QLabel *label = left()->activityMessageLabel();
        // Spinning takes both conditions: an indicator that is animated but hidden does not count.
        // The colour is the one the label's palette draws its text with.
        return { left()->activityContainerView()->height(),
            left()->progressIndicator()->isAnimating() && !left()->progressIndicator()->isHidden(), label->text(),
            label->palette().color(QPalette::WindowText) };
    }
    void expectLine(const Line &expected)
    {
        const Line line = shown();
        EXPECT_EQ(line.height, expected.height);
        EXPECT_EQ(line.spinning, expected.spinning);
        EXPECT_EQ(line.text, expected.text);
        if (expected.color) {
            EXPECT_EQ(line.color, expected.color);
        }
    }

    const std::shared_ptr<HeldSource> m_held = std::make_shared<HeldSource>(true);
    QList<std::shared_ptr<Account>> m_accounts;
    std::vector<Draft> m_failed;
};

TEST_F(StatusLineTest, AnEmptyQueueHidesTheLine)
{
    // Height 0 is how the line is hidden while its container remains; in the tests below it is 30
    // whenever there is something to show.
    expectLine({ 0, false, QString(), std::nullopt });
    EXPECT_TRUE(left()->progressIndicator()->isHidden());
    beginSync();
    endSync();
    expectLine({ 0, false, QString(), std::nullopt });
}

TEST_F(StatusLineTest, ASyncShowsTheSpinnerAndTheAccountsItSyncs)
{
    const QColor gray = ColorPalette::gray();
    struct Case {
        const char *name;
        int accounts;
        bool collapsed;
        const char *text;
    };
    // The plural takes more than one account: 2 gives "Accounts", 1 and also 0 give "Account".
    // Collapsed, the spinner shows without a text.
    const std::vector<Case> cases {
        { "two accounts", 2, false, "Syncing Accounts" },
        { "one account", 1, false, "Syncing Account" },
        { "no account", 0, false, "Syncing Account" },
        { "collapsed", 2, true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // mid(0, n) keeps the first n accounts. With 0 the user has none, yet the sync is
        // announced and shown as usual.
        currentUser()->setAccounts(m_accounts.mid(0, c.accounts));
        collapse(c.collapsed);
        beginSync();
        expectLine({ 30, true, QString::fromLatin1(c.text), gray });
        endSync();
        expectLine({ 0, false, QString(), std::nullopt });
    }
    // The layout changed under a shown line: its text follows.
    currentUser()->setAccounts(m_accounts);
    // The last case left the sidebar collapsed, so the sync starts there without a text and the
    // expansion has to supply it beside the running spinner.
    beginSync();
    collapse(false);
    expectLine({ 30, true, QStringLiteral("Syncing Accounts"), gray });
    endSync();
}

TEST_F(StatusLineTest, FailedDraftsAreCountedInRed)
{
    const QColor red = ColorPalette::red();
    const QString warning = QStringLiteral("\u26A0\uFE0F ");
    struct Case {
        int failed;
        bool collapsed;
        QString text;
    };
    // One is singular, 1234 is written without a separator, and the collapsed line shows a fixed
    // text whatever the number is.
    const std::vector<Case> cases {
        { 1, false, warning + "1 draft failed to send" },
        { 3, false, warning + "3 drafts failed to send" },
        { 1234, false, warning + "1234 drafts failed to send" },
        { 3, true, "Send Failed" },
        { 1, true, "Send Failed" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failed * 10 + c.collapsed);
        collapse(c.collapsed);
        ASSERT_NO_FATAL_FAILURE(failDrafts(c.failed));
        EXPECT_EQ(DraftStore::sharedInstance().count({ DraftStatus::Failed }), c.failed);
        expectLine({ 30, false, c.text, red });
    }
}

TEST_F(StatusLineTest, AFailedSendWithNoneLeftGivesWayToTheEntryBelow)
{
    ASSERT_NO_FATAL_FAILURE(failDrafts(2));
    // beginSync puts the sync behind the failure in the queue, and the line shows the last entry.
    // The draft event then moves the failure to the end, over the sync.
    beginSync();
    // A draft event puts the failure back on top, over the sync.
    announceDraft(DraftStore::StoreAction::updated(m_failed.front()));
    ASSERT_EQ(left()->activityQueue(),
        (std::vector<LeftSideBarActivity> { LeftSideBarActivity::syncing, LeftSideBarActivity::sendDraftFailed }));
    expectLine({ 30, false, QStringLiteral("\u26A0\uFE0F 2 drafts failed to send"), ColorPalette::red() });

    // Both sent meanwhile: the entry drops itself and the sync shows.
    Cache::sharedInstance().deleteBatch(m_failed);
    announceDraft(deletedFailedDraft());
    EXPECT_EQ(left()->activityQueue(), std::vector<LeftSideBarActivity> { LeftSideBarActivity::syncing });
    expectLine({ 30, true, QStringLiteral("Syncing Accounts"), ColorPalette::gray() });
    endSync();
    expectLine({ 0, false, QString(), std::nullopt });
}

TEST_F(StatusLineTest, ASyncOverAFailureCoversItUntilItEnds)
{
    const QString failure = QStringLiteral("\u26A0\uFE0F 1 draft failed to send");
    ASSERT_NO_FATAL_FAILURE(failDrafts(1));
    expectLine({ 30, false, failure, ColorPalette::red() });
    beginSync();
    // The failure stays in the queue beneath the sync, so its text comes back when the sync ends,
    // without another draft event.
    expectLine({ 30, true, QStringLiteral("Syncing Accounts"), ColorPalette::gray() });
    endSync();
    expectLine({ 30, false, failure, ColorPalette::red() });
    EXPECT_EQ(left()->activityQueue(), std::vector<LeftSideBarActivity> { LeftSideBarActivity::sendDraftFailed });
}

// ---- List alerts -------------------------------------------------------------

// Closes every application-modal alert as soon as it is on screen and keeps
// what it said.
class AlertRecorder {
public:
    struct Shown {
        QString title;
        QString message;
        QStringList buttons;
    };
    AlertRecorder()
    {
        // With interval 0 the timer fires whenever the event loop turns, also in the nested loop
        // of a modal dialog. That is how an alert gets closed even if its opener blocks until it
        // has been answered.
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Something else is modal, or the box is not on screen yet: the next turn looks again.
            if (!box || !box->isVisible())
                return;
            Shown shown { box->text(), box->informativeText(), {} };
            for (QAbstractButton *button : box->buttons())
                shown.buttons << button->text();
            // Recorded before the click, which ends the box and may let the code that opened it go
            // on and delete it.
            alerts.push_back(shown);
            box->buttons().value(0)->click();
        });
        m_poll.start();
    }
    std::vector<Shown> alerts;

private:
    QTimer m_poll;
};

TEST_F(LeftSideBarTest, AFailedRenameOrDeletionOfAListIsReportedInAnAlert)
{
    const auto listWith = [](const QString &name, ListStatus status) {
        auto list = std::make_shared<List>(name);
        list->setId(QStringLiteral("alerted-") + name);
        list->setStatus(status);
        return list;
    };
    const APIError served = APIError::badRequest(QJsonObject { { "description", "The name is taken" } });
    const QString retry = QStringLiteral("Sorry, please try again!");
    const QString deleting
        = QStringLiteral("This List is being deleted and can't be edited. It should be removed shortly!");
    const QString updating
        = QStringLiteral("This List is being updated and can't be edited right now. Please try again shortly!");
    const QString hostile = QStringLiteral("<b>Q3</b> \"plans\" \u05E2\u05D1\u05E8\u05D9\u05EA & more");
    const QString long_(10000, u'x');
    struct Case {
        ListStoreAction action;
        QString title;
        QString message;
    };
    // The list's status comes first: deleting or updating gives its own message, even with an
    // answer from the service. With status ok the service's description is shown, and without an
    // answer the request to try again. The title depends on the operation and the name, not on the
    // status.
    const std::vector<Case> cases {
        { ListStoreAction::updateError(listWith("Clients", ListStatus::ok), served),
            "Couldn't rename the List \"Clients\"", "The name is taken" },
        { ListStoreAction::updateError(listWith("Clients", ListStatus::ok), std::nullopt),
            "Couldn't rename the List \"Clients\"", retry },
        { ListStoreAction::deleteError(listWith("Clients", ListStatus::ok), served),
            "Couldn't delete the List \"Clients\"", "The name is taken" },
        { ListStoreAction::deleteError(listWith("Clients", ListStatus::ok), std::nullopt),
            "Couldn't delete the List \"Clients\"", retry },
        { ListStoreAction::deleteError(listWith("Clients", ListStatus::deleting), served),
            "Couldn't delete the List \"Clients\"", deleting },
        { ListStoreAction::updateError(listWith("Clients", ListStatus::updating), std::nullopt),
            "Couldn't rename the List \"Clients\"", updating },
        { ListStoreAction::updateError(listWith("Clients", ListStatus::deleting), served),
            "Couldn't rename the List \"Clients\"", deleting },
        { ListStoreAction::deleteError(listWith("Clients", ListStatus::updating), served),
            "Couldn't delete the List \"Clients\"", updating },
        { ListStoreAction::deleteError(listWith(hostile, ListStatus::ok), std::nullopt),
            "Couldn't delete the List \"" + hostile + "\"", retry },
        { ListStoreAction::updateError(listWith(long_, ListStatus::ok), std::nullopt),
            "Couldn't rename the List \"" + long_ + "\"", retry },
    };
    AlertRecorder recorder;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        // What succeeded says nothing, before each failure.
        for (auto succeeded : { &ListStoreAction::created, &ListStoreAction::updated, &ListStoreAction::deleted })
            ListStore::instance().emit(succeeded(c.action.list()));
        ListStore::instance().emit(c.action);
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return recorder.alerts.size() > i;
        }));
        // A second alert for the same event, or a late one for a success, would come up in this
        // time and break the count.
        run(50ms);
        ASSERT_EQ(recorder.alerts.size(), i + 1);
        EXPECT_EQ(recorder.alerts[i].title, c.title);
        EXPECT_EQ(recorder.alerts[i].message, c.message);
        EXPECT_EQ(recorder.alerts[i].buttons, QStringList { QStringLiteral("OK") });
    }
}

// A failed send stored before the sidebar loads is queued at once (a sending
// draft is not a failed one).
class FailedSendAtLoadTest : public MainWindowTest { };

TEST_F(FailedSendAtLoadTest, OneStoredFailedDraftQueuesTheFailedSend)
{
    ASSERT_TRUE(signIn());
    Draft failed;
    failed.id = QStringLiteral("failed-draft");
    failed.status = DraftStatus::Failed;
    Draft sending;
    sending.id = QStringLiteral("sending-draft");
    sending.status = DraftStatus::Sending;
    // Both are stored before the window is made, since the sidebar looks for failed drafts while
    // it loads. No draft event is sent, and none is waited for.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> { failed, sending }));
    ASSERT_EQ(DraftStore::sharedInstance().count({ DraftStatus::Failed }), 1);
    showMainWindow();
    const std::vector<LeftSideBarActivity> &queue = main->leftSideBarViewController()->activityQueue();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), LeftSideBarActivity::sendDraftFailed), 1);
}

// Made without anybody signed in, the tab list is empty: the footer row alone.
class EmptyLeftSideBarTest : public MainWindowTest { };

TEST_F(EmptyLeftSideBarTest, AnEmptyTabListGivesTheFooterRowAlone)
{
    // A controller of the test's own, outside the main window; nobody is signed in, so the tab
    // list counts 0.
    LeftSideBarViewController left(*stores);
    left.view()->resize(220, 600);
    ASSERT_TRUE(drain(Queue::Tabs));
    QCoreApplication::processEvents();
    ASSERT_EQ(left.dataSource()->count(), 0);
    EXPECT_EQ(left.tableView()->numberOfRows(), 1);
    // With no tabs the footer's index is 0, the row that is a tab otherwise. Whatever treats the
    // footer specially therefore has to compare with count() and not with a fixed row.
    EXPECT_EQ(left.heightOfRow(left.tableView(), 0), std::optional<double>(120));
    EXPECT_EQ(left.shouldSelectRow(left.tableView(), 0), std::optional<bool>(false));
    EXPECT_FALSE(left.validateDrop(left.tableView(), {}, 0, TableDropOperation::on));
    std::unique_ptr<KitRowView> footer(left.rowViewForRow(left.tableView(), 0));
    EXPECT_FALSE(dynamic_cast<TableRowView *>(footer.get())->mouseoverColor().isValid());
    left.viewDidAppear();
    EXPECT_EQ(left.tableView()->selectedRow(), -1);
    if (QWidget *cell = left.tableView()->viewAt(0, 0)) {
        EXPECT_EQ(KitTableView::identifier(cell), LeftSideBarViewController::footerCellIdentifier());
    }
}

// ---- Drops, sublists and the new message ----------------------------------

// A table of this process that drags the items it is given, running the
// drag without the platform's loop: the test's drops arrive while it is on.
class DropSourceTable final : public KitTableView, public TableDataSource {
public:
    std::vector<PasteboardItem> rows;
    std::function<void(QDrag *)> during;

    DropSourceTable() { setDataSource(this); }
    int numberOfRows(KitTableView *) override { return int(rows.size()); }
    std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *, int row) override
    {
        return rows.at(size_t(row));
    }
    void drag()
    {
        // The rows were assigned to a plain member, so the table has to be told before it can drag
        // them. All are dragged together, and the sorted set keeps them in the order given.
        reloadData();
        std::set<int> all;
        for (int i = 0; i < int(rows.size()); ++i)
            all.insert(i);
        beginDraggingRows(all);
    }

protected:
    void execDrag(QDrag *drag) override
    {
        // Stands where the platform's loop would block. The drop has to be delivered inside the
        // callback: once this returns, the drag is over for the table.
        if (during)
            during(drag);
    }
};

PasteboardItem threadItem(const QByteArray &payload)
{
    // The payload is taken as it is, so broken JSON can be sent under the real thread type;
    // threadPayload below makes the well-formed kind.
    return PasteboardItem { { ThreadsDataSourceDelegate::threadType(), payload } };
}

QByteArray threadPayload(const QJsonObject &thread)
{
    return QJsonDocument(thread).toJson(QJsonDocument::Compact);
}

class LeftSideBarDropTest : public LeftSideBarTest {
protected:
    // The usage events of the moves and new lists go out while the session
    // that posts them lasts.
    void TearDown() override
    {
        EXPECT_TRUE(waitForAnalyticsIdle());
        LeftSideBarTest::TearDown();
    }

    // A demo thread of the account in the box, as the service gave it.
    QJsonObject demoThread(const QString &account, const QString &box, int skip = 0)
    {
        // The service works on the same state, so it is locked while it is read, and the caller
        // gets a copy.
        std::lock_guard lock(state->mutex);
        for (const auto &[id, thread] : state->users.at(QStringLiteral("demo-user")).threads) {
            // skip-- comes last in the condition, so it counts matching threads alone: with skip 1
            // the first match is passed over and the second returned.
            if (thread.value("account") == account && thread.value("box") == box && skip-- == 0)
                return thread;
        }
        ADD_FAILURE() << "no demo thread in " << box.toStdString() << " of " << account.toStdString();
        return {};
    }
    // The threads as the thread list's writer puts them on the drag.
    static QByteArray written(const QJsonObject &thread)
    {
        return QJsonDocument(Thread(thread).json()).toJson(QJsonDocument::Compact);
    }

    // Drops the items on the tab's row the way the window system delivers
    // a drag: enter, move, drop, at the row's middle. With outside, the
    // same data arrives with no drag of this process running.
    bool dropOn(const Tab &tab, const std::vector<PasteboardItem> &items, bool outside = false)
    {
        const std::optional<int> row = rowOf(tab);
        EXPECT_TRUE(row);
        if (!row)
            return false;
        table()->scrollRowToVisible(*row);
        QCoreApplication::processEvents();
        const QPoint at = table()->rectOfRow(*row).translated(0, -table()->verticalScrollBar()->value()).center();
        bool accepted = false;
        const auto send = [&](QMimeData *data) {
            // The events are sent straight to the viewport, so no pointer has to move and no
            // window system takes part. Whether the drop was taken is read from the last of the
            // three.
            QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(table()->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(table()->viewport(), &move);
            QDropEvent dropped(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(table()->viewport(), &dropped);
            accepted = dropped.isAccepted();
        };
        // Lives until the end of the function, past the events sent, as a drop is recognised by
        // its source in this process.
        DropSourceTable source;
        source.rows = items;
        if (outside) {
            source.reloadData();
            std::set<int> all;
            for (int i = 0; i < int(items.size()); ++i)
                all.insert(i);
            std::unique_ptr<QMimeData> data(source.mimeDataForRows(all));
            if (data)
                send(data.get());
        } else {
            source.during = [&](QDrag *drag) { send(drag->mimeData()); };
            source.drag();
        }
        run(50ms);
        return accepted;
    }

    struct Moved {
        QString account;
        QString thread;
        QString box;
        QString list; // empty: no list
        friend bool operator==(const Moved &, const Moved &) = default;
    };
    static std::vector<Moved> moves(const std::vector<Commit> &commits)
    {
        std::vector<Moved> found;
        for (const Commit &commit : commits) {
            // A commit without params gives empty strings instead of failing, and one without a
            // list leaves list empty; the defaulted comparison then checks all four fields.
            const QJsonObject params = commit.params.value_or(QJsonObject());
            found.push_back({ commit.accountId, commit.resourceId, params.value("box").toString(),
                params.value("list").toString() });
        }
        return found;
    }

    DispatchedCommits recorder;
};

TEST_F(LeftSideBarDropTest, ThreadRowsDroppedOnATabMoveThereEachInItsOwnAccount)
{
    const QJsonObject mine = demoThread("google", "inbox");
    const QJsonObject other = demoThread("imap", "inbox");
    const QString a = mine.value("id").toString();
    const QString b = other.value("id").toString();
    const std::shared_ptr<List> zeta = userList("Zeta");
    const PasteboardItem foreign { { QStringLiteral("text/plain"), "Hello" } };
    struct Case {
        const char *name;
        Tab tab;
        std::vector<PasteboardItem> items;
        bool accepted;
        std::vector<Moved> moved;
    };
    // Threads in a drop keep their order and their own account, whatever the tab. Items that are
    // not threads are passed over as long as a thread remains: four items with two threads among
    // them move two. With none left the drop is refused, as it is on the Lists row.
    const std::vector<Case> cases {
        { "two accounts to Trash", Tab::trash(), { threadItem(written(mine)), threadItem(written(other)) }, true,
            { { "google", a, "trash", "" }, { "imap", b, "trash", "" } } },
        { "a list", Tab::list(zeta, 0), { threadItem(written(mine)), threadItem(written(other)) }, true,
            { { "google", a, "list", zeta->id() }, { "imap", b, "list", zeta->id() } } },
        { "every inbox", Tab::allInboxes(0), { threadItem(written(other)) }, true, { { "imap", b, "inbox", "" } } },
        { "Spam", Tab::spam(), { threadItem(written(mine)) }, true, { { "google", a, "spam", "" } } },
        { "Archive, a foreign item passed over, in order", Tab::archive(),
            { threadItem(written(other)), foreign, threadItem("{not json"), threadItem(written(mine)) }, true,
            { { "imap", b, "archive", "" }, { "google", a, "archive", "" } } },
        { "only foreign items", Tab::trash(), { foreign, threadItem("[1,2]"), threadItem("null") }, false, {} },
        { "the Lists row", Tab::allLists(), { threadItem(written(mine)) }, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        EXPECT_EQ(dropOn(c.tab, c.items), c.accepted);
        EXPECT_EQ(moves(recorder.commits()), c.moved);
    }

    // The same data from outside the process's own drag is refused.
    recorder.clear();
    EXPECT_FALSE(dropOn(Tab::trash(), { threadItem(written(mine)) }, true));
    EXPECT_TRUE(recorder.commits().empty());

    // The commit queue sends the moves in its batch, each in its account.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        for (const HttpRequest &request : service.requests()) {
            if (!request.path.endsWith(QStringLiteral("/v2/batch")))
                continue;
            // The parts of a batch carry their bodies as base64 text holding JSON, so each is
            // decoded before its box is looked at. The second account's thread on its way to Trash
            // is enough as a sign.
            for (const QJsonValue &entry : request.json.toObject().value("requests").toArray()) {
                const QJsonObject part = entry.toObject();
                const QJsonObject body
                    = QJsonDocument::fromJson(QByteArray::fromBase64(part.value("body").toString().toLatin1()))
                          .object();
                if (part.value("url").toString().endsWith("/v2/threads/" + b) && body.value("box") == "trash")
                    return true;
            }
        }
        return false;
    }));
}

TEST_F(LeftSideBarDropTest, PayloadsThatAreNotThreadsAreSkippedAndTooManyAreRefused)
{
    // A plain object will do: what counts for decodeDraggedThreads is whether there is a source,
    // and none stands for data from outside the process.
    QObject source;
    const auto decoded = [&](const std::vector<QByteArray> &payloads, QObject *from) {
        DraggingInfo info;
        info.source = from;
        for (const QByteArray &payload : payloads)
            info.items.push_back(threadItem(payload));
        QStringList ids;
        for (const Thread &thread : LeftSideBarViewController::decodeDraggedThreads(info))
            ids << thread.id + "@" + thread.accountId;
        return ids;
    };
    struct Case {
        const char *name;
        std::vector<QByteArray> payloads;
        QStringList threads;
    };
    // A payload has to be one whole JSON object with an account and a non-empty string as id. The
    // number 7 as id, an empty id, an array around the object or text after it make the item count
    // as no thread. The repeated t2 is kept at its first place.
    const std::vector<Case> cases {
        { "not JSON", { "{\"id\":\"t1\",", "<b>t1</b>" }, {} },
        { "an array", { R"([{"id":"t1","account":"google"}])" }, {} },
        { "without an id or account",
            { R"({"account":"google"})", R"({"id":"t1"})", R"({"id":"","account":"google"})",
                R"({"id":7,"account":"google"})" },
            {} },
        { "trailing garbage", { R"({"id":"t1","account":"google"} x)" }, {} },
        { "duplicates once, in order",
            { R"({"id":"t2","account":"imap"})", R"({"id":"t1","account":"google"})",
                R"({"id":"t2","account":"imap"})" },
            { "t2@imap", "t1@google" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.payloads, &source), c.threads);
    }
    // A forged payload of our type without a drag of this process.
    EXPECT_TRUE(decoded({ R"({"id":"t1","account":"google"})" }, nullptr).isEmpty());

    // The bound holds exactly; one more refuses the whole drop.
    const ExpectLog tooMany(QStringLiteral("orvanta.system"), QStringLiteral("A drop of more than 1000 threads"));
    std::vector<QByteArray> many;
    // i <= max makes max + 1 payloads, 1001 with the bound of 1000 that the log message names. All
    // of them are refused, not just the last; pop_back then leaves exactly the bound, which
    // passes.
    for (int i = 0; i <= LeftSideBarViewController::maxDroppedThreads; ++i)
        many.push_back(threadPayload(QJsonObject { { "id", QStringLiteral("t%1").arg(i) }, { "account", "google" } }));
    EXPECT_TRUE(decoded(many, &source).isEmpty());
    many.pop_back();
    EXPECT_EQ(decoded(many, &source).size(), LeftSideBarViewController::maxDroppedThreads);
}

TEST_F(LeftSideBarDropTest, ADropOnReadLaterWaitsForADateThatIsNotInThePast)
{
    const QJsonObject mine = demoThread("google", "inbox");
    const QJsonObject other = demoThread("imap", "inbox");
    const std::vector<PasteboardItem> items { threadItem(written(mine)), threadItem(written(other)) };

    ASSERT_TRUE(dropOn(Tab::readLater(0), items));
    // The drop is accepted, but no commit may come of it yet: the threads are kept in
    // draggingThreads until the chooser gives a date.
    EXPECT_TRUE(recorder.commits().empty());
    ASSERT_EQ(left()->draggingThreads().size(), 2u);
    Popover *popover = left()->popover();
    ASSERT_TRUE(popover->isShown());
    auto *chooser = dynamic_cast<LaterViewController *>(popover->contentViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->delegate(), left());
    EXPECT_EQ(chooser->laterType(), LaterType::read());
    EXPECT_EQ(popover->behavior(), Popover::Behavior::transient);
    EXPECT_EQ(popover->shownEdge(), Popover::Edge::bottom);

    // A minute ago: the alert, and nothing else.
    {
        // Lives in a block of its own, so that its timer is gone before the rest of the test,
        // where no alert is expected.
        AlertRecorder alerts;
        chooser->delegate()->readLaterDateWasSelected(clock.currentDateTime().addSecs(-60));
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].title, "Oops!");
        EXPECT_EQ(alerts.alerts[0].message, "You can't schedule this to be read in the past!");
        EXPECT_EQ(alerts.alerts[0].buttons, QStringList { "Ok" });
    }
    // After the refusal everything is as before, so another date can be chosen for the same
    // threads.
    EXPECT_TRUE(recorder.commits().empty());
    EXPECT_EQ(left()->draggingThreads().size(), 2u);
    EXPECT_TRUE(popover->isShown());

    // Now exactly: both are filed for then, and the chooser goes.
    const QDateTime now = clock.currentDateTime();
    // The boundary itself is allowed: a date equal to the present one is not in the past. It has
    // to come back out of the commits to the millisecond.
    chooser->delegate()->readLaterDateWasSelected(now);
    const std::vector<Commit> commits = recorder.commits();
    ASSERT_EQ(commits.size(), 2u);
    for (size_t i = 0; i < commits.size(); ++i) {
        EXPECT_EQ(commits[i].accountId, i == 0 ? "google" : "imap");
        EXPECT_EQ(commits[i].params->value("box"), "later");
        EXPECT_EQ(QDateTime::fromString(commits[i].params->value("when").toString(), Qt::ISODateWithMs), now);
    }
    EXPECT_TRUE(left()->draggingThreads().empty());
    EXPECT_FALSE(popover->isShown());

    // Closed without a date: the threads are let go, none moves.
    recorder.clear();
    ASSERT_TRUE(dropOn(Tab::readLater(0), items));
    ASSERT_EQ(left()->draggingThreads().size(), 2u);
    // Sent to the main window; the popover closes without its delegate having been given a date.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    run(50ms);
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(left()->draggingThreads().empty());
    EXPECT_TRUE(recorder.commits().empty());
}

TEST_F(LeftSideBarDropTest, ADisclosureTogglesItsSublistsAndAGoneRowNothing)
{
    const Tab projects = Tab::list(userList("Projects"), 0);
    const Tab alpha = Tab::list(userList("Projects/Alpha"), 0);
    ASSERT_FALSE(rowOf(alpha));
    Cell *cell = cellAt(*rowOf(projects));
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->leftDisclosureButton()->isHidden());
    click(cell->leftDisclosureButton());
    ASSERT_TRUE(settleTabs());
    ASSERT_TRUE(rowOf(alpha));

    // A row the table no longer shows (a copy outside it) changes nothing.
    const std::unique_ptr<Cell> gone = rowFor(*stores, projects, true);
    const int rows = table()->numberOfRows();
    // The copy carries the same tab as the real row, so going by the tab would close Projects
    // here. The cell itself has to be found in the table, and one that is not there toggles
    // nothing.
    left()->leftSideBarTableCellViewToggledSublists(gone.get());
    ASSERT_TRUE(settleTabs());
    EXPECT_EQ(table()->numberOfRows(), rows);
    EXPECT_TRUE(rowOf(alpha));

    // Looked up again, since the table has changed its rows and may show Projects in another cell
    // than before.
    cell = cellAt(*rowOf(projects));
    ASSERT_TRUE(cell);
    click(cell->leftDisclosureButton());
    ASSERT_TRUE(settleTabs());
    EXPECT_FALSE(rowOf(alpha));
}

TEST_F(LeftSideBarDropTest, TheNewMessageButtonSwitchesToMailBeforeHandingOverADraft)
{
    // Starts from Contacts with the recording cleared afterwards, so the switch to Mail found
    // below is the button's work.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    run(400ms);
    actions.clear();
    click(left()->newMessageButton());
    run(50ms);
    // 1 stands for the switch to Mail, 2 for the draft. Other selections are not recorded, and the
    // comparison demands one of each in this order.
    std::vector<int> order;
    std::shared_ptr<Draft> draft;
    for (const StateStoreAction &action : actions) {
        if (const auto *section = action.payload<StateStoreAction::LsbFooterItemSelected>()) {
            if (section->item == LSBFooterItem::mail)
                order.push_back(1);
        } else if (const auto *compose = action.payload<StateStoreAction::ComposeNewDraft>()) {
            order.push_back(2);
            draft = compose->draft;
        }
    }
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    ASSERT_TRUE(draft);
    EXPECT_TRUE(draft->to.isEmpty());
    EXPECT_EQ(StateStore::sharedInstance().selectedLeftSideBarSection(), LSBFooterItem::mail);
}

// ---- List actions ------------------------------------------------------------

class LeftSideBarListActionTest : public LeftSideBarDropTest {
protected:
    void SetUp() override
    {
        LeftSideBarDropTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so it has to be
        // asked for here; otherwise the next line could dereference a missing row.
        if (HasFatalFailure())
            return;
        // Opens Projects, so that "Projects/Alpha" has a row for the tests below; the tab list
        // starts with the sublists closed.
        click(cellAt(*rowOf(Tab::list(userList("Projects"), 0)))->leftDisclosureButton());
        ASSERT_TRUE(settleTabs());
    }

    // The list's row in view: a change of the lists reloads the table on a
    // later turn, so the row and its cell are looked up until both stand.
    Cell *listCell(const QString &name)
    {
        // An empty name means the Lists row. The list itself is looked up again in each try, since
        // the user's lists can change while waiting.
        const auto rowOfList
            = [&] { return name.isEmpty() ? rowOf(Tab::allLists()) : rowOf(Tab::list(userList(name), 0)); };
        Cell *cell = nullptr;
        const bool found = waitFor([&] {
            const std::optional<int> row = rowOfList();
            // The tab list can be ahead of the table and give a row that the table has not loaded
            // yet.
            if (!row || *row >= table()->numberOfRows()) {
                run(16ms);
                return false;
            }
            table()->scrollRowToVisible(*row);
            QCoreApplication::processEvents();
            cell = cellAt(*row);
            if (!cell)
                run(16ms);
            return cell != nullptr;
        });
        EXPECT_TRUE(found) << name.toStdString();
        return cell;
    }
    // The list requests that reached the service, as "METHOD id name".
    QStringList listRequests() const
    {
        QStringList seen;
        for (const HttpRequest &request : service.requests()) {
            if (!request.path.startsWith(QLatin1String("/service/v1/me/lists")) || request.path.endsWith("/google"))
                continue;
            // "/service/v1/me/lists" has 20 characters, so mid(21) drops the slash as well and
            // leaves the id: ".../lists/zeta" gives "PATCH zeta Jobs". Creating has no id, which
            // leaves two spaces in "POST  Clients", and trimmed() takes the trailing ones off, as
            // in "DELETE zeta" or a bare "POST".
            seen << QStringLiteral("%1 %2 %3")
                        .arg(QString::fromLatin1(request.method), request.path.mid(21),
                            request.json.toObject().value("name").toString())
                        .trimmed();
        }
        return seen;
    }
    bool listStoreIdle()
    {
        return waitFor([&] {
            run(16ms);
            // Both are needed: an action may be waiting without one running yet. The sync queue is
            // drained afterwards for what the last action left there.
            return !ListStore::instance().isRunning() && ListStore::instance().pendingCount() == 0;
        }) && drain(Queue::Sync);
    }
    // Types into the new-list field of the row and presses Return.
    TextFieldViewController *typeNewList(Cell *cell, const QString &text)
    {
        if (!cell->popover())
            return nullptr;
        auto *field = dynamic_cast<TextFieldViewController *>(cell->popover()->contentViewController());
        if (!field)
            return nullptr;
        field->textField()->setFocus();
        QTest::keyClicks(field->textField(), text);
        QTest::keyClick(field->textField(), Qt::Key_Return);
        run(50ms);
        return field;
    }
};

TEST_F(LeftSideBarListActionTest, AListsMenuOffersANestedListRenamingAndDeletion)
{
    Cell *cell = listCell("Projects/Alpha");
    ASSERT_TRUE(cell);
    cell->optionsButtonPressed();
    run(50ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    // The place in this menu is what listOptionSelected takes: 0 a new list inside, 1 renaming, 2
    // deletion. The title uses the shown name, "Alpha", not the full path.
    EXPECT_EQ(menu->items(), QStringList({ "New List in \"Alpha\"", "Rename List", "Delete List" }));
    menu->dismiss();
    run(300ms);

    // Not for the other rows, nor outside a window.
    const MenuViewController *before = MenuViewController::current();
    // Neither call may open a menu, the first because the row is no list, the second because the
    // cell is in no window; an unchanged current() shows both.
    listCell({})->optionsButtonPressed();
    rowFor(*stores, Tab::list(userList("Zeta"), 0))->optionsButtonPressed();
    EXPECT_EQ(MenuViewController::current(), before);
}

TEST_F(LeftSideBarListActionTest, NewListsAreSavedWithTheirFullNamesAsTyped)
{
    // From the "Lists" row.
    Cell *lists = listCell({});
    ASSERT_TRUE(lists);
    click(lists->newListButton());
    run(50ms);
    ASSERT_TRUE(lists->popover());
    auto *field = dynamic_cast<TextFieldViewController *>(lists->popover()->contentViewController());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->textField()->placeholderText(), "Enter new List name...");
    ASSERT_TRUE(typeNewList(lists, "Clients"));
    ASSERT_TRUE(listStoreIdle());
    ASSERT_TRUE(waitFor([&] { return !lists->popover() || !lists->popover()->window()->isVisible(); }));

    // Nested, from a list's menu, once the new list's row is in.
    ASSERT_TRUE(settleTabs());
    Cell *alpha = listCell("Projects/Alpha");
    // 0 is the menu's "New List in" entry; the typed "Acme" is sent with its parents' path, as
    // "Projects/Alpha/Acme".
    alpha->listOptionSelected(0);
    run(50ms);
    ASSERT_TRUE(typeNewList(alpha, "Acme"));
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 2; }));

    // An empty name goes as typed; the service refuses it and the field
    // stays open with what was typed.
    ASSERT_TRUE(settleTabs());
    lists = listCell({});
    lists->newListButtonPressed();
    run(50ms);
    // Kept before typing, so that after the refusal the same popover can be looked at even if the
    // row has let go of it.
    PopoverWindowController *open = lists->popover();
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 400"));
    ASSERT_TRUE(typeNewList(lists, ""));
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 3; }));
    run(300ms);
    EXPECT_EQ(listRequests(), QStringList({ "POST  Clients", "POST  Projects/Alpha/Acme", "POST" }));
    EXPECT_TRUE(open && open->window()->isVisible());
    ASSERT_TRUE(settleTabs());
    EXPECT_TRUE(rowOf(Tab::list(userList("Clients"), 0)));
    EXPECT_TRUE(userList("Projects/Alpha/Acme"));
}

TEST_F(LeftSideBarListActionTest, RenamingSendsOnlyAChangedNameOnce)
{
    struct Case {
        const char *name;
        QString list;
        QString typed; // empty: Escape
        QStringList sent;
    };
    // The cases share one session and follow on one another: Zeta is Jobs after the second,
    // "Projects/Alpha" is "Projects/Partners" after the fourth, and later cases use those names. A
    // typed name replaces the last part of the path, so "Partners" is sent as "Projects/Partners",
    // while typing the unchanged full path sends nothing.
    const std::vector<Case> cases {
        { "the same name", "Zeta", "Zeta", {} },
        { "a new name", "Zeta", "Jobs", { "PATCH zeta Jobs" } },
        { "a nested list's shown name", "Projects/Alpha", "Alpha", {} },
        { "a nested list's new name, its sublist after it", "Projects/Alpha", "Partners",
            { "PATCH projects-alpha Projects/Partners", "PATCH projects-alpha-deep Projects/Partners/Deep" } },
        { "a nested list's full name", "Projects/Partners", "Projects/Partners", {} },
        { "Escape", "Jobs", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settleTabs());
        Cell *cell = listCell(c.list);
        ASSERT_TRUE(cell);
        // Requests made so far; what this case adds is the part of the list from here on.
        const int before = int(listRequests().size());
        cell->listOptionSelected(1);
        QLineEdit *title = cell->mailboxTitle();
        ASSERT_TRUE(title->hasFocus());
        EXPECT_FALSE(title->isReadOnly());
        // Navy marks the title as being edited; it is compared again after the end, where it has
        // to be gone.
        EXPECT_EQ(cell->titleColor(), ColorPalette::navy());
        title->selectAll();
        if (c.typed.isEmpty()) {
            QTest::keyClicks(title, "Typed");
            QTest::keyClick(title, Qt::Key_Escape);
            // Escape puts the shown name back, not the full path.
            EXPECT_EQ(title->text(), userList(c.list)->displayName());
        } else {
            QTest::keyClicks(title, c.typed);
            QTest::keyClick(title, Qt::Key_Return);
        }
        // Ended once: read-only again, and the focus leaving sends nothing more.
        EXPECT_TRUE(title->isReadOnly());
        EXPECT_FALSE(cell->isRenaming());
        EXPECT_NE(cell->titleColor(), ColorPalette::navy());
        ASSERT_TRUE(listStoreIdle());
        // Waiting would meet an empty expectation at once, so the store is brought to rest first:
        // a request sent by mistake is then already in the list.
        EXPECT_TRUE(waitFor([&] { return listRequests().mid(before) == c.sent; }))
            << listRequests().mid(before).join(", ").toStdString();
    }
    ASSERT_TRUE(settleTabs());
    EXPECT_TRUE(rowOf(Tab::list(userList("Jobs"), 0)));
    EXPECT_TRUE(rowOf(Tab::list(userList("Projects/Partners"), 0)));
}

// Records the sublist toggles a row reports, with what the list store had
// queued at that moment.
class RenameToggleRecorder final : public LeftSideBarTableCellViewDelegate {
public:
    void leftSideBarTableCellViewToggledSublists(LeftSideBarTableCellView *cell) override
    {
        // The name is read at the moment of the call; the list carries its new name later, so
        // keeping the list instead would not tell the order.
        names.push_back(cell->tabList()->name());
    }
    std::vector<QString> names;
};

TEST_F(LeftSideBarListActionTest, RenamingAListWithShownSublistsClosesThemFirst)
{
    Cell *cell = listCell("Projects");
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->leftDisclosureButton()->isChecked());
    RenameToggleRecorder toggles;
    // The row in the table gets the recorder as its delegate in place of the sidebar, so the
    // toggle is noted and the rows do not change.
    cell->configure(TabsDataSourceItem(Tab::list(userList("Projects"), 0), true), &toggles);
    cell->listOptionSelected(1);
    cell->mailboxTitle()->selectAll();
    QTest::keyClicks(cell->mailboxTitle(), "Work");
    QTest::keyClick(cell->mailboxTitle(), Qt::Key_Return);
    // Reported while the list still had its old name: before the rename.
    EXPECT_EQ(toggles.names, std::vector<QString> { "Projects" });
    ASSERT_TRUE(listStoreIdle());
    EXPECT_EQ(listRequests().first(), "PATCH projects Work");
}

TEST_F(LeftSideBarListActionTest, DeletingAsksFirstAndCancelSendsNothing)
{
    Cell *cell = listCell("Zeta");
    ASSERT_TRUE(cell);
    // Set up before the option is chosen, since the question is modal and listOptionSelected does
    // not return until it is answered.
    clickInNextModal("Cancel");
    cell->listOptionSelected(2);
    ASSERT_TRUE(listStoreIdle());
    EXPECT_TRUE(listRequests().isEmpty());

    QString asked;
    onNextModal([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        ASSERT_TRUE(box);
        asked = box->text() + "|" + box->informativeText();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Delete")
                button->click();
    });
    cell->listOptionSelected(2);
    EXPECT_EQ(asked,
        "Are you sure you want to delete this List?|Any emails in this List will be archived and any Lists it "
        "contains will also be deleted. This cannot be undone.");
    ASSERT_TRUE(listStoreIdle());
    EXPECT_EQ(listRequests(), QStringList { "DELETE zeta" });
    ASSERT_TRUE(settleTabs());
    EXPECT_FALSE(userList("Zeta"));
    EXPECT_FALSE(rowOf(Tab::list(looseList("Zeta"), 0)));
}

TEST_F(LeftSideBarListActionTest, OfTwoQuickActionsOnARowOnlyTheSecondIsObserved)
{
    // held() keeps the answers back until release(), so the requests can be waiting while the row
    // is looked at. The handler echoes the list with an id made from its name.
    ServiceExpectation held = service.allow("POST", "/service/v1/me/lists");
    held.held().handle([](const HttpRequest &r) {
        QJsonObject list = r.json.toObject();
        list.insert("id", "new-" + list.value("name").toString());
        return HttpReply::json(200, list);
    });
    Cell *lists = listCell({});
    lists->newListButtonPressed();
    run(50ms);
    PopoverWindowController *open = lists->popover();
    ASSERT_TRUE(open);
    // Both go through the same row, which observes one action at a time: the second takes the
    // place of the first.
    lists->createList("First");
    lists->createList("Second");
    ASSERT_TRUE(waitFor([&] { return listRequests().contains("POST  Second"); }));
    run(100ms);
    // Nothing has been answered yet, so the field has to be still open; it closes with the answer
    // to Second.
    EXPECT_TRUE(open->window()->isVisible());
    held.release();
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !open->window()->isVisible();
    }));
    // The first request went with its observer: sent, it was abandoned.
    EXPECT_TRUE(waitFor([&] { return listRequests().contains("POST  First") == (service.abandonedCount() == 1); }));
}

TEST_F(LeftSideBarListActionTest, ARowReusedWhileItsFieldOrMenuIsOpenKeepsToTheListItWasOpenedFor)
{
    // The field opened on Alpha, the row then shown for Zeta: the new list
    // still goes under Alpha.
    Cell *cell = listCell("Projects/Alpha");
    ASSERT_TRUE(cell);
    cell->listOptionSelected(0);
    run(50ms);
    PopoverWindowController *open = cell->popover();
    ASSERT_TRUE(open);
    auto *field = dynamic_cast<TextFieldViewController *>(open->contentViewController());
    ASSERT_TRUE(field);
    // The table does this when it gives a cell to another row; here it is done by hand while the
    // field is still open.
    cell->prepareForReuse();
    cell->configure(TabsDataSourceItem(Tab::list(userList("Zeta"), 0), false), left());
    field->textField()->setFocus();
    QTest::keyClicks(field->textField(), "Acme");
    QTest::keyClick(field->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 1; }));
    EXPECT_EQ(listRequests(), QStringList { "POST  Projects/Alpha/Acme" });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !open->window()->isVisible();
    }));

    // The menu opened for Zeta, the row then shown for Projects: a choice
    // acts for neither.
    ASSERT_TRUE(settleTabs());
    cell = listCell("Zeta");
    ASSERT_TRUE(cell);
    cell->optionsButtonPressed();
    run(50ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    cell->prepareForReuse();
    cell->configure(TabsDataSourceItem(Tab::list(userList("Projects"), 0), false), left());
    // Row 1 is "Rename List". The menu was opened for Zeta and the row now shows Projects, so the
    // choice is dropped and no title becomes editable.
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(1).center());
    run(300ms);
    EXPECT_FALSE(cell->isRenaming());
    EXPECT_TRUE(cell->mailboxTitle()->isReadOnly());

    // The same click on a menu of the row as it is now starts the renaming.
    cell->optionsButtonPressed();
    run(50ms);
    menu = MenuViewController::current();
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(1).center());
    run(300ms);
    EXPECT_TRUE(cell->isRenaming());
    QTest::keyClick(cell->mailboxTitle(), Qt::Key_Escape);
    EXPECT_FALSE(cell->isRenaming());
}

} // namespace
} // namespace orvanta::test
