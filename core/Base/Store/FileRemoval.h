#pragma once

#include <QString>

#include <optional>
#include <system_error>
#include <vector>

namespace orvanta {

// Removal of the local store's files and of temporary files, reporting each
// failure by itself so that one failure never keeps the others from going.
// Links are removed themselves, never what they point to.
class FileRemoval {
public:
    struct Failure {
        QString path;
        std::error_code error;

        // A structured rendering for dumps on standard output.
        QString dump() const;
    };

    // Removes the file at path. Nothing there is nothing to do, not a failure.
    static std::optional<Failure> removeFile(const QString &path);

    // Removes everything inside folder, the folder itself staying. A folder
    // that is not there has nothing to remove.
    static std::vector<Failure> removeContents(const QString &folder);
};

} // namespace orvanta
