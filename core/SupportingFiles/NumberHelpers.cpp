/*
 * Rounds numbers away from zero and formats byte counts for display.
 */
#include "SupportingFiles/NumberHelpers.h"

#include <cmath>

namespace orvanta {

double absCeil(double value)
{
    // For example, 1.2 gives 2 and -1.2 gives -2.
    return value >= 0 || std::isnan(value) ? std::ceil(value) : std::floor(value);
}

QString toByteSizeString(qint64 bytes)
{
    if (bytes >= 1 && bytes <= 999)
        return QString::asprintf("%0.1f B", double(bytes));
    if (bytes >= 1000 && bytes <= 999999)
        return QString::asprintf("%0.1f KB", double(bytes) / 1000);
    // Negative counts arrive here too: -500000 prints as "-0.5 MB".
    return QString::asprintf("%0.1f MB", double(bytes) / 1000000);
}

} // namespace orvanta
