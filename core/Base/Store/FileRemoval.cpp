/*
 * Deletes files and folder contents through std::filesystem, taking each removal's outcome as an
 * error code. A path that is already gone counts as done. Paths enter through nativePath() and
 * come back for reports through qtPath().
 */
#include "Base/Store/FileRemoval.h"

#include <QFile>

#include <filesystem>

namespace orvanta {

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString qtPath(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace

QString FileRemoval::Failure::dump() const
{
    return QStringLiteral("FileRemovalError {\n  path: %1\n  code: %2\n  description: %3\n}")
        .arg(path)
        .arg(error.value())
        .arg(QString::fromStdString(error.message()));
}

std::optional<FileRemoval::Failure> FileRemoval::removeFile(const QString &path)
{
    std::error_code error;
    // This also removes an empty directory; one that still has entries comes back as a failure.
    std::filesystem::remove(nativePath(path), error);
    if (error && error != std::errc::no_such_file_or_directory)
        return Failure { path, error };
    return std::nullopt;
}

std::vector<FileRemoval::Failure> FileRemoval::removeContents(const QString &folder)
{
    std::vector<Failure> failures;
    std::error_code error;
    std::filesystem::directory_iterator entries(nativePath(folder), error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory)
            failures.push_back({ folder, error });
        return failures;
    }
    for (const std::filesystem::directory_entry &entry : entries) {
        // A fresh code for each entry ties a failure to its own path, and the loop goes on to the
        // next entry.
        std::error_code removal;
        std::filesystem::remove_all(entry.path(), removal);
        if (removal && removal != std::errc::no_such_file_or_directory)
            failures.push_back({ qtPath(entry.path()), removal });
    }
    return failures;
}

} // namespace orvanta
