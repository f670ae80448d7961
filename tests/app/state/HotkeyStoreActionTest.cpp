/*
 * Checks how key presses turn into commands under the two shortcut schemes, and how commands are
 * described as text. The key tests send a key through the fixture's focused window, which keeps a
 * clone of each event, and translate that clone. standardAction and gmailAction each apply one
 * fixed scheme, while fromEvent, hotkeyStrings and hoverText follow the user's preference, so
 * their tests sign in or switch the scheme first. The last test needs no window and looks at the
 * action values alone.
 */
#include "KeyFixture.h"

#include "support/QtPrinters.h"

#include "User/List.h"

namespace orvanta::test {
namespace {

using Kind = HotkeyStoreAction::Kind;
// Shown to the user as Ctrl: U with cmd and shift is displayed as Ctrl+Shift+U.
constexpr KeyModifier cmd = KeyModifier::command;
constexpr KeyModifier shift = KeyModifier::shift;
constexpr KeyModifier alt = KeyModifier::alt;

// One key press with the command each scheme must give for it, where nullopt means the scheme
// leaves that press unbound. Alt with a backslash, for example, is cycleRSBHeader in the standard
// scheme and toggleRightSideBar in the gmail one.
struct Binding {
    Key key;
    KeyModifiers modifiers;
    std::optional<Kind> standard;
    std::optional<Kind> gmail;
};

// Every binding of both schemes, and keys bound under one scheme only or
// under neither, pressed on the keyboard.
const Binding bindings[] = {
    { Key::u, { cmd }, Kind::unsubscribe, Kind::unsubscribe },
    { Key::frontSlash, { cmd }, Kind::hotkeyReference, Kind::hotkeyReference },
    { Key::left, {}, Kind::leftQuickSwipe, Kind::leftQuickSwipe },
    { Key::right, {}, Kind::rightQuickSwipe, Kind::rightQuickSwipe },
    { Key::return_, {}, Kind::archiveThread, std::nullopt },
    { Key::e, {}, std::nullopt, Kind::archiveThread },
    { Key::delete_, {}, Kind::deleteThread, std::nullopt },
    { Key::num3, { shift }, std::nullopt, Kind::deleteThread },
    { Key::extendedDelete, {}, Kind::deleteThread, Kind::deleteThread },
    { Key::i, { cmd }, Kind::inboxThread, Kind::inboxThread },
    { Key::u, { cmd, shift }, Kind::toggleReadStatus, std::nullopt },
    { Key::u, { shift }, std::nullopt, Kind::toggleReadStatus },
    { Key::r, { cmd }, Kind::reply, std::nullopt },
    { Key::r, {}, std::nullopt, Kind::reply },
    { Key::r, { cmd, shift }, Kind::replyAll, std::nullopt },
    { Key::a, {}, std::nullopt, Kind::replyAll },
    { Key::f, { cmd, shift }, Kind::forward, std::nullopt },
    { Key::f, {}, std::nullopt, Kind::forward },
    { Key::return_, { cmd }, Kind::send, Kind::send },
    { Key::return_, { cmd, alt }, Kind::alternativeSend, Kind::alternativeSend },
    { Key::return_, { cmd, shift }, Kind::sendLater, Kind::sendLater },
    { Key::frontSlash, {}, Kind::search, Kind::search },
    { Key::f, { cmd, alt }, Kind::search, Kind::search },
    { Key::escape, {}, Kind::discard, Kind::discard },
    { Key::z, { cmd }, Kind::undo, std::nullopt },
    { Key::z, {}, std::nullopt, Kind::undo },
    { Key::l, { cmd }, Kind::listPopover, std::nullopt },
    { Key::l, {}, std::nullopt, Kind::listPopover },
    { Key::n, { cmd }, Kind::newDraft, std::nullopt },
    { Key::c, {}, std::nullopt, Kind::newDraft },
    { Key::n, { cmd, shift }, Kind::newDraftWindow, std::nullopt },
    { Key::c, { shift }, std::nullopt, Kind::newDraftWindow },
    { Key::d, { cmd }, Kind::readLaterPopover, Kind::readLaterPopover },
    { Key::backSlash, { cmd }, Kind::toggleRightSideBar, Kind::toggleRightSideBar },
    { Key::backSlash, { alt }, Kind::cycleRSBHeader, Kind::toggleRightSideBar },
    { Key::backApostrophe, { alt }, Kind::toggleLeftSideBar, Kind::toggleLeftSideBar },
    { Key::num1, { cmd }, Kind::openAllMail, Kind::openAllMail },
    { Key::num2, { cmd }, Kind::openReadLater, Kind::openReadLater },
    { Key::num3, { cmd }, Kind::openStarred, Kind::openStarred },
    { Key::num4, { cmd }, Kind::openArchive, Kind::openArchive },
    { Key::num5, { cmd }, Kind::openTrash, Kind::openTrash },
    { Key::num6, { cmd }, Kind::openSent, Kind::openSent },
    { Key::num7, { cmd }, Kind::openSendLater, Kind::openSendLater },
    { Key::num8, { cmd }, Kind::openFollowUp, Kind::openFollowUp },
    { Key::num9, { cmd }, Kind::openDrafts, Kind::openDrafts },
    { Key::p, { cmd }, Kind::print, Kind::print },
    { Key::l, { cmd, shift }, Kind::toggleStar, std::nullopt },
    { Key::s, {}, std::nullopt, Kind::toggleStar },
    { Key::t, { cmd }, Kind::calendarInvite, Kind::calendarInvite },
    { Key::y, { cmd }, Kind::followUpReminder, Kind::followUpReminder },
    { Key::c, { cmd, shift }, Kind::cc, Kind::cc },
    { Key::b, { cmd, shift }, Kind::bcc, Kind::bcc },
    // Bound under neither scheme.
    { Key::u, {}, std::nullopt, std::nullopt },
    { Key::w, { cmd }, std::nullopt, std::nullopt },
    { Key::num0, { cmd }, std::nullopt, std::nullopt },
    { Key::return_, { alt }, std::nullopt, std::nullopt },
    { Key::up, { cmd }, std::nullopt, std::nullopt },
    { Key::o, { cmd, shift }, std::nullopt, std::nullopt },
};

using HotkeyStoreActionTest = KeyFixture;

// Both translators get the same delivered event, so the nullopt entries also prove that no binding
// leaks from one scheme into the other: a plain E must give archiveThread under gmail and nothing
// under standard.
TEST_F(HotkeyStoreActionTest, BothTablesTranslateKeyEvents)
{
    for (const Binding &b : bindings) {
        SCOPED_TRACE(Hotkey(b.key, b.modifiers).displayString().toStdString());
        // The reference points into the recorder's list and is valid only until the next press
        // clears it, so both translations are made within the same pass.
        const QKeyEvent &event = press(b.key, b.modifiers);
        const auto standard = HotkeyStoreAction::standardAction(event);
        const auto gmail = HotkeyStoreAction::gmailAction(event);
        // Reduces the action to its kind while keeping "no action" as nullopt, so unbound presses
        // compare directly with the table.
        EXPECT_EQ(standard ? std::optional(standard->kind()) : std::nullopt, b.standard);
        EXPECT_EQ(gmail ? std::optional(gmail->kind()) : std::nullopt, b.gmail);
    }
}

// The preference is looked up at each translation, so a switch takes effect with the very next key
// and needs no new sign-in.
TEST_F(HotkeyStoreActionTest, TheUsersSchemeIsReadOnEveryKey)
{
    // The raw value of the standard scheme is "default", which differs from the name of its
    // enumerator.
    signInWithScheme("default");
    EXPECT_EQ(commandOf(Key::return_), Kind::archiveThread);
    EXPECT_EQ(commandOf(Key::e), std::nullopt);
    // Ctrl stands where the other platform's Control was: ignored.
    EXPECT_EQ(commandOf(Key::return_, { cmd }), Kind::send);

    switchScheme(HotkeyPreference::gmail);
    EXPECT_EQ(commandOf(Key::e), Kind::archiveThread);
    EXPECT_EQ(commandOf(Key::num3, { shift }), Kind::deleteThread);
    EXPECT_EQ(commandOf(Key::delete_), std::nullopt);
    EXPECT_EQ(commandOf(Key::backSlash, { alt }, Qt::MetaModifier), Kind::toggleRightSideBar);

    switchScheme(HotkeyPreference::standard);
    EXPECT_EQ(commandOf(Key::e), std::nullopt);
}

TEST_F(HotkeyStoreActionTest, WithoutASignedInUserTheStandardSchemeHolds)
{
    // SetUp shows the window but signs nobody in, so there is no user's preference to read here.
    // Return archives under the standard scheme only, which tells the two apart.
    EXPECT_EQ(commandOf(Key::return_), Kind::archiveThread);
}

TEST_F(HotkeyStoreActionTest, HeldKeysAreTranslatedOnEveryRepeat)
{
    // press() can't be used here, because it clears the list for each key and expects exactly one
    // event, while this test has to gather three.
    recorder.presses.clear();
    // Pass 0 is the first press of the key; passes 1 and 2 are sent as auto-repeats.
    for (int repeat = 0; repeat < 3; ++repeat)
        pressKey(&recorder, Key::right, {}, {}, repeat > 0);
    ASSERT_EQ(recorder.presses.size(), 3u);
    EXPECT_TRUE(recorder.presses.back()->isAutoRepeat());
    // The repeat flag must not affect the translation, so the first press and both repeats give
    // the same command.
    for (const auto &event : recorder.presses)
        EXPECT_EQ(HotkeyStoreAction::fromEvent(*event)->kind(), Kind::rightQuickSwipe);
}

TEST_F(HotkeyStoreActionTest, ShownShortcutsFollowTheScheme)
{
    const struct {
        Kind kind;
        QStringList standard;
        QStringList gmail;
    } cases[] = {
        { Kind::toggleReadStatus, { QStringLiteral("Ctrl+Shift+U") }, { QStringLiteral("Shift+U") } },
        { Kind::deleteThread, { QString::fromUtf16(u"\u232B"), QStringLiteral("del") },
            { QStringLiteral("Shift+3"), QStringLiteral("del") } },
        { Kind::search, { QStringLiteral("/"), QStringLiteral("Ctrl+Alt+F") },
            { QStringLiteral("/"), QStringLiteral("Ctrl+Alt+F") } },
        { Kind::toggleRightSideBar, { QStringLiteral("Ctrl+\\") },
            { QStringLiteral("Ctrl+\\"), QStringLiteral("Alt+\\") } },
        { Kind::cycleRSBHeader, { QStringLiteral("Alt+\\") }, {} },
        { Kind::alternativeSend, { QString::fromUtf16(u"Ctrl+Alt+\u21B5") },
            { QString::fromUtf16(u"Ctrl+Alt+\u21B5") } },
        { Kind::openTrash, { QStringLiteral("Ctrl+5") }, { QStringLiteral("Ctrl+5") } },
        { Kind::toggleStar, { QStringLiteral("Ctrl+Shift+L") }, { QStringLiteral("S") } },
        // Bound, but shown nowhere.
        { Kind::calendarInvite, {}, {} },
        { Kind::selectTabAbove, {}, {} },
        { Kind::openTemplates, {}, {} },
    };
    signInWithScheme("default");
    // The kind's number is printed on failure, as the loop gives no other hint of which case
    // broke.
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyStoreAction(c.kind).hotkeyStrings(), c.standard) << static_cast<int>(c.kind);
    // The same cases run again after the switch, so the strings have to be worked out from the
    // current preference at each call.
    switchScheme(HotkeyPreference::gmail);
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyStoreAction(c.kind).hotkeyStrings(), c.gmail) << static_cast<int>(c.kind);
    // Actions that carry a chosen list or date have no key of their own, so they show no shortcut.
    EXPECT_TRUE(HotkeyStoreAction::listSelected(std::make_shared<List>()).hotkeyStrings().isEmpty());
    EXPECT_TRUE(HotkeyStoreAction::readLaterDateSelected(utc(2024, 1, 2, 9, 0, 0)).hotkeyStrings().isEmpty());
}

// Hover text is the title followed by the shown shortcuts in brackets, joined with "or" when there
// are two. With the scheme on gmail, archiveThread has the one string E and gives "Archive (E)".
TEST_F(HotkeyStoreActionTest, HoverTextNamesTheCommandAndItsShortcuts)
{
    signInWithScheme("gmail");
    EXPECT_EQ(HotkeyStoreAction(Kind::archiveThread).hoverText(), QStringLiteral("Archive (E)"));
    EXPECT_EQ(
        HotkeyStoreAction(Kind::toggleRightSideBar).hoverText(), QStringLiteral("Open Sidebar (Ctrl+\\ or Alt+\\)"));
    // A command that shows no shortcut gets an entirely empty text, not a title with empty
    // brackets.
    EXPECT_EQ(HotkeyStoreAction(Kind::openTemplates).hoverText(), QString());
    switchScheme(HotkeyPreference::standard);
    // The text follows the switch too: under gmail the first shortcut for this command would be
    // Shift+3.
    EXPECT_EQ(HotkeyStoreAction(Kind::deleteThread).hoverText(), QString::fromUtf16(u"Delete (\u232B or del)"));
}

TEST(HotkeyStoreActionValues, MovesThreadAndTitles)
{
    // Walks the kinds by number, which relies on their values running from 0 to kindCount - 1
    // without gaps. A new kind is thus covered automatically, and fails here if it moves a thread
    // but is missing from the condition below.
    for (int index = 0; index < HotkeyStoreAction::kindCount; ++index) {
        const auto kind = static_cast<Kind>(index);
        // These two kinds carry a payload and are made by their own factory functions, so they are
        // checked separately after the loop.
        if (kind == Kind::listSelected || kind == Kind::readLaterDateSelected)
            continue;
        // Undo counts as moving a thread, just as archiving, deleting and returning to the inbox
        // do.
        const bool moves = kind == Kind::archiveThread || kind == Kind::deleteThread || kind == Kind::inboxThread
            || kind == Kind::undo;
        EXPECT_EQ(HotkeyStoreAction(kind).movesThread(), moves) << index;
    }
    const auto list = std::make_shared<List>(QStringLiteral("Work"));
    const HotkeyStoreAction selected = HotkeyStoreAction::listSelected(list);
    EXPECT_FALSE(selected.movesThread());
    // Compares shared pointers, so the action must hand back the very same List object and not an
    // equal copy.
    EXPECT_EQ(selected.list(), list);
    // The title stays empty although the list is named Work: the list's name is not used in its
    // place.
    EXPECT_TRUE(selected.title().isEmpty());
    EXPECT_FALSE(HotkeyStoreAction::readLaterDateSelected(utc(2024, 1, 2, 9, 0, 0)).movesThread());

    EXPECT_EQ(HotkeyStoreAction(Kind::newDraftWindow).title(), QStringLiteral("Compose"));
    EXPECT_EQ(HotkeyStoreAction(Kind::openFollowUp).title(), QStringLiteral("Open Follow Ups"));
    EXPECT_EQ(HotkeyStoreAction(Kind::toggleLeftSideBar).title(), QStringLiteral("Toggle LeftSidebar"));
    // A kind without a title yields an empty string, so callers have to allow for that.
    EXPECT_TRUE(HotkeyStoreAction(Kind::saveTemplate).title().isEmpty());
}

} // namespace
} // namespace orvanta::test
