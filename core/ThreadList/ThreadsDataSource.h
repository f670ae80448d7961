#pragma once

#include "Base/Lists/DataSource.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/ThreadsDataSourceMode.h"
#include "Mail/Stores/MailSearch.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/CancelableDisposable.h"
#include "ThreadList/ThreadsDataSourceItem.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvanta {

// The model of the middle column: the threads of one mailbox view, the
// threads or files exchanged with one contact, or the drafts, filled from the
// thread and draft stores, paged, and kept current by their events.
//
// set(mode) empties the list (one removal report), ends the loads of the
// previous mode and clears the placeholder, then loads the new mode:
// - mail: the mailbox becomes the thread store's priority box and its first
//   page (the local store's, or the service's first) goes in: the local
//   page's newest firstBatch() threads at once as one batch, in the rows'
//   order (one insertion and one update report; placed one by one when event
//   rows came first), then the rest of the page, read in the background, in
//   later batches of at most restBatch threads, each appended in one
//   insertion report where it goes after every row (placed one by one
//   otherwise), so that the list ends as a load in one batch would; a
//   thread an event changed meanwhile keeps the event's form. Once the last
//   batch is in, while the mailbox's paging record
//   is not done, a mailbox holding fewer than a page of threads asks for the
//   next page at once, else a load-more row stands last. An inbox with no
//   filters shows the empty-inbox placeholder when the list was made with it
//   and the box covers every account or an account whose first sync has not
//   finished.
// - interactions: on the background pool, the contact's files (no load-more
//   row), or the first page of its threads that belong and a load-more row,
//   each placed at its place (the stored threads come as the thread store's
//   batch); nothing without a contact.
// - drafts (statuses Draft and Failed) and sendLater (Scheduled): the draft
//   store's drafts as one batch, in the rows' order.
// - search: the list's own search (made with the list, kept for its life)
//   takes the mailbox and then the text, which starts it; its results put in
//   the threads that belong, by internal date, in whatever mode the list has
//   when they come, and never remove a row.
// - none: nothing.
// nextPage() asks the service for the page after the record's start; each
// thread that belongs goes in at its place, and the load-more row stands
// last exactly while the record is not done; a contact's next page drops the
// load-more row when empty. clearFetches() drops the mail loads in flight; the
// rows stay (a contact's next page is held to the list's end and lands in
// whatever mode the list then has).
//
// Thread store events, in every mail list: single (a resolved thread that
// belongs) and batch (each thread that belongs; into an empty mail list in
// one batch, in the rows' order) update rows and never remove any; updated
// keeps a thread that stays in its mailbox (taking it out only when its
// reminder comes or goes and it no longer belongs), and moves it in or out by
// belonging otherwise; deleted removes the row; completed(cleared) reloads the
// mode, or, with nobody signed in (the sign-out's reset), empties the list into
// mode none. When a sign-out begins or ends, the mail loads in flight are
// dropped: the service ends the session they would page. Draft store events,
// in the drafts lists: a created or updated draft of the list's statuses is
// put in, any other taken out; a deleted or sent one is taken out; cleared
// empties the list.
//
// Everything runs on the main thread: every stream is observed on the main
// scheduler before a row changes. Subscriptions capture the list weakly.
class ThreadsDataSource : public DataSource<ThreadsDataSourceItem, ThreadsDataSourceMode> {
public:
    using Item = ThreadsDataSourceItem;
    using Mode = ThreadsDataSourceMode;

    // The stores the list reads; the process-wide ones where none is given.
    struct Stores {
        std::shared_ptr<ThreadStore> threads;
        DraftStore *drafts = nullptr;
        // The list's own search; made over the thread store when none.
        std::shared_ptr<MailSearch> search;
    };

    // There is no creation without saying whether the empty inbox may show.
    static std::shared_ptr<ThreadsDataSource> create(
        Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero, Stores stores);
    static std::shared_ptr<ThreadsDataSource> create(
        Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero)
    {
        return create(std::move(mode), std::move(delegate), enableInboxZero, Stores {});
    }
    ~ThreadsDataSource() override;

    void set(const Mode &mode) override;
    // How many threads a mail load puts in at once: the rows a screen shows.
    static constexpr int defaultFirstBatch = 20;
    static constexpr int restBatch = 2000;
    int firstBatch() const { return m_firstBatch; }
    // From the next set(); at least 1.
    void setFirstBatch(int rows) { m_firstBatch = std::max(rows, 1); }
    // Whether a mail load's later batches are still to come: false once its
    // last batch is in or set() ended it.
    bool isLoadingRest() const { return m_loadingRest; }
    void nextPage();
    void clearFetches();

private:
    ThreadsDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero, Stores stores);
    std::weak_ptr<ThreadsDataSource> weakSelf();
    void subscribeThreadStore();
    void subscribeDraftStore();
    void subscribeMailSearch();
    void subscribeSession();
    void loadInteractions(const Mode &mode);
    void loadDrafts(const QList<DraftStatus> &statuses);
    void handleInteractionsPage(const std::vector<Thread> &threads);
    void handleDraftEvent(const DraftStore::StoreAction &action);
    void handleMailLoad(const std::vector<Thread> &threads, ThreadsDataSourceItemSort sort);
    void handleMailBatch(const std::vector<Thread> &threads, ThreadsDataSourceItemSort sort);
    // After a mail load's last batch: the paging record's next page or
    // load-more row, and the empty inbox.
    void finishMailLoad();
    void noteChangedWhileLoading(const ThreadStore::StoreAction &action);
    void handleMailPage(const std::vector<Thread> &threads, bool olderLeft);
    void handleThreadEvent(const ThreadStore::StoreAction &action);
    void showInboxZeroIfDue(const MailBox &mailbox, const Mode &mode);

    const bool m_enableInboxZero;
    const std::shared_ptr<ThreadStore> m_threads;
    DraftStore &m_drafts;
    const std::shared_ptr<MailSearch> m_search;
    CancelableDisposable m_fetch;
    int m_firstBatch = defaultFirstBatch;
    // While a mail load's batches are coming: the threads events changed.
    bool m_loadingRest = false;
    QSet<QString> m_changedWhileLoading;
};

} // namespace orvanta
