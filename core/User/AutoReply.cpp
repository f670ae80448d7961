#include "User/AutoReply.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

AutoReply::AutoReply(const QJsonObject &json)
    : enabled(jsonBool(json, u"enabled").value_or(false))
    , body(jsonString(json, u"body").value_or(QString()))
{
}

} // namespace orvanta
