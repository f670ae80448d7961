/*
 * Reads a notification out of JSON without a failure result: a key that cannot be used leaves its
 * field at a default.
 */
#include "Base/RealTime/RealTimeNotification.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

RealTimeNotification::RealTimeNotification(const QJsonObject &json)
{
    if (const std::optional<QString> value = jsonString(json, u"type"))
        type = *value;
    sound = jsonBool(json, u"sound").value_or(false);
    title = jsonString(json, u"title").value_or(QString());
    message = jsonString(json, u"body").value_or(QString());
    // Unlike sound, a missing key stays distinct from false here.
    first = jsonBool(json, u"first");
    thread = jsonString(json, u"thread");
}

} // namespace orvanta
