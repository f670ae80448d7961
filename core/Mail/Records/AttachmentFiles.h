#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QFile;

namespace orvanta {

// Where attachment files live and how they are written, for the attachment
// record and the message store alike: a message read from its provider names
// its attachments' files (Attachment::nameFiles()) and writes the bytes they
// carry, and the store writes what it downloads to the same files.
//
// Ids and file names from outside never decide where a file lands: folders
// are named by safeFolderName(), files by safeFileName() (SafeFileNames.h),
// and every joined path is checked to stay inside its folder.

// The folder of a message's attachments, ending in "/": the messages folder
// of the core configuration followed by the message's folder name; without a
// message id, the draft's; with neither, the messages folder itself. Nothing
// is created.
QString attachmentsDirectory(const std::optional<QString> &messageId, const std::optional<QString> &draftId);

// The same below the given folder.
QString attachmentsDirectory(
    const QString &folder, const std::optional<QString> &messageId, const std::optional<QString> &draftId);

// The bytes of the attachment file at path, below the messages folder,
// read without following a symbolic link at the file or at a folder below
// the messages folder (OwnFolderFiles.h). None when nothing is there, when a
// link is in the way (logged with the path) or when it cannot be read.
std::optional<QByteArray> readOwnAttachmentFile(const QString &path);

// The same file opened for reading, for a read in pieces; none as above.
std::unique_ptr<QFile> openOwnAttachmentFile(const QString &path);

// Whether a regular file is at path, reached so (a link in the way is
// logged and counts as nothing there).
bool ownAttachmentFileExists(const QString &path);

// Writes data atomically to the local file url, creating its folder when
// missing. Nothing already there is overwritten or written through (a
// symbolic link included): the data then goes beside it, under the safe form
// of name numbered ("report (1).pdf"), counting up. A url inside the
// messages folder is refused (logged) when a folder on the way there is a
// symbolic link; one the user chose elsewhere may lie anywhere. Returns the
// file written; nothing (logged) when it could not be written or url is not a
// local path free of ".." components.
std::optional<QUrl> writeAttachmentFile(const QByteArray &data, const QUrl &url, const QString &name);

// Writes data atomically to path, the own file of one attachment
// (Attachment::expectedFilePath()), creating its folder when missing.
// Something already there is that attachment's file, written before or by
// another download of it meanwhile: it is kept, and nothing goes beside it.
// A symbolic link there, or at a folder on the way below the messages
// folder, is not: it is removed (logged) and the file written in its place.
// Returns the file; nothing (logged) when it could not be written or path is
// not a local path free of ".." components.
std::optional<QUrl> writeOwnAttachmentFile(const QByteArray &data, const QString &path);

// As writeOwnAttachmentFile(), for a file of ours that may have changed (a
// copy of a signature picture): what is there already is replaced in one
// step, never written through.
std::optional<QUrl> replaceOwnAttachmentFile(const QByteArray &data, const QString &path);

// Where writeAttachmentFile() would write now, for a download that writes the
// file itself: the folder is made, nothing is written. Nothing (logged) when
// url is refused (as writeAttachmentFile() refuses it) or the folder cannot be
// made.
std::optional<QString> attachmentFilePath(const QUrl &url, const QString &name);

} // namespace orvanta
