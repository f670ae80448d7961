// The thread list adaptor over a real thread table offscreen, the real buses
// and preferences, the library configured on virtual time against the
// service double: heights and cells, the select decision, the selection
// reports, swipes, in-place updates and the drag writer.
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Drafts/Draft.h"
#include "Mail/Records/Attachment.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "User/Preferences.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/DesignableView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/Spinner.h"
#include "kit/TableTransitions.h"
#include "rows/RowTextField.h"
#include "state/StateStore.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>

#include <map>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Item = ThreadsDataSourceItem;
using Mode = ThreadsDataSourceMode;

Thread makeThread(
    const QString &id, const QString &subject = QStringLiteral("Hello"), const char *box = "inbox", int messages = 1)
{
    QJsonArray list;
    for (int i = 0; i < messages; ++i)
        list.append(QJsonObject { { "id", QStringLiteral("%1-m%2").arg(id).arg(i) } });
    return Thread(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", box }, { "status", "resolved" },
        { "subject", subject }, { "internal", "2024-01-01T10:00:00.000Z" }, { "sort", "2024-01-01T10:00:00.000Z" },
        { "messages", list } });
}
Item threadItem(
    const QString &id, const QString &subject = QStringLiteral("Hello"), const char *box = "inbox", int messages = 1)
{
    return Item::thread(makeThread(id, subject, box, messages), ThreadsDataSourceItemSort::Internal);
}
Item draftItem(const QString &id)
{
    return Item::draft(std::make_shared<Draft>(QJsonObject { { "id", id }, { "subject", "Draft " + id } }));
}
Item attachmentItem(std::optional<QString> threadId)
{
    auto attachment = std::make_shared<Attachment>();
    attachment->id = QStringLiteral("file");
    attachment->threadId = std::move(threadId);
    return Item::attachment(attachment);
}
Item contactItem()
{
    auto contact = std::make_shared<Contact>();
    contact->email = QStringLiteral("c@example.com");
    return Item::contact(contact);
}

class RecordingAnalytics final : public Analytics {
public:
    RecordingAnalytics()
        : Analytics(API::create())
    {
    }
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) override
    {
        if (event == AnalyticsEvent::ContactInteraction && properties)
            segments << properties->value(QStringLiteral("segmentType")).toString();
    }
    QStringList segments;
};

// One thread table with its adaptor over a vector of items.
struct Screen {
    Screen(const LibraryStores &stores, std::vector<Item> *items, Mode *mode, std::shared_ptr<ThreadsDataSource> *list,
        int *pages)
    {
        table.setAllowsMultipleSelection(true);
        table.resize(400, 500);
        ThreadsDataSourceDelegate::registerCells(stores, &table);
        adaptor = std::make_shared<ThreadsDataSourceDelegate>(
            stores, &table, ThreadsDataSourceDelegateType::Default,
            [items](qint64 row) { return items->at(size_t(row)); }, [mode] { return *mode; },
            [list, pages] {
                ++*pages;
                return *list;
            },
            [items] { return qint64(items->size()); });
    }
    ThreadsTableView table;
    std::shared_ptr<ThreadsDataSourceDelegate> adaptor;
};

class ThreadsAdaptorTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        stores.make();
        signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "google", "email": "me@example.com"}],
            "preferences": {"displayMode": "default"}})");
        service.allow("PUT", "/service/*").reply(200, "{}");
        service.allow("PATCH", "/service/*").reply(200, "{}");
        service.allow("POST", "/service/*").reply(200, "{}");
        list = ThreadsDataSource::create(Mode::of(Mode::Kind::none), {}, false);
        // The screen's usage events go to the recorder.
        handed.emplace(*stores);
        handed->analytics = [this]() -> Analytics & { return *analytics; };
        screen = std::make_unique<Screen>(*handed, &items, &mode, &list, &pages);
        showActive(&screen->table);
        events.add(
            StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                if (const auto *p = a.payload<StateStoreAction::ThreadSelected>())
                    seen << QStringLiteral("threadSelected %1%2")
                                .arg(p->thread.id,
                                    screen && p->sender == screen->adaptor.get() ? QString()
                                                                                 : QStringLiteral(" other"));
                else if (const auto *p = a.payload<StateStoreAction::ThreadsSelected>())
                    seen << QStringLiteral("threadsSelected %1").arg(p->threads.size());
                else if (const auto *p = a.payload<StateStoreAction::InteractionSelected>())
                    seen << QStringLiteral("interactionSelected %1").arg(p->thread.id);
                else if (const auto *p = a.payload<StateStoreAction::DraftSelected>())
                    seen << QStringLiteral("draftSelected %1").arg(p->draft->id);
                else if (const auto *p = a.payload<StateStoreAction::LsbFooterItemSelected>())
                    seen << QStringLiteral("footer %1").arg(int(p->item));
            }));
    }
    void TearDown() override
    {
        // The density changes' usage events reach the service double first.
        EXPECT_TRUE(waitForAnalyticsIdle());
        events.dispose();
        screen.reset();
        list.reset();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }
    void show(std::vector<Item> rows, Mode shown = Mode::mail(MailBox(MailBox::Kind::inbox)))
    {
        items = std::move(rows);
        mode = std::move(shown);
        screen->table.reloadData();
        QCoreApplication::processEvents();
    }
    ThreadTableCellView *cellAt(int row) const
    {
        return dynamic_cast<ThreadTableCellView *>(screen->table.viewAt(0, row));
    }
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    static std::vector<Item> threads(int count)
    {
        std::vector<Item> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(threadItem(QStringLiteral("t%1").arg(i), QStringLiteral("Subject %1").arg(i)));
        return rows;
    }

    std::vector<Item> items;
    Mode mode = Mode::mail(MailBox(MailBox::Kind::inbox));
    std::shared_ptr<ThreadsDataSource> list;
    int pages = 0;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::optional<LibraryStores> handed;
    ScreenStores stores;
    std::unique_ptr<Screen> screen;
    CompositeDisposable events;
    QStringList seen;
};

TEST_F(ThreadsAdaptorTest, HeightsAndCellsFollowTheDensityAndTheMode)
{
    struct Case {
        DisplayMode density;
        Mode mode;
        double height;
        const char *identifier;
    };
    const Case cases[] = {
        { DisplayMode::Expanded, Mode::mail(MailBox(MailBox::Kind::inbox)), 110, "swipeThreadCell" },
        { DisplayMode::Compact, Mode::mail(MailBox(MailBox::Kind::inbox)), 80, "swipeCompactThreadCell" },
        { DisplayMode::Compact, Mode::interactions(QStringLiteral("c@example.com"), false), 80,
            "swipeCompactThreadCell" },
        { DisplayMode::Expanded, Mode::interactions(QStringLiteral("c@example.com"), true), 75, "attachmentCell" },
        { DisplayMode::Compact, Mode::interactions(QStringLiteral("c@example.com"), true), 75, "attachmentCell" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.density)).arg(c.identifier).toStdString());
        Preferences::setDisplayMode(c.density);
        show(c.mode.attachmentsOnly ? std::vector<Item> { attachmentItem(QStringLiteral("t1")) } : threads(2), c.mode);
        EXPECT_EQ(screen->table.rectOfRow(0).height(), c.height);
        QWidget *cell = screen->table.viewAt(0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(KitTableView::identifier(cell), QString::fromLatin1(c.identifier));
        if (auto *files = dynamic_cast<AttachmentTableCellView *>(cell)) {
            ASSERT_TRUE(files->attachment());
            EXPECT_EQ(files->attachment()->id, QStringLiteral("file"));
        } else {
            EXPECT_EQ(cellAt(0)->thread()->id, QStringLiteral("t0"));
        }
    }
    // The load-more row has its own cell, configured idle.
    show({ threadItem(QStringLiteral("a")), Item::loadMore() });
    auto *more = dynamic_cast<LoadMoreTableCellView *>(screen->table.viewAt(0, 1));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->activityIndicator()->isVisible());
}

TEST_F(ThreadsAdaptorTest, ADensityChangeFadesAndReloadsEveryThreadTable)
{
    Screen second(*stores, &items, &mode, &list, &pages);
    showActive(&second.table);
    show(threads(3));
    second.table.reloadData();
    Preferences::setDisplayMode(DisplayMode::Compact);
    for (ThreadsTableView *table : { &screen->table, &second.table }) {
        EXPECT_TRUE(kit::isRunningFadeTransition(table));
        EXPECT_EQ(table->rectOfRow(2), QRect(0, 160, table->viewport()->width(), 80));
        EXPECT_EQ(KitTableView::identifier(table->viewAt(0, 0)), QStringLiteral("swipeCompactThreadCell"));
    }
    Preferences::setDisplayMode(DisplayMode::Expanded);
    EXPECT_EQ(second.table.rectOfRow(2).top(), 220);
}

TEST_F(ThreadsAdaptorTest, TheSelectDecisionEmitsByItemAndMode)
{
    const Mode mail = Mode::mail(MailBox(MailBox::Kind::inbox));
    const Mode contact = Mode::interactions(QStringLiteral("c@example.com"), false);
    const Mode search = Mode::search(QStringLiteral("hello"));
    const Mode drafts = Mode::of(Mode::Kind::drafts);
    struct Case {
        const char *name;
        Item item;
        Mode mode;
        QStringList events;
        bool result;
        QStringList segments;
        int pages;
    };
    const Case cases[] = {
        { "thread in mail", threadItem("t1"), mail, { "threadSelected t1" }, true, {}, 0 },
        { "thread in search", threadItem("t1"), search, { "threadSelected t1" }, true, {}, 0 },
        { "thread of a contact", threadItem("t1"), contact, { "footer 0", "interactionSelected t1" }, true, { "mail" },
            0 },
        { "draft", draftItem("d1"), drafts, { "draftSelected d1" }, true, {}, 0 },
        { "file without a thread", attachmentItem(std::nullopt), contact, {}, false, {}, 0 },
        { "file with a thread", attachmentItem(QStringLiteral("t9")), contact, {}, true, { "attachment" }, 0 },
        { "contact", contactItem(), mail, {}, false, {}, 0 },
        { "empty inbox", Item::inboxZero(), mail, {}, false, {}, 0 },
        { "load more in mail", Item::loadMore(), mail, {}, false, {}, 1 },
        { "load more of a contact", Item::loadMore(), contact, {}, false, {}, 1 },
        { "load more in search", Item::loadMore(), search, {}, true, {}, 0 },
        { "load more in drafts", Item::loadMore(), drafts, {}, true, {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show({ threadItem("first"), c.item }, c.mode);
        seen.clear();
        analytics->segments.clear();
        pages = 0;
        EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, 1), std::optional<bool>(c.result));
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(analytics->segments, c.segments);
        EXPECT_EQ(pages, c.pages);
    }
}

TEST_F(ThreadsAdaptorTest, ClicksGoThroughTheDecisionAndBelowTheRowsDeselect)
{
    show(threads(3));
    click(screen->table.viewport(), screen->table.rectOfRow(1).center());
    EXPECT_EQ(screen->table.selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_EQ(seen, QStringList { "threadSelected t1" });

    // Below the last row: row -1, everything deselected, only the emptied
    // selection reported.
    seen.clear();
    click(screen->table.viewport(), QPoint(50, 480));
    EXPECT_TRUE(screen->table.selectedRowIndexes().empty());
    EXPECT_EQ(seen, QStringList { "threadsSelected 0" });
    seen.clear();
    EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, -1), std::optional<bool>(false));
    EXPECT_TRUE(seen.isEmpty());

    // Typing selects nothing.
    screen->table.setFocus();
    type(&screen->table, QStringLiteral("Sub"));
    EXPECT_TRUE(screen->table.selectedRowIndexes().empty());
}

TEST_F(ThreadsAdaptorTest, AThreadOpenedInOneTableClearsTheOthersSelection)
{
    Screen second(*stores, &items, &mode, &list, &pages);
    showActive(&second.table);
    show(threads(4));
    second.table.reloadData();
    second.table.selectRowIndexes({ 0, 2 }, false);
    screen->table.selectRowIndexes({ 3 }, false);
    seen.clear();
    second.table.selectRow(1, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(second.table.selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_TRUE(screen->table.selectedRowIndexes().empty());
    // The other table's emptied mail list is reported (inside the
    // delivery of the selection, so before or after it).
    seen.sort();
    EXPECT_EQ(seen, (QStringList { "threadSelected t1 other", "threadsSelected 0" }));
    // A thread opened elsewhere clears both.
    StateStore::sharedInstance().emit(StateStoreAction::ThreadSelected { makeThread("x"), nullptr });
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.table.selectedRowIndexes().empty());
}

TEST_F(ThreadsAdaptorTest, TheAttachmentFollowUpOpensAStoredThreadOnly)
{
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { makeThread("stored") }));
    const Mode contact = Mode::interactions(QStringLiteral("c@example.com"), true);
    show({ attachmentItem(QStringLiteral("stored")), attachmentItem(QStringLiteral("unknown")) }, contact);
    seen.clear();
    EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, 0), std::optional<bool>(true));
    EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, 1), std::optional<bool>(true));
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(0.2);
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(0.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList { "interactionSelected stored" });
    // A screen gone before the follow-up ends it.
    screen->adaptor->shouldSelectRow(&screen->table, 0);
    screen.reset();
    clock.advance(1.0);
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(ThreadsAdaptorTest, TheLoadMoreSpinnerTurnsOnlyWithItsCellOnScreen)
{
    std::vector<Item> rows = threads(10);
    rows.push_back(Item::loadMore());
    show(rows);
    ASSERT_EQ(screen->table.viewAt(0, 10), nullptr);
    EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, 10), std::optional<bool>(false));
    EXPECT_EQ(pages, 1);

    screen->table.scrollRowToVisible(10);
    auto *more = dynamic_cast<LoadMoreTableCellView *>(screen->table.viewAt(0, 10));
    ASSERT_NE(more, nullptr);
    click(screen->table.viewport(),
        screen->table.rectOfRow(10).translated(0, -screen->table.verticalScrollBar()->value()).center());
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(more->activityIndicator()->isVisible());
    EXPECT_TRUE(screen->table.selectedRowIndexes().empty());
}

TEST_F(ThreadsAdaptorTest, OnlyAnEmptiedMailSelectionIsReported)
{
    const Mode others[] = { Mode::search(QStringLiteral("x")), Mode::interactions(std::nullopt, false),
        Mode::of(Mode::Kind::drafts), Mode::of(Mode::Kind::sendLater), Mode::of(Mode::Kind::none) };
    show(threads(3));
    screen->table.selectRowIndexes({ 0, 1 }, false);
    EXPECT_TRUE(seen.isEmpty());
    screen->table.deselectAll();
    EXPECT_EQ(seen, QStringList { "threadsSelected 0" });
    for (const Mode &other : others) {
        seen.clear();
        show(threads(3), other);
        screen->table.selectRowIndexes({ 1 }, false);
        screen->table.deselectAll();
        EXPECT_TRUE(seen.isEmpty()) << int(other.kind);
    }
}

TEST_F(ThreadsAdaptorTest, SwipeAllowedInMailAndSearchOnly)
{
    using K = Mode::Kind;
    for (K kind : { K::mail, K::interactions, K::search, K::drafts, K::sendLater, K::none }) {
        mode = Mode::of(kind);
        EXPECT_EQ(screen->adaptor->shouldAllowSwipeActions(), kind == K::mail || kind == K::search) << int(kind);
    }
}

TEST_F(ThreadsAdaptorTest, AFinishedSwipeMovesTheSelectionOffTheSelectedThread)
{
    struct Case {
        const char *name;
        std::vector<Item> rows;
        std::set<int> selected;
        int swiped; // the row whose cell reports
        std::set<int> after;
        QStringList events;
    };
    auto rowsWith = [](int count, int at, const Item &item) {
        std::vector<Item> rows = threads(count);
        rows[size_t(at)] = item;
        return rows;
    };
    const Case cases[] = {
        { "middle", threads(4), { 1 }, 1, { 2 }, { "threadSelected t2" } },
        { "last", threads(4), { 3 }, 3, { 2 }, { "threadSelected t2" } },
        { "only row", threads(1), { 0 }, 0, { 0 }, {} },
        { "rows 2 and 5, 5 swiped", threads(4 + 6), { 2, 5 }, 5, { 6 }, { "threadSelected t6" } },
        { "another row swiped", threads(4), { 1 }, 2, { 1 }, {} },
        { "a draft lowest", rowsWith(4, 1, draftItem("d")), { 1 }, 3, { 2 }, { "threadSelected t2" } },
        { "load more last", rowsWith(4, 3, Item::loadMore()), { 3 }, 0, { 2 }, { "threadSelected t2" } },
        { "nothing selected", threads(4), {}, 1, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.rows);
        screen->table.selectRowIndexes(c.selected, false);
        screen->table.scrollRowToVisible(c.swiped);
        seen.clear();
        ThreadTableCellView *cell = cellAt(c.swiped);
        ASSERT_NE(cell, nullptr);
        cell->delegate()->swipeActionDidFinish(cell);
        EXPECT_EQ(screen->table.selectedRowIndexes(), c.after);
        EXPECT_EQ(seen, c.events);
    }
}

TEST_F(ThreadsAdaptorTest, UpdatedRowsThatKeepTheirConversationAreRefreshedInTheirCell)
{
    struct Case {
        const char *name;
        Item before;
        Item after;
        bool reloaded;
    };
    const Case cases[] = {
        { "read state only", threadItem("t", "Old"), threadItem("t", "New"), false },
        { "gained a message", threadItem("t"), threadItem("t", "Hello", "inbox", 2), true },
        { "another box", threadItem("t"), threadItem("t", "Hello", "archive"), true },
        { "another thread", threadItem("t"), threadItem("u"), true },
        { "a draft", draftItem("d"), draftItem("d"), false },
        { "thread became a draft", threadItem("t"), draftItem("d"), true },
        { "load more", Item::loadMore(), Item::loadMore(), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show({ threadItem("a"), c.before });
        QWidget *before = screen->table.viewAt(0, 1);
        ASSERT_NE(before, nullptr);
        items[1] = c.after;
        screen->adaptor->dataSourceWithUpdated({ 1 });
        QWidget *now = screen->table.viewAt(0, 1);
        // A reload hands the row a cell anew (the old one into the reuse
        // pool first, so it may come back): a refreshed one keeps its cell
        // and shows the new item.
        if (!c.reloaded) {
            EXPECT_EQ(now, before);
            ASSERT_NE(cellAt(1), nullptr);
            if (c.after.kind() == Item::Kind::thread) {
                EXPECT_EQ(cellAt(1)->subjectText(), QStringLiteral("New"));
            }
            EXPECT_EQ(cellAt(1)->allowsSwipeActions(), c.after.kind() == Item::Kind::thread);
        }
        if (auto *cell = cellAt(1)) {
            ASSERT_TRUE(cell->item().has_value());
            EXPECT_EQ(cell->item()->identifier(), c.after.identifier());
        }
    }
    // Beyond the count, out of view, or a cell never configured: reloaded,
    // without a crash.
    show(threads(12));
    screen->adaptor->dataSourceWithUpdated({ 11, 40, -3 });
    ThreadTableCellView fresh(*stores);
    EXPECT_FALSE(fresh.item().has_value());
}

// Counts the paint events of the widgets it watches.
class PaintCount final : public QObject {
public:
    std::map<const QObject *, int> painted;
    void watch(QWidget *widget)
    {
        painted[widget] = 0;
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched];
        return false;
    }
};

TEST_F(ThreadsAdaptorTest, AnUpdateReportRepaintsOnlyTheRowsItChanges)
{
    show(threads(20));
    run(300ms);
    const int inView = int(screen->table.viewport()->height() / ThreadTableCellView::normalHeight);
    ASSERT_GE(inView, 3);
    PaintCount count;
    for (int row = 0; row < inView; ++row) {
        ASSERT_NE(screen->table.rowViewAt(row), nullptr);
        count.watch(screen->table.rowViewAt(row));
    }
    // One row in view changed, one out of view: only the changed one is laid
    // out again and painted.
    items[1] = threadItem("t1", "Renamed");
    items[15] = threadItem("t15", "Renamed too");
    screen->adaptor->dataSourceWithUpdated({ 1, 15 });
    run(300ms);
    for (int row = 0; row < inView; ++row) {
        SCOPED_TRACE(row);
        const int painted = count.painted[screen->table.rowViewAt(row)];
        if (row == 1)
            EXPECT_GT(painted, 0);
        else
            EXPECT_EQ(painted, 0);
    }

    // The refreshed row and a row scrolled in show what a table made afresh
    // over the same items shows, also after a resize.
    Screen fresh(*handed, &items, &mode, &list, &pages);
    showActive(&fresh.table);
    fresh.table.reloadData();
    run(300ms);
    auto same = [&](int row) {
        SCOPED_TRACE(row);
        ASSERT_NE(screen->table.viewAt(0, row), nullptr);
        ASSERT_NE(fresh.table.viewAt(0, row), nullptr);
        EXPECT_EQ(screen->table.viewAt(0, row)->grab().toImage(), fresh.table.viewAt(0, row)->grab().toImage());
    };
    same(1);
    // The grabs show the rows' own texts.
    EXPECT_NE(screen->table.viewAt(0, 1)->grab().toImage(), screen->table.viewAt(0, 2)->grab().toImage());
    for (QWidget *table : { static_cast<QWidget *>(&screen->table), static_cast<QWidget *>(&fresh.table) })
        table->resize(340, 500);
    run(300ms);
    same(1);
    for (KitTableView *table :
        { static_cast<KitTableView *>(&screen->table), static_cast<KitTableView *>(&fresh.table) })
        table->scrollRowToVisible(15);
    run(300ms);
    same(15);
}

// A thread with a preview and its read state, as a list reports it.
Item readStateItem(const QString &id, bool unread, int messages = 1)
{
    QJsonArray list;
    for (int i = 0; i < messages; ++i)
        list.append(QJsonObject { { "id", QStringLiteral("%1-m%2").arg(id).arg(i) }, { "read", !unread },
            { "snippet",
                QStringLiteral("A preview of %1 long enough to wrap onto its second line of the row").arg(id) } });
    return Item::thread(Thread(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" },
                            { "status", "resolved" }, { "subject", QStringLiteral("Subject of %1").arg(id) },
                            { "internal", "2024-01-01T10:00:00.000Z" }, { "messages", list } }),
        ThreadsDataSourceItemSort::Internal);
}

TEST_F(ThreadsAdaptorTest, AfterUpdatesAResizeAndAFontChangeTheTablePaintsAsAFreshOne)
{
    std::vector<Item> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(readStateItem(QStringLiteral("t%1").arg(i), i % 3 == 0, i % 4 == 1 ? 3 : 1));
    // Nothing is under the pointer in either table.
    QCursor::setPos(-500, -500);
    show(std::move(rows));
    run(300ms);
    const auto painted = [](KitTableView &table) {
        QCoreApplication::processEvents();
        return table.viewport()->grab().toImage();
    };
    // A table made afresh over the same items, at the same size and place.
    const auto freshPaint = [&] {
        Screen fresh(*handed, &items, &mode, &list, &pages);
        fresh.table.resize(screen->table.size());
        showActive(&fresh.table);
        fresh.table.reloadData();
        fresh.table.verticalScrollBar()->setValue(screen->table.verticalScrollBar()->value());
        run(300ms);
        return painted(fresh.table);
    };

    // Read-state changes refreshed in their cells (rows 0 and 1), another
    // conversation made again in view (row 2) and out of view (row 20).
    const QImage before = painted(screen->table);
    items[0] = readStateItem("t0", false);
    items[1] = readStateItem("t1", true, 3);
    items[2] = readStateItem("other", true);
    items[20] = readStateItem("other too", false, 3);
    screen->adaptor->dataSourceWithUpdated({ 0, 1, 2, 20 });
    run(300ms);
    const QImage updated = painted(screen->table);
    EXPECT_NE(updated, before);
    EXPECT_EQ(updated, freshPaint());

    screen->table.resize(340, 520);
    run(300ms);
    const QImage resized = painted(screen->table);
    EXPECT_NE(resized.size(), updated.size());
    EXPECT_EQ(resized, freshPaint());

    const QFont font = QApplication::font();
    const auto restore = qScopeGuard([font] { QApplication::setFont(font); });
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(15);
    QApplication::setFont(serif);
    run(300ms);
    const QImage refonted = painted(screen->table);
    EXPECT_NE(refonted, resized);
    EXPECT_EQ(refonted, freshPaint());

    // Another report after all that, and the row made again out of view
    // measured as it scrolls in.
    items[3] = readStateItem("t3", false);
    items[4] = readStateItem("yet another", true, 3);
    screen->adaptor->dataSourceWithUpdated({ 3, 4 });
    run(300ms);
    EXPECT_EQ(painted(screen->table), freshPaint());
    screen->table.scrollRowToVisible(20);
    run(300ms);
    ASSERT_NE(screen->table.viewAt(0, 20), nullptr);
    EXPECT_EQ(painted(screen->table), freshPaint());
}

TEST_F(ThreadsAdaptorTest, DraggedRowsCarryTheirThreadsRecords)
{
    show(threads(12));
    auto record = [](const PasteboardItem &item) {
        EXPECT_EQ(item.keys(), QStringList { ThreadsDataSourceDelegate::threadType() });
        return QJsonDocument::fromJson(item.value(ThreadsDataSourceDelegate::threadType()));
    };
    // Three rows in view: three items of their threads and three cards.
    std::unique_ptr<QMimeData> data(screen->table.mimeDataForRows({ 0, 1, 2 }));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList { KitTableView::kitRowsType() });
    std::vector<PasteboardItem> dragged = KitTableView::pasteboardItems(data.get());
    ASSERT_EQ(dragged.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QJsonDocument json = record(dragged[size_t(i)]);
        EXPECT_EQ(json.object(), makeThread(QStringLiteral("t%1").arg(i), QStringLiteral("Subject %1").arg(i)).json());
        EXPECT_EQ(Thread(json.object()).id, QStringLiteral("t%1").arg(i));
    }
    EXPECT_EQ(screen->table.draggingCells(), (std::vector<ThreadTableCellView *> { cellAt(0), cellAt(1), cellAt(2) }));
    screen->table.draggingEnded();

    // A selected row out of view gives its list thread; a row of no thread
    // gives null.
    items[11] = Item::loadMore();
    ASSERT_EQ(screen->table.viewAt(0, 10), nullptr);
    data.reset(screen->table.mimeDataForRows({ 10, 11 }));
    dragged = KitTableView::pasteboardItems(data.get());
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(Thread(record(dragged[0]).object()).id, QStringLiteral("t10"));
    EXPECT_TRUE(record(dragged[1]).isNull());
    EXPECT_EQ(dragged[1].value(ThreadsDataSourceDelegate::threadType()), QByteArray("null"));
    EXPECT_TRUE(screen->table.draggingCells().empty());

    // A plain kit table: the items, no cards.
    KitTableView plain;
    plain.resize(400, 500);
    auto adaptor = std::make_shared<ThreadsDataSourceDelegate>(
        *stores, &plain, ThreadsDataSourceDelegateType::Default, [this](qint64 row) { return items.at(size_t(row)); },
        [this] { return mode; }, [this] { return list; }, [this] { return qint64(items.size()); });
    ThreadsDataSourceDelegate::registerCells(*stores, &plain);
    plain.reloadData();
    data.reset(plain.mimeDataForRows({ 0, 1 }));
    EXPECT_EQ(KitTableView::pasteboardItems(data.get()).size(), 2u);
}

TEST_F(ThreadsAdaptorTest, HostileRowsAndAnEmptyListDoNotHurt)
{
    const QString huge = QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("\n<b>not bold</b>");
    show({ threadItem("big", huge) });
    ThreadTableCellView *cell = cellAt(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->subjectLabel()->textFormat(), Qt::PlainText);
    EXPECT_LT(cell->subjectLabel()->text().size(), 2000);
    std::unique_ptr<QMimeData> data(screen->table.mimeDataForRows({ 0 }));
    const std::vector<PasteboardItem> dragged = KitTableView::pasteboardItems(data.get());
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(
        Thread(QJsonDocument::fromJson(dragged[0].value(ThreadsDataSourceDelegate::threadType())).object()).subject,
        huge);

    // The count says 0 while the table asks for cells: none.
    items.clear();
    EXPECT_EQ(screen->adaptor->viewFor(&screen->table, 0, 0), nullptr);
    EXPECT_EQ(screen->adaptor->shouldSelectRow(&screen->table, 0), std::optional<bool>(false));
    // A report the table cannot follow ends in the safety reload.
    ExpectLog reload(QString(), QStringLiteral("reloading all rows"));
    screen->adaptor->dataSourceWithUpdated({ 0 });
    EXPECT_EQ(screen->table.numberOfRows(), 0);
}

} // namespace
} // namespace orvanta::test
