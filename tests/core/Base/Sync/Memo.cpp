#include "Memo.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/WireDates.h"

#include <QMutexLocker>

#include <algorithm>
#include <ostream>

namespace orvanta::test {

namespace {

// Unlike the JSON form, the stored form includes needsResolve. Keep these names in step with
// managedObject() and the ManagedObject constructor.
const EntityRegistration memoEntity(EntityDescription(QStringLiteral("Memo"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("title"), AttributeType::String },
        { QStringLiteral("teamId"), AttributeType::String },
        { QStringLiteral("needsResolve"), AttributeType::Boolean },
    },
    { { { QStringLiteral("id") } } }));

} // namespace

Memo::Memo(QString memoId, QDateTime date, QString text)
    : id(std::move(memoId))
    , updatedDate(std::move(date))
    , title(std::move(text))
{
}

// A date that cannot be parsed becomes a null QDateTime, and needsResolve keeps its default of
// false whatever the JSON says.
Memo::Memo(const QJsonObject &json)
    : id(json.value(QLatin1StringView("id")).toString())
    , updatedDate(dateFromISO8601String(json.value(QLatin1StringView("updatedDate")).toString()).value_or(QDateTime()))
    , title(json.value(QLatin1StringView("title")).toString())
{
    if (json.value(QLatin1StringView("teamId")).isString())
        teamId = json.value(QLatin1StringView("teamId")).toString();
}

Memo::Memo(const ManagedObject &object)
    : id(object.value(QStringLiteral("id")).toString())
    , updatedDate(object.value(QStringLiteral("updatedDate")).toDateTime().toUTC())
    , title(object.value(QStringLiteral("title")).toString())
    , needsResolve(object.value(QStringLiteral("needsResolve")).toBool())
{
    const QVariant team = object.value(QStringLiteral("teamId"));
    if (team.isValid())
        teamId = team.toString();
}

// Leaves out isNew and needsResolve, so neither reaches a reader of the JSON.
QJsonObject Memo::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("updatedDate"), toISO8601String(updatedDate) },
        { QStringLiteral("title"), title } };
    if (teamId)
        json.insert(QStringLiteral("teamId"), *teamId);
    return json;
}

Query Memo::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &Memo::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QStringLiteral("id"), id);
    object.setValue(QStringLiteral("updatedDate"), updatedDate);
    object.setValue(QStringLiteral("title"), title);
    object.setValue(QStringLiteral("teamId"), teamId ? QVariant(*teamId) : QVariant());
    object.setValue(QStringLiteral("needsResolve"), needsResolve);
    return object;
}

void PrintTo(const Memo &memo, std::ostream *os)
{
    *os << memo.id.toStdString() << "@" << toISO8601String(memo.updatedDate).toStdString() << " \""
        << memo.title.toStdString() << "\"";
}

QDateTime at(int minute, int milliseconds)
{
    return QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).addSecs(minute * 60).addMSecs(milliseconds);
}

// Rounds up to the next whole minute and shows the distance below it. A date 719999 ms after at(0)
// gives (719999 + 59999) / 60000 = 12 and 720000 - 719999 = 1, so "12-1ms". Exactly 720000 ms
// gives plain "12".
QString minuteText(const std::optional<QDateTime> &date)
{
    if (!date)
        return QStringLiteral("-");
    const qint64 milliseconds = at(0).msecsTo(*date);
    const qint64 minutes = (milliseconds + 59999) / 60000;
    const qint64 below = minutes * 60000 - milliseconds;
    return below == 0 ? QString::number(minutes) : QStringLiteral("%1-%2ms").arg(minutes).arg(below);
}

QStringList idsOf(const QList<Memo> &memos)
{
    QStringList ids;
    for (const Memo &memo : memos)
        ids << memo.id;
    return ids;
}

QList<Memo> storedMemos()
{
    const std::vector<Memo> memos = Cache::sharedInstance().fetchAll<Memo>(
        Query { .entity = Memo::entityName(), .sort = QuerySort::ascending(QStringLiteral("id")) });
    return QList<Memo>(memos.begin(), memos.end());
}

void clearStoredMemos()
{
    Cache::sharedInstance().delete_(Query { .entity = Memo::entityName() });
}

void MemoCollection::put(const Memo &memo)
{
    QMutexLocker lock(&m_mutex);
    // The replacement is appended, so an updated memo moves behind the others that share its date.
    m_memos.removeIf([&](const Memo &stored) { return stored.id == memo.id; });
    m_memos.append(memo);
}

void MemoCollection::remove(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    m_memos.removeIf([&](const Memo &stored) { return stored.id == id; });
}

// Sorts a copy, so m_memos keeps its insertion order. With a page size of 2 and memos at minutes 1
// to 4, from minute 3 and to minute 1 skip 4, take 3 and 2, and leave 1 out.
QList<Memo> MemoCollection::page(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    QMutexLocker lock(&m_mutex);
    QList<Memo> sorted = m_memos;
    // A stable sort is needed to keep memos with equal dates in insertion order.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const Memo &a, const Memo &b) { return a.updatedDate > b.updatedDate; });
    QList<Memo> page;
    for (const Memo &memo : sorted) {
        if (from && memo.updatedDate > *from)
            continue;
        if (to && memo.updatedDate <= *to)
            continue;
        // Checked after the date filters, so skipped memos do not use up the page.
        if (page.size() == m_pageSize)
            break;
        page.append(memo);
    }
    return page;
}

QJsonArray MemoCollection::pageJson(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    QJsonArray array;
    // The mutex is not taken here because page() locks it, and a QMutex cannot be locked twice by
    // one thread.
    for (const Memo &memo : page(from, to))
        array.append(memo.json());
    return array;
}

// Returns a copy in insertion order, without the sorting and limit of page().
QList<Memo> MemoCollection::all() const
{
    QMutexLocker lock(&m_mutex);
    return m_memos;
}

} // namespace orvanta::test
