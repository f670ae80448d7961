#pragma once

// A record of the tests' own for the generic model stores: built from JSON,
// kept in the local store by id, changed by commits, shareable with a team.

#include "Base/Commits/Commit.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <vector>

namespace orvanta::test {

struct Card {
    QString id;
    QDateTime updatedDate;
    bool isNew = false;
    QString title;
    bool read = false;
    std::optional<QString> team;

    Card() = default;
    Card(QString cardId, QString cardTitle, int minute = 0);
    explicit Card(const QJsonObject &json);
    explicit Card(const ManagedObject &object);

    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Card"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // The commit's params "title" (a string) and "read" (a Boolean) replace
    // those fields of card; nothing else changes.
    Card patch(const Card &card, const Commit &commit) const;

    bool operator==(const Card &other) const = default;
};

void PrintTo(const Card &card, std::ostream *os);

// Minute m of the tests' calendar.
QDateTime minute(int m);

// "id:title" of every stored card, ordered by id then title; a card stored
// twice appears twice.
QStringList storedCards();
void clearStoredCards();

// The store file opened with SQLite directly, to make the store refuse
// writes: triggers that abort inserts or deletes of the cards table.
class CardTableRefusal {
public:
    enum class Refuse { inserts, deletes };
    explicit CardTableRefusal(Refuse what);
    ~CardTableRefusal();
    CardTableRefusal(const CardTableRefusal &) = delete;
    CardTableRefusal &operator=(const CardTableRefusal &) = delete;

private:
    static void exec(const QString &sql);
};

} // namespace orvanta::test
