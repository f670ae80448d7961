/*
 * Holds the record of one signature picture, moves it to and from JSON and works out where its
 * file lives. Both constructors start from the same fresh record, and the JSON one then replaces
 * whatever the object supplies. The file path joins the folder from signaturesDirectory() with the
 * picture's id, after each of the two ids has been checked.
 */
#include "User/SignatureImage.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/PlainIdentifier.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/WireDates.h"
#include "User/SignatureFolders.h"

namespace orvanta {

SignatureImage::SignatureImage(QString owner)
    : id(MongoObjectId())
    , accountId(std::move(owner))
    , created(TimeSource::instance().currentDateTime())
    , updated(created)
{
}

SignatureImage::SignatureImage(const QJsonObject &json)
    : SignatureImage(QString())
{
    // The delegated constructor has already filled the record, so each value_or() falls back to
    // the value standing there.
    id = jsonString(json, u"id").value_or(id);
    created = jsonDate(json, u"created").value_or(created);
    updated = jsonDate(json, u"updated").value_or(updated);
    filename = jsonString(json, u"filename").value_or(filename);
    type = jsonString(json, u"type").value_or(type);
    length = jsonInteger(json, u"length").value_or(length);
    cloudFile = jsonString(json, u"cloudFile").value_or(cloudFile);
}

std::optional<QString> SignatureImage::expectedFilePath() const
{
    if (!isPlainIdentifier(id)) {
        qCWarning(systemLog) << "Signature image: refused the image id" << id << "as a file name";
        return std::nullopt;
    }
    // A QString turns into a filled optional even when empty, so the branch for no account id is
    // not taken here.
    const std::optional<QString> folder = signaturesDirectory(accountId);
    if (!folder)
        return std::nullopt;
    return *folder + id;
}

QJsonObject SignatureImage::json() const
{
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("created"), toISO8601String(created) },
        { QStringLiteral("updated"), toISO8601String(updated) },
        { QStringLiteral("filename"), filename },
        { QStringLiteral("type"), type },
        { QStringLiteral("length"), length },
        { QStringLiteral("cloudFile"), cloudFile },
    };
}

} // namespace orvanta
