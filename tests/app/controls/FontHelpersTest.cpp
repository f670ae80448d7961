/*
 * Checks that the bold and italic toggles act on the editor holding the focus, that underline acts
 * on the editor around a given widget, and that the result tells whether the trait is now on. One
 * suite types into a real text edit, selects characters by position and reads the formats back.
 * The other puts a recording editor behind the same functions and compares the calls it received.
 * Where no editor can be formatted, the result is false and nothing changes.
 */
#include "controls/FontHelpers.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orvanta::test {
namespace {

class FontHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window becomes the parent of the layout and of both editors and deletes them, so the
        // raw pointers of the fixture own nothing.
        auto *layout = new QVBoxLayout(&window);
        editor = new QTextEdit;
        other = new QLineEdit;
        layout->addWidget(editor);
        layout->addWidget(other);
        window.resize(360, 160);
        showActive(&window);
        // The toggles take no widget and go by the focus, so the editor must hold it before a test
        // calls them.
        editor->setFocus();
        type(editor, QStringLiteral("Hello bold world"));
    }

    // Selects the characters between two cursor positions: 6 to 10 covers "bold" in "Hello bold
    // world".
    void select(int from, int to)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
    // A cursor reports the format of the character before it, so position 8 reads the "o" of
    // "bold" and position 3 the first "l" of "Hello".
    QTextCharFormat formatAt(int position)
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        return cursor.charFormat();
    }

    QWidget window;
    QTextEdit *editor = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(FontHelpersTest, TogglingBoldAndItalicChangesTheFocusedSelection)
{
    select(6, 10);
    EXPECT_TRUE(toggleBold());
    EXPECT_TRUE(isBold(formatAt(8).font()));
    EXPECT_FALSE(isBold(formatAt(3).font()));

    EXPECT_TRUE(toggleItalicize());
    EXPECT_TRUE(isBold(formatAt(8).font()));
    EXPECT_TRUE(isItalic(formatAt(8).font()));
    saveScreenshot(&window, QStringLiteral("font-helpers-bold-italic"));

    // The selection is bold now, so the next toggle removes it.
    EXPECT_FALSE(toggleBold());
    EXPECT_FALSE(isBold(formatAt(8).font()));
    EXPECT_TRUE(isItalic(formatAt(8).font()));
}

TEST_F(FontHelpersTest, UnderlineSwitchesTheSelectionOfTheEditorAWidgetIsIn)
{
    select(6, 10);
    // From an inner widget of the editor too.
    EXPECT_TRUE(underline(editor->viewport()));
    EXPECT_TRUE(formatAt(8).fontUnderline());
    EXPECT_FALSE(formatAt(3).fontUnderline());
    ASSERT_TRUE(selectedFont());
    EXPECT_TRUE(selectedFont()->underline());
    EXPECT_TRUE(underline(editor));
    EXPECT_FALSE(formatAt(8).fontUnderline());

    // Not an editor, or no widget: nothing to underline.
    EXPECT_FALSE(underline(other));
    EXPECT_FALSE(underline(&window));
    EXPECT_FALSE(underline(nullptr));
    EXPECT_FALSE(formatAt(8).fontUnderline());
}

TEST_F(FontHelpersTest, AReadOnlyTextEditIsNoEditor)
{
    select(6, 10);
    // Focus and selection are left as they were, so only the read-only state can make the calls
    // below refuse.
    editor->setReadOnly(true);
    EXPECT_FALSE(underline(editor->viewport()));
    EXPECT_FALSE(selectedFont());
    EXPECT_FALSE(toggleBold());
    EXPECT_FALSE(formatAt(8).fontUnderline());
    EXPECT_FALSE(isBold(formatAt(8).font()));
}

TEST_F(FontHelpersTest, WithoutAFocusedEditorNothingChanges)
{
    // The editor keeps this selection when the focus leaves it; a toggle that ignored the focus
    // would show up at position 3.
    select(0, 5);
    other->setFocus();
    EXPECT_FALSE(toggleBold());
    EXPECT_FALSE(toggleItalicize());
    EXPECT_FALSE(selectedFont());
    EXPECT_FALSE(isBold(formatAt(3).font()));
    EXPECT_FALSE(isItalic(formatAt(3).font()));
}

// Notes an added trait as true and a removed one as false but leaves its font alone, so the test
// sets the font by hand before the next toggle.
class RecordingEditor : public QWidget, public FontTraitEditor {
public:
    std::optional<QFont> font;
    std::vector<std::pair<FontTrait, bool>> calls;

    std::optional<QFont> selectedFont() const override { return font; }
    void addFontTrait(FontTrait trait) override { calls.emplace_back(trait, true); }
    void removeFontTrait(FontTrait trait) override { calls.emplace_back(trait, false); }
    void underline() override { ++underlines; }
    bool acceptsFormatting() const override { return accepts; }

    int underlines = 0;
    bool accepts = true;
};

TEST(FontTraitEditorTest, OurEditorsAreAskedThroughTheInterface)
{
    RecordingEditor editor;
    editor.setFocusPolicy(Qt::StrongFocus);
    showActive(&editor);
    editor.setFocus();

    // No font to format: the trait is removed.
    EXPECT_FALSE(toggleBold());
    QFont boldItalic;
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    editor.font = boldItalic;
    EXPECT_FALSE(toggleItalicize());
    editor.font = QFont();
    EXPECT_TRUE(toggleItalicize());
    EXPECT_EQ(editor.calls,
        (std::vector<std::pair<FontTrait, bool>> {
            { FontTrait::bold, false }, { FontTrait::italic, false }, { FontTrait::italic, true } }));

    // The focus on an inner widget finds the editor around it.
    auto *inner = new QWidget(&editor);
    inner->setFocusPolicy(Qt::StrongFocus);
    inner->setFocus();
    EXPECT_TRUE(underline(inner));
    EXPECT_EQ(editor.underlines, 1);
    ASSERT_TRUE(selectedFont());

    // One that takes no formatting now is none.
    editor.accepts = false;
    EXPECT_FALSE(underline(inner));
    EXPECT_FALSE(selectedFont());
    EXPECT_FALSE(toggleBold());
    EXPECT_EQ(editor.underlines, 1);
    EXPECT_EQ(editor.calls.size(), 3u);
}

} // namespace
} // namespace orvanta::test
