#include "SupportingFiles/NumberHelpers.h"

#include "Base/Dispatch/RandomSource.h"

#include <cmath>

namespace orvanta {

double absCeil(double value)
{
    return value >= 0 || std::isnan(value) ? std::ceil(value) : std::floor(value);
}

double jitter(double value)
{
    if (!(value > -1 && value < 4294967296.0))
        qFatal("jitter: %f is outside the range of an unsigned 32-bit integer", value);
    const auto limit = quint32(value);
    return limit == 0 ? 0.0 : double(RandomSource::instance().uniform(limit));
}

quint32 random(quint32 lower, quint32 upper)
{
    if (lower > upper)
        qFatal("random: lower bound %u above upper bound %u", lower, upper);
    return lower == upper ? lower : lower + RandomSource::instance().uniform(upper - lower);
}

QString toByteSizeString(qint64 bytes)
{
    if (bytes >= 1 && bytes <= 999)
        return QString::asprintf("%0.1f B", double(bytes));
    if (bytes >= 1000 && bytes <= 999999)
        return QString::asprintf("%0.1f KB", double(bytes) / 1000);
    return QString::asprintf("%0.1f MB", double(bytes) / 1000000);
}

} // namespace orvanta
