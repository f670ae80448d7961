#pragma once

#include "Base/Lists/DataSource.h"
#include "Mail/ThreadStore.h"
#include "Mail/ThreadsDataSourceMode.h"
#include "Observables/CancelableDisposable.h"
#include "ThreadList/ThreadsDataSourceItem.h"

#include <memory>
#include <vector>

namespace orvanta {

// The model of the middle column: the threads of one mailbox view, filled
// from the thread store, paged, and kept current by its events.
//
// set(mode) empties the list (one removal report), ends the loads of the
// previous mode and clears the placeholder, then loads the new mode:
// - mail: the mailbox becomes the thread store's priority box and its first
//   page (the local store's, or the service's first) goes in as one batch,
//   in the rows' order (one insertion and one update report; placed one by
//   one when event rows came first). Then, while the mailbox's paging record
//   is not done, a mailbox holding fewer than a page of threads asks for the
//   next page at once, else a load-more row stands last. An inbox with no
//   filters shows the empty-inbox placeholder when the list was made with it
//   and the box covers every account or an account whose first sync has not
//   finished.
// - none: nothing.
// nextPage() asks the service for the page after the record's start; each
// thread that belongs goes in at its place, and the load-more row stands
// last exactly while the record is not done. clearFetches() drops the loads
// in flight; the rows stay.
//
// Thread store events, in every mail list: single (a resolved thread that
// belongs) and batch (each thread that belongs) update rows and never remove
// any; updated keeps a thread that stays in its mailbox (taking it out only
// when its reminder comes or goes and it no longer belongs), and moves it in
// or out by belonging otherwise; deleted removes the row; completed(cleared)
// reloads the mode.
//
// Everything runs on the main thread: every stream is observed on the main
// scheduler before a row changes. Subscriptions capture the list weakly.
class ThreadsDataSource : public DataSource<ThreadsDataSourceItem, ThreadsDataSourceMode> {
public:
    using Item = ThreadsDataSourceItem;
    using Mode = ThreadsDataSourceMode;

    // A list over the thread store (the process-wide one when none is given).
    // There is no creation without saying whether the empty inbox may show.
    static std::shared_ptr<ThreadsDataSource> create(Mode mode, std::weak_ptr<DataSourceDelegate> delegate,
        bool enableInboxZero, std::shared_ptr<ThreadStore> threads = nullptr);
    ~ThreadsDataSource() override;

    void set(const Mode &mode) override;
    void nextPage();
    void clearFetches();

private:
    ThreadsDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, bool enableInboxZero,
        std::shared_ptr<ThreadStore> threads);
    std::weak_ptr<ThreadsDataSource> weakSelf();
    void subscribeThreadStore();
    void handleMailLoad(const std::vector<Thread> &threads, ThreadsDataSourceItemSort sort);
    void handleMailPage(const std::vector<Thread> &threads);
    void handleThreadEvent(const ThreadStore::StoreAction &action);
    void showInboxZeroIfDue(const MailBox &mailbox, const Mode &mode);

    const bool m_enableInboxZero;
    const std::shared_ptr<ThreadStore> m_threads;
    CancelableDisposable m_fetch;
};

} // namespace orvanta
