// The recipients header's keys inside a composer: Ctrl+Shift+O for the
// templates, the user's Cc and Bcc shortcuts, keys that pass, Tab from the
// subject into the body, and dividers that do not move.
#include "app/compose/ComposeServiceFixture.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/MessageWebView.h"
#include "controls/TokenField.h"
#include "state/HotkeyStore.h"

#include "Observables/DisposeBag.h"

#include "support/Wait.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitterHandle>
#include <QTest>

namespace orvanta::test {
namespace {

// Over the service double: Ctrl+Shift+O opens the template chooser, whose
// templates come from the service, on loopback.
class RecipientsKeysTest : public ComposeServiceFixture {
protected:
    // The composer is loaded and its window made active before the keys are sent, because focus,
    // and with it the target of a key, needs an active window. The subscription lives in bag, so
    // it lasts as long as the fixture object.
    void SetUp() override
    {
        ComposeServiceFixture::SetUp();
        makeComposer();
        // With these recipients the header comes up folded. The Cc test asserts that first, and
        // the other tests click the summary button to open the rows.
        composer->load(headerDraft({ QStringLiteral("Ann <ann@x.example>") }, {}, {}, QStringLiteral("t1")), false);
        showActive(&window);
        bag.insert(HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { commands.push_back(action.kind()); }));
    }
    // The editor's widget that takes the keys, once the engine has made it.
    QWidget *bodyKeys()
    {
        // The view has no focus proxy until the engine has made its inner widget, so this polls
        // for one. ASSERT cannot be used in a function that returns a value, so a timeout is
        // recorded here and callers assert on the returned pointer.
        EXPECT_TRUE(waitFor([&] { return composer->webView() && composer->webView()->focusProxy(); }));
        return composer->webView() ? composer->webView()->focusProxy() : nullptr;
    }
    // The bus delivers on a later turn of the main thread.
    std::vector<HotkeyStoreAction::Kind> deliveredCommands()
    {
        settle();
        return commands;
    }

    DisposeBag bag;
    // Kinds in order of arrival, never cleared within a test, so expected counts add up from step
    // to step.
    std::vector<HotkeyStoreAction::Kind> commands;
};

TEST_F(RecipientsKeysTest, CtrlShiftOAsksForTheTemplatesOnceFromAnyViewOfTheWindow)
{
    using Kind = HotkeyStoreAction::Kind;
    // The first press starts in the body, outside the header, with the header still folded.
    QWidget *body = bodyKeys();
    ASSERT_TRUE(body);
    body->setFocus();
    pressKey(body, Key::o, { KeyModifier::command, KeyModifier::shift });
    EXPECT_EQ(deliveredCommands(), std::vector<Kind> { Kind::openTemplates });

    // Opens the folded header so that the subject field is there to take focus.
    click(header->summaryButton());
    header->subjectTextField()->setFocus();
    // Kept to show that the shortcut leaves no letter in the field.
    const QString subject = header->subjectTextField()->text();
    pressKey(header->subjectTextField(), Key::o, { KeyModifier::command, KeyModifier::shift });
    EXPECT_EQ(deliveredCommands(), (std::vector<Kind> { Kind::openTemplates, Kind::openTemplates }));
    EXPECT_EQ(header->subjectTextField()->text(), subject);
    // Through the path where shortcuts are looked up first.
    QTest::keyClick(header->subjectTextField(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    // Two commands came before this press, so three means it was sent once and not a second time
    // by the field's own key handling.
    EXPECT_EQ(deliveredCommands().size(), 3u);

    // Other modifiers pass the header.
    for (KeyModifiers modifiers : { KeyModifiers { KeyModifier::command },
             KeyModifiers { KeyModifier::command, KeyModifier::alt, KeyModifier::shift } }) {
        // The event is built by hand so the header can be asked directly and its answer read:
        // false means it did not take the key. The press below then sends the same chord by the
        // usual route.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_O, qtModifiers(modifiers), scanCodeOf(Key::o), 0, 0);
        EXPECT_FALSE(header->performKeyEquivalent(&press));
        pressKey(header->subjectTextField(), Key::o, modifiers);
    }
    // Still the three from before: neither Ctrl+O nor Ctrl+Alt+Shift+O added a command.
    EXPECT_EQ(deliveredCommands().size(), 3u);
}

TEST_F(RecipientsKeysTest, TheCcShortcutOpensAFoldedHeadersCcRowAndFocusesIt)
{
    // Without a folded header at the start, the expanded check below would prove nothing.
    ASSERT_FALSE(header->expanded());
    QWidget *body = bodyKeys();
    ASSERT_TRUE(body);
    body->setFocus();
    pressKey(body, Key::c, { KeyModifier::command, KeyModifier::shift });
    settle();
    EXPECT_TRUE(header->expanded());
    EXPECT_TRUE(header->ccPane()->isVisible());
    // The button that offers Cc takes no room once its row is open.
    EXPECT_EQ(header->ccButton()->width(), 0);
    EXPECT_TRUE(header->ccTokenField()->hasFocus());
    // Consumed: the bus hears nothing of it.
    EXPECT_TRUE(deliveredCommands().empty());

    // Pressed from inside the Cc field this time: the focus must move on to Bcc, and the empty
    // typed text shows that no "b" was entered on the way.
    pressKey(header->ccTokenField(), Key::b, { KeyModifier::command, KeyModifier::shift });
    EXPECT_TRUE(header->bccPane()->isVisible());
    EXPECT_TRUE(header->bccTokenField()->hasFocus());
    EXPECT_TRUE(header->ccTokenField()->typedText().isEmpty());
}

TEST_F(RecipientsKeysTest, PlainLettersTypeAsUsualUnderTheSingleKeyScheme)
{
    // The account's hotkeys preference is what selects the scheme, so it is signed in before any
    // key is pressed.
    signIn(R"({"id": "u1", "email": "dana@example.com", "preferences": {"hotkeys": "gmail"},
        "accounts": [{"id": "a1", "email": "dana@one.example", "type": "google"}]})");
    click(header->summaryButton());
    header->subjectTextField()->setFocus();
    header->subjectTextField()->clear();
    // The letters of the three shortcuts above, now without modifiers: each must end up as text,
    // giving "cbo".
    for (Key key : { Key::c, Key::b, Key::o })
        pressKey(header->subjectTextField(), key);
    EXPECT_EQ(header->subjectTextField()->text(), QStringLiteral("cbo"));
    EXPECT_TRUE(header->expanded());
    // A "b" taken as a command would have opened this row.
    EXPECT_FALSE(header->bccPane()->isVisible());
}

TEST_F(RecipientsKeysTest, TabInTheSubjectGoesIntoTheBody)
{
    // Tab can only land in the body once the engine's widget exists, so wait for it first.
    ASSERT_TRUE(bodyKeys());
    click(header->summaryButton());
    header->subjectTextField()->setFocus();
    pressKey(header->subjectTextField(), Key::tab);
    // hasFocus() follows the focus proxy, so it is true for the view when the engine's inner
    // widget holds the focus.
    EXPECT_TRUE(composer->webView()->hasFocus());
    EXPECT_EQ(
        composer->webViewContainer()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly), composer->webView());

    // Other editing keys stay the field's own.
    header->subjectTextField()->setFocus();
    header->subjectTextField()->setText(QStringLiteral("ab"));
    // setText leaves the cursor at 2, behind "ab". This key removes the "b" before it, and Left
    // then steps from 1 to 0.
    pressKey(header->subjectTextField(), Key::delete_);
    pressKey(header->subjectTextField(), Key::left);
    EXPECT_EQ(header->subjectTextField()->text(), QStringLiteral("a"));
    EXPECT_EQ(header->subjectTextField()->cursorPosition(), 0);
    // Tab elsewhere is not the header's.
    header->toTokenField()->setFocus();
    // Asked directly, so the answer can be read: false leaves the command to the field.
    EXPECT_FALSE(header->doCommandBySelector(header->toTokenField(), DraftRecipientsView::TextCommand::insertTab));
}

TEST_F(RecipientsKeysTest, TabFromAHeaderOutsideAComposerStillEndsTheSubjectsEditing)
{
    QWidget other;
    other.resize(600, 300);
    DraftRecipientsView *alone = createHeader(&other);
    // A plain field that the usual Tab order could reach. It must stay without focus, so the
    // subject gives up its focus without passing it on.
    auto *next = new QLineEdit(&other);
    next->move(0, 250);
    showActive(&other);
    alone->subjectTextField()->setFocus();
    pressKey(alone->subjectTextField(), Key::tab);
    EXPECT_FALSE(alone->subjectTextField()->hasFocus());
    EXPECT_FALSE(next->hasFocus());
}

TEST_F(RecipientsKeysTest, DraggingOnADividerMovesNoRow)
{
    click(header->summaryButton());
    settle();
    std::vector<QRect> before;
    // Every row is recorded, hidden ones included, since moving one divider could also shift rows
    // further away.
    for (int index = 0; index < header->count(); ++index)
        before.push_back(header->widget(index)->geometry());
    const int toRow = header->indexOf(header->toPane());
    // The boundary between the From and To rows.
    const QPoint boundary(header->width() / 2, header->toPane()->geometry().top());
    // A splitter's handle at an index lies just before the widget at that index, so this one is
    // between From and To.
    QSplitterHandle *handle = header->handle(toRow);
    EXPECT_FALSE(handle->isEnabled());
    // The drag is tried twice, 40 pixels down each time: first on the header at the boundary, then
    // on the handle itself.
    QTest::mousePress(header, Qt::LeftButton, {}, boundary);
    QTest::mouseMove(header, boundary + QPoint(0, 40));
    QTest::mouseRelease(header, Qt::LeftButton, {}, boundary + QPoint(0, 40));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(0, 40));
    settle();
    for (int index = 0; index < header->count(); ++index)
        EXPECT_EQ(header->widget(index)->geometry(), before[size_t(index)]) << index;
    EXPECT_FALSE(header->isDragging());
}

} // namespace
} // namespace orvanta::test
