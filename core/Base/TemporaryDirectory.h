#pragma once

#include "Base/FileRemoval.h"

#include <QString>

#include <vector>

namespace orvanta {

// Orvanta's own folder for temporary files: "Orvanta/tmp" in the user's cache
// folder (XDG_CACHE_HOME, by default ~/.cache), readable by the user alone.
// Never the shared /tmp, which other programs' files share: emptying this
// folder can only ever touch Orvanta's own files.
class TemporaryDirectory {
public:
    // The folder, created when missing; empty when the user has no cache
    // folder at all.
    static QString path();

    // Removes everything in the folder (the folder stays) and reports what
    // could not be removed.
    static std::vector<FileRemoval::Failure> clear();

private:
    static QString location();
};

} // namespace orvanta
