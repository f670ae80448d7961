/*
 * Copies each property from one JSON value in the initializer list; the type follows in the body
 * because its text must first be looked up among the known raw values.
 */
#include "Mail/Records/ShareLink.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

ShareLink::ShareLink(const QJsonObject &json)
    : id(jsonString(json, u"id"))
    , link(jsonString(json, u"link"))
    , created(jsonDate(json, u"created"))
    , threadId(jsonString(json, u"thread"))
    , rfcId(jsonString(json, u"rfcId"))
    , accountId(jsonString(json, u"account"))
    , internalDate(jsonDate(json, u"internal"))
    , messageId(jsonString(json, u"message"))
{
    if (const std::optional<QString> text = jsonString(json, u"type"))
        type = shareLinkTypeFromRawValue(*text);
}

} // namespace orvanta
