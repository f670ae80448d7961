/*
 * Defines the card record that the store tests share, along with helpers that read, empty and
 * block its table. A card travels two ways: as JSON to and from the service double, and as a
 * managed object to and from the local store. Both constructors leave isNew false, since neither
 * form carries it. storedCards() reads the table through the shared cache, while CardTableRefusal
 * goes around the cache and plants a trigger in the store file itself.
 */
#include "Card.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/WireDates.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace orvanta::test {

namespace {

// Being a namespace-scope object, this registers the entity during static initialization. The
// attribute names must match the keys that managedObject() writes and the ManagedObject
// constructor reads.
const EntityRegistration cardEntity(EntityDescription(QStringLiteral("Card"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("title"), AttributeType::String },
        { QStringLiteral("read"), AttributeType::Boolean },
        { QStringLiteral("team"), AttributeType::String },
    },
    { { { QStringLiteral("id") } } }));

} // namespace

Card::Card(QString cardId, QString cardTitle, int m)
    : id(std::move(cardId))
    , updatedDate(minute(m))
    , title(std::move(cardTitle))
{
}

// Missing or mistyped keys do not fail: they give an empty string, false or, for an unreadable
// date, a null QDateTime.
Card::Card(const QJsonObject &json)
    : id(json.value(QLatin1StringView("id")).toString())
    , updatedDate(dateFromISO8601String(json.value(QLatin1StringView("updatedDate")).toString()).value_or(QDateTime()))
    , title(json.value(QLatin1StringView("title")).toString())
    , read(json.value(QLatin1StringView("read")).toBool())
{
    // An absent or null team stays nullopt, while an empty string becomes a team with empty text.
    if (json.value(QLatin1StringView("team")).isString())
        team = json.value(QLatin1StringView("team")).toString();
}

Card::Card(const ManagedObject &object)
    : id(object.value(QStringLiteral("id")).toString())
    , updatedDate(object.value(QStringLiteral("updatedDate")).toDateTime().toUTC())
    , title(object.value(QStringLiteral("title")).toString())
    , read(object.value(QStringLiteral("read")).toBool())
{
    if (const QVariant stored = object.value(QStringLiteral("team")); stored.isValid())
        team = stored.toString();
}

QJsonObject Card::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("updatedDate"), toISO8601String(updatedDate) },
        { QStringLiteral("title"), title }, { QStringLiteral("read"), read } };
    // Leaving the key out is how no team is written, and the JSON constructor reads it back as
    // nullopt.
    if (team)
        json.insert(QStringLiteral("team"), *team);
    return json;
}

Query Card::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

// Inserts a new object on every call and does not look for an existing row with the same id.
ManagedObject &Card::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QStringLiteral("id"), id);
    object.setValue(QStringLiteral("updatedDate"), updatedDate);
    object.setValue(QStringLiteral("title"), title);
    object.setValue(QStringLiteral("read"), read);
    // An invalid QVariant marks no team; the ManagedObject constructor tests isValid() to tell it
    // from an empty string.
    object.setValue(QStringLiteral("team"), team ? QVariant(*team) : QVariant());
    return object;
}

// Works on the card passed in, not on this one. Parameters of the wrong type are skipped: title
// "renamed" with read 1 changes the title and leaves read alone.
Card Card::patch(const Card &card, const Commit &commit) const
{
    Card changed = card;
    const QJsonObject params = commit.params.value_or(QJsonObject());
    if (params.value(QLatin1StringView("title")).isString())
        changed.title = params.value(QLatin1StringView("title")).toString();
    if (params.value(QLatin1StringView("read")).isBool())
        changed.read = params.value(QLatin1StringView("read")).toBool();
    return changed;
}

void PrintTo(const Card &card, std::ostream *os)
{
    *os << card.id.toStdString() << ":" << card.title.toStdString() << "@"
        << toISO8601String(card.updatedDate).toStdString() << (card.read ? " read" : "");
}

QDateTime minute(int m)
{
    // For example, minute(61) is 10:01 UTC on 1 March 2024.
    return QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(m * 60);
}

QStringList storedCards()
{
    QStringList cards;
    for (const Card &card : Cache::sharedInstance().fetchAll<Card>(
             Query { .entity = Card::entityName(), .sort = QuerySort::ascending(QStringLiteral("id")) }))
        cards << card.id + QLatin1Char(':') + card.title;
    // Rows of one id come in no fixed order.
    std::sort(cards.begin(), cards.end());
    return cards;
}

void clearStoredCards()
{
    Cache::sharedInstance().delete_(Query { .entity = Card::entityName() });
}

// The trigger is part of the file's schema, so it also stops writes made over other connections.
// Both kinds share one trigger name, so two refusals cannot exist at the same time.
CardTableRefusal::CardTableRefusal(Refuse what)
{
    exec(what == Refuse::inserts ? QStringLiteral("CREATE TRIGGER refuse_cards BEFORE INSERT ON Card "
                                                  "BEGIN SELECT RAISE(ABORT, 'card refused'); END;")
                                 : QStringLiteral("CREATE TRIGGER refuse_cards BEFORE DELETE ON Card "
                                                  "BEGIN SELECT RAISE(ABORT, 'card refused'); END;"));
}

CardTableRefusal::~CardTableRefusal()
{
    exec(QStringLiteral("DROP TRIGGER refuse_cards;"));
}

// A void function, as ASSERT_EQ needs, which lets the constructor and destructor use it.
void CardTableRefusal::exec(const QString &sql)
{
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    char *message = nullptr;
    const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(result, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace orvanta::test
