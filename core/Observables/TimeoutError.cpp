/*
 * Words a time-out in fractional seconds: 1500 ms gives "Timed out after 1.5 s".
 */
#include "Observables/TimeoutError.h"

namespace orvanta {

QString TimeoutError::description() const
{
    const double seconds = std::chrono::duration<double>(after).count();
    return QStringLiteral("Timed out after %1 s").arg(seconds);
}

} // namespace orvanta
