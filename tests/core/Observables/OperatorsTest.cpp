// Deferred streams and the untimed operators: create, map, filter, flatMap,
// catch_, zip and the blocking wait.
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/PublishSubject.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/Zip.h"

#include "Base/Dispatch/Queue.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// Renders what a subscription saw: values, then "|" for completion or "!" and
// the description for an error.
template<class T> QString outcome(const BlockingResult<T> &result)
{
    // Values 1 and 2 followed by completion give "1 2 |", and a value 1 followed by boom gives "1
    // !boom". A wait that ran out of time shows neither end mark.
    QStringList parts;
    for (const T &value : result.values)
        parts << QVariant::fromValue(value).toString();
    if (result.completed)
        parts << "|";
    if (result.error)
        parts << "!" + result.error->description();
    return parts.join(' ');
}

// Emits count consecutive values synchronously and then completes: range(1, 3) gives 1, 2, 3,
// while a count of zero gives only the completion.
Observable<int> range(int from, int count)
{
    return Observable<int>::create([from, count](const Observer<int> &observer) {
        // The isStopped check ends the loop early once the subscriber is gone or the stream has
        // ended, so no further values are produced for nobody.
        for (int i = from; i < from + count && !observer.isStopped(); ++i)
            observer.onNext(i);
        observer.onCompleted();
        // Everything was emitted before this return, so there is nothing left to release.
        return Disposable();
    });
}

const Error boom(ErrorCategory::Retryable, "boom");

} // namespace

TEST(Observable, NothingRunsUntilSubscribedAndEachSubscriptionRunsAnew)
{
    int runs = 0;
    const Observable<int> stream = Observable<int>::create([&](const Observer<int> &observer) {
        observer.onNext(++runs);
        observer.onCompleted();
        return Disposable();
    });
    // Applying map only builds another stream; it does not subscribe to the source, which is why
    // runs is still 0 on the next line.
    const Observable<QString> mapped = stream.map([](int v) { return QString::number(v); });
    EXPECT_EQ(runs, 0);
    // Each wait subscribes afresh and so runs the create function again: the first sees 1, the
    // second 2. A stream that cached its events would give "1 |" twice.
    EXPECT_EQ(outcome(mapped.blockingWait()), "1 |");
    EXPECT_EQ(outcome(mapped.blockingWait()), "2 |");
}

TEST(Observable, NothingReachesTheSubscriberAfterTheEndOrAfterDispose)
{
    PublishSubject<int> subject;
    QStringList seen;
    const Observable<int> misbehaving = Observable<int>::create([](const Observer<int> &observer) {
        observer.onNext(1);
        observer.onCompleted();
        observer.onNext(2); // ignored: the stream has ended
        observer.onError(boom);
        return Disposable();
    });
    // Only the first value and the completion are kept; the later value and the error leave no
    // trace in the result.
    EXPECT_EQ(outcome(misbehaving.blockingWait()), "1 |");

    bool upstreamDisposed = false;
    // The Disposable of the inner subscribe is not kept, and the returned one only sets the flag.
    // Nothing here cuts the link to the subject, so value 2 has to be stopped at the observer
    // itself.
    const Observable<int> tracked = Observable<int>::create([&](const Observer<int> &observer) {
        subject.asObservable().subscribe(observer);
        return Disposable::create([&] { upstreamDisposed = true; });
    });
    const Disposable subscription = tracked.subscribeNext([&](int v) { seen << QString::number(v); });
    subject.onNext(1);
    subscription.dispose();
    subject.onNext(2);
    EXPECT_EQ(seen, QStringList { "1" });
    EXPECT_TRUE(upstreamDisposed);
}

TEST(Observable, EndingEventsReleaseWhatTheSubscriptionStarted)
{
    bool disposed = false;
    // The stream completes before this function has returned its Disposable. The release action
    // therefore becomes known only after the end, and must then be run at once instead of being
    // stored for a later dispose.
    const Observable<int> stream = Observable<int>::create([&](const Observer<int> &observer) {
        observer.onCompleted();
        return Disposable::create([&] { disposed = true; });
    });
    stream.subscribeNext([](int) {});
    EXPECT_TRUE(disposed);
}

TEST(Observable, MapAndFilterTransformValuesAndPassEndingsThrough)
{
    const struct {
        const char *name;
        Observable<int> source;
        QString expected;
    } cases[] = {
        { "values", range(1, 6), "20 40 60 |" },
        { "empty", range(1, 0), "|" },
        { "error", ImmediateErrorObservable<int>(boom), "!boom" },
    };
    for (const auto &entry : cases) {
        // For range(1, 6) the filter keeps 2, 4 and 6, and map turns them into 20, 40 and 60. The
        // empty and failing sources reach neither lambda, so only their ending comes out.
        const auto result
            = entry.source.filter([](int v) { return v % 2 == 0; }).map([](int v) { return v * 10; }).blockingWait();
        EXPECT_EQ(outcome(result), entry.expected) << entry.name;
    }
}

TEST(Observable, FlatMapMergesInnerStreamsAndEndsWhenAllHaveEnded)
{
    // In "several inners" each inner stream emits all its values while it is being subscribed, so
    // the merged values come out grouped: 10 11, then 20 21, then 30 31. In "inner fails" the
    // error for 2 ends the whole merged stream, so nothing for 3 appears.
    const struct {
        const char *name;
        Observable<int> source;
        // A std::function lets rows with different lambda types share one table.
        std::function<Observable<int>(int)> next;
        QString expected;
    } cases[] = {
        { "chain of one-shots", SingleEmitObservable(2), [](int v) { return SingleEmitObservable(v * 3); }, "6 |" },
        { "several inners", range(1, 3), [](int v) { return range(v * 10, 2); }, "10 11 20 21 30 31 |" },
        { "inner fails", range(1, 3),
            [](int v) { return v == 2 ? ImmediateErrorObservable<int>(boom) : SingleEmitObservable(v); }, "1 !boom" },
        { "outer fails", ImmediateErrorObservable<int>(boom), [](int v) { return SingleEmitObservable(v); }, "!boom" },
        { "empty outer", range(0, 0), [](int v) { return SingleEmitObservable(v); }, "|" },
    };
    for (const auto &entry : cases)
        EXPECT_EQ(outcome(entry.source.flatMap(entry.next).blockingWait()), entry.expected) << entry.name;
}

TEST(Observable, FlatMapWaitsForInnerStreamsThatEndLaterOnOtherQueues)
{
    PublishSubject<int> first, second;
    QStringList seen;
    // This outer stream completes during subscribe, while both inner subjects are still open, so
    // from then on only the inner streams hold back the completion.
    const Observable<int> outer = range(0, 2);
    // Index 0 maps to first and index 1 to second, so the two subjects are subscribed in that
    // order before any value is emitted.
    const Disposable subscription
        = outer.flatMap([&](int index) { return (index == 0 ? first : second).asObservable(); })
              .subscribe([&](int v) { seen << QString::number(v); }, {}, [&] { seen << "|"; });
    first.onNext(1);
    second.onNext(2);
    // One inner stream has ended but the other is still open, so no "|" may appear yet.
    first.onCompleted();
    EXPECT_EQ(seen, QStringList({ "1", "2" }));
    second.onCompleted();
    EXPECT_EQ(seen, QStringList({ "1", "2", "|" }));
    EXPECT_FALSE(first.hasObservers());

    // Inner streams delivering from two queues at once reach the subscriber
    // one at a time.
    std::atomic<int> inside = 0;
    // Set from whichever queue notices an overlap, hence atomic like the counters around it.
    std::atomic<bool> overlapped = false;
    std::atomic<int> count = 0;
    // Builds a stream whose events come from the given queue: the create function only posts a
    // block and returns before or while that block emits.
    const auto fromQueue = [](Queue queue) {
        return Observable<int>::create([queue](const Observer<int> &observer) {
            // The observer is captured by value because the block can run after the create
            // function has returned.
            queue.queue().async([observer] {
                for (int i = 0; i < 2000; ++i)
                    observer.onNext(i);
                observer.onCompleted();
            });
            return Disposable();
        });
    };
    const auto result = range(0, 2)
                            .flatMap([&](int index) { return fromQueue(index == 0 ? Queue::Sync : Queue::MailSync); })
                            .map([&](int v) {
                                // The counter goes up on entry and down on exit. If a second
                                // thread entered while the first was still between the two,
                                // fetch_add would return 1 instead of 0 and the overlap would be
                                // recorded.
                                if (inside.fetch_add(1) != 0)
                                    overlapped = true;
                                ++count;
                                inside.fetch_sub(1);
                                return v;
                            })
                            .blockingWait();
    EXPECT_TRUE(result.completed);
    // Two inner streams of 2000 values each must all arrive: serialising the delivery may delay
    // values but not lose them.
    EXPECT_EQ(count.load(), 4000);
    EXPECT_FALSE(overlapped.load());
    subscription.dispose();
}

TEST(Observable, DisposingAFlatMapEndsOuterAndInnerSubscriptions)
{
    PublishSubject<int> outer, inner;
    int seen = 0;
    const Disposable subscription
        = outer.asObservable().flatMap([&](int) { return inner.asObservable(); }).subscribeNext([&](int) { ++seen; });
    // This value is what creates the inner subscription; before it, the inner subject has no
    // observer and its values would go nowhere.
    outer.onNext(1);
    inner.onNext(1);
    subscription.dispose();
    inner.onNext(2);
    EXPECT_EQ(seen, 1);
    // Neither subject has completed, so an empty observer list can only come from the disposal.
    EXPECT_FALSE(outer.hasObservers());
    EXPECT_FALSE(inner.hasObservers());
}

TEST(Zip, YieldsTheValuesInTheMembersOrderOnceAllHaveYielded)
{
    PublishSubject<int> first, second, third;
    // BlockingResult serves here as a plain holder for what the handlers saw; no blocking wait is
    // involved.
    BlockingResult<std::vector<int>> seen;
    const Disposable subscription
        = zip<int>({ first.asObservable(), second.asObservable(), third.asObservable() })
              .subscribe([&](const std::vector<int> &values) { seen.values.push_back(values); },
                  [&](const Error &error) { seen.error = error; }, [&] { seen.completed = true; });
    // The members yield in the order third, first, second, while the result must follow the order
    // of the list passed to zip.
    third.onNext(3);
    first.onNext(1);
    first.onNext(10); // only a member's first value counts
    EXPECT_TRUE(seen.values.empty());
    // This fills the last open slot, so the list and the completion are both delivered within this
    // call, although no member has completed.
    second.onNext(2);
    ASSERT_EQ(seen.values.size(), 1u);
    EXPECT_EQ(seen.values.front(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(seen.completed);
    // The subjects were not completed, so having no observers shows that the zip ended its member
    // subscriptions itself.
    EXPECT_FALSE(first.hasObservers());
    EXPECT_FALSE(third.hasObservers());
}

TEST(Zip, EndsAtTheFirstFailureOrAtAnEmptyMemberAndYieldsAnEmptyListForNoMembers)
{
    PublishSubject<int> waiting, failing;
    // The first two members stay silent, the third fails on subscribing, and the fourth would
    // yield a value. The failure must win without waiting for the silent ones; the limit of 1 s
    // keeps a zip that did wait from hanging the test.
    const BlockingResult<std::vector<int>> failed
        = zip<int>({ waiting.asObservable(), failing.asObservable().map([](int value) { return value; }),
                       ImmediateErrorObservable<int>(boom), range(1, 1) })
              .blockingWait(1s);
    EXPECT_TRUE(failed.values.empty());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->description(), "boom");
    EXPECT_FALSE(waiting.hasObservers()); // the others are ended

    // The second member completes without a value, so its slot can never be filled. The zip
    // completes with no list, although the first member did yield 1.
    const BlockingResult<std::vector<int>> noValue
        = zip<int>({ SingleEmitObservable(1), range(0, 0) }).blockingWait(1s);
    EXPECT_TRUE(noValue.values.empty());
    EXPECT_TRUE(noValue.completed);

    // With no members there is nothing to wait for: one empty list is delivered, then the
    // completion. That differs from the empty member above, which gives no list at all.
    const BlockingResult<std::vector<int>> none = zip<int>({}).blockingWait(1s);
    // An ASSERT, because calling front() on an empty vector is undefined behaviour.
    ASSERT_EQ(none.values.size(), 1u);
    EXPECT_TRUE(none.values.front().empty());
    EXPECT_TRUE(none.completed);
}

TEST(Zip, MembersDeliveringOnSeveralQueuesGiveOneResult)
{
    std::vector<Observable<int>> members;
    for (int index = 0; index < 40; ++index) {
        // Even members emit on one queue and odd ones on the other, so neighbouring slots are
        // filled from different threads and possibly at the same time.
        const Queue queue = index % 2 == 0 ? Queue::Sync : Queue::MailSync;
        members.push_back(Observable<int>::create([index, queue](const Observer<int> &observer) {
            Queue(queue).queue().async([observer, index] {
                observer.onNext(index);
                observer.onCompleted();
            });
            return Disposable();
        }));
    }
    // Exactly one list must come out even if the last two missing values arrive together from both
    // queues.
    const BlockingResult<std::vector<int>> result = zip(members).blockingWait(10s);
    ASSERT_EQ(result.values.size(), 1u);
    ASSERT_EQ(result.values.front().size(), 40u);
    // Each member emits its own index, so slot 5 must hold 5 whatever order the values arrived in.
    for (int index = 0; index < 40; ++index)
        EXPECT_EQ(result.values.front()[std::size_t(index)], index);
    EXPECT_TRUE(result.completed);
}

TEST(Observable, CatchContinuesWithTheFallbackStream)
{
    // In the first row the value 1 passes, 2 is turned into the error, and the fallback then
    // supplies -1: values delivered before the error are kept, and the source is not started
    // again.
    const struct {
        const char *name;
        Observable<int> source;
        QString expected;
    } cases[] = {
        { "error then fallback", range(1, 2).flatMap([](int v) {
             return v == 2 ? ImmediateErrorObservable<int>(boom) : SingleEmitObservable(v);
         }),
            "1 -1 |" },
        { "no error", range(1, 2), "1 2 |" },
        { "immediate error", ImmediateErrorObservable<int>(boom), "-1 |" },
    };
    for (const auto &entry : cases) {
        const auto result = entry.source
                                .catch_([](const Error &error) {
                                    EXPECT_EQ(error.description(), "boom");
                                    return SingleEmitObservable(-1);
                                })
                                .blockingWait();
        EXPECT_EQ(outcome(result), entry.expected) << entry.name;
    }
    // A fallback that fails too passes its error on.
    const auto failed = ImmediateErrorObservable<int>(boom)
                            .catch_([](const Error &) {
                                // The handler applies to the source only; an error from the stream
                                // it returns is not caught a second time, which would otherwise
                                // loop.
                                return ImmediateErrorObservable<int>(Error(ErrorCategory::Permanent, "again"));
                            })
                            .blockingWait();
    EXPECT_EQ(outcome(failed), "!again");
}

TEST(Observable, BlockingWaitReturnsWhatArrivedByTheDeadline)
{
    PublishSubject<int> never;
    // The subject stays silent, so this blocks for the full 20 ms and returns with neither a
    // completion nor an error.
    const auto result = never.asObservable().blockingWait(20ms);
    EXPECT_FALSE(result.ended());
    EXPECT_FALSE(never.hasObservers()); // the wait disposed its subscription

    // Values handed to the main thread arrive while the main thread waits.
    const auto viaMain = Observable<int>::create([](const Observer<int> &observer) {
        // The values start on another queue and are then moved to the main thread, which is the
        // thread that waits. The wait has to let posted deliveries run, or it would block the very
        // events it is waiting for.
        Queue(Queue::Analytics).queue().async([observer] {
            observer.onNext(1);
            observer.onCompleted();
        });
        return Disposable();
    })
                             .observeOn(Scheduler::main())
                             .blockingWait();
    EXPECT_EQ(outcome(viaMain), "1 |");

    // On a queue the wait blocks the queue; the stream comes from another.
    BlockingResult<int> onQueue;
    // sync returns only after the block has run, so onQueue is filled before it is read below.
    Queue(Queue::Contact).queue().sync([&] {
        onQueue = Observable<int>::create([](const Observer<int> &observer) {
            // The source must not use the queue that waits: a block posted there could not start
            // until the wait was over.
            Queue(Queue::Sync).queue().async([observer] {
                observer.onNext(2);
                observer.onCompleted();
            });
            return Disposable();
        }).blockingWait();
    });
    EXPECT_EQ(outcome(onQueue), "2 |");
}
