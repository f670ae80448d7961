#include "Base/Store/SqlValue.h"

#include <sqlite3.h>

#include <cstring>

namespace orvanta {

namespace {

// Whether any UTF-16 unit is half of a surrogate pair: four units at a time,
// far cheaper than validating the pairs, which only texts with a surrogate
// then need. Every stored text passes here, bodies included.
bool hasSurrogate(const QString &text)
{
    const ushort *units = text.utf16();
    const qsizetype size = text.size();
    constexpr quint64 ones = 0x0001000100010001ULL;
    constexpr quint64 highBits = 0x8000800080008000ULL;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        // A lane is a surrogate when its top five bits are 11011: that lane
        // of x is then zero, which the classic zero-lane test finds.
        const quint64 x = (word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
        if ((x - ones) & ~x & highBits)
            return true;
    }
    for (; i < size; ++i) {
        if ((units[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

} // namespace

QByteArray SqlValue::utf8(const QString &text)
{
    if (!hasSurrogate(text) || text.isValidUtf16())
        return text.toUtf8();
    // Qt would write '?' for an unpaired surrogate, which then matches a real
    // question mark; the replacement character matches only itself.
    QString repaired;
    repaired.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            repaired.append(c);
            repaired.append(text.at(++i));
        } else if (c.isSurrogate()) {
            repaired.append(QChar::ReplacementCharacter);
        } else {
            repaired.append(c);
        }
    }
    return repaired.toUtf8();
}

int SqlValue::bindTo(sqlite3_stmt *statement, int index) const
{
    switch (kind) {
    case Kind::Null:
        return sqlite3_bind_null(statement, index);
    case Kind::Integer:
        return sqlite3_bind_int64(statement, index, integer);
    case Kind::Real:
        return sqlite3_bind_double(statement, index, real);
    case Kind::Text:
        // An empty text must not become NULL, which a null pointer would bind.
        return sqlite3_bind_text(
            statement, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    case Kind::Blob:
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

} // namespace orvanta
