#pragma once

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "ThreadList/ThreadsDataSourceItem.h"
#include "kit/KitTableView.h"

#include <optional>

class QLabel;

namespace orvanta {

class DesignableView;
class ThreadTableCellView;

// What a thread row reports to its list.
class ThreadTableCellViewDelegate {
public:
    virtual ~ThreadTableCellViewDelegate() = default;
    // A swipe finished with an action that takes the thread off the list;
    // called before the row carries the action out.
    virtual void swipeActionDidFinish(ThreadTableCellView *cell) = 0;
};

// The cell of one thread row. Its background view fills the cell and carries
// the row's look (a white card while the row is dragged). For now it shows
// the subject of its thread or draft as one plain-text line, elided.
class ThreadTableCellView : public KitCellView {
public:
    explicit ThreadTableCellView(QWidget *parent = nullptr);

    DesignableView *backgroundView() const { return m_backgroundView; }

    // Stores the item (a thread, a draft or the load-more row) and shows it;
    // the flag says whether the row offers swipe actions.
    void configure(const ThreadsDataSourceItem &item, bool allowSwipeActions, const ThreadsDataSourceMode &mode);
    // The item last configured with; none before the first configuration.
    const std::optional<ThreadsDataSourceItem> &item() const { return m_item; }
    // The thread the row shows; none for a draft or placeholder.
    const std::optional<Thread> &thread() const { return m_thread; }
    bool allowsSwipeActions() const { return m_allowSwipeActions; }
    const ThreadsDataSourceMode &mode() const { return m_mode; }
    // The subject as shown, before eliding.
    QString subjectText() const { return m_subject; }
    QLabel *subjectLabel() const { return m_subjectLabel; }

    ThreadTableCellViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ThreadTableCellViewDelegate *delegate) { m_delegate = delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    DesignableView *m_backgroundView;
    QLabel *m_subjectLabel;
    QString m_subject;
    std::optional<ThreadsDataSourceItem> m_item;
    std::optional<Thread> m_thread;
    bool m_allowSwipeActions = false;
    ThreadsDataSourceMode m_mode;
    ThreadTableCellViewDelegate *m_delegate = nullptr;
};

} // namespace orvanta
