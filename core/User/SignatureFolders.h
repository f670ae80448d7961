#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// The folder of an account's signature pictures, ending in "/": the
// signatures folder of the core configuration followed by the account id.
// Without an account id, the configuration's folder itself. Nothing (and
// logged) for an account id that is not a plain identifier, so that no path
// leaves the signatures folder. The message store answers with the same.
std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId);

// The same below the given folder.
std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

// Signature pictures are read and written without passing a symbolic link
// at the file or at a folder below the signatures folder (OwnFolderFiles.h);
// each refusal is logged with the path.

// The bytes of the picture file at path; none when nothing is there, a link
// is in the way or it cannot be read.
std::optional<QByteArray> readSignatureImageFile(const QString &path);

// Whether a picture file is at path, reached so (a link in the way counts as
// nothing there).
bool signatureImageFileExists(const QString &path);

// Whether the signature folder at folder is reached without a link.
bool signatureFolderReachable(const QString &folder);

// Readies path, a picture's own file (SignatureImage::expectedFilePath()),
// for a download that writes it: a link there or at a folder on the way is
// removed (never its target) and the folder made. Whether it may be written.
bool prepareSignatureImageFile(const QString &path);

} // namespace orvanta
