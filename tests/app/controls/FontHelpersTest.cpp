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
        auto *layout = new QVBoxLayout(&window);
        editor = new QTextEdit;
        other = new QLineEdit;
        layout->addWidget(editor);
        layout->addWidget(other);
        window.resize(360, 160);
        showActive(&window);
        editor->setFocus();
        type(editor, QStringLiteral("Hello bold world"));
    }

    void select(int from, int to)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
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

TEST_F(FontHelpersTest, WithoutAFocusedEditorNothingChanges)
{
    select(0, 5);
    other->setFocus();
    EXPECT_FALSE(toggleBold());
    EXPECT_FALSE(toggleItalicize());
    EXPECT_FALSE(isBold(formatAt(3).font()));
    EXPECT_FALSE(isItalic(formatAt(3).font()));
}

class RecordingEditor : public QWidget, public FontTraitEditor {
public:
    std::optional<QFont> font;
    std::vector<std::pair<FontTrait, bool>> calls;

    std::optional<QFont> selectedFont() const override { return font; }
    void addFontTrait(FontTrait trait) override { calls.emplace_back(trait, true); }
    void removeFontTrait(FontTrait trait) override { calls.emplace_back(trait, false); }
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
}

} // namespace
} // namespace orvanta::test
