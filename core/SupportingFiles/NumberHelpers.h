#pragma once

#include <QString>
#include <QtGlobal>

namespace orvanta {

// A whole number away from zero: the ceiling for values >= 0 (both zeros
// included), the floor for negative values; NaN stays NaN.
double absCeil(double value);

// A whole number of seconds drawn uniformly from 0 to x - 1, x being value
// truncated to an unsigned 32-bit integer; 0 when x is 0. The caller keeps
// value above -1 and below 2^32.
double jitter(double value);

// A whole number drawn uniformly from lower to upper - 1; lower when both are
// equal. lower > upper is a programming error and stops the process.
quint32 random(quint32 lower, quint32 upper);

// A count of bytes for display in decimal units: "999.0 B", "1.5 KB",
// "2.0 MB"; 0 and negative counts are shown in MB.
QString toByteSizeString(qint64 bytes);

} // namespace orvanta
