#include "ThreadList/ThreadsDataSource.h"

#include "Base/Network/Session.h"
#include "Contacts/Contact.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/WireDates.h"
#include "User/Account.h"
#include "User/User.h"

#include <algorithm>

namespace orvanta {

namespace {

const QString loadMoreIdentifier = QStringLiteral("loadMore");

// The page size of a next page of a mailbox.
constexpr int nextPageCount = 50;

// The paging record of a mail list, as the thread store keeps it.
std::optional<APIQuery> pagingRecord(const ThreadsDataSourceMode &mode, ThreadStore &threads)
{
    return mode.apiQuery([&threads](const QString &id) { return threads.queries().fetch(id); });
}

// The statuses a drafts list shows: a draft whose send failed stays with the
// drafts, as the sidebar counts it.
QList<DraftStatus> statusesOf(const ThreadsDataSourceMode &mode)
{
    if (mode.kind == ThreadsDataSourceMode::Kind::sendLater)
        return { DraftStatus::Scheduled };
    return { DraftStatus::Draft, DraftStatus::Failed };
}

} // namespace

std::shared_ptr<ThreadsDataSource> ThreadsDataSource::create(
    Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero, Stores stores)
{
    if (!stores.search) {
        stores.search = stores.threads
            ? MailSearch::create({ .threads = stores.threads, .messageStore = &MessageStore::instance() })
            : MailSearch::create();
    }
    if (!stores.threads)
        stores.threads = ThreadStore::sharedPointer();
    if (!stores.drafts)
        stores.drafts = &DraftStore::sharedInstance();
    std::shared_ptr<ThreadsDataSource> list(
        new ThreadsDataSource(std::move(mode), std::move(delegate), enableInboxZero, std::move(stores)));
    list->set(list->mode());
    list->subscribeThreadStore();
    list->subscribeDraftStore();
    list->subscribeMailSearch();
    list->subscribeSession();
    return list;
}

ThreadsDataSource::ThreadsDataSource(
    Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero, Stores stores)
    : DataSource(std::move(mode), std::move(delegate), "ThreadsDataSource")
    , m_enableInboxZero(enableInboxZero)
    , m_threads(std::move(stores.threads))
    , m_drafts(*stores.drafts)
    , m_search(std::move(stores.search))
{
}

ThreadsDataSource::~ThreadsDataSource()
{
    m_fetch.dispose();
}

std::weak_ptr<ThreadsDataSource> ThreadsDataSource::weakSelf()
{
    return std::static_pointer_cast<ThreadsDataSource>(shared_from_this());
}

void ThreadsDataSource::set(const Mode &mode)
{
    DataSource::set(mode);
    m_fetch.dispose();
    m_loadingRest = false;
    m_changedWhileLoading.clear();
    setEmpty(std::nullopt);

    switch (mode.kind) {
    case Mode::Kind::mail: {
        if (!mode.mailbox)
            return;
        const ThreadsDataSourceItemSort sort = mode.sort();
        m_threads->setPriorityBox(*mode.mailbox);
        m_loadingRest = true;
        const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
        m_fetch.add(m_threads->fetchInBatches(*mode.mailbox, mode.filters, m_firstBatch, restBatch)
                        .observeOn(Scheduler::main())
                        .subscribeNext([weak, sort, first = true](const ThreadStore::PageBatch &batch) mutable {
                            const auto self = weak.lock();
                            if (!self)
                                return;
                            if (first)
                                self->handleMailLoad(batch.threads, sort);
                            else
                                self->handleMailBatch(batch.threads, sort);
                            first = false;
                            if (batch.last)
                                self->finishMailLoad();
                        }));
        return;
    }
    case Mode::Kind::interactions:
        loadInteractions(mode);
        return;
    case Mode::Kind::drafts:
    case Mode::Kind::sendLater:
        loadDrafts(statusesOf(mode));
        return;
    case Mode::Kind::search:
        m_search->setMailbox(mode.mailbox);
        m_search->setQuery(mode.query);
        return;
    case Mode::Kind::none:
        return;
    }
}

void ThreadsDataSource::loadInteractions(const Mode &mode)
{
    if (!mode.contactEmail)
        return;
    // Computed on the background pool, in one action so that the rows and
    // the end of the stream keep their order. Reads only the mode it is given
    // and the thread store: the list's own fields belong to the main thread.
    const std::shared_ptr<ThreadStore> threads = m_threads;
    const Observable<std::vector<Item>> rows
        = Observable<std::vector<Item>>::create([threads, mode](const Observer<std::vector<Item>> &observer) {
              Scheduler::concurrent(Scheduler::Priority::background).schedule([threads, mode, observer] {
                  Contact contact;
                  contact.email = *mode.contactEmail;
                  if (mode.attachmentsOnly) {
                      std::vector<Item> files;
                      for (const Attachment &attachment : threads->fetchAttachments(contact))
                          files.push_back(Item::attachment(std::make_shared<Attachment>(attachment)));
                      observer.onNext(files);
                      observer.onCompleted();
                      return;
                  }
                  const ThreadsDataSourceItemSort sort = mode.sort();
                  // The stored threads come as the store's batch; the first
                  // page itself yields at once.
                  threads->fetch(contact, false)
                      .subscribe(
                          [observer, mode, sort](const std::vector<Thread> &page) {
                              std::vector<Item> items;
                              for (const Thread &thread : page) {
                                  if (thread.belongs(mode))
                                      items.push_back(Item::thread(thread, sort));
                              }
                              items.push_back(Item::loadMore());
                              observer.onNext(items);
                          },
                          [observer](const Error &error) { observer.onError(error); },
                          [observer] { observer.onCompleted(); });
              });
              return Disposable();
          });
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    m_fetch.add(rows.observeOn(Scheduler::main()).subscribeNext([weak](const std::vector<Item> &items) {
        if (const auto self = weak.lock()) {
            for (const Item &item : items)
                self->update(item);
        }
    }));
}

void ThreadsDataSource::loadDrafts(const QList<DraftStatus> &statuses)
{
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    m_fetch.add(
        m_drafts.fetch(statuses).observeOn(Scheduler::main()).subscribeNext([weak](const std::vector<Draft> &drafts) {
            const auto self = weak.lock();
            if (!self)
                return;
            std::vector<Item> rows;
            for (const Draft &draft : drafts)
                rows.push_back(Item::draft(std::make_shared<Draft>(draft)));
            // In the rows' order (creation), not the store's (last change).
            if (self->isEmpty()) {
                std::stable_sort(rows.begin(), rows.end(), [](const Item &a, const Item &b) { return a < b; });
                self->update(rows, true);
            } else {
                for (const Item &row : rows)
                    self->update(row);
            }
        }));
}

void ThreadsDataSource::handleMailLoad(const std::vector<Thread> &threads, ThreadsDataSourceItemSort sort)
{
    const Mode current = mode();
    std::vector<Item> rows;
    for (const Thread &thread : threads) {
        if (thread.belongs(current))
            rows.push_back(Item::thread(thread, sort));
    }
    // The store orders a page by its own date, which need not be the rows'
    // (internal dates in the archive): the rows go in in their list order,
    // so that later rows placed by bisection find them sorted.
    if (isEmpty()) {
        std::stable_sort(rows.begin(), rows.end(), [](const Item &a, const Item &b) { return a < b; });
        update(rows, true);
    } else {
        for (const Item &row : rows)
            update(row);
    }
}

void ThreadsDataSource::handleMailBatch(const std::vector<Thread> &threads, ThreadsDataSourceItemSort sort)
{
    const Mode current = mode();
    // A row an event changed since the load began is newer than the page,
    // which may have been read before that change.
    std::vector<Item> rows;
    rows.reserve(threads.size());
    bool known = false;
    for (const Thread &thread : threads) {
        if (!thread.belongs(current) || m_changedWhileLoading.contains(thread.id))
            continue;
        rows.push_back(Item::thread(thread, sort));
        known = known || position(rows.back().identifier()).has_value();
    }
    if (rows.empty())
        return;
    std::stable_sort(rows.begin(), rows.end(), [](const Item &a, const Item &b) { return a < b; });
    // A batch that goes after every row (as the rest of a page in the rows'
    // order does) is appended in one report, as it would have stood in a
    // one-batch load; any other is placed row by row.
    if (!known && (isEmpty() || !(rows.front() < (*this)[count() - 1]))) {
        update(rows, true);
        return;
    }
    for (const Item &row : rows)
        update(row);
}

void ThreadsDataSource::finishMailLoad()
{
    m_loadingRest = false;
    m_changedWhileLoading.clear();
    const Mode current = mode();
    if (!current.mailbox)
        return;
    // Read after the rows are in: serving the load may have made or moved
    // the record.
    if (const std::optional<APIQuery> record = pagingRecord(current, *m_threads); record && !record->done) {
        if (m_threads->count(*current.mailbox, std::nullopt, true) < ThreadStore::FetchLimit)
            nextPage();
        else
            update(Item::loadMore());
    }
    showInboxZeroIfDue(*current.mailbox, current);
}

void ThreadsDataSource::showInboxZeroIfDue(const MailBox &mailbox, const Mode &mode)
{
    if (mailbox.kind() != MailBox::Kind::inbox || !m_enableInboxZero || !mode.filters.isEmpty())
        return;
    if (!mailbox.accountId()) {
        setEmpty(Item::inboxZero());
        return;
    }
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Account> account = user ? user->accountForId(*mailbox.accountId()) : nullptr;
    if (account && !account->initialSynced())
        setEmpty(Item::inboxZero());
}

void ThreadsDataSource::nextPage()
{
    const Mode current = mode();
    if (current.kind == Mode::Kind::interactions) {
        if (!current.contactEmail)
            return;
        Contact contact;
        contact.email = *current.contactEmail;
        const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
        forever().add(m_threads->fetch(contact, true)
                          .observeOn(Scheduler::main())
                          .subscribeNext([weak](const std::vector<Thread> &threads) {
                              if (const auto self = weak.lock())
                                  self->handleInteractionsPage(threads);
                          }));
        return;
    }
    if (current.kind != Mode::Kind::mail || !current.mailbox)
        return;
    const std::optional<APIQuery> record = pagingRecord(current, *m_threads);
    if (!record)
        return;
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    const std::shared_ptr<ThreadStore> threads = m_threads;
    // Whether older mail is left is read as this page left the record, on the
    // worker's queue: read on the main thread, it could be a later page's, whose
    // threads are still on their way.
    m_fetch.add(m_threads->get(*current.mailbox, toISO8601String(*record->from), current.filters, nextPageCount)
                    .map([threads, current](const std::vector<Thread> &page) {
                        const std::optional<APIQuery> after = pagingRecord(current, *threads);
                        return std::make_pair(page, after && !after->done);
                    })
                    .observeOn(Scheduler::main())
                    .subscribeNext([weak](const std::pair<std::vector<Thread>, bool> &page) {
                        if (const auto self = weak.lock())
                            self->handleMailPage(page.first, page.second);
                    }));
}

void ThreadsDataSource::handleMailPage(const std::vector<Thread> &threads, bool olderLeft)
{
    const Mode current = mode();
    const ThreadsDataSourceItemSort sort = current.sort();
    for (const Thread &thread : threads) {
        if (thread.belongs(current))
            update(Item::thread(thread, sort));
    }
    // The load-more row stands last exactly while older mail is left: a
    // mailbox that asked for its first page at once offers the next one too.
    if (olderLeft)
        update(Item::loadMore());
    else
        remove(loadMoreIdentifier);
}

void ThreadsDataSource::handleInteractionsPage(const std::vector<Thread> &threads)
{
    if (threads.empty())
        remove(loadMoreIdentifier);
    const Mode current = mode();
    for (const Thread &thread : threads) {
        if (thread.belongs(current))
            update(Item::thread(thread, ThreadsDataSourceItemSort::Internal));
    }
}

void ThreadsDataSource::clearFetches()
{
    m_fetch.dispose();
}

void ThreadsDataSource::subscribeThreadStore()
{
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    forever().add(m_threads->observeOn(Scheduler::main()).subscribeNext([weak](const ThreadStore::StoreAction &action) {
        if (const auto self = weak.lock())
            self->handleThreadEvent(action);
    }));
}

void ThreadsDataSource::subscribeSession()
{
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    forever().add(
        Session::instance()
            .filter([](const SessionChange &change) { return change.kind != SessionChange::Kind::userLoaded; })
            .observeOn(Scheduler::main())
            .subscribeNext([weak](const SessionChange &) {
                if (const auto self = weak.lock())
                    self->clearFetches();
            }));
}

void ThreadsDataSource::subscribeMailSearch()
{
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    forever().add(m_search->observeOn(Scheduler::main()).subscribeNext([weak](const MailSearchAction &action) {
        const auto self = weak.lock();
        if (!self)
            return;
        const Mode current = self->mode();
        for (const Thread &thread : action.threads()) {
            if (self->m_loadingRest)
                self->m_changedWhileLoading.insert(thread.id);
            if (thread.belongs(current))
                self->update(Item::thread(thread, ThreadsDataSourceItemSort::Internal));
        }
    }));
}

void ThreadsDataSource::subscribeDraftStore()
{
    const std::weak_ptr<ThreadsDataSource> weak = weakSelf();
    forever().add(m_drafts.observeOn(Scheduler::main()).subscribeNext([weak](const DraftStore::StoreAction &action) {
        if (const auto self = weak.lock())
            self->handleDraftEvent(action);
    }));
}

void ThreadsDataSource::handleDraftEvent(const DraftStore::StoreAction &action)
{
    const Mode current = mode();
    if (current.kind != Mode::Kind::drafts && current.kind != Mode::Kind::sendLater)
        return;
    const auto key = [](const Draft &draft) { return QStringLiteral("draft-") + draft.id; };
    using Case = DraftStore::StoreAction::Case;
    switch (action.kind()) {
    case Case::created:
    case Case::updated: {
        const Draft draft = *action.model();
        if (statusesOf(current).contains(draft.status))
            update(Item::draft(std::make_shared<Draft>(draft)));
        else
            remove(key(draft));
        return;
    }
    case Case::deleted:
        remove(key(*action.model()));
        return;
    case Case::completed:
        if (const DraftStoreAction *own = action.action();
            own && own->kind() == DraftStoreAction::Case::sent && own->draft())
            remove(key(*own->draft()));
        return;
    case Case::cleared:
        clear();
        return;
    }
}

void ThreadsDataSource::noteChangedWhileLoading(const ThreadStore::StoreAction &action)
{
    using Case = ThreadStore::StoreAction::Case;
    switch (action.kind()) {
    case Case::single:
    case Case::updated:
    case Case::deleted:
        if (const std::optional<Thread> thread = action.model())
            m_changedWhileLoading.insert(thread->id);
        return;
    case Case::batch:
        for (const Thread &thread : action.models())
            m_changedWhileLoading.insert(thread.id);
        return;
    case Case::completed:
        return;
    }
}

void ThreadsDataSource::handleThreadEvent(const ThreadStore::StoreAction &action)
{
    const Mode current = mode();
    switch (current.kind) {
    case Mode::Kind::mail:
    case Mode::Kind::search:
        break;
    case Mode::Kind::interactions:
        if (current.attachmentsOnly)
            return;
        break;
    case Mode::Kind::drafts:
    case Mode::Kind::sendLater:
    case Mode::Kind::none:
        return;
    }
    const ThreadsDataSourceItemSort sort = current.sort();
    const auto key = [](const Thread &thread) { return QStringLiteral("thread-") + thread.id; };
    if (m_loadingRest)
        noteChangedWhileLoading(action);

    using Case = ThreadStore::StoreAction::Case;
    switch (action.kind()) {
    case Case::single: {
        const Thread thread = *action.model();
        if (thread.belongs(current) && thread.status == ThreadStatus::resolved)
            update(Item::thread(thread, sort));
        return;
    }
    case Case::batch: {
        std::vector<Item> rows;
        for (const Thread &thread : action.models()) {
            if (thread.belongs(current))
                rows.push_back(Item::thread(thread, sort));
        }
        // A mailbox's first page, published before the load yields it, goes
        // in as a first load does: in one batch, in the rows' order.
        if (isEmpty() && current.kind == Mode::Kind::mail) {
            std::stable_sort(rows.begin(), rows.end(), [](const Item &a, const Item &b) { return a < b; });
            update(rows, true);
        } else {
            for (const Item &row : rows)
                update(row);
        }
        return;
    }
    case Case::updated: {
        const Thread before = *action.previous();
        const Thread after = *action.model();
        if (before.mailbox() == after.mailbox()) {
            // Within one mailbox a thread stays, updated, until the list is
            // loaded again (one read in an unread list stays), unless its
            // reminder came or went.
            if (!before.belongs(current))
                return;
            if (before.waiting.has_value() != after.waiting.has_value() && !after.belongs(current))
                remove(key(after));
            else
                update(Item::thread(after, sort));
            return;
        }
        if (after.belongs(current))
            update(Item::thread(after, sort));
        else
            remove(key(after));
        return;
    }
    case Case::deleted:
        remove(key(*action.model()));
        return;
    case Case::completed:
        // The sign-out's reset clears the store with nobody signed in: there
        // is no mail to load, and the service would refuse the request.
        if (action.action() && *action.action() == ThreadStoreAction::cleared)
            set(Session::instance().hasSignedInUser() ? current : Mode::of(Mode::Kind::none));
        return;
    }
}

} // namespace orvanta
