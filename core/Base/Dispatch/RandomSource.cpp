/*
 * Holds the process-wide random source in one atomic slot, filled by install() or by the first
 * instance(), whichever comes first. jitter() and random() check their arguments, then draw
 * through instance() unless the range leaves nothing to draw.
 */
#include "Base/Dispatch/RandomSource.h"

#include "SupportingFiles/SystemLog.h"

#include <QRandomGenerator>

#include <atomic>

namespace orvanta {

namespace {

class SystemRandomSource final : public RandomSource {
public:
    quint32 uniform(quint32 upperBound) override
    {
        return upperBound == 0 ? 0 : QRandomGenerator::system()->bounded(upperBound);
    }
};

std::atomic<RandomSource *> g_randomSource = nullptr;

} // namespace

RandomSource &RandomSource::system()
{
    static SystemRandomSource *const source = new SystemRandomSource; // kept for the life of the process
    return *source;
}

RandomSource &RandomSource::instance()
{
    RandomSource *source = g_randomSource.load(std::memory_order_acquire);
    if (source)
        return *source;
    RandomSource *created = &system();
    if (g_randomSource.compare_exchange_strong(source, created, std::memory_order_acq_rel))
        return *created;
    // The failed exchange has loaded the winner's pointer into source, so racing callers share one
    // object.
    return *source;
}

bool RandomSource::install(RandomSource *source)
{
    RandomSource *expected = nullptr;
    if (g_randomSource.compare_exchange_strong(expected, source, std::memory_order_acq_rel))
        return true;
    qCWarning(systemLog) << "Random source already in use; a new one can only be installed before first use";
    return false;
}

double jitter(double value)
{
    // The negated form also stops NaN, for which both comparisons are false.
    if (!(value > -1 && value < 4294967296.0))
        qFatal("jitter: %f is outside the range of an unsigned 32-bit integer", value);
    // Truncates toward zero: 2.9 gives 2, so the draw is 0 or 1; -0.5 gives 0.
    const auto limit = quint32(value);
    return limit == 0 ? 0.0 : double(RandomSource::instance().uniform(limit));
}

quint32 random(quint32 lower, quint32 upper)
{
    if (lower > upper)
        qFatal("random: lower bound %u above upper bound %u", lower, upper);
    // random(5, 8) adds a draw of 0 to 2, giving 5 to 7. Equal bounds draw nothing and so do not
    // settle the source.
    return lower == upper ? lower : lower + RandomSource::instance().uniform(upper - lower);
}

} // namespace orvanta
