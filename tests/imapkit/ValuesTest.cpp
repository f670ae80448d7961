// The kit's small values: UID sets and how addresses are written for people.
#include "imapkit/Address.h"
#include "imapkit/IndexSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace imapkit;

namespace {

using Ranges = std::vector<IndexSet::Range>;
// The top of the 64-bit range, for the cases where an index or a count could wrap around.
constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

struct SetCase {
    const char *name;
    std::vector<IndexSet::Range> added; // in this order
    Ranges ranges;
    // Counts indexes, not ranges: { 1, 2 } and { 10, 12 } make 5.
    std::uint64_t count;
};

// Ranges include both ends, so { 5, 4 } is empty. The last case holds the indexes 0 to most, one
// more than 64 bits can count, so the count is expected to stay at most and not wrap to 0.
const SetCase setCases[] = {
    { "one index", { { 7, 7 } }, { { 7, 7 } }, 1 },
    { "disjoint ranges sort", { { 10, 12 }, { 1, 2 } }, { { 1, 2 }, { 10, 12 } }, 5 },
    { "touching ranges merge", { { 1, 2 }, { 3, 4 } }, { { 1, 4 } }, 4 },
    { "overlapping ranges merge", { { 5, 9 }, { 1, 6 } }, { { 1, 9 } }, 9 },
    { "a range that spans several", { { 1, 1 }, { 3, 3 }, { 5, 5 }, { 0, 4 } }, { { 0, 5 } }, 6 },
    { "an empty range adds nothing", { { 5, 4 } }, {}, 0 },
    { "the largest index", { { most, most }, { most - 1, most - 1 } }, { { most - 1, most } }, 2 },
    { "everything saturates the count", { { 0, most } }, { { 0, most } }, most },
};

class IndexSetTest : public testing::TestWithParam<SetCase> { };

} // namespace

TEST_P(IndexSetTest, KeepsSortedDisjointRanges)
{
    const SetCase &c = GetParam();
    IndexSet set;
    for (const IndexSet::Range &range : c.added)
        set.addRange(range.first, range.last);
    EXPECT_EQ(set.ranges(), c.ranges);
    EXPECT_EQ(set.count(), c.count);
    for (const IndexSet::Range &range : c.ranges) {
        EXPECT_TRUE(set.containsIndex(range.first));
        EXPECT_TRUE(set.containsIndex(range.last));
        // For a range that starts at 0, first - 1 would wrap to most, which the set of everything
        // does contain.
        if (range.first > 0) {
            EXPECT_FALSE(set.containsIndex(range.first - 1)) << range.first - 1;
        }
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and they must differ: "one
// index" becomes "one_index".
INSTANTIATE_TEST_SUITE_P(Sets, IndexSetTest, testing::ValuesIn(setCases), [](const auto &info) {
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(Address, IsWrittenForPeopleWithQuotesOnlyWhereNeeded)
{
    // A comma, a quote, an angle bracket or a leading space calls for quotes; a period or a
    // non-ASCII letter does not. Inside the quotes, a quote or backslash gets a backslash before
    // it.
    const struct {
        Address address;
        const char *written;
    } cases[] = {
        { { "", "alice@example.org" }, "alice@example.org" },
        { { "Alice Example", "alice@example.org" }, "Alice Example <alice@example.org>" },
        { { "Joe Q. Public", "joe@example.org" }, "Joe Q. Public <joe@example.org>" },
        { { "Jürgen Müller", "j@example.org" }, "Jürgen Müller <j@example.org>" },
        { { "Doe, John", "john@example.org" }, "\"Doe, John\" <john@example.org>" },
        { { "say \"hi\" \\o/", "hi@example.org" }, "\"say \\\"hi\\\" \\\\o/\" <hi@example.org>" },
        { { "a<b>", "x@example.org" }, "\"a<b>\" <x@example.org>" },
        { { " padded", "p@example.org" }, "\" padded\" <p@example.org>" },
        { { "Name Only", "" }, "Name Only" },
        // Text that was not read as an address is written as it came.
        { { "Doe, John <x@example.org> junk", "" }, "Doe, John <x@example.org> junk" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.address.nonEncodedRFC822String(), c.written);
}
