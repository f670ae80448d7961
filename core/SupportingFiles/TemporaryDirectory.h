#pragma once

#include <QString>

namespace orvanta {

// The application's own temporary folder: "Orvanta/tmp" in the user's cache
// folder (XDG_CACHE_HOME, by default ~/.cache), never the shared /tmp, so that
// everything in it belongs to the application and a reset may delete it
// whole. Created, readable by its owner alone, when missing.
QString temporaryDirectory();

// The same path, without creating anything.
QString temporaryDirectoryPath();

} // namespace orvanta
