/*
 * Reads the fetch tuning from JSON and writes it back. Each number is looked up by itself, so one
 * missing value does not affect the others.
 */
#include "SupportingFiles/ServerConfig.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

ServerConfig::ServerConfig(const QJsonObject &json)
{
    // The member initializers have already run, so value_or() falls back to the default: an object
    // with just googleBatchFetchSize 50 gives 50 and leaves 20, 1 and 10 for the rest.
    googleBatchFetchSize = jsonInteger(json, u"googleBatchFetchSize").value_or(googleBatchFetchSize);
    microsoftMessageLimit = jsonInteger(json, u"microsoftMessageLimit").value_or(microsoftMessageLimit);
    microsoftBatchFetchSize = jsonInteger(json, u"microsoftBatchFetchSize").value_or(microsoftBatchFetchSize);
    microsoftFetchDelay = jsonInteger(json, u"microsoftFetchDelay").value_or(microsoftFetchDelay);
}

QJsonObject ServerConfig::json() const
{
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("googleBatchFetchSize"), googleBatchFetchSize },
        { QStringLiteral("microsoftMessageLimit"), microsoftMessageLimit },
        { QStringLiteral("microsoftBatchFetchSize"), microsoftBatchFetchSize },
        { QStringLiteral("microsoftFetchDelay"), microsoftFetchDelay },
    };
}

} // namespace orvanta
