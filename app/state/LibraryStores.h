#pragma once

#include <functional>

namespace orvanta {

class ActivityStore;
class Analytics;
class AttachmentCommitStore;
class CalendarStore;
class CommitStore;
class ContactBookStore;
class ContactGroupStore;
class ContactNoteStore;
class ContactStore;
class DraftStore;
class HotkeyStore;
class IntegrationStore;
class ListStore;
class MailDispatcher;
class MessageStore;
class MessageTemplateStore;
class PreferenceStore;
class RealTime;
class StateStore;
class TeamStore;
class ThreadStore;
class TrackStore;
class UserStore;

namespace kit {
class PreviewPanel;
}

// The library's collaborators the screens use, and the application's buses,
// handed down from the shell:
// a screen takes what it uses (this whole, or the few stores it needs) in its
// constructor and hands its children theirs, so no screen reaches a
// process-wide accessor. Each member gives its store by reference:
// `stores.draftStore().save(draft)`. The program's shell fills it with the
// library's process-wide instances, which live for the process; a test hands
// in the stores of its own process, or instances over test caches.
//
// A store is made when it is first asked for, as before the screens were
// handed them: several stores start syncing when they are made, and a screen
// that never uses one must not set it going.
struct LibraryStores {
    template<class Store> using Get = std::function<Store &()>;

    Get<ThreadStore> threadStore;
    Get<MessageStore> messageStore;
    Get<DraftStore> draftStore;
    Get<UserStore> userStore;
    Get<MailDispatcher> mailDispatcher;
    Get<ContactStore> contactStore;
    Get<ContactGroupStore> contactGroupStore;
    Get<ContactNoteStore> contactNoteStore;
    Get<ContactBookStore> contactBookStore;
    Get<ListStore> listStore;
    Get<MessageTemplateStore> templateStore;
    Get<AttachmentCommitStore> attachmentCommitStore;
    Get<CommitStore> commitStore;
    Get<CalendarStore> calendarStore;
    Get<TeamStore> teamStore;
    Get<IntegrationStore> integrationStore;
    Get<ActivityStore> activityStore;
    Get<TrackStore> trackStore;
    Get<PreferenceStore> preferenceStore;
    Get<Analytics> analytics;
    Get<RealTime> realTime;
    Get<StateStore> stateStore;
    Get<HotkeyStore> hotkeyStore;
    // The program's one preview window.
    Get<kit::PreviewPanel> previewPanel;
};

// What the controller registrations hold: the stores, asked for when a
// controller is made (registering happens before the library is configured).
using LibraryStoresSource = std::function<const LibraryStores &()>;

} // namespace orvanta
