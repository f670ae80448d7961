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

std::atomic<RandomSource *> g_source = nullptr;

} // namespace

RandomSource &RandomSource::instance()
{
    RandomSource *source = g_source.load(std::memory_order_acquire);
    if (source)
        return *source;
    auto *created = new SystemRandomSource; // kept for the life of the process
    if (g_source.compare_exchange_strong(source, created, std::memory_order_acq_rel))
        return *created;
    delete created;
    return *source;
}

bool RandomSource::install(RandomSource *source)
{
    RandomSource *expected = nullptr;
    if (g_source.compare_exchange_strong(expected, source, std::memory_order_acq_rel))
        return true;
    qCWarning(systemLog) << "Random source already in use; a new one can only be installed before first use";
    return false;
}

} // namespace orvanta
