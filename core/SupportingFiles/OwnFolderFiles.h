#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QFile;

namespace orvanta {

// Files in folders of the program's own (attachments, signature images,
// cached images) are reached without passing a symbolic link: one planted at
// such a file, or at a folder between the program's folder and it, would lead
// a read or a write to any file the user may touch. The program's folder
// (root) itself may be a link, a home on another disk say; nothing below it
// may. Every refusal is logged with the path.

// The first symbolic link at path or at a folder between root and path;
// none when there is none, or when nothing is there. path outside root is
// its own answer: root never holds it.
std::optional<QString> linkBelow(const QString &root, const QString &path);

// Whether path is inside root and reached without a link (see above); a
// warning naming the link when not. Nothing need be there.
bool reachableWithoutLink(const QString &root, const QString &path);

// Whether a regular file is at path, reached without a link (a warning
// naming the link when one is in the way).
bool ownFileExists(const QString &root, const QString &path);

// The bytes of the regular file at path, each step opened without following
// a link, so that a link planted after any check is not followed either.
// None when nothing is there, when a link is in the way (a warning naming
// it) or when the file cannot be read (a warning).
std::optional<QByteArray> readOwnFile(const QString &root, const QString &path);

// The regular file at path opened for reading the same way; none as above.
// For a file read in pieces, or handed on as a device.
std::unique_ptr<QFile> openOwnFile(const QString &root, const QString &path);

// Removes a link found at path (see linkBelow) so the file can be written
// again in its place; nothing else is touched, the link's target least of
// all. Whether none is left at path.
bool removeLinkAt(const QString &root, const QString &path);

} // namespace orvanta
