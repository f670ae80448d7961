// Hashing, base64, IMAP mailbox names, percent-decoding and JSON text.
#include "support/QtPrinters.h"

#include "SupportingFiles/StringEncodingHelpers.h"

#include <gtest/gtest.h>

using namespace orvanta;

// Checks the text helpers against known results: FNV-1a hashes, base64, IMAP mailbox names,
// percent-decoding and JSON objects. On input they cannot handle, the base64, mailbox and JSON
// functions give an empty optional, while removeUrlEncoding returns its input. Base64 is checked
// twice, against literals and then against a reference built on Qt's decoder over thousands of
// generated texts.
TEST(Fnv1a, KnownValues)
{
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        { "", "cbf29ce484222325" },
        { "a", "af63dc4c8601ec8c" },
        { "foobar", "85944171f73967e8" },
        // Top four bits zero: still sixteen digits.
        { "aa", "089c4307b54596b7" },
        // Hashed as UTF-8.
        { "\u00e9", "0ac21707b7181e01" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fnv1aHex(c.text), c.expected);
    }
    // The same hash as a number, taken from bytes: its hex digits are those of the row "a" above.
    EXPECT_EQ(fnv1a64(QByteArray("a")), 0xaf63dc4c8601ec8cULL);
}

TEST(Base64, UrlSafeAndStandardAlphabets)
{
    struct Case {
        QString text;
        // nullopt means refused. The empty text is valid base64 and gives an empty array, which is
        // a different result.
        std::optional<QByteArray> expected;
    } cases[] = {
        { "SGk=", QByteArray("Hi") },
        { "", QByteArray() },
        { "-_-_", QByteArray("\xfb\xff\xbf") },
        { "+/+/", QByteArray("\xfb\xff\xbf") },
        { "SGk", std::nullopt },
        { "SG\nk=", std::nullopt },
        { "SG k=", std::nullopt },
        { "SG=k", std::nullopt },
        { "S\u00e9k=", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(convertBase64ToData(c.text), c.expected);
    }

    EXPECT_EQ(convertBase64ToString("w6l0w6k_"), convertBase64ToString("w6l0w6k/"));
    EXPECT_EQ(convertBase64ToString("w6l0w6k="), QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(convertBase64ToString("w6l0w6k_"), QStringLiteral("\u00e9t\u00e9?"));
    EXPECT_EQ(convertBase64ToString("w6l0w6k/\n"), std::nullopt);
    // Bytes that are not UTF-8.
    EXPECT_EQ(convertBase64ToString("/w=="), std::nullopt);
}

// Part bodies are read by a decoder of whole groups, the rest by Qt's: both
// must give what Qt's alone gives, padding and stray characters included.
TEST(Base64, AgreesWithTheStandardDecoder)
{
    // The reference: whole groups of four only, ASCII only, the URL-safe letters mapped to the
    // standard ones, then Qt's decoder set to stop at the first error.
    const auto standard = [](const QString &text) -> std::optional<QByteArray> {
        if (text.size() % 4 != 0)
            return std::nullopt;
        QString translated = text;
        for (QChar &c : translated) {
            // Has to be tested before toLatin1, which would replace a character such as U+0100
            // with another one.
            if (c.unicode() > 0x7f)
                return std::nullopt;
            if (c == u'-')
                c = u'+';
            else if (c == u'_')
                c = u'/';
        }
        auto decoded = QByteArray::fromBase64Encoding(translated.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            return std::nullopt;
        return decoded.decoded;
    };
    QStringList texts = { "QQ==", "QR==", "QUI=", "QUJ=", "QUJD", "Q===", "====", "QQ==QUJD", "QUJD====", "=QUJ",
        "QU=D", "QUJDQQ=", "QUJDQQ", QStringLiteral("QUJ\u0100"), QStringLiteral("QUJ\u00ff"),
        QStringLiteral("QUJ") + QChar(0), "QUJ*", "QUJD\r\n" };
    // Short texts over letters of both alphabets, "=" and characters of neither.
    const QString alphabet = QStringLiteral("AQRw/_+-=9z.\u00e9");
    // A fixed start makes every run produce the same 4000 texts, so a failure can be repeated. The
    // unsigned arithmetic below wraps at 2^32, which is well defined.
    quint32 seed = 20261229;
    for (int n = 0; n < 4000; ++n) {
        QString text;
        // Lengths are 4, 8 or 12. Every seventh text is one shorter, so that incomplete groups are
        // tried too: n = 7 gives 8 - 1 = 7.
        const int length = 4 * int(1 + n % 3) - (n % 7 == 0 ? 1 : 0);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so the pick, 0 to 39,
            // comes from the upper half. Picks below 28 stay within the first nine characters of
            // the alphabet, "=" included; only the others can reach "." and "é".
            const quint32 pick = (seed >> 16) % 40;
            // Mostly letters, so that many texts are valid base64.
            text += pick < 28 ? alphabet.at(pick % 9) : alphabet.at(pick % alphabet.size());
        }
        texts += text;
    }
    int valid = 0;
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<QByteArray> expected = standard(text);
        // Adds 1 for each text the reference accepts.
        valid += expected.has_value();
        EXPECT_EQ(convertBase64ToData(text), expected);
    }
    // The table must reach the decoder of whole groups, not only rejections.
    EXPECT_GT(valid, 500);
}

TEST(Utf7Imap, MailboxNames)
{
    // Text outside ASCII goes between "&" and "-" as base64 of its UTF-16 units, and a plain "&"
    // becomes "&-". The "," in "&U,BTFw-" takes the place of base64's "/", which would read as a
    // folder separator.
    struct Case {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        { "INBOX", QString("INBOX") },
        { "~peter/mail/\u53f0\u5317/\u65e5\u672c\u8a9e", QString("~peter/mail/&U,BTFw-/&ZeVnLIqe-") },
        { "Tom & Jerry", QString("Tom &- Jerry") },
        { "Entw\u00fcrfe", QString("Entw&APw-rfe") },
        { "", QString("") },
        { QString(QChar(0xD800)), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // An unpaired surrogate has no valid encoding and gives nullopt, not a replacement
        // character.
        EXPECT_EQ(utf7ImapFormattedString(c.text), c.expected);
    }
}

TEST(RemoveUrlEncoding, DecodesOrGivesTheInputBack)
{
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        { "a%20b", "a b" },
        { "caf%C3%A9", "caf\u00e9" },
        { "a+b", "a+b" },
        { "100%", "100%" },
        { "%zz", "%zz" },
        { "%4", "%4" },
        { "%FF", "%FF" },
        { "\u00e9%21", "\u00e9!" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A text that cannot be decoded comes back unchanged: "%FF" is a well-formed escape, but
        // its byte is not UTF-8. A "+" stays a plus sign and is not read as a space.
        EXPECT_EQ(removeUrlEncoding(c.text), c.expected);
    }
}

TEST(ConvertStringToJSON, ObjectsOnly)
{
    // White space around the object is accepted, whereas other text after it is refused in the
    // list below.
    const auto object = convertStringToJSON(" {\"a\": 1, \"b\": [true, null]} ");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->value("a").toInt(), 1);
    EXPECT_TRUE(object->value("b").isArray());
    // The first four are valid JSON but not objects, and are refused just like the broken texts
    // after them.
    for (const char *text : { "[1, 2]", "5", "\"s\"", "null", "{\"a\": 1} trailing", "{", "" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(convertStringToJSON(text));
    }
}
