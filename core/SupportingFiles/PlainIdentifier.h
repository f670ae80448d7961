#pragma once

#include <QStringView>

namespace orvanta {

// Whether an identifier from outside may become one component of a file
// path: one or more ASCII letters, digits, "-" and "_". Anything else ("..",
// "/", an empty text, white space, other scripts) could name another place.
bool isPlainIdentifier(QStringView identifier);

} // namespace orvanta
