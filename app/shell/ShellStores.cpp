/*
 * Builds the one table through which screens reach the stores, the analytics, the real-time link
 * and the preview panel. Its entries are functions, not objects: filling the table creates no
 * store, and a store's accessor runs when a screen calls its entry. Controllers given the table
 * therefore depend on it alone and not on each store's own way of being reached.
 */
#include "shell/ShellStores.h"

#include "kit/PreviewPanel.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"

#include "Activity/ActivityStore.h"
#include "Base/Commits/CommitStore.h"
#include "Base/RealTime/RealTime.h"
#include "Calendar/CalendarStore.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactStore.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftStore.h"
#include "Integrations/IntegrationStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Reporting/Analytics.h"
#include "Team/TeamStore.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Track/TrackStore.h"
#include "User/ListStore.h"
#include "User/Session/PreferenceStore.h"
#include "User/Session/UserStore.h"

namespace orvanta {

const LibraryStores &shellStores()
{
    // Made on the first call and kept for the life of the process, so the returned reference can
    // be held. Designated initialisers must follow the order in which LibraryStores declares its
    // members; an entry put out of order does not compile.
    static const LibraryStores stores {
        .threadStore = &ThreadStore::instance,
        .messageStore = &MessageStore::instance,
        .draftStore = &DraftStore::sharedInstance,
        .userStore = &UserStore::sharedInstance,
        .mailDispatcher = &MailDispatcher::sharedInstance,
        .contactStore = &ContactStore::instance,
        .contactGroupStore = &ContactGroupStore::instance,
        .contactNoteStore = &ContactNoteStore::instance,
        .contactBookStore = &ContactBookStore::instance,
        .listStore = &ListStore::instance,
        .templateStore = &MessageTemplateStore::sharedInstance,
        .attachmentCommitStore = &AttachmentCommitStore::sharedInstance,
        .commitStore = &CommitStore::instance,
        .calendarStore = &CalendarStore::instance,
        .teamStore = &TeamStore::sharedInstance,
        .integrationStore = &IntegrationStore::instance,
        .activityStore = &ActivityStore::sharedInstance,
        .trackStore = &TrackStore::sharedInstance,
        .preferenceStore = &PreferenceStore::sharedInstance,
        .analytics = &Analytics::sharedInstance,
        .realTime = &RealTime::sharedInstance,
        .stateStore = &StateStore::sharedInstance,
        .hotkeyStore = &HotkeyStore::sharedInstance,
        .previewPanel = []() -> kit::PreviewPanel & { return *kit::PreviewPanel::shared(); },
    };
    // Each caller gets the same table, not a copy.
    return stores;
}

} // namespace orvanta
