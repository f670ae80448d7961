#pragma once

#include "Base/Store/EntityDescription.h"

#include <QAnyStringView>
#include <QCborValue>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvanta {

// One row of a stored entity, detached from the store: the entity and a value
// per attribute. Reads hand out managed objects that no longer touch the
// store; a context's insertNewObject hands out one to fill before saving.
//
// Values are QVariants of the kinds AttributeCodec describes; an attribute
// without a value reads as an invalid QVariant. Setting an attribute the
// entity does not have is remembered and fails the save that would store the
// object.
class ManagedObject {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);
    // A row read from the store: a value per attribute, in the order of the
    // description, held as valueAt() gives them.
    ManagedObject(std::shared_ptr<const EntityDescription> entity, std::vector<QVariant> values);

    QString entityName() const;
    const EntityDescription *entity() const { return m_entity.get(); }

    QVariant value(QAnyStringView key) const;

    // Typed reads of value(key): the value when the attribute holds one of
    // that kind, absent when it holds none (NULL, never set, no such
    // attribute) or one of another kind. Nothing is converted: a number is
    // no string, a string no date.
    std::optional<QString> string(QAnyStringView key) const;
    // A valid date, in UTC (as the store reads dates back); an invalid date
    // is no value, as the store keeps it.
    std::optional<QDateTime> date(QAnyStringView key) const;
    std::optional<bool> boolean(QAnyStringView key) const;
    // An int or a qlonglong (the 16-, 32- and 64-bit integer kinds); a
    // double is no integer.
    std::optional<qint64> integer(QAnyStringView key) const;
    // A string list, or a list whose every element is a string; a list
    // holding anything else is absent as a whole.
    std::optional<QStringList> strings(QAnyStringView key) const;
    // A dictionary (a map or a JSON object, as a transformable attribute
    // reads back) as JSON; absent for anything else. The static form reads
    // one element of a stored list.
    std::optional<QJsonObject> dictionary(QAnyStringView key) const { return dictionaryOf(value(key)); }
    static std::optional<QJsonObject> dictionaryOf(const QVariant &held);
    // A transformable attribute's CBOR value without its QVariant form (an
    // undefined one when absent or undecodable), for readers that convert it
    // to JSON or read it themselves.
    QCborValue cborValue(QAnyStringView key) const;
    // A transformable attribute's stored bytes, unparsed, when the read kept
    // it encoded (ManagedObjectContext::ColumnReading); null otherwise.
    const QByteArray *storedCbor(QAnyStringView key) const;
    void setValue(QAnyStringView key, const QVariant &value);
    void setValue(QAnyStringView key, QVariant &&value);
    // Typed writes of an optional field: its value, or NULL (an invalid
    // QVariant, as an attribute never set) when it has none. A dictionary is
    // written as a variant map, as a transformable attribute takes it. Only
    // the kinds the typed reads give back.
    template<class T> void setValue(QAnyStringView key, const std::optional<T> &value)
    {
        static_assert(
            std::is_same_v<T,
                QString> || std::is_same_v<T, QDateTime> || std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, QStringList> || std::is_same_v<T, QJsonObject>,
            "a typed write of a kind the typed reads do not give back");
        if (!value)
            setValue(key, QVariant());
        else if constexpr (std::is_same_v<T, QJsonObject>)
            setValue(key, QVariant(value->toVariantMap()));
        else
            setValue(key, QVariant::fromValue(*value));
    }

    // Values by attribute position, in the order of the description, as held:
    // a transformable may be held as CBOR (AttributeCodec::plain converts).
    const QVariant &valueAt(std::size_t position) const { return m_values[position]; }
    void setValueAt(std::size_t position, QVariant value) { m_values[position] = std::move(value); }

    // Why the object cannot be stored, if it cannot.
    const QString &problem() const { return m_problem; }

private:
    const QVariant *find(QAnyStringView key) const;
    QVariant *slot(QAnyStringView key);

    std::shared_ptr<const EntityDescription> m_entity;
    std::vector<QVariant> m_values;
    QString m_problem;
    // Where the next lookup by name starts: models mostly read and write
    // attributes in their declared order. Atomic only so that concurrent
    // reads of one object stay well-defined.
    struct Hint {
        mutable std::atomic<std::size_t> position = 0;
        Hint() = default;
        // noexcept, so that vectors of objects move them when they grow
        // instead of copying every value.
        Hint(const Hint &other) noexcept
            : position(other.position.load(std::memory_order_relaxed))
        {
        }
        Hint &operator=(const Hint &other) noexcept
        {
            position.store(other.position.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
        std::size_t get() const { return position.load(std::memory_order_relaxed); }
        void set(std::size_t value) const { position.store(value, std::memory_order_relaxed); }
    };
    Hint m_hint;
};

} // namespace orvanta
