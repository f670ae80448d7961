// The body editor as a font trait editor: its traits are those of the page's
// last state, set by the strip's commands; and the format pop-over over it.
#include "EditorFixture.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/FontHelpers.h"
#include "kit/ControllerFactory.h"
#include "kit/SegmentedControl.h"
#include "popovers/FormatViewController.h"
#include "support/widgets/Screenshot.h"

#include <QApplication>
#include <QImage>

namespace orvanta::test {
namespace {

// Runs font trait changes against a live editor page. A test builds the page with makeEditor,
// selects part of it by CSS selector, and sends a change through the free helpers, the view or the
// pop-over; it then compares the paragraph's markup with what the engine should have made of it.
// The page answers commands later, so paragraph() settles before it reads. The fixture's view,
// formatter and window are shared by the helpers and the test bodies.
class FontTraitsTest : public EditorFixture {
protected:
    void TearDown() override
    {
        // The providers are static and outlive a test. One set by the pop-over test returns a
        // window local to that test's body, so empty functions replace them here before another
        // test can call it.
        FormatViewController::setUnderlineWindows({}, {});
        EditorFixture::TearDown();
    }
    void focusEditor()
    {
        view->setFocus(Qt::OtherFocusReason);
        // The engine's inner widget takes the focus, not the view, so the proxy is checked for
        // null and polled. A failed ASSERT_TRUE leaves this function alone; the calling test goes
        // on.
        ASSERT_TRUE(waitFor([&] { return view->focusProxy() && view->focusProxy()->hasFocus(); }));
        settle();
    }
    // The paragraph's markup once every command sent has been answered,
    // without the empty style the engine leaves where it took a tag away.
    QString paragraph(const QString &id)
    {
        settle();
        // The id goes unescaped into a JavaScript string, so it must contain no quote.
        return evaluate(QStringLiteral("document.getElementById('%1').innerHTML").arg(id))
            .toString()
            .remove(QStringLiteral(" style=\"\""));
    }
    static QColor segmentTint(SegmentedControl *control, int segment)
    {
        return tintOf(control->image(segment).toImage());
    }
};

TEST_F(FontTraitsTest, TraitsComeFromTheLastStateAndTheStripsCommandsSetThem)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">plain words</p><p id=\"b\"><b><i>strong</i></b></p>")));
    focusEditor();
    // The selection lies inside the i, and the b around it still counts: both traits are reported.
    selectContents(QStringLiteral("#b i"));
    std::optional<QFont> font = selectedFont();
    ASSERT_TRUE(font);
    EXPECT_TRUE(isBold(*font));
    EXPECT_TRUE(isItalic(*font));
    EXPECT_FALSE(font->underline());

    selectContents(QStringLiteral("#a"));
    ASSERT_TRUE(selectedFont());
    EXPECT_FALSE(isBold(*selectedFont()));
    // The result is the trait's new state: true here, false at the second toggleBold() below,
    // which takes bold off. With no editor it is false as well.
    EXPECT_TRUE(toggleBold());
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<b>plain words</b>"));
    // Through the strip, which shows it.
    EXPECT_EQ(tintOf(formatter->boldButton()), ColorPalette::blue());
    EXPECT_TRUE(toggleItalicize());
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<b><i>plain words</i></b>"));
    EXPECT_FALSE(toggleBold());
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<i>plain words</i>"));
    EXPECT_EQ(tintOf(formatter->boldButton()), ColorPalette::gray());

    // Underline from the focus widget (the engine's inner one).
    EXPECT_TRUE(underline(QApplication::focusWidget()));
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<i><u>plain words</u></i>"));
    EXPECT_TRUE(selectedFont()->underline());
    EXPECT_EQ(tintOf(formatter->underlineButton()), ColorPalette::blue());
    // Unlike toggleBold(), underline() returns true although this call takes the underline off: it
    // tells whether an editor took the command.
    EXPECT_TRUE(underline(view));
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<i>plain words</i>"));
}

TEST_F(FontTraitsTest, ATraitSetTwiceBeforeTheAnswerIsSetOnce)
{
    // Without a strip the view sends the commands itself.
    makeEditor(document(QStringLiteral("<p id=\"a\">plain words</p>")), true, false);
    focusEditor();
    selectContents(QStringLiteral("#a"));
    view->addFontTrait(FontTrait::bold);
    // This comes before the page has answered the first call. Bold is a toggle in the engine, so a
    // second command would cancel the first and leave plain words.
    view->addFontTrait(FontTrait::bold);
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<b>plain words</b>"));
    view->addFontTrait(FontTrait::italic);
    view->removeFontTrait(FontTrait::bold);
    view->removeFontTrait(FontTrait::bold);
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<i>plain words</i>"));
    // Already off: nothing is sent.
    view->removeFontTrait(FontTrait::bold);
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<i>plain words</i>"));
    ASSERT_TRUE(view->lastState());
    EXPECT_FALSE(view->lastState()->bold);
    EXPECT_TRUE(view->lastState()->italic);
}

TEST_F(FontTraitsTest, AReadOnlyOrCleanedUpViewIsNoEditor)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">words</p>")), false);
    EXPECT_FALSE(view->acceptsFormatting());
    EXPECT_FALSE(view->selectedFont());
    EXPECT_FALSE(underline(view));
    view->addFontTrait(FontTrait::bold);
    // No command went out, so no state came back.
    EXPECT_FALSE(view->lastState());
    delete view.data();

    makeEditor(document(QStringLiteral("<p id=\"a\">words</p>")));
    focusEditor();
    selectContents(QStringLiteral("#a"));
    EXPECT_TRUE(view->acceptsFormatting());
    ASSERT_TRUE(view->selectedFont());
    // The view had a font a moment ago; cleanup() ends the editing while the object still stands.
    view->cleanup();
    EXPECT_FALSE(view->acceptsFormatting());
    EXPECT_FALSE(view->selectedFont());
    EXPECT_FALSE(underline(view));
    EXPECT_FALSE(toggleBold());
}

// The pop-over over the editor: its segments show the editor's state, and
// underline skips a main window whose focus is on a read-only body.
TEST_F(FontTraitsTest, ThePopoverFormatsTheEditor)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">plain words</p><p id=\"b\"><b>strong</b></p>")));
    focusEditor();
    selectContents(QStringLiteral("#b b"));

    FormatViewController::registerController();
    // Registration must come first, as the factory finds the controller by its nib name. The cast
    // gives null for another type, which the assertion below catches.
    std::unique_ptr<FormatViewController> popover(
        dynamic_cast<FormatViewController *>(ControllerFactory::loadNib(FormatViewController::nibName())));
    ASSERT_TRUE(popover);
    SegmentedControl *control = popover->segmentedControl();
    // The pop-over must not take the focus when shown, since the commands are meant for the editor
    // that holds it.
    popover->view()->setAttribute(Qt::WA_ShowWithoutActivating);
    popover->view()->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    popover->view()->show();
    // No pop-over window hosts the controller here, so the test makes this call itself before it
    // reads the tints.
    popover->viewDidAppear();
    const QColor blue = FormatViewController::imageColorWithSelected(true);
    const QColor gray = FormatViewController::imageColorWithSelected(false);
    EXPECT_EQ(segmentTint(control, FormatViewController::boldSegment), blue);
    EXPECT_EQ(segmentTint(control, FormatViewController::italicSegment), gray);

    click(control, control->segmentRect(FormatViewController::boldSegment).center());
    // Checked before paragraph() waits for the page's answer.
    EXPECT_EQ(segmentTint(control, FormatViewController::boldSegment), gray);
    EXPECT_EQ(paragraph(QStringLiteral("b")), QStringLiteral("strong"));

    // The main window's focus on a message body that is not edited.
    QWidget mainWindow;
    mainWindow.resize(400, 200);
    // Declared after its parent, so it is destroyed first; in the other order the parent would
    // delete a child that lives on the stack.
    MessageWebView body(QStringLiteral("<p>received</p>"), QString(), 400, true, &mainWindow);
    body.setFocusPolicy(Qt::StrongFocus);
    mainWindow.show();
    body.setFocus();
    ASSERT_TRUE(waitFor([&] {
        // The window's own focus widget is asked for, which is known even when another window is
        // active.
        QWidget *focus = mainWindow.focusWidget();
        return focus && (focus == &body || body.isAncestorOf(focus));
    }));
    FormatViewController::setUnderlineWindows([&] { return &mainWindow; }, [&] { return &window; });
    selectContents(QStringLiteral("#a"));
    click(control, control->segmentRect(FormatViewController::underlineSegment).center());
    EXPECT_EQ(paragraph(QStringLiteral("a")), QStringLiteral("<u>plain words</u>"));
    saveScreenshot(&window, QStringLiteral("format-popover-editor-underlined"));
}

} // namespace
} // namespace orvanta::test
