/*
 * Turns one page of team records into deletions, saves and events. apply() takes the records in
 * order through applyRecord(), which handles the kind, then the contents, then the wipe. Contacts
 * gather in m_contacts and are written once at the end, while m_clearedKinds carries wipes on to
 * later records. Neither is reset, so an object serves a single page.
 */
#include "History/TeamHistoryPage.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QJsonObject>

#include <vector>

namespace orvanta {

// dependencies is kept by reference, so the struct itself has to outlive the page, not just the
// stores it points to.
TeamHistoryPage::TeamHistoryPage(
    const Dependencies &dependencies, std::function<void(const HistorySyncAction &)> publish, CompositeDisposable held)
    : m_dependencies(dependencies)
    , m_publish(std::move(publish))
    , m_held(std::move(held))
    , m_writes { dependencies.cache, dependencies.contacts, dependencies.groups, dependencies.notes }
{
}

void TeamHistoryPage::apply(const QList<History> &records)
{
    for (const History &record : records)
        applyRecord(record);
    m_contacts.save(m_writes);
}

void TeamHistoryPage::applyRecord(const History &record)
{
    // The user's own stream carries these.
    if (record.object == HistoryObject::thread || record.object == HistoryObject::draft)
        return;
    // Deletions come before the saves below: a group record that both deletes and carries the same
    // id leaves that group stored.
    applyKind(record);

    if (!record.teamMembers.isEmpty())
        m_publish(HistorySyncAction::teamUpdated());

    m_writes.saveNotesAndGroups(record);
    // Tested before this record's own wipe is noted. If the first record brings contact A, the
    // second wipes the contacts and brings B, and the third brings C, then A and B are saved after
    // the wipe and C is left out.
    if (!m_clearedKinds.count(HistoryObject::contact))
        m_contacts.collect(record.contacts);

    if (record.clear == HistoryClear::all || record.clear == HistoryClear::queries) {
        m_clearedKinds.insert(record.object);
        clear(record);
    }
}

// The event goes out before the rows are removed. The switch has no default, so compilers that
// check enum coverage can point out a new kind.
void TeamHistoryPage::applyKind(const History &record)
{
    switch (record.object) {
    case HistoryObject::contact:
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteContacts(record.deleted);
        return;
    case HistoryObject::contactNote:
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteNotes(record.deleted);
        return;
    case HistoryObject::contactGroup:
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteGroups(record.deleted);
        return;
    case HistoryObject::template_:
        // The team's template engine follows these.
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        return;
    case HistoryObject::teamMember:
    case HistoryObject::team:
        m_publish(HistorySyncAction::teamUpdated());
        return;
    case HistoryObject::integration:
        // What comes back is published by the integration store itself.
        m_dependencies.integrations->getIntegrations(true)
            .subscribe([](const Integrations &) {}, [](const Error &) {})
            .addTo(m_held);
        return;
    case HistoryObject::thread:
    case HistoryObject::draft:
    case HistoryObject::unknown:
        return;
    }
}

void TeamHistoryPage::clear(const History &record)
{
    switch (record.clear) {
    case HistoryClear::queries:
        // The saved query records and the thread store's state go first, so that the
        // synchronisation asked for last starts without them.
        m_dependencies.keyValues->removePrefix(QStringLiteral("query.Thread"));
        if (m_dependencies.existingThreads) {
            if (const std::shared_ptr<ThreadStore> threads = m_dependencies.existingThreads())
                threads->reset();
        }
        if (m_dependencies.requestSync)
            m_dependencies.requestSync();
        return;
    case HistoryClear::all:
        // For other kinds an "all" wipe removes nothing here; applyRecord() has only noted the
        // kind.
        if (record.object == HistoryObject::contact)
            m_dependencies.cache->clear(CacheClearType::contacts(ContactType::team));
        return;
    case HistoryClear::none:
        return;
    }
}

} // namespace orvanta
