#pragma once

#include "kit/Hotkey.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace orvanta {

class List;

// A command of the keyboard bus (HotkeyStore): given with a key, a button that
// shares the command, or a menu entry. Two commands carry a value: the list
// and the read-later date chosen for the current thread.
class HotkeyStoreAction {
public:
    enum class Kind {
        archiveThread,
        deleteThread,
        inboxThread,
        toggleReadStatus,
        reply,
        replyAll,
        forward,
        cc,
        bcc,
        send,
        alternativeSend,
        sendLater,
        discard,
        search,
        listPopover,
        readLaterPopover,
        newDraft,
        newDraftWindow,
        toggleRightSideBar,
        cycleRSBHeader,
        toggleLeftSideBar,
        selectTabAbove,
        selectTabBelow,
        openAllMail,
        openReadLater,
        openStarred,
        openAllLists,
        openArchive,
        openSent,
        openTrash,
        openSendLater,
        openFollowUp,
        openDrafts,
        unsubscribe,
        hotkeyReference,
        undo,
        print,
        toggleUnread,
        toggleNotOpened,
        rightQuickSwipe,
        leftQuickSwipe,
        followUpReminder,
        calendarInvite,
        openTemplates,
        saveTemplate,
        toggleStar,
        listSelected,
        readLaterDateSelected,
    };
    static constexpr int kindCount = static_cast<int>(Kind::readLaterDateSelected) + 1;

    // A plain command; listSelected and readLaterDateSelected are made with
    // their own constructors.
    HotkeyStoreAction(Kind kind);
    static HotkeyStoreAction listSelected(std::shared_ptr<List> list);
    static HotkeyStoreAction readLaterDateSelected(const QDateTime &date);

    // The command of a key-down event under the signed-in user's shortcut
    // scheme, read afresh on every call; none when the key is bound to
    // nothing.
    static std::optional<HotkeyStoreAction> fromEvent(const QKeyEvent &event);
    // The two lookup tables, whatever the scheme.
    static std::optional<HotkeyStoreAction> standardAction(const QKeyEvent &event);
    static std::optional<HotkeyStoreAction> gmailAction(const QKeyEvent &event);
    static std::optional<HotkeyStoreAction> standardAction(const Hotkey &hotkey);
    static std::optional<HotkeyStoreAction> gmailAction(const Hotkey &hotkey);

    Kind kind() const { return m_kind; }
    // The list of listSelected; null otherwise.
    const std::shared_ptr<List> &list() const { return m_list; }
    // The date of readLaterDateSelected; invalid otherwise.
    const QDateTime &date() const { return m_date; }

    // The display title; empty where the command has none.
    QString title() const;
    // The hotkeys shown for the command under each scheme, in the order shown.
    std::vector<Hotkey> standardHotkeys() const;
    std::vector<Hotkey> gmailHotkeys() const;
    // The display texts of the hotkeys shown under the current scheme.
    QStringList hotkeyStrings() const;
    // The hover text of a control that gives the command: the title, then the
    // shortcuts in brackets joined by " or " ("Archive (E)"); empty when no
    // shortcut is shown.
    QString hoverText() const;
    // Whether the command takes the thread out of the list it is shown in.
    bool movesThread() const;

private:
    Kind m_kind;
    std::shared_ptr<List> m_list;
    QDateTime m_date;
};

} // namespace orvanta
