#pragma once

#include "Mail/Records/APIQuery.h"

#include <QString>

#include <optional>

namespace orvanta {

struct Thread;

// Keeps the thread query records in the key-value store (key: the record's
// id, value: its dictionary, no expiry) and answers whether a thread lies
// inside the part of its lists loaded so far. History sync asks for each
// thread of a page, the thread store for a thread fetched by id; a thread
// outside is on pages the user has not loaded. When a list whose record says
// nothing older exists (done) misses a thread, done is cleared so the list
// pages again and picks it up.
//
// No state of its own: any thread may call; the key-value store keeps
// concurrent reads and writes safe. Every operation reaches the records
// through fetch() and save(), so a derived store that replaces those two
// changes the storage of all of them.
class APIQueryStore {
public:
    // The shared store, made on first use and never destroyed.
    static APIQueryStore &instance();

    APIQueryStore() = default;
    virtual ~APIQueryStore() = default;
    APIQueryStore(const APIQueryStore &) = delete;
    APIQueryStore &operator=(const APIQueryStore &) = delete;

    // The record under id when it can page (it has a from); none otherwise.
    // A key never written (or expired, or holding no dictionary) is given an
    // empty placeholder record, so a query that never completed a page reads
    // as none and its key afterwards holds a record with an empty id.
    virtual std::optional<APIQuery> fetch(const QString &id);
    // Replaces the record under query.id; a failed write is not reported, the
    // next fetch sees the old record or none.
    virtual void save(const APIQuery &query);

    // The thread lies inside the loaded range of its lists. Starred and sent
    // threads are tested against those lists, then the thread's own mailbox
    // decides: the inbox (per account and all accounts) replaces the earlier
    // answer; read later compares when and keeps the earlier answer for a
    // thread without one; the other mailboxes' record replaces it when there
    // is one.
    virtual bool inPaginationRange(const Thread &thread);
    // Saves a copy of query with done cleared.
    virtual void enablePagination(const APIQuery &query);
    // The starred list, by internal date.
    virtual bool starredPaginationRange(const Thread &thread);
    // The sent or the follow-up list, by last-sent date; both records are
    // always read.
    virtual bool sentPaginationRange(const Thread &thread);
    // The thread's mailbox with its account or across all accounts, by sort
    // date; both records are always read.
    virtual bool inboxPaginationRange(const Thread &thread);

private:
    // The record of the one-parameter query {"box": box}.
    std::optional<APIQuery> fetchBox(const QString &box);
    // In range when date is strictly later than query's from; a done record
    // missing the thread is opened for paging again. No record, no range.
    bool inRange(const std::optional<APIQuery> &query, const std::optional<QDateTime> &date);
};

} // namespace orvanta
