/*
 * Checks a text field through its size hint, editing state, edit signals and placeholder colour.
 * The fixture lays it above a plain line edit in a window that stays hidden until a test shows it,
 * because the hint depends on whether the field has been on screen. Key presses, pastes and input
 * method events act as the user, setPlainText() and its kin as code; several tests rest on the
 * field telling the two apart.
 */
#include "controls/TextField.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace orvanta::test {
namespace {

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        field = new TextField;
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addStretch();
        window.resize(220, 600);
    }
    void typeWords(int count)
    {
        // Real key events, five characters a word, so the field takes them as the user's editing.
        for (int i = 0; i < count; ++i)
            QTest::keyClicks(field, QStringLiteral("word "));
    }
    int hinted() const { return field->sizeHint().height(); }

    QWidget window;
    // Adding them to the window's layout makes both children of the window, which deletes them.
    TextField *field = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(TextFieldTest, FieldsThatDoNotWrapHaveOneLine)
{
    field->setMinHeight(80);
    field->setHeightLimit(10);
    showActive(&window);
    field->setFocus();
    const int oneLine = hinted();
    // The minimum of 80 lies above one line, so a smaller hint shows that it is not applied
    // without wrapping.
    EXPECT_LT(oneLine, 80);
    // 300 characters, far more than fit on one line of a 220 wide window.
    typeWords(60);
    EXPECT_EQ(hinted(), oneLine);

    // Single-line mode wins over wrapping when both are on.
    field->setWraps(true);
    field->setUsesSingleLineMode(true);
    EXPECT_EQ(hinted(), oneLine);
}

TEST_F(TextFieldTest, UnmeasuredFieldOffScreenReportsItsMinimum)
{
    field->setWraps(true);
    EXPECT_EQ(hinted(), 18);
    // Asking for the hint off screen must not store a size.
    EXPECT_FALSE(field->lastSize().has_value());
    // The resize has to come first: the hint of 24 is the height the field has when awakeFromNib()
    // runs.
    field->resize(200, 24);
    field->awakeFromNib();
    EXPECT_EQ(hinted(), 24);
}

TEST_F(TextFieldTest, WrappingFieldGrowsStopsAtTheLimitAndShrinks)
{
    field->setWraps(true);
    field->setHeightLimit(100);
    showActive(&window);
    field->setFocus();

    std::vector<int> heights;
    QTest::keyClicks(field, QStringLiteral("a"));
    EXPECT_TRUE(field->isEditing());
    heights.push_back(hinted());
    EXPECT_GE(heights.back(), 18);
    // heights[0] belongs to the single letter, so heights[3] is taken after 18 words and the last
    // entry after 72.
    for (int step = 0; step < 12; ++step) {
        typeWords(6);
        heights.push_back(hinted());
    }
    // It grew, then stayed at its last height below the limit.
    EXPECT_GT(heights[3], heights[0]);
    // The limit bounds the text alone; the frame above and below it comes on top.
    EXPECT_LE(heights.back(), 100 + 2 * field->frameWidth());
    EXPECT_EQ(heights.back(), heights[heights.size() - 2]);
    const int frozen = heights.back();

    // Short again: it shrinks to the text.
    field->selectAll();
    // The first key replaces the selection, so the text falls to five characters within the same
    // editing. A field that could only grow would stay at the frozen height.
    QTest::keyClicks(field, QStringLiteral("short"));
    EXPECT_LT(hinted(), frozen);
    EXPECT_GE(hinted(), 18);
}

TEST_F(TextFieldTest, TextSetByCodeWhileNotEditingKeepsTheStoredSize)
{
    field->setWraps(true);
    showActive(&window);
    const int measured = hinted();
    ASSERT_TRUE(field->lastSize().has_value());
    // 2000 characters need many lines at this width, so an unchanged hint means the stored size
    // was used and nothing was measured anew.
    field->setPlainText(QString(2000, QLatin1Char('x')));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(hinted(), measured);
}

TEST_F(TextFieldTest, EditingBeginsWithTheUsersChangeAndEndsOnReturnTabOrFocusLoss)
{
    std::vector<std::string> events;
    QObject::connect(field, &TextField::editingBegan, [&] { events.push_back("began"); });
    QObject::connect(field, &TextField::editingEnded, [&] { events.push_back("ended"); });
    showActive(&window);
    field->setFocus();
    // Focus alone does not begin the editing; the first key does.
    EXPECT_FALSE(field->isEditing());
    QTest::keyClicks(field, QStringLiteral("hi"));
    pressKey(field, Key::return_);
    EXPECT_FALSE(field->isEditing());
    // Return ends the editing and leaves no line break in the text.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("hi"));
    QTest::keyClicks(field, QStringLiteral("!"));
    pressKey(field, Key::tab);
    EXPECT_TRUE(other->hasFocus());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("?"));
    other->setFocus();
    // One round for each way to end. Tab both ends the editing and moves the focus, yet the list
    // shows a single end for it.
    EXPECT_EQ(events, (std::vector<std::string> { "began", "ended", "began", "ended", "began", "ended" }));
}

TEST_F(TextFieldTest, PlaceholderShowsWhiteAtHalfOpacity)
{
    field->setPlaceholderText(QStringLiteral("Search"));
    field->setPlaceholderTextColor(Qt::red);
    EXPECT_EQ(field->placeholderTextColor(), QColor(Qt::red));
    // The colour set is kept and reported, but the palette goes on painting white; alpha 128 is
    // half of 255, rounded up.
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(255, 255, 255, 128));
}

TEST_F(TextFieldTest, HugeTextsMeasure)
{
    field->setWraps(true);
    field->setHeightLimit(100);
    showActive(&window);
    field->setFocus();
    // This letter begins the editing, and it is the one character beyond the pasted 100000.
    QTest::keyClicks(field, QStringLiteral("a"));
    // Pasted, so it counts as the user's.
    QApplication::clipboard()->setText(QString(100000, QLatin1Char('y')));
    field->paste();
    ASSERT_EQ(field->toPlainText().size(), 100001);
    EXPECT_GT(hinted(), 18);
    EXPECT_LE(hinted(), 100000);
    saveScreenshot(&window, QStringLiteral("text-field-long"));
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {
namespace {

TEST_F(TextFieldTest, OnlyTheUsersChangesAreReportedAsEdits)
{
    int edits = 0;
    QObject::connect(field, &TextField::textEdited, [&] { ++edits; });
    showActive(&window);
    field->setFocus();
    // Text set by code, in every way, is no edit.
    field->setPlainText(QStringLiteral("by code"));
    field->setText(QStringLiteral("again"));
    field->clear();
    field->insertPlainText(QStringLiteral("inserted"));
    EXPECT_EQ(edits, 0);

    // The changes run in this order on one field, each on the text the last one left: "inserted"
    // gains an "a", Backspace removes it, then the paste and the composed letter form the ending
    // checked last.
    const struct {
        const char *name;
        std::function<void()> change;
    } userChanges[] = {
        { "a key", [&] { QTest::keyClicks(field, QStringLiteral("a")); } },
        { "Backspace", [&] { pressKey(field, Key::delete_); } },
        { "a paste",
            [&] {
                QApplication::clipboard()->setText(QStringLiteral("pasted"));
                pressKey(field, Key::v, { KeyModifier::command });
            } },
        { "the input method",
            [&] {
                // Text can arrive with no key press at all, so edits cannot be counted from key
                // events alone.
                QInputMethodEvent composed;
                composed.setCommitString(QStringLiteral("\u00E9"));
                QCoreApplication::sendEvent(field, &composed);
            } },
    };
    for (const auto &c : userChanges) {
        SCOPED_TRACE(c.name);
        const int before = edits;
        c.change();
        // How many signals one change sends is left open; it must send at least one.
        EXPECT_GT(edits, before);
    }
    EXPECT_TRUE(field->toPlainText().endsWith(QStringLiteral("pasted\u00E9")));
}

TEST_F(TextFieldTest, APlaceholderPaintsInItsOwnColourOnlyWhenAskedTo)
{
    field->setPlaceholderTextColor(Qt::gray);
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(255, 255, 255, 128));
    // The grey was set earlier and has to be remembered, since no colour is set again here.
    field->setPaintsPlaceholderTextColor(true);
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(Qt::gray));
    // A colour set later is painted too.
    field->setPlaceholderTextColor(Qt::red);
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(Qt::red));
    field->setPaintsPlaceholderTextColor(false);
    EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(255, 255, 255, 128));
}

TEST_F(TextFieldTest, HeightForWidthMeasuresTheWholeTextWithinTheFieldsBounds)
{
    field->setWraps(true);
    field->setMinHeight(24);
    field->setHeightLimit(120);
    showActive(&window);
    const int width = field->width();
    // An empty text needs less than the minimum, so the minimum comes back.
    EXPECT_EQ(field->heightForWidth(width), 24);
    field->setPlainText(QStringLiteral("Harbour Café\n14 Quay Road, Porthaven"));
    // Unlike the size hint, this measures text set by code while nobody is editing.
    const int twoLines = field->heightForWidth(width);
    EXPECT_GE(twoLines, 2 * field->fontMetrics().lineSpacing());
    // Narrower, the address wraps: taller, at the same text.
    EXPECT_GT(field->heightForWidth(width / 3), twoLines);
    // A text far past the limit stops at it.
    field->setPlainText(QString(200, QLatin1Char('\n')));
    // 200 line breaks make 201 lines, far more than 120 can hold.
    EXPECT_EQ(field->heightForWidth(width), 120 + 2 * field->frameWidth());
    // A field that does not wrap is one line high, whatever its text.
    field->setWraps(false);
    EXPECT_EQ(field->heightForWidth(width), field->sizeHint().height());
}

} // namespace
} // namespace orvanta::test
