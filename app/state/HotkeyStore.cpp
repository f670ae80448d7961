/*
 * Builds the text of the keyboard shortcuts guide and passes keyboard commands on to their
 * subscribers through the main queue. Both public guides come from one builder that is told the
 * scheme, while the user's send-and-archive setting is read inside it, so it affects either guide.
 * The text is written by hand, apart from the lookup tables of HotkeyStoreAction, so a changed
 * binding needs a changed line here too.
 */
#include "state/HotkeyStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "User/PreferenceSettings.h"
#include "User/Preferences.h"

namespace orvanta {

namespace {

// Passed in rather than read from the preferences, so that either guide can be built whatever
// scheme the user has chosen.
enum class Scheme { standard, gmail };

// Both guides, line by line; a line that differs holds both texts. Every line
// keeps its trailing blank where it has one.
QString shortcutsGuide(Scheme scheme)
{
    const bool gmail = scheme == Scheme::gmail;
    // The setting swaps the keys of two lines and leaves their order alone: when it is on, Ctrl +
    // Enter is listed for Send and Archive and Ctrl + Alt + Enter for Send; when off, the other
    // way round.
    const bool sendAndArchive = Preferences::sharedPreferences()->settings().sendAndArchive;
    // Takes the standard text first and the gmail text second. Both must end in a null character,
    // as literals do, because fromUtf16 gets no length.
    const auto pick = [gmail](const char16_t *standard, const char16_t *gmailText) {
        return QString::fromUtf16(gmail ? gmailText : standard);
    };
    QStringList lines {
        QStringLiteral("Keyboard Shortcuts Guide: Ctrl + /"),
        QString(),
        QStringLiteral("Thread Actions"),
        QStringLiteral("Read Later: Ctrl + D "),
        pick(u"Move to Archive: \u21B5 (enter) ", u"Move to Archive: e "),
        pick(u"Move to Trash: \u232B (delete) ", u"Move to Trash: Shift + 3 (#) "),
        QStringLiteral("Move To Inbox: Ctrl + I "),
        pick(u"Move To List: Ctrl + L ", u"Move To List: l "),
        QStringLiteral("Unsubscribe: Ctrl + U"),
        pick(u"Undo: Ctrl + Z ", u"Undo: z "),
        QString::fromUtf16(u"Left Quick Swipe: \u2190"),
        QString::fromUtf16(u"Right Quick Swipe: \u2192"),
        pick(u"Toggle (Un)read: Ctrl + Shift + U", u"Toggle (Un)read: Shift + U"),
        // The gmail scheme binds a plain s to the star.
        pick(u"Toggle Star: Ctrl + Shift + L", u"Toggle Star: s"),
        QString(),
        QStringLiteral("Compose Actions"),
        pick(u"Reply: Ctrl + R ", u"Reply: r "),
        pick(u"Reply All: Ctrl + Shift + R ", u"Reply All: a "),
        pick(u"Forward: Ctrl + Shift + F ", u"Forward: f "),
        QStringLiteral("CC: Ctrl + Shift + C "),
        QStringLiteral("BCC: Ctrl + Shift + B "),
        QStringLiteral("Set Follow Up Reminder: Ctrl + y"),
        sendAndArchive ? QString::fromUtf16(u"Send: Ctrl + Alt + \u21B5 ")
                       : QString::fromUtf16(u"Send: Ctrl + \u21B5 "),
        sendAndArchive ? QString::fromUtf16(u"Send and Archive: Ctrl + \u21B5 ")
                       : QString::fromUtf16(u"Send and Archive: Ctrl + Alt + \u21B5 "),
        QString::fromUtf16(u"Send Later: Ctrl + Shift + \u21B5"),
        QStringLiteral("Add Calendar Invite (while composing): Ctrl + T"),
        QStringLiteral("Message Templates: Ctrl + Shift + O"),
        pick(u"Discard: \u238B (esc) or \u232B (delete) when in Drafts ",
            u"Discard: \u238B (esc) or Shift + 3 (#) when in Drafts "),
        pick(u"New Draft: Ctrl + N", u"New Draft: c"),
        pick(u"New Draft Window: Ctrl + Shift + N", u"New Draft Window: Shift + c"),
        QString(),
        QStringLiteral("Other Actions"),
        QStringLiteral("Search: / (forward slash) or Ctrl + Alt + F "),
        QStringLiteral("Toggle Left Sidebar: Alt + ` "),
        QStringLiteral("Toggle Right Sidebar: Ctrl + \\ (back slash)"),
    };
    // Under the gmail scheme Alt+\ toggles the sidebar instead.
    if (!gmail)
        lines.append(QStringLiteral("Cycle Right Sidebar Sections (when opened): Alt + \\ (back slash)"));
    // Added after the optional line above, which therefore stays the last one of Other Actions;
    // the empty string first makes the blank line before the next heading.
    lines << QString() << QStringLiteral("Navigation") << QString::fromUtf16(u"Previous Tab: Ctrl + \u2191")
          << QString::fromUtf16(u"Next Tab: Ctrl + \u2193") << QStringLiteral("All Mail: Ctrl + 1 ")
          << QStringLiteral("Read Later: Ctrl + 2") << QStringLiteral("Starred: Ctrl + 3")
          << QStringLiteral("Archive: Ctrl + 4 ") << QStringLiteral("Trash: Ctrl + 5 ")
          << QStringLiteral("Sent: Ctrl + 6 ") << QStringLiteral("Send Later: Ctrl + 7 ")
          << QStringLiteral("Follow Up: Ctrl + 8 ") << QStringLiteral("Drafts: Ctrl + 9 ") << QString()
          << QStringLiteral("Open Window: Ctrl + 0") << QStringLiteral("Open Save Panel for Attachment: alt + click")
          << QStringLiteral("Open URL in background: ctrl + click");
    // join() puts breaks only between lines, so the last line gets its own.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

HotkeyStore &HotkeyStore::sharedInstance()
{
    // Made on the first call and never deleted, so code that still runs while the process exits
    // can't meet a destroyed store.
    static auto *store = new HotkeyStore; // lives as long as the process
    return *store;
}

// The block holds its own copy of the action, since the caller's object may be gone when it runs.
// The base's emit is named in full because a plain emit would call this method again and queue
// blocks without end.
void HotkeyStore::emit(const HotkeyStoreAction &action)
{
    // The store is never released, so the block may use it later.
    orvanta::main([this, action] { Publisher<HotkeyStoreAction>::emit(action); });
}

QString HotkeyStore::shortcutsGuide() const
{
    // Read on each call, so a change of scheme shows the next time the guide is asked for. Any
    // preference other than gmail gets the standard guide.
    const bool gmail = Preferences::sharedPreferences()->settings().hotkeyPreference == HotkeyPreference::gmail;
    return gmail ? gmailShortcutsGuide() : standardShortcutsGuide();
}

QString HotkeyStore::standardShortcutsGuide() const
{
    // The namespace is needed: inside the class the plain name finds the member, which takes no
    // scheme.
    return orvanta::shortcutsGuide(Scheme::standard);
}

QString HotkeyStore::gmailShortcutsGuide() const
{
    return orvanta::shortcutsGuide(Scheme::gmail);
}

} // namespace orvanta
