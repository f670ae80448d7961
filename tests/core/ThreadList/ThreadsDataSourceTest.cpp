// The thread list model over a real store file and a thread store that pages
// from the service double, on virtual time: first loads in the rows' order,
// paging and the load-more row, the empty inbox, and the thread store's
// events, each checked through the reports a table would get.
#include "ThreadList/ThreadsDataSource.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailSearch.h"
#include "Mail/Stores/MessageStore.h"

#include "support/IdleDraftStore.h"
#include "support/ListBoxes.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

#include <chrono>
#include <numeric>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;
using Mode = ThreadsDataSourceMode;
using Item = ThreadsDataSourceItem;

namespace {

const QDateTime newest = utc(2024, 2, 1, 10, 0, 0);

QString at(int minutesBefore)
{
    return newest.addSecs(-60 * minutesBefore).toString(Qt::ISODateWithMs);
}

// A resolved thread of acc1 sorted at `sort` minutes before the newest, its
// internal date at `internal` minutes before.
QJsonObject threadJson(const QString &id, int sort, int internal, const char *box = "inbox")
{
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", box }, { "status", "resolved" },
        { "internal", at(internal) }, { "sort", at(sort) }, { "apiId", "api-" + id },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", at(internal) } } } } };
}

Thread listedThread(const QString &id, int sort, int internal, const char *box = "inbox")
{
    return Thread(threadJson(id, sort, internal, box));
}

class ThreadsDataSourceTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "google", "email": "me@example.com",
            "mailSynced": "2024-01-01T00:00:00.000Z"}, {"id": "acc2", "type": "google", "email": "two@example.com"}]})");
        service.allow("POST", "/service/*").reply(200, "[]");
        // Every standing mailbox was paged to its end: neither the store's own
        // passes nor a list of them asks for a page.
        for (const MailBox &box :
            { MailBox(Kind::readLater), MailBox(Kind::inbox), MailBox(Kind::starred), MailBox(Kind::followUp) })
            record(box, utc(2020, 1, 1, 0, 0, 0), true);
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = [](ThreadStore &, const std::vector<Thread> &) {},
        });
    }
    void TearDown() override
    {
        list.reset();
        threads->dispose();
        ASSERT_TRUE(drain(Queue::Sync));
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    static void record(const MailBox &box, std::optional<QDateTime> from, bool done = false)
    {
        APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(box), {}, from, done));
    }
    static void store(const std::vector<Thread> &list) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(list)); }

    // A list made empty and watched, then shown the mode.
    void show(const Mode &mode, bool enableInboxZero = false)
    {
        list = ThreadsDataSource::create(Mode::of(Mode::Kind::none), delegate, enableInboxZero,
            { .threads = threads, .drafts = idleDrafts.get(), .search = nullptr });
        delegate->watch(list);
        list->set(mode);
    }

    // Events reach the list on the main thread: inline when nothing waits
    // there, else posted behind what waits.
    static void settle() { QCoreApplication::processEvents(); }

    QStringList rows() const
    {
        QStringList keys;
        for (const Item &item : *list)
            keys << item.identifier();
        return keys;
    }

    std::shared_ptr<ThreadStore> threads;
    // The lists follow a draft store whose engine runs no pass.
    std::shared_ptr<DraftStore> idleDrafts = idleDraftStore();
    std::shared_ptr<RecordingDataSourceDelegate<ThreadsDataSource>> delegate
        = std::make_shared<RecordingDataSourceDelegate<ThreadsDataSource>>();
    std::shared_ptr<ThreadsDataSource> list;
};

ListReport inserted(std::vector<qint64> positions)
{
    return { ReportKind::Inserted, std::move(positions) };
}
ListReport updated(std::vector<qint64> positions)
{
    return { ReportKind::Updated, std::move(positions) };
}
ListReport removed(std::vector<qint64> positions)
{
    return { ReportKind::Removed, std::move(positions) };
}

} // namespace

TEST_F(ThreadsDataSourceTest, AFirstLoadGoesInInOneBatchInTheRowsOrder)
{
    // The store hands the archive over by sort date; its rows go by internal
    // date, the other way round.
    store({ listedThread("a", 0, 30, "archive"), listedThread("b", 10, 0, "archive"),
        listedThread("c", 20, 10, "archive") });
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), true);

    show(Mode::mail(MailBox(Kind::archive, "acc1")));
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
    EXPECT_EQ(rows(), QStringList({ "thread-b", "thread-c", "thread-a" }));
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { inserted({ 0, 1, 2 }), updated({}) }));

    // A later row finds its place among them by bisection.
    threads->emit(ThreadStore::StoreAction::single(listedThread("d", 40, 5, "archive")));
    settle();
    EXPECT_EQ(rows(), QStringList({ "thread-b", "thread-d", "thread-c", "thread-a" }));
    EXPECT_EQ(delegate->takeReports(), std::vector<ListReport> { inserted({ 1 }) });
}

// A box of 5,000 stored threads paged to its end, two threads at each sort
// date (stored in id order), thread i at i / 2 minutes before the newest.
constexpr int bigBox = 5000;
void storeBigBox()
{
    std::vector<Thread> box;
    for (int i = 0; i < bigBox; ++i)
        box.push_back(listedThread(QStringLiteral("b%1").arg(i), i / 2, i / 2));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(box));
    APIQueryStore::instance().save(
        APIQuery(ThreadStore::queryId(MailBox(Kind::inbox, "acc1")), {}, utc(2020, 1, 1, 0, 0, 0), true));
}

TEST_F(ThreadsDataSourceTest, ABigBoxShowsItsNewestScreenfulFirstAndEndsAsAOneBatchLoad)
{
    storeBigBox();
    const Mode inbox = Mode::mail(MailBox(Kind::inbox, "acc1"));

    // The same box loaded in one batch: what the list must end with.
    list = ThreadsDataSource::create(Mode::of(Mode::Kind::none), delegate, false,
        { .threads = threads, .drafts = idleDrafts.get(), .search = nullptr });
    list->setFirstBatch(bigBox + 1);
    delegate->watch(list);
    list->set(inbox);
    ASSERT_TRUE(waitFor([&] { return list->count() == bigBox; }));
    std::vector<qint64> all(bigBox);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { inserted(all), updated({}) }));
    const QStringList oneBatch = rows();

    const auto batched = std::make_shared<RecordingDataSourceDelegate<ThreadsDataSource>>();
    list = ThreadsDataSource::create(Mode::of(Mode::Kind::none), batched, false,
        { .threads = threads, .drafts = idleDrafts.get(), .search = nullptr });
    list->setFirstBatch(13);
    batched->watch(list);
    list->set(inbox);
    // The newest screenful is in once set() returns, in the rows' order; a
    // tie of sort dates straddles its end.
    ASSERT_EQ(list->count(), 13);
    EXPECT_EQ(rows(), oneBatch.mid(0, 13));
    EXPECT_EQ(batched->takeReports(),
        (std::vector<ListReport> { inserted({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), updated({}) }));

    // The rest comes in later batches, each appended after the rows shown.
    ASSERT_TRUE(waitFor([&] { return list->count() == bigBox; }));
    settle();
    EXPECT_EQ(rows(), oneBatch);
    const std::vector<ListReport> later = batched->takeReports();
    ASSERT_GE(later.size(), 2u);
    qint64 next = 13;
    for (const ListReport &report : later) {
        if (report.kind == ReportKind::Updated) {
            EXPECT_TRUE(report.positions.empty());
            continue;
        }
        ASSERT_EQ(report.kind, ReportKind::Inserted);
        ASSERT_FALSE(report.positions.empty());
        ASSERT_LE(report.positions.size(), std::size_t(ThreadsDataSource::restBatch));
        for (const qint64 position : report.positions)
            EXPECT_EQ(position, next++);
    }
    EXPECT_EQ(next, bigBox);
}

TEST_F(ThreadsDataSourceTest, AThreadChangedWhileABigBoxLoadsKeepsTheEventsForm)
{
    storeBigBox();
    show(Mode::mail(MailBox(Kind::inbox, "acc1")));
    ASSERT_EQ(list->count(), ThreadsDataSource::defaultFirstBatch);
    // Changed before the batches holding them come: the store's rows read
    // before the change must not bring them back.
    const Thread gone = listedThread("b4000", 2000, 2000);
    Thread moved = listedThread("b4100", 2050, 2050);
    Thread newer = moved;
    newer.sortDate = newest.addSecs(60);
    using Action = ThreadStore::StoreAction;
    threads->emit(Action::deleted(gone));
    threads->emit(Action::updated(moved, newer));
    ASSERT_TRUE(waitFor([&] { return list->count() == bigBox - 1; }));
    settle();
    EXPECT_FALSE(list->position("thread-b4000"));
    EXPECT_EQ(list->position("thread-b4100"), 0);
    EXPECT_EQ((*list)[0].threadValue()->sortDate, newer.sortDate);
    EXPECT_EQ(list->count(), bigBox - 1);
}

TEST_F(ThreadsDataSourceTest, SwitchingBoxesWhileABigBoxLoadsEndsItsReadAndShowsTheNewBoxAlone)
{
    storeBigBox();
    store({ listedThread("a", 0, 0, "archive"), listedThread("b", 10, 10, "archive") });
    record(MailBox(Kind::archive), utc(2020, 1, 1, 0, 0, 0), true);
    show(Mode::mail(MailBox(Kind::inbox, "acc1")));
    ASSERT_EQ(list->count(), ThreadsDataSource::defaultFirstBatch);
    ASSERT_TRUE(list->isLoadingRest());
    // Left while the rest of the inbox comes in, after its first later batch.
    ASSERT_TRUE(waitFor([&] { return list->count() > ThreadsDataSource::defaultFirstBatch; }));
    const qint64 shownCount = list->count();
    delegate->takeReports();

    list->set(Mode::mail(MailBox(Kind::archive, "acc1")));
    EXPECT_FALSE(list->isLoadingRest());
    ASSERT_EQ(rows(), QStringList({ "thread-a", "thread-b" }));
    std::vector<qint64> shown(static_cast<std::size_t>(shownCount));
    std::iota(shown.begin(), shown.end(), 0);
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { removed(shown), inserted({ 0, 1 }), updated({}) }));

    // None of the inbox's later batches reaches the list.
    for (int i = 0; i < 50; ++i)
        settle();
    EXPECT_EQ(rows(), QStringList({ "thread-a", "thread-b" }));
    EXPECT_EQ(delegate->takeReports(), std::vector<ListReport> {});
}

TEST_F(ThreadsDataSourceTest, AFullPageOffersTheNextAndAShortOneAsksForItAtOnceAndThenOffersMore)
{
    const MailBox inbox(Kind::inbox, "acc1");
    std::vector<Thread> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(listedThread(QStringLiteral("t%1").arg(i), i, i));
    store(twenty);
    record(inbox, Thread(threadJson("t19", 19, 19)).sortDate);

    show(Mode::mail(inbox));
    ASSERT_TRUE(waitFor([&] { return list->count() == 21; }));
    EXPECT_EQ(rows().last(), "loadMore");
    EXPECT_EQ(service.requestCount(), 0) << "a full page asks for nothing";

    // With nineteen the next page is asked for at once; a full page answers,
    // so older mail is left and the load-more row stands after the page.
    ASSERT_TRUE(Cache::sharedInstance().delete_(twenty[0].singleQuery()));
    QJsonArray older;
    for (int i = 0; i < 20; ++i)
        older.append(threadJson(QStringLiteral("old%1").arg(i), 30 + i, 30 + i));
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=" + at(19).toUtf8())
        .reply(200, QJsonValue(older));
    list->set(Mode::mail(inbox));
    EXPECT_FALSE(rows().contains("loadMore")) << "no row while the page is on its way";
    ASSERT_TRUE(waitFor([&] { return rows().contains("loadMore"); }));
    EXPECT_EQ(list->count(), 40);
    EXPECT_EQ(rows().first(), "thread-t1");
    EXPECT_EQ(rows().at(38), "thread-old19");
    EXPECT_EQ(rows().last(), "loadMore");
    EXPECT_FALSE(ThreadsDataSourceMode::mail(inbox)
                     .apiQuery([](const QString &id) { return APIQueryStore::instance().fetch(id); })
                     ->done);
    ASSERT_TRUE(service.verify());
}

TEST_F(ThreadsDataSourceTest, ADoneMailboxShowsNoLoadMoreAndAPageThatEndsTheMailboxTakesItOut)
{
    const MailBox archive(Kind::archive, "acc1");
    std::vector<Thread> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(listedThread(QStringLiteral("t%1").arg(i), i, i, "archive"));
    store(twenty);
    record(MailBox(Kind::archive), Thread(threadJson("t19", 19, 19)).sortDate, true);
    show(Mode::mail(archive));
    ASSERT_TRUE(waitFor([&] { return list->count() == 20; }));
    EXPECT_FALSE(rows().contains("loadMore"));

    // Not done: the row stands last; a short page ends the mailbox and the
    // row goes. The page's thread is stored already, older than the range.
    store({ listedThread("old", 40, 40, "archive") });
    record(MailBox(Kind::archive), Thread(threadJson("t19", 19, 19)).sortDate, false);
    list->set(Mode::mail(archive));
    ASSERT_TRUE(waitFor([&] { return list->count() == 21; }));
    EXPECT_EQ(rows().last(), "loadMore");
    service.expect("GET", "/service/v2/threads?box=archive&account=acc1&from=" + at(19).toUtf8())
        .reply(200, QJsonValue(QJsonArray { threadJson("old", 40, 40, "archive") }));
    list->nextPage();
    ASSERT_TRUE(waitFor([&] { return rows().contains("thread-old"); }));
    EXPECT_FALSE(rows().contains("loadMore"));
    EXPECT_EQ(rows().last(), "thread-old");
}

TEST_F(ThreadsDataSourceTest, ANextPagesNewThreadsReachEveryListOfTheirBoxInOrderWithTheLoadMoreRowLast)
{
    const MailBox inbox(Kind::inbox, "acc1");
    std::vector<Thread> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(listedThread(QStringLiteral("t%1").arg(i), i, i));
    store(twenty);
    record(inbox, twenty.back().sortDate);
    show(Mode::mail(inbox));
    ASSERT_TRUE(waitFor([&] { return list->count() == 21; }));
    ASSERT_EQ(rows().last(), "loadMore");

    // Lists made before the page: the inbox of every account hears of the
    // page's threads too, the archive of none of them.
    const auto other = std::make_shared<RecordingDataSourceDelegate<ThreadsDataSource>>();
    const std::shared_ptr<ThreadsDataSource> everyInbox = ThreadsDataSource::create(Mode::of(Mode::Kind::none), other,
        false, { .threads = threads, .drafts = idleDrafts.get(), .search = nullptr });
    other->watch(everyInbox);
    record(MailBox(Kind::archive), utc(2020, 1, 1, 0, 0, 0), true);
    const std::shared_ptr<ThreadsDataSource> archive = ThreadsDataSource::create(Mode::mail(MailBox(Kind::archive)), {},
        false, { .threads = threads, .drafts = idleDrafts.get(), .search = nullptr });
    everyInbox->set(Mode::mail(MailBox(Kind::inbox)));
    ASSERT_TRUE(waitFor([&] { return everyInbox->count() == 20; }));

    // A full page of new threads, handed over newest first but one of them
    // still without its content: that one waits for its mail provider. One
    // thread of the page is known already.
    QJsonArray older;
    for (int i = 0; i < 20; ++i) {
        QJsonObject json = threadJson(QStringLiteral("old%1").arg(i), 30 + i, 30 + i);
        if (i == 7)
            json.insert("status", "meta");
        older.append(json);
    }
    older.replace(3, threadJson("t19", 19, 19));
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=" + at(19).toUtf8())
        .reply(200, QJsonValue(older));
    list->nextPage();
    ASSERT_TRUE(waitFor([&] { return list->count() == 39; }));
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("thread-t%1").arg(i);
    for (int i = 0; i < 20; ++i) {
        if (i != 3 && i != 7)
            expected << QStringLiteral("thread-old%1").arg(i);
    }
    EXPECT_EQ(rows(), expected + QStringList { "loadMore" });
    ASSERT_TRUE(waitFor([&] { return everyInbox->count() == 38; }));
    QStringList everyRows;
    for (const Item &item : *everyInbox)
        everyRows << item.identifier();
    EXPECT_EQ(everyRows, expected);
    EXPECT_EQ(archive->count(), 0);
    ASSERT_TRUE(service.verify());

    // A short page is the last: its threads go in and the load-more row goes.
    QJsonArray last;
    for (int i = 0; i < 3; ++i)
        last.append(threadJson(QStringLiteral("last%1").arg(i), 60 + i, 60 + i));
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=" + at(49).toUtf8())
        .reply(200, QJsonValue(last));
    list->nextPage();
    ASSERT_TRUE(waitFor([&] { return !rows().contains("loadMore"); }));
    EXPECT_EQ(rows(), expected + QStringList({ "thread-last0", "thread-last1", "thread-last2" }));
    ASSERT_TRUE(service.verify());
}

// A page the main thread handles only after the store has read the next one
// (the last) judges by the record as it left it: the load-more row stays
// until the last page's own threads are in.
TEST_F(ThreadsDataSourceTest, APageHandledLateKeepsTheLoadMoreRowUntilTheLastPagesThreadsAreIn)
{
    const MailBox inbox(Kind::inbox, "acc1");
    std::vector<Thread> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(listedThread(QStringLiteral("t%1").arg(i), i, i));
    store(twenty);
    record(inbox, twenty.back().sortDate);
    show(Mode::mail(inbox));
    ASSERT_TRUE(waitFor([&] { return list->count() == 21; }));

    // Polls the store's record on its own queue without running the main
    // loop, so nothing the pages post reaches the list meanwhile.
    const auto holdMainUntil = [&](const std::function<bool(const APIQuery &)> &reached) {
        const auto deadline = std::chrono::steady_clock::now() + eventDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            bool done = false;
            Queue(Queue::Sync).queue().sync([&] {
                const std::optional<APIQuery> stored = threads->queries().fetch(ThreadStore::queryId(inbox));
                done = stored && reached(*stored);
            });
            if (done)
                return true;
            std::this_thread::yield();
        }
        return false;
    };

    QJsonArray full;
    for (int i = 0; i < 20; ++i)
        full.append(threadJson(QStringLiteral("old%1").arg(i), 30 + i, 30 + i));
    QJsonArray last;
    for (int i = 0; i < 3; ++i)
        last.append(threadJson(QStringLiteral("last%1").arg(i), 60 + i, 60 + i));
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=" + at(19).toUtf8())
        .reply(200, QJsonValue(full));
    service.expect("GET", "/service/v2/threads?box=inbox&account=acc1&from=" + at(49).toUtf8())
        .reply(200, QJsonValue(last));
    const QDateTime fullEnd = Thread(threadJson("old19", 49, 49)).sortDate;
    list->nextPage();
    ASSERT_TRUE(holdMainUntil([&](const APIQuery &stored) { return stored.from == fullEnd; }));
    list->nextPage();
    ASSERT_TRUE(holdMainUntil([](const APIQuery &stored) { return stored.done; }));

    ASSERT_TRUE(waitFor([&] { return !rows().contains("loadMore"); }));
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("thread-t%1").arg(i);
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("thread-old%1").arg(i);
    for (int i = 0; i < 3; ++i)
        expected << QStringLiteral("thread-last%1").arg(i);
    EXPECT_EQ(rows(), expected);
    // The row went once the last threads were in, below them.
    const std::vector<ListReport> reports = delegate->takeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), removed({ 43 }));
    ASSERT_TRUE(service.verify());
}

TEST_F(ThreadsDataSourceTest, AFirstPageOfNewThreadsFromTheServiceGoesInInOneBatch)
{
    // The archive was never paged: its first page comes from the service,
    // all of it new, handed over by sort date while the rows go by internal.
    service.expect("GET", "/service/v2/threads?box=archive&account=acc1")
        .reply(200,
            QJsonValue(QJsonArray { threadJson("a", 0, 30, "archive"), threadJson("b", 10, 0, "archive"),
                threadJson("c", 20, 10, "archive") }));
    show(Mode::mail(MailBox(Kind::archive, "acc1")));
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
    settle();
    EXPECT_EQ(rows(), QStringList({ "thread-b", "thread-c", "thread-a" }));
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { inserted({ 0, 1, 2 }), updated({}) }));
    ASSERT_TRUE(service.verify());
}

TEST_F(ThreadsDataSourceTest, ASentListShowsTheNewThreadsOfItsPagesThoughTheyLieInAnotherBox)
{
    // Sent threads lie in the archive, which was never paged: no list of
    // their own box is told of them, so the list that asked must show them.
    const auto sentThread = [](const QString &id, int sort) {
        QJsonObject json = threadJson(id, sort, sort, "archive");
        json.insert("lastSent", at(sort));
        json.insert(
            "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", at(sort) }, { "sent", true } } });
        return json;
    };
    QJsonArray first;
    for (int i = 0; i < ThreadStore::FetchLimit; ++i)
        first.append(sentThread(QStringLiteral("s%1").arg(i), i));
    // One of them was stored before: the page gives its stored form, in place.
    store({ Thread(sentThread("s1", 1)) });
    service.expect("GET", "/service/v2/threads?sent=true").reply(200, QJsonValue(first));
    show(Mode::mail(MailBox(Kind::sent)));
    ASSERT_TRUE(waitFor([&] { return list->count() == ThreadStore::FetchLimit + 1; }));
    settle();
    QStringList expected;
    for (int i = 0; i < ThreadStore::FetchLimit; ++i)
        expected << QStringLiteral("thread-s%1").arg(i);
    EXPECT_EQ(rows(), expected + QStringList { "loadMore" });
    ASSERT_TRUE(service.verify());

    // The next page's new threads come in too, with the load-more row gone
    // once the mailbox is done.
    service.expect("GET", "/service/v2/threads?sent=true&from=" + at(ThreadStore::FetchLimit - 1).toUtf8())
        .reply(200, QJsonValue(QJsonArray { sentThread("older", ThreadStore::FetchLimit + 5) }));
    list->nextPage();
    ASSERT_TRUE(
        waitFor([&] { return list->count() == ThreadStore::FetchLimit + 1 && rows().last() == "thread-older"; }));
    ASSERT_TRUE(service.verify());
}

TEST_F(ThreadsDataSourceTest, APageDroppedWhileOnItsWayNeverReachesTheList)
{
    const MailBox archive(Kind::archive, "acc1");
    // The pages' threads are stored already, older than the loaded range.
    const int days = 60 * 24;
    store({ listedThread("kept", 0, 0, "archive"), listedThread("late", 90 * days, 90 * days, "archive"),
        listedThread("other", 100 * days, 100 * days, "archive") });
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), false);

    // One stored thread: the next page is asked for at once.
    ServiceExpectation late
        = service.expect("GET", "/service/v2/threads?box=archive&account=acc1&from=2024-01-01T00:00:00.000Z")
              .reply(HttpReply::json(200, QJsonArray { threadJson("late", 90 * days, 90 * days, "archive") }))
              .held();
    show(Mode::mail(archive));
    ASSERT_TRUE(waitFor([&] { return service.requestCount() == 1; }));
    EXPECT_EQ(rows(), QStringList { "thread-kept" });
    list->clearFetches();
    late.release();

    // A page asked for afterwards arrives; the dropped one, answered before
    // it, would have by then.
    record(MailBox(Kind::archive), utc(2023, 12, 1, 0, 0, 0), false);
    service.expect("GET", "/service/v2/threads?box=archive&account=acc1&from=2023-12-01T00:00:00.000Z")
        .reply(200, QJsonValue(QJsonArray { threadJson("other", 100 * days, 100 * days, "archive") }));
    list->nextPage();
    ASSERT_TRUE(waitFor([&] { return rows().contains("thread-other"); }));
    EXPECT_EQ(rows(), QStringList({ "thread-kept", "thread-other" }));
}

TEST_F(ThreadsDataSourceTest, TheEmptyInboxShowsUntilTheFirstThreadArrives)
{
    record(MailBox(Kind::inbox, "acc1"), utc(2024, 1, 1, 0, 0, 0), true);
    record(MailBox(Kind::inbox, "acc2"), utc(2024, 1, 1, 0, 0, 0), true);
    const struct {
        const char *name;
        Mode mode;
        bool enabled;
        bool shown;
    } cases[] = {
        { "every account's inbox", Mode::mail(MailBox(Kind::inbox)), true, true },
        { "not enabled", Mode::mail(MailBox(Kind::inbox)), false, false },
        { "filtered", Mode::mail(MailBox(Kind::inbox), { ThreadsDataSourceModeFilter::unread }), true, false },
        { "another mailbox", Mode::mail(MailBox(Kind::archive)), true, false },
        { "an account still in its first sync", Mode::mail(MailBox(Kind::inbox, "acc2")), true, true },
        { "an account synced", Mode::mail(MailBox(Kind::inbox, "acc1")), true, false },
        { "an account the user does not have", Mode::mail(MailBox(Kind::inbox, "acc9")), true, false },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        if (!MailBox(Kind::inbox).contains(*entry.mode.mailbox) || entry.mode.mailbox->accountId() == "acc9")
            record(*entry.mode.mailbox, utc(2024, 1, 1, 0, 0, 0), true);
        show(entry.mode, entry.enabled);
        ASSERT_TRUE(drain(Queue::Sync));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(), entry.shown ? QStringList { "inboxZero" } : QStringList());
    }

    show(Mode::mail(MailBox(Kind::inbox)), true);
    delegate->takeReports();
    threads->emit(ThreadStore::StoreAction::single(listedThread("t1", 0, 0)));
    settle();
    EXPECT_EQ(rows(), QStringList { "thread-t1" });
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { removed({ 0 }), inserted({ 0 }) }));
}

TEST_F(ThreadsDataSourceTest, ThreadStoreEventsChangeTheRowsOfTheModeTheyConcern)
{
    record(MailBox(Kind::inbox, "acc1"), utc(2024, 1, 1, 0, 0, 0), true);
    record(MailBox(Kind::followUp), utc(2024, 1, 1, 0, 0, 0), true);
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), true);
    const Thread shown = listedThread("t1", 5, 5);
    Thread read = shown;
    read.messages[0].read = true;
    Thread archived = shown;
    archived.box = Box::archive;
    Thread stale = listedThread("t2", 1, 1);
    stale.status = ThreadStatus::stale;
    Thread waiting = shown;
    waiting.waiting = ThreadWaiting(QJsonObject { { "when", at(0) }, { "type", "noReply" } });
    const Thread otherAccount(QJsonObject { { "id", "t3" }, { "account", "acc2" }, { "box", "inbox" },
        { "status", "resolved" }, { "sort", at(0) }, { "internal", at(0) } });

    using Action = ThreadStore::StoreAction;
    const Mode unreadInbox = Mode::mail(MailBox(Kind::inbox, "acc1"), { ThreadsDataSourceModeFilter::unread });
    const Mode archive = Mode::mail(MailBox(Kind::archive, "acc1"));
    const Mode followUp = Mode::mail(MailBox(Kind::followUp));
    const struct {
        const char *name;
        Mode mode;
        std::vector<Thread> before; // the list's rows, put in by batch events
        Action action;
        QStringList rows;
    } cases[] = {
        { "a stale single changes nothing", unreadInbox, {}, Action::single(stale), {} },
        { "a resolved single goes in", unreadInbox, {}, Action::single(listedThread("t2", 1, 1)), { "thread-t2" } },
        { "a batch never removes", archive, { archived }, Action::batch({ shown }), { "thread-t1" } },
        { "a batch of another account's thread", unreadInbox, {}, Action::batch({ otherAccount }), {} },
        { "read in an unread list stays", unreadInbox, { shown }, Action::updated(shown, read), { "thread-t1" } },
        { "moved out of the inbox", unreadInbox, { shown }, Action::updated(shown, archived), {} },
        { "moved into the archive", archive, {}, Action::updated(shown, archived), { "thread-t1" } },
        { "a reminder cleared in follow-up", followUp, { waiting }, Action::updated(waiting, shown), {} },
        { "a reminder set in the inbox", unreadInbox, { shown }, Action::updated(shown, waiting), { "thread-t1" } },
        { "deleted", unreadInbox, { shown }, Action::deleted(shown), {} },
        { "deleted, not held", archive, {}, Action::deleted(shown), {} },
        { "a pass that finished", unreadInbox, { shown }, Action::completed(ThreadStoreAction::syncFinished),
            { "thread-t1" } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        show(entry.mode);
        ASSERT_TRUE(waitFor([&] { return list->isEmpty(); }));
        if (!entry.before.empty())
            threads->emit(Action::batch(entry.before));
        threads->emit(entry.action);
        settle();
        EXPECT_EQ(rows(), entry.rows);
    }
}

TEST_F(ThreadsDataSourceTest, ASignOutDropsTheLoadOnItsWay)
{
    const MailBox archive(Kind::archive, "acc1");
    const int days = 60 * 24;
    store({ listedThread("kept", 0, 0, "archive") });
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), false);
    // One stored thread: the next page is asked for at once, and held.
    ServiceExpectation late
        = service.expect("GET", "/service/v2/threads?box=archive&account=acc1&from=2024-01-01T00:00:00.000Z")
              .reply(HttpReply::json(200, QJsonArray { threadJson("late", 90 * days, 90 * days, "archive") }))
              .held();
    show(Mode::mail(archive));
    ASSERT_TRUE(waitFor([&] { return service.requestCount() == 1; }));

    // The sign-out begins before the service ends the session: the request
    // is given up, its answer never asked for.
    Session::instance().announceSigningOut();
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    late.release();
    ASSERT_TRUE(drain(Queue::Sync));
    settle();
    EXPECT_EQ(rows(), QStringList { "thread-kept" });
    EXPECT_EQ(list->mode().kind, Mode::Kind::mail);
}

TEST_F(ThreadsDataSourceTest, AClearedThreadStoreReloadsTheList)
{
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), true);
    store({ listedThread("a", 0, 0, "archive") });
    show(Mode::mail(MailBox(Kind::archive)));
    ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
    threads->emit(ThreadStore::StoreAction::batch({ listedThread("b", 5, 5, "archive") }));
    settle();
    ASSERT_EQ(list->count(), 2);
    delegate->takeReports();

    threads->emit(ThreadStore::StoreAction::completed(ThreadStoreAction::cleared));
    ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
    EXPECT_EQ(rows(), QStringList { "thread-a" });
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { removed({ 0, 1 }), inserted({ 0 }), updated({}) }));
}

TEST_F(ThreadsDataSourceTest, AStoreClearedAtSignOutLeavesTheListEmptyAndAsksNothing)
{
    record(MailBox(Kind::archive), utc(2024, 1, 1, 0, 0, 0), true);
    store({ listedThread("a", 0, 0, "archive") });
    show(Mode::mail(MailBox(Kind::archive)));
    ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
    delegate->takeReports();
    const int asked = service.requestCount();

    // The sign-out's reset: nobody is signed in when the store is cleared.
    signIn(nullptr);
    threads->emit(ThreadStore::StoreAction::completed(ThreadStoreAction::cleared));
    settle();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->mode().kind, Mode::Kind::none);
    EXPECT_EQ(delegate->takeReports(), std::vector<ListReport> { removed({ 0 }) });
    EXPECT_EQ(service.requestCount(), asked);
}

namespace {

class ThreadsDataSourceDraftsTest : public ThreadsDataSourceTest {
protected:
    void showDrafts(const Mode &mode)
    {
        list = ThreadsDataSource::create(
            Mode::of(Mode::Kind::none), delegate, false, { .threads = threads, .drafts = &drafts, .search = nullptr });
        delegate->watch(list);
        list->set(mode);
    }

    static Draft draft(const QString &id, DraftStatus status, int createdHour, int updatedHour)
    {
        Draft draft;
        draft.id = id;
        draft.status = status;
        draft.createdDate = utc(2024, 3, 1, createdHour, 0, 0);
        draft.updatedDate = utc(2024, 3, 1, updatedHour, 0, 0);
        return draft;
    }

    std::shared_ptr<DraftStore> draftStore = idleDraftStore();
    DraftStore &drafts = *draftStore;
};

} // namespace

TEST_F(ThreadsDataSourceDraftsTest, DraftsLoadInTheirOrderAndFollowTheDraftStore)
{
    // Changed last is made first: the store's order is not the rows'.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(
        std::vector<Draft> { draft("a", DraftStatus::Draft, 1, 9), draft("b", DraftStatus::Failed, 5, 6),
            draft("c", DraftStatus::Draft, 3, 4), draft("later", DraftStatus::Scheduled, 2, 2) }));
    showDrafts(Mode::of(Mode::Kind::drafts));
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
    EXPECT_EQ(rows(), QStringList({ "draft-b", "draft-c", "draft-a" }));
    EXPECT_EQ(delegate->takeReports(), (std::vector<ListReport> { inserted({ 0, 1, 2 }), updated({}) }));

    using Action = DraftStore::StoreAction;
    const Draft failed = draft("c", DraftStatus::Failed, 3, 10);
    const Draft scheduled = draft("d", DraftStatus::Scheduled, 7, 7);
    drafts.emit(Action::updated(failed)); // a failed send stays with the drafts
    drafts.emit(Action::created(draft("e", DraftStatus::Draft, 8, 8)));
    drafts.emit(Action::created(scheduled));
    drafts.emit(Action::updated(draft("a", DraftStatus::Scheduled, 1, 11)));
    settle();
    EXPECT_EQ(rows(), QStringList({ "draft-e", "draft-b", "draft-c" }));
    drafts.emit(Action::completed(DraftStoreAction::sent(failed, Message(), false)));
    drafts.emit(Action::deleted(draft("e", DraftStatus::Draft, 8, 8)));
    settle();
    EXPECT_EQ(rows(), QStringList { "draft-b" });
    drafts.emit(Action::cleared());
    settle();
    EXPECT_TRUE(rows().isEmpty());

    // The send-later list takes what the drafts list lets go, and no thread.
    showDrafts(Mode::of(Mode::Kind::sendLater));
    ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
    EXPECT_EQ(rows(), QStringList { "draft-later" });
    drafts.emit(Action::created(scheduled));
    threads->emit(ThreadStore::StoreAction::single(listedThread("t1", 0, 0)));
    settle();
    EXPECT_EQ(rows(), QStringList({ "draft-d", "draft-later" }));
}

TEST_F(ThreadsDataSourceTest, AContactsListShowsTheThreadsOrFilesExchangedWithIt)
{
    QJsonObject withAnn = threadJson("ann1", 0, 10, "archive");
    withAnn["messages"] = QJsonArray { QJsonObject { { "id", "m1" }, { "internal", at(10) },
        { "from", "Ann <Ann@Example.com>" }, { "to", QJsonArray { "me@example.com" } },
        { "attachments",
            QJsonArray { QJsonObject { { "id", "f1" }, { "filename", "report.pdf" } },
                QJsonObject { { "id", "f2" }, { "filename", "invite.ics" } } } } } };
    QJsonObject other = threadJson("bob1", 0, 5);
    other["messages"]
        = QJsonArray { QJsonObject { { "id", "m2" }, { "internal", at(5) }, { "from", "bob@example.com" } } };
    store({ Thread(withAnn), Thread(other) });

    // The load-more row and the stored threads (published by the thread
    // store) come on their own ways.
    show(Mode::interactions(QStringLiteral("ann@example.com"), false));
    ASSERT_TRUE(waitFor([&] {
        return rows() == QStringList({ "thread-ann1", "loadMore" });
    })) << rows().join(' ').toStdString();
    // An empty next page ends the list.
    service.expect("GET", "/service/v2/threads?email=ann%40example.com").reply(200, "[]");
    list->nextPage();
    ASSERT_TRUE(waitFor([&] { return !rows().contains("loadMore"); }));
    EXPECT_EQ(rows(), QStringList { "thread-ann1" });
    ASSERT_TRUE(service.verify());

    Contact ann;
    ann.email = QStringLiteral("ann@example.com");
    ASSERT_EQ(threads->fetchAttachments(ann).size(), 1u);
    show(Mode::interactions(QStringLiteral("ann@example.com"), true));
    ASSERT_TRUE(waitFor([&] { return !list->isEmpty(); }));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ((*list)[0].kind(), Item::Kind::attachment);
    EXPECT_EQ((*list)[0].attachmentValue()->name, "report.pdf");
    threads->emit(ThreadStore::StoreAction::batch({ Thread(withAnn) }));
    settle();
    EXPECT_EQ(list->count(), 1) << "a list of files takes no thread";

    show(Mode::interactions(std::nullopt, false));
    list->nextPage();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ThreadsDataSourceTest, SearchResultsGoInWhereTheyBelongInTheModeTheListHasWhenTheyCome)
{
    const std::shared_ptr<MailSearch> search
        = MailSearch::create({ .threads = threads, .messageStore = &MessageStore::instance() });
    list = ThreadsDataSource::create(Mode::of(Mode::Kind::none), delegate, false,
        { .threads = threads, .drafts = idleDrafts.get(), .search = search });
    delegate->watch(list);
    list->set(Mode::search(QString(), MailBox(Kind::inbox, "acc1")));
    EXPECT_EQ(search->mailbox(), MailBox(Kind::inbox, "acc1"));
    EXPECT_TRUE(search->query().isEmpty());
    EXPECT_TRUE(rows().isEmpty()) << "an empty text loads nothing";

    list->set(Mode::search(QStringLiteral("invoice")));
    EXPECT_EQ(search->query(), "invoice");
    Thread found = listedThread("s1", 0, 50);
    found.lastQuery = QStringLiteral("invoice");
    Thread trashed = found;
    trashed.id = QStringLiteral("s2");
    trashed.box = Box::trash;
    Thread older = found;
    older.id = QStringLiteral("s3");
    older.internalDate = older.internalDate.addDays(-1);
    search->emit(MailSearchAction::batch({ older, found, trashed, listedThread("s4", 0, 0) }));
    settle();
    EXPECT_EQ(rows(), QStringList({ "thread-s1", "thread-s3" })) << "by internal date; never the trash";

    // A result that comes after a switch to a mailbox goes in if it belongs
    // there, by internal date whatever the mailbox's order.
    record(MailBox(Kind::inbox, "acc1"), utc(2024, 1, 1, 0, 0, 0), true);
    list->set(Mode::mail(MailBox(Kind::inbox, "acc1")));
    settle();
    search->emit(MailSearchAction::batch({ found, listedThread("s5", 0, 0, "archive") }));
    settle();
    ASSERT_EQ(rows(), QStringList { "thread-s1" });
    EXPECT_EQ((*list)[0].sort(), ThreadsDataSourceItemSort::Internal);
}
