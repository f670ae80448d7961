#include "Base/Commits/Commit.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/AttributeCodec.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/StoreSalvage.h"

#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <atomic>

namespace orvanta {

namespace {

const EntityRegistration commitEntity(EntityDescription(QStringLiteral("Commit"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("accountId"), AttributeType::String },
        { QStringLiteral("status"), AttributeType::String },
        { QStringLiteral("canUndo"), AttributeType::Boolean },
        { QStringLiteral("method"), AttributeType::String },
        { QStringLiteral("url"), AttributeType::String },
        { QStringLiteral("params"), AttributeType::Transformable },
        { QStringLiteral("undoParams"), AttributeType::Transformable },
        { QStringLiteral("resourceType"), AttributeType::String },
        { QStringLiteral("resourceId"), AttributeType::String },
        { QStringLiteral("created"), AttributeType::Date },
        { QStringLiteral("identifierString"), AttributeType::String },
        { QStringLiteral("descriptionString"), AttributeType::String },
    },
    {
        { { QStringLiteral("id") } },
        // the next ready commits, oldest first
        { { QStringLiteral("status"), QStringLiteral("created") } },
        // the commits still waiting for one resource
        { { QStringLiteral("resourceId"), QStringLiteral("status"), QStringLiteral("created") } },
        // the newest reversible commit
        { { QStringLiteral("canUndo"), QStringLiteral("created") } },
    }));

// Ready commits exist nowhere else: a store file moved aside as damaged
// gives up those it can still be read for.
const StoreSalvage readyCommits(QStringLiteral("Commit"), QStringLiteral("status"), rawValue(CommitStatus::Ready));

constexpr std::array knownMethods = { HTTPMethod::get, HTTPMethod::head, HTTPMethod::post, HTTPMethod::put,
    HTTPMethod::patch, HTTPMethod::delete_, HTTPMethod::options };

// The creation time of a new commit: now, or one millisecond after the
// previous commit of this process when the clock has not moved past it (the
// store keeps milliseconds, and delivery and undo go by this order).
QDateTime nextCreationTime()
{
    static std::atomic<qint64> last = 0;
    const qint64 now = TimeSource::instance().currentDateTime().toMSecsSinceEpoch();
    qint64 previous = last.load(std::memory_order_relaxed);
    qint64 next = 0;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return QDateTime::fromMSecsSinceEpoch(next, Qt::UTC);
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

HTTPMethod methodFromName(const QVariant &value)
{
    if (isText(value)) {
        const QByteArray name = value.toString().toUtf8();
        for (HTTPMethod method : knownMethods) {
            if (name == rawValue(method))
                return method;
        }
    }
    return HTTPMethod::get;
}

} // namespace

QString Commit::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

Commit::Commit()
    : id(newId())
    , created(nextCreationTime())
{
}

// Reading back, by attribute:
//   id                 text, else a new id
//   status             a known raw value gives its case, other text Error, no text Ready
//   canUndo            a Boolean, else false
//   method             one of the method names exactly ("PATCH"), else GET
//   params, undoParams a dictionary, else none; a stored body that cannot be
//                      decoded makes the commit Error, since what is left
//                      would be another write than the one the user made
//   resourceType       a known raw value, else Unknown
//   created            a date, else the moment of reading
//   descriptionString  text, else none
//   other texts        text, else empty
Commit::Commit(const ManagedObject &object)
{
    const auto text = [&object](const char *key) {
        const QVariant value = object.value(QLatin1String(key));
        return isText(value) ? value.toString() : QString();
    };

    const QVariant idValue = object.value(QLatin1String("id"));
    id = isText(idValue) ? idValue.toString() : newId();
    accountId = text("accountId");

    const QVariant statusValue = object.value(QLatin1String("status"));
    if (isText(statusValue))
        status = commitStatusFromRawValue(statusValue.toString()).value_or(CommitStatus::Error);

    const QVariant canUndoValue = object.value(QLatin1String("canUndo"));
    canUndo = canUndoValue.typeId() == QMetaType::Bool && canUndoValue.toBool();

    method = methodFromName(object.value(QLatin1String("method")));
    url = text("url");
    const QVariant paramsValue = object.value(QLatin1String("params"));
    const QVariant undoParamsValue = object.value(QLatin1String("undoParams"));
    params = ManagedObject::dictionaryOf(paramsValue);
    undoParams = ManagedObject::dictionaryOf(undoParamsValue);
    if (AttributeCodec::isUndecodable(paramsValue) || AttributeCodec::isUndecodable(undoParamsValue))
        status = CommitStatus::Error;

    const QVariant typeValue = object.value(QLatin1String("resourceType"));
    resourceType = isText(typeValue) ? resourceTypeFromRawValue(typeValue.toString()) : ResourceType::Unknown;
    resourceId = text("resourceId");

    const QVariant createdValue = object.value(QLatin1String("created"));
    if (createdValue.typeId() == QMetaType::QDateTime && createdValue.toDateTime().isValid())
        created = createdValue.toDateTime();
    else
        created = TimeSource::instance().currentDateTime();

    identifier = text("identifierString");
    const QVariant descriptionValue = object.value(QLatin1String("descriptionString"));
    if (isText(descriptionValue))
        descriptionString = descriptionValue.toString();
}

BatchRequest Commit::toBatchRequest() const
{
    // Every entry goes out as it is: an empty text is a value the user
    // cleared, and the service keeps the old one unless it is sent.
    const QJsonObject body = params.value_or(QJsonObject {});
    const QString path = url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url;
    return BatchRequest { method, path, body };
}

Commit Commit::reversed(CommitStatus newStatus) const
{
    Commit reversal = *this;
    reversal.status = newStatus;
    reversal.canUndo = false;
    reversal.params = undoParams;
    reversal.undoParams.reset();
    reversal.descriptionString.reset();
    return reversal;
}

Query Commit::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &Commit::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QLatin1String("id"), id);
    object.setValue(QLatin1String("accountId"), accountId);
    object.setValue(QLatin1String("status"), rawValue(status));
    object.setValue(QLatin1String("canUndo"), canUndo);
    object.setValue(QLatin1String("method"), QString::fromLatin1(rawValue(method)));
    object.setValue(QLatin1String("url"), url);
    object.setValue(QLatin1String("params"), params);
    object.setValue(QLatin1String("undoParams"), undoParams);
    object.setValue(QLatin1String("resourceType"), rawValue(resourceType));
    object.setValue(QLatin1String("resourceId"), resourceId);
    object.setValue(QLatin1String("created"), created);
    object.setValue(QLatin1String("identifierString"), identifier);
    object.setValue(QLatin1String("descriptionString"), descriptionString);
    return object;
}

} // namespace orvanta
