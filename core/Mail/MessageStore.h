#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The store of messages and their files. For now: where signature pictures
// are kept, and the writing of a downloaded file.
class MessageStore {
public:
    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    // The folder of an account's signature pictures, ending in "/": the
    // signatures folder of the core configuration followed by the account id.
    // Without an account id, the configuration's folder itself. Nothing (and
    // logged) for an account id that is not a plain identifier, so that no
    // path leaves the signatures folder.
    std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId) const;

    // The same below the given folder.
    static std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

    // Writes data atomically to the local file url, creating its folder when
    // missing. An existing file is never overwritten: the data then goes to
    // a numbered variant of name ("photo-1.png") in the same folder. name must
    // be one plain file name (no folder, not "." or ".."). Returns the file
    // written; nothing (logged) when it could not be written.
    std::optional<QUrl> saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const;

    // Where saveAttachment() would write, for a download that writes the
    // file itself: the folder is made, nothing is written. Nothing (logged)
    // when the name is refused or the folder cannot be made.
    std::optional<QString> attachmentPath(const QUrl &url, const QString &name) const;

private:
    MessageStore() = default;
};

} // namespace orvanta
