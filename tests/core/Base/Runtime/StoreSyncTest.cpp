// Store and Sync: their subscription holders and what disposing, cancelling,
// replacing and releasing end.
#include "Base/Runtime/Store.h"
#include "Base/Runtime/Sync.h"

#include "Observables/PublishSubject.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// A live subscription whose end the test can see.
struct Probe {
    // Must outlive the holder under test where alive() is asked after the holder is gone.
    PublishSubject<int> source;
    Disposable subscribe() const
    {
        // The handler is empty because only the presence of the observer matters.
        return source.asObservable().subscribeNext([](int) {});
    }
    // Also false before the first subscribe(), so a probe proves an end only once it has been
    // subscribed.
    bool alive() const { return source.hasObservers(); }
};

class CountingSync : public Sync<int> {
public:
    explicit CountingSync(int *cancels)
        : m_cancels(cancels)
    {
    }
    void cancel() override
    {
        ++*m_cancels;
        Sync::cancel();
    }

private:
    // Points to a counter of the test, so the count can still be read after this object is
    // destroyed.
    int *m_cancels;
};

class CountingStore : public Store<int> {
public:
    explicit CountingStore(int *disposals)
        : m_disposals(disposals)
    {
    }
    void dispose() override
    {
        ++*m_disposals;
        Store::dispose();
    }

private:
    int *m_disposals;
};

} // namespace

// The fixture is empty; it only lets each typed test run once with Store<int> and once with
// Sync<int>.
template<class Holder> class HolderTest : public ::testing::Test {
};
using Holders = ::testing::Types<Store<int>, Sync<int>>;
TYPED_TEST_SUITE(HolderTest, Holders);

TYPED_TEST(HolderTest, DisposeEndsForeverForGoodAndLeavesCancelableRunning)
{
    TypeParam owner;
    Probe inForever, inCancelable, late;
    inForever.subscribe().addTo(owner.forever());
    inCancelable.subscribe().addTo(owner.cancelable());

    owner.dispose();
    EXPECT_FALSE(inForever.alive());
    EXPECT_TRUE(owner.forever().isDisposed());
    // Sync::dispose() also cancels; Store::dispose() leaves cancelable alone.
    EXPECT_EQ(inCancelable.alive(), (std::is_same_v<TypeParam, Store<int>>));

    // A disposed forever holder is not renewed: whatever is added afterwards ends at once.
    late.subscribe().addTo(owner.forever());
    EXPECT_FALSE(late.alive());
    owner.dispose(); // a second dispose changes nothing
    EXPECT_TRUE(owner.forever().isDisposed());
}

TYPED_TEST(HolderTest, ReplacingCancelableEndsTheOldOneReplacingForeverDoesNot)
{
    TypeParam owner;
    Probe inForever, inCancelable, kept;
    inForever.subscribe().addTo(owner.forever());
    inCancelable.subscribe().addTo(owner.cancelable());
    // A second handle to a holder, which the owner will share for a while.
    const CancelableDisposable heldElsewhere;
    kept.subscribe().addTo(heldElsewhere);

    owner.setForever(CompositeDisposable());
    EXPECT_TRUE(inForever.alive());
    owner.setCancelable(CancelableDisposable());
    EXPECT_FALSE(inCancelable.alive());

    // Takes the shared holder in and replaces it again. Replacing only gives up the owner's
    // handle, so subscriptions end when the last handle goes, as happened to inCancelable above.
    owner.setCancelable(heldElsewhere);
    owner.setCancelable(CancelableDisposable());
    EXPECT_TRUE(kept.alive()); // the test still holds that holder
}

TYPED_TEST(HolderTest, ReleasingEndsBothHolders)
{
    Probe inForever, inCancelable;
    {
        // The owner leaves scope without dispose(), so its destruction alone has to end both
        // subscriptions.
        TypeParam owner;
        inForever.subscribe().addTo(owner.forever());
        inCancelable.subscribe().addTo(owner.cancelable());
    }
    EXPECT_FALSE(inForever.alive());
    EXPECT_FALSE(inCancelable.alive());
}

TEST(Sync, CancelEndsTheCurrentGenerationAndKeepsForever)
{
    Sync<int> sync;
    Probe first, second, inForever;
    first.subscribe().addTo(sync.cancelable());
    inForever.subscribe().addTo(sync.forever());
    sync.cancel();
    EXPECT_FALSE(first.alive());
    EXPECT_TRUE(inForever.alive());

    // The holder is asked for again after the cancel, and what is added now belongs to the next
    // generation.
    second.subscribe().addTo(sync.cancelable());
    EXPECT_TRUE(second.alive()); // usable at once, until the next cancel
    sync.cancel();
    EXPECT_FALSE(second.alive());
}

TEST(Sync, DisposeAndReleaseReachTheCancelOverride)
{
    int cancels = 0;
    {
        CountingSync sync(&cancels);
        sync.dispose();
        // Read while the object still exists, so the one call comes from dispose().
        EXPECT_EQ(cancels, 1);
    }
    {
        // A virtual call made from a base destructor would not reach the override, so the release
        // of a Sync from makeSync has to call cancel() before destruction starts.
        std::shared_ptr<CountingSync> sync = makeSync<CountingSync>(&cancels);
        Probe probe;
        probe.subscribe().addTo(sync->cancelable());
        sync.reset();
        // One from dispose() and one from this release; the end of the first block's object added
        // none.
        EXPECT_EQ(cancels, 2);
        EXPECT_FALSE(probe.alive());
    }
}

TEST(Store, ReleasingDoesNotCallTheDisposeOverride)
{
    int disposals = 0;
    Probe probe;
    {
        CountingStore store(&disposals);
        probe.subscribe().addTo(store.forever());
    }
    // The subscription ends with its holder, not by way of dispose(), so cleanup placed in an
    // override of dispose() does not run on release.
    EXPECT_EQ(disposals, 0);
    EXPECT_FALSE(probe.alive());
}

TEST(Store, EmitsToItsSubscribersLikeAPublisher)
{
    Store<QString> store;
    QStringList seen;
    // Held by the store's own forever holder, so dispose() ends it: "created" is seen and
    // "dropped" is not.
    store.subscribeNext([&](const QString &action) { seen << action; }).addTo(store.forever());
    store.emit("created");
    store.dispose();
    store.emit("dropped");
    EXPECT_EQ(seen, QStringList { "created" });
}
