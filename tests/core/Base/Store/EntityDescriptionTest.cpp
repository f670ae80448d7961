// Finding an attribute by name: keys arrive as Latin-1 literals, UTF-8 and
// UTF-16 text, and must find exactly the attribute of that name from any
// starting hint, whether or not the names are ASCII.
#include "Base/Store/EntityDescription.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

TEST(EntityDescription, FindsAttributesByNameInEveryKeyEncodingFromEveryHint)
{
    // "Grüße" is never a registered name (not a plain identifier), but a
    // description may still hold it; "id" is a prefix of "idle".
    const QString umlaut = QString::fromUtf8("Grüße");
    const EntityDescription entity(QStringLiteral("E"),
        {
            { QStringLiteral("idle"), AttributeType::String },
            { QStringLiteral("id"), AttributeType::String },
            { umlaut, AttributeType::String },
            { QStringLiteral("Id"), AttributeType::Integer64 },
            { QString(), AttributeType::String },
        });
    const QByteArray umlautUtf8 = umlaut.toUtf8();
    const QByteArray umlautLatin1 = umlaut.toLatin1();
    const QString id = QStringLiteral("id");
    const QString ide = QStringLiteral("ide");

    struct Case {
        const char *label;
        QAnyStringView key;
        int expected;
    };
    const Case cases[] = {
        { "latin-1 literal", "id", 1 },
        { "longer name", "idle", 0 },
        { "case differs", "Id", 3 },
        { "prefix of a name", "i", -1 },
        { "longer than any name", "idlest", -1 },
        { "utf-16", id, 1 },
        { "utf-16 unknown", ide, -1 },
        { "utf-8 ascii", QUtf8StringView("idle"), 0 },
        { "non-ascii name, utf-8 key", QUtf8StringView(umlautUtf8), 2 },
        { "non-ascii name, latin-1 key", QLatin1StringView(umlautLatin1), 2 },
        { "non-ascii name, utf-16 key", umlaut, 2 },
        { "utf-8 bytes read as latin-1", QLatin1StringView(umlautUtf8), -1 },
        { "empty name", QLatin1StringView(""), 4 },
        { "empty name, utf-16", QStringView(u""), 4 },
    };
    for (const Case &c : cases) {
        for (std::size_t hint = 0; hint <= entity.attributes().size() + 1; ++hint)
            EXPECT_EQ(entity.indexOf(c.key, hint), c.expected) << c.label << ", hint " << hint;
    }
}

TEST(EntityDescription, AnEntityWithoutAttributesFindsNothing)
{
    const EntityDescription empty(QStringLiteral("E"), {});
    EXPECT_EQ(empty.indexOf("id"), -1);
    EXPECT_EQ(empty.indexOf(QStringLiteral("id"), 3), -1);
}

} // namespace
