#pragma once

#include "IMAP/IMAPFolders.h"

#include <QDebug>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The IMAP server settings of a password-based mailbox. It carries the
// mailbox password: keep it out of logs and of the local store.
class IMAP {
public:
    // idle is true.
    IMAP(QString username, QString password, bool ssl, QString host, qint64 port, std::optional<IMAPFolders> folders,
        bool insecureSsl);
    // Each field from its key when the value has the field's kind ("port" a
    // JSON number), its default otherwise; "folders" when an object.
    explicit IMAP(const QJsonObject &json);

    QString username;
    QString password;
    bool ssl = false;
    QString host;
    qint64 port = 0;
    bool idle = true;
    bool insecureSsl = false;
    const std::optional<IMAPFolders> &folders() const { return m_folders; }

    // "username", "password", "ssl", "host", "port", "idle", "insecureSsl",
    // and "folders" only when there are folders.
    QJsonObject json() const;

    // The same login at the same server: idle, insecureSsl and the folders
    // take no part.
    friend bool operator==(const IMAP &a, const IMAP &b);

private:
    std::optional<IMAPFolders> m_folders;
};

// Server, port and login name; never the password.
QDebug operator<<(QDebug debug, const IMAP &imap);

} // namespace orvanta
