// A thread row's text field offscreen: the line it shows beside what eliding
// gives at every width around the text's own, and a reused field beside a
// fresh one after new texts, widths and fonts.
#include "rows/RowTextField.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

namespace orvanta::test {
namespace {

QFont rowFieldFont(int pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A field whose line is laid out once for the fit and the paint shows what
// eliding gives, at the widths where a text just fits and just does not.
TEST(RowTextFieldReuseTest, TheLineIsWhatElidingGivesAtEveryWidthAroundTheText)
{
    const QString texts[] = { QStringLiteral("Ann Lee"), QStringLiteral("Thread subject 1234"), QStringLiteral("Mar 5"),
        QStringLiteral("ends in a blank "), QStringLiteral("Wide WWW mmm"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD and Latin"), QStringLiteral("x") };
    RowTextField field;
    field.setAttribute(Qt::WA_DontShowOnScreen);
    field.show();
    for (const QFont &font : { rowFieldFont(12, QFont::Normal), rowFieldFont(14, QFont::DemiBold) }) {
        field.setFont(font);
        const QFontMetrics metrics(font);
        for (const QString &text : texts) {
            const int own = metrics.horizontalAdvance(text);
            for (int width = std::max(0, own - 6); width <= own + 6; ++width) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
                field.resize(width, 20);
                field.setFullText(text);
                EXPECT_EQ(field.text(), metrics.elidedText(text, Qt::ElideRight, width));
            }
        }
    }
}

// Reused for another text, resized and given another font, a field paints
// what a fresh one with that text, width and font paints.
TEST(RowTextFieldReuseTest, AReusedFieldPaintsAsAFreshOne)
{
    struct Step {
        const char *name;
        QString text;
        int width;
        QFont font;
    };
    const Step steps[] = {
        { "first text", QStringLiteral("Thread subject 1234"), 300, rowFieldFont(12, QFont::Normal) },
        { "another text", QStringLiteral("Ann Lee to 3 others"), 300, rowFieldFont(12, QFont::Normal) },
        { "narrower: elided", QStringLiteral("Ann Lee to 3 others"), 60, rowFieldFont(12, QFont::Normal) },
        { "wider again", QStringLiteral("Ann Lee to 3 others"), 300, rowFieldFont(12, QFont::Normal) },
        { "bolder, text kept", QStringLiteral("Ann Lee to 3 others"), 112, rowFieldFont(14, QFont::DemiBold) },
        { "lighter", QStringLiteral("Ann Lee to 3 others"), 112, rowFieldFont(12, QFont::Normal) },
    };
    RowTextField reused;
    reused.setAttribute(Qt::WA_DontShowOnScreen);
    reused.show();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        reused.setFullText(step.text);
        reused.resize(step.width, 20);
        reused.setFont(step.font);
        const QImage painted = reused.grab().toImage();
        RowTextField fresh;
        fresh.setAttribute(Qt::WA_DontShowOnScreen);
        fresh.setFont(step.font);
        fresh.resize(step.width, 20);
        fresh.setFullText(step.text);
        fresh.show();
        EXPECT_EQ(reused.text(), fresh.text());
        EXPECT_EQ(painted, fresh.grab().toImage());
    }
}

} // namespace
} // namespace orvanta::test
