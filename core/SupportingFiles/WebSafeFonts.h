#pragma once

#include <QMap>
#include <QString>

namespace orvanta {

// The fonts offered for composing: display name to CSS font-family list, keys
// in sorted order. "Default" maps to a single backslash. Built once, on first
// use, safely from any thread.
const QMap<QString, QString> &WebSafeFonts();

} // namespace orvanta
