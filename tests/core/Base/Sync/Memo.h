#pragma once

// A synced record of the tests' own, and a collection of them that lists
// pages the way the service does.

#include "Base/Store/CacheableModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace orvanta::test {

struct Memo {
    QString id;
    QDateTime updatedDate;
    bool isNew = false;
    QString title;
    std::optional<QString> teamId;
    bool needsResolve = false;

    Memo() = default;
    Memo(QString memoId, QDateTime date, QString text = {});
    explicit Memo(const QJsonObject &json);
    explicit Memo(const ManagedObject &object);

    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Memo"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const Memo &other) const = default;
};

void PrintTo(const Memo &memo, std::ostream *os);

// A moment of the tests' calendar: minute m after a fixed start, plus ms.
QDateTime at(int minute, int milliseconds = 0);

// Minutes after at(0); "12-1ms" for a millisecond before minute 12; "-"
// for none.
QString minuteText(const std::optional<QDateTime> &date);

QStringList idsOf(const QList<Memo> &memos);
// Every stored memo, ordered by id.
QList<Memo> storedMemos();
void clearStoredMemos();

// Records as the service keeps them. A listing is newest first (ties in
// insertion order); "from" starts it at a date, inclusively; "to" keeps only
// records updated after it; at most pageSize records per page.
class MemoCollection {
public:
    explicit MemoCollection(int pageSize)
        : m_pageSize(pageSize)
    {
    }

    void put(const Memo &memo); // replaces by id
    void remove(const QString &id);
    QList<Memo> page(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    QJsonArray pageJson(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const;
    QList<Memo> all() const;

private:
    mutable QMutex m_mutex;
    const int m_pageSize;
    QList<Memo> m_memos;
};

} // namespace orvanta::test
