#pragma once

#include "Base/Store/StoreLoss.h"
#include "Mail/Records/Thread.h"
#include "Tabs/Tab.h"
#include "User/ThreadAction.h"
#include "state/AppsMenuItem.h"
#include "state/LSBFooterItem.h"
#include "state/PreferenceCategory.h"
#include "state/RSBSection.h"

#include <QString>

#include <memory>
#include <variant>
#include <vector>

class QObject;

namespace orvanta {

struct Draft;
struct Message;
struct Contact;
struct ContactGroup;
struct ContactNote;

// What a screen tells the others through the state bus (StateStore). Model
// objects travel as shared references, everything else as copies.
//
// kind() names the case, for filtering and for debouncing per case; the
// payload of a case is its struct of the same name, read with payload<T>().
class StateStoreAction {
public:
    enum class Kind {
        loadUIFromLoginState,
        notificationSelected,
        tabSelected,
        composeNewDraft,
        draftSelected,
        draftPoppedOut,
        draftWindowClosed,
        threadSelected,
        threadsSelected,
        contactSelected,
        interactionSelected,
        contactEmailSelected,
        rightSideBarCollapsed,
        leftSideBarCollapsed,
        searchTextChanged,
        searchCellSelected,
        networkReachable,
        movedThreadWithoutSwipe,
        preferencesSelected,
        rightSideBarSectionSelected,
        optimisticReplyError,
        undoShow,
        lsbFooterItemSelected,
        appsMenuItemSelected,
        toggleOverlay,
        onboardingNewDraft,
        removeGroupForContact,
        contactMenuItemSelected,
        draftHeightChanged,
        contactNoteHeight,
        storeWritesFailing,
        storeLost,
        // No payload from here on.
        preferencesToggled,
        searchBegan,
        searchEnded,
        windowWillEnterFullScreen,
        windowWillExitFullScreen,
        logout,
        userNameUpdated,
        focusThreadsTable,
        startOnboarding,
        finishOnboarding,
    };

    struct LoadUIFromLoginState {
        bool showCreateTeam;
    };
    struct NotificationSelected {
        Thread thread;
    };
    struct TabSelected {
        Tab tab;
    };
    struct ComposeNewDraft {
        std::shared_ptr<Draft> draft;
    };
    struct DraftSelected {
        std::shared_ptr<Draft> draft;
    };
    struct DraftPoppedOut {
        std::shared_ptr<Draft> draft;
    };
    struct DraftWindowClosed {
        std::shared_ptr<Draft> draft;
    };
    struct ThreadSelected {
        Thread thread;
        // The object that made the selection, so a list can tell its own
        // selections from others'; compared, never used.
        const QObject *sender;
    };
    struct ThreadsSelected {
        std::vector<Thread> threads;
    };
    struct ContactSelected {
        std::shared_ptr<Contact> contact;
        bool force;
    };
    struct InteractionSelected {
        Thread thread;
    };
    struct ContactEmailSelected {
        QString email;
        bool force;
    };
    struct RightSideBarCollapsed {
        bool collapsed;
        bool animated;
    };
    struct LeftSideBarCollapsed {
        bool collapsed;
    };
    struct SearchTextChanged {
        QString text;
    };
    struct SearchCellSelected {
        QString query;
    };
    struct NetworkReachable {
        bool reachable;
    };
    struct MovedThreadWithoutSwipe {
        ThreadAction action;
    };
    struct PreferencesSelected {
        PreferenceCategory category;
    };
    struct RightSideBarSectionSelected {
        RSBSection section;
    };
    struct OptimisticReplyError {
        std::shared_ptr<Message> message;
    };
    struct UndoShow {
        std::shared_ptr<Message> message;
    };
    struct LsbFooterItemSelected {
        LSBFooterItem item;
    };
    struct AppsMenuItemSelected {
        AppsMenuItem item;
    };
    struct ToggleOverlay {
        bool shown;
    };
    struct OnboardingNewDraft {
        std::shared_ptr<Draft> draft;
    };
    struct RemoveGroupForContact {
        std::shared_ptr<ContactGroup> group;
    };
    // What the contacts screen is to list: every contact, the groups, or the
    // members of one group.
    struct ContactMenuItemSelected {
        enum class Listing { all, groups, group };
        Listing listing;
        // The group of Listing::group, compared by its id; null otherwise.
        std::shared_ptr<ContactGroup> group;
    };
    struct DraftHeightChanged {
        std::shared_ptr<Draft> draft;
        double height;
    };
    struct ContactNoteHeight {
        std::shared_ptr<ContactNote> note;
        double height;
    };
    // The local store stopped taking changes (true) or takes them again.
    struct StoreWritesFailing {
        bool failing;
    };
    // The local store lost changes or cannot keep them (StoreLoss).
    struct StoreLost {
        StoreLoss loss;
    };
    template<Kind K> struct Plain {
    };

    using Payload = std::variant<LoadUIFromLoginState, NotificationSelected, TabSelected, ComposeNewDraft,
        DraftSelected, DraftPoppedOut, DraftWindowClosed, ThreadSelected, ThreadsSelected, ContactSelected,
        InteractionSelected, ContactEmailSelected, RightSideBarCollapsed, LeftSideBarCollapsed, SearchTextChanged,
        SearchCellSelected, NetworkReachable, MovedThreadWithoutSwipe, PreferencesSelected, RightSideBarSectionSelected,
        OptimisticReplyError, UndoShow, LsbFooterItemSelected, AppsMenuItemSelected, ToggleOverlay, OnboardingNewDraft,
        RemoveGroupForContact, ContactMenuItemSelected, DraftHeightChanged, ContactNoteHeight, StoreWritesFailing,
        StoreLost, Plain<Kind::preferencesToggled>, Plain<Kind::searchBegan>, Plain<Kind::searchEnded>,
        Plain<Kind::windowWillEnterFullScreen>, Plain<Kind::windowWillExitFullScreen>, Plain<Kind::logout>,
        Plain<Kind::userNameUpdated>, Plain<Kind::focusThreadsTable>, Plain<Kind::startOnboarding>,
        Plain<Kind::finishOnboarding>>;

    // A case from its payload: StateStoreAction(TabSelected { tab }).
    template<class T>
    StateStoreAction(T payload) requires std::is_constructible_v<Payload, T> : m_payload(std::move(payload))
    {
    }
    // A case without payload.
    template<Kind K> static StateStoreAction plain() { return StateStoreAction(Plain<K> {}); }

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    // The payload when the action is that case; null otherwise.
    template<class T> const T *payload() const { return std::get_if<T>(&m_payload); }

private:
    Payload m_payload;
};

// The payload alternatives are in the order of the kinds.
static_assert(std::variant_size_v<StateStoreAction::Payload> == 42);
static_assert(std::is_same_v<
    std::variant_alternative_t<static_cast<int>(StateStoreAction::Kind::contactNoteHeight), StateStoreAction::Payload>,
    StateStoreAction::ContactNoteHeight>);
static_assert(std::is_same_v<
    std::variant_alternative_t<static_cast<int>(StateStoreAction::Kind::storeWritesFailing), StateStoreAction::Payload>,
    StateStoreAction::StoreWritesFailing>);
static_assert(std::is_same_v<
    std::variant_alternative_t<static_cast<int>(StateStoreAction::Kind::storeLost), StateStoreAction::Payload>,
    StateStoreAction::StoreLost>);
static_assert(std::is_same_v<
    std::variant_alternative_t<static_cast<int>(StateStoreAction::Kind::finishOnboarding), StateStoreAction::Payload>,
    StateStoreAction::Plain<StateStoreAction::Kind::finishOnboarding>>);

} // namespace orvanta
