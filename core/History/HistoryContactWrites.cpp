/*
 * Writes the contact, note and group changes of history records to the cache and announces them.
 * Contacts and notes are looked up before they are deleted, because their events carry the stored
 * records; groups need only the id. PageContacts gathers over several records and writes once, so
 * collect has to run for each record before save.
 */
#include "History/HistoryContactWrites.h"

#include "Base/Store/Cache.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"

#include <QJsonObject>

#include <vector>

namespace orvanta {

namespace {

// The stored records of these ids, in the order of the ids; an id matches
// literally, whatever it holds.
template<class T> std::vector<T> storedByIds(Cache &cache, const QStringList &ids)
{
    // Ids with no stored record are left out, so the result can be shorter than the list; a
    // repeated id is fetched again.
    std::vector<T> found;
    for (const QString &id : ids) {
        if (std::optional<T> stored = cache.fetchSingle<T>(modelIdQuery(T::entityName(), id)))
            found.push_back(std::move(*stored));
    }
    return found;
}

} // namespace

void HistoryContactWrites::deleteContacts(const QStringList &ids) const
{
    const std::vector<Contact> found = storedByIds<Contact>(*cache, ids);
    cache->deleteBatch(found);
    // A separate list that can be changed, since invalidating alters the contacts it is given.
    QList<Contact> stale(found.begin(), found.end());
    contacts->invalidate(stale);
}

void HistoryContactWrites::deleteNotes(const QStringList &ids) const
{
    const std::vector<ContactNote> found = storedByIds<ContactNote>(*cache, ids);
    cache->deleteBatch(found);
    for (const ContactNote &note : found)
        notes->emit(ContactNoteStore::StoreAction::deleted(note));
}

void HistoryContactWrites::deleteGroups(const QStringList &ids) const
{
    for (const QString &id : ids) {
        // The row goes too, or the group would come back at the next start.
        cache->delete_(modelIdQuery(ContactGroup::entityName(), id));
        contacts->strip(id);
        // Built from an empty object because the event needs nothing but the id, which also covers
        // a group that was never stored.
        ContactGroup group { QJsonObject() };
        group.id = id;
        groups->emit(ContactGroupStore::StoreAction::deleted(group));
    }
}

void HistoryContactWrites::saveNotesAndGroups(const History &record) const
{
    const std::vector<ContactNote> savedNotes(record.contactNotes.begin(), record.contactNotes.end());
    // A refused save of the notes skips their events only; the groups are still tried.
    if (cache->saveBatch(savedNotes)) {
        for (const ContactNote &note : savedNotes)
            notes->emit(ContactNoteStore::StoreAction::created(note));
    }
    const std::vector<ContactGroup> savedGroups(record.contactGroups.begin(), record.contactGroups.end());
    if (cache->saveBatch(savedGroups)) {
        for (const ContactGroup &group : savedGroups)
            groups->emit(ContactGroupStore::StoreAction::created(group));
    }
}

void PageContacts::collect(const QList<Contact> &contacts)
{
    // Iterates over copies, so the type can be set without touching the record.
    for (Contact contact : contacts) {
        // Addresses compare exactly as written, and an empty one counts too: only the first
        // contact without an address is kept.
        if (m_seenEmails.contains(contact.email))
            continue;
        contact.type = m_type;
        m_seenEmails.insert(contact.email);
        m_contacts.append(std::move(contact));
    }
}

void PageContacts::save(const HistoryContactWrites &writes)
{
    writes.cache->saveBatch(std::vector<Contact>(m_contacts.begin(), m_contacts.end()));
    // After the save: the stored copies keep their type, the announced ones
    // become computed.
    writes.contacts->invalidate(m_contacts);
}

} // namespace orvanta
