/*
 * Unwraps the nested "EmailAddress" object and writes the pair flat under lower-case keys; with
 * both fields empty, addressText() gives " <>", which fromOffice365Response() can fill from
 * Reply-To.
 */
#include "Mail/Records/Office365Email.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

Office365Email::Office365Email(const QJsonObject &json)
{
    if (const std::optional<QJsonObject> email = jsonObject(json, u"EmailAddress")) {
        name = jsonString(*email, u"Name").value_or(QString());
        address = jsonString(*email, u"Address").value_or(QString());
    }
}

QJsonObject Office365Email::json() const
{
    return QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("address"), address } };
}

} // namespace orvanta
