#pragma once

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "Observables/CompositeDisposable.h"
#include "User/ThreadAction.h"
#include "kit/ViewController.h"

#include <memory>

namespace orvanta {

class ThreadsDataSource;
class ThreadsDataSourceDelegate;
class ThreadsTableView;
class ThreadsDataSourceItem;

// The thread list pane of the main window: its table, bound through the
// thread list adaptor to a list of all inboxes made with the view.
class ThreadsViewController : public ViewController {
public:
    ThreadsViewController();
    ~ThreadsViewController() override;

    // The thread table; made with the view.
    ThreadsTableView *tableView();
    // The list model's mode: a search with an empty text while there is no
    // list model.
    ThreadsDataSourceMode currentMode() const;
    // Carries the action out on the selected threads; false while the list
    // cannot act on any.
    bool performActionOnSelectedThreads(ThreadAction action);

    // The list model and its adaptor; null before the view is made.
    const std::shared_ptr<ThreadsDataSource> &threadsDataSource() const { return m_dataSource; }
    const std::shared_ptr<ThreadsDataSourceDelegate> &dataSourceDelegate() const { return m_delegate; }

protected:
    void viewDidLoad() override;

private:
    qint64 rowCount() const;
    ThreadsDataSourceItem itemAt(qint64 row) const;
    ThreadsDataSourceMode listMode() const;
    std::shared_ptr<ThreadsDataSource> listModel();

    ThreadsTableView *m_tableView = nullptr;
    std::shared_ptr<ThreadsDataSourceDelegate> m_delegate;
    std::shared_ptr<ThreadsDataSource> m_dataSource;
    CompositeDisposable m_forever;
};

} // namespace orvanta
