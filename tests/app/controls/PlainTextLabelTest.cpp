// Row labels painted from kept layouts: every pixel as a QLabel paints the
// same text, and a label that showed other texts, sizes and fonts paints
// what a fresh one does.
#include "controls/PlainTextLabel.h"
#include "controls/ElidedLabel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>

namespace orvanta::test {
namespace {

// Sized in pixels, so the text does not grow or shrink with the screen's resolution setting.
QFont labelPixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// Paints the label with its background into an image without showing it. Comparing two of these is
// exact to the pixel.
QImage labelLook(QLabel &label)
{
    return label.grab().toImage();
}

// A template, so that each call binds to the label's own type. QLabel's setters are not virtual,
// and through a QLabel reference a subclass's own version would be passed over.
template<class Label>
void setUpLabel(Label &label, const QString &text, const QFont &font, Qt::Alignment align, QSize size)
{
    // Set before the text, so that QLabel does not guess whether the text is markup.
    label.setTextFormat(Qt::PlainText);
    label.setFont(font);
    label.setAlignment(align);
    QPalette colors = label.palette();
    // A grey of its own, so that a label painting in some default colour would not match.
    colors.setColor(QPalette::WindowText, QColor(0x77, 0x77, 0x77));
    label.setPalette(colors);
    label.setText(text);
    label.resize(size);
}

// One text with all that decides how it is painted. The name only labels a failure.
struct LabelCase {
    const char *name;
    QString text;
    QFont font;
    Qt::Alignment align;
    QSize size;
};

// The sizes are part of the cases: the long file name, 47 characters, gets only 90 pixels, and
// "Tall" has a 13-pixel font in a height of 9. The cases named for QLabel's own path cover
// right-to-left text, an ampersand and centring. The order counts too, since one test takes a
// single label through the whole list and each case then follows a different one.
std::vector<LabelCase> labelCases()
{
    // The one case sized in points, where pixelSize() of the font is unset.
    QFont points = QApplication::font();
    points.setPointSize(10);
    QFont bold = labelPixelFont(13);
    bold.setBold(true);
    return {
        { "a date", QStringLiteral("5 Mar 2024 at 09:30"), labelPixelFont(11), Qt::AlignLeft | Qt::AlignVCenter,
            QSize(140, 18) },
        { "a size", QStringLiteral("12.4 KB"), labelPixelFont(11), Qt::AlignLeft | Qt::AlignVCenter, QSize(60, 15) },
        { "cut by the width", QStringLiteral("Quarterly file number 1234 with a long name.pdf"), labelPixelFont(13),
            Qt::AlignLeft | Qt::AlignVCenter, QSize(90, 17) },
        { "taller than its height", QStringLiteral("Tall"), labelPixelFont(13), Qt::AlignLeft | Qt::AlignVCenter,
            QSize(60, 9) },
        { "at the top", QStringLiteral("Top aligned"), bold, Qt::AlignLeft | Qt::AlignTop, QSize(120, 40) },
        { "at the bottom", QStringLiteral("Bottom aligned"), labelPixelFont(12), Qt::AlignLeft | Qt::AlignBottom,
            QSize(120, 33) },
        { "a point size", QStringLiteral("Point sized text"), points, Qt::AlignLeft | Qt::AlignVCenter,
            QSize(150, 25) },
        { "another script", QStringLiteral("日本語のファイル.txt"), labelPixelFont(13),
            Qt::AlignLeft | Qt::AlignVCenter, QSize(160, 21) },
        { "spaces at the ends", QStringLiteral("  spaced out  "), labelPixelFont(12), Qt::AlignLeft | Qt::AlignVCenter,
            QSize(120, 20) },
        { "a picture sign and a combining mark", QStringLiteral("Smile 😀 café"), labelPixelFont(13),
            Qt::AlignLeft | Qt::AlignVCenter, QSize(140, 22) },
        { "right to left, QLabel's own path", QStringLiteral("ملف مهم.pdf"), labelPixelFont(13),
            Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 20) },
        { "a mnemonic sign, QLabel's own path", QStringLiteral("Bread & butter"), labelPixelFont(13),
            Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 20) },
        { "centred, QLabel's own path", QStringLiteral("Centred"), labelPixelFont(13), Qt::AlignCenter,
            QSize(120, 20) },
        { "empty", QString(), labelPixelFont(13), Qt::AlignLeft | Qt::AlignVCenter, QSize(50, 20) },
    };
}

class PlainTextLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows' style; another style takes QLabel's path throughout.
        m_style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
        // Stops before the test body if the style cannot be created, as a null style would
        // otherwise be installed.
        ASSERT_TRUE(m_style);
        // Kept by name and not by pointer, because QApplication deletes the old style when a new
        // one is set.
        m_previous = QApplication::style()->name();
        // QApplication takes ownership, so the smart pointer must let go, and it is empty from
        // here on.
        QApplication::setStyle(m_style.release());
    }
    // Creates the earlier style anew from its name, so that later tests do not run under this one.
    void TearDown() override { QApplication::setStyle(m_previous); }

private:
    std::unique_ptr<QStyle> m_style;
    QString m_previous;
};

TEST_F(PlainTextLabelTest, PaintsAndMeasuresAsAQLabelDoes)
{
    for (const LabelCase &c : labelCases()) {
        SCOPED_TRACE(c.name);
        // The plain QLabel is the standard: it gets the same settings in the same order as the
        // label under test.
        QLabel reference;
        setUpLabel(reference, c.text, c.font, c.align, c.size);
        PlainTextLabel label;
        setUpLabel(label, c.text, c.font, c.align, c.size);
        EXPECT_EQ(label.sizeHint(), reference.sizeHint());
        EXPECT_EQ(label.minimumSizeHint(), reference.minimumSizeHint());
        EXPECT_EQ(labelLook(label), labelLook(reference));
        // Again from the kept layout and the shared hints.
        PlainTextLabel second;
        setUpLabel(second, c.text, c.font, c.align, c.size);
        EXPECT_EQ(second.sizeHint(), reference.sizeHint());
        EXPECT_EQ(labelLook(second), labelLook(reference));
        // The first label once more, after another one has used the same text and font. Painting
        // must leave the kept layout as it was.
        EXPECT_EQ(labelLook(label), labelLook(reference));
    }
}

TEST_F(PlainTextLabelTest, TheSameTextInAnotherFontIsLaidOutForThatFont)
{
    const QString text = QStringLiteral("12.4 KB");
    QFont wide = labelPixelFont(11);
    wide.setBold(true);
    // Letter spacing changes the layout although family and pixel size are the same as in the
    // first font.
    wide.setLetterSpacing(QFont::PercentageSpacing, 130);
    // Text, size and alignment stay the same, so only the font tells the rounds apart. A layout
    // looked up by text alone would paint the second and third round in the first one's font.
    for (const QFont &font : { labelPixelFont(11), wide, labelPixelFont(16) }) {
        QLabel reference;
        setUpLabel(reference, text, font, Qt::AlignLeft | Qt::AlignVCenter, QSize(90, 22));
        PlainTextLabel label;
        setUpLabel(label, text, font, Qt::AlignLeft | Qt::AlignVCenter, QSize(90, 22));
        EXPECT_EQ(label.sizeHint(), reference.sizeHint()) << font.key().toStdString();
        EXPECT_TRUE(labelLook(label) == labelLook(reference)) << font.key().toStdString();
    }
}

TEST_F(PlainTextLabelTest, AReusedLabelPaintsWhatAFreshOneDoes)
{
    const std::vector<LabelCase> all = labelCases();
    // These two live through all the cases, while their counterparts are built anew in each one.
    PlainTextLabel reused;
    ElidedLabel reusedCut;
    for (const LabelCase &c : all) {
        SCOPED_TRACE(c.name);
        setUpLabel(reused, c.text, c.font, c.align, c.size);
        // Drops what earlier cases kept, so the fresh label cannot pass by sharing a faulty result
        // from one of them.
        ElidedLabel::forgetKeptWork();
        PlainTextLabel fresh;
        setUpLabel(fresh, c.text, c.font, c.align, c.size);
        EXPECT_EQ(reused.sizeHint(), fresh.sizeHint());
        EXPECT_EQ(labelLook(reused), labelLook(fresh));

        for (ElidedLabel *label : { &reusedCut }) {
            label->setFont(c.font);
            label->setAlignment(c.align);
            // Takes over the grey that setUpLabel() gave the fresh label, so that both cut labels
            // paint in the same colour.
            label->setPalette(fresh.palette());
            label->resize(c.size);
            // Comes last, so until here the label still holds the previous case's text while font
            // and width change. The label built below has no such past, and any remains would show
            // as a difference.
            label->setFullText(c.text);
        }
        ElidedLabel freshCut;
        freshCut.setFont(c.font);
        freshCut.setAlignment(c.align);
        freshCut.setPalette(fresh.palette());
        freshCut.resize(c.size);
        freshCut.setFullText(c.text);
        // text() is what is shown after the cut, which may be shorter than the full text handed
        // in.
        EXPECT_EQ(reusedCut.text(), freshCut.text());
        EXPECT_EQ(labelLook(reusedCut), labelLook(freshCut));
    }
}

// The kept layouts live in two generations of 1024: a text found in the older
// one while the newer is full moves over as the older goes, and must come
// across whole.
TEST_F(PlainTextLabelTest, ATextKeptInTheOlderGenerationPaintsWhole)
{
    // The counting below holds only if nothing is kept at the start.
    PlainTextLabel::forgetKeptWork();
    const QFont font = labelPixelFont(11);
    // The number makes each text a different one, so each needs a layout of its own.
    const auto textOf = [](int n) { return QStringLiteral("Invoice %1.pdf").arg(n); };
    PlainTextLabel label;
    // 1024 fill the newer generation, one more turns it older, 1023 fill the
    // newer again.
    for (int n = 0; n < 2048; ++n) {
        setUpLabel(label, textOf(n), font, Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 18));
        // Painting each text makes sure that its layout is really needed and not just its string
        // stored.
        label.grab();
    }
    // At this point texts 0 to 1023 are in the older generation and 1024 to 2047 fill the newer.
    // Asking for text 0 again therefore finds it in the older one with no room left in the newer.
    QLabel reference;
    setUpLabel(reference, textOf(0), font, Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 18));
    setUpLabel(label, textOf(0), font, Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 18));
    EXPECT_EQ(labelLook(label), labelLook(reference));
    // A second label asks for text 0 after it has moved, so the layout is checked in its new place
    // as well.
    PlainTextLabel another;
    setUpLabel(another, textOf(0), font, Qt::AlignLeft | Qt::AlignVCenter, QSize(120, 18));
    EXPECT_EQ(labelLook(another), labelLook(reference));
}

TEST_F(PlainTextLabelTest, ACutLabelCutsAgainForANewWidthOrFont)
{
    const QString name = QStringLiteral("Quarterly file number 1234 with a long name.pdf");
    ElidedLabel label;
    label.setFont(labelPixelFont(11));
    label.resize(120, 18);
    label.setFullText(name);
    // Painted once at 120 pixels, so that there is an old cut and an old picture to get wrong.
    label.grab();

    // Gives the shown text and the picture of a label that has known only this font and size. Both
    // are compared, since a right text could still be painted from an old layout.
    const auto freshLook = [&](const QFont &font, QSize size) {
        ElidedLabel fresh;
        fresh.setFont(font);
        fresh.resize(size);
        fresh.setFullText(name);
        return std::make_pair(fresh.text(), labelLook(fresh));
    };
    // More room has to bring letters back, so the cut must start from the full name and not from
    // the shortened text on show.
    label.resize(200, 18);
    EXPECT_EQ(std::make_pair(label.text(), labelLook(label)), freshLook(labelPixelFont(11), QSize(200, 18)));
    // The width stays at 200, so the font change alone must bring about the new cut.
    label.setFont(labelPixelFont(15));
    EXPECT_EQ(std::make_pair(label.text(), labelLook(label)), freshLook(labelPixelFont(15), QSize(200, 18)));
    // Handing in the same name again must leave text and picture as they are.
    label.setFullText(name);
    EXPECT_EQ(std::make_pair(label.text(), labelLook(label)), freshLook(labelPixelFont(15), QSize(200, 18)));
}

// A text that fits is shown whole without being cut first: whatever the
// width, what shows is the font's own cut, at the edge of fitting too.
TEST_F(PlainTextLabelTest, ACutLabelShowsTheFontsOwnCutAtTheEdgeOfFitting)
{
    // Bold and spaced to 130 percent, so that a width worked out without the spacing would be too
    // small.
    QFont spaced = labelPixelFont(13);
    spaced.setBold(true);
    spaced.setLetterSpacing(QFont::PercentageSpacing, 130);
    const struct {
        const char *name;
        QString text;
        QFont font;
    } cases[] = {
        { "a file name", QStringLiteral("Quarterly file number 1234.pdf"), labelPixelFont(13) },
        { "letter spaced", QStringLiteral("Quarterly file number 1234.pdf"), spaced },
        { "another script", QStringLiteral("日本語のファイル.txt"), labelPixelFont(13) },
        { "spaces at the end", QStringLiteral("trailing spaces.pdf    "), labelPixelFont(13) },
        { "a combining mark", QStringLiteral("café résumé.doc"), labelPixelFont(11) },
        { "right to left", QStringLiteral("ملف مهم.pdf"), labelPixelFont(13) },
        { "one letter", QStringLiteral("x"), labelPixelFont(13) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QFontMetrics metrics(c.font);
        // The advance can be fractional and is rounded up to the first whole width that holds it.
        // An advance of 187.3 gives 188, and the loop then tries 176, 187, 188 and 189.
        const int whole = int(std::ceil(QFontMetricsF(c.font).horizontalAdvance(c.text)));
        for (int width : { whole - 12, whole - 1, whole, whole + 1 }) {
            SCOPED_TRACE(width);
            // Cleared for each width, so that no cut made for a neighbouring width can be used
            // again.
            ElidedLabel::forgetKeptWork();
            ElidedLabel label;
            label.setFont(c.font);
            // A single letter can be narrower than 12 pixels: with a whole width of 7 the first
            // try would be -5, which becomes 0.
            label.resize(std::max(0, width), 20);
            label.setFullText(c.text);
            // The expected cut comes from the font metrics themselves, with the same width limit.
            EXPECT_EQ(label.text(), metrics.elidedText(c.text, Qt::ElideRight, std::max(0, width)));
            // The same cut laid out anew.
            ElidedLabel::forgetKeptWork();
            // Gets the text that is already cut, so it has nothing to shorten and paints it as an
            // ordinary label would.
            PlainTextLabel reference;
            setUpLabel(reference, label.text(), c.font, label.alignment(), label.size());
            // Has to follow setUpLabel(), which has just set its own grey and would make the
            // pictures differ in colour.
            reference.setPalette(label.palette());
            EXPECT_EQ(labelLook(label), labelLook(reference));
        }
    }
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {
namespace {

// The first and last columns of the picture holding a blue pixel.
std::pair<int, int> blueColumnsOf(const QImage &look)
{
    // Both stay at -1 when no column qualifies, which the tests read as no highlight painted.
    int first = -1;
    int last = -1;
    for (int x = 0; x < look.width(); ++x) {
        for (int y = 0; y < look.height(); ++y) {
            // The highlight colour (32, 96, 240) passes the test below. The grey of the plain text
            // (119, 119, 119) has too little blue, and a white background too much red.
            const QColor pixel = look.pixelColor(x, y);
            // Anti-aliased edges blend into the background: the hue decides.
            if (pixel.blue() > 160 && pixel.red() < 120) {
                if (first < 0)
                    first = x;
                // Moves right with each column that qualifies, while the first is set only once.
                // One such pixel settles a column, so the rest of it is skipped.
                last = x;
                break;
            }
        }
    }
    return { first, last };
}

} // namespace

TEST_F(PlainTextLabelTest, AHighlightColoursItsRangeAndIsCutWithTheText)
{
    const QColor blue(0x20, 0x60, 0xF0);
    const QString text = QStringLiteral("read Quarterly plans");
    ElidedLabel label;
    // Sets font, colour and size with an empty text. The text itself then goes in through
    // setFullText(), which is where cutting starts.
    setUpLabel(label, QString(), labelPixelFont(13), Qt::AlignLeft | Qt::AlignVCenter, QSize(300, 20));
    label.setFullText(text);
    EXPECT_EQ(blueColumnsOf(labelLook(label)).first, -1) << "no colour without a highlight";

    // Start and length in characters: "read " takes 0 to 4, so 5 and 9 cover "Quarterly",
    // characters 5 to 13.
    label.setHighlight(5, 9, blue);
    const QFontMetrics metrics(label.font());
    const auto [first, last] = blueColumnsOf(labelLook(label));
    ASSERT_GE(first, 0);
    // The coloured columns lie within "Quarterly", after "read ".
    EXPECT_GE(first, metrics.horizontalAdvance(QStringLiteral("read ")) - 1);
    // The slack of one pixel on either side allows for rounding and soft glyph edges.
    EXPECT_LE(last, metrics.horizontalAdvance(QStringLiteral("read Quarterly")) + 1);
    // The rest paints as the plain label does.
    ElidedLabel plain;
    setUpLabel(plain, QString(), labelPixelFont(13), Qt::AlignLeft | Qt::AlignVCenter, QSize(300, 20));
    plain.setFullText(text);
    const QImage withColour = labelLook(label);
    const QImage without = labelLook(plain);
    // First column past the range and the space behind it. From here to the right edge both
    // pictures must be equal, so the colour may not shift the text that follows it.
    const int after = metrics.horizontalAdvance(QStringLiteral("read Quarterly ")) + 1;
    EXPECT_EQ(withColour.copy(after, 0, 300 - after, 20), without.copy(after, 0, 300 - after, 20));

    // Cut inside the range: what shows of it is coloured, the ellipsis not.
    label.resize(
        metrics.horizontalAdvance(QStringLiteral("read Quar")) + metrics.horizontalAdvance(QChar(0x2026)) + 2, 20);
    const QImage cut = labelLook(label);
    // Position of the ellipsis in the shown text. For "read Quar…" it is 9, which leaves
    // characters 5 to 8 coloured. It must exceed 5, or nothing of the range would be left to
    // check.
    const qsizetype ellipsis = label.text().indexOf(QChar(0x2026));
    ASSERT_GT(ellipsis, 5) << label.text().toStdString();
    const auto [cutFirst, cutLast] = blueColumnsOf(cut);
    ASSERT_GE(cutFirst, 0);
    // The limit is the width of the text before the ellipsis, so a coloured ellipsis would reach
    // past it.
    EXPECT_LE(cutLast, metrics.horizontalAdvance(label.text().left(ellipsis)) + 1);
    // Cut before the range: nothing coloured.
    label.resize(metrics.horizontalAdvance(QStringLiteral("read")) + metrics.horizontalAdvance(QChar(0x2026)) + 2, 20);
    // The shown text now ends before character 5, so no part of the range is left to colour.
    EXPECT_EQ(blueColumnsOf(labelLook(label)).first, -1) << label.text().toStdString();
    // A range past the text, or none, changes nothing.
    label.setHighlight(500, 4, blue);
    EXPECT_EQ(blueColumnsOf(labelLook(label)).first, -1);
    // A length of zero counts as no highlight at all, even with a valid start and colour.
    label.setHighlight(0, 0, blue);
    EXPECT_FALSE(label.hasHighlight());
}

} // namespace orvanta::test
