/*
 * Folds text for comparison both in C++ (fold) and inside SQL (foldFunction). The two share the
 * same helpers, so a stored value and a searched one come out alike: pure ASCII takes a short
 * path, anything else goes through ICU.
 */
#include "Base/Store/TextFolding.h"

#include <sqlite3.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

namespace orvanta {

namespace {

bool isAscii(const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without
        // the cast.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// ASCII text folds to itself with letters lower-cased, which is what the full
// folding below gives for it, at a fraction of the cost.
void foldAscii(std::string &text, int flags)
{
    // ASCII holds no combining marks, so the diacritic flag changes nothing here.
    if (!(flags & TextFolding::CaseInsensitive))
        return;
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
}

icu::UnicodeString foldUnicode(const icu::UnicodeString &input, int flags)
{
    // ICU calls do nothing once status holds a failure, so one check covers both lookups.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return input;

    icu::UnicodeString text = input;
    if (flags & TextFolding::CaseInsensitive)
        text.foldCase(U_FOLD_CASE_DEFAULT);
    // "é" (U+00E9) decomposes to "e" and U+0301; the mark is dropped and "e" remains. Only
    // non-spacing marks go, spacing ones stay.
    if (flags & TextFolding::DiacriticInsensitive) {
        const icu::UnicodeString decomposed = nfd->normalize(text, status);
        if (U_FAILURE(status))
            return input;
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK)
                stripped.append(c);
            // Steps 2 units past a surrogate pair, otherwise 1.
            i += U16_LENGTH(c);
        }
        text = stripped;
    }
    // Composed and decomposed spellings of one text compare equal.
    icu::UnicodeString composed = nfc->normalize(text, status);
    return U_FAILURE(status) ? text : composed;
}

void foldFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
    // count must be that of the converted form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const int flags = sqlite3_value_int(argv[1]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    std::string result;
    if (isAscii(text, size)) {
        result.assign(text, std::size_t(size));
        foldAscii(result, flags);
    } else {
        foldUnicode(icu::UnicodeString::fromUTF8(icu::StringPiece(text, size)), flags).toUTF8String(result);
    }
    // SQLite has to take its own copy, since result is destroyed on return.
    sqlite3_result_text(context, result.data(), int(result.size()), SQLITE_TRANSIENT);
}

} // namespace

QString TextFolding::fold(const QString &text, int flags)
{
    // Checked on the UTF-16 text itself: its UTF-8 form would show an
    // unpaired surrogate as an ASCII '?'.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const QByteArray latin1 = text.toLatin1();
        std::string folded(latin1.constData(), std::size_t(latin1.size()));
        foldAscii(folded, flags);
        return QString::fromLatin1(folded.data(), qsizetype(folded.size()));
    }
    const icu::UnicodeString folded
        = foldUnicode(icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size())), flags);
    // The explicit length is needed because ICU's buffer need not be null-terminated.
    return QString(reinterpret_cast<const QChar *>(folded.getBuffer()), folded.length());
}

int TextFolding::registerSqlFunction(sqlite3 *db)
{
    // Deterministic lets SQLite use the function in indexes and reuse results, so folding must
    // depend on its two arguments alone.
    return sqlite3_create_function_v2(db, sqlFunctionName(), 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
        nullptr, &foldFunction, nullptr, nullptr, nullptr);
}

} // namespace orvanta
