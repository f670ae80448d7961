#pragma once

#include "History/HistoryContactWrites.h"
#include "History/HistoryPageHandOff.h"

namespace orvanta {

class Cache;
class CommitStore;
class ContactDispatcher;
class ContactGroupStore;
class ContactNoteStore;
class KeyValueStore;
class ThreadStore;

// Turns the history engine's pages into local changes. Per record, in page
// order: its deletions (thread rows, stored contacts and notes by id, group
// rows), then its threads and contacts are collected (first copy of each id
// or address; ids deleted earlier in the page are passed over), its notes and
// groups saved, and last its wipe request carried out. After the last record
// the collected contacts are saved as personal and invalidated on the contact
// bus, and the collected threads merged (HistorySync::resolve).
//
// | publisher               | event                               | when                                     |
// |-------------------------|-------------------------------------|------------------------------------------|
// | the engine              | HistorySyncAction::deleted          | every record of a deletable kind, also    |
// |                         |                                     | with an empty list                        |
// | thread store            | deleted (a thread of only the id)   | per deleted thread id                     |
// | thread store            | updated(old, merged)                | per merged thread that was stored         |
// | thread store            | batch (the new threads)             | the new ones that came resolved and lie in|
// |                         |                                     | their box's loaded range, once            |
// | contact-note store      | deleted / created                   | per stored note deleted / note saved      |
// | contact-group store     | deleted (a group of only the id) /  | per deleted group id / group saved        |
// |                         | created                             |                                           |
// | contact bus             | delete_ (invalidate), strip         | deleted contacts per record and the page's|
// |                         |                                     | contacts once; per deleted group id       |
//
// A wipe in mid-page ("all" of threads or contacts, "queries" of any kind)
// also makes the page skip that kind's threads or contacts in later records.
// Writes only the local store and its key-value records; nothing fails
// outward (a refused write is logged by the store and not announced).
//
// Runs on the engine's thread, one page at a time; the page's state lives for
// that page only.
class HistoryPageApplier final : public HistoryPageHandOff {
public:
    // Every collaborator outlives the applier.
    struct Dependencies {
        ThreadStore *threads = nullptr;
        CommitStore *commits = nullptr;
        Cache *cache = nullptr;
        KeyValueStore *keyValues = nullptr;
        ContactDispatcher *contacts = nullptr;
        ContactGroupStore *groups = nullptr;
        ContactNoteStore *notes = nullptr;
    };

    explicit HistoryPageApplier(Dependencies dependencies);

    void applyPage(HistorySync &engine, const QList<History> &page) override;
    void runThreadWorkers() override;

private:
    struct PageState;

    void applyRecord(HistorySync &engine, const History &record, PageState &state);
    void applyDeletions(HistorySync &engine, const History &record, PageState &state);
    void clear(const History &record);

    Dependencies m_dependencies;
    HistoryContactWrites m_writes;
};

} // namespace orvanta
