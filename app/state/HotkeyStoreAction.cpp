/*
 * Turns key presses into commands and tells which keys and titles to show for a command. A press
 * becomes a Hotkey, whose key and modifiers pick a slot in an index built once from the table of
 * the active scheme; an empty slot means no command. The way back, from command to keys, doesn't
 * read those tables: standardHotkeys() and gmailHotkeys() spell the keys out, so a changed binding
 * has to be made in both places. The scheme is read from the preferences on each call that depends
 * on it and is not kept.
 */
#include "state/HotkeyStoreAction.h"

#include "User/PreferenceSettings.h"
#include "User/Preferences.h"
#include "kit/Key.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace orvanta {

namespace {

using K = HotkeyStoreAction::Kind;
// The modifier that the shortcuts guide writes as Ctrl.
constexpr KeyModifier cmd = KeyModifier::command;
constexpr KeyModifier shift = KeyModifier::shift;
constexpr KeyModifier alt = KeyModifier::alt;

// One row of a scheme's table: pressing exactly this key with exactly this set of modifiers gives
// this kind. Several rows may share a kind, as the two delete keys do, but a hotkey leads to one
// kind only.
struct Binding {
    Hotkey hotkey;
    K kind;
};

// No hotkey occurs twice in a table.
const std::array<Binding, 41> &standardTable()
{
    // Built on the first call and shared from then on. The row count is part of the type here and
    // in the return type, so adding or removing a row means changing both numbers.
    static const std::array<Binding, 41> table { {
        { Hotkey(cmd, Key::u), K::unsubscribe },
        { Hotkey(cmd, Key::frontSlash), K::hotkeyReference },
        { Hotkey(Key::left), K::leftQuickSwipe },
        { Hotkey(Key::right), K::rightQuickSwipe },
        { Hotkey(Key::return_), K::archiveThread },
        { Hotkey(Key::delete_), K::deleteThread },
        { Hotkey(Key::extendedDelete), K::deleteThread },
        { Hotkey(cmd, Key::i), K::inboxThread },
        { Hotkey(Key::u, { cmd, shift }), K::toggleReadStatus },
        { Hotkey(cmd, Key::r), K::reply },
        { Hotkey(Key::r, { cmd, shift }), K::replyAll },
        { Hotkey(Key::f, { cmd, shift }), K::forward },
        { Hotkey(cmd, Key::return_), K::send },
        { Hotkey(Key::return_, { cmd, alt }), K::alternativeSend },
        { Hotkey(Key::return_, { cmd, shift }), K::sendLater },
        { Hotkey(Key::frontSlash), K::search },
        { Hotkey(Key::f, { cmd, alt }), K::search },
        { Hotkey(Key::escape), K::discard },
        { Hotkey(cmd, Key::z), K::undo },
        { Hotkey(cmd, Key::l), K::listPopover },
        { Hotkey(cmd, Key::n), K::newDraft },
        { Hotkey(Key::n, { cmd, shift }), K::newDraftWindow },
        { Hotkey(cmd, Key::d), K::readLaterPopover },
        { Hotkey(cmd, Key::backSlash), K::toggleRightSideBar },
        { Hotkey(alt, Key::backSlash), K::cycleRSBHeader },
        { Hotkey(alt, Key::backApostrophe), K::toggleLeftSideBar },
        { Hotkey(cmd, Key::num1), K::openAllMail },
        { Hotkey(cmd, Key::num2), K::openReadLater },
        { Hotkey(cmd, Key::num3), K::openStarred },
        { Hotkey(cmd, Key::num4), K::openArchive },
        { Hotkey(cmd, Key::num5), K::openTrash },
        { Hotkey(cmd, Key::num6), K::openSent },
        { Hotkey(cmd, Key::num7), K::openSendLater },
        { Hotkey(cmd, Key::num8), K::openFollowUp },
        { Hotkey(cmd, Key::num9), K::openDrafts },
        { Hotkey(cmd, Key::p), K::print },
        { Hotkey(Key::l, { cmd, shift }), K::toggleStar },
        { Hotkey(cmd, Key::t), K::calendarInvite },
        { Hotkey(cmd, Key::y), K::followUpReminder },
        { Hotkey(Key::c, { cmd, shift }), K::cc },
        { Hotkey(Key::b, { cmd, shift }), K::bcc },
    } };
    return table;
}

const std::array<Binding, 41> &gmailTable()
{
    static const std::array<Binding, 41> table { {
        { Hotkey(cmd, Key::u), K::unsubscribe },
        { Hotkey(cmd, Key::frontSlash), K::hotkeyReference },
        { Hotkey(Key::left), K::leftQuickSwipe },
        { Hotkey(Key::right), K::rightQuickSwipe },
        { Hotkey(Key::e), K::archiveThread },
        { Hotkey(shift, Key::num3), K::deleteThread },
        { Hotkey(Key::extendedDelete), K::deleteThread },
        { Hotkey(cmd, Key::i), K::inboxThread },
        { Hotkey(shift, Key::u), K::toggleReadStatus },
        { Hotkey(Key::r), K::reply },
        { Hotkey(Key::a), K::replyAll },
        { Hotkey(Key::f), K::forward },
        { Hotkey(cmd, Key::return_), K::send },
        { Hotkey(Key::return_, { cmd, alt }), K::alternativeSend },
        { Hotkey(Key::return_, { cmd, shift }), K::sendLater },
        { Hotkey(Key::frontSlash), K::search },
        { Hotkey(Key::f, { cmd, alt }), K::search },
        { Hotkey(Key::escape), K::discard },
        { Hotkey(Key::z), K::undo },
        { Hotkey(Key::l), K::listPopover },
        { Hotkey(Key::c), K::newDraft },
        { Hotkey(shift, Key::c), K::newDraftWindow },
        { Hotkey(cmd, Key::d), K::readLaterPopover },
        { Hotkey(cmd, Key::backSlash), K::toggleRightSideBar },
        { Hotkey(alt, Key::backSlash), K::toggleRightSideBar },
        { Hotkey(alt, Key::backApostrophe), K::toggleLeftSideBar },
        { Hotkey(cmd, Key::num1), K::openAllMail },
        { Hotkey(cmd, Key::num2), K::openReadLater },
        { Hotkey(cmd, Key::num3), K::openStarred },
        { Hotkey(cmd, Key::num4), K::openArchive },
        { Hotkey(cmd, Key::num5), K::openTrash },
        { Hotkey(cmd, Key::num6), K::openSent },
        { Hotkey(cmd, Key::num7), K::openSendLater },
        { Hotkey(cmd, Key::num8), K::openFollowUp },
        { Hotkey(cmd, Key::num9), K::openDrafts },
        { Hotkey(cmd, Key::p), K::print },
        { Hotkey(cmd, Key::t), K::calendarInvite },
        { Hotkey(Key::s), K::toggleStar },
        { Hotkey(cmd, Key::y), K::followUpReminder },
        { Hotkey(Key::c, { cmd, shift }), K::cc },
        { Hotkey(Key::b, { cmd, shift }), K::bcc },
    } };
    return table;
}

// A table's bindings indexed by key value and modifier set, so that a press
// costs one read: the scheme is looked up on every key event. Key values are
// sparse (the keys' virtual codes), so the index spans the largest of them.
constexpr std::size_t modifierSets = 8;
using BindingIndex = std::vector<std::optional<K>>;

// Gives every key a run of eight neighbouring slots, one for each modifier set. A key of value 10
// with modifier bits 3 lands in slot 10 * 8 + 3 = 83. The bits must stay below modifierSets: a
// value of 8 would land in the first slot of the next key, so a fourth modifier flag means raising
// that constant.
std::size_t slotOf(const Hotkey &hotkey)
{
    return std::size_t(hotkey.key) * modifierSets + hotkey.modifiers.bits();
}

// Spreads a table out into a flat vector with one slot for each pair of key and modifier set;
// slots without a binding stay empty.
BindingIndex indexOf(std::span<const Binding> table)
{
    // Taken over all known keys and not just the bound ones, so that a press of an unbound key
    // also falls inside the index.
    std::size_t largest = 0;
    for (int index = 0; index < keyCount; ++index)
        largest = std::max(largest, std::size_t(allKeys()[index]));
    // The added one makes room for the largest key itself. With a largest value of 20 there are 21
    // * 8 = 168 slots, and that key's last one is 20 * 8 + 7 = 167.
    BindingIndex index((largest + 1) * modifierSets);
    for (const Binding &binding : table) {
        // The first row for a hotkey wins; a later row with the same hotkey would be passed over
        // without notice.
        std::optional<K> &slot = index[slotOf(binding.hotkey)];
        if (!slot)
            slot = binding.kind;
    }
    return index;
}

std::optional<HotkeyStoreAction> lookUp(const BindingIndex &index, const Hotkey &hotkey)
{
    // The bounds test has to come first, since operator[] doesn't check: a hotkey whose key value
    // lies above the largest known key is answered with none instead of a read past the end.
    const std::size_t slot = slotOf(hotkey);
    if (slot >= index.size() || !index[slot])
        return std::nullopt;
    return HotkeyStoreAction(*index[slot]);
}

// Any preference other than gmail counts as the standard scheme.
bool gmailScheme()
{
    return Preferences::sharedPreferences()->settings().hotkeyPreference == HotkeyPreference::gmail;
}

} // namespace

// Not explicit, so a bare Kind can be passed where an action is expected. The list stays null and
// the date invalid, even when the kind given is listSelected or readLaterDateSelected.
HotkeyStoreAction::HotkeyStoreAction(Kind kind)
    : m_kind(kind)
{
}

// Shares ownership of the list, which thus lives at least as long as any copy of the action. A
// null list is taken as it is, so a receiver can't infer from the kind alone that there is one.
HotkeyStoreAction HotkeyStoreAction::listSelected(std::shared_ptr<List> list)
{
    HotkeyStoreAction action(Kind::listSelected);
    action.m_list = std::move(list);
    return action;
}

// The date is copied in unchecked; an invalid one stays invalid.
HotkeyStoreAction HotkeyStoreAction::readLaterDateSelected(const QDateTime &date)
{
    HotkeyStoreAction action(Kind::readLaterDateSelected);
    action.m_date = date;
    return action;
}

// Picks the table only; the overload it calls does the conversion and the lookup.
std::optional<HotkeyStoreAction> HotkeyStoreAction::fromEvent(const QKeyEvent &event)
{
    return gmailScheme() ? gmailAction(event) : standardAction(event);
}

std::optional<HotkeyStoreAction> HotkeyStoreAction::standardAction(const QKeyEvent &event)
{
    // An event that can't be expressed as a Hotkey gives no command and never reaches the table.
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    return hotkey ? standardAction(*hotkey) : std::nullopt;
}

std::optional<HotkeyStoreAction> HotkeyStoreAction::gmailAction(const QKeyEvent &event)
{
    // Same path as standardAction(), ending in the gmail index.
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    return hotkey ? gmailAction(*hotkey) : std::nullopt;
}

std::optional<HotkeyStoreAction> HotkeyStoreAction::standardAction(const Hotkey &hotkey)
{
    // The index is built on the first lookup, and the language makes that initialization safe
    // across threads. Later calls only read it.
    static const BindingIndex index = indexOf(standardTable());
    return lookUp(index, hotkey);
}

std::optional<HotkeyStoreAction> HotkeyStoreAction::gmailAction(const Hotkey &hotkey)
{
    // A separate index for this scheme, so switching schemes rebuilds nothing.
    static const BindingIndex index = indexOf(gmailTable());
    return lookUp(index, hotkey);
}

// The titles are fixed English texts and don't depend on the scheme. Some differ from the name of
// the kind, and newDraft and newDraftWindow share one, so a title can't serve to identify a
// command.
QString HotkeyStoreAction::title() const
{
    switch (m_kind) {
    case K::archiveThread:
        return QStringLiteral("Archive");
    case K::deleteThread:
        return QStringLiteral("Delete");
    case K::inboxThread:
        return QStringLiteral("Inbox");
    case K::toggleReadStatus:
        return QStringLiteral("Mark Read/Unread");
    case K::reply:
        return QStringLiteral("Reply");
    case K::replyAll:
        return QStringLiteral("Reply All");
    case K::forward:
        return QStringLiteral("Forward");
    case K::cc:
        return QStringLiteral("CC");
    case K::bcc:
        return QStringLiteral("BCC");
    case K::send:
        return QStringLiteral("Send");
    case K::alternativeSend:
        return QStringLiteral("Toggle Send and Archive");
    case K::sendLater:
        return QStringLiteral("Send Later");
    case K::discard:
        return QStringLiteral("Discard");
    case K::search:
        return QStringLiteral("Search");
    case K::listPopover:
        return QStringLiteral("Move to List");
    case K::readLaterPopover:
        return QStringLiteral("Read Later");
    case K::newDraft:
    case K::newDraftWindow:
        return QStringLiteral("Compose");
    case K::toggleRightSideBar:
        return QStringLiteral("Open Sidebar");
    case K::toggleLeftSideBar:
        return QStringLiteral("Toggle LeftSidebar");
    case K::openAllMail:
        return QStringLiteral("Open All Mail");
    case K::openReadLater:
        return QStringLiteral("Open Read Later");
    case K::openStarred:
        return QStringLiteral("Open Starred");
    case K::openAllLists:
        return QStringLiteral("Open All Lists");
    case K::openArchive:
        return QStringLiteral("Open Archive");
    case K::openSent:
        return QStringLiteral("Open Sent");
    case K::openTrash:
        return QStringLiteral("Open Trash");
    case K::openSendLater:
        return QStringLiteral("Open Send Later");
    case K::openFollowUp:
        return QStringLiteral("Open Follow Ups");
    case K::openDrafts:
        return QStringLiteral("Open Drafts");
    case K::unsubscribe:
        return QStringLiteral("Unsubscribe");
    case K::hotkeyReference:
        return QStringLiteral("Hotkey Reference");
    case K::undo:
        return QStringLiteral("Undo");
    case K::print:
        return QStringLiteral("Print");
    case K::rightQuickSwipe:
        return QStringLiteral("Right QuickSwipe");
    case K::leftQuickSwipe:
        return QStringLiteral("Left QuickSwipe");
    case K::followUpReminder:
        return QStringLiteral("Follow Up");
    case K::openTemplates:
        return QStringLiteral("Message Templates");
    case K::toggleStar:
        return QStringLiteral("Toggle Star");
    // These kinds have no title. They are listed instead of being left to a default, so that a
    // compiler that checks enum switches can point out a kind added later.
    case K::cycleRSBHeader:
    case K::selectTabAbove:
    case K::selectTabBelow:
    case K::toggleUnread:
    case K::toggleNotOpened:
    case K::calendarInvite:
    case K::saveTemplate:
    case K::listSelected:
    case K::readLaterDateSelected:
        return {};
    }
    return {};
}

// Spells out only the commands whose keys differ between the schemes and leaves the rest to
// gmailHotkeys(). For send that gives Ctrl + Enter, the same as in the standard table. When a key
// changes for the gmail scheme alone, its old value needs a case here, or the change shows up
// under the standard scheme too.
std::vector<Hotkey> HotkeyStoreAction::standardHotkeys() const
{
    switch (m_kind) {
    case K::archiveThread:
        return { Hotkey(Key::return_) };
    case K::deleteThread:
        return { Hotkey(Key::delete_), Hotkey(Key::extendedDelete) };
    case K::toggleReadStatus:
        return { Hotkey(Key::u, { cmd, shift }) };
    case K::reply:
        return { Hotkey(cmd, Key::r) };
    case K::replyAll:
        return { Hotkey(Key::r, { cmd, shift }) };
    case K::forward:
        return { Hotkey(Key::f, { cmd, shift }) };
    case K::listPopover:
        return { Hotkey(cmd, Key::l) };
    case K::newDraft:
        return { Hotkey(cmd, Key::n) };
    case K::newDraftWindow:
        return { Hotkey(Key::n, { cmd, shift }) };
    case K::toggleRightSideBar:
        return { Hotkey(cmd, Key::backSlash) };
    // Needs its own case because the gmail scheme shows no key for it, so the default would return
    // an empty list.
    case K::cycleRSBHeader:
        return { Hotkey(alt, Key::backSlash) };
    case K::undo:
        return { Hotkey(cmd, Key::z) };
    case K::toggleStar:
        return { Hotkey(Key::l, { cmd, shift }) };
    default:
        return gmailHotkeys();
    }
}

// Also serves as the fallback of standardHotkeys(), so an edit here can alter what both schemes
// show. Where a command has several hotkeys, their order is the order in which the hover text
// names them.
std::vector<Hotkey> HotkeyStoreAction::gmailHotkeys() const
{
    switch (m_kind) {
    case K::archiveThread:
        return { Hotkey(Key::e) };
    case K::deleteThread:
        return { Hotkey(shift, Key::num3), Hotkey(Key::extendedDelete) };
    case K::inboxThread:
        return { Hotkey(cmd, Key::i) };
    case K::toggleReadStatus:
        return { Hotkey(shift, Key::u) };
    case K::reply:
        return { Hotkey(Key::r) };
    case K::replyAll:
        return { Hotkey(Key::a) };
    case K::forward:
        return { Hotkey(Key::f) };
    case K::cc:
        return { Hotkey(Key::c, { cmd, shift }) };
    case K::bcc:
        return { Hotkey(Key::b, { cmd, shift }) };
    case K::send:
        return { Hotkey(cmd, Key::return_) };
    case K::alternativeSend:
        return { Hotkey(Key::return_, { cmd, alt }) };
    case K::sendLater:
        return { Hotkey(Key::return_, { cmd, shift }) };
    case K::discard:
        return { Hotkey(Key::escape) };
    case K::search:
        // The plain slash is named first, then the combination.
        return { Hotkey(Key::frontSlash), Hotkey(Key::f, { cmd, alt }) };
    case K::listPopover:
        return { Hotkey(Key::l) };
    case K::readLaterPopover:
        return { Hotkey(cmd, Key::d) };
    case K::newDraft:
        return { Hotkey(Key::c) };
    case K::newDraftWindow:
        return { Hotkey(shift, Key::c) };
    case K::toggleRightSideBar:
        return { Hotkey(cmd, Key::backSlash), Hotkey(alt, Key::backSlash) };
    case K::toggleLeftSideBar:
        return { Hotkey(alt, Key::backApostrophe) };
    case K::openAllMail:
        return { Hotkey(cmd, Key::num1) };
    case K::openReadLater:
        return { Hotkey(cmd, Key::num2) };
    case K::openStarred:
        return { Hotkey(cmd, Key::num3) };
    case K::openArchive:
        return { Hotkey(cmd, Key::num4) };
    case K::openSent:
        return { Hotkey(cmd, Key::num6) };
    case K::openTrash:
        return { Hotkey(cmd, Key::num5) };
    case K::openSendLater:
        return { Hotkey(cmd, Key::num7) };
    case K::openFollowUp:
        return { Hotkey(cmd, Key::num8) };
    case K::openDrafts:
        return { Hotkey(cmd, Key::num9) };
    case K::unsubscribe:
        return { Hotkey(cmd, Key::u) };
    case K::hotkeyReference:
        return { Hotkey(cmd, Key::frontSlash) };
    case K::undo:
        return { Hotkey(Key::z) };
    case K::print:
        return { Hotkey(cmd, Key::p) };
    case K::rightQuickSwipe:
        return { Hotkey(Key::right) };
    case K::leftQuickSwipe:
        return { Hotkey(Key::left) };
    case K::followUpReminder:
        return { Hotkey(cmd, Key::y) };
    case K::toggleStar:
        return { Hotkey(Key::s) };
    // No hotkey is shown for the remaining kinds, such as listSelected, and hoverText() then
    // returns an empty text.
    default:
        return {};
    }
}

QStringList HotkeyStoreAction::hotkeyStrings() const
{
    QStringList strings;
    // Both branches return a vector by value, and the loop keeps that temporary alive until it
    // ends. The scheme is read once, before the first round.
    for (const Hotkey &hotkey : gmailScheme() ? gmailHotkeys() : standardHotkeys())
        strings.append(hotkey.displayString());
    return strings;
}

// With the title "Delete" and two display strings X and Y the result is "Delete (X or Y)".
QString HotkeyStoreAction::hoverText() const
{
    const QStringList strings = hotkeyStrings();
    // Tested before the title is used: openTemplates has a title but no hotkey to show, so it
    // gives an empty text and not "Message Templates ()".
    if (strings.isEmpty())
        return {};
    return title() + QStringLiteral(" (") + strings.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// Goes by the kind alone. Besides archive, delete and inbox, undo counts as a move; every other
// kind answers false, including those that carry a list or a date.
bool HotkeyStoreAction::movesThread() const
{
    return m_kind == K::archiveThread || m_kind == K::deleteThread || m_kind == K::inboxThread || m_kind == K::undo;
}

} // namespace orvanta
