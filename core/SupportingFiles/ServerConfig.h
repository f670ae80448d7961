#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// The service's tuning of how much and how fast this device fetches mail from
// the providers. Values are passed on as the service sends them, zero and
// negative ones included.
struct ServerConfig {
    // The key-value store key of the record, which is also its id.
    static QString key() { return QStringLiteral("server-config"); }

    // The defaults.
    ServerConfig() = default;
    // The four numbers from their keys when integers; "id" is never read.
    explicit ServerConfig(const QJsonObject &json);

    QString id = key();
    qint64 googleBatchFetchSize = 20; // items per batch, Gmail and IMAP
    qint64 microsoftBatchFetchSize = 20; // items per batch, Office 365
    qint64 microsoftFetchDelay = 1; // whole seconds between Office 365 batches
    qint64 microsoftMessageLimit = 10; // messages, Office 365

    // "id" and the four numbers.
    QJsonObject json() const;

    friend bool operator==(const ServerConfig &, const ServerConfig &) = default;
};

} // namespace orvanta
