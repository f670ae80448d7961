/*
 * Holds the screen state shared between screens and passes each emitted action on to the
 * subscribers. Setters change a value without telling any subscriber; only emit() does both. The
 * members carry no lock, because their accessors and emit() assert the main thread first.
 */
#include "state/StateStore.h"

#include "state/UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace orvanta {

namespace {

// Q_ASSERT_X compiles to nothing when QT_NO_DEBUG is defined, so such a build does not stop a call
// from another thread. The application object must exist, since its thread is asked for.
void assertMainThread()
{
    Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "StateStore",
        "the state bus is used on the main thread only");
}

} // namespace

StateStore::StateStore() = default;

StateStore &StateStore::sharedInstance()
{
    static auto *store = new StateStore; // lives as long as the process
    return *store;
}

void StateStore::emit(const StateStoreAction &action)
{
    assertMainThread();
    if (const auto *lost = action.payload<StateStoreAction::StoreLost>()) {
        m_untoldStoreLosses.push_back(lost->loss);
        // Set apart from the list of losses, so the path stays known after the losses are taken; a
        // later notWritable loss replaces it.
        if (lost->loss.kind == StoreLoss::Kind::notWritable)
            m_unwritableStorePath = lost->loss.path;
    }
    // Qualified because this emit() hides the base's: the bare name would call itself without end.
    // If a subscriber emits tab B while tab A is being delivered, the inner call records B and the
    // outer one then records A.
    Publisher<StateStoreAction>::emit(action);
    // Recorded after delivery, so subscribers read the previous state.
    if (const auto *selected = action.payload<StateStoreAction::TabSelected>())
        m_selectedTab = selected->tab;
    else if (const auto *footer = action.payload<StateStoreAction::LsbFooterItemSelected>())
        m_selectedLeftSideBarSection = footer->item;
}

// Refers to the member itself, so a held reference shows the next tab after a change; copy it to
// keep the old one.
const Tab &StateStore::selectedTab() const
{
    assertMainThread();
    return m_selectedTab;
}

void StateStore::setSelectedTab(const Tab &tab)
{
    assertMainThread();
    m_selectedTab = tab;
}

LSBFooterItem StateStore::selectedLeftSideBarSection() const
{
    assertMainThread();
    return m_selectedLeftSideBarSection;
}

void StateStore::setSelectedLeftSideBarSection(LSBFooterItem item)
{
    assertMainThread();
    m_selectedLeftSideBarSection = item;
}

bool StateStore::rightSideBarCollapsed() const
{
    assertMainThread();
    return m_rightSideBarCollapsed;
}

void StateStore::setRightSideBarCollapsed(bool collapsed)
{
    assertMainThread();
    m_rightSideBarCollapsed = collapsed;
    app::userDefaults()->setValue(QStringLiteral("isRightSidebarCollapsed"), collapsed);
}

bool StateStore::leftSideBarCollapsed() const
{
    assertMainThread();
    return m_leftSideBarCollapsed;
}

void StateStore::setLeftSideBarCollapsed(bool collapsed)
{
    assertMainThread();
    m_leftSideBarCollapsed = collapsed;
    app::userDefaults()->setValue(QStringLiteral("isLeftSidebarCollapsed"), collapsed);
}

bool StateStore::preferencesShown() const
{
    assertMainThread();
    return m_preferencesShown;
}

void StateStore::setPreferencesShown(bool shown)
{
    assertMainThread();
    m_preferencesShown = shown;
}

bool StateStore::inOnboarding() const
{
    assertMainThread();
    return m_inOnboarding;
}

void StateStore::setInOnboarding(bool inOnboarding)
{
    assertMainThread();
    m_inOnboarding = inOnboarding;
}

std::shared_ptr<Account> StateStore::selectedAccount() const
{
    assertMainThread();
    return m_selectedTab.kind() == Tab::Kind::inbox ? m_selectedTab.account() : nullptr;
}

std::vector<StoreLoss> StateStore::takeUntoldStoreLosses()
{
    assertMainThread();
    // Hands the list over and leaves an empty one, so a second call gets nothing until another
    // loss comes.
    return std::exchange(m_untoldStoreLosses, {});
}

const QString &StateStore::unwritableStorePath() const
{
    assertMainThread();
    return m_unwritableStorePath;
}

void StateStore::focusThreadsTable()
{
    emit(StateStoreAction::plain<StateStoreAction::Kind::focusThreadsTable>());
}

} // namespace orvanta
