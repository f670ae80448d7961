#pragma once

#include <QString>
#include <QtGlobal>

namespace orvanta {

// A whole number away from zero: the ceiling for values >= 0 (both zeros
// included), the floor for negative values; NaN stays NaN.
double absCeil(double value);

// A count of bytes for display in decimal units: "999.0 B", "1.5 KB",
// "2.0 MB"; 0 and negative counts are shown in MB.
QString toByteSizeString(qint64 bytes);

} // namespace orvanta
