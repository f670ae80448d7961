#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QString>

namespace orvanta {

// The outgoing server settings of a password-based mailbox, sent to the
// service (which does the sending) and never read back. It carries the SMTP
// password: keep it out of logs and of the local store. ssl and starttls are
// kept as given, both true or both false included.
struct SMTP {
    SMTP(QString username, QString password, bool ssl, bool starttls, QString host, qint64 port, bool insecureSsl);

    QString username;
    QString password;
    QString host;
    bool ssl = false;
    bool starttls = false;
    qint64 port = 0;
    bool insecureSsl = false;

    // Always the seven keys "username", "password", "starttls", "ssl",
    // "host", "port" (a number) and "insecureSsl".
    QJsonObject json() const;
};

// Server, port and login name; never the password.
QDebug operator<<(QDebug debug, const SMTP &smtp);

} // namespace orvanta
