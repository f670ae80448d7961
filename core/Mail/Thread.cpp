#include "Mail/Thread.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

Thread::Thread(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
{
}

} // namespace orvanta
