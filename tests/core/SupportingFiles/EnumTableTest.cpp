// The one table of a closed set: raw values, names and parsing.
#include "SupportingFiles/EnumTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Checks a constexpr table in which one enumerator has several spellings and another has none.
// Static assertions test its coverage while compiling, and the two tests then use it in opposite
// directions. From value to text the first matching entry wins, so the order of the entries
// matters; from text to value each entry counts.
enum class Shade { light, dark, unset };

// "grey" and "Gray" are further spellings of dark; unset has no entry.
constexpr EnumTable<Shade, 4> shades { {
    { Shade::light, u"light", u"Light" },
    { Shade::dark, u"dark", u"Dark" },
    { Shade::dark, u"grey", u"Grey" },
    { Shade::dark, u"Gray" },
} };

// The count takes enumerators from the front: 2 asks for light and dark, which have entries, while
// 3 adds unset, which has none. Moving unset forward in the enum would break the first assertion.
static_assert(tableCoversEnumerators(shades, 2));
static_assert(!tableCoversEnumerators(shades, 3));

} // namespace

TEST(EnumTable, AValueWritesItsFirstEntryAndAMissingOneItsFallback)
{
    EXPECT_EQ(tableRawValue(shades, Shade::light, u"?"), "light");
    EXPECT_EQ(tableRawValue(shades, Shade::dark, u"?"), "dark");
    EXPECT_EQ(tableRawValue(shades, Shade::unset, u"?"), "?");
    EXPECT_EQ(tableName(shades, Shade::dark, u"?"), "Dark");
    EXPECT_EQ(tableName(shades, Shade::unset, u"None"), "None");
}

// Only the raw column is searched. "gray" matches no entry exactly, since the table holds "grey"
// and "Gray", but it finds dark once case is ignored.
TEST(EnumTable, EveryEntryParsesAndNothingElse)
{
    const struct {
        const char16_t *text;
        std::optional<Shade> expected;
        Qt::CaseSensitivity sensitivity;
    } cases[] = {
        { u"light", Shade::light, Qt::CaseSensitive },
        { u"dark", Shade::dark, Qt::CaseSensitive },
        { u"grey", Shade::dark, Qt::CaseSensitive },
        { u"Gray", Shade::dark, Qt::CaseSensitive },
        { u"gray", std::nullopt, Qt::CaseSensitive },
        { u"gray", Shade::dark, Qt::CaseInsensitive },
        { u"LIGHT", std::nullopt, Qt::CaseSensitive },
        { u"LIGHT", Shade::light, Qt::CaseInsensitive },
        { u"Light", std::nullopt, Qt::CaseSensitive }, // a name is not a raw value
        { u"unset", std::nullopt, Qt::CaseSensitive },
        { u"", std::nullopt, Qt::CaseInsensitive },
        { u"light ", std::nullopt, Qt::CaseInsensitive },
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(tableFromRawValue(shades, QStringView(entry.text), entry.sensitivity), entry.expected)
            << QString::fromUtf16(entry.text).toStdString() << " " << int(entry.sensitivity);
    }
}
