#pragma once

#include "Base/Lists/DataSource.h"
#include "Contacts/ContactsDataSourceItem.h"
#include "Observables/CancelableDisposable.h"

#include <memory>
#include <mutex>

namespace orvanta {

class ContactStore;

// The contacts screen's list: a mode's contacts of level personal or above,
// loaded in one batch in the store's name order, then kept current from the
// contact store's actions.
//
// set() empties the list (one removal report), ends the load still running
// and loads the new mode's contacts on the background pool; the result is
// appended on the main thread, unless the mode has changed meanwhile (a stale
// load is dropped by identifier). A load that finds nobody still reports, as
// an empty insertion and an empty update. pause() is set(none): lastActiveMode() keeps
// the mode shown before, to resume with.
//
// Store actions, ignored in mode none: invalidated contacts are recomputed
// (computed()) on the emitting thread inside the bus's delivery, then on the
// main thread each either leaves the list (belongs() false) or is inserted,
// moved or updated in place at its sorted place; a deleted contact leaves.
//
// Threads: every call on the main thread. The store subscription lives in
// forever() and holds the list weakly; the store filter reads a locked copy
// of the mode.
class ContactsDataSource : public DataSource<ContactsDataSourceItem, ContactsDataSourceMode> {
public:
    struct Dependencies {
        ContactStore *contacts = nullptr;

        static Dependencies standard();
    };

    static std::shared_ptr<ContactsDataSource> create(ContactsDataSourceMode mode,
        std::weak_ptr<DataSourceDelegate> delegate = {}, Dependencies dependencies = Dependencies::standard());
    ~ContactsDataSource() override;

    void set(const ContactsDataSourceMode &mode) override;
    void pause() { set(ContactsDataSourceMode::none()); }

    const ContactsDataSourceMode &lastActiveMode() const { return m_lastActiveMode; }
    void setLastActiveMode(ContactsDataSourceMode mode) { m_lastActiveMode = std::move(mode); }

private:
    ContactsDataSource(
        ContactsDataSourceMode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies);

    void subscribeContactStore();
    bool following() const;
    std::weak_ptr<ContactsDataSource> weakSelf();

    const Dependencies m_dependencies;
    CancelableDisposable m_cancelable;
    ContactsDataSourceMode m_lastActiveMode;
    mutable std::mutex m_shownMutex;
    bool m_following = false;
};

} // namespace orvanta
