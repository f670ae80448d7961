#pragma once

#include "Mail/Attachment.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The store of messages and their files. For now: the folders of attachments
// and signature pictures, and the writing of a downloaded file.
//
// Ids and file names from outside never decide where a file lands: folders
// are named by safeFolderName(), files by safeFileName() (SafeFileNames.h),
// and every joined path is checked to stay inside its folder.
class MessageStore {
public:
    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    // The folder of a message's attachments, ending in "/": the messages
    // folder of the core configuration followed by the message's folder name;
    // without a message id, the draft's; with neither, the messages folder
    // itself. Nothing is created.
    QString attachmentsDirectory(const std::optional<QString> &messageId, const std::optional<QString> &draftId) const;

    // The same below the given folder.
    static QString attachmentsDirectory(
        const QString &folder, const std::optional<QString> &messageId, const std::optional<QString> &draftId);

    // Makes the folder of the attachment's message (with the folders above
    // it); a failure is logged and otherwise ignored, since the write that
    // follows fails on its own.
    void createDirectoryForAttachment(const Attachment &attachment) const;

    // The folder of an account's signature pictures, ending in "/": the
    // signatures folder of the core configuration followed by the account id.
    // Without an account id, the configuration's folder itself. Nothing (and
    // logged) for an account id that is not a plain identifier, so that no
    // path leaves the signatures folder.
    std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId) const;

    // The same below the given folder.
    static std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

    // Writes data atomically to the local file url, creating its folder when
    // missing. Nothing already there is overwritten or written through (a
    // symbolic link included): the data then goes beside it, under the safe
    // form of name numbered ("report (1).pdf"), counting up. Returns the file
    // written; nothing (logged) when it could not be written or url is not a
    // local path free of ".." components.
    std::optional<QUrl> saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const;

    // Where saveAttachment() would write now, for a download that writes the
    // file itself: the folder is made, nothing is written. Nothing (logged)
    // when url is refused or the folder cannot be made.
    std::optional<QString> attachmentPath(const QUrl &url, const QString &name) const;

private:
    MessageStore() = default;
};

} // namespace orvanta
