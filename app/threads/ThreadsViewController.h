#pragma once

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "User/ThreadAction.h"
#include "kit/ViewController.h"

namespace orvanta {

class ThreadsTableView;

// The thread list pane of the main window: for now its table alone, empty,
// with no list model behind it.
class ThreadsViewController : public ViewController {
public:
    ThreadsViewController() = default;

    // The thread table; made with the view.
    ThreadsTableView *tableView();
    // The list model's mode: a search with an empty text while there is no
    // list model.
    ThreadsDataSourceMode currentMode() const;
    // Carries the action out on the selected threads; false while the list
    // cannot act on any.
    bool performActionOnSelectedThreads(ThreadAction action);

protected:
    void viewDidLoad() override;

private:
    ThreadsTableView *m_tableView = nullptr;
};

} // namespace orvanta
