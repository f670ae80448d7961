#pragma once

#include "Base/Runtime/Store.h"
#include "Tabs/Tab.h"
#include "state/LSBFooterItem.h"
#include "state/StateStoreAction.h"

#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

class Account;

// The bus of screen state: screens tell each other what the user did by
// emitting a StateStoreAction, and keep six pieces of state here that others
// read directly.
//
// emit() delivers synchronously on the calling thread, to the subscribers of
// that moment, and only then records the selected tab (tabSelected) or footer
// section (lsbFooterItemSelected): a subscriber still sees the previous one.
// A store loss (storeLost) is recorded before, so that a bar made later, or
// the one that hears it, takes it.
// Nothing is replayed. The two collapsed states are written through to the
// user defaults ("isRightSidebarCollapsed", "isLeftSidebarCollapsed") on every
// assignment, but never read from them here: every launch starts expanded.
//
// Main-thread state (asserted); use the bus as a StateStore: Publisher::emit
// is not virtual.
class StateStore : public Store<StateStoreAction> {
public:
    static StateStore &sharedInstance();

    void emit(const StateStoreAction &action);

    const Tab &selectedTab() const;
    void setSelectedTab(const Tab &tab);
    LSBFooterItem selectedLeftSideBarSection() const;
    void setSelectedLeftSideBarSection(LSBFooterItem item);
    bool rightSideBarCollapsed() const;
    void setRightSideBarCollapsed(bool collapsed);
    bool leftSideBarCollapsed() const;
    void setLeftSideBarCollapsed(bool collapsed);
    bool preferencesShown() const;
    void setPreferencesShown(bool shown);
    bool inOnboarding() const;
    void setInOnboarding(bool inOnboarding);

    // The account of the selected tab when it is one account's inbox; null
    // for every other tab.
    std::shared_ptr<Account> selectedAccount() const;
    // The store losses that came (StoreLost) and that no notification bar has
    // told yet; taking them tells them, so each is told once.
    std::vector<StoreLoss> takeUntoldStoreLosses();
    // What of the store's place cannot be written, for the whole session;
    // empty while it can.
    const QString &unwritableStorePath() const;

    // Asks the thread list to take the keyboard focus.
    void focusThreadsTable();

private:
    StateStore();

    Tab m_selectedTab = Tab::allInboxes(0);
    LSBFooterItem m_selectedLeftSideBarSection = LSBFooterItem::mail;
    bool m_rightSideBarCollapsed = false;
    bool m_leftSideBarCollapsed = false;
    bool m_preferencesShown = false;
    bool m_inOnboarding = false;
    std::vector<StoreLoss> m_untoldStoreLosses;
    QString m_unwritableStorePath;
};

} // namespace orvanta
