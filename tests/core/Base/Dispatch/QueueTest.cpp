// Named work queues: identity, names, serial execution, the lock queue, and
// Qt objects living on a queue.
#include "Base/Dispatch/Queue.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include "SupportingFiles/SystemLog.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Checks the named work queues: their table of names, the threads they run on, order and
// exclusion, the lock queue, and refusal after a stop. Several tests walk queueCases; others hand
// blocks to one queue with sync() or async() and wait through drain(), waitFor() or the sync()
// call itself before reading what the blocks wrote. The queues belong to the whole process, and
// the last test stops them all, so a test that needs a running queue must come before it in the
// same process.
struct QueueCase {
    Queue queue;
    const char *rawValue;
    const char *name;
    const char *label;
};

// The order of the rows is part of the test: each row's index must equal the numeric value of its
// queue. The label cannot be derived from the raw value, as contact has the label
// org.orvanta.contactSync but tabs has org.orvanta.tabs.
const QueueCase queueCases[] = {
    { Queue::MailSearch, "mailSearch", "mailSearchSerial", "org.orvanta.mailSearch" },
    { Queue::Contact, "contact", "contactSerial", "org.orvanta.contactSync" },
    { Queue::History, "history", "historySerial", "org.orvanta.historySync" },
    { Queue::Sync, "sync", "syncSerialQueue", "org.orvanta.sync" },
    { Queue::MailSync, "mailSync", "mailSyncSerial", "org.orvanta.mailSync" },
    { Queue::Commit, "commit", "commitSerial", "org.orvanta.commitSync" },
    { Queue::Analytics, "analytics", "analyticsSerial", "org.orvanta.analyticsSync" },
    { Queue::Tabs, "tabs", "tabsSerial", "org.orvanta.tabs" },
    { Queue::Lock, "lock", "lockQueue", "org.orvanta.lock" },
};

} // namespace

TEST(Queue, RawValuesNamesAndPositionsFollowTheTable)
{
    int position = 0;
    for (const QueueCase &entry : queueCases) {
        SCOPED_TRACE(entry.rawValue);
        EXPECT_EQ(int(entry.queue.value()), position++);
        EXPECT_EQ(entry.queue.rawValue(), QString::fromLatin1(entry.rawValue));
        EXPECT_EQ(entry.queue.name(), QString::fromLatin1(entry.name));
        EXPECT_EQ(entry.queue.label(), QString::fromLatin1(entry.label));
        // Closes the round trip: the raw value must lead back to the same queue.
        EXPECT_EQ(Queue::fromRawValue(QString::fromLatin1(entry.rawValue)), entry.queue);
    }
}

TEST(Queue, RawValueLookupIsExact)
{
    // Lookup neither folds case nor trims spaces, and it does not accept the longer name:
    // mailSearch is found, mailSearchSerial is not.
    const struct {
        const char *text;
        std::optional<Queue> expected;
    } cases[] = {
        { "mailSearch", Queue::MailSearch },
        { "MailSearch", std::nullopt },
        { "mailsearch", std::nullopt },
        { "mailSearchSerial", std::nullopt },
        { " sync", std::nullopt },
        { "", std::nullopt },
        { "lock", Queue::Lock },
    };
    for (const auto &entry : cases)
        EXPECT_EQ(Queue::fromRawValue(QString::fromLatin1(entry.text)), entry.expected) << entry.text;
}

TEST(Queue, EveryThreadGetsTheSameQueuePerCaseAndDistinctQueuesAcrossCases)
{
    // Sized up front so that each thread appends only to its own inner vector; the outer one never
    // grows while they run, and no lock is needed.
    std::vector<std::vector<WorkQueue *>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // The threads may reach a queue for the first time together, so this also covers creation
        // under a race. The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] {
            for (const QueueCase &entry : queueCases)
                seen[t].push_back(&entry.queue.queue());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    const QSet<WorkQueue *> distinct(seen[0].begin(), seen[0].end());
    // Comparing the threads with each other would not notice two cases sharing one queue; the set
    // would then be smaller than the number of cases.
    EXPECT_EQ(distinct.size(), Queue::count);
}

TEST(Queue, EachWorkQueueRunsOnAThreadOfItsOwnNeverTheMainThread)
{
    QSet<QThread *> threads;
    for (const QueueCase &entry : queueCases) {
        // The lock queue has no thread of its own and runs blocks on the caller's, so the checks
        // below do not apply to it.
        if (entry.queue == Queue::Lock)
            continue;
        std::atomic<QThread *> ranOn = nullptr;
        entry.queue.queue().async([&] { ranOn = QThread::currentThread(); });
        // The block writes to a local of this loop pass, so the pass has to wait for it before
        // moving on.
        ASSERT_TRUE(waitFor([&] { return ranOn.load() != nullptr; })) << entry.rawValue;
        EXPECT_EQ(ranOn.load(), entry.queue.queue().thread());
        EXPECT_NE(ranOn.load(), QThread::currentThread());
        threads.insert(ranOn.load());
    }
    // One thread for each queue except the lock queue; a thread shared by two queues would make
    // the set smaller.
    EXPECT_EQ(threads.size(), Queue::count - 1);
}

TEST(Queue, BlocksRunOneAtATimeInSubmissionOrderFromManyThreads)
{
    constexpr int threadsCount = 6;
    constexpr int perThread = 300;
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::vector<int>> orderPerThread(threadsCount);
    std::atomic<int> ran = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < threadsCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                Queue(Queue::Commit).queue().async([&, t, i] {
                    // fetch_add() returns the count before the increment, so anything but 0 means
                    // another block was still inside.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    orderPerThread[t].push_back(i); // only this queue touches it
                    inside.fetch_sub(1);
                    ++ran;
                });
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Called after the joins, when all 6 * 300 = 1,800 blocks have been submitted, so none can
    // slip in behind the drain.
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(ran.load(), threadsCount * perThread);
    EXPECT_FALSE(overlapped.load());
    for (const std::vector<int> &order : orderPerThread) {
        ASSERT_EQ(int(order.size()), perThread);
        // Order is promised per submitting thread only; how blocks of different threads interleave
        // is left open, so each list is checked by itself.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(Queue, SyncWaitsForTheBlockAndRunsInlineOnItsOwnQueue)
{
    WorkQueue &queue = Queue(Queue::History).queue();
    int value = 0;
    // A plain int is enough, because sync() returns only after the block has finished.
    queue.sync([&] { value = 1; });
    EXPECT_EQ(value, 1);

    std::atomic<bool> nestedRan = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // Waiting here would never end, since the queue's one thread is busy with the outer block;
        // the inner block has to run inline.
        queue.sync([&] { nestedRan = queue.isCurrent(); });
    });
    EXPECT_TRUE(nestedRan.load());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(Queue, LockQueueExcludesBlocksRunOnTheCallersThread)
{
    WorkQueue &lock = Queue(Queue::Lock).queue();
    // With neither a thread nor a context, the lock queue cannot host Qt objects or timers; it
    // only keeps blocks from overlapping.
    EXPECT_EQ(lock.thread(), nullptr);
    EXPECT_EQ(lock.context(), nullptr);

    long counter = 0; // guarded by the lock queue alone
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::thread::id caller = std::this_thread::get_id();
                lock.sync([&] {
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    // The block runs on the thread that called sync(), unlike on the other queues,
                    // so the lock queue gives exclusion without a change of thread.
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_TRUE(lock.isCurrent());
                    ++counter;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Increments of a plain long would get lost if blocks overlapped, so the full 12,000 backs up
    // the overlap flag.
    EXPECT_EQ(counter, 6 * 2000);
    EXPECT_FALSE(overlapped.load());
    EXPECT_FALSE(lock.isCurrent());
}

TEST(Queue, LockQueueMisuseIsLoggedAndNeverHangs)
{
    WorkQueue &lock = Queue(Queue::Lock).queue();
    {
        ExpectLog expected("orvanta.system", "from a block already on it");
        bool nested = false;
        // Nesting on the lock queue still runs the inner block rather than locking up, but it is
        // logged as misuse, whereas the same nesting on a queue with a thread is accepted.
        lock.sync([&] { lock.sync([&] { nested = true; }); });
        EXPECT_TRUE(nested);
    }
    {
        ExpectLog expected("orvanta.system", "runs synchronously: it is a lock");
        bool ran = false;
        // async() on the lock queue runs the block before it returns, which is why ran can be a
        // plain bool read on the next line.
        lock.async([&] { ran = true; });
        EXPECT_TRUE(ran);
    }
}

TEST(Queue, TimersAndQueuedSignalsOfObjectsMadeOnAQueueRunOnThatQueue)
{
    WorkQueue &queue = Queue(Queue::MailSync).queue();
    std::atomic<QThread *> timerThread = nullptr;
    std::atomic<QThread *> slotThread = nullptr;
    queue.async([&] {
        // Made on the queue, so they live there; a zero-interval timer fires
        // from the queue's event loop, not from this block.
        auto *timer = new QTimer(queue.context());
        // Without this, a zero interval would fire again on each turn of the loop until the
        // deferred delete took effect.
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            timerThread = QThread::currentThread();
            timer->deleteLater();
        });
        timer->start(0);
        // The receiver is the queue's context, so a signal emitted on the main thread is delivered
        // as an event on the queue's thread rather than called directly.
        QObject::connect(QCoreApplication::instance(), &QObject::objectNameChanged, queue.context(),
            [&] { slotThread = QThread::currentThread(); });
    });
    // Makes sure the connection exists before the rename below; a signal emitted earlier would be
    // missed and slotThread would stay null.
    ASSERT_TRUE(drain(Queue::MailSync));
    QCoreApplication::instance()->setObjectName("renamed"); // queued to the queue's context
    ASSERT_TRUE(waitFor([&] { return timerThread.load() && slotThread.load(); }));
    EXPECT_EQ(timerThread.load(), queue.thread());
    EXPECT_EQ(slotThread.load(), queue.thread());
    EXPECT_EQ(queue.context()->thread(), queue.thread());
}

TEST(Queue, AssertOnQueueLogsOnlyOffTheQueue)
{
    LogCapture capture;
    Queue(Queue::Tabs).queue().sync([] { assertOnQueue(Queue::Tabs); });
    Queue(Queue::Lock).queue().sync([] { assertOnQueue(Queue::Lock); });
    EXPECT_FALSE(capture.contains("Called off its queue"));

    for (Queue queue : { Queue(Queue::Tabs), Queue(Queue::Lock) }) {
        // Created anew in each pass, so each queue must produce a message with its own label.
        ExpectLog expected("orvanta.system", "expected " + queue.label());
        assertOnQueue(queue);
    }
    ExpectLog expected("orvanta.system", "expected org.orvanta.tabs");
    // Being on some queue is not enough: a block on sync that claims to be on tabs is logged too.
    Queue(Queue::Sync).queue().sync([] { assertOnQueue(Queue::Tabs); });
}

// Stops every queue of this process: the last use of queues in it.
TEST(Queue, AQueueWhoseLoopHasEndedRefusesBlocksAtOnceAndLogsThem)
{
    WorkQueue &queue = Queue(Queue::Sync).queue();
    // Shows that the queue accepts blocks while running, so the refusals below can only come from
    // the stop.
    ASSERT_TRUE(queue.sync([] {}));
    Queue::stopAll();
    ASSERT_TRUE(queue.isStopped());

    ExpectLog refusedSync(
        "orvanta.system", "Queue org.orvanta.sync has stopped: refused a synchronous block from thread submitter");
    ExpectLog refusedAsync(
        "orvanta.system", "Queue org.orvanta.sync has stopped: refused an asynchronous block from thread submitter");
    struct Outcome {
        // Both start as true, the opposite of what is expected, so only a real refusal can turn
        // them false.
        bool synced = true;
        bool posted = true;
    };
    // The submitter is let go rather than joined: were sync() to wait, the
    // test fails at the deadline instead of hanging.
    auto outcome = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> submitted = outcome->get_future();
    // Shared with the detached thread and its blocks, which may outlive this function if the wait
    // below times out.
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::thread([outcome, ran, &queue] {
        // The refusal messages name the submitting thread, and this is the name they are expected
        // to contain.
        QThread::currentThread()->setObjectName(QStringLiteral("submitter"));
        Outcome result;
        result.synced = queue.sync([ran] { ++*ran; });
        result.posted = queue.async([ran] { ++*ran; });
        outcome->set_value(result);
    }).detach();
    // Checked before get(), which would otherwise block without limit if sync() never returned.
    ASSERT_EQ(submitted.wait_for(eventDeadline), std::future_status::ready) << "sync() waits on a stopped queue";
    const Outcome result = submitted.get();
    EXPECT_FALSE(result.synced);
    EXPECT_FALSE(result.posted);
    // A refused block is dropped, neither run inline on the caller nor kept for later.
    EXPECT_EQ(ran->load(), 0);
    EXPECT_EQ(refusedSync.matched(), 1);
    EXPECT_EQ(refusedAsync.matched(), 1);

    // The lock queue has no loop to end.
    bool locked = false;
    // The lock queue still accepts blocks after stopAll(), so code guarded by it keeps working
    // while the other queues refuse.
    EXPECT_TRUE(Queue(Queue::Lock).queue().sync([&] { locked = true; }));
    EXPECT_TRUE(locked);
}
