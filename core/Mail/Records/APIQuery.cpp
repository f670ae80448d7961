#include "Mail/Records/APIQuery.h"

#include "Mail/Records/Thread.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/WireDates.h"

#include <QByteArray>
#include <QMetaType>

#include <algorithm>

namespace orvanta {

namespace {

quint64 fnv1a64(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<quint8>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

APIQuery::APIQuery(QString queryId, QVariantMap queryParameters, std::optional<QDateTime> queryFrom, bool isDone)
    : id(std::move(queryId))
    , parameters(std::move(queryParameters))
    , from(std::move(queryFrom))
    , done(isDone)
{
}

APIQuery::APIQuery(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
    , parameters(jsonObject(json, u"parameters").value_or(QJsonObject()).toVariantMap())
    , from(jsonDate(json, u"from"))
    , done(jsonBool(json, u"done").value_or(false))
{
}

QJsonObject APIQuery::json() const
{
    QJsonObject written;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QDateTime)
            written.insert(it.key(), toISO8601String(it.value().toDateTime()));
        else
            written.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    QJsonObject json {
        { QStringLiteral("id"), id },
        { QStringLiteral("parameters"), written },
        { QStringLiteral("done"), done },
    };
    if (from)
        json.insert(QStringLiteral("from"), toISO8601String(*from));
    return json;
}

QString APIQuery::idFor(const QString &name, const QVariantMap &parameters)
{
    // Byte order of the UTF-8 keys, which differs from QString's order only
    // beyond the plain ASCII keys in use.
    QList<std::pair<QByteArray, QString>> keys;
    keys.reserve(parameters.size());
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        keys.append({ it.key().toUtf8(), it.key() });
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QByteArray text;
    for (const auto &[utf8Key, key] : keys) {
        text += utf8Key;
        const QVariant value = parameters.value(key);
        if (value.typeId() == QMetaType::QString) {
            text += ':';
            text += value.toString().toUtf8();
        } else if (value.typeId() == QMetaType::QDateTime) {
            text += toISO8601String(value.toDateTime()).toUtf8();
        } else {
            qCWarning(systemLog) << "~~~~~UNSUPPORTED QUERY PARAMETER VALUE~~~~~";
        }
    }
    if (text.isEmpty())
        text = QByteArrayLiteral("noparams");

    const quint32 low = static_cast<quint32>(fnv1a64(text));
    return QStringLiteral("query.") + name + QLatin1Char('.') + QString::asprintf("%2X", low);
}

QString APIQuery::idForThreads(const MailBox &box)
{
    const QString code = box.compareCode(box.kind() == MailBox::Kind::inbox);
    return idFor(Thread::entityName(), { { QStringLiteral("box"), code } });
}

APIQuery APIQuery::patch(const Thread &thread, const std::optional<MailBox> &box, bool forceInternal) const
{
    using Kind = MailBox::Kind;
    APIQuery patched = *this;
    if (forceInternal) {
        patched.from = thread.internalDate;
    } else if (box) {
        switch (box->kind()) {
        case Kind::starred:
            patched.from = thread.internalDate;
            break;
        case Kind::followUp:
        case Kind::sent:
            patched.from = thread.lastSent;
            break;
        case Kind::inbox:
        case Kind::trash:
        case Kind::archive:
        case Kind::spam:
        case Kind::readLater:
        case Kind::list:
            patched.from = thread.sortDate;
            break;
        }
    } else {
        switch (thread.mailbox().kind()) {
        case Kind::inbox:
        case Kind::readLater:
            patched.from = thread.sortDate;
            break;
        case Kind::sent:
            patched.from = thread.lastSent;
            break;
        default:
            patched.from = thread.internalDate;
            break;
        }
    }
    return patched;
}

} // namespace orvanta
