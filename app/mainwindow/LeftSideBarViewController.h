#pragma once

#include "Observables/CompositeDisposable.h"
#include "Tabs/Tab.h"
#include "kit/ViewController.h"
#include "kit/WidthConstraint.h"

namespace orvanta {

// The layout the left sidebar last applied.
enum class LeftSideBarState { collapsed, expanded };

// The main window's left sidebar: for now the empty pane that keeps the
// sidebar's state. It takes the collapse requests of the state bus: it
// records them on the bus and in its state.
class LeftSideBarViewController : public ViewController {
public:
    LeftSideBarViewController();
    ~LeftSideBarViewController() override;

    LeftSideBarState state() const { return m_state; }
    // The tab last selected; the inbox of all accounts at first.
    const Tab &lastSelectedTab() const { return m_lastSelectedTab; }
    void setLastSelectedTab(const Tab &tab) { m_lastSelectedTab = tab; }
    // The width rule of the sidebar's view, active while it is collapsed.
    kit::WidthConstraint &tableViewWidthConstraint();

    // Applies the collapsed (true) or expanded layout.
    void configure(bool collapsed);

protected:
    void viewDidLoad() override;

private:
    LeftSideBarState m_state = LeftSideBarState::expanded;
    Tab m_lastSelectedTab = Tab::allInboxes(0);
    kit::WidthConstraint m_widthConstraint;
    CompositeDisposable m_forever;
};

} // namespace orvanta
