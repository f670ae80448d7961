// Subscription handles and holders: composite, dispose bag, cancelable
// generations and tags.
#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/DisposeBag.h"
#include "Observables/TagCancelable.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvanta;

namespace {

// A handle that counts how often it was disposed.
struct Counted {
    // Shared, so copies of this struct and the handles made from it count into one number; atomic,
    // because the concurrent test disposes from several threads.
    std::shared_ptr<std::atomic<int>> disposals = std::make_shared<std::atomic<int>>(0);
    Disposable handle() const
    {
        // Captures the shared pointer by value, so the counter outlives this struct if a handle
        // does. Each call makes a separate handle, and n of them disposed add n.
        return Disposable::create([disposals = disposals] { ++*disposals; });
    }
    int count() const { return disposals->load(); }
};

} // namespace

TEST(Disposable, ActionRunsOnceWhateverTheNumberOfDisposals)
{
    Counted counted;
    const Disposable handle = counted.handle();
    // The copy refers to the same subscription, so the two disposals below run the action once
    // between them.
    const Disposable copy = handle;
    handle.dispose();
    copy.dispose();
    EXPECT_EQ(counted.count(), 1);
    Disposable().dispose(); // an empty handle disposes nothing
}

TEST(CompositeDisposable, DisposeIsFinalAndLateHandlesEndAtOnce)
{
    CompositeDisposable holder;
    Counted a, b, late;
    a.handle().addTo(holder);
    b.handle().addTo(holder);
    EXPECT_EQ(holder.count(), 2);
    EXPECT_EQ(a.count(), 0);

    holder.dispose();
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
    EXPECT_TRUE(holder.isDisposed());

    // A disposed holder ends a new handle during the add and does not keep it, hence one disposal
    // and a holder count of 0.
    late.handle().addTo(holder);
    EXPECT_EQ(late.count(), 1);
    EXPECT_EQ(holder.count(), 0);
    holder.dispose();
    EXPECT_EQ(a.count(), 1);
}

TEST(CompositeDisposable, LettingItGoDisposesNothing)
{
    // Unlike the dispose bag below, this holder must be disposed explicitly; its destruction
    // leaves the handles running.
    Counted counted;
    {
        CompositeDisposable holder;
        counted.handle().addTo(holder);
    }
    EXPECT_EQ(counted.count(), 0);
}

TEST(DisposeBag, LastCopyGoingAwayDisposesEverything)
{
    Counted a, b;
    {
        DisposeBag bag;
        bag.insert(a.handle());
        {
            // The copy shares its contents with the original, so b lands in both and the bag
            // counts 2. The end of this scope disposes nothing while the original lives.
            const DisposeBag copy = bag;
            copy.insert(b.handle());
        }
        EXPECT_EQ(a.count(), 0);
        EXPECT_EQ(bag.count(), 2);
    }
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
}

TEST(CancelableDisposable, EachDisposeEndsOneGenerationAndTheHolderStaysUsable)
{
    CancelableDisposable holder;
    Counted first1, first2, second;
    first1.handle().addTo(holder);
    first2.handle().addTo(holder); // adding never ends an earlier one
    EXPECT_EQ(first1.count(), 0);

    // Ends what was added so far but does not close the holder: the handle added next stays at 0
    // until the following dispose.
    holder.dispose();
    EXPECT_EQ(first1.count(), 1);
    EXPECT_EQ(first2.count(), 1);

    second.handle().addTo(holder);
    EXPECT_EQ(second.count(), 0);
    holder.dispose();
    EXPECT_EQ(second.count(), 1);
    holder.dispose(); // empty: only swaps in another bag
    EXPECT_EQ(first1.count(), 1);
    EXPECT_EQ(holder.disposable().count(), 0);
}

TEST(CancelableDisposable, ReplacingTheBagEndsTheOldGenerationUnlessHeldElsewhere)
{
    CancelableDisposable holder;
    Counted old, kept;
    old.handle().addTo(holder);
    // The holder had the only reference to the old bag, so swapping in a new one destroys it and
    // disposes its handle.
    holder.setDisposable(DisposeBag());
    EXPECT_EQ(old.count(), 1);

    kept.handle().addTo(holder);
    // A second reference to the current bag. The holder's dispose only lets go of its own, so the
    // handle lives on until this one goes too.
    const DisposeBag held = holder.disposable();
    holder.dispose();
    EXPECT_EQ(kept.count(), 0); // the test still holds that bag
}

TEST(CancelableDisposable, AsAHandleItCanBeFiledInAnotherHolder)
{
    CompositeDisposable outer;
    Counted inner;
    {
        CancelableDisposable holder;
        inner.handle().addTo(holder);
        // The handle shares the holder's state, so the local holder can go out of scope and the
        // outer one still ends the inner subscription.
        holder.asDisposable().addTo(outer);
    }
    EXPECT_EQ(inner.count(), 0); // kept alive by the outer holder
    outer.dispose();
    EXPECT_EQ(inner.count(), 1);
}

TEST(CancelableDisposable, LettingTheLastCopyGoEndsItsSubscriptions)
{
    Counted counted;
    {
        CancelableDisposable holder;
        counted.handle().addTo(holder);
    }
    EXPECT_EQ(counted.count(), 1);
}

TEST(TagCancelable, CancellingATagEndsOnlyWhatWasFiledUnderIt)
{
    // A cancel step does not read its handle index, so -1 marks it as unused.
    const struct Step {
        enum { Add, Cancel } kind;
        const char *tag;
        int handle; // for Add: which handle
    } steps[] = {
        { Step::Add, "draft-1", 0 },
        { Step::Add, "draft-1", 1 },
        { Step::Add, "draft-2", 2 },
        { Step::Cancel, "never", -1 },
        { Step::Cancel, "draft-1", -1 },
        { Step::Add, "draft-1", 3 },
        { Step::Cancel, "draft-2", -1 },
    };
    // How often each handle had been disposed after each step.
    const std::vector<std::vector<int>> expected = {
        { 0, 0, 0, 0 },
        { 0, 0, 0, 0 },
        { 0, 0, 0, 0 },
        { 0, 0, 0, 0 },
        { 1, 1, 0, 0 },
        { 1, 1, 0, 0 },
        { 1, 1, 1, 0 },
    };
    TagCancelable tags;
    std::vector<Counted> handles(4);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step &step = steps[i];
        if (step.kind == Step::Add)
            tags.add(QString::fromLatin1(step.tag), handles[step.handle].handle());
        else
            tags.cancel(QString::fromLatin1(step.tag));
        std::vector<int> counts;
        for (const Counted &handle : handles)
            counts.push_back(handle.count());
        EXPECT_EQ(counts, expected[i]) << "after step " << i;
    }
}

TEST(TagCancelable, LettingItGoEndsEverythingItHolds)
{
    Counted a, b;
    {
        TagCancelable tags;
        tags.add("a", a.handle());
        tags.add("b", b.handle());
    }
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
}

TEST(Holders, ConcurrentAddsAndDisposalsLoseNothing)
{
    CancelableDisposable cancelable;
    TagCancelable tags;
    constexpr int perThread = 500;
    std::vector<Counted> counted(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop goes on changing it; the rest is shared by reference
        // and outlives the threads through the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                counted[t].handle().addTo(cancelable);
                tags.add(QString::number(i % 7), counted[t].handle());
                // True for i = 0, 50, up to 450, so ten times per thread. Such a disposal may also
                // end handles of other threads, which changes when they are counted but not the
                // totals.
                if (i % 50 == 0) {
                    cancelable.dispose();
                    tags.cancel(QString::number(i % 7));
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Ends whatever was added after the last disposal inside the threads; the loop below does the
    // same for tags 0 to 6, the values of i % 7.
    cancelable.dispose();
    for (int tag = 0; tag < 7; ++tag)
        tags.cancel(QString::number(tag));
    // Each round files two handles on the same counter, so every thread must reach 2 * 500 = 1000.
    // A lower count means an add was lost in a race.
    for (const Counted &c : counted)
        EXPECT_EQ(c.count(), 2 * perThread);
}
