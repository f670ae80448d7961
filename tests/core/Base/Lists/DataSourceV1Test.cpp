// The older list model: a plain array read as a collection, and events that
// always reach the subscribers later, on the main thread, in order.
#include "Base/Lists/DataSourceV1.h"
#include "Observables/Scheduler.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using List = DataSourceV1<QString, int>;

// Runs the main loop until the main thread has run what was posted so far.
void runPostedMainWork()
{
    bool ran = false;
    orvanta::main([&ran] { ran = true; });
    ASSERT_TRUE(waitFor([&ran] { return ran; }));
}

} // namespace

TEST(DataSourceV1, ReadsItsDataAsACollection)
{
    const std::shared_ptr<List> list = List::create();
    EXPECT_EQ(list->startIndex(), 0);
    EXPECT_EQ(list->endIndex(), 0);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_FALSE(list->makeIterator().next());

    list->setData({ "a", "b", "c" });
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ((*list)[1], "b");
    EXPECT_EQ(list->indexAfter(2), list->endIndex());

    auto iterator = list->makeIterator();
    std::vector<QString> walked;
    while (const std::optional<QString> next = iterator.next()) {
        walked.push_back(*next);
        if (walked.size() == 1)
            list->setData({ "a", "b", "c", "d" });
    }
    EXPECT_EQ(walked, (std::vector<QString> { "a", "b", "c", "d" }));
    list->setData({ "a", "b", "c", "d", "e" });
    EXPECT_EQ(iterator.next(), "e");
}

TEST(DataSourceV1, DeliversEventsLaterOnTheMainThreadInOrder)
{
    const std::shared_ptr<List> list = List::create();
    std::vector<int> seen;
    std::vector<bool> onMain;
    const Disposable subscription = list->subscribeNext([&](int event) {
        seen.push_back(event);
        onMain.push_back(isMainThread());
    });
    Publisher<int> &asPublisher = *list;
    asPublisher.emit(1); // the override, also through the base
    list->emit(2);
    EXPECT_TRUE(seen.empty()) << "never delivered inside emit, even on the main thread";

    std::thread other([&list] {
        for (int event = 3; event <= 5; ++event)
            list->emit(event);
    });
    other.join();
    ASSERT_TRUE(waitFor([&seen] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(onMain, std::vector<bool>(5, true));
    subscription.dispose();
}

TEST(DataSourceV1, SubscribersOfTheMomentOfDeliveryGetTheEvent)
{
    const std::shared_ptr<List> list = List::create();
    std::vector<int> early;
    std::vector<int> late;
    const Disposable leaving = list->subscribeNext([&](int event) { early.push_back(event); });
    list->emit(1);
    const Disposable joining = list->subscribeNext([&](int event) { late.push_back(event); });
    leaving.dispose();
    runPostedMainWork();
    EXPECT_TRUE(early.empty());
    EXPECT_EQ(late, std::vector<int> { 1 });
    joining.dispose();
}

TEST(DataSourceV1, APendingEventKeepsTheObjectUntilDelivered)
{
    std::shared_ptr<List> list = List::create();
    const std::weak_ptr<List> watch = list;
    std::vector<int> seen;
    const CompositeDisposable forever = list->forever();
    bool foreverEndedBeforeDelivery = false;
    list->subscribeNext([&](int event) {
            seen.push_back(event);
            foreverEndedBeforeDelivery = forever.isDisposed();
        })
        .addTo(forever);
    list->emit(7);
    list.reset();
    EXPECT_FALSE(watch.expired());
    runPostedMainWork();
    EXPECT_EQ(seen, std::vector<int> { 7 });
    EXPECT_FALSE(foreverEndedBeforeDelivery);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(forever.isDisposed());
}
