#pragma once

#include "Contacts/Contact.h"
#include "History/History.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace orvanta {

class Cache;
class ContactDispatcher;
class ContactGroupStore;
class ContactNoteStore;

// What a history page writes of contacts, notes and groups, the same for the
// user's stream and a team's: the stores it writes and the events each
// write announces.
//
// | call           | writes                          | announces                                         |
// |----------------|---------------------------------|---------------------------------------------------|
// | deleteContacts | the stored contacts of the ids  | delete_ (invalidate) on the bus, the found ones   |
// | deleteNotes    | the stored notes of the ids     | deleted per note found                            |
// | deleteGroups   | the group rows, found or not    | strip on the bus and deleted (only the id) per id |
// | saveNotesAndGroups | the record's notes, then groups | created per note, per group, when the write took |
//
// Runs on the engine's thread.
struct HistoryContactWrites {
    Cache *cache = nullptr;
    ContactDispatcher *contacts = nullptr;
    ContactGroupStore *groups = nullptr;
    ContactNoteStore *notes = nullptr;

    void deleteContacts(const QStringList &ids) const;
    void deleteNotes(const QStringList &ids) const;
    void deleteGroups(const QStringList &ids) const;
    void saveNotesAndGroups(const History &record) const;
};

// The contacts of one page's records, the first of each address, all of one
// type; saved together and announced on the bus once after the last record,
// also when there are none.
class PageContacts {
public:
    explicit PageContacts(ContactType type)
        : m_type(type)
    {
    }

    void collect(const QList<Contact> &contacts);
    void save(const HistoryContactWrites &writes);

private:
    const ContactType m_type;
    QSet<QString> m_seenEmails;
    QList<Contact> m_contacts;
};

} // namespace orvanta
