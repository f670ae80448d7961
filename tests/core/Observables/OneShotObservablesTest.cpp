// The ready-made one-shot streams and subscribeNext.
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/NextEmitObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Every event one subscription saw, in order, as text.
template<class T> struct OneShotRecorder {
    QStringList events;
    // Holds the thread of the latest event only, and stays null until one arrives.
    QThread *thread = nullptr;

    Disposable subscribe(const Observable<T> &stream)
    {
        // The handlers capture this, so the recorder must stay alive and in place for as long as
        // events can still arrive.
        return stream.subscribe(
            [this](const T &value) {
                events << QStringLiteral("next %1").arg(value);
                thread = QThread::currentThread();
            },
            [this](const Error &error) {
                events << "error " + error.description();
                thread = QThread::currentThread();
            },
            [this] {
                events << "completed";
                thread = QThread::currentThread();
            });
    }
};

} // namespace

TEST(OneShotObservables, EverySubscriptionReceivesTheSameEventsBeforeSubscribeReturns)
{
    const Error failure(ErrorCategory::Permanent, "User does not have team");
    const struct {
        const char *name;
        Observable<int> stream;
        QStringList events;
    } cases[] = {
        { "single", SingleEmitObservable(7), { "next 7", "completed" } },
        { "next", NextEmitObservable(7), { "next 7" } },
        { "error", ImmediateErrorObservable<int>(failure), { "error User does not have team" } },
    };
    for (const auto &entry : cases) {
        // The second round subscribes to the same stream object with a fresh recorder, so a stream
        // that was used up by its first subscriber would fail here.
        for (int round = 0; round < 2; ++round) {
            OneShotRecorder<int> recorder;
            recorder.subscribe(entry.stream);
            // There is no wait between subscribing and this check, so an event delivered any later
            // would be missing from the list.
            EXPECT_EQ(recorder.events, entry.events) << entry.name << " round " << round;
            EXPECT_EQ(recorder.thread, QThread::currentThread());
        }
    }
}

TEST(OneShotObservables, TheValueIsCopiedWhenTheStreamIsMade)
{
    QString text = "before";
    const Observable<QString> stream = SingleEmitObservable(text);
    text = "after";
    std::optional<QString> seen;
    stream.subscribeNext([&](const QString &value) { seen = value; });
    // An empty optional compares unequal to any string, so this also fails when no value was
    // delivered at all.
    EXPECT_EQ(seen, QString("before"));
}

TEST(OneShotObservables, EventsArriveOnTheSubscribingThread)
{
    std::atomic<QThread *> deliveredOn = nullptr;
    // A plain pointer is enough: the thread writes it, and it is read only after join.
    QThread *subscriber = nullptr;
    std::thread thread([&] {
        subscriber = QThread::currentThread();
        SingleEmitObservable(1).subscribeNext([&](int) { deliveredOn = QThread::currentThread(); });
    });
    thread.join();
    // The thread has ended by now, so the two pointers are compared but not dereferenced.
    EXPECT_EQ(deliveredOn.load(), subscriber);
}

TEST(OneShotObservables, MovedToTheMainSchedulerFromAnotherThreadTheyArriveLaterOnTheMainThread)
{
    OneShotRecorder<int> recorder;
    // The returned Disposable is dropped inside the thread, yet both events are expected below:
    // letting go of a Disposable does not end its subscription.
    std::thread thread([&] { recorder.subscribe(SingleEmitObservable(5).observeOn(Scheduler::main())); });
    thread.join();
    // The main thread has been blocked in join and has not run its event loop since, so nothing
    // posted to it can have been delivered yet.
    EXPECT_TRUE(recorder.events.isEmpty());
    ASSERT_TRUE(waitFor([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events, QStringList({ "next 5", "completed" }));
    EXPECT_EQ(recorder.thread, QThread::currentThread());
}

TEST(OneShotObservables, SubscribeNextIgnoresErrorsAndEndsTheSubscription)
{
    int values = 0;
    ImmediateErrorObservable<int>(Error(ErrorCategory::Offline, "down")).subscribeNext([&](int) { ++values; });
    EXPECT_EQ(values, 0);

    // A NextEmitObservable subscriber is never told the stream ended.
    bool ended = false;
    const Disposable subscription = NextEmitObservable(1).subscribe(
        [&](int) { ++values; }, [&](const Error &) { ended = true; }, [&] { ended = true; });
    // Disposing must not look like an ending either: neither the error nor the completion handler
    // may run because of it.
    subscription.dispose();
    EXPECT_EQ(values, 1);
    EXPECT_FALSE(ended);
}

TEST(OneShotObservables, SubscribingFromManyThreadsAtOnceIsSafe)
{
    // All eight threads share this one stream object by reference; they are joined before it goes
    // out of scope.
    const Observable<QString> stream = SingleEmitObservable(QString("shared"));
    std::atomic<int> received = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                stream.subscribeNext([&](const QString &value) {
                    if (value == "shared")
                        ++received;
                });
        });
    for (std::thread &thread : threads)
        thread.join();
    // Delivery happens inside subscribeNext, so once the threads are joined all 8 * 500 = 4000
    // values have been counted.
    EXPECT_EQ(received.load(), 8 * 500);
}
