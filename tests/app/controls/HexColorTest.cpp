/*
 * Checks the conversion between hex texts and colours in both directions, and the palette built
 * from such colours. A table of texts goes through the parser, and each case compares the four
 * components and the log line that a refused text leaves behind. The way back is checked for
 * rounding and for giving the same colour when parsed again. Refused texts come out as opaque
 * black, so the log line is what tells them from a real black.
 */
#include "controls/HexColor.h"
#include "controls/ColorPalette.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

constexpr double tolerance = 1.0 / 65535; // QColor keeps 16 bits a component

// Components are expected as fractions from 0 to 1, and a null line means that nothing may be
// logged.
struct HexCase {
    const char16_t *text;
    double red, green, blue, alpha;
    const char *line; // the one log line, or none
};

const char *const missingHash = "Invalid RGB string, missing '#' as prefix";
const char *const scanError = "Scan hex error";
const char *const badCount = "Invalid RGB string, number of characters after '#' should be either 3, 4, 6 or 8";

// The number of characters picks the layout and the number read fills it from the right. "#fff "
// has four characters, so 0xfff is read as 0x0fff: red 0, the rest full. "#0xffffff" has eight, so
// 0x00ffffff again leaves red at 0. Reading comes before counting: "#xyz" has a valid count of
// three yet reports the scan error, while "#0x" reads as a number and fails on its count of two.
const HexCase hexCases[] = {
    { u"#fff", 1, 1, 1, 1, nullptr },
    { u"#FFF", 1, 1, 1, 1, nullptr },
    { u"#ffffff", 1, 1, 1, 1, nullptr },
    { u"#000", 0, 0, 0, 1, nullptr },
    { u"#0000", 0, 0, 0, 0, nullptr },
    { u"#f008", 1, 0, 0, 8 / 15.0, nullptr },
    { u"#ff000080", 1, 0, 0, 128 / 255.0, nullptr },
    { u"#ff0000", 1, 0, 0, 1, nullptr },
    { u"#53a0fd", 0x53 / 255.0, 0xa0 / 255.0, 0xfd / 255.0, 1, nullptr },
    // Digits end at the first other character but every character counts.
    { u"#12z", 0, 1 / 15.0, 2 / 15.0, 1, nullptr },
    { u"#fff ", 0, 1, 1, 1, nullptr },
    { u"# fff", 0, 1, 1, 1, nullptr },
    { u"#0xffffff", 0, 1, 1, 1, nullptr },
    { u"fff", 0, 0, 0, 1, missingHash },
    { u"", 0, 0, 0, 1, missingHash },
    { u" #fff", 0, 0, 0, 1, missingHash },
    { u"#12345", 0, 0, 0, 1, badCount },
    { u"#xyz", 0, 0, 0, 1, scanError },
    { u"#", 0, 0, 0, 1, scanError },
    { u"#\u00e9\u00e9\u00e9", 0, 0, 0, 1, scanError },
    { u"#\uff10\uff10\uff10", 0, 0, 0, 1, scanError }, // full-width digits are no hex digits
    { u"#0x", 0, 0, 0, 1, badCount },
};

TEST(HexColorTest, TextsGiveColoursAndAtMostOneLine)
{
    for (const HexCase &c : hexCases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // A new capture for each text keeps the lines of earlier cases out of the count.
        LogCapture log;
        const QColor color = colorWithRgba(text);
        EXPECT_NEAR(color.redF(), c.red, tolerance);
        EXPECT_NEAR(color.greenF(), c.green, tolerance);
        EXPECT_NEAR(color.blueF(), c.blue, tolerance);
        EXPECT_NEAR(color.alphaF(), c.alpha, tolerance);
        const auto lines = log.inCategory(QStringLiteral("orvanta.system"));
        if (c.line) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines.front().message, QLatin1String(c.line));
            EXPECT_EQ(lines.front().type, QtInfoMsg);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(HexColorTest, HugeTextsReadAsTheLargestNumber)
{
    LogCapture log;
    const QColor color = colorWithRgba(QStringLiteral("#") + QString(1000, QLatin1Char('f')));
    EXPECT_EQ(color, QColor(Qt::black));
    const auto lines = log.inCategory(QStringLiteral("orvanta.system"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().message, QLatin1String(badCount));

    // Seventeen digits overflow; the count still decides the layout.
    EXPECT_EQ(colorWithRgba(u"#fffffffffffffffff"), QColor(Qt::black));
}

TEST(HexColorTest, HexRoundsHalvesUpAndDropsAlpha)
{
    // A component is multiplied by 255 and rounded: 0.5 gives 127.5, so 128 or 80 in hex, and 0.1
    // gives 25.5, so 26 or 1A. An invalid colour reads as black.
    const struct {
        QColor color;
        const char *hex;
    } cases[] = {
        { QColor::fromRgbF(0.5f, 0.5f, 0.5f), "#808080" },
        { QColor::fromRgbF(1, 0, 0, 0.5f), "#FF0000" },
        { QColor::fromRgbF(0.1f, 0.2f, 0.3f), "#1A334D" },
        { QColor(Qt::white), "#FFFFFF" },
        { QColor(Qt::black), "#000000" },
        { QColor::fromHsv(240, 255, 255), "#0000FF" },
        { QColor(), "#000000" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(c.color), QLatin1String(c.hex));
}

TEST(HexColorTest, HexReadsBack)
{
    // The round trip holds for opaque colours only, as the hex text carries no alpha. Its digits
    // are upper case, so both sides are lowered before they are compared.
    for (const char16_t *text : { u"#53a0fd", u"#7E8F9F", u"#010203", u"#FEFDFC" }) {
        const QColor color = colorWithRgba(text);
        EXPECT_EQ(colorWithRgba(hex(color)), color) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(hex(color).toLower(), QString::fromUtf16(text).toLower());
    }
}

TEST(ColorPaletteTest, AlphasReplaceAndEntriesAreShared)
{
    EXPECT_NEAR(ColorPalette::mist().alphaF(), 0.8, tolerance);
    EXPECT_NEAR(ColorPalette::translucentMist().alphaF(), 0.4, tolerance);
    // rgb() leaves the alpha out, so this compares the colours alone.
    EXPECT_EQ(ColorPalette::translucentMist().rgb(), ColorPalette::mist().rgb());
    EXPECT_NEAR(ColorPalette::translucentSlate().alphaF(), 0.5, tolerance);
    EXPECT_EQ(hex(ColorPalette::translucentSlate()), QStringLiteral("#434F68"));
    EXPECT_NEAR(ColorPalette::blueTint().alphaF(), 0.08, tolerance);
    EXPECT_EQ(hex(ColorPalette::blueTint()), QStringLiteral("#53A0FD"));
    EXPECT_NEAR(ColorPalette::silver().alphaF(), 0.7, tolerance);
    EXPECT_NEAR(ColorPalette::faintGray().alphaF(), 0.1, tolerance);
    EXPECT_NEAR(ColorPalette::paleCyan().alphaF(), 0.5, tolerance);
    EXPECT_EQ(ColorPalette::clear().alpha(), 0);
    EXPECT_EQ(ColorPalette::blue().alpha(), 255);
    EXPECT_EQ(hex(ColorPalette::gray()), QStringLiteral("#7E8F9F"));
    EXPECT_EQ(ColorPalette::aqua(), ColorPalette::turquoise());
    // Equal colours under two names are still two objects, while one name gives the same object at
    // each call.
    EXPECT_NE(&ColorPalette::aqua(), &ColorPalette::turquoise());
    EXPECT_EQ(&ColorPalette::blue(), &ColorPalette::blue());
}

} // namespace
} // namespace orvanta::test
