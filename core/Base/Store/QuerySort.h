/*
 * Pairs an attribute key with a direction as a plain value without setters, built through two
 * named factories because the constructor is private.
 */
#pragma once

#include <QString>

namespace orvanta {

// The order of a query's results, by one attribute.
class QuerySort {
public:
    enum class Direction { ascending, descending };

    static QuerySort ascending(QString key) { return QuerySort(Direction::ascending, std::move(key)); }
    static QuerySort descending(QString key) { return QuerySort(Direction::descending, std::move(key)); }

    Direction direction() const { return m_direction; }
    const QString &key() const { return m_key; }

    // Equal when direction and key both match; keys differing only in case are different.
    bool operator==(const QuerySort &) const = default;

private:
    QuerySort(Direction direction, QString key)
        : m_direction(direction)
        , m_key(std::move(key))
    {
    }

    Direction m_direction;
    QString m_key;
};

} // namespace orvanta
