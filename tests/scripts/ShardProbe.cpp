// A test executable for the shard runner's own check: cases that pass, fail
// once, fail always, crash or hang once, need a process of their own, or
// break the process after they passed. A case that misbehaves "once" leaves a
// mark in $SHARD_PROBE_MARKS and behaves when run again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// True the first time a case asks, in any process of the check.
bool firstTime(const char *name)
{
    const char *marks = std::getenv("SHARD_PROBE_MARKS");
    if (!marks)
        return false;
    const auto mark = std::filesystem::path(marks) / name;
    if (std::filesystem::exists(mark))
        return false;
    std::ofstream(mark) << "ran";
    return true;
}

int g_isolatedRuns = 0;

} // namespace

TEST(Probe, Passes)
{
    SUCCEED();
}
TEST(Probe, FailsOnce)
{
    EXPECT_FALSE(firstTime("FailsOnce"));
}
TEST(Probe, FailsAlways)
{
    ADD_FAILURE() << "fails every run";
}
TEST(Probe, CrashesOnce)
{
    if (firstTime("CrashesOnce"))
        std::abort();
}
TEST(Probe, HangsOnce)
{
    if (firstTime("HangsOnce"))
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
TEST(Probe, PassesAfterTheOthers)
{
    SUCCEED();
}

// Each case needs a process that ran no other case of its suite.
TEST(Isolated, First)
{
    EXPECT_EQ(++g_isolatedRuns, 1);
}
TEST(Isolated, Second)
{
    EXPECT_EQ(++g_isolatedRuns, 1);
}
TEST(Isolated, Third)
{
    EXPECT_EQ(++g_isolatedRuns, 1);
}
TEST(Isolated, Fourth)
{
    EXPECT_EQ(++g_isolatedRuns, 1);
}

// Passes, then fails its process at exit, as a leak report does.
TEST(AtExit, BreaksTheProcessAfterPassing)
{
    std::atexit([] { ::_exit(3); });
}
