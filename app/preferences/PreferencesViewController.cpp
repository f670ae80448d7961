/*
 * Puts the category menu and the panes side by side in one split view and shows a single pane by
 * collapsing the others. viewDidLoad makes the controllers, gives each pane an empty holder widget
 * and subscribes to the state store; the panes' own views enter their holders later, through
 * installPaneView. A category comes from the menu's delegate call or from the store, and
 * categoryWasSelected moves the expansion and sizes the result. m_screen records how far the
 * host's appearance calls have come, which decides whether a choice also sends the panes theirs.
 */
#include "preferences/PreferencesViewController.h"

#include "controls/ColorPalette.h"
#include "kit/ControllerFactory.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesComposingViewController.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesNotificationsViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString preferencesStoryboard = QStringLiteral("Preferences");

// The storyboard's controller of that identifier when it is a T; the
// program stops otherwise, as its resources lack a pane.
template<class T> T *storyboardPane(const QString &identifier)
{
    ViewController *made = ControllerFactory::hasController(preferencesStoryboard, identifier)
        ? ControllerFactory::instantiateViewController(preferencesStoryboard, identifier)
        : nullptr;
    // Casting null gives null, so a missing controller and one of another class meet in the same
    // branch, where deleting null does nothing. qFatal ends the program, so callers can use the
    // result unchecked.
    auto *typed = dynamic_cast<T *>(made);
    if (!typed) {
        delete made;
        qFatal("The preferences need their \"%s\"", qUtf8Printable(identifier));
    }
    return typed;
}

// The same contract for a controller loaded from a nib. With T as plain ViewController the cast
// accepts any controller, so for the templates pane only its presence is checked.
template<class T> T *nibPane(const QString &nibName)
{
    ViewController *made = ControllerFactory::loadNib(nibName);
    auto *typed = dynamic_cast<T *>(made);
    if (!typed) {
        delete made;
        qFatal("The preferences need the pane of \"%s\"", qUtf8Printable(nibName));
    }
    return typed;
}

int clampedExtent(double extent)
{
    // The clamp comes before the rounding so that the result fits an int: -20 gives 0, 419.6 gives
    // 420 and 5e9 gives 1000000. NaN and infinity have no usable rounding and become 0.
    return std::isfinite(extent) ? int(std::lround(std::clamp(extent, 0.0, 1e6))) : 0;
}

} // namespace

PreferencesViewController::Item PreferencesViewController::item(PreferenceCategory category)
{
    switch (category) {
    case PreferenceCategory::General:
        return generalItem;
    case PreferenceCategory::Accounts:
        return accountsItem;
    case PreferenceCategory::Notifications:
        return notificationsItem;
    case PreferenceCategory::Composing:
        return composingItem;
    case PreferenceCategory::Templates:
        return templatesItem;
    case PreferenceCategory::Advanced:
        return advancedItem;
    case PreferenceCategory::Team:
        return teamItem;
    case PreferenceCategory::Integrations:
        return integrationsItem;
    }
    // A value that none of the cases names falls back to General.
    return generalItem;
}

PreferencesViewController::PreferencesViewController(StateStore &states)
    : m_states(states)
{
}

PreferencesViewController::~PreferencesViewController()
{
    m_forever.dispose();
}

SplitView *PreferencesViewController::splitView()
{
    // m_splitView is set by loadView, so the view is asked for first to have it made.
    view();
    return m_splitView;
}

QWidget *PreferencesViewController::loadView()
{
    m_splitView = new SplitView(Qt::Horizontal);
    // With no divider width the menu and the expanded pane add up to the whole split view, which
    // the sums in keepMenuWidth and categoryWasSelected count on.
    m_splitView->setDividerWidth(0);
    m_splitView->setChildrenCollapsible(false);
    return m_splitView;
}

void PreferencesViewController::viewDidLoad()
{
    QPalette colors = m_splitView->palette();
    colors.setColor(QPalette::Window, ColorPalette::offWhite());
    m_splitView->setPalette(colors);
    m_splitView->setAutoFillBackground(true);

    m_menu = storyboardPane<PreferencesMenuViewController>(QStringLiteral("menuViewController"));
    m_general = storyboardPane<PreferencesGeneralViewController>(QStringLiteral("generalViewController"));
    m_accounts = storyboardPane<PreferencesAccountsViewController>(QStringLiteral("accountsViewController"));
    m_notifications
        = storyboardPane<PreferencesNotificationsViewController>(QStringLiteral("notificationsViewController"));
    m_composing = storyboardPane<PreferencesComposingViewController>(QStringLiteral("composingViewController"));
    m_advanced = storyboardPane<PreferencesAdvancedViewController>(QStringLiteral("advancedViewController"));
    // The templates pane belongs to a screen of its own, known here only by
    // its nib.
    m_templates = nibPane<ViewController>(QStringLiteral("PreferencesTemplatesViewController"));
    m_team = nibPane<PreferencesTeamViewController>(QStringLiteral("PreferencesTeamViewController"));
    m_integrations
        = nibPane<PreferencesIntegrationsViewController>(QStringLiteral("PreferencesIntegrationsViewController"));
    for (int item = 0; item < itemCount; ++item)
        controllerAt(item)->setParent(this);
    m_menu->setDelegate(this);

    m_splitView->setDelegate(this);
    // The order of adding fixes the index of each split item. The menu goes first and the holders
    // follow in the order of Item, so an Item value can be passed straight to setPaneCollapsed and
    // isPaneCollapsed.
    m_splitView->addWidget(m_menu->view());
    for (int item = generalItem; item < itemCount; ++item) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_holders[size_t(item)] = holder;
        m_splitView->addWidget(holder);
    }
    m_splitView->setHoldingPriority(menuItem, 1000);
    // Starts after General, which stays expanded, so expandedItem has a pane to find before any
    // category is chosen.
    for (int item = accountsItem; item < itemCount; ++item)
        m_splitView->setPaneCollapsed(item, true);

    // A guarded pointer, so an action already queued for the main thread does nothing if the
    // container is gone when it arrives. The subscription comes after the holders and controllers,
    // which the handler needs.
    QPointer<PreferencesViewController> self(this);
    m_forever.add(m_states.observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
        if (!self)
            return;
        if (const auto *selected = action.payload<StateStoreAction::PreferencesSelected>())
            self->categoryWasSelected(selected->category);
    }));
}

ViewController *PreferencesViewController::controllerAt(int item) const
{
    switch (item) {
    case menuItem:
        return m_menu;
    case generalItem:
        return m_general;
    case accountsItem:
        return m_accounts;
    case notificationsItem:
        return m_notifications;
    case composingItem:
        return m_composing;
    case advancedItem:
        return m_advanced;
    case templatesItem:
        return m_templates;
    case teamItem:
        return m_team;
    case integrationsItem:
        return m_integrations;
    default:
        return nullptr;
    }
}

int PreferencesViewController::expandedItem() const
{
    // loadView sets m_splitView, but the menu and the items come only in viewDidLoad, so both are
    // tested. While every pane is collapsed, as for a moment in categoryWasSelected, the result is
    // -1 too.
    if (!m_splitView || !m_menu)
        return -1;
    for (int item = generalItem; item < itemCount; ++item) {
        if (!m_splitView->isPaneCollapsed(item))
            return item;
    }
    return -1;
}

ViewController *PreferencesViewController::shownPane() const
{
    const int item = expandedItem();
    return item < 0 ? nullptr : controllerAt(item);
}

void PreferencesViewController::installPaneView(int item)
{
    // The menu has no holder, and -1 from expandedItem fits no slot, so both end in the return
    // below. A pane whose view is loaded is left alone, which makes repeated calls harmless.
    QWidget *holder = item > menuItem && item < itemCount ? m_holders[size_t(item)].data() : nullptr;
    ViewController *pane = controllerAt(item);
    if (!holder || !pane || pane->isViewLoaded())
        return;
    holder->layout()->addWidget(pane->view());
}

void PreferencesViewController::sizePaneView(int item, QSize size)
{
    // Has to come before the view() call below. That call would make the view outside its holder,
    // and installPaneView would then take the pane for done and never put it in.
    installPaneView(item);
    controllerAt(item)->view()->resize(size);
    // A pane on show fills its item again once the layout runs: the size
    // given holds for a pane out of view, until it comes back.
    if (QWidget *holder = m_holders[size_t(item)]; holder && holder->isVisible())
        holder->layout()->invalidate();
}

void PreferencesViewController::keepMenuWidth()
{
    // The splitter may have handed the menu's place more than the menu takes
    // while the container was out of view; the pane expanded takes the rest,
    // at once.
    const int item = expandedItem();
    if (item <= menuItem)
        return;
    // In a split view 900 wide with a menu of 180, extents of 300 and 600 become 180 and 720. A
    // split view narrower than the menu gives the pane 0 instead of a negative extent.
    QList<int> extents = m_splitView->sizes();
    const int menuWidth = m_menu->view()->width();
    extents[menuItem] = menuWidth;
    extents[item] = std::max(0, m_splitView->width() - menuWidth);
    m_splitView->setSizes(extents);
}

void PreferencesViewController::show(double width)
{
    if (!isViewLoaded())
        return;
    keepMenuWidth();
    // A width of 900 gives the pane 720; a width of 100 would give -80, which clampedExtent turns
    // into 0.
    sizePaneView(generalItem, QSize(clampedExtent(width - marginWidth), m_splitView->height()));
}

void PreferencesViewController::categoryWasSelected(PreferenceCategory category)
{
    if (!isViewLoaded())
        return;
    const int width = std::max(0, m_splitView->width() - m_menu->view()->width());
    // Read before anything is collapsed, since shownPane finds the pane by its expanded item.
    ViewController *previous = shownPane();
    const int chosen = item(category);
    ViewController *next = controllerAt(chosen);
    // Done before viewWillAppear, so the pane has its view by then; the Team pane, for one,
    // refills its account box there only if its view is loaded.
    installPaneView(chosen);
    // Choosing the pane already shown sends no appearance calls. Off screen none are sent either:
    // the container's own viewWillAppear and viewDidAppear pass them to whichever pane is expanded
    // by then.
    const bool changes = m_screen == Screen::on && previous != next;
    if (changes) {
        if (previous)
            previous->viewWillDisappear();
        next->viewWillAppear();
    }
    for (int item = generalItem; item < itemCount; ++item)
        m_splitView->setPaneCollapsed(item, true);
    m_splitView->setPaneCollapsed(chosen, false);
    // Must follow the expansion, because it hands the remaining width to the item it finds
    // expanded.
    keepMenuWidth();
    sizePaneView(chosen, QSize(width, m_splitView->height()));
    if (changes) {
        if (previous)
            previous->viewDidDisappear();
        next->viewDidAppear();
    }
}

void PreferencesViewController::viewWillAppear()
{
    if (!isViewLoaded() || m_screen != Screen::off)
        return;
    m_screen = Screen::appearing;
    // The expanded pane may never have been chosen, as with General at the first appearance, so
    // its view is made here before its viewWillAppear.
    installPaneView(expandedItem());
    m_menu->viewWillAppear();
    if (ViewController *pane = shownPane())
        pane->viewWillAppear();
}

void PreferencesViewController::viewDidAppear()
{
    if (!isViewLoaded() || m_screen == Screen::on)
        return;
    // A host that reports only the appearance still gets the panes filled first.
    if (m_screen == Screen::off)
        viewWillAppear();
    m_screen = Screen::on;
    keepMenuWidth();
    m_states.setPreferencesShown(true);
    m_menu->viewDidAppear();
    if (ViewController *pane = shownPane())
        pane->viewDidAppear();
}

void PreferencesViewController::viewWillDisappear()
{
    // m_screen stays on until viewDidDisappear, so a choice made between the two calls still sends
    // the panes their appearance calls.
    if (m_screen != Screen::on)
        return;
    m_menu->viewWillDisappear();
    if (ViewController *pane = shownPane())
        pane->viewWillDisappear();
}

void PreferencesViewController::viewDidDisappear()
{
    // Lets the appearing state through, so an appearance broken off before viewDidAppear also
    // returns to off and the next viewWillAppear is not ignored.
    if (m_screen == Screen::off)
        return;
    m_screen = Screen::off;
    m_states.setPreferencesShown(false);
    m_menu->viewDidDisappear();
    if (ViewController *pane = shownPane())
        pane->viewDidDisappear();
}

double PreferencesViewController::constrainSplitPosition(SplitView *splitView, double, int divider)
{
    // Answers with the divider's present position whatever is proposed, so it stays where it is.
    return splitView->position(divider);
}

} // namespace orvanta
