// Workers that end their stream, and paging through RecursiveSync.
#include "Base/Runtime/Worker.h"
#include "Base/Runtime/RecursiveSync.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/PublishSubject.h"
#include "Observables/SingleEmitObservable.h"

#include "Base/Dispatch/Queue.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// What one subscriber saw: "n:<size>" per value, "|" for completion, "!" and
// the description for an error.
struct Seen {
    // Kept in arrival order, so comparing the whole list also catches an event that came twice,
    // out of order or not at all.
    QStringList events;

    // The handlers capture this, so a Seen has to stay alive and in place for as long as the
    // stream can still call them.
    template<class T> Disposable subscribe(const Observable<QList<T>> &stream)
    {
        return stream.subscribe([this](const QList<T> &page) { events << QStringLiteral("n:%1").arg(page.size()); },
            [this](const Error &error) { events << "!" + error.description(); }, [this] { events << "|"; });
    }
};

struct Record {
    int id;
};

QList<Record> page(int size)
{
    QList<Record> records;
    for (int i = 0; i < size; ++i)
        records.append(Record { i });
    return records;
}

const Error pageFailure(ErrorCategory::Offline, "no connection");

} // namespace

TEST(Worker, ItsEndReachesCurrentSubscribersAndIsReplayedToLateOnes)
{
    // Each case supplies only the way of ending; the steps around it are shared, so completion and
    // failure are held to the same rules.
    const struct {
        const char *name;
        std::function<void(Worker<QList<Record>> &)> end;
        QString ending;
    } cases[] = {
        { "completed", [](auto &worker) { worker.emitCompleted(); }, "|" },
        { "failed", [](auto &worker) { worker.emitError(pageFailure); }, "!no connection" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Worker<QList<Record>> worker;
        Seen early, late;
        early.subscribe<Record>(worker);
        worker.emit(page(2));
        entry.end(worker);
        worker.emit(page(3)); // after the end: delivered to nobody
        worker.emitCompleted(); // a second ending changes nothing
        late.subscribe<Record>(worker);
        // The second page would show up as "n:3" and the second ending as another "|"; neither may
        // follow the first ending.
        EXPECT_EQ(early.events, QStringList({ "n:2", entry.ending }));
        // Only the ending is replayed. The page "n:2" went out before this subscription and is not
        // repeated.
        EXPECT_EQ(late.events, QStringList { entry.ending });
    }
}

TEST(RecursiveSync, PagesUntilTheFirstEmptyPage)
{
    const struct {
        const char *name;
        std::vector<Observable<QList<Record>>> pages;
        QStringList expected;
    } cases[] = {
        { "three pages",
            { SingleEmitObservable(page(3)), SingleEmitObservable(page(2)), SingleEmitObservable(page(0)) },
            { "n:3", "n:2", "|" } },
        { "a page after the empty one is never delivered",
            { SingleEmitObservable(page(1)), SingleEmitObservable(page(0)), SingleEmitObservable(page(4)) },
            { "n:1", "|" } },
        { "a failing page ends the worker with its error",
            { SingleEmitObservable(page(2)), ImmediateErrorObservable<QList<Record>>(pageFailure) },
            { "n:2", "!no connection" } },
        { "a page stream that completes without a page leaves it open",
            { Observable<QList<Record>>::create([](const Observer<QList<Record>> &observer) {
                // Completes without a value, so the driver's page handler never runs. The expected
                // list is empty because the end of one page stream does not count as the end of
                // the worker.
                observer.onCompleted();
                return Disposable();
            }) },
            {} },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        auto worker = std::make_shared<RecursiveSync<Record>>();
        Seen seen;
        // Index of the page stream last handed to the worker.
        std::size_t next = 0;
        // The driver: each page it takes in asks for the next one.
        const Disposable driver = worker->subscribe(
            [&](const QList<Record> &records) {
                // Runs for non-empty pages only. In "three pages", run(pages[0]) records "n:3" and
                // asks for pages[1], which records "n:2" and asks for pages[2]; that page is empty
                // and arrives as "|", not as "n:0".
                seen.events << QStringLiteral("n:%1").arg(records.size());
                // The bound keeps the index inside the list when the last stream of a case
                // delivers a page.
                if (++next < entry.pages.size())
                    worker->run(entry.pages[next]);
            },
            [&](const Error &error) { seen.events << "!" + error.description(); }, [&] { seen.events << "|"; });
        // The driver has to be subscribed by now: these streams deliver during run(), and the
        // comparison below follows without a wait.
        worker->run(entry.pages[0]);
        EXPECT_EQ(seen.events, entry.expected);
        driver.dispose();
    }
}

TEST(RecursiveSync, AFailureIsReplayedToALateSubscriber)
{
    RecursiveSync<Record> worker;
    // Fails while nobody is subscribed, so the late subscriber can learn of it only by replay.
    worker.run(ImmediateErrorObservable<QList<Record>>(pageFailure));
    Seen late;
    late.subscribe<Record>(worker);
    EXPECT_EQ(late.events, QStringList { "!no connection" });
}

TEST(RecursiveSync, AfterCancelALatePageIsNotDeliveredAndTheWorkerStaysOpen)
{
    RecursiveSync<Record> worker;
    PublishSubject<QList<Record>> slowPage;
    Seen seen;
    seen.subscribe<Record>(worker);
    // A subject emits nothing by itself, which leaves the page pending so that cancel() falls
    // between the request and its arrival.
    worker.run(slowPage.asObservable());
    worker.cancel();
    EXPECT_FALSE(slowPage.hasObservers());
    slowPage.onNext(page(5));
    EXPECT_TRUE(seen.events.isEmpty());

    worker.run(SingleEmitObservable(page(1))); // still open
    EXPECT_EQ(seen.events, QStringList { "n:1" });
}

TEST(RecursiveSync, PagesArriveOnTheThreadTheirStreamDeliversOn)
{
    auto worker = std::make_shared<RecursiveSync<Record>>();
    // Atomic because the handler writes it on the queue's thread while the test thread reads it.
    std::atomic<QThread *> pageThread = nullptr;
    std::atomic<bool> completed = false;
    const auto fromSyncQueue = [](int size) {
        return Observable<QList<Record>>::create([size](const Observer<QList<Record>> &observer) {
            // The observer is captured by value: the block runs after the subscribe function has
            // returned, when a reference to its parameter would dangle.
            Queue(Queue::Sync).queue().async([observer, size] {
                observer.onNext(page(size));
                observer.onCompleted();
            });
            return Disposable();
        });
    };
    std::atomic<int> pages = 0;
    const Disposable driver = worker->subscribe(
        [&](const QList<Record> &) {
            pageThread = QThread::currentThread();
            // The counter goes up once per delivered page. Pages 1 and 2 each ask for ten more
            // records, and page 3 asks for an empty page, which completes the worker without
            // another call here; hence the count of 3.
            worker->run(fromSyncQueue(++pages < 3 ? 10 : 0));
        },
        {}, [&] { completed = true; });
    worker->run(fromSyncQueue(10));
    ASSERT_TRUE(waitFor([&] { return completed.load(); }));
    EXPECT_EQ(pages.load(), 3);
    EXPECT_EQ(pageThread.load(), Queue(Queue::Sync).queue().thread());
    driver.dispose();
}

TEST(RecursiveSync, ReleasingTheWorkerEndsItsPageSubscriptions)
{
    // Declared outside the inner block so that it outlives the worker and can still be asked for
    // its observers afterwards.
    PublishSubject<QList<Record>> slowPage;
    {
        RecursiveSync<Record> worker;
        worker.run(slowPage.asObservable());
        EXPECT_TRUE(slowPage.hasObservers());
    }
    EXPECT_FALSE(slowPage.hasObservers());
    slowPage.onNext(page(1)); // nothing left to reach
}
