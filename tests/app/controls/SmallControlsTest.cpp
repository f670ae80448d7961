/*
 * Covers a flow layout that packs rows to the left, a validator for whole numbers, and a text view
 * whose text is one link. Each is checked through a static function that holds its rule and also
 * through a live widget, where layout, typing or clicking has to give the same result. The tests
 * share no state.
 */
#include "controls/CollectionViewFlowLayout.h"
#include "controls/IntegerNumberFormatter.h"
#include "controls/LinkTextView.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace orvanta::test {
namespace {

TEST(CollectionViewFlowLayoutTest, RowsArePackedLeft)
{
    using Frames = std::vector<QRect>;
    // Only the left edge of a frame may change between in and out; tops and sizes stay.
    const struct {
        const char *name;
        Frames in;
        Frames out;
    } cases[] = {
        { "one row with spread gaps", { QRect(10, 0, 40, 20), QRect(70, 0, 60, 20), QRect(200, 0, 50, 20) },
            { QRect(10, 0, 40, 20), QRect(55, 0, 60, 20), QRect(120, 0, 50, 20) } },
        { "a new row starts at the inset",
            { QRect(10, 0, 40, 20), QRect(90, 0, 40, 20), QRect(30, 30, 40, 20), QRect(100, 30, 40, 20) },
            { QRect(10, 0, 40, 20), QRect(55, 0, 40, 20), QRect(10, 30, 40, 20), QRect(55, 30, 40, 20) } },
        { "any difference of top is a new row", { QRect(40, 0, 40, 20), QRect(90, 1, 40, 20) },
            { QRect(10, 0, 40, 20), QRect(10, 1, 40, 20) } },
        { "none", {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are an inset of 10 and a spacing of 5. In the first case the second frame
        // lands at 10 + 40 + 5 = 55 and the third at 55 + 60 + 5 = 120, whatever gaps came in.
        EXPECT_EQ(CollectionViewFlowLayout::packRowsLeft(c.in, 10, 5), c.out);
    }
}

TEST(CollectionViewFlowLayoutTest, WidgetsFillRowsThenPackLeft)
{
    QWidget container;
    auto *layout = new CollectionViewFlowLayout(&container);
    layout->setSectionInset(QMargins(10, 10, 10, 10));
    layout->setMinimumInteritemSpacing(5);
    layout->setMinimumLineSpacing(8);
    std::vector<QWidget *> items;
    for (int width : { 40, 60, 50, 70, 30 }) {
        auto *item = new QWidget;
        item->setFixedSize(width, 20);
        layout->addWidget(item);
        items.push_back(item);
    }
    container.resize(200, 200);
    container.show();
    // Lays out at once instead of waiting for a posted layout event, so the geometry can be read
    // on the next lines.
    layout->activate();
    // 40 + 60 + 50 and the gaps fit 180; 70 does not.
    EXPECT_EQ(items[0]->geometry(), QRect(10, 10, 40, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(55, 10, 60, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(120, 10, 50, 20));
    // The fourth item would start at 175 and end at 245, past the right inset at 190, so it wraps.
    // The new row's top is 10 + 20 + 8 = 38.
    EXPECT_EQ(items[3]->geometry(), QRect(10, 38, 70, 20));
    EXPECT_EQ(items[4]->geometry(), QRect(85, 38, 30, 20));
    // Top inset, row, line spacing, row, bottom inset: 10 + 20 + 8 + 20 + 10 = 68.
    EXPECT_EQ(layout->heightForWidth(200), 68);
}

TEST(IntegerNumberFormatterTest, OnlyWholeNumbersOrNothing)
{
    // The accepted range is that of a signed 64-bit integer, with both ends included and one past
    // the maximum refused. Empty text is valid, so a field can be cleared, but a sign needs a
    // digit after it. Digits outside ASCII, spaces and group separators are refused.
    const struct {
        const char16_t *text;
        bool valid;
    } cases[] = {
        { u"", true },
        { u"0", true },
        { u"42", true },
        { u"-7", true },
        { u"+7", true },
        { u"9223372036854775807", true },
        { u"-9223372036854775808", true },
        { u"9223372036854775808", false },
        { u"12345678901234567890", false },
        { u"-", false },
        { u"+", false },
        { u"4.5", false },
        { u"1,000", false },
        { u" 1", false },
        { u"1 ", false },
        { u"abc", false },
        { u"\u0661\u0662", false }, // Arabic-Indic digits
        { u"\uff11", false }, // a full-width one
        { u"--1", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(IntegerNumberFormatter::isPartialStringValid(QString::fromUtf16(c.text)), c.valid)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(IntegerNumberFormatterTest, TheFieldKeepsItsTextOnRefusedKeys)
{
    QLineEdit field;
    IntegerNumberFormatter formatter;
    field.setValidator(&formatter);
    field.show();
    // A lone minus sign is no number yet, so it is refused too.
    QTest::keyClicks(&field, QStringLiteral("-12a.5"));
    // Of the six keys only 1, 2 and 5 get through; each refused key leaves the text as it was and
    // typing goes on after it.
    EXPECT_EQ(field.text(), QStringLiteral("125"));
    // With digits already there, a minus typed in front makes "-125", a complete number, so now it
    // is accepted.
    field.setCursorPosition(0);
    QTest::keyClicks(&field, QStringLiteral("-"));
    EXPECT_EQ(field.text(), QStringLiteral("-125"));
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString());
}

TEST(LinkTextViewTest, OpensOnlyWebAndMailLinks)
{
    EXPECT_TRUE(LinkTextView::opens(QUrl(QStringLiteral("https://orvanta.invalid/help"))));
    // QUrl lowercases the scheme when it parses, so capitals make no difference.
    EXPECT_TRUE(LinkTextView::opens(QUrl(QStringLiteral("HTTP://example.com"))));
    EXPECT_TRUE(LinkTextView::opens(QUrl(QStringLiteral("mailto:ada@example.com"))));
    // The refused schemes include the orvanta one, and an empty URL, which has no scheme, is
    // refused as well.
    for (const char *refused :
        { "file:///etc/passwd", "javascript:alert(1)", "orvanta://preferences", "ftp://x", "", "data:text/html,hi" })
        EXPECT_FALSE(LinkTextView::opens(QUrl(QLatin1String(refused)))) << refused;
}

TEST(LinkTextViewTest, TheWholeTextIsTheLinkAndAClickOpensIt)
{
    LinkTextView view;
    std::vector<QUrl> opened;
    // Opened links are recorded here, so the test can count them.
    view.setOpener([&](const QUrl &url) { opened.push_back(url); });
    view.setText(QStringLiteral("Learn more"), QUrl(QStringLiteral("https://orvanta.invalid/more")), std::nullopt,
        QColor(Qt::red));
    view.resize(200, 60);
    showActive(&view);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Learn more"));
    QTextCursor cursor(view.document());
    // charFormat() describes the character before the cursor, here the "a" of "Learn", so the link
    // is checked inside the text and not just at its edge.
    cursor.setPosition(3);
    EXPECT_EQ(cursor.charFormat().anchorHref(), QStringLiteral("https://orvanta.invalid/more"));
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));

    // cursorRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view.
    const QRect first = view.cursorRect(cursor);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://orvanta.invalid/more")));

    // The text may carry a refused link; the refusal comes at the click, which must not reach the
    // opener.
    view.setText(QStringLiteral("Run"), QUrl(QStringLiteral("file:///bin/sh")));
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {}, view.cursorRect(QTextCursor(view.document())).center() + QPoint(4, 0));
    // Still the one entry from the first click. The 4 pixel offset above moves the click off the
    // text's left edge and onto its first letter.
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace orvanta::test
