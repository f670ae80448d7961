#pragma once

#include "controls/SplitView.h"
#include "kit/ViewController.h"
#include "preferences/PreferencesMenuViewControllerDelegate.h"
#include "state/PreferenceCategory.h"

#include "Observables/CompositeDisposable.h"

#include <QPointer>

#include <array>

namespace orvanta {

class PreferencesAccountsViewController;
class PreferencesAdvancedViewController;
class PreferencesComposingViewController;
class PreferencesGeneralViewController;
class PreferencesIntegrationsViewController;
class PreferencesMenuViewController;
class PreferencesNotificationsViewController;
class PreferencesTeamViewController;
class StateStore;

// The preferences, shown by the main window in place of its mail columns: a
// split view of nine items, the category menu and one item per pane, of which
// one at a time is expanded. The panes come from the controller factory when
// the view loads (storyboard "Preferences" and three nibs) and live as long as
// the container; a pane's own view is made only when its category is first
// chosen (General's at the first show or appearance), so no pane builds a
// web view before it is seen.
//
// The container acts on preferencesSelected from the moment its view has
// loaded, on screen or not; the pane chosen last comes back with the
// preferences. The host's appear and disappear calls go on to the menu and
// the pane on show, and a choice on screen gives the old pane its disappear
// calls and the new one its appear calls. preferencesShown on the state bus
// is true from viewDidAppear to viewDidDisappear. Main thread only.
class PreferencesViewController : public ViewController,
                                  public PreferencesMenuViewControllerDelegate,
                                  public SplitViewDelegate {
public:
    // What show() takes off for the menu.
    static constexpr int marginWidth = 180;

    // The split items, in their fixed order; advanced comes before templates,
    // unlike in the categories.
    enum Item {
        menuItem = 0,
        generalItem,
        accountsItem,
        notificationsItem,
        composingItem,
        advancedItem,
        templatesItem,
        teamItem,
        integrationsItem,
        itemCount
    };
    static Item item(PreferenceCategory category);

    explicit PreferencesViewController(StateStore &states);
    ~PreferencesViewController() override;

    SplitView *splitView();
    PreferencesMenuViewController *menuViewController() const { return m_menu; }
    PreferencesGeneralViewController *generalViewController() const { return m_general; }
    PreferencesAccountsViewController *accountsViewController() const { return m_accounts; }
    PreferencesNotificationsViewController *notificationsViewController() const { return m_notifications; }
    PreferencesComposingViewController *composingViewController() const { return m_composing; }
    PreferencesAdvancedViewController *advancedViewController() const { return m_advanced; }
    ViewController *templatesViewController() const { return m_templates; }
    PreferencesTeamViewController *teamViewController() const { return m_team; }
    PreferencesIntegrationsViewController *integrationsViewController() const { return m_integrations; }
    // The controller of a split item; null before the view has loaded.
    ViewController *controllerAt(int item) const;
    // The pane item expanded, or -1 before the view has loaded.
    int expandedItem() const;

    // Sizes the General pane's view to width less marginWidth by the split
    // view's height, whichever pane shows; nothing before the view has loaded.
    void show(double width);

    // PreferencesMenuViewControllerDelegate: expands the category's pane and
    // sizes it to the split view less the menu.
    void categoryWasSelected(PreferenceCategory category) override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    // SplitViewDelegate: no divider is drawn or dragged.
    void splitViewDidFinishDraggingDivider(SplitView *) override { }
    bool canDragDivider(SplitView *, int) override { return false; }
    double constrainSplitPosition(SplitView *splitView, double proposed, int divider) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    enum class Screen { off, appearing, on };

    // The pane's view in its item, made on first use.
    void installPaneView(int item);
    void sizePaneView(int item, QSize size);
    void keepMenuWidth();
    ViewController *shownPane() const;

    StateStore &m_states;
    CompositeDisposable m_forever;
    SplitView *m_splitView = nullptr;
    PreferencesMenuViewController *m_menu = nullptr;
    PreferencesGeneralViewController *m_general = nullptr;
    PreferencesAccountsViewController *m_accounts = nullptr;
    PreferencesNotificationsViewController *m_notifications = nullptr;
    PreferencesComposingViewController *m_composing = nullptr;
    PreferencesAdvancedViewController *m_advanced = nullptr;
    ViewController *m_templates = nullptr;
    PreferencesTeamViewController *m_team = nullptr;
    PreferencesIntegrationsViewController *m_integrations = nullptr;
    // The widget of each pane item, which takes the pane's view once made.
    std::array<QPointer<QWidget>, itemCount> m_holders;
    Screen m_screen = Screen::off;
};

} // namespace orvanta
