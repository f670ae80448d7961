#pragma once

#include "Base/Lists/DataSource.h"
#include "Contacts/Contact.h"
#include "Contacts/Resources/ResourceDataSourceItem.h"
#include "Contacts/Resources/ResourceDataSourceMode.h"
#include "Observables/CancelableDisposable.h"

#include <QString>

#include <memory>
#include <mutex>

namespace orvanta {

class ActivityStore;
class ContactNoteStore;
class ThreadStore;

// The contact sidebar's list: one contact's threads, files, tracking activity
// and notes, by section (mode), with mail paging.
//
// | mode        | loads (each on the background pool, rows placed on the main thread) |
// |-------------|-----------------------------------------------------------------------|
// | none        | none                                                                  |
// | all         | mail, files, tracking, notes, side by side                            |
// | mail        | the contact's first threads, then the loadMore row                    |
// | notes       | the contact's notes (its personal and team keys)                      |
// | tracking    | the contact's tracking activity                                       |
// | attachments | the files of the contact's threads                                    |
//
// set() clears the list, ends the loads still running and starts the new
// mode's; each load works on the contact and mode of its start. nextPage()
// (all and mail) adds the next page's threads of the contact; an empty page
// takes the loadMore row away. While it lives the list follows the thread
// store (all and mail: single resolved, batch and updated threads of the
// contact added, deleted ones removed, cleared reloads) and the note store
// (all and notes: notes under the contact's two keys added, changed and
// removed).
//
// A thread involves the contact when the address of one of its participants
// (the part in angle brackets, else the whole entry, trimmed) equals the
// contact's address, case ignored; an empty address involves nothing.
//
// Threads: every call on the main thread. The store filters run on the
// publishing thread and read a locked copy of the mode and the contact's note
// keys. The store subscriptions hold the list until cleanup(),
// which the owner calls before letting it go; loads and pages hold it weakly.
class ResourceDataSource : public DataSource<ResourceDataSourceItem, ResourceDataSourceMode> {
public:
    struct Dependencies {
        ThreadStore *threads = nullptr;
        ContactNoteStore *notes = nullptr;
        ActivityStore *activities = nullptr;

        static Dependencies standard();
    };

    // Starts the loads of mode for a contact with no address, then follows
    // the stores. enableInboxZero is kept; this list never shows an
    // inbox-zero row.
    static std::shared_ptr<ResourceDataSource> create(ResourceDataSourceMode mode,
        std::weak_ptr<DataSourceDelegate> delegate = {}, bool enableInboxZero = false,
        Dependencies dependencies = Dependencies::standard());

    ~ResourceDataSource() override;

    const Contact &contact() const { return m_contact; }
    bool enableInboxZero() const { return m_enableInboxZero; }

    // Shows contact in mode, reloading even when both are unchanged.
    void configure(const Contact &contact, ResourceDataSourceMode mode);
    void set(const ResourceDataSourceMode &mode) override;
    void nextPage();
    // Ends the loads not yet delivered; rows already shown stay.
    void clearFetches();
    // Ends the loads, the pages and the store subscriptions; set() and
    // configure() still load afterwards.
    void cleanup();

    static bool involves(const Thread &thread, const QString &address);

private:
    ResourceDataSource(ResourceDataSourceMode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero,
        Dependencies dependencies);

    // What the store filters read off the main thread.
    struct Shown {
        ResourceDataSourceMode mode = ResourceDataSourceMode::none;
        QString personalKey;
        QString teamKey;
    };
    Shown shown() const;
    void updateShown();

    void subscribeThreadStore();
    void subscribeContactNoteStore();
    void insertNotes();
    void insertTracking();
    void insertAttachments();
    void insertMail();
    void place(const std::vector<ResourceDataSourceItem> &rows);
    std::weak_ptr<ResourceDataSource> weakSelf();

    const Dependencies m_dependencies;
    const bool m_enableInboxZero;
    Contact m_contact;
    CancelableDisposable m_fetchDisposable;
    mutable std::mutex m_shownMutex;
    Shown m_shown;
};

} // namespace orvanta
