#include "Team/TeamMember.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

TeamMember::TeamMember(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
    , firstName(jsonString(json, u"firstName").value_or(QString()))
    , lastName(jsonString(json, u"lastName").value_or(QString()))
    , email(jsonString(json, u"email").value_or(QString()))
    , photoUrl(jsonString(json, u"photoUrl").value_or(QString()))
{
}

QJsonObject TeamMember::json() const
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("firstName"), firstName },
        { QStringLiteral("lastName"), lastName }, { QStringLiteral("email"), email },
        { QStringLiteral("photoUrl"), photoUrl } };
}

} // namespace orvanta
