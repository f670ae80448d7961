/*
 * Checks that appDelegate() returns the very object that was installed and that reading it too
 * early ends the process.
 */
#include "shell/AppDelegateAccess.h"
#include "shell/AppDelegate.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

TEST(AppGlobalsTest, TheDelegateIsTheInstalledOne)
{
    AppDelegate delegate;
    app::installAppDelegate(&delegate);
    EXPECT_EQ(&app::appDelegate(), &delegate);
}

TEST(AppGlobalsDeathTest, ReadingTheDelegateBeforeItIsInstalledStops)
{
    // The child reruns the binary, so an earlier test's delegate is not installed there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(app::appDelegate(), "appDelegate\\(\\) was read before the application delegate was installed");
}

} // namespace
} // namespace orvanta::test
