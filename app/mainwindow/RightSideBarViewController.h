#pragma once

#include "Mail/Records/Thread.h"
#include "kit/ViewController.h"

#include <QString>

class QLabel;

namespace orvanta {

// What the contact sidebar asks of the main window.
class RightSideBarViewControllerDelegate {
public:
    virtual ~RightSideBarViewControllerDelegate() = default;
    // Write to this address (the sidebar's new-message button).
    virtual void emailAddressWasSelected(const QString &email) = 0;
    // Show this thread.
    virtual void threadWasSelected(const Thread &thread) = 0;
    // The sidebar asks to be shown.
    virtual void rightSideBarViewControllerShouldExpand() = 0;
};

// The contact sidebar beside the reading pane: for now the pane with its
// empty state, "No contact selected".
class RightSideBarViewController : public ViewController {
public:
    RightSideBarViewController() = default;

    // The sidebar's remembered collapsed state.
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed) { m_collapsed = collapsed; }

    RightSideBarViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(RightSideBarViewControllerDelegate *delegate) { m_delegate = delegate; }

    // Shows (true) or hides the empty state.
    virtual void configureEmptyWithNoContactSelected(bool empty);
    QLabel *emptyLabel();

protected:
    void viewDidLoad() override;

private:
    bool m_collapsed = false;
    RightSideBarViewControllerDelegate *m_delegate = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace orvanta
