// Byte buffers, numbers and dictionaries.
#include "support/QtPrinters.h"

#include "SupportingFiles/DataHelpers.h"
#include "SupportingFiles/DictionaryHelpers.h"
#include "SupportingFiles/NumberHelpers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>

using namespace orvanta;

TEST(DataHelpers, JsonArraysAndObjects)
{
    const auto object = convertDataToJSON("{\"a\": [1, 2.5]}");
    // Stops the test when there is no document, since the next line dereferences the result.
    ASSERT_TRUE(object && object->isObject());
    EXPECT_EQ(object->toObject().value("a").toArray().at(1).toDouble(), 2.5);
    const auto array = convertDataToJSON("[\"x\"]");
    ASSERT_TRUE(array && array->isArray());
    // Only an array or an object at the top level is accepted. The first four are valid JSON
    // values but scalars, and are refused just like the broken texts, the empty input and the byte
    // that is not UTF-8.
    for (const char *bytes : { "5", "\"s\"", "true", "null", "{", "[1,]", "", "\xff" }) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(convertDataToJSON(bytes));
    }
}

TEST(DataHelpers, Utf8Text)
{
    struct Case {
        QByteArray bytes;
        // The optional separates two outcomes that look alike: empty input is valid and gives an
        // empty string, while nullopt means that the bytes are not UTF-8. A leading byte order
        // mark is kept as U+FEFF, not stripped.
        std::optional<QString> expected;
    } cases[] = {
        { "caf\xc3\xa9", QStringLiteral("caf\u00e9") },
        { "", QString() },
        { "\xef\xbb\xbfx", QStringLiteral("\uFEFFx") },
        { "\xf0\x9f\x98\x80", QString::fromUcs4(U"\U0001F600") },
        { "\xc0\x80", std::nullopt }, // overlong
        { "\xed\xa0\x80", std::nullopt }, // surrogate
        { "\xf4\x90\x80\x80", std::nullopt }, // above U+10FFFF
        { "\xe2\x82", std::nullopt }, // cut short
        { "\xff", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(convertToString(c.bytes), c.expected);
    }
}

// Whole signatures, not the first byte: text that starts like a TIFF or a
// PDF marker letter stays text.
TEST(DataHelpers, MimeTypeFromTheContent)
{
    // Samples with zero bytes that matter are given an explicit length, because a QByteArray made
    // from a plain literal ends at the first zero: "II*\0" and what follows would shrink to three
    // bytes and lose the signature. The GIF sample does end there, after seven bytes, which is
    // enough to recognise it. II and MM are the two byte orders of TIFF.
    struct Case {
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        { QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), "image/jpeg" },
        { QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png" },
        { "GIF89a\x01\0\x01\0", "image/gif" },
        { QByteArray("II*\0\x08\0\0\0", 8), "image/tiff" },
        { QByteArray("MM\0*\0\0\0\x08", 8), "image/tiff" },
        { "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "application/pdf" },
        { QByteArray("PK\3\4\x14\0\0\0", 8), "application/zip" },
        { "Mary had a little lamb\n", "text/plain" },
        { "Invoice 42\n", "text/plain" },
        { "Great news\n", "text/plain" },
        { "", "application/octet-stream" },
        { QByteArray("\x01\x02\x03\x00\xfe\x80\x81\x82", 8), "application/octet-stream" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(mimeType(c.bytes), c.expected);
    }
}

// The name helps only where the content cannot tell.
TEST(DataHelpers, MimeTypeWithAFileName)
{
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const QByteArray binary("\x01\x02\x03\x00\xfe\x80\x81\x82", 8);
    // A recognised signature beats any extension, so a PNG called scan.pdf stays a PNG. Plain text
    // may be narrowed to another text type by .csv but not turned into an image by .tiff. Unknown
    // binary data takes the type of a known extension, and empty data stays
    // application/octet-stream whatever its name.
    struct Case {
        QByteArray bytes;
        const char *name;
        const char *expected;
    } cases[] = {
        { png, "scan.pdf", "image/png" },
        { png, "picture", "image/png" },
        { "a,b\n1,2\n", "table.csv", "text/csv" },
        { "a,b\n1,2\n", "table", "text/plain" },
        { "Mary had a little lamb\n", "lamb.tiff", "text/plain" },
        { binary, "archive.zip", "application/zip" },
        { binary, "data.unknownextension", "application/octet-stream" },
        { "", "empty.png", "application/octet-stream" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mimeType(c.bytes, c.name), c.expected);
    }
}

TEST(DataHelpers, Hex)
{
    // Each byte gives exactly two lower-case digits, so 0x0a keeps its leading zero and a zero
    // byte does not end the text.
    EXPECT_EQ(hex(QByteArray("\x0a\xff", 2)), "0aff");
    EXPECT_EQ(hex(QByteArray("\0\x01", 2)), "0001");
    EXPECT_EQ(hex(QByteArray()), "");
}

TEST(NumberHelpers, AbsCeil)
{
    // Rounding goes away from zero, unlike std::ceil: -1.2 gives -2 where std::ceil gives -1.
    // Whole numbers stay as they are.
    struct Case {
        double value;
        double expected;
    } cases[] = { { 1.2, 2 }, { -1.2, -2 }, { 3, 3 }, { 0, 0 }, { -0.5, -1 }, { 0.0001, 1 }, { -7, -7 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(absCeil(c.value), c.expected);
    }
    // -0.0 compares equal to 0.0, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(absCeil(-0.0)));
    EXPECT_EQ(absCeil(-0.0), 0.0);
    // NaN is not equal even to itself and so cannot be a row of the table.
    EXPECT_TRUE(std::isnan(absCeil(std::nan(""))));
}

TEST(NumberHelpers, ByteSizes)
{
    // Units step by 1000 and show one decimal, so 1550 is 1.55 and prints as 1.6 KB. The unit is
    // chosen before rounding: 999999 is still below a million and prints as 1000.0 KB. Zero and
    // negative sizes are always in MB, so -5 becomes -0.0 MB, and MB is also the largest unit.
    struct Case {
        qint64 bytes;
        const char *expected;
    } cases[] = {
        { 1, "1.0 B" },
        { 999, "999.0 B" },
        { 1000, "1.0 KB" },
        { 1550, "1.6 KB" },
        { 999999, "1000.0 KB" },
        { 1500000, "1.5 MB" },
        { 1000000, "1.0 MB" },
        { 0, "0.0 MB" },
        { -5, "-0.0 MB" },
        { -2500000, "-2.5 MB" },
        { 123456789012, "123456.8 MB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(toByteSizeString(c.bytes), c.expected);
    }
}

TEST(DictionaryHelpers, UsageEventParameters)
{
    // Keys are split where a lower-case letter meets a capital, then each word is capitalised and
    // the rest lowered. "aBcD" becomes "A Bc D", but a run of capitals is not split, so "URLCount"
    // becomes "Urlcount".
    const QVariantMap input = {
        { "threadCount", 3 },
        { "isHTML", true },
        { "isDraft", false },
        { "name", "x" },
        { "aBcD", 1.5 },
        { "already Spaced", "y" },
        { "URLCount", 2 },
    };
    const QVariantMap expected = {
        { "Thread Count", 3 },
        { "Is Html", "true" },
        { "Is Draft", false },
        { "Name", "x" },
        { "A Bc D", 1.5 },
        { "Already Spaced", "y" },
        { "Urlcount", 2 },
    };
    const QVariantMap result = asUsageEventParameters(input);
    EXPECT_EQ(result, expected);
    // The two booleans are treated differently: true turns into the text "true", while false stays
    // a bool. The types are checked on their own so that no conversion between QVariants can hide
    // this.
    EXPECT_EQ(result.value("Is Draft").typeId(), QMetaType::Bool);
    EXPECT_EQ(result.value("Is Html").typeId(), QMetaType::QString);
}

TEST(DictionaryHelpers, StringValues)
{
    const QVariantMap dictionary
        = { { "name", QStringLiteral("Ren\u00e9") }, { "count", 5 }, { "digits", "5" }, { "flag", true } };
    // The stored é is one code point and the one asked for is e with a combining acute. They match
    // as canonically equivalent text, whereas plain "Rene" below does not.
    EXPECT_TRUE(hasStringValue(dictionary, QStringLiteral("Rene\u0301"), "name"));
    EXPECT_TRUE(hasStringValue(dictionary, "5", "digits"));
    // A value that is not a string never matches, even if its text would: count holds the number
    // 5, not "5".
    EXPECT_FALSE(hasStringValue(dictionary, "5", "count"));
    EXPECT_FALSE(hasStringValue(dictionary, "true", "flag"));
    EXPECT_FALSE(hasStringValue(dictionary, "x", "missing"));
    EXPECT_FALSE(hasStringValue(dictionary, "Rene", "name"));

    // With no pairs asked for there is nothing to fail, so the answer is true.
    EXPECT_TRUE(hasKeyStringValuePairs(dictionary, {}));
    EXPECT_TRUE(hasKeyStringValuePairs(dictionary, { { "digits", "5" }, { "name", QStringLiteral("Ren\u00e9") } }));
    // Every pair has to match: digits does, but count is a number, and that one miss decides.
    EXPECT_FALSE(hasKeyStringValuePairs(dictionary, { { "digits", "5" }, { "count", "5" } }));
}
