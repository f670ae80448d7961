#include "support/TestSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta::test {

namespace {

// What a test put in, and whether the test used the system's source first.
// The flags are reset when a test starts, so use before the first test (the
// application's start) does not count against it.
template<class Source> struct Switch {
    std::atomic<Source *> current { &Source::system() };
    std::atomic<bool> usedSystem { false };

    Source &get()
    {
        Source *source = current.load(std::memory_order_acquire);
        if (source == &Source::system())
            usedSystem.store(true, std::memory_order_relaxed);
        return *source;
    }
    // The sources tests put in, kept for the life of the process: work they
    // hold may still be referred to after their test.
    std::mutex keptMutex;
    std::vector<std::unique_ptr<Source>> kept;

    bool use(Source *source)
    {
        {
            std::lock_guard lock(keptMutex);
            kept.emplace_back(source);
        }
        if (usedSystem.load() || current.load() != &Source::system())
            return false;
        current.store(source, std::memory_order_release);
        return true;
    }
    void reset()
    {
        current.store(&Source::system(), std::memory_order_release);
        usedSystem.store(false);
    }
};

Switch<TimeSource> &timeSwitch()
{
    static auto *const value = new Switch<TimeSource>;
    return *value;
}

Switch<RandomSource> &randomSwitch()
{
    static auto *const value = new Switch<RandomSource>;
    return *value;
}

class SwitchedTimeSource final : public TimeSource {
public:
    Instant now() const override { return timeSwitch().get().now(); }
    QDateTime currentDateTime() const override { return timeSwitch().get().currentDateTime(); }
    CancelHandle schedule(ThreadContext *target, Duration delay, std::function<void()> action) override
    {
        return timeSwitch().get().schedule(target, delay, std::move(action));
    }
};

class SwitchedRandomSource final : public RandomSource {
public:
    quint32 uniform(quint32 upperBound) override { return randomSwitch().get().uniform(upperBound); }
};

class SourceReset final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        timeSwitch().reset();
        randomSwitch().reset();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        timeSwitch().reset();
        randomSwitch().reset();
    }
};

} // namespace

void installTestSources()
{
    if (!TimeSource::install(new SwitchedTimeSource) || !RandomSource::install(new SwitchedRandomSource))
        std::abort(); // main() calls this first; anything else is a mistake in main()
    ::testing::UnitTest::GetInstance()->listeners().Append(new SourceReset);
}

bool useTimeSource(TimeSource *source)
{
    return timeSwitch().use(source);
}

bool useRandomSource(RandomSource *source)
{
    return randomSwitch().use(source);
}

RandomSource &currentRandomSource()
{
    return *randomSwitch().current.load(std::memory_order_acquire);
}

} // namespace orvanta::test
