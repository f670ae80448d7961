#pragma once

#include "Base/Sync/HistoryObject.h"
#include "Base/Sync/HistorySyncAction.h"
#include "Contacts/Contact.h"
#include "History/History.h"
#include "History/HistoryContactWrites.h"
#include "Observables/CompositeDisposable.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <set>

namespace orvanta {

class Cache;
class ContactDispatcher;
class ContactGroupStore;
class ContactNoteStore;
class IntegrationStore;
class KeyValueStore;
class ThreadStore;

// One page of the team's history stream applied to the local store. Per
// record, in page order: threads and drafts are passed over whole (their
// wipes too); otherwise its kind's deletions (stored contacts and notes by
// id, group rows), a fetch of the integrations for an integration record,
// then its team members, groups and notes, its contacts collected as team
// contacts (the first of each address in the page), and last its wipe. After
// the last record the collected contacts are saved and invalidated on the
// contact bus, also when there are none.
//
// | publisher           | event                                 | when                                      |
// |---------------------|---------------------------------------|-------------------------------------------|
// | the engine          | HistorySyncAction::deleted            | a contact, note, group or template record, |
// |                     |                                       | also with an empty list                    |
// | the engine          | HistorySyncAction::teamUpdated        | a team or team-member record, and again    |
// |                     |                                       | for any record that carries team members   |
// | contact-note store  | deleted / created                     | per stored note deleted / note saved       |
// | contact-group store | deleted (a group of only the id) /    | per deleted group id / group saved         |
// |                     | created                               |                                            |
// | contact bus         | delete_ (invalidate), strip           | deleted contacts per record and the page's |
// |                     |                                       | contacts once; per deleted group id        |
//
// A wipe of the contacts ("all") takes the stored team contacts and makes
// later records of the page add none; the record's own still count. A wipe
// of the paged ranges ("queries") drops the thread-query records, resets the
// thread store when it exists and asks the host to synchronise.
//
// Runs on the engine's thread; lives for one page.
class TeamHistoryPage {
public:
    // Every collaborator outlives the page.
    struct Dependencies {
        Cache *cache = nullptr;
        KeyValueStore *keyValues = nullptr;
        ContactDispatcher *contacts = nullptr;
        ContactGroupStore *groups = nullptr;
        ContactNoteStore *notes = nullptr;
        IntegrationStore *integrations = nullptr;
        // The thread store if it was made; making it starts its passes.
        std::function<std::shared_ptr<ThreadStore>()> existingThreads;
        // Asks the host for sync(false).
        std::function<void()> requestSync;
    };

    // publish delivers the engine's events; held keeps the integration
    // fetches this page starts.
    TeamHistoryPage(const Dependencies &dependencies, std::function<void(const HistorySyncAction &)> publish,
        CompositeDisposable held);

    void apply(const QList<History> &records);

private:
    void applyRecord(const History &record);
    void applyKind(const History &record);
    void clear(const History &record);

    const Dependencies &m_dependencies;
    const std::function<void(const HistorySyncAction &)> m_publish;
    CompositeDisposable m_held;
    const HistoryContactWrites m_writes;
    std::set<HistoryObject> m_clearedKinds;
    PageContacts m_contacts { ContactType::team };
};

} // namespace orvanta
