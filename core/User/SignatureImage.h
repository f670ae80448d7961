#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One picture shown in a mailbox's signature. Signature HTML refers to it by
// its id, which also names its downloaded file in the account's signature
// folder.
struct SignatureImage {
    // A new picture of the account: a fresh id, created and updated now.
    explicit SignatureImage(QString accountId);
    // From the service's JSON: "id", "filename", "type" and "cloudFile" when
    // strings, "created" and "updated" when ISO 8601 dates, "length" when an
    // integer; a new record's values otherwise (a fresh id among them). The
    // owning account fills in accountId.
    explicit SignatureImage(const QJsonObject &json);

    QString id;
    QString accountId; // never in the JSON
    QDateTime created;
    QDateTime updated;
    QString filename;
    QString type;
    qint64 length = 0;
    QString cloudFile; // the uploaded file's reference in the service's cloud storage

    // Where the downloaded file lives: the account's signature folder
    // followed by the id. Nothing (logged) when the account id or the image
    // id is not a plain identifier, so no path leaves the signature folder.
    std::optional<QString> expectedFilePath() const;

    // Exactly "id", "created", "updated", "filename", "type", "length" and
    // "cloudFile"; dates with milliseconds, UTC.
    QJsonObject json() const;
};

} // namespace orvanta
