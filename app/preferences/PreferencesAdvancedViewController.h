#pragma once

#include "kit/ViewController.h"
#include "popovers/PopoverTableViewController.h"

#include "User/ThreadAction.h"

#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;

namespace orvanta {

class Button;
class PopoverWindowController;
class Preferences;
class UserStore;

// The Advanced pane: what the launcher badge and the sidebar count, what
// unsubscribing does to a thread, the shortcut scheme, the four swipe actions
// (chosen in a pop-over list over the main window) and the times behind the
// "later" choices. It keeps no setting: each time it is about to appear it
// fills the controls from the preferences, writing nothing, and each user
// action stores at once through the preferences' setters.
//
// The dock, sidebar, unsubscribe and shortcut fills read the signed-in user's
// own preferences (none: both "all" radios on, the combo boxes unchanged);
// the swipes and the times read the preferences in force, which stand in
// defaults when there are none.
//
// The bottom of the pane holds child panes (the user's lists): their views
// go in order into childPanesLayout() and each is told viewDidAppear when
// the pane is. Main thread only.
class PreferencesAdvancedViewController : public ViewController, public PopoverTableViewControllerDelegate {
public:
    // The preferences in force, asked each time the swipes or times are read
    // or the chooser opens.
    using PreferencesSource = std::function<std::shared_ptr<Preferences>()>;

    PreferencesAdvancedViewController(UserStore &users, PreferencesSource sharedPreferences);
    ~PreferencesAdvancedViewController() override;

    static constexpr double secondsPerHour = 3600;

    // The actions a swipe can be set to, in the chooser's order.
    const std::vector<ThreadAction> SwipeOptions;

    QRadioButton *dockAllRadioButton();
    QRadioButton *dockUnreadRadioButton();
    QRadioButton *dockDotRadioButton();
    QRadioButton *dockNoneRadioButton();
    QRadioButton *lsbAllRadioButton();
    QRadioButton *lsbUnreadRadioButton();
    QComboBox *unsubscribeComboBox();
    QComboBox *keyboardShortcutsComboBox();
    Button *swipeLongLeftButton();
    Button *swipeShortLeftButton();
    Button *swipeShortRightButton();
    Button *swipeLongRightButton();
    QComboBox *laterTodayComboBox();
    QTimeEdit *morningTimePicker();
    QTimeEdit *eveningTimePicker();

    // Every pop-over the chooser has made; kept for reuse, never removed.
    const std::vector<PopoverWindowController *> &popovers() const { return m_popovers; }
    // The swipe button pressed last, also when its press opened nothing.
    Button *activeSwipeButton() const { return m_activeSwipeButton; }

    // Where child panes' views go, below everything else.
    QVBoxLayout *childPanesLayout();
    // Takes the child (as its QObject parent) and puts its view at the
    // bottom of the pane, once the pane's view is loaded.
    void addChildPane(ViewController *child);
    const std::vector<ViewController *> &childPanes() const { return m_children; }

    void viewWillAppear() override;
    void viewDidAppear() override;

    // The fills, each on its own group of controls; none writes anything.
    void setDefaultDockNotificationType();
    void setDefaultLeftSideBarType();
    void setDefaultUnsubscribeBehavior();
    void setSelectedHotkeySet();
    void setSwipePreferences();
    void setLaterPreferences();

    // The controls' actions; a sender that is not the control expected
    // stores nothing (the dock's still redraws the badge).
    void dockIndicatorRadioButtonPressed(QAbstractButton *sender);
    void leftSideBarRadioButtonPressed(QAbstractButton *sender);
    void unsubscribeComboBoxValueChanged(QComboBox *sender);
    void keyboardShortcutComboBoxValueChanged(QComboBox *sender);
    void swipePreferenceButtonPressed(Button *sender);
    void laterTodayComboBoxValueChanged(QComboBox *sender);
    void morningTimePickerValueChanged(QTimeEdit *sender);
    void eveningTimePickerValueChanged(QTimeEdit *sender);

    // PopoverTableViewControllerDelegate: a row of SwipeOptions stores that
    // action for the active swipe button; either way of leaving closes
    // every pop-over.
    void popoverTableViewControllerIndexSelected(int index) override;
    void popoverTableViewControllerShouldDismiss() override;

    // Seconds after midnight as a time of day: none outside one day or
    // not a number.
    static std::optional<QTime> timeOfDay(double seconds);
    // The hours of a later-today value, when one of 1 to 20.
    static std::optional<int> laterTodayHours(double seconds);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    // The action stored for a swipe button's gesture; none for any other
    // sender.
    std::optional<ThreadAction> storedSwipe(const Button *button) const;
    PopoverWindowController *freePopover();
    void closePopovers();
    void connectActions();

    UserStore &m_users;
    const PreferencesSource m_sharedPreferences;
    std::vector<PopoverWindowController *> m_popovers;
    QPointer<Button> m_activeSwipeButton;
    std::vector<ViewController *> m_children;

    QRadioButton *m_dockAll = nullptr;
    QRadioButton *m_dockUnread = nullptr;
    QRadioButton *m_dockDot = nullptr;
    QRadioButton *m_dockNone = nullptr;
    QButtonGroup *m_dockGroup = nullptr;
    QRadioButton *m_lsbAll = nullptr;
    QRadioButton *m_lsbUnread = nullptr;
    QButtonGroup *m_lsbGroup = nullptr;
    QComboBox *m_unsubscribe = nullptr;
    QComboBox *m_shortcuts = nullptr;
    Button *m_swipeLongLeft = nullptr;
    Button *m_swipeShortLeft = nullptr;
    Button *m_swipeShortRight = nullptr;
    Button *m_swipeLongRight = nullptr;
    QComboBox *m_laterToday = nullptr;
    QTimeEdit *m_morning = nullptr;
    QTimeEdit *m_evening = nullptr;
    QVBoxLayout *m_childPanes = nullptr;
};

} // namespace orvanta
