// The formatting shortcuts on the editor's focus proxy: each key its command
// in the document, once; the link editor at Ctrl+K.
#include "EditorFixture.h"

#include "kit/PopoverWindowController.h"
#include "popovers/HyperlinkViewController.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"

#include "Observables/DisposeBag.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

namespace orvanta::test {
namespace {

// Keys are sent to the view's focus proxy, so a test calls focusEditor() before its first press(),
// once makeEditor() has made the view.
class EditorShortcutsTest : public EditorFixture {
protected:
    // A failed ASSERT returns from this helper only, not from the test that called it, and it
    // needs a function returning void.
    void focusEditor()
    {
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitFor([&] { return view->focusProxy() && view->focusProxy()->hasFocus(); }));
        settle();
    }
    // settle() waits for the commands a key has set off. It does not count text typed into the
    // page, for which contentAfterKeys() adds a script's round trip.
    void press(Key key, KeyModifiers modifiers)
    {
        pressKey(view->focusProxy(), key, modifiers);
        settle();
    }
    // The content once the page has caught up with the keys sent to it.
    QString contentAfterKeys()
    {
        // The value is unused; what matters is that the page has answered once since the keys were
        // sent.
        evaluate(QStringLiteral("0"));
        settle();
        return contentHtml();
    }
};

TEST_F(EditorShortcutsTest, EachShortcutRunsItsCommandOnce)
{
    const KeyModifiers cmd { KeyModifier::command };
    // Text with no font element counts as size 3, so one step up gives 4 and one down gives 2; a
    // command run twice would miss both.
    const struct {
        Key key;
        const char *expected;
    } rows[] = {
        // Applied twice, bold, italics and underline would undo themselves.
        { Key::b, "<b>words 0</b>" },
        { Key::i, "<i>words 1</i>" },
        { Key::u, "<u>words 2</u>" },
        { Key::rightBracket, "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\"><p id=\"r3\">" },
        { Key::equals, "<font size=\"4\">words 4</font>" },
        { Key::minus, "<font size=\"2\">words 5</font>" },
    };
    // Each row works on a paragraph of its own, so one command's markup cannot disturb the next
    // selection. The index fills both places: row 3 becomes id "r3" with the text "words 3".
    QString paragraphs;
    for (int row = 0; row < int(std::size(rows)); ++row)
        paragraphs += QStringLiteral("<p id=\"r%1\">words %1</p>").arg(row);
    makeEditor(document(paragraphs));
    focusEditor();
    for (int row = 0; row < int(std::size(rows)); ++row) {
        selectContents(QStringLiteral("#r%1").arg(row));
        press(rows[row].key, cmd);
        const QString html = contentAfterKeys();
        EXPECT_TRUE(html.contains(QLatin1String(rows[row].expected)))
            << displayName(rows[row].key).toStdString() << ": " << html.toStdString();
    }
}

// The outdent is judged by the blockquote's absence, so its presence is asserted first; otherwise
// a failed indent would let the second check pass.
TEST_F(EditorShortcutsTest, OutdentUndoesIndentAndAnUnmatchedKeyTypes)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">some words</p>")));
    focusEditor();
    selectContents(QStringLiteral("#a"));
    press(Key::rightBracket, { KeyModifier::command });
    ASSERT_TRUE(contentAfterKeys().contains(QStringLiteral("<blockquote")));
    press(Key::leftBracket, { KeyModifier::command });
    EXPECT_FALSE(contentAfterKeys().contains(QStringLiteral("<blockquote")));
    // caretInto() puts the caret at offset 1, after the "s" of "some words", so a typed x gives
    // "sxome words".
    caretInto(QStringLiteral("#a"));
    press(Key::x, {});
    EXPECT_TRUE(contentAfterKeys().contains(QStringLiteral("sxome words"))) << contentHtml().toStdString();
    EXPECT_GT(delegate.changes, 0);
}

TEST_F(EditorShortcutsTest, CtrlShiftOAsksForTheTemplatesAndCtrlShiftVPastesPlainText)
{
    std::vector<HotkeyStoreAction::Kind> emitted;
    // Declared after the vector its callback writes to, and therefore destroyed before it.
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { emitted.push_back(action.kind()); }));
    makeEditor(document(QStringLiteral("<p id=\"a\">some words</p>")));
    focusEditor();
    press(Key::o, { KeyModifier::command, KeyModifier::shift });
    ASSERT_TRUE(waitFor([&] { return !emitted.empty(); }));
    // Compares the whole list, so a second action or one of another kind fails as well.
    EXPECT_EQ(emitted, std::vector { HotkeyStoreAction::Kind::openTemplates });

    // Offers the same word as HTML and as plain text, so the paste has a choice to make. The
    // clipboard takes ownership of the object.
    auto *copied = new QMimeData;
    copied->setHtml(QStringLiteral("<b>pasted</b>"));
    copied->setText(QStringLiteral("pasted"));
    QApplication::clipboard()->setMimeData(copied);
    caretInto(QStringLiteral("#a"));
    press(Key::v, { KeyModifier::command, KeyModifier::shift });
    EXPECT_TRUE(waitFor([&] { return contentHtml().contains(QStringLiteral("pasted")); }));
    // The body has no bold text of its own, so a <b> here could only have come from the
    // clipboard's HTML.
    EXPECT_FALSE(contentHtml().contains(QStringLiteral("<b>"))) << contentHtml().toStdString();
}

// Formatting stays on and only the strip is left out, so the fixture's formatter is null
// throughout this test.
TEST_F(EditorShortcutsTest, WithoutAStripNoKeyIsTaken)
{
    std::vector<HotkeyStoreAction::Kind> emitted;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { emitted.push_back(action.kind()); }));
    makeEditor(document(QStringLiteral("<p id=\"a\">some words</p>")), true, false);
    focusEditor();
    selectContents(QStringLiteral("#a"));
    press(Key::o, { KeyModifier::command, KeyModifier::shift });
    press(Key::k, { KeyModifier::command });
    // The engine's own binding, once.
    press(Key::b, { KeyModifier::command });
    // Bold is the last key sent, so once its result shows, the two before it have had their chance
    // to emit something.
    EXPECT_TRUE(waitFor([&] { return contentHtml().contains(QStringLiteral("<b>some words</b>")); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(view->formatter(), nullptr);
}

class LinkPopoverTest : public EditorShortcutsTest {
protected:
    // Null both when no pop-over exists yet and when the one there holds some other content.
    HyperlinkViewController *linkEditor()
    {
        PopoverWindowController *popover = formatter->editingPopover();
        return popover ? dynamic_cast<HyperlinkViewController *>(popover->contentViewController()) : nullptr;
    }
    // The editor already open, if there is one, is remembered first. A second opening keeps the
    // same pop-over on screen, so without that comparison the wait would end at once with the old
    // editor. The result may still be null after a failed wait, so callers assert it.
    HyperlinkViewController *openWithKeys()
    {
        HyperlinkViewController *before = linkEditor();
        press(Key::k, { KeyModifier::command });
        EXPECT_TRUE(
            waitFor([&] { return linkEditor() && linkEditor() != before && formatter->editingPopover()->isShown(); }));
        return linkEditor();
    }
};

TEST_F(LinkPopoverTest, CtrlKInALinkShowsItsAbsoluteAddressAndOutsideNone)
{
    makeEditor(document(QStringLiteral("<p id=\"plain\">plain words</p><p><a id=\"link\" href=\"relative/page\">"
                                       "linked words</a></p>")));
    focusEditor();
    caretInto(QStringLiteral("#link"));
    HyperlinkViewController *editor = openWithKeys();
    ASSERT_NE(editor, nullptr);
    // Resolved against the document's own address.
    EXPECT_TRUE(editor->url().startsWith(QStringLiteral("ov-message://"))) << editor->url().toStdString();
    EXPECT_TRUE(editor->url().endsWith(QStringLiteral("/relative/page"))) << editor->url().toStdString();
    EXPECT_EQ(editor->textField()->text(), editor->url());

    // A second opening replaces the content of the pop-over already shown.
    PopoverWindowController *popover = formatter->editingPopover();
    caretInto(QStringLiteral("#plain"));
    // Opening the link editor may have moved the focus into its field, so the page takes it back
    // before the next shortcut.
    focusEditor();
    HyperlinkViewController *second = openWithKeys();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(formatter->editingPopover(), popover);
    EXPECT_NE(second, editor);
    EXPECT_TRUE(second->url().isEmpty());
    EXPECT_TRUE(second->textField()->text().isEmpty());
}

// Follows one link through its whole life: typed and confirmed with Return, found again from a
// caret inside it, then removed.
TEST_F(LinkPopoverTest, ReturnMakesTheSelectionALinkAndRemoveTakesItAway)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">some words</p>")));
    focusEditor();
    selectContents(QStringLiteral("#a"));
    HyperlinkViewController *editor = openWithKeys();
    ASSERT_NE(editor, nullptr);
    // The clock is virtual, so the pop-over's opening has to be given its time by hand before the
    // field is expected to hold the focus.
    clock.advance(0.3);
    ASSERT_TRUE(waitFor([&] { return editor->textField()->hasFocus(); }));
    type(editor->textField(), QStringLiteral("example.org/a"));
    pressKey(editor->textField(), Key::return_);
    EXPECT_TRUE(waitFor([&] { return contentHtml().contains(QStringLiteral("<a href=\"http://example.org/a\">")); }))
        << contentHtml().toStdString();
    // Goes a tenth of a second past the closing time, so that the pop-over counts as hidden.
    clock.advance(PopoverWindowController::closeSeconds + 0.1);
    EXPECT_TRUE(waitFor([&] { return !formatter->editingPopover()->isShown(); }));

    // The bridge's answer already tints the link button.
    caretInto(QStringLiteral("#a a"));
    focusEditor();
    HyperlinkViewController *existing = openWithKeys();
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->url(), QStringLiteral("http://example.org/a"));
    // Calls the button's handler directly; the caret alone, with no text selected, is enough for
    // the whole link to go.
    existing->removeButtonPressed();
    EXPECT_TRUE(waitFor([&] { return !contentHtml().contains(QStringLiteral("<a ")); })) << contentHtml().toStdString();
}

} // namespace
} // namespace orvanta::test
