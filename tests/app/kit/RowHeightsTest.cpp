/*
 * Compares a structure of row heights with a plain vector summed afresh: the same random changes
 * go to both, and positions, row lookups and the total must agree before and after.
 */
#include "kit/RowHeights.h"

#include <gtest/gtest.h>

#include <random>

namespace orvanta::test {
namespace {

// Against a plain running sum, through changes, inserts and removals; zero
// heights included (such rows are never "at" a y).
TEST(RowHeightsTest, AgreesWithARunningSum)
{
    // The fixed seed repeats the same sequence on every run of a build.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> height(0, 40);
    std::vector<double> plain(257);
    for (double &h : plain)
        h = height(random);
    kit::RowHeights heights;
    heights.reset(plain);

    const auto check = [&] {
        double top = 0;
        for (int row = 0; row < int(plain.size()); ++row) {
            // Heights are whole numbers, so the sums are exact and doubles may be compared with
            // ==.
            ASSERT_EQ(heights.y(row), top) << row;
            if (plain[size_t(row)] > 0) {
                EXPECT_EQ(heights.rowAt(top), row);
                // A row covers its top but not its bottom edge, so the probe stays half a unit
                // inside.
                EXPECT_EQ(heights.rowAt(top + plain[size_t(row)] - 0.5), row);
            }
            top += plain[size_t(row)];
        }
        EXPECT_EQ(heights.total(), top);
        EXPECT_EQ(heights.rowAt(top), -1);
        EXPECT_EQ(heights.rowAt(-1), -1);
    };
    check();
    // 17 changes, 17 inserts and 16 removals take 257 rows to 258, so the list never runs empty.
    for (int step = 0; step < 50; ++step) {
        const int row = int(random() % plain.size());
        const double h = height(random);
        switch (step % 3) {
        case 0:
            plain[size_t(row)] = h;
            heights.setHeight(row, h);
            break;
        case 1:
            plain.insert(plain.begin() + row, h);
            heights.insert(row, h);
            break;
        case 2:
            plain.erase(plain.begin() + row);
            heights.remove(row);
            break;
        }
    }
    check();

    heights.reset({});
    EXPECT_EQ(heights.rowAt(0), -1);
    EXPECT_EQ(heights.total(), 0);
}

} // namespace
} // namespace orvanta::test
