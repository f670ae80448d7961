#include "Track/Track.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/EnumTable.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QJsonArray>

#include <algorithm>

namespace orvanta {

namespace {

constexpr EnumTable<TrackType, 2> trackTypeTable { {
    { TrackType::Link, u"link" },
    { TrackType::Attachment, u"attachment" },
} };
static_assert(tableCoversEnumerators(trackTypeTable, 2));

// One row per thread and message, found by both.
const EntityRegistration trackEntity(EntityDescription(QStringLiteral("Track"),
    {
        { QStringLiteral("threadId"), AttributeType::String },
        { QStringLiteral("messageId"), AttributeType::String },
        { QStringLiteral("actions"), AttributeType::Transformable },
    },
    { { { QStringLiteral("threadId"), QStringLiteral("messageId") } } }));

// The readers of an "actions" object, the service's or the stored one alike.
std::map<QString, std::vector<TrackAction>> readActions(const QJsonObject &actions)
{
    std::map<QString, std::vector<TrackAction>> read;
    for (auto entry = actions.constBegin(); entry != actions.constEnd(); ++entry) {
        if (!entry.value().isArray())
            continue;
        const QJsonArray list = entry.value().toArray();
        if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &element) { return element.isObject(); }))
            continue;
        std::vector<TrackAction> reader;
        reader.reserve(std::size_t(list.size()));
        for (const QJsonValue &element : list)
            reader.emplace_back(element.toObject());
        read.emplace(entry.key(), std::move(reader));
    }
    return read;
}

} // namespace

QString rawValue(TrackType type)
{
    return tableRawValue(trackTypeTable, type, u"link");
}

std::optional<TrackType> trackTypeFromRawValue(QStringView text)
{
    return tableFromRawValue(trackTypeTable, text);
}

TrackAction::TrackAction()
    : date(TimeSource::instance().currentDateTime())
{
}

TrackAction::TrackAction(const QJsonObject &json)
    : TrackAction()
{
    date = jsonDate(json, u"date").value_or(date);
    if (const std::optional<QString> text = jsonString(json, u"type"))
        type = trackTypeFromRawValue(*text);
    url = jsonString(json, u"url");
    filename = jsonString(json, u"filename");
}

QJsonObject TrackAction::json() const
{
    QJsonObject json { { QStringLiteral("date"), toISO8601String(date) } };
    if (type)
        json.insert(QStringLiteral("type"), rawValue(*type));
    if (url)
        json.insert(QStringLiteral("url"), *url);
    if (filename)
        json.insert(QStringLiteral("filename"), *filename);
    return json;
}

Track::Track(const QJsonObject &json)
{
    threadId = jsonString(json, u"thread").value_or(QString());
    messageId = jsonString(json, u"message").value_or(QString());
    if (const std::optional<QJsonObject> read = jsonObject(json, u"actions"))
        actions = readActions(*read);
}

Track::Track(const ManagedObject &object)
{
    threadId = object.string(u"threadId").value_or(QString());
    messageId = object.string(u"messageId").value_or(QString());
    if (const std::optional<QJsonObject> read = object.dictionary(u"actions"))
        actions = readActions(*read);
}

QJsonObject Track::actionsJSON() const
{
    QJsonObject json;
    for (const auto &[reader, list] : actions) {
        QJsonArray array;
        for (const TrackAction &action : list)
            array.append(action.json());
        json.insert(reader, array);
    }
    return json;
}

QJsonObject Track::json() const
{
    return QJsonObject { { QStringLiteral("messageId"), messageId }, { QStringLiteral("threadId"), threadId },
        { QStringLiteral("actions"), actionsJSON() } };
}

Query Track::singleQuery() const
{
    return Query { .entity = entityName(),
        .parameters
        = QueryParameters { { QStringLiteral("threadId"), threadId }, { QStringLiteral("messageId"), messageId } } };
}

ManagedObject &Track::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"threadId", threadId);
    object.setValue(u"messageId", messageId);
    object.setValue(u"actions", QVariant(actionsJSON().toVariantMap()));
    return object;
}

Track Track::patch(const Track &track, const Commit &) const
{
    return track;
}

std::vector<std::pair<QString, TrackAction>> Track::allReads() const
{
    std::vector<std::pair<QString, TrackAction>> reads;
    for (const auto &[reader, list] : actions) {
        for (const TrackAction &action : list)
            reads.emplace_back(reader, action);
    }
    std::stable_sort(reads.begin(), reads.end(),
        [](const std::pair<QString, TrackAction> &a, const std::pair<QString, TrackAction> &b) {
            return a.second.date > b.second.date;
        });
    return reads;
}

bool Track::operator==(const Track &other) const
{
    return threadId == other.threadId && messageId == other.messageId && actions.size() == other.actions.size();
}

} // namespace orvanta
