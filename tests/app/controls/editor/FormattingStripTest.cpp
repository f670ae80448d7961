// The formatting strip over a real editor: each step one command answered
// with the state the strip then shows.
#include "EditorFixture.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MessageWebViewLayout.h"
#include "kit/LayoutConstant.h"
#include "popovers/GemButton.h"

#include "SupportingFiles/Onboarding.h"

#include "User/Preferences.h"
#include "User/User.h"

#include <QApplication>
#include <QComboBox>

namespace orvanta::test {
namespace {

using StripTest = EditorFixture;

// Checks the formatting strip with a live page behind it. A command goes from the strip to the
// page, the page answers with its state, and the tints and the font pop-up follow that answer, so
// settle() stands between a command and its checks. The layout tests further down measure the gap
// and the strip's height, which are animated: target() gives the end value at once, constant()
// reaches it after finishAnimations(). Some tests also change the shared UserStore, which the
// strip reads.
TEST_F(StripTest, BoldTintsBlueAndPlainTextGray)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">first words</p><p id=\"b\">second words</p>")));
    selectContents(QStringLiteral("#a"));
    EXPECT_EQ(tintOf(formatter->boldButton()), ColorPalette::gray());
    formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::bold));
    settle();
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("<b>first words</b>"))) << contentHtml().toStdString();
    EXPECT_EQ(tintOf(formatter->boldButton()), ColorPalette::blue());
    EXPECT_EQ(tintOf(formatter->italicButton()), ColorPalette::gray());
    // A caret without selected text is enough to bring a new state. The first paragraph stays
    // bold, but the strip follows the caret.
    caretInto(QStringLiteral("#b"));
    EXPECT_EQ(tintOf(formatter->boldButton()), ColorPalette::gray());
}

TEST_F(StripTest, TheFontPopUpNamesDefaultForTheEnginesStandardFont)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">some words</p>")));
    selectContents(QStringLiteral("#a"));
    QComboBox *fonts = formatter->fontPopUpButton();
    fonts->setCurrentText(QStringLiteral("Georgia"));
    // Setting the text just picks the row; this call, made by hand in place of the user's choice,
    // sends the font to the page.
    formatter->fontButtonWasSelected();
    settle();
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("face=\"Georgia\""))) << contentHtml().toStdString();
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Georgia"));
    fonts->setCurrentText(QStringLiteral("Default"));
    formatter->fontButtonWasSelected();
    settle();
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("-webkit-standard"))) << contentHtml().toStdString();
    // Default is a title and not a font name: the page holds -webkit-standard, and fontTitle()
    // turns it back into the title when the state returns.
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Default"));

    // The document's value with its quotes and slashes, however it comes.
    for (const char *given :
        { "-webkit-standard", "'-webkit-standard'", "\"-webkit-standard\"", "/-webkit-standard/" }) {
        TextFormattingState state;
        state.fontName = QString::fromLatin1(given);
        EXPECT_EQ(state.fontTitle(), QStringLiteral("Default")) << given;
    }
    TextFormattingState quoted;
    quoted.fontName = QStringLiteral("\"Times New Roman\"");
    // An ordinary family loses its quotes too, while the spaces inside the name stay.
    EXPECT_EQ(quoted.fontTitle(), QStringLiteral("Times New Roman"));
}

TEST_F(StripTest, TheSizeButtonsStepTheDocumentsSizeByOne)
{
    makeEditor(document(QStringLiteral("<p><font id=\"three\" size=\"3\">three</font> "
                                       "<font id=\"seven\" size=\"7\">seven</font></p>")));
    selectContents(QStringLiteral("#three"));
    formatter->increaseFontSize();
    settle();
    // The size is text on the HTML font scale of 1 to 7, not points or pixels.
    EXPECT_EQ(view->lastState()->fontSize, QStringLiteral("4"));
    formatter->reduceFontSize();
    // Sent before the first reduction is answered. The two must add up, 4 to 3 to 2; if both
    // counted from the last answered state, the result would be 3.
    formatter->reduceFontSize();
    settle();
    EXPECT_EQ(view->lastState()->fontSize, QStringLiteral("2"));
    // Past the scale's end the engine keeps the largest size.
    selectContents(QStringLiteral("#seven"));
    formatter->increaseFontSize();
    settle();
    EXPECT_EQ(view->lastState()->fontSize, QStringLiteral("7"));
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("seven"))) << contentHtml().toStdString();
}

TEST_F(StripTest, TheComposeFontIsSelectedAndHidingSelectsItAgain)
{
    makeEditor(document(QStringLiteral("text")));
    QComboBox *fonts = formatter->fontPopUpButton();
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Times New Roman"));
    const struct {
        const char *family;
        // The first family of the list, without its quotes: 'Times New Roman', Times, Baskerville
        // and so on gives Times New Roman.
        const char *shown;
    } rows[] = {
        { "Arial, 'Helvetica Neue', Helvetica, sans-serif", "Arial" },
        { "'Times New Roman', Times, Baskerville, Georgia, serif", "Times New Roman" },
        // The default font leaves the pop-up as it was.
        { "\\", "Verdana" },
    };
    for (const auto &row : rows) {
        // Each row starts from Verdana, so a row that selects nothing can't pass on the font left
        // by the row before.
        fonts->setCurrentText(QStringLiteral("Verdana"));
        UserStore::sharedInstance().currentUser()->preferences()->update(
            [&](Preferences::Settings &settings) { settings.composeFontFamily = QString::fromLatin1(row.family); });
        // Changing the preference doesn't move the pop-up in this test until the strip is hidden
        // here, which reads the compose font again and sets the height to 0.
        formatter->show(false, false);
        EXPECT_EQ(fonts->currentText(), QString::fromLatin1(row.shown)) << row.family;
        EXPECT_EQ(formatter->heightConstraint()->constant(), 0);
    }
}

TEST_F(StripTest, TheLinkButtonIsBlueOnlyInsideALink)
{
    makeEditor(document(QStringLiteral("<p id=\"plain\">plain text</p><p><a id=\"link\" "
                                       "href=\"https://example.org/page\">a link</a></p>")));
    // The link's address arrives with the caret's state, and leaving the link turns the button
    // gray again.
    caretInto(QStringLiteral("#link"));
    EXPECT_EQ(tintOf(formatter->hyperlinkButton()), ColorPalette::blue());
    EXPECT_EQ(view->lastState()->href, QStringLiteral("https://example.org/page"));
    caretInto(QStringLiteral("#plain"));
    EXPECT_EQ(tintOf(formatter->hyperlinkButton()), ColorPalette::gray());
}

TEST_F(StripTest, ListsTintTheirButtons)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">item</p>")));
    selectContents(QStringLiteral("#a"));
    formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::orderedList));
    settle();
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("<ol>"))) << contentHtml().toStdString();
    EXPECT_EQ(tintOf(formatter->orderedListButton()), ColorPalette::blue());
    EXPECT_EQ(tintOf(formatter->unorderedListButton()), ColorPalette::gray());
    // The selection is already in an ordered list, so this converts the list, and the blue has to
    // move from one button to the other.
    formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::unorderedList));
    settle();
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("<ul>"))) << contentHtml().toStdString();
    EXPECT_EQ(tintOf(formatter->unorderedListButton()), ColorPalette::blue());
    EXPECT_EQ(tintOf(formatter->orderedListButton()), ColorPalette::gray());
}

using EditorLayoutTest = EditorFixture;

TEST_F(EditorLayoutTest, WithoutFormattingTheViewFillsTheContainerLessThePadding)
{
    MessageWebView::Options options;
    options.html = document(QStringLiteral("text"));
    options.container = container;
    options.padding = 4;
    // Built directly from options that don't ask for editing, so there is no strip and no gap to
    // constrain. The events processed next let the layout settle before the geometry is read.
    view = new MessageWebView(options);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), container->rect().adjusted(4, 4, -4, -4));
    EXPECT_FALSE(view->isEditingForm());
    EXPECT_EQ(view->topConstraint(), nullptr);
    EXPECT_FALSE(view->attachFormatter(nullptr, nullptr, nullptr, nullptr));
    // The view refuses this controller: it stays unattached, adds no toggle button to the
    // container, and is still the test's to delete.
    auto *refused = new TextFormatterViewController(UserStore::sharedInstance(), view);
    EXPECT_FALSE(refused->isAttached());
    EXPECT_EQ(view->formatter(), nullptr);
    EXPECT_TRUE(container->findChildren<GemButton *>().isEmpty());
    delete refused;
}

TEST_F(EditorLayoutTest, TheGapUnderTheStripFollowsItsShowingOneAnimationPerChange)
{
    makeEditor(document(QStringLiteral("text")));
    kit::LayoutConstant *gap = view->topConstraint();
    QWidget *strip = formatter->view();
    EXPECT_EQ(gap->constant(), 5);
    EXPECT_EQ(strip->geometry(), QRect(5, 5, 690, 0));
    // The strip starts at 5 with no height, and the gap adds 5, so the view's top is 5 + 0 + 5 =
    // 10. Its width is 700 - 2 * 5 = 690 and its height 420 - 10 - 5 = 405.
    EXPECT_EQ(view->geometry(), QRect(5, 10, 690, 405));
    EXPECT_TRUE(strip->isHidden());

    formatter->showFormattingOptions(true);
    EXPECT_TRUE(gap->isAnimating());
    // A negative gap lets the view overlap the strip. The strip spans 5 to 43, and the view starts
    // at 5 + 38 - 10 = 33.
    EXPECT_EQ(gap->target(), -10);
    finishAnimations();
    EXPECT_EQ(gap->constant(), -10);
    EXPECT_EQ(strip->geometry(), QRect(5, 5, 690, 38));
    EXPECT_EQ(view->geometry().top(), 5 + 38 - 10);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(formatter->formattingButton()->hoverTip(), QStringLiteral("Hide Formatting"));

    // The same call again changes nothing.
    formatter->showFormattingOptions(true);
    EXPECT_FALSE(gap->isAnimating());

    formatter->showFormattingOptions(false);
    EXPECT_TRUE(gap->isAnimating());
    finishAnimations();
    EXPECT_EQ(gap->constant(), 5);
    EXPECT_EQ(formatter->heightConstraint()->constant(), 0);
    EXPECT_EQ(view->geometry().top(), 10);
    EXPECT_EQ(formatter->formattingButton()->hoverTip(), QStringLiteral("Show Formatting"));
}

TEST_F(EditorLayoutTest, TheToggleButtonSitsInTheTopRightCornerHiddenAtFirst)
{
    makeEditor(document(QStringLiteral("text")));
    GemButton *button = formatter->formattingButton();
    ASSERT_NE(button, nullptr);
    // The button is a child of the container and not of the strip, whose height is 0 while hidden,
    // so it can still be pressed to bring the strip back.
    EXPECT_EQ(button->parentWidget(), container);
    EXPECT_EQ(button->geometry(), QRect(700 - 25, 0, 25, 25));
    EXPECT_TRUE(button->isHidden());
    formatter->showFormattingButton(true);
    EXPECT_FALSE(button->isHidden());
    // The button's state decides what pressing it shows.
    click(button);
    EXPECT_TRUE(button->isChecked());
    // The animation isn't run to its end here, so the target is compared and not the current
    // height.
    EXPECT_EQ(formatter->heightConstraint()->target(), TextFormatterViewController::DefaultHeight);
    EXPECT_EQ(tintOf(button), ColorPalette::blue());
    click(button);
    EXPECT_EQ(formatter->heightConstraint()->target(), 0);
    EXPECT_EQ(tintOf(button), ColorPalette::gray());
}

TEST_F(EditorLayoutTest, TheGemShowsOnlyForAnOnboardingRecordThatHasNotSeenIt)
{
    const struct {
        // Three cases: nullopt stands for no onboarding record at all, which shows no gem, unlike
        // a record that says the gem hasn't been seen.
        std::optional<bool> seen;
        bool gem;
    } rows[] = { { std::nullopt, false }, { false, true }, { true, false } };
    for (const auto &row : rows) {
        std::optional<Onboarding> record;
        if (row.seen) {
            record = Onboarding();
            record->textFormattingGem = *row.seen;
        }
        // Set before makeEditor, because the gem is checked as soon as the editor stands.
        UserStore::setOnboarding(record);
        // Each row builds in a new container. The window is its parent and frees it.
        container = new QWidget(&window);
        container->setGeometry(0, 0, 700, 420);
        container->show();
        makeEditor(document(QStringLiteral("text")));
        EXPECT_EQ(formatter->formattingButton()->gem() != nullptr, row.gem) << row.seen.value_or(-1);
        // The row's view goes before the next makeEditor puts another in its place.
        delete view.data();
    }
}

} // namespace
} // namespace orvanta::test
