// Publisher: synchronous delivery to the subscribers of the moment, and a
// subscriber list that survives changes during an emit, from any thread.
#include "Observables/Publisher.h"
#include "Observables/Dispatcher.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvanta;

TEST(Publisher, DeliversOnTheEmittingThreadBeforeEmitReturnsAndNeverReplays)
{
    Publisher<int> publisher;
    publisher.emit(0); // nobody listens: no effect
    // Filled from the main thread and later from the emitter thread without a lock; the join
    // between the two keeps the accesses apart.
    std::vector<int> seen;
    QThread *deliveredOn = nullptr;
    const Disposable subscription = publisher.subscribeNext([&](int value) {
        seen.push_back(value);
        deliveredOn = QThread::currentThread();
    });
    // The value 0 was emitted before this subscription existed and must not be delivered to it
    // afterwards.
    EXPECT_TRUE(seen.empty());
    publisher.emit(1);
    publisher.emit(2);
    EXPECT_EQ(seen, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    std::thread emitter([&] { publisher.emit(3); });
    emitter.join();
    EXPECT_EQ(seen.back(), 3);
    // The handler ran on the emitter thread this time, so the recorded thread differs from the one
    // that subscribed.
    EXPECT_NE(deliveredOn, QThread::currentThread());

    subscription.dispose();
    publisher.emit(4);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Publisher, IsAStreamThatOperatorsApplyToDirectly)
{
    Dispatcher<int> bus;
    std::vector<QString> seen;
    const Observable<int> asStream = bus; // shares the subject
    // Of 1 to 4 only 2 and 4 pass the filter, and map makes them "20" and "40".
    const Disposable subscription = asStream.filter([](int v) { return v % 2 == 0; })
                                        .map([](int v) { return QString::number(v * 10); })
                                        .subscribeNext([&](const QString &text) { seen.push_back(text); });
    for (int i = 1; i <= 4; ++i)
        bus.emit(i);
    EXPECT_EQ(seen, (std::vector<QString> { "20", "40" }));
    subscription.dispose();
}

namespace {

// What a subscriber does from inside its handler during the first emit.
enum class Reentry { DisposeItself, DisposeLater, DisposeEarlier, SubscribeNew, EmitAgain };

struct ReentryCase {
    Reentry action;
    // Values seen by subscribers A, B (the one acting is B) and N (new) after
    // emit(1) then emit(2).
    std::vector<int> a, b, n;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the type. It prints the ordinal of the action, 0 for DisposeItself.
void PrintTo(const ReentryCase &reentryCase, std::ostream *out)
{
    *out << int(reentryCase.action);
}

} // namespace

class PublisherReentry : public ::testing::TestWithParam<ReentryCase> { };

// The two kinds of change act differently: a disposal counts at once for a subscriber the running
// emit has not reached yet, while a new subscription first receives the next emit.
TEST_P(PublisherReentry, ChangesDuringAnEmitApplyFromTheNextEmit)
{
    const ReentryCase &param = GetParam();
    Publisher<int> publisher;
    std::vector<int> a, b, c, n;
    // Declared before any subscription is made, because the handler of B refers to subC and subN,
    // which are assigned only later.
    Disposable subA, subB, subC, subN;
    // Limits the action to the first event B sees. Without it, EmitAgain would emit from every
    // nested call and recurse without end.
    bool acted = false;
    // The order of subscribing matters: A is served before B, and C after it, which is what makes
    // them the earlier and the later subscriber.
    subA = publisher.subscribeNext([&](int v) { a.push_back(v); });
    subB = publisher.subscribeNext([&](int v) {
        b.push_back(v);
        if (acted)
            return;
        // Must be set before the switch, since the nested emit calls this same handler again
        // before the switch is left.
        acted = true;
        switch (param.action) {
        case Reentry::DisposeItself:
            subB.dispose();
            break;
        case Reentry::DisposeLater:
            subC.dispose();
            break;
        case Reentry::DisposeEarlier:
            subA.dispose();
            break;
        case Reentry::SubscribeNew:
            subN = publisher.subscribeNext([&](int x) { n.push_back(x); });
            break;
        case Reentry::EmitAgain:
            // During emit(1) this sends 11, a value that cannot be mistaken for the 2 of the
            // second emit.
            publisher.emit(10 + v);
            break;
        }
    });
    subC = publisher.subscribeNext([&](int v) { c.push_back(v); });
    publisher.emit(1);
    publisher.emit(2);
    EXPECT_EQ(a, param.a);
    EXPECT_EQ(b, param.b);
    EXPECT_EQ(n, param.n);
    if (param.action == Reentry::DisposeLater) {
        EXPECT_TRUE(c.empty()); // disposed before the emit reached it
    }
}

// In DisposeEarlier, A has already received 1 when B disposes it, so it keeps that value and
// misses 2. In SubscribeNew, N joins during emit(1) and sees only 2. In EmitAgain, A and B both
// see 11 between 1 and 2.
INSTANTIATE_TEST_SUITE_P(Handlers, PublisherReentry,
    ::testing::Values(ReentryCase { Reentry::DisposeItself, { 1, 2 }, { 1 }, {} },
        ReentryCase { Reentry::DisposeLater, { 1, 2 }, { 1, 2 }, {} },
        ReentryCase { Reentry::DisposeEarlier, { 1 }, { 1, 2 }, {} },
        ReentryCase { Reentry::SubscribeNew, { 1, 2 }, { 1, 2 }, { 2 } },
        // The nested emit reaches everyone before the outer one goes on.
        ReentryCase { Reentry::EmitAgain, { 1, 11, 2 }, { 1, 11, 2 }, {} }));

TEST(Publisher, SubscribingAndDisposingFromOtherThreadsDuringEmitsNeitherCrashesNorDeadlocks)
{
    Publisher<int> publisher;
    std::atomic<bool> stop = false;
    std::atomic<long> delivered = 0;
    std::atomic<int> outOfOrder = 0;

    // A steady subscriber that must see each emitter's values in order.
    std::vector<int> lastSeen(2, -1);
    // The two emitter threads can be inside the handler at the same time, so the table needs its
    // own lock.
    std::mutex lastSeenMutex;
    const Disposable steady = publisher.subscribeNext([&](int v) {
        std::lock_guard lock(lastSeenMutex);
        // Emitter e sends i * 2 + e, so the remainder gives the emitter and the quotient its
        // counter: 7 is value 3 of emitter 1.
        const int emitter = v % 2;
        // Counts a repeated value as well as an older one, as each emitter's counter must strictly
        // rise.
        if (v / 2 <= lastSeen[emitter])
            ++outOfOrder;
        lastSeen[emitter] = v / 2;
    });

    std::vector<std::thread> churners;
    for (int t = 0; t < 3; ++t) {
        churners.emplace_back([&] {
            // The churners stop only after both emitters have been joined, so the subscriber list
            // keeps changing while values are being emitted.
            while (!stop.load()) {
                const Disposable d = publisher.subscribeNext([&](int) { ++delivered; });
                const Disposable self = publisher.subscribeNext([&](int) {});
                d.dispose();
                self.dispose();
            }
        });
    }
    std::vector<std::thread> emitters;
    for (int e = 0; e < 2; ++e) {
        emitters.emplace_back([&, e] {
            for (int i = 0; i < 20000; ++i)
                publisher.emit(i * 2 + e);
        });
    }
    for (std::thread &emitter : emitters)
        emitter.join();
    stop = true;
    for (std::thread &churner : churners)
        churner.join();
    steady.dispose();
    EXPECT_EQ(outOfOrder.load(), 0);
    // The final counter is 20000 - 1 for both emitters. No lock is needed here because every
    // thread has been joined.
    EXPECT_EQ(lastSeen, (std::vector<int> { 19999, 19999 }));
}
