// The byte-array CBOR writer gives the bytes Qt's writer and QCborValue give
// for the same tokens and values, which stored rows were written with.
#include "Base/Store/CborWriter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <limits>

using namespace orvanta;
using namespace Qt::Literals::StringLiterals;

namespace {

// The high surrogate is followed by b and the low one ends the string, so neither has a partner
// and the text has no exact UTF-8 form. Both tests use it to pin what is written in their place.
const QString unpaired = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);

// The same calls made on both writers.
struct TokenCase {
    const char *name;
    // Both functions have to make the same calls in the same order, since only the resulting bytes
    // are compared.
    std::function<void(CborWriter &)> ours;
    std::function<void(QCborStreamWriter &)> qt;
};

// T decides which append overload each writer gets, hence the casts on numbers in the table. Each
// lambda keeps its own copy of v because it runs after this call has returned. For a Latin-1 view
// only the view is copied, so its characters must outlive the table, as literals do.
template<class T> TokenCase value(const char *name, T v)
{
    return { name, [v](CborWriter &w) { w.append(v); }, [v](QCborStreamWriter &w) { w.append(v); } };
}

TEST(CborWriter, TokensAreWrittenAsQtsWriterWritesThem)
{
    // The numbers sit on both sides of each point where a CBOR head grows: up to 23 fits in the
    // first byte, then 1, 2, 4 or 8 bytes follow. A negative n is stored as -1 - n, so -24 becomes
    // 23 and still fits, while -25 becomes 24 and needs another byte. Text lengths follow the same
    // steps but count UTF-8 bytes: the accented text has 10 UTF-16 units and 13 bytes.
    const std::vector<TokenCase> cases = {
        value("zero", qint64(0)),
        value("23", qint64(23)),
        value("24", qint64(24)),
        value("255", qint64(255)),
        value("256", qint64(256)),
        value("65535", qint64(65535)),
        value("65536", qint64(65536)),
        value("4294967295", qint64(4294967295LL)),
        value("4294967296", qint64(4294967296LL)),
        value("largest", std::numeric_limits<qint64>::max()),
        value("-1", qint64(-1)),
        value("-24", qint64(-24)),
        value("-25", qint64(-25)),
        value("-257", qint64(-257)),
        value("smallest", std::numeric_limits<qint64>::min()),
        value("an int", -70000),
        value("a uid", quint32(4000000000U)),
        value("true", true),
        value("false", false),
        value("ASCII", QStringLiteral("subject")),
        value("empty", QString("")),
        value("null string", QString()),
        value("accented", QStringLiteral("Café ünd ß")),
        value("beyond the basic plane", QString::fromUtf8("mail \xF0\x9F\x93\xA7 here")),
        value("unpaired surrogates", unpaired),
        value("23 units", QString(23, u'x')),
        value("24 units", QString(24, u'x')),
        value("256 units", QString(256, u'y')),
        value("65536 units", QString(65536, u'z')),
        value("a key", "accountId"_L1),
        value("a Latin-1 key", QLatin1StringView("caf\xE9")),
        { "arrays and maps",
            [](CborWriter &w) {
                // Counts are given up front and must match what follows: 2 elements here, the map
                // and the inner array. A map counts pairs, so 1 covers both the key and its value.
                w.startArray(2);
                w.startMap(1);
                w.append("id"_L1);
                w.append(QStringLiteral("m1"));
                w.endMap();
                // A count of 300 does not fit in one byte, and the elements 0 to 299 pass the size
                // steps at 24 and 256.
                w.startArray(300);
                for (int i = 0; i < 300; ++i)
                    w.append(i);
                w.endArray();
                w.endArray();
            },
            [](QCborStreamWriter &w) {
                w.startArray(2);
                w.startMap(1);
                w.append("id"_L1);
                w.append(QStringLiteral("m1"));
                w.endMap();
                w.startArray(300);
                for (int i = 0; i < 300; ++i)
                    w.append(i);
                w.endArray();
                w.endArray();
            } },
    };
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Qt's array starts empty, so the prefix is added to the expected bytes.
        QByteArray ours("prefix");
        CborWriter writer(&ours);
        c.ours(writer);
        QByteArray qt;
        QCborStreamWriter qtWriter(&qt);
        c.qt(qtWriter);
        EXPECT_EQ(ours, "prefix" + qt); // appended, never replacing
    }
}

TEST(CborWriter, AVariantIsWrittenAsQCborValueEncodesIt)
{
    const QDateTime date(QDate(2024, 2, 29), QTime(23, 15, 30, 250), Qt::UTC);
    // 3 and 3.0 are separate cases because integers and doubles are different CBOR types. The
    // bytes pass their length explicitly, as the leading zero would otherwise end them. The list
    // of 30 items is past the 23 that fit in the first byte.
    const std::vector<std::pair<const char *, QVariant>> cases = {
        { "a string", QStringLiteral("noReply") },
        { "a non-ASCII string", QStringLiteral("Zoë <zoe@example.com>") },
        { "unpaired surrogates", unpaired },
        { "an int", 3 },
        { "a negative long", qlonglong(-5000000000LL) },
        { "a Boolean", true },
        { "a double", 2.5 },
        { "a whole double", 3.0 },
        { "a date", date },
        { "an invalid date", QDateTime() },
        { "bytes", QByteArray("\x00\x01\xFF", 3) },
        { "a URL", QUrl("https://example.com/a?b") },
        { "a UUID", QUuid("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}") },
        { "a string list", QStringList { "a <a@example.com>", "", "ü" } },
        { "an empty list", QVariantList {} },
        { "an empty map", QVariantMap {} },
        { "an invalid value in a list", QVariantList { QVariant(), QVariant::fromValue(nullptr), 1 } },
        { "a waiting map", QVariantMap { { "type", "noReply" }, { "when", date }, { "whenRelative", 3 } } },
        { "nested",
            QVariantList { QVariantMap { { "list", QVariantList { 1, "two", 3.5, false } },
                               { "strings", QStringList { "x" } }, { "ünï", QVariantMap { { "k", qlonglong(-1) } } } },
                QVariantList(30, QStringLiteral("item")) } },
    };
    for (const auto &[name, variant] : cases) {
        SCOPED_TRACE(name);
        QByteArray ours;
        CborWriter(&ours).appendVariant(variant);
        EXPECT_EQ(ours, QCborValue::fromVariant(variant).toCbor());
    }
}

} // namespace
