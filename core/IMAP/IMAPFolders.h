#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The folder names of a password-based mailbox. Fixed once made. The
// read-later folder is always "Read Later", whatever was given or stored.
class IMAPFolders {
public:
    // From the names a server announces; inbox is always "INBOX", and
    // starred, drafts and important are accepted but not kept. A missing
    // name takes its default.
    IMAPFolders(const std::optional<QString> &sent, const std::optional<QString> &starred,
        const std::optional<QString> &allMail, const std::optional<QString> &trash,
        const std::optional<QString> &drafts, const std::optional<QString> &spam,
        const std::optional<QString> &important);
    // "inbox", "sent", "archive", "trash" and "spam" when strings; "readLater"
    // is not read.
    explicit IMAPFolders(const QJsonObject &json);

    const QString &inbox() const { return m_inbox; }
    const QString &sent() const { return m_sent; }
    const QString &archive() const { return m_archive; }
    const QString &trash() const { return m_trash; }
    const QString &spam() const { return m_spam; }
    const QString &readLater() const { return m_readLater; }

    // The six names under "inbox", "sent", "archive", "trash", "spam" and
    // "readLater".
    QJsonObject json() const;

    friend bool operator==(const IMAPFolders &, const IMAPFolders &) = default;

private:
    QString m_inbox;
    QString m_sent;
    QString m_archive;
    QString m_trash;
    QString m_spam;
    QString m_readLater;
};

} // namespace orvanta
