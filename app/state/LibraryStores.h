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
class IntegrationStore;
class ListStore;
class MailDispatcher;
class MessageStore;
class MessageTemplateStore;
class PreferenceStore;
class RealTime;
class TeamStore;
class ThreadStore;
class TrackStore;
class UserStore;

// The library's collaborators the screens use, handed down from the shell:
// a screen takes what it uses (this whole, or the few stores it needs) in its
// constructor and hands its children theirs, so no screen reaches a
// process-wide accessor. The program's shell fills it from the library's
// process-wide instances, which live for the process; a test fills it with
// the stores it made over its own store file and service double.
//
// Made on first need, never before the library is configured: several
// stores start work when they are first made.
struct LibraryStores {
    ThreadStore &threadStore;
    MessageStore &messageStore;
    DraftStore &draftStore;
    UserStore &userStore;
    MailDispatcher &mailDispatcher;
    ContactStore &contactStore;
    ContactGroupStore &contactGroupStore;
    ContactNoteStore &contactNoteStore;
    ContactBookStore &contactBookStore;
    ListStore &listStore;
    MessageTemplateStore &templateStore;
    AttachmentCommitStore &attachmentCommitStore;
    CommitStore &commitStore;
    CalendarStore &calendarStore;
    TeamStore &teamStore;
    IntegrationStore &integrationStore;
    ActivityStore &activityStore;
    TrackStore &trackStore;
    PreferenceStore &preferenceStore;
    Analytics &analytics;
    RealTime &realTime;
};

// What the controller registrations hold: the stores, asked for when a
// controller is made (so registering, which happens before the library is
// configured, makes no store).
using LibraryStoresSource = std::function<const LibraryStores &()>;

} // namespace orvanta
