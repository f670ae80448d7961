// The list model's single updates, placeholder, removals, batches, collection
// access and lifetime, each table row a list, a change and what the delegate
// must be told.
#include "ListTestSupport.h"

#include "Observables/Publisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// In the expected reports, removed positions count in the list before the removal, inserted and
// updated ones in the list after the change.
const ListReport inserted(std::vector<qint64> positions)
{
    return { ReportKind::Inserted, std::move(positions) };
}
const ListReport updated(std::vector<qint64> positions)
{
    return { ReportKind::Updated, std::move(positions) };
}
const ListReport removed(std::vector<qint64> positions)
{
    return { ReportKind::Removed, std::move(positions) };
}

// version takes no part in ==, so a row differing only in version is an equal value with new
// content.
Row row(const char *key, int date, int version = 0)
{
    return Row { QString::fromLatin1(key), date, version };
}

using Step = std::function<void(TestList &)>;

// One table row: setup builds the list, change is the step under test, and the rest is what must
// be seen afterwards. Leaving out emptyIdentifier demands that no placeholder key is recorded.
struct ChangeCase {
    ChangeCase(const char *name, Step setup, Step change, std::vector<QString> keys, std::vector<ListReport> reports,
        std::optional<QString> emptyIdentifier = std::nullopt)
        : name(name)
        , setup(std::move(setup))
        , change(std::move(change))
        , keys(std::move(keys))
        , reports(std::move(reports))
        , emptyIdentifier(std::move(emptyIdentifier))
    {
    }

    const char *name;
    Step setup; // not reported to the test
    Step change;
    // All keys in list order after the change, so this checks the placing as well as the content.
    std::vector<QString> keys;
    // Compared whole and in order: a missing, extra or swapped report fails the case.
    std::vector<ListReport> reports;
    // The recorded key, not proof that the placeholder shows: several cases expect "p" here with
    // no rows at all.
    std::optional<QString> emptyIdentifier;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the object's bytes.
void PrintTo(const ChangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class DataSourceChange : public testing::TestWithParam<ChangeCase> { };

TEST_P(DataSourceChange, ShowsAndReportsWhatTheChangeDid)
{
    const ChangeCase &c = GetParam();
    WatchedList watched;
    // Cases that start from an empty list pass {} as setup, which is an empty std::function;
    // calling one throws.
    if (c.setup)
        c.setup(*watched.list);
    // Drops the reports the setup caused, so it has to stand between setup and change.
    watched.delegate->takeReports();
    c.change(*watched.list);
    EXPECT_EQ(watched.delegate->takeReports(), c.reports);
    EXPECT_EQ(watched.list->keys(), c.keys);
    EXPECT_EQ(watched.list->emptyIdentifier(), c.emptyIdentifier);
}

// Rows appended as given, in any order (the append batch places nothing).
Step rows(std::vector<Row> given)
{
    return [given](TestList &list) { list.update(given, true); };
}
Step updating(Row item)
{
    return [item](TestList &list) { list.update(item); };
}
// Runs first, then second, on the same list. Nesting it chains three steps or more.
Step then(Step first, Step second)
{
    return [first, second](TestList &list) {
        first(list);
        second(list);
    };
}
// std::nullopt takes the assigned placeholder away.
Step placeholder(std::optional<Row> item)
{
    return [item](TestList &list) { list.setEmpty(item); };
}
// Captures the pointer and not the text, so key must outlive the step, as a string literal does.
Step removing(const char *key)
{
    return [key](TestList &list) { list.remove(QString::fromLatin1(key)); };
}
Step clearing()
{
    return [](TestList &list) { list.clear(); };
}
// With append the rows go to the end or replace in place, under one pair of reports; without it
// each row is placed and reported like a single update.
Step batch(std::vector<Row> items, bool append)
{
    return [items, append](TestList &list) { list.update(items, append); };
}

} // namespace

// The last case pins the exact probes. Dates 5, 1, 9, 2 and a new 3: the middle of 0 to 3 is 1,
// and 1 < 3 moves the low end to 2; the middle of 2 to 3 is 2, and 9 is not less, so the row lands
// at 2. A search with other probes could be right on sorted rows and still fail here.
INSTANTIATE_TEST_SUITE_P(SingleUpdate, DataSourceChange,
    testing::Values(
        ChangeCase { "first row of an empty list", {}, updating(row("a", 1)), { "a" }, { inserted({ 0 }) } },
        ChangeCase { "greater than every row goes last", rows({ row("a", 1), row("b", 2) }), updating(row("c", 5)),
            { "a", "b", "c" }, { inserted({ 2 }) } },
        ChangeCase { "less than every row goes first", rows({ row("a", 1), row("b", 2) }), updating(row("c", 0)),
            { "c", "a", "b" }, { inserted({ 0 }) } },
        ChangeCase { "an equal date goes in front of the first equal row",
            rows({ row("a", 1), row("b", 2), row("c", 2), row("d", 3) }), updating(row("e", 2)),
            { "a", "e", "b", "c", "d" }, { inserted({ 1 }) } },
        ChangeCase { "an == value stays put even where it would sort elsewhere",
            rows({ row("a", 5), row("b", 1), row("c", 9) }), updating(row("b", 1, 2)), { "a", "b", "c" },
            { updated({ 1 }) } },
        ChangeCase { "a changed value that sorts to its old place is an update",
            rows({ row("a", 1), row("b", 3), row("c", 5) }), updating(row("b", 4)), { "a", "b", "c" },
            { updated({ 1 }) } },
        ChangeCase { "a changed value that sorts later moves", rows({ row("a", 1), row("b", 3), row("c", 5) }),
            updating(row("a", 6)), { "b", "c", "a" }, { removed({ 0 }), inserted({ 2 }) } },
        ChangeCase { "a changed value that sorts earlier moves", rows({ row("a", 1), row("b", 3), row("c", 5) }),
            updating(row("c", 0)), { "c", "a", "b" }, { removed({ 2 }), inserted({ 0 }) } },
        ChangeCase { "the only row changed is removed and inserted", rows({ row("a", 1) }), updating(row("a", 2)),
            { "a" }, { removed({ 0 }), inserted({ 0 }) } },
        ChangeCase { "rows out of order: placed where the bisection's probes lead",
            rows({ row("a", 5), row("b", 1), row("c", 9), row("d", 2) }), updating(row("e", 3)),
            { "a", "b", "e", "c", "d" }, { inserted({ 2 }) } }));

// The cases turn on the recorded key outliving its row. In the last one, taking the placeholder
// away removes "p" but keeps its key, and the append of "a" does not drop it. Assigning "q" then
// meets one row and a different recorded key, finds no "p" to remove, and places "q" by date
// behind "a", at 1. Had no key been recorded, "q" would have waited.
INSTANTIATE_TEST_SUITE_P(Placeholder, DataSourceChange,
    testing::Values(ChangeCase { "assigned to an empty list it shows at once", {}, placeholder(row("p", 9)), { "p" },
                        { inserted({ 0 }) }, "p" },
        ChangeCase { "assigned again with the same key nothing changes", placeholder(row("p", 9)),
            placeholder(row("p", 9, 1)), { "p" }, {}, "p" },
        ChangeCase { "none assigned while shown takes it out and keeps its key", placeholder(row("p", 9)),
            placeholder(std::nullopt), {}, { removed({ 0 }) }, "p" },
        ChangeCase { "another key assigned while it is the only row replaces it", placeholder(row("p", 9)),
            placeholder(row("q", 9)), { "q" }, { removed({ 0 }), inserted({ 0 }) }, "q" },
        ChangeCase {
            "assigned while other rows show, it waits", rows({ row("a", 1) }), placeholder(row("p", 9)), { "a" }, {} },
        ChangeCase { "a waiting placeholder shows when the last row goes",
            then(rows({ row("a", 1) }), placeholder(row("p", 9))), removing("a"), { "p" },
            { removed({ 0 }), inserted({ 0 }) }, "p" },
        ChangeCase { "the first real row takes it out first", placeholder(row("p", 0)), updating(row("a", 5)), { "a" },
            { removed({ 0 }), inserted({ 0 }) } },
        ChangeCase { "a row under the placeholder's own key does not take it out", placeholder(row("p", 9)),
            updating(row("p", 9, 1)), { "p" }, { updated({ 0 }) }, "p" },
        ChangeCase { "clearing leaves its key recorded and shows nothing", placeholder(row("p", 9)), clearing(), {},
            { removed({ 0 }) }, "p" },
        ChangeCase { "after clearing, the next row forgets its key without a report",
            then(placeholder(row("p", 9)), clearing()), updating(row("a", 1)), { "a" }, { inserted({ 0 }) } },
        ChangeCase { "removing it by its key re-evaluates nothing", placeholder(row("p", 9)), removing("p"), {},
            { removed({ 0 }) }, "p" },
        ChangeCase { "removing an unknown key re-evaluates nothing", then(placeholder(row("p", 9)), clearing()),
            removing("zzz"), {}, {}, "p" },
        ChangeCase { "a stale key beside one row: the new placeholder shows beside it",
            then(placeholder(row("p", 9)), then(placeholder(std::nullopt), rows({ row("a", 1) }))),
            placeholder(row("q", 9)), { "a", "q" }, { inserted({ 1 }) }, "q" }));

// Shows how the two batch forms differ on a repeated key. Without append, "y" with date 2 lands at
// 1 between dates 1 and 5; given again with date 9 it is taken from 1 and goes last, at 2, which
// makes three reports. With append, the second "y" only replaces the first. An empty append is not
// idle either: it sends two empty reports and re-evaluates the placeholder, which clearing does
// not.
INSTANTIATE_TEST_SUITE_P(RemoveAndBatch, DataSourceChange,
    testing::Values(
        ChangeCase { "removing a middle row re-keys the later ones", rows({ row("a", 1), row("b", 2), row("c", 3) }),
            removing("b"), { "a", "c" }, { removed({ 1 }) } },
        ChangeCase { "removing an unknown key changes nothing", rows({ row("a", 1) }), removing("b"), { "a" }, {} },
        ChangeCase { "clearing reports every row at once", rows({ row("a", 1), row("b", 2), row("c", 3) }), clearing(),
            {}, { removed({ 0, 1, 2 }) } },
        ChangeCase { "clearing an empty list reports nothing", {}, clearing(), {}, {} },
        ChangeCase { "an empty append still reports twice", rows({ row("a", 1) }), batch({}, true), { "a" },
            { inserted({}), updated({}) } },
        ChangeCase { "an empty append shows a waiting placeholder",
            then(rows({ row("a", 1) }), then(placeholder(row("p", 9)), clearing())), batch({}, true), { "p" },
            { inserted({}), updated({}), inserted({ 0 }) }, "p" },
        ChangeCase {
            "an empty batch without append reports nothing", rows({ row("a", 1) }), batch({}, false), { "a" }, {} },
        ChangeCase { "append replaces known rows in place and adds new ones at the end",
            rows({ row("a", 1), row("b", 2), row("x", 3), row("c", 4), row("d", 5) }),
            batch({ row("x", 0), row("y", 0) }, true), { "a", "b", "x", "c", "d", "y" },
            { inserted({ 5 }), updated({ 2 }) } },
        ChangeCase { "append behind a shown placeholder leaves it first", placeholder(row("p", 0)),
            batch({ row("a", 5), row("b", 1) }, true), { "p", "a", "b" }, { inserted({ 1, 2 }), updated({}) }, "p" },
        ChangeCase { "one key twice in an append: added, then replaced", rows({ row("a", 1) }),
            batch({ row("y", 2), row("y", 3) }, true), { "a", "y" }, { inserted({ 1 }), updated({ 1 }) } },
        ChangeCase { "one key twice without append: placed, then moved", rows({ row("a", 1), row("b", 5) }),
            batch({ row("y", 2), row("y", 9) }, false), { "a", "b", "y" },
            { inserted({ 1 }), removed({ 1 }), inserted({ 2 }) } }));

// Setting a new mode empties the list as clear() does, with a single report naming both rows.
TEST(DataSource, BaseModeChangeClearsTheRows)
{
    WatchedList watched;
    EXPECT_TRUE(watched.delegate->reports().empty()) << "creation reports nothing on an empty list";
    watched.list->update(row("a", 1));
    watched.list->update(row("b", 2));
    // Drops the two insert reports, so that only what the mode change causes is compared.
    watched.delegate->takeReports();
    watched.list->set(7);
    EXPECT_EQ(watched.list->mode(), 7);
    EXPECT_EQ(watched.delegate->takeReports(), std::vector<ListReport> { removed({ 0, 1 }) });
    EXPECT_TRUE(watched.list->isEmpty());
}

TEST(DataSource, ReadsAsACollection)
{
    const std::shared_ptr<TestList> list = TestList::create();
    EXPECT_EQ(list->startIndex(), 0);
    EXPECT_EQ(list->endIndex(), 0);
    // An iterator over an empty list ends on its first call.
    EXPECT_FALSE(list->makeIterator().next());
    list->update(std::vector<Row> { row("a", 1), row("b", 2), row("c", 3) }, true);
    EXPECT_EQ(list->count(), 3);
    // Valid positions are 0 to 2, so the step after the last row gives the end index, which equals
    // the count.
    EXPECT_EQ(list->indexAfter(2), list->endIndex());
    EXPECT_EQ((*list)[1].key, "b");
    EXPECT_EQ(list->position("c"), 2);
    // An unknown key gives no value rather than a position such as -1.
    EXPECT_EQ(list->position("zzz"), std::nullopt);
    const auto found = std::find_if(list->begin(), list->end(), [](const Row &r) { return r.date == 2; });
    EXPECT_EQ(found->key, "b");

    // The iterator reads the live list: a row appended during the walk is
    // visited, and one at its end yields again once the list grows.
    auto iterator = list->makeIterator();
    std::vector<QString> walked;
    while (const std::optional<Row> next = iterator.next()) {
        walked.push_back(next->key);
        // Added once, after the first row. Date 4 sorts it behind "c", ahead of where the iterator
        // stands, so the walk still meets it.
        if (walked.size() == 1)
            list->update(row("d", 4));
    }
    EXPECT_EQ(walked, (std::vector<QString> { "a", "b", "c", "d" }));
    // The iterator has already returned nothing at position 4; "e" sorts last and fills that very
    // position.
    list->update(row("e", 5));
    EXPECT_EQ(iterator.next()->key, "e");
}

// The list does not own its delegate: dropping the last outside pointer makes delegate() null, and
// the changes go on unreported.
TEST(DataSource, AVanishedDelegateMissesReportsButNotChanges)
{
    auto delegate = std::make_shared<Recorder>();
    const std::shared_ptr<TestList> list = TestList::create(0, delegate);
    delegate->watch(list);
    list->update(row("a", 1));
    delegate.reset();
    EXPECT_EQ(list->delegate(), nullptr);
    // Date 0 puts "b" in front. "a" then changes to 5 and stays last, the placeholder waits behind
    // two rows, and removing "b" leaves "a" alone at 0.
    list->update(row("b", 0));
    list->update(row("a", 5));
    list->setEmpty(row("p", 9));
    list->remove("b");
    EXPECT_EQ(list->keys(), (std::vector<QString> { "a" }));
    EXPECT_EQ(list->position("a"), 0);

    // A later delegate sees only later changes.
    auto later = std::make_shared<Recorder>();
    list->setDelegate(later);
    later->watch(list);
    // The placeholder assigned while nobody listened is still waiting, so removing the last row
    // reports the removal and then the placeholder's insertion.
    list->remove("a");
    EXPECT_EQ(later->takeReports(), (std::vector<ListReport> { removed({ 0 }), inserted({ 0 }) }));
    EXPECT_EQ(list->keys(), (std::vector<QString> { "p" }));
}

// The iterator shares ownership of the list, so a walk can go on after every other owner has let
// go.
TEST(DataSource, ALiveIteratorKeepsTheListAlive)
{
    std::shared_ptr<TestList> list = TestList::create();
    list->update(row("a", 1));
    const std::weak_ptr<TestList> watch = list;
    auto iterator = list->makeIterator();
    list.reset();
    // Has to stop the test if the list is gone, since next() below reads it.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(iterator.next()->key, "a");
    EXPECT_FALSE(iterator.next());
    // Even at its end the iterator holds the list. Assigning over it gives up that hold, and the
    // first list goes.
    iterator = TestList::create()->makeIterator();
    EXPECT_TRUE(watch.expired());
}

// Covers the order of events when the list is released: the subscriptions in forever end first,
// while the rows can still be read, and the rows go after that.
TEST(DataSource, ReleaseEndsTheSubscriptionsFiledForever)
{
    Publisher<int> store;
    std::shared_ptr<TestList> list = TestList::create();
    bool endedBeforeRowsWent = false;
    {
        // The closure holds the list weakly. A shared pointer would keep the list alive through a
        // subscription that ends only when the list goes, so neither would ever end.
        const std::weak_ptr<TestList> weak = list;
        store
            .subscribeNext([weak](int date) {
                if (const auto held = weak.lock())
                    held->update(row("a", date));
            })
            .addTo(list->forever());
        // The rows are still in place while forever is being disposed.
        const TestList *raw = list.get();
        list->forever().add(
            Disposable::create([raw, &endedBeforeRowsWent] { endedBeforeRowsWent = raw->count() == 1; }));
    }
    store.emit(3);
    EXPECT_EQ(list->keys(), (std::vector<QString> { "a" }));
    // The copy shares its state with the list's own and outlives the list. Finding it disposed
    // shows that the release ends the subscriptions itself and does not merely drop a reference.
    const CompositeDisposable forever = list->forever();
    list.reset();
    EXPECT_TRUE(forever.isDisposed());
    EXPECT_TRUE(endedBeforeRowsWent);
    store.emit(4); // no list to reach, no subscriber left
}

using DataSourceDeathTest = testing::Test;

// GoogleTest runs suites whose name ends in DeathTest before the others, while few threads exist.
// Each expected text is matched as a regular expression against what the dying process writes to
// stderr.
TEST_F(DataSourceDeathTest, MisuseStopsTheProgramWithAMessage)
{
    // Runs the test binary afresh for each death check instead of only forking, which matters here
    // because the last check starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One row makes 0 the only valid position, so 1, the end index, is the nearest one outside.
    EXPECT_DEATH(
        {
            const std::shared_ptr<TestList> list = TestList::create();
            list->update(row("a", 1));
            (void)(*list)[1];
        },
        "TestList: position 1 outside the 1 rows");
    // The hook runs inside the report of the insertion and tries to change the list before that
    // report has returned.
    EXPECT_DEATH(
        {
            WatchedList watched;
            watched.delegate->duringReport = [&watched] { watched.list->remove("a"); };
            watched.list->update(row("a", 1));
        },
        "TestList: changed by its delegate from inside a change report");
    // The list is made on the test's thread and updated from another. The update itself must end
    // the process, so join() is not expected to return.
    EXPECT_DEATH(
        {
            const std::shared_ptr<TestList> list = TestList::create();
            std::thread other([&list] { list->update(row("a", 1)); });
            other.join();
        },
        "TestList: called off the thread that made it");
}
