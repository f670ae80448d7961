#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace orvanta {

// A checkpoint of the mail sync of one account, for the key-value store:
// the account, a history id and text values by box. Nothing keeps one yet.
struct MailSyncHistory {
    QString id;
    QString accountId;
    qint64 historyId = 0;
    // Never in the JSON.
    QDateTime updatedDate = QDateTime::currentDateTimeUtc();
    QMap<QString, QString> boxes;

    // Never fails: "id" and "accountId" only as texts, "historyId" only as a
    // whole number, "boxes" only as an object of texts; anything else keeps
    // the initial value.
    explicit MailSyncHistory(const QJsonObject &json);

    // Exactly "id", "accountId", "boxes" and "historyId".
    QJsonObject json() const;
};

} // namespace orvanta
