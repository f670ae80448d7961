// No endpoints: the helpers the route files share, and the route table's registration.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

// Gives the route handlers common ways to build replies, convert dates and look things up in the
// user's JSON, and stores their routes. Dates enter through wireDate and leave through wireText,
// both in UTC, so times sent with different offsets compare correctly. failure() and answer() fill
// the same Outcome type, which lets a handler return either one directly.
const QString servicePrefix = QStringLiteral("/service/");
const QString accountWebPrefix = QStringLiteral("/account-web/");
const QString appsWebPrefix = QStringLiteral("/apps-web/");

Outcome failure(int status, const QString &text)
{
    return { status, QJsonObject { { QStringLiteral("error"), text } }, {}, {} };
}

Outcome answer(const QJsonValue &body)
{
    return { 200, body, {}, {} };
}

const QString badBody = QStringLiteral("the body must be a JSON object");

// Works on top-level keys only: {"a": {"x": 1}} patched with {"a": {"y": 2}} becomes {"a": {"y":
// 2}}. A null in the patch is stored as null and does not remove the key.
void merge(QJsonObject &record, const QJsonObject &patch, std::initializer_list<QLatin1StringView> kept)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (std::any_of(kept.begin(), kept.end(), [&](QLatin1StringView key) { return it.key() == key; }))
            continue;
        record.insert(it.key(), it.value());
    }
}

// Non-strings and unreadable text give an empty optional. A time with an offset is converted, so
// 10:00+02:00 becomes 08:00 UTC; Qt reads one without an offset as local time.
std::optional<QDateTime> wireDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString wireText(const QDateTime &date)
{
    // The Z is fixed text in the pattern, so the date must be converted to UTC first or the text
    // would name the wrong time.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString nowText()
{
    return wireText(QDateTime::currentDateTimeUtc());
}

// Takes records in the order given, so the caller must have sorted them; a shorter list is
// returned whole.
QJsonArray firstPage(const std::vector<std::pair<QDateTime, QJsonObject>> &found, int size)
{
    QJsonArray page;
    for (const auto &[date, record] : found) {
        if (page.size() == size)
            break;
        page.append(record);
    }
    return page;
}

QJsonArray accounts(const UserRecords &records)
{
    return records.user.value(QLatin1String("accounts")).toArray();
}

// Returns -1 when no account has this id; callers test for a negative value.
qsizetype accountIndex(const UserRecords &records, const QString &id)
{
    const QJsonArray all = accounts(records);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).toObject().value(QLatin1String("id")).toString() == id)
            return i;
    }
    return -1;
}

// Without a user the result is an empty string, so a caller comparing teams must rule out the
// empty one.
QString callersTeam(const Context &context)
{
    return context.user ? LocalServiceState::teamOf(*context.user) : QString();
}

void meUpdated(Context &context)
{
    context.announce(QStringLiteral("MeUpdated"));
}

void RouteTable::add(const char *method, const char *path, Handler handler, bool signedIn)
{
    // "v1/me/lists/:" is stored as the four parts v1, me, lists and ":".
    m_routes.push_back({ method, QString::fromLatin1(path).split(u'/'), std::move(handler), signedIn });
}

} // namespace orvanta::localservice::routes
