// Reading values of the service's JSON by kind.
#include "support/Json.h"
#include "support/QtPrinters.h"

#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/PlainIdentifier.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

// Checks the readers that take a value from a JSON object only when it has the wanted kind, and
// otherwise give an empty optional instead of converting or substituting a default. Each JSON test
// parses a literal document and asks for its members by key, including keys that are absent. The
// last test covers the check that decides whether an identifier is plain.
TEST(JsonValues, TakeAValueOnlyOfItsKind)
{
    const QJsonObject json = jsonObject(R"({
        "text": "20", "empty": "", "yes": true, "no": false, "zero": 0, "one": 1,
        "int": 30600, "wholeDouble": 30600.0, "fraction": 30600.5, "negative": -7, "exponent": 1e3,
        "huge": 1e19, "max": 9223372036854775807, "null": null, "object": {"a": 1}, "array": [1]
    })");
    // An empty optional means the reader must give nothing. Every key goes through all four
    // readers, so a row also shows that the other kinds refuse the value: "20" is no integer, and
    // 0 and 1 are no booleans.
    struct Case {
        const char *key;
        std::optional<QString> text;
        std::optional<bool> flag;
        std::optional<qint64> integer;
        bool isObject;
    } cases[] = {
        { "text", QStringLiteral("20"), {}, {}, false },
        { "empty", QStringLiteral(""), {}, {}, false },
        { "yes", {}, true, {}, false },
        { "no", {}, false, {}, false },
        { "zero", {}, {}, 0, false },
        { "one", {}, {}, 1, false },
        { "int", {}, {}, 30600, false },
        { "wholeDouble", {}, {}, 30600, false },
        { "fraction", {}, {}, {}, false },
        { "negative", {}, {}, -7, false },
        { "exponent", {}, {}, 1000, false },
        { "huge", {}, {}, {}, false },
        { "max", {}, {}, std::numeric_limits<qint64>::max(), false },
        { "null", {}, {}, {}, false },
        { "absent", {}, {}, {}, false },
        { "object", {}, {}, {}, true },
        { "array", {}, {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(jsonString(json, key), c.text);
        EXPECT_EQ(jsonBool(json, key), c.flag);
        // An integer is judged by value, not spelling: 30600.0 and 1e3 count, 30600.5 does not.
        // 1e19 lies beyond the qint64 range. The largest qint64 must come back exactly, although a
        // double would round it up to 2^63.
        EXPECT_EQ(jsonInteger(json, key), c.integer);
        EXPECT_EQ(jsonObject(json, key).has_value(), c.isObject);
    }
}

TEST(JsonValues, ArraysCountOnlyWhenEveryElementHasTheKind)
{
    const QJsonObject json = jsonObject(R"({
        "objects": [{"a": 1}, {}], "mixed": [{"a": 1}, "b"], "none": [], "single": {"a": 1},
        "strings": ["x", "y"], "withNumber": ["x", 2], "text": "x"
    })");
    // An empty array gives a list of size 0, which differs from no list. One element of another
    // kind rejects the whole array, and a single object is not wrapped into a list.
    EXPECT_EQ(jsonObjectArray(json, u"objects").value().size(), 2);
    EXPECT_EQ(jsonObjectArray(json, u"none").value().size(), 0);
    EXPECT_FALSE(jsonObjectArray(json, u"mixed"));
    EXPECT_FALSE(jsonObjectArray(json, u"single"));
    EXPECT_FALSE(jsonObjectArray(json, u"absent"));
    EXPECT_EQ(jsonStringArray(json, u"strings"), QStringList({ "x", "y" }));
    EXPECT_FALSE(jsonStringArray(json, u"withNumber"));
    EXPECT_FALSE(jsonStringArray(json, u"text"));
}

TEST(JsonValues, DatesInEitherWireForm)
{
    const QJsonObject json = jsonObject(R"({
        "ms": "2023-04-05T06:07:08.123Z", "seconds": "2023-04-05T06:07:08Z",
        "offset": "2023-04-05T08:07:08.123+02:00", "day": "2023-04-05", "number": 1680674828
    })");
    // The "offset" value names the same instant: 08:07:08.123 less two hours is 06:07:08.123 UTC.
    const QDateTime expected(QDate(2023, 4, 5), QTime(6, 7, 8, 123), Qt::UTC);
    EXPECT_EQ(jsonDate(json, u"ms"), expected);
    EXPECT_EQ(jsonDate(json, u"seconds"), QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC));
    EXPECT_EQ(jsonDate(json, u"offset"), expected);
    EXPECT_FALSE(jsonDate(json, u"day"));
    // 1680674828 is the same second counted from the Unix epoch, but a number is still refused.
    EXPECT_FALSE(jsonDate(json, u"number"));
}

TEST(PlainIdentifier, AcceptsOnlyWhatCannotLeaveAFolder)
{
    for (const char *plain : { "5f1e2d3c4b5a69788796a5b4", "A-b_9", "x" })
        EXPECT_TRUE(isPlainIdentifier(QString::fromLatin1(plain))) << plain;
    // Separators and dots are refused wherever they stand, and so are null and empty strings. The
    // last rows hold a letter outside ASCII, fullwidth full stops that compatibility normalization
    // turns into "..", and "%2F", which percent-decoding turns into "/".
    for (const QString &other : { QString(), QStringLiteral(""), QStringLiteral(".."), QStringLiteral("."),
             QStringLiteral("../etc"), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a b"),
             QStringLiteral("a.png"), QStringLiteral("~"), QStringLiteral("a\nb"), QStringLiteral("caf\u00e9"),
             QStringLiteral("\uff0e\uff0e"), QStringLiteral("a%2Fb") })
        EXPECT_FALSE(isPlainIdentifier(other)) << other.toStdString();
}
