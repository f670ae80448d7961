#include "Mail/Records/MailSyncHistory.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

MailSyncHistory::MailSyncHistory(const QJsonObject &json)
{
    id = jsonString(json, u"id").value_or(id);
    accountId = jsonString(json, u"accountId").value_or(accountId);
    historyId = jsonInteger(json, u"historyId").value_or(historyId);
    const QJsonValue boxesValue = json.value(QLatin1StringView("boxes"));
    if (!boxesValue.isObject())
        return;
    const QJsonObject object = boxesValue.toObject();
    QMap<QString, QString> read;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return; // a dictionary of texts or nothing
        read.insert(it.key(), it.value().toString());
    }
    boxes = read;
}

QJsonObject MailSyncHistory::json() const
{
    QJsonObject boxesObject;
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        boxesObject.insert(it.key(), it.value());
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("accountId"), accountId },
        { QStringLiteral("boxes"), boxesObject },
        { QStringLiteral("historyId"), historyId },
    };
}

} // namespace orvanta
