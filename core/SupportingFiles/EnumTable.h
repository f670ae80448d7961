#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvanta {

// One case of a closed set: the value, its raw value (as the service, the
// store or the wire writes it) and, where the set has them, the name shown
// to people or written to logs.
template<class Enum> struct EnumCase {
    Enum value;
    std::u16string_view raw;
    std::u16string_view name = {};
};

// A closed set's one table, in declaration order; raw values, names and
// parsing all come from it. A value may appear more than once when several
// raw values parse to it: its first entry is the one it writes.
template<class Enum, std::size_t N> using EnumTable = std::array<EnumCase<Enum>, N>;

namespace enum_table_detail {

inline QString text(std::u16string_view view)
{
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

template<class Enum, std::size_t N> constexpr const EnumCase<Enum> *entryOf(const EnumTable<Enum, N> &table, Enum value)
{
    for (const EnumCase<Enum> &entry : table) {
        if (entry.value == value)
            return &entry;
    }
    return nullptr;
}

} // namespace enum_table_detail

// The value's raw value; a value missing from the table (only a cast can make
// one) writes as the fallback.
template<class Enum, std::size_t N>
QString tableRawValue(const EnumTable<Enum, N> &table, Enum value, std::u16string_view fallback)
{
    const EnumCase<Enum> *entry = enum_table_detail::entryOf(table, value);
    return enum_table_detail::text(entry ? entry->raw : fallback);
}

// The value's name, under the same rule.
template<class Enum, std::size_t N>
QString tableName(const EnumTable<Enum, N> &table, Enum value, std::u16string_view fallback)
{
    const EnumCase<Enum> *entry = enum_table_detail::entryOf(table, value);
    return enum_table_detail::text(entry ? entry->name : fallback);
}

// The value of the first entry whose raw value is this text; none when no
// entry's is.
template<class Enum, std::size_t N>
std::optional<Enum> tableFromRawValue(
    const EnumTable<Enum, N> &table, QStringView raw, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    for (const EnumCase<Enum> &entry : table) {
        if (QStringView(entry.raw.data(), qsizetype(entry.raw.size())).compare(raw, sensitivity) == 0)
            return entry.value;
    }
    return std::nullopt;
}

// Whether every enumerator from 0 to count - 1 has an entry: for a
// static_assert beside a table of a dense enum.
template<class Enum, std::size_t N> constexpr bool tableCoversEnumerators(const EnumTable<Enum, N> &table, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!enum_table_detail::entryOf(table, static_cast<Enum>(i)))
            return false;
    }
    return true;
}

} // namespace orvanta
