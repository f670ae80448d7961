/*
 * Reads the user's team from JSON and writes it back; User::isAdmin() looks a user's id up in the
 * admins read here.
 */
#include "User/Team.h"

#include "SupportingFiles/JsonValues.h"

#include <QJsonArray>

namespace orvanta {

Team::Team(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
    , name(jsonString(json, u"name").value_or(QString()))
    , admins(jsonStringArray(json, u"admins").value_or(QStringList()))
{
}

QJsonObject Team::json() const
{
    // All three keys are written even when their values are empty, unlike the optional fields of
    // User.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("admins"), QJsonArray::fromStringList(admins) },
    };
}

} // namespace orvanta
