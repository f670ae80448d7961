// The link editor alone: what a typed text becomes, the field of an existing
// link, Escape.
#include "popovers/HyperlinkViewController.h"

#include "controls/Button.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace orvanta::test {
namespace {

// Tests the link editor with no page behind it: a recording delegate takes the place of the
// receiver, so a test can tell a missing call from one with an unexpected address. The rules test
// presses OK on a bare editor for a table of texts. The panel tests open the editor in a pop-over
// window under a virtual clock, which must be advanced before the opening or closing can finish.
struct LinkRecorder : HyperlinkViewControllerDelegate {
    void hyperlinkEntered(const QString &address) override { entered.append(address); }
    void hyperlinkRemoved() override { ++removed; }
    QStringList entered;
    int removed = 0;
};

TEST(LinkEditorRules, TypedTextBecomesAnAddressByTheFirstRuleThatMatches)
{
    const QString longText(100000, QLatin1Char('x'));
    const QString rightToLeft = QStringLiteral("\u05D0\u05D1\u05D2.example");
    const struct {
        QString typed;
        QString address;
    } rows[] = {
        { QStringLiteral("dana@example.org"), QStringLiteral("mailto:dana@example.org") },
        { QStringLiteral("mailto:dana@example.org"), QStringLiteral("mailto:dana@example.org") },
        { QStringLiteral("tel:+15551234"), QStringLiteral("tel:+15551234") },
        { QStringLiteral("TEL:+15551234"), QStringLiteral("http://TEL:+15551234") },
        { QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/a") },
        { QStringLiteral("http://example.org"), QStringLiteral("http://example.org") },
        { QStringLiteral("HTTP://example.org"), QStringLiteral("http://HTTP://example.org") },
        { QStringLiteral("http://"), QStringLiteral("http://http://") },
        { QStringLiteral("https://"), QStringLiteral("https://") },
        { QStringLiteral(" example.org"), QStringLiteral("http:// example.org") },
        { QStringLiteral("example.org "), QStringLiteral("http://example.org ") },
        { QString(), QStringLiteral("http://") },
        { QStringLiteral("JAVASCRIPT:x"), QStringLiteral("http://JAVASCRIPT:x") },
        { QStringLiteral("javascript:alert(1)"), QStringLiteral("http://javascript:alert(1)") },
        { rightToLeft, QStringLiteral("http://") + rightToLeft },
        { longText, QStringLiteral("http://") + longText },
    };
    for (const auto &row : rows) {
        // Declared before the editor that points to it, so it is destroyed after it. A new
        // recorder for each row makes the size of 1 mean one call per press.
        LinkRecorder recorder;
        HyperlinkViewController editor;
        editor.setDelegate(&recorder);
        editor.textField()->setText(row.typed);
        editor.okButtonPressed();
        ASSERT_EQ(recorder.entered.size(), 1) << row.typed.left(40).toStdString();
        // Compared inside EXPECT_TRUE with shortened messages, as EXPECT_EQ would print the row of
        // 100000 characters in full on failure.
        EXPECT_TRUE(recorder.entered.first() == row.address)
            << row.typed.left(40).toStdString() << " gave " << recorder.entered.first().left(60).toStdString();
    }
}

class LinkEditorPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(500, 300);
        // The window has to be active for the field to gain the focus that open() waits for.
        showActive(&window);
    }
    HyperlinkViewController *open(const QString &url)
    {
        auto *editor = new HyperlinkViewController;
        editor->setUrl(url);
        editor->setDelegate(&recorder);
        popover = std::make_unique<PopoverWindowController>(editor, true, 2.0, false);
        popover->showRelativeTo(QRect(10, 10, 400, HyperlinkViewController::height), &window, &window);
        editor->viewDidAppear();
        clock.advance(0.3);
        // An EXPECT and not an ASSERT, because the fatal macros return without a value and don't
        // compile in a function that returns one.
        EXPECT_TRUE(waitFor([&] { return editor->textField()->hasFocus(); }));
        return editor;
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    LinkRecorder recorder;
    // The last member, so it is destroyed first, while the window and the recorder it was opened
    // with still stand.
    std::unique_ptr<PopoverWindowController> popover;
};

TEST_F(LinkEditorPanelTest, AnExistingLinkFillsTheFieldAndWidensRemoveAndReturnConfirmsIt)
{
    HyperlinkViewController *editor = open(QStringLiteral("mailto:dana@example.org"));
    EXPECT_EQ(editor->textField()->text(), QStringLiteral("mailto:dana@example.org"));
    EXPECT_EQ(editor->removeButton()->width(), HyperlinkViewController::removeButtonWidth);
    pressKey(editor->textField(), Key::return_);
    // The text already starts with mailto:, so confirming it adds no second prefix.
    EXPECT_EQ(recorder.entered, QStringList { QStringLiteral("mailto:dana@example.org") });
    // The delegate closes it, not the editor.
    EXPECT_TRUE(popover->isShown());
    click(editor->removeButton());
    EXPECT_EQ(recorder.removed, 1);
}

TEST_F(LinkEditorPanelTest, ANewLinkHasAnEmptyFieldAndNoRemoveButton)
{
    HyperlinkViewController *editor = open(QString());
    EXPECT_TRUE(editor->textField()->text().isEmpty());
    // No button means a width of 0: removeButton() still returns the widget.
    EXPECT_EQ(editor->removeButton()->width(), 0);
}

TEST_F(LinkEditorPanelTest, EscapeClosesThePanelWithoutAWordToTheDelegate)
{
    HyperlinkViewController *editor = open(QStringLiteral("https://example.org/"));
    pressKey(editor->textField(), Key::escape);
    // The closing runs on the virtual clock, and the extra 0.1 takes it past its end; without this
    // step the panel would stay shown.
    clock.advance(PopoverWindowController::closeSeconds + 0.1);
    EXPECT_TRUE(waitFor([&] { return !popover->isShown(); }));
    EXPECT_TRUE(recorder.entered.isEmpty());
    EXPECT_EQ(recorder.removed, 0);
}

} // namespace
} // namespace orvanta::test
