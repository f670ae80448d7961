/*
 * Loads a mode's contacts off the main thread, then keeps the list in step with the contact store.
 * create() starts the first load through set() and then subscribes to the store's actions; both
 * paths end on the main thread in update() or remove(). A load belongs to m_cancelable and ends
 * with the next set(), while the store subscription runs on and reaches the list through a weak
 * pointer. The sender's thread reads m_following, so that flag sits behind m_shownMutex.
 */
#include "Contacts/ContactsDataSource.h"

#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"

#include <atomic>

namespace orvanta {

namespace {

std::vector<Contact> load(const ContactStore &store, const ContactsDataSourceMode &mode)
{
    switch (mode.kind()) {
    case ContactsDataSourceMode::Kind::group:
        return store.fetch(*mode.contactGroup(), ContactType::personal, ContactSort::name);
    case ContactsDataSourceMode::Kind::search:
        return store.fetch(mode.query(), ContactType::personal, ContactSort::name);
    case ContactsDataSourceMode::Kind::none:
        break;
    }
    return {};
}

// The mode's contacts, read on the background pool and delivered with their
// completion from the same task; a subscription disposed first gets nothing.
Observable<std::vector<Contact>> loaded(const ContactStore *store, ContactsDataSourceMode mode)
{
    // The store is captured as a raw pointer, so it must outlive any task still queued on the
    // pool.
    return Observable<std::vector<Contact>>::create([store, mode](const Observer<std::vector<Contact>> &observer) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        Scheduler::concurrent(Scheduler::Priority::background).schedule([store, mode, observer, ended] {
            if (ended->load())
                return;
            std::vector<Contact> contacts = load(*store, mode);
            // Checked a second time because the subscription may be disposed during the read,
            // which can't be interrupted; only its result can be dropped.
            if (ended->load())
                return;
            observer.onNext(contacts);
            observer.onCompleted();
        });
        return Disposable::create([ended] { ended->store(true); });
    });
}

std::vector<ContactsDataSourceItem> itemsOf(const std::vector<Contact> &contacts)
{
    std::vector<ContactsDataSourceItem> items;
    items.reserve(contacts.size());
    for (const Contact &contact : contacts)
        items.push_back(ContactsDataSourceItem { contact, ContactsDataSourceItem::Sort::name });
    return items;
}

} // namespace

std::shared_ptr<ContactsDataSource> ContactsDataSource::create(
    ContactsDataSourceMode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies)
{
    std::shared_ptr<ContactsDataSource> list(
        new ContactsDataSource(std::move(mode), std::move(delegate), dependencies));
    // Both calls use weakSelf(), which needs a shared_ptr already owning the list, so neither can
    // move into the constructor.
    list->set(list->mode());
    list->subscribeContactStore();
    return list;
}

ContactsDataSource::ContactsDataSource(
    ContactsDataSourceMode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies)
    : DataSource(std::move(mode), std::move(delegate), "ContactsDataSource")
    , m_dependencies(dependencies)
{
}

ContactsDataSource::~ContactsDataSource()
{
    // Ends only a running load; the store subscription stays and goes quiet once its weak pointer
    // no longer locks.
    m_cancelable.dispose();
}

std::weak_ptr<ContactsDataSource> ContactsDataSource::weakSelf()
{
    return std::static_pointer_cast<ContactsDataSource>(shared_from_this());
}

bool ContactsDataSource::following() const
{
    std::lock_guard lock(m_shownMutex);
    return m_following;
}

void ContactsDataSource::set(const ContactsDataSourceMode &mode)
{
    DataSource::set(mode);
    {
        std::lock_guard lock(m_shownMutex);
        m_following = !mode.isNone();
    }
    if (!mode.isNone())
        m_lastActiveMode = mode;
    // Comes before the check for none, so that pause() ends a running load too.
    m_cancelable.dispose();
    if (mode.isNone())
        return;
    // The result is matched against this copy: one loaded for "search-an" that arrives when the
    // mode is "search-ann" is dropped.
    const QString started = mode.identifier();
    loaded(m_dependencies.contacts, mode)
        .observeOn(Scheduler::main())
        .subscribe([weak = weakSelf(), started](const std::vector<Contact> &contacts) {
            // An empty load is still reported (an empty insertion), so the
            // screen knows it has ended; a stale one is dropped.
            const auto self = weak.lock();
            if (!self || self->mode().identifier() != started)
                return;
            self->update(itemsOf(contacts), true);
        })
        .addTo(m_cancelable);
}

void ContactsDataSource::subscribeContactStore()
{
    using Action = ContactStore::StoreAction;
    using Case = Action::Case;
    const ContactStore *store = m_dependencies.contacts;
    std::weak_ptr<ContactsDataSource> weak = weakSelf();
    Observable<Action>(*m_dependencies.contacts)
        .filter([weak](const Action &action) {
            // Filtering ahead of the map spares a paused or destroyed list the merges that
            // computed() may do.
            const auto self = weak.lock();
            return self && self->following() && (action.kind() == Case::completed || action.kind() == Case::deleted);
        })
        .map([store](const Action &action) {
            // A deletion passes through unchanged, since its contact only has to leave the list.
            if (action.kind() != Case::completed)
                return action;
            QList<Contact> recomputed;
            for (const Contact &contact : action.action()->contacts()) {
                // Without force a stored computed record is reused, and a new merge is stored, so
                // a second list following the same action can pick up the first one's result.
                Contact fresh = store->computed(contact.email, false, false);
                if (!fresh.email.isEmpty())
                    recomputed << fresh;
            }
            return Action::completed(ContactStoreAction::invalidated(recomputed));
        })
        .observeOn(Scheduler::main())
        .subscribe([weak](const Action &action) {
            // The list may have been released or paused while the action crossed to the main
            // thread, so both are tested again.
            const auto self = weak.lock();
            if (!self || self->mode().isNone())
                return;
            if (action.kind() == Case::deleted) {
                self->remove(action.model()->email);
                return;
            }
            // Removals happen during this pass and updates after it: for B staying and A leaving,
            // A is gone before B is placed, whatever their order in the action.
            std::vector<ContactsDataSourceItem> belonging;
            for (const Contact &contact : action.action()->contacts()) {
                ContactsDataSourceItem item { contact, ContactsDataSourceItem::Sort::name };
                if (item.belongs(self->mode()))
                    belonging.push_back(std::move(item));
                else
                    self->remove(item.identifier());
            }
            for (const ContactsDataSourceItem &item : belonging)
                self->update(item);
        })
        .addTo(forever());
}

} // namespace orvanta
