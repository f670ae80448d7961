#include "Base/Store/SqlValue.h"

#include <sqlite3.h>

namespace orvanta {

namespace {

// Whether any UTF-16 unit is half of a surrogate pair: a branch-free pass
// over every unit, far cheaper than validating the pairs, which only texts
// with a surrogate then need.
bool hasSurrogate(const QString &text)
{
    const ushort *units = text.utf16();
    unsigned found = 0;
    for (qsizetype i = 0, size = text.size(); i < size; ++i)
        found |= unsigned((units[i] & 0xF800) == 0xD800);
    return found != 0;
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
