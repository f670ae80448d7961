/*
 * Builds the rows of a sidebar in two halves: stores are counted on a serial queue, and the
 * finished rows are handed to the main thread, which owns them. A store event leads to a full
 * rebuild, a recount of marked boxes or a change to single list rows, and each of these ends in a
 * posted block that calls apply() or removeRow(). Those two also write a mutex-guarded mirror of
 * the rows, and background work copies it to learn which rows exist and which are open. Objects
 * have to come from create(), because the subscriptions need a shared owner that does not exist
 * yet inside the constructor.
 */
#include "Tabs/TabsDataSource.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/Session.h"
#include "Observables/Scheduler.h"
#include "Tabs/HideListsSetting.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "User/Preferences.h"
#include "User/Session/PreferenceStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QSet>

namespace orvanta {

namespace {

// Has to equal the identifier of the row made from Tab::spam(): update() removes the row by this
// string when the sidebar is collapsed.
const QString spamIdentifier = QStringLiteral("4");
const Duration threadDebounce = durationFromSeconds(0.3);
const Duration draftDebounce = std::chrono::seconds(1);
const Duration preferenceDebounce = std::chrono::seconds(1);
const Duration userDebounce = std::chrono::seconds(30);

// Being serial, it runs rebuilds, recounts and store reactions one after another, so their blocks
// are posted in the order the counts were made.
Scheduler tabsScheduler()
{
    return Scheduler::serial(Queue::Tabs);
}

// The last reference of work done off the main thread goes to the main
// thread, where the list lives and is destroyed.
void releaseOnMain(std::shared_ptr<TabsDataSource> list)
{
    // The empty block does its work by being destroyed: it carries the reference over and drops it
    // there. Callers move their pointer in, since a copy left behind on the queue could turn out
    // to be the last one.
    orvanta::main([list = std::move(list)] {});
}

// The unread threads of the list and of every list below it, in one count.
qint64 countList(const ThreadStore &threads, const List &list)
{
    // Counts of nested rows overlap. With 3 unread threads in a list itself and 2 in its one
    // sublist, the list shows 5 and the sublist 2, which is why a change in a sublist also makes
    // its ancestors' counts stale.
    return threads.cache().count(Query { .entity = Thread::entityName(), .predicate = list.predicate(true, false) });
}

// The read filter of the inbox counts: the signed-in user's leftSideBarCount
// (all threads with nobody signed in or no preferences).
std::optional<bool> inboxReadFilter(const std::shared_ptr<User> &user)
{
    // The result goes to ThreadStore::count() as its read argument: false counts unread threads,
    // an empty optional sets no condition.
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (preferences && preferences->settings().leftSideBarCount == LeftSideBarCount::unread)
        return false;
    return std::nullopt;
}

// The same key that itemForList() looks up in the mirror, so a row put in for a list can be found
// and removed again. The list must not be null.
QString rowIdentifier(const std::shared_ptr<List> &list)
{
    return Tab::listIdentifier(*list);
}

} // namespace

// Construction has two steps because set() and the subscriptions call self() or weakSelf(), which
// need an owning shared_ptr. The missing stores are filled in first, as the constructor
// dereferences the draft and list pointers. set() then queues the first build before any store is
// followed.
std::shared_ptr<TabsDataSource> TabsDataSource::create(
    Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Stores stores)
{
    if (!stores.threads)
        stores.threads = ThreadStore::sharedPointer();
    if (!stores.drafts)
        stores.drafts = &DraftStore::sharedInstance();
    if (!stores.lists)
        stores.lists = &ListStore::instance();
    std::shared_ptr<TabsDataSource> list(new TabsDataSource(mode, std::move(delegate), std::move(stores)));
    list->set(list->mode());
    list->subscribeThreadStore();
    list->subscribeDraftStore();
    list->subscribeListStore();
    list->subscribeUserStore();
    list->subscribePreferenceStore();
    return list;
}

// The draft and list stores are kept as references, so they have to outlive this object. The
// mirror is written without the lock here because no other thread can know the object yet.
TabsDataSource::TabsDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Stores stores)
    : DataSource(mode, std::move(delegate), "TabsDataSource")
    , m_threads(std::move(stores.threads))
    , m_drafts(*stores.drafts)
    , m_lists(*stores.lists)
{
    m_shared.hideLists = storedHideLists();
    m_shared.mode = mode;
}

// The store subscriptions hold weak pointers, so they do not keep the list alive; disposing them
// here ends them together with it.
TabsDataSource::~TabsDataSource()
{
    forever().dispose();
}

// shared_from_this() yields the base type, hence the cast. It works while a shared_ptr owns the
// object, so not from the constructor or the destructor.
std::shared_ptr<TabsDataSource> TabsDataSource::self()
{
    return std::static_pointer_cast<TabsDataSource>(shared_from_this());
}

std::weak_ptr<TabsDataSource> TabsDataSource::weakSelf()
{
    return self();
}

// Returns a snapshot, so one piece of work decides from one consistent state even while the main
// thread changes rows. Copying the QHash is cheap, as Qt shares its data until one side writes.
// The snapshot can be out of date by the time a posted block runs.
TabsDataSource::Shared TabsDataSource::shared() const
{
    std::lock_guard lock(m_mutex);
    return m_shared;
}

bool TabsDataSource::hideLists() const
{
    std::lock_guard lock(m_mutex);
    return m_shared.hideLists;
}

// The setting is stored before the lock is taken. The mutex is not recursive, so no caller may
// hold it here; toggleAllLists() can pass in !hideLists() because that call has released it by
// then.
void TabsDataSource::setHideLists(bool hide)
{
    storeHideLists(hide);
    std::lock_guard lock(m_mutex);
    m_shared.hideLists = hide;
}

// The row goes into the data source first and into the mirror second, replacing an entry with the
// same identifier. The lock is taken after the base call has returned, so whatever that call sets
// off may read shared() or hideLists() without a deadlock.
void TabsDataSource::apply(const Item &item)
{
    update(item);
    std::lock_guard lock(m_mutex);
    m_shared.rows.insert(item.identifier(), item);
}

// May be called for an identifier that has no row, as when updateLists() removes all the user's
// lists including those below closed parents. The mirror ignores such a key.
void TabsDataSource::removeRow(const QString &identifier)
{
    remove(identifier);
    std::lock_guard lock(m_mutex);
    m_shared.rows.remove(identifier);
}

// The captured strong reference keeps the list alive until the block has run. Blocks receive the
// list as an argument and capture their data by value, so they depend on nothing from the thread
// that posted them.
void TabsDataSource::post(std::function<void(TabsDataSource &)> block)
{
    orvanta::main([list = self(), block = std::move(block)] { block(*list); });
}

// Runs on the main thread. The stored setting is read again, so a change made elsewhere takes
// effect here. The mirror must have the new mode and no rows before the rebuild is queued, because
// update() reads both from it: an old open row left there would bring back its sublists.
void TabsDataSource::set(const Mode &mode)
{
    setHideLists(storedHideLists());
    DataSource::set(mode);
    {
        std::lock_guard lock(m_mutex);
        m_shared.mode = mode;
        m_shared.rows.clear();
    }
    scheduleUpdate();
}

void TabsDataSource::scheduleUpdate()
{
    // The lambda is mutable so that its own pointer can be moved out at the end; otherwise the
    // captured reference would be dropped on the tabs queue.
    tabsScheduler().schedule([list = self()]() mutable {
        list->update();
        releaseOnMain(std::move(list));
    });
}

// Runs on the tabs queue. With nobody signed in, or without preferences, it returns before posting
// anything and the rows stay as they are, which after set() means none.
void TabsDataSource::update()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user || !user->preferences())
        return;
    const std::optional<bool> read = inboxReadFilter(user);
    // The inner read parameter hides the outer one on purpose of the call: inboxes pass the user's
    // filter, the other boxes pass an empty optional and count read threads too.
    const auto count = [this](const MailBox &box, std::optional<bool> read) { return m_threads->count(box, read); };
    const Shared state = shared();

    std::vector<Tab> tabs { Tab::allInboxes(count(MailBox(MailBox::Kind::inbox), read)) };
    // One account's inbox is the all-inboxes row; accounts being deleted
    // still make the user one with several.
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    // The size includes accounts being deleted, the loop leaves them out. With two accounts of
    // which one is being deleted, the result is the all-inboxes row and one account row; with a
    // single account no account row is added.
    if (accounts.size() > 1) {
        for (const std::shared_ptr<Account> &account : accounts) {
            if (account->status() != AccountStatus::deleting)
                tabs.push_back(Tab::inbox(account, count(MailBox(MailBox::Kind::inbox, account->id()), read)));
        }
    }
    tabs.push_back(Tab::readLater(count(MailBox(MailBox::Kind::readLater), std::nullopt)));
    tabs.push_back(Tab::archive());
    tabs.push_back(Tab::trash());
    if (state.mode == Mode::expanded)
        tabs.push_back(Tab::spam());
    tabs.push_back(Tab::sent());
    tabs.push_back(Tab::sendLater(m_drafts.count({ DraftStatus::Scheduled })));
    tabs.push_back(Tab::drafts(m_drafts.count({ DraftStatus::Draft, DraftStatus::Failed })));
    tabs.push_back(Tab::allLists());
    tabs.push_back(Tab::starred(count(MailBox(MailBox::Kind::starred), std::nullopt)));
    tabs.push_back(Tab::followUp(count(MailBox(MailBox::Kind::followUp), std::nullopt)));

    // A rebuild that started while the mode was expanded can post its spam row after set() has
    // cleared the rows. The collapsed rebuild queued behind it takes that row out here.
    if (state.mode == Mode::collapsed)
        post([](TabsDataSource &list) { list.removeRow(spamIdentifier); });
    std::vector<Item> items;
    items.reserve(tabs.size());
    for (Tab &tab : tabs)
        items.emplace_back(std::move(tab));
    post([items = std::move(items)](TabsDataSource &list) {
        for (const Item &item : items)
            list.apply(item);
    });
    // Takes its own snapshot. After set() the mirror holds no open parents, so the lists without a
    // parent appear; after a preference change the rows were not cleared, and sublists of open
    // rows are refreshed as well.
    updateLists();
}

qint64 TabsDataSource::listCount(const List &list) const
{
    return countList(*m_threads, list);
}

// Runs a count query, so the reactions call it on the tabs queue before posting. The row is built
// closed; updateLists() builds its own item where an open row has to stay open.
TabsDataSource::Item TabsDataSource::listItem(const std::shared_ptr<List> &list) const
{
    return Item(Tab::list(list, listCount(*list)), false);
}

// Looks in the given snapshot, not in the live rows, and returns a copy. An empty result means the
// list had no row when the snapshot was taken.
std::optional<TabsDataSource::Item> TabsDataSource::itemForList(const List &list, const Shared &state)
{
    const auto row = state.rows.constFind(Tab::listIdentifier(list));
    if (row == state.rows.constEnd())
        return std::nullopt;
    return *row;
}

// Checking the direct parent is enough, because closing a row removes all rows below it. For A > B
// > C, closing A takes out B, so the lookup of B fails and C is not shown even if B had been open.
bool TabsDataSource::shouldShow(const List &list, const Shared &state) const
{
    if (state.hideLists)
        return false;
    const std::shared_ptr<List> parent = list.parentList();
    if (!parent)
        return true;
    const std::optional<Item> row = itemForList(*parent, state);
    return row && row->isExpanded;
}

// Called on the tabs queue by update() and directly by toggleAllLists(), so it changes rows
// through post() in both cases. Without a user it leaves the rows alone.
void TabsDataSource::updateLists()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return;
    const Shared state = shared();
    const QList<std::shared_ptr<List>> lists = user->lists();
    // Hiding needs no counts, so this branch collects identifiers and leaves before any query is
    // made.
    if (state.hideLists) {
        QStringList hidden;
        for (const std::shared_ptr<List> &list : lists)
            hidden << rowIdentifier(list);
        post([hidden](TabsDataSource &tabs) {
            for (const QString &identifier : hidden)
                tabs.removeRow(identifier);
        });
        return;
    }
    std::vector<Item> shown;
    QStringList dropped;
    for (const std::shared_ptr<List> &list : lists) {
        // Tested before shouldShow(), so that the row of a list being deleted is removed whether
        // or not its parent is open.
        if (list->status() == ListStatus::deleting) {
            dropped << rowIdentifier(list);
            continue;
        }
        if (!shouldShow(*list, state))
            continue;
        // An open row stays open.
        const std::optional<Item> row = itemForList(*list, state);
        shown.emplace_back(Tab::list(list, listCount(*list)), row && row->isExpanded);
    }
    post([shown = std::move(shown), dropped](TabsDataSource &tabs) {
        for (const Item &item : shown)
            tabs.apply(item);
        for (const QString &identifier : dropped)
            tabs.removeRow(identifier);
    });
}

// The flag has to flip first, since updateLists() reads it back through shared(). Hiding removes
// the rows and with them their open state, so showing the lists again brings back those without a
// parent, closed.
void TabsDataSource::toggleAllLists()
{
    setHideLists(!hideLists());
    updateLists();
}

// Replaces the row with one that has the same tab, and so the same count, and differs in the open
// flag.
void TabsDataSource::toggleExpanded(const Item &item, bool expanded)
{
    apply(Item(item.tab, expanded));
}

// The flag of the item passed in decides the direction, not that of the live row. Closing happens
// at once on the calling thread; opening finishes later, when the children have been counted.
void TabsDataSource::toggleSublists(const Item &item)
{
    if (item.isExpanded) {
        // All descendants are removed, not just the children, because sublists further down may be
        // open too.
        if (item.tab.kind() == Tab::Kind::list && item.tab.list()) {
            for (const std::shared_ptr<List> &below : item.tab.list()->sublists(Sublists::descendents))
                removeRow(rowIdentifier(below));
        }
        toggleExpanded(item, false);
        return;
    }
    // The children are counted on the user-initiated pool, as one action.
    const std::shared_ptr<ThreadStore> threads = m_threads;
    // Null for a row that is not a list. The work below then yields no children, and the row is
    // still marked open.
    const std::shared_ptr<List> opened = item.tab.kind() == Tab::Kind::list ? item.tab.list() : nullptr;
    const Observable<std::vector<Item>> children
        = Observable<std::vector<Item>>::create([threads, opened](const Observer<std::vector<Item>> &observer) {
              // Captures the store and the opened list instead of this object, so a running count
              // neither keeps the sidebar alive nor touches its members.
              Scheduler::concurrent(Scheduler::Priority::userInitiated).schedule([threads, opened, observer] {
                  std::vector<Item> items;
                  if (opened) {
                      for (const std::shared_ptr<List> &child : opened->sublists(Sublists::children)) {
                          if (child->status() != ListStatus::deleting)
                              items.emplace_back(Tab::list(child, countList(*threads, *child)), false);
                      }
                  }
                  // Sent even when there are no children, because the subscriber marks the row
                  // open when this value arrives.
                  observer.onNext(items);
                  observer.onCompleted();
              });
              // Nothing to cancel: a count that has been scheduled runs to its end even if the
              // subscription is disposed.
              return Disposable();
          });
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    // The subscription is stored in forever(), which this object owns, so a strong pointer
    // captured here would keep the object alive through itself.
    forever().add(children.observeOn(Scheduler::main()).subscribeNext([weak, item](const std::vector<Item> &items) {
        const std::shared_ptr<TabsDataSource> self = weak.lock();
        if (!self)
            return;
        // The children go in before their parent is marked open, so a snapshot that shows the
        // parent open also contains their rows.
        for (const Item &child : items)
            self->apply(child);
        self->toggleExpanded(item, true);
    }));
}

void TabsDataSource::subscribePreferenceStore()
{
    // Ends with the list: a rebuild of a list nobody shows is wasted work.
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    forever().add(PreferenceStore::sharedInstance()
                      .debounce(preferenceDebounce, tabsScheduler())
                      .observeOn(tabsScheduler())
                      .subscribeNext([weak](const PreferenceStoreAction &action) {
                          if (action.kind() != PreferenceStoreAction::Case::syncNeeded)
                              return;
                          if (std::shared_ptr<TabsDataSource> self = weak.lock()) {
                              // Already on the tabs queue, so it rebuilds directly. Unlike set()
                              // it does not clear the rows first, and open lists stay open.
                              self->update();
                              releaseOnMain(std::move(self));
                          }
                      }));
}

// Not debounced, unlike the other stores: each action concerns its own list, and collapsing a
// burst would lose the changes to the lists before the last.
void TabsDataSource::subscribeListStore()
{
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    forever().add(m_lists.observeOn(tabsScheduler()).subscribeNext([weak](const ListStoreAction &action) {
        if (std::shared_ptr<TabsDataSource> self = weak.lock()) {
            self->handleListAction(action);
            releaseOnMain(std::move(self));
        }
    }));
}

// Runs on the tabs queue. Decisions come from one snapshot and counts are made here; the posted
// blocks carry finished rows.
void TabsDataSource::handleListAction(const ListStoreAction &action)
{
    const std::shared_ptr<List> &list = action.list();
    if (!list)
        return;
    const Shared state = shared();
    const QString identifier = rowIdentifier(list);
    switch (action.kind()) {
    case ListStoreAction::Case::created: {
        // Toggling republishes the list rows as a whole, so no single row is put in here.
        if (state.hideLists) {
            post([](TabsDataSource &tabs) { tabs.toggleAllLists(); });
            return;
        }
        post([item = listItem(list)](TabsDataSource &tabs) { tabs.apply(item); });
        const std::shared_ptr<List> parent = list->parentList();
        // toggleSublists() would close a row that is open, so it is called for a closed parent
        // alone. Opening the parent also loads the new list's siblings.
        if (const std::optional<Item> parentRow = parent ? itemForList(*parent, state) : std::nullopt) {
            post([parentRow = *parentRow](TabsDataSource &tabs) {
                tabs.apply(parentRow);
                if (!parentRow.isExpanded)
                    tabs.toggleSublists(parentRow);
            });
        }
        return;
    }
    case ListStoreAction::Case::updated: {
        // Shown again where it stands, closed; never while lists are hidden.
        const std::shared_ptr<List> parent = list->parentList();
        const std::optional<Item> parentRow = parent ? itemForList(*parent, state) : std::nullopt;
        // The same condition as shouldShow(), written out with the parent row already looked up.
        // Removal and reinsertion share one block, so no other main-thread work runs while the row
        // is missing.
        const bool show = !state.hideLists && (!parent || (parentRow && parentRow->isExpanded));
        const std::optional<Item> item = show ? std::optional<Item>(listItem(list)) : std::nullopt;
        post([identifier, item](TabsDataSource &tabs) {
            tabs.removeRow(identifier);
            if (item)
                tabs.apply(*item);
        });
        return;
    }
    case ListStoreAction::Case::deleted: {
        post([identifier](TabsDataSource &tabs) { tabs.removeRow(identifier); });
        const std::shared_ptr<List> parent = list->parentList();
        if (const std::optional<Item> parentRow = parent ? itemForList(*parent, state) : std::nullopt)
            post([parentRow = *parentRow](TabsDataSource &tabs) { tabs.apply(parentRow); });
        return;
    }
    case ListStoreAction::Case::updateError:
        // The row comes back closed with a fresh count; not while hidden.
        if (!state.hideLists)
            post([item = listItem(list)](TabsDataSource &tabs) { tabs.apply(item); });
        return;
    case ListStoreAction::Case::deleteError:
        return;
    }
}

void TabsDataSource::subscribeUserStore()
{
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    // The filter also handles accountAdded: it sends the rebuild straight to the main thread,
    // where set() has to run, and returns false. A new account therefore neither waits for the
    // debounce nor restarts it for pending user records.
    forever().add(UserStore::sharedInstance()
                      .filter([weak](const UserStoreAction &action) {
                          if (action.kind() == UserStoreAction::Case::user)
                              return true;
                          if (action.kind() == UserStoreAction::Case::accountAdded) {
                              orvanta::main([weak] {
                                  if (const std::shared_ptr<TabsDataSource> self = weak.lock())
                                      self->set(self->mode());
                              });
                          }
                          return false;
                      })
                      .debounce(userDebounce, tabsScheduler())
                      .observeOn(tabsScheduler())
                      .subscribeNext([weak](const UserStoreAction &action) {
                          if (std::shared_ptr<TabsDataSource> self = weak.lock()) {
                              self->refreshListRows(action.userValue());
                              releaseOnMain(std::move(self));
                          }
                      }));
}

void TabsDataSource::refreshListRows(const std::shared_ptr<User> &user)
{
    if (!user)
        return;
    const Shared state = shared();
    if (state.hideLists)
        return;
    std::vector<Item> items;
    for (const std::shared_ptr<List> &list : user->lists()) {
        if (list->status() == ListStatus::deleting)
            continue;
        // The titles are compared with the snapshot. If a list was shown as "Work" and the user
        // record now says "Projects", its row is put in again; otherwise shouldShow() decides.
        const std::optional<Item> row = itemForList(*list, state);
        // A new title is shown even where the row would no longer be.
        if ((row && row->tab.displayName() != list->displayName()) || shouldShow(*list, state))
            items.push_back(listItem(list));
    }
    post([items = std::move(items)](TabsDataSource &tabs) {
        for (const Item &item : items)
            tabs.apply(item);
    });
}

void TabsDataSource::subscribeThreadStore()
{
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    // Marking is done in the filter, ahead of the debounce, so no box is lost when events are
    // merged. Three events within 0.3 s leave all their boxes in m_boxes, and the one event that
    // gets through starts a single recount for them. Both steps run on the main thread, which
    // m_boxes requires.
    forever().add(m_threads->observeOn(Scheduler::main())
                      .filter([weak](const ThreadStore::StoreAction &action) {
                          const std::shared_ptr<TabsDataSource> self = weak.lock();
                          return self && self->markBoxes(action);
                      })
                      .debounce(threadDebounce, Scheduler::main())
                      .subscribeNext([weak](const ThreadStore::StoreAction &) {
                          if (const std::shared_ptr<TabsDataSource> self = weak.lock())
                              self->updateCountBoxes();
                      }));
}

// Keyed by code, so a box touched by many threads is held once.
void TabsDataSource::mark(const MailBox &box)
{
    m_boxes.insert(box.compareCode(true), box);
}

// The result says whether the box has a count in the sidebar, and the updated case of markBoxes()
// uses it to decide if a recount is needed.
bool TabsDataSource::markThreadBox(const MailBox &box)
{
    switch (box.kind()) {
    case MailBox::Kind::inbox:
    case MailBox::Kind::readLater:
    case MailBox::Kind::list:
        mark(box);
        return true;
    default:
        // Archive, trash and spam carry no count.
        return false;
    }
}

// The all-inboxes row is not marked here, since updateCountBoxes() adds it for any inbox key.
// Lists are marked regardless of visibility; those hidden or below a closed row are sorted out
// there.
void TabsDataSource::markEveryBox()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return;
    // As the list is built: an account being deleted has no row to count.
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        if (account->status() != AccountStatus::deleting)
            mark(MailBox(MailBox::Kind::inbox, account->id()));
    }
    for (const MailBox::Kind kind : { MailBox::Kind::readLater, MailBox::Kind::starred, MailBox::Kind::followUp })
        mark(MailBox(kind));
    for (const std::shared_ptr<List> &list : user->lists())
        mark(MailBox::list(list));
}

// Returning true starts or restarts the debounce. Returning false does not undo marks: they stay
// in m_boxes and are counted with the next recount.
bool TabsDataSource::markBoxes(const ThreadStore::StoreAction &action)
{
    using Case = ThreadStore::StoreAction::Case;
    const auto markThread = [this](const Thread &thread) {
        markThreadBox(thread.mailbox());
        if (thread.starred())
            mark(MailBox(MailBox::Kind::starred));
        if (thread.waiting)
            mark(MailBox(MailBox::Kind::followUp));
        // Marks of a thread not yet whole wait for the next recount.
        return thread.status == ThreadStatus::resolved;
    };
    switch (action.kind()) {
    case Case::single:
        return markThread(*action.model());
    case Case::batch: {
        // Threads the service sends whole are never resolved by a mail
        // provider, so no single event follows for them: their batch is the
        // only word their boxes get, and the first sync arrives that way.
        bool passes = false;
        // markThread() stands to the left of the || so that it runs for each thread. The other way
        // round, the first resolved thread would stop the marking of those after it.
        for (const Thread &thread : action.models())
            passes = markThread(thread) || passes;
        return passes;
    }
    case Case::updated: {
        const Thread before = *action.previous();
        const Thread after = *action.model();
        bool marked = false;
        // Compares whether a value is present, not the value itself: a changed value leaves the
        // thread in the follow-up box and its count the same.
        if (before.waiting.has_value() != after.waiting.has_value()) {
            mark(MailBox(MailBox::Kind::followUp));
            marked = true;
        }
        if (before.starred() != after.starred()) {
            mark(MailBox(MailBox::Kind::starred));
            marked = true;
        }
        // A move changes two counts, so both the old and the new box are marked. From inbox to
        // read later marks both; from inbox to archive marks the inbox alone, and the result is
        // still true.
        marked = markThreadBox(before.mailbox()) || marked;
        marked = markThreadBox(after.mailbox()) || marked;
        return marked;
    }
    case Case::completed: {
        const ThreadStoreAction *own = action.action();
        // set() counts everything anew, so this case goes on to return false and asks for no
        // recount of its own.
        if (own && *own == ThreadStoreAction::cleared)
            set(mode());
        // The store runs after every page it stores, and a page may hold
        // threads no event names (those older than what their box has
        // loaded, a follow-up page's sent threads): every box is counted.
        if (own && *own == ThreadStoreAction::syncBegan) {
            markEveryBox();
            return true;
        }
        return false;
    }
    case Case::deleted:
        return false;
    }
    return false;
}

void TabsDataSource::updateCountBoxes()
{
    // Empties the set while taking it, so marks made from now on belong to the next recount.
    const QMap<QString, MailBox> marked = std::exchange(m_boxes, {});
    std::vector<MailBox> boxes(marked.begin(), marked.end());
    const QStringList keys = marked.keys();
    // An account's inbox is part of the all-inboxes count, so a mark on any inbox brings that row
    // in as well.
    if (std::any_of(keys.begin(), keys.end(), [](const QString &key) { return key.startsWith(u"inbox"); }))
        boxes.push_back(MailBox(MailBox::Kind::inbox));

    const Shared state = shared();
    const std::shared_ptr<User> user = Session::instance().currentUser();
    std::vector<MailBox> kept;
    std::vector<std::shared_ptr<List>> ancestors;
    QSet<QString> expanded;
    for (const MailBox &box : boxes) {
        if (box.kind() == MailBox::Kind::list) {
            const std::shared_ptr<List> &list = box.list();
            if (!list || state.hideLists)
                continue;
            if (const std::shared_ptr<List> parent = list->parentList()) {
                const std::optional<Item> parentRow = itemForList(*parent, state);
                if (!parentRow || !parentRow->isExpanded)
                    continue;
            }
            // The counts above include this list's threads, so for A > B > C a change in C also
            // recounts B and A.
            for (std::shared_ptr<List> above = list->parentList(); above; above = above->parentList()) {
                ancestors.push_back(above);
                expanded.insert(above->id());
            }
            if (const std::optional<Item> row = itemForList(*list, state); row && row->isExpanded)
                expanded.insert(list->id());
            kept.push_back(box);
            continue;
        }
        // With one account the all-inboxes row counts the same threads.
        if (box.kind() == MailBox::Kind::inbox && box.accountId() && user && user->accounts().size() == 1)
            continue;
        kept.push_back(box);
    }
    for (const std::shared_ptr<List> &ancestor : ancestors)
        kept.push_back(MailBox::list(ancestor));
    if (kept.empty())
        return;

    // The counting work holds the list itself, and the read filter is fetched when the work runs,
    // so it follows the user's setting at that time.
    tabsScheduler().schedule([list = self(), kept, expanded]() mutable {
        const std::optional<bool> read = inboxReadFilter(Session::instance().currentUser());
        std::vector<Item> items;
        for (const MailBox &box : kept) {
            switch (box.kind()) {
            case MailBox::Kind::inbox:
                // Building the tab from the box serves both kinds of inbox row, the one for all
                // accounts and the one for a single account.
                items.emplace_back(Tab(box, list->m_threads->count(box, read)), false);
                break;
            case MailBox::Kind::readLater:
                items.emplace_back(Tab::readLater(list->m_threads->count(MailBox(MailBox::Kind::readLater))), false);
                break;
            case MailBox::Kind::starred:
                items.emplace_back(Tab::starred(list->m_threads->count(MailBox(MailBox::Kind::starred))), false);
                break;
            case MailBox::Kind::followUp:
                items.emplace_back(Tab::followUp(list->m_threads->count(MailBox(MailBox::Kind::followUp))), false);
                break;
            case MailBox::Kind::list:
                items.emplace_back(
                    Tab::list(box.list(), list->listCount(*box.list())), expanded.contains(box.list()->id()));
                break;
            default:
                break;
            }
        }
        // Counted off the main thread, so the rows may have changed since: a
        // recount refreshes rows in place, never brings back one that went
        // (its parent list closed), and leaves each row open or closed as it
        // is now.
        list->post([items = std::move(items)](TabsDataSource &tabs) {
            // Each item is copied out of the captured vector, which is const inside this block, so
            // that its flag can be set.
            for (Item item : items) {
                const std::optional<qint64> at = tabs.position(item.identifier());
                if (!at)
                    continue;
                item.isExpanded = tabs[*at].isExpanded;
                tabs.apply(item);
            }
        });
        // post() has taken a reference of its own for the block; this gives up the one held by the
        // queue.
        releaseOnMain(std::move(list));
    });
}

void TabsDataSource::subscribeDraftStore()
{
    const std::weak_ptr<TabsDataSource> weak = weakSelf();
    // The kind of action is not looked at: any draft event leads to both counts being made again.
    forever().add(m_drafts.debounce(draftDebounce, tabsScheduler())
                      .observeOn(tabsScheduler())
                      .subscribeNext([weak](const DraftStore::StoreAction &) {
                          if (std::shared_ptr<TabsDataSource> self = weak.lock()) {
                              self->updateDraft();
                              releaseOnMain(std::move(self));
                          }
                      }));
}

// The status groups have to match those in update(), or the numbers would change between a rebuild
// and a recount. Failed drafts count as drafts: 2 drafts, 1 failed and 4 scheduled give 3 and 4.
// Both counts are made first, so the two rows change in one block.
void TabsDataSource::updateDraft()
{
    const qint64 drafts = m_drafts.count({ DraftStatus::Draft, DraftStatus::Failed });
    const qint64 scheduled = m_drafts.count({ DraftStatus::Scheduled });
    post([drafts, scheduled](TabsDataSource &tabs) {
        tabs.apply(Item(Tab::drafts(drafts), false));
        tabs.apply(Item(Tab::sendLater(scheduled), false));
    });
}

} // namespace orvanta
