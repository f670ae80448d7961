/*
 * Loads one contact's threads, files, activity and notes into a list and keeps that list in step
 * with the stores. create() and configure() both go through set(), which ends the running loads
 * and starts those of the chosen mode; each load fetches on the background pool and returns to the
 * main thread to place its rows. Store actions take a second path: a filter on the publishing
 * thread, then a main-thread handler that changes rows or reloads. m_fetchDisposable owns the
 * loads and forever() owns pages and store subscriptions, so a mode change ends only the loads.
 */
#include "Contacts/Resources/ResourceDataSource.h"

#include "Activity/ActivityStore.h"
#include "Contacts/ContactNoteStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <algorithm>
#include <atomic>

namespace orvanta {

namespace {

// involves() passes both sides of its comparison through this, so a display name or outer spaces
// on either side do not prevent a match.
QString resourceEntryAddress(const QString &entry)
{
    return extractEmailString(entry, false).trimmed();
}

// nextPage() and the thread store's filter both rely on this test, so a new mode that shows
// threads has to be added here as well as in set().
bool isMailMode(ResourceDataSourceMode mode)
{
    return mode == ResourceDataSourceMode::all || mode == ResourceDataSourceMode::mail;
}

bool isNotesMode(ResourceDataSourceMode mode)
{
    return mode == ResourceDataSourceMode::all || mode == ResourceDataSourceMode::notes;
}

// One value made by work on the background pool, delivered with its
// completion from the same task (observeOn a pool may run the two apart, in
// either order); a subscription disposed first gets nothing.
template<class T> Observable<T> onLoadPool(std::function<T()> work)
{
    return Observable<T>::create([work](const Observer<T> &observer) {
        // The flag is shared because the pool task and the Disposable can each outlive the other.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        Scheduler::concurrent(Scheduler::Priority::background).schedule([work, observer, ended] {
            // Disposed while still queued: the work is skipped and no store is read.
            if (ended->load())
                return;
            T value = work();
            // A disposal cannot interrupt work() once it runs, so its value is dropped here
            // instead.
            if (ended->load())
                return;
            observer.onNext(value);
            observer.onCompleted();
        });
        return Disposable::create([ended] { ended->store(true); });
    });
}

template<class Model, class Make>
std::vector<ResourceDataSourceItem> rowsOf(const std::vector<Model> &models, Make make)
{
    std::vector<ResourceDataSourceItem> rows;
    rows.reserve(models.size());
    for (const Model &model : models)
        rows.push_back(make(model));
    return rows;
}

} // namespace

std::shared_ptr<ResourceDataSource> ResourceDataSource::create(ResourceDataSourceMode mode,
    std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero, Dependencies dependencies)
{
    std::shared_ptr<ResourceDataSource> list(
        new ResourceDataSource(mode, std::move(delegate), enableInboxZero, dependencies));
    // Loads take weakSelf(), which needs a shared_ptr that already owns the list, so they start
    // here and not in the constructor. This also fills m_shown before the store filters subscribed
    // below can read it.
    list->set(list->mode());
    list->subscribeThreadStore();
    list->subscribeContactNoteStore();
    return list;
}

ResourceDataSource::ResourceDataSource(ResourceDataSourceMode mode, std::weak_ptr<DataSourceDelegate> delegate,
    bool enableInboxZero, Dependencies dependencies)
    : DataSource(mode, std::move(delegate), "ResourceDataSource")
    , m_dependencies(dependencies)
    , m_enableInboxZero(enableInboxZero)
    , m_contact(Contact::withEmail(QString()))
{
}

ResourceDataSource::~ResourceDataSource()
{
    m_fetchDisposable.dispose();
}

bool ResourceDataSource::involves(const Thread &thread, const QString &address)
{
    const QString wanted = resourceEntryAddress(address);
    // Without this, an empty address would equal any participant entry that reduces to nothing.
    if (wanted.isEmpty())
        return false;
    const QStringList participants = thread.participants();
    return std::any_of(participants.begin(), participants.end(), [&](const QString &entry) {
        return QString::compare(resourceEntryAddress(entry), wanted, Qt::CaseInsensitive) == 0;
    });
}

void ResourceDataSource::configure(const Contact &contact, ResourceDataSourceMode mode)
{
    // Stored before set(), because both updateShown() and the new loads read m_contact.
    m_contact = contact;
    set(mode);
}

void ResourceDataSource::set(const ResourceDataSourceMode &mode)
{
    DataSource::set(mode);
    // The old loads end before the new ones join the same disposable; in the other order the new
    // ones would be ended too.
    m_fetchDisposable.dispose();
    setEmpty(std::nullopt);
    // Reads mode() and m_contact, so it follows the base class's set(). From here on the store
    // filters judge actions by the new mode and contact.
    updateShown();
    switch (mode) {
    case ResourceDataSourceMode::none:
        return;
    case ResourceDataSourceMode::all:
        // The four loads are independent and may deliver in any order.
        insertMail();
        insertAttachments();
        insertTracking();
        insertNotes();
        return;
    case ResourceDataSourceMode::mail:
        insertMail();
        return;
    case ResourceDataSourceMode::notes:
        insertNotes();
        return;
    case ResourceDataSourceMode::tracking:
        insertTracking();
        return;
    case ResourceDataSourceMode::attachments:
        insertAttachments();
        return;
    }
}

void ResourceDataSource::clearFetches()
{
    // Pages requested by nextPage() belong to forever() and are not ended here.
    m_fetchDisposable.dispose();
}

void ResourceDataSource::cleanup()
{
    m_fetchDisposable.dispose();
    forever().dispose();
}

ResourceDataSource::Shown ResourceDataSource::shown() const
{
    // The result is a copy, so a filter compares its keys after the lock is released.
    std::lock_guard lock(m_shownMutex);
    return m_shown;
}

void ResourceDataSource::updateShown()
{
    // Built before locking, so publishing threads wait only for the move. Both keys are kept
    // because a note may be filed under either one.
    Shown next { mode(), m_contact.idHash(ContactType::personal), m_contact.idHash(ContactType::team) };
    std::lock_guard lock(m_shownMutex);
    m_shown = std::move(next);
}

std::weak_ptr<ResourceDataSource> ResourceDataSource::weakSelf()
{
    return std::static_pointer_cast<ResourceDataSource>(shared_from_this());
}

void ResourceDataSource::place(const std::vector<ResourceDataSourceItem> &rows)
{
    for (const ResourceDataSourceItem &row : rows)
        update(row);
}

void ResourceDataSource::insertNotes()
{
    // The store pointer and the contact are copied on the main thread, so the pool task reads no
    // member of the list and may outlive it. The store itself is a raw pointer and must outlive
    // the task.
    ContactNoteStore *notes = m_dependencies.notes;
    onLoadPool<std::vector<ResourceDataSourceItem>>([notes, contact = m_contact] {
        return rowsOf(
            notes->fetch(contact), [](const ContactNote &note) { return ResourceDataSourceItem::contactNote(note); });
    })
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf()](const std::vector<ResourceDataSourceItem> &rows) {
            if (const auto self = weak.lock())
                self->place(rows);
        })
        .addTo(m_fetchDisposable);
}

void ResourceDataSource::insertTracking()
{
    ActivityStore *activities = m_dependencies.activities;
    onLoadPool<std::vector<ResourceDataSourceItem>>([activities, contact = m_contact] {
        return rowsOf(activities->fetch(contact),
            [](const Activity &activity) { return ResourceDataSourceItem::activity(activity); });
    })
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf()](const std::vector<ResourceDataSourceItem> &rows) {
            if (const auto self = weak.lock())
                self->place(rows);
        })
        .addTo(m_fetchDisposable);
}

void ResourceDataSource::insertAttachments()
{
    ThreadStore *threads = m_dependencies.threads;
    onLoadPool<std::vector<ResourceDataSourceItem>>([threads, contact = m_contact] {
        return rowsOf(threads->fetchAttachments(contact),
            [](const Attachment &attachment) { return ResourceDataSourceItem::attachment(attachment); });
    })
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf()](const std::vector<ResourceDataSourceItem> &rows) {
            if (const auto self = weak.lock())
                self->place(rows);
        })
        .addTo(m_fetchDisposable);
}

void ResourceDataSource::insertMail()
{
    ThreadStore *threads = m_dependencies.threads;
    const Contact contact = m_contact;
    // The value true carries nothing; it only moves the threads->fetch() call inside flatMap onto
    // the background pool.
    onLoadPool<bool>([] { return true; })
        .flatMap([threads, contact](bool) { return threads->fetch(contact, false); })
        .map([contact](const std::vector<Thread> &page) {
            std::vector<ResourceDataSourceItem> rows;
            for (const Thread &thread : page) {
                if (involves(thread, contact.email))
                    rows.push_back(ResourceDataSourceItem::thread(thread));
            }
            // Added even when no thread matched, so that paging can go on: a page of 20 threads of
            // which 3 involve the contact gives 4 rows, and an empty page gives this row alone.
            rows.push_back(ResourceDataSourceItem::loadMore());
            return rows;
        })
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf()](const std::vector<ResourceDataSourceItem> &rows) {
            if (const auto self = weak.lock())
                self->place(rows);
        })
        .addTo(m_fetchDisposable);
}

void ResourceDataSource::nextPage()
{
    if (!isMailMode(mode()))
        return;
    // Passing true asks for the following page, where insertMail() passes false for the first.
    m_dependencies.threads->fetch(m_contact, true)
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf()](const std::vector<Thread> &page) {
            const auto self = weak.lock();
            if (!self)
                return;
            // The test is on the page as fetched, not on the matching threads: a page of 20
            // threads with none of the contact's adds no row but keeps loadMore, since later pages
            // may still match.
            if (page.empty()) {
                // Paging ends here: nothing is left to ask for.
                self->remove(QStringLiteral("loadMore"));
                return;
            }
            for (const Thread &thread : page) {
                // Compared with the contact shown on delivery, not the one shown when the page was
                // requested.
                if (involves(thread, self->m_contact.email))
                    self->update(ResourceDataSourceItem::thread(thread));
            }
        })
        .addTo(forever());
}

void ResourceDataSource::subscribeThreadStore()
{
    using Action = LazyStoreAction<Thread, ThreadStoreAction>;
    using Case = Action::Case;
    // The filter and the handler below both capture this shared pointer, which forms a cycle that
    // disposing forever() breaks.
    const std::shared_ptr<ResourceDataSource> self = std::static_pointer_cast<ResourceDataSource>(shared_from_this());
    // Filtering before the hop to the main thread spares it actions the current mode does not
    // show. The filter therefore reads the locked copy from shown(), not mode().
    Observable<Action>(*m_dependencies.threads)
        .filter([self](const Action &) { return isMailMode(self->shown().mode); })
        .observeOn(Scheduler::main())
        .subscribe([self](const Action &action) {
            const QString address = self->m_contact.email;
            switch (action.kind()) {
            case Case::single:
                // A single thread is taken only once resolved; the batch and updated cases do not
                // look at the status.
                if (const std::optional<Thread> thread = action.model();
                    thread && thread->status == ThreadStatus::resolved && involves(*thread, address))
                    self->update(ResourceDataSourceItem::thread(*thread));
                return;
            case Case::batch:
                for (const Thread &thread : action.models()) {
                    if (involves(thread, address))
                        self->update(ResourceDataSourceItem::thread(thread));
                }
                return;
            case Case::updated:
                if (const std::optional<Thread> thread = action.model(); thread && involves(*thread, address))
                    self->update(ResourceDataSourceItem::thread(*thread));
                return;
            case Case::deleted:
                // The row is found by identifier alone, with no involves() test, so the prefix
                // must match the one in ResourceDataSourceItem::identifier().
                self->remove(QStringLiteral("thread-") + action.model()->id);
                return;
            case Case::completed:
                // Setting the current mode again clears the list and restarts its loads. Other
                // completed actions change nothing.
                if (*action.action() == ThreadStoreAction::cleared)
                    self->set(self->mode());
                return;
            }
        })
        .addTo(forever());
}

void ResourceDataSource::subscribeContactNoteStore()
{
    using Action = ContactNoteStore::StoreAction;
    using Case = Action::Case;
    const std::shared_ptr<ResourceDataSource> self = std::static_pointer_cast<ResourceDataSource>(shared_from_this());
    Observable<Action>(*m_dependencies.notes)
        .filter([self](const Action &action) {
            // Actions without a note stop here, which is what lets the handler below dereference
            // model() unchecked.
            const std::optional<ContactNote> note = action.model();
            if (!note)
                return false;
            // One copy serves the whole test, so the mode and the two keys come from the same
            // update.
            const Shown shown = self->shown();
            return isNotesMode(shown.mode) && (note->contact == shown.personalKey || note->contact == shown.teamKey);
        })
        .observeOn(Scheduler::main())
        .subscribe([self](const Action &action) {
            const ContactNote note = *action.model();
            // Every kind other than deleted is handled as an add or change of the note's row.
            if (action.kind() == Case::deleted)
                self->remove(QStringLiteral("contactNote-") + note.id);
            else
                self->update(ResourceDataSourceItem::contactNote(note));
        })
        .addTo(forever());
}

} // namespace orvanta
