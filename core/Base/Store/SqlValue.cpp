#include "Base/Store/SqlValue.h"

#include <sqlite3.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvanta {

namespace {

constexpr char replacementUtf8[] = "\xEF\xBF\xBD"; // U+FFFD

// Writes the UTF-8 of units to out, which has room for three bytes a unit
// (a pair's four bytes take two units), and returns the end. Qt's own
// conversion writes '?' for an unpaired surrogate, which would then match a
// real question mark, so it is done here, in one pass: runs of ASCII go
// eight units at a time, as most stored text (ids, addresses, bodies) is
// mostly ASCII.
char *writeUtf8(const char16_t *units, qsizetype size, char *out)
{
    const char16_t *const end = units + size;
    while (units < end) {
#if defined(__SSE2__)
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        while (end - units >= 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, nonAscii), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(chunk, chunk));
            units += 8;
            out += 8;
        }
#else
        while (end - units >= 4) {
            quint64 chunk;
            std::memcpy(&chunk, units, sizeof chunk);
            if (chunk & 0xFF80FF80FF80FF80ULL)
                break;
            for (int i = 0; i < 4; ++i)
                *out++ = char(units[i]);
            units += 4;
        }
#endif
        if (units == end)
            break;
        // One unit at a time until the next ASCII one after something else.
        do {
            const char16_t unit = *units++;
            if (unit < 0x80) {
                *out++ = char(unit);
            } else if (unit < 0x800) {
                *out++ = char(0xC0 | (unit >> 6));
                *out++ = char(0x80 | (unit & 0x3F));
            } else if ((unit & 0xF800) != 0xD800) {
                *out++ = char(0xE0 | (unit >> 12));
                *out++ = char(0x80 | ((unit >> 6) & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (unit < 0xDC00 && units < end && (*units & 0xFC00) == 0xDC00) {
                const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(*units++) - 0xDC00);
                *out++ = char(0xF0 | (code >> 18));
                *out++ = char(0x80 | ((code >> 12) & 0x3F));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
                *out++ = char(0x80 | (code & 0x3F));
            } else {
                std::memcpy(out, replacementUtf8, 3);
                out += 3;
            }
        } while (units < end && *units >= 0x80);
    }
    return out;
}

// Makes bytes the UTF-8 of text, writing into the array it holds when that
// is its own and large enough (growing it would copy what is about to be
// overwritten).
void assignUtf8(QByteArray &bytes, QStringView text)
{
    if (text.isEmpty()) {
        // As QString::toUtf8(): null for a null text, empty for an empty one.
        if (text.isNull())
            bytes = QByteArray();
        else if (bytes.isDetached())
            bytes.resize(0);
        else
            bytes = QByteArray("");
        return;
    }
    const qsizetype room = text.size() * 3;
    if (bytes.isDetached() && bytes.capacity() >= room)
        bytes.resize(room);
    else
        bytes = QByteArray(room, Qt::Uninitialized);
    char *const start = bytes.data();
    bytes.resize(writeUtf8(text.utf16(), text.size(), start) - start);
}

} // namespace

QByteArray SqlValue::utf8(const QString &text)
{
    QByteArray bytes;
    assignUtf8(bytes, text);
    return bytes;
}

void SqlValue::setText(QStringView text)
{
    kind = Kind::Text;
    integer = 0;
    real = 0;
    assignUtf8(bytes, text);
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
