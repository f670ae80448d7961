/*
 * Exercises the app's helpers for deferring work, either to the main thread, to a background
 * thread or until a time has passed, together with its fixed values. The main and background tests
 * queue blocks and then poll with waitFor until they have run. The delay tests install a virtual
 * clock before they queue anything and step it by hand, so no real time is spent.
 */
#include "state/AppGlobals.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Compares with the thread that qApp belongs to, so it needs a live application object.
bool onMainThread()
{
    return QThread::currentThread() == qApp->thread();
}

TEST(AppGlobalsTest, MainRunsLaterInOrderOnTheMainThread)
{
    std::vector<int> order;
    std::atomic<bool> posted = false;
    std::thread worker([&] {
        // A negative number marks a run on the wrong thread, so the final comparison checks order
        // and thread together.
        app::main([&] { order.push_back(onMainThread() ? 1 : -1); });
        app::main([&] { order.push_back(onMainThread() ? 2 : -2); });
        posted = true;
    });
    // The join fixes the order: both worker posts are queued before 3 is, while the main thread,
    // blocked here, can't run them.
    worker.join();
    ASSERT_TRUE(posted);
    app::main([&] { order.push_back(3); });
    // Even a call made on the main thread is queued rather than run on the spot.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(AppGlobalsTest, BackgroundRunsOffTheMainThreadAtHighPriority)
{
    std::atomic<int> ran = 0;
    std::atomic<bool> offMain = true;
    std::atomic<bool> high = true;
    for (int i = 0; i < 8; ++i) {
        app::background([&] {
            offMain = offMain && !onMainThread();
            high = high && QThread::currentThread()->priority() == QThread::HighPriority;
            // Counted last, so once ran reads 8 every block has already stored both flags.
            ++ran;
        });
    }
    ASSERT_TRUE(waitFor([&] { return ran == 8; }));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(high);
}

TEST(AppGlobalsTest, DelayRunsOnTheMainThreadOnceTheTimeHasPassed)
{
    VirtualClock &clock = VirtualClock::install();
    bool half = false;
    bool onMain = false;
    bool zero = false;
    app::delay(0.5, [&] {
        half = true;
        onMain = onMainThread();
    });
    app::delay(-1, [&] { zero = true; });
    // Due at once: the first step of the clock runs it.
    clock.advance(0ms);
    EXPECT_TRUE(zero);

    // One millisecond short of the 0.5 s delay: 499 ms must not run it, and 499 + 1 = 500 ms must.
    clock.advance(499ms);
    EXPECT_FALSE(half);
    clock.advance(1ms);
    EXPECT_TRUE(half);
    EXPECT_TRUE(onMain);
}

TEST(AppGlobalsTest, DelaysThatAreNoNumberOrHugeDoNotBreakTheQueue)
{
    VirtualClock &clock = VirtualClock::install();
    bool nan = false, after = false, huge = false;
    // Not a number counts as no delay, so the block is due at the first step of the clock.
    app::delay(std::numeric_limits<double>::quiet_NaN(), [&] { nan = true; });
    // Infinity and 1e300 seconds fit no integer count of milliseconds. They must neither come due
    // nor hold up the one-second block queued after them.
    app::delay(std::numeric_limits<double>::infinity(), [&] { huge = true; });
    app::delay(1e300, [&] { huge = true; });
    app::delay(1, [&] { after = true; });
    clock.advance(0ms);
    EXPECT_TRUE(nan);
    EXPECT_FALSE(after);
    clock.advance(1s);
    EXPECT_TRUE(after);
    clock.advance(std::chrono::hours(24 * 365));
    EXPECT_FALSE(huge);
}

TEST(AppGlobalsTest, ValuesOfTheApplication)
{
    const QString path = app::applicationSupportPath();
    EXPECT_EQ(path, app::applicationSupportPath());
    EXPECT_EQ(
        path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvanta/"));
    // Asking for the path must not create the directory.
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_EQ(app::leftSideBarCollapsedWidth, 78);
    EXPECT_EQ(app::leftSideBarMinimumWidth, 155);
    EXPECT_EQ(app::leftSideBarMaximumWidth, 260);
    EXPECT_EQ(app::checkUpdatesKey, QStringLiteral("check-updates"));
    EXPECT_TRUE(QUrl(app::helpCenterURL).host().endsWith(QStringLiteral(".invalid")));
    // The intro page is ours, under the account web base of the mode in force.
    qputenv("ORVANTA_ACCOUNT_WEB_URL", "http://127.0.0.1:9/account-web");
    EXPECT_EQ(app::introVideoURL(), QStringLiteral("http://127.0.0.1:9/account-web/onboarding/intro"));
    // The environment is shared by the whole process, so the override is removed once checked.
    qunsetenv("ORVANTA_ACCOUNT_WEB_URL");
}

} // namespace
} // namespace orvanta::test
