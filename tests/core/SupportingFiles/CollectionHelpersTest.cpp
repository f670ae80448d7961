// The ordered difference of lists and the Boolean-integer conversions.
#include "support/QtPrinters.h"

#include "SupportingFiles/BooleanHelpers.h"
#include "SupportingFiles/CollectionHelpers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <vector>

using namespace orvanta;

TEST(Difference, KeepsOrderAndRepetitionsOfWhatNoOtherListHolds)
{
    const QStringList abac { "a", "b", "a", "c" };
    struct Case {
        const char *name;
        QStringList receiver;
        // The lists to take away from the receiver; the switch below handles none, one or two of
        // them.
        QList<QStringList> others;
        QStringList expected;
    };
    const Case cases[] = {
        { "one list removes every occurrence", abac, { { "a" } }, { "b", "c" } },
        { "nothing in common keeps repetitions", abac, { { "x" } }, abac },
        { "no other lists", abac, {}, abac },
        { "an empty receiver", {}, { { "a" }, {} }, {} },
        { "two lists", { "a", "b", "c" }, { { "b" }, { "c" } }, { "a" } },
        { "letter case matters", { "Ann", "ann", "ANN" }, { { "ann" } }, { "Ann", "ANN" } },
        { "repetitions in the others", { "a", "b" }, { { "b", "b", "b" } }, { "a" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList actual;
        // difference() takes the other lists as separate arguments, so their number is fixed where
        // the call is written and each size needs a call of its own. The default branch reads
        // exactly two entries; a case with three lists needs another branch.
        switch (c.others.size()) {
        case 0:
            actual = difference(c.receiver);
            break;
        case 1:
            actual = difference(c.receiver, c.others[0]);
            break;
        default:
            actual = difference(c.receiver, c.others[0], c.others[1]);
            break;
        }
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(Difference, NeedsOnlyEqualityAndLeavesItsInputsAlone)
{
    // A type with == and nothing else: no hash, no order.
    struct Point {
        int x;
        int y;
        // Because equality is all there is, an implementation that sorts or hashes the elements
        // would not compile here.
        bool operator==(const Point &) const = default;
    };
    const std::vector<Point> receiver { { 1, 2 }, { 3, 4 }, { 1, 2 }, { 5, 6 } };
    const std::vector<Point> first { { 3, 4 } };
    const QList<Point> second { { 5, 6 } }; // another container kind of the same element
    // The result has the receiver's container type, whatever the others are. { 3, 4 } goes through
    // the vector and { 5, 6 } through the QList, leaving both copies of { 1, 2 }.
    const std::vector<Point> result = difference(receiver, first, second);
    EXPECT_EQ(result, (std::vector<Point> { { 1, 2 }, { 1, 2 } }));
    EXPECT_EQ(receiver.size(), 4u);
    EXPECT_EQ(first.size(), 1u);
}

TEST(BooleanConversions, ZeroIsFalseAndEveryOtherIntegerTrue)
{
    EXPECT_FALSE(Bool(0));
    EXPECT_TRUE(Bool(1));
    EXPECT_TRUE(Bool(2));
    EXPECT_TRUE(Bool(-1));
    EXPECT_FALSE(Bool(std::uint8_t(0)));
    EXPECT_TRUE(Bool(std::uint8_t(255)));
    EXPECT_TRUE(Bool(std::int64_t(1) << 40)); // a value no narrower type holds
    // The low 32 bits of this value are zero, as are those of 1 << 40 above, so a conversion that
    // went through a 32-bit integer would answer false.
    EXPECT_TRUE(Bool(std::numeric_limits<std::int64_t>::min()));
    EXPECT_FALSE(Bool(0ULL));

    EXPECT_EQ(intValue(true), 1);
    EXPECT_EQ(intValue(false), 0);
    // Going to Boolean and back does not restore the number but reduces it to 0 or 1: -3 and 7
    // both come back as 1.
    for (int value : { -3, 0, 1, 7 })
        EXPECT_EQ(intValue(Bool(value)), value == 0 ? 0 : 1);
}
