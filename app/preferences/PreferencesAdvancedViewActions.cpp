// The Advanced pane's actions: each control's change stored at once, and the
// swipe chooser.
#include "preferences/PreferencesAdvancedViewController.h"

#include "controls/Button.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindowController.h"
#include "preferences/PreferencesHooks.h"

#include "User/Preferences.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QStringList>
#include <QTimeEdit>

#include <algorithm>

namespace orvanta {

namespace {

// Seconds after midnight of the picker's time of day.
double secondsOfDay(const QTimeEdit *picker)
{
    // The division is between integers, so milliseconds are dropped before the conversion:
    // 08:30:00.500 is 30600500 ms and gives 30600.0.
    return double(picker->time().msecsSinceStartOfDay() / 1000);
}

} // namespace

// Finds the choice by comparing the sender with the pane's radio buttons; the null tests keep a
// null sender from matching a button that is itself null. The badge hook runs after the choice is
// stored, and also for a sender that matches no button, in which case nothing is stored.
void PreferencesAdvancedViewController::dockIndicatorRadioButtonPressed(QAbstractButton *sender)
{
    view();
    if (sender && sender == m_dockAll)
        Preferences::setDockCount(DockCount::all);
    else if (sender && sender == m_dockUnread)
        Preferences::setDockCount(DockCount::unread);
    else if (sender && sender == m_dockDot)
        Preferences::setDockCount(DockCount::bool_);
    else if (sender && sender == m_dockNone)
        Preferences::setDockCount(DockCount::none);
    if (const PreferencesHooks &hooks = preferencesHooks(); hooks.updateDockBadge)
        hooks.updateDockBadge();
}

void PreferencesAdvancedViewController::leftSideBarRadioButtonPressed(QAbstractButton *sender)
{
    view();
    // The sidebar recounts by itself once the service has the setting; the
    // user's lists stay shown or hidden as they are.
    if (sender && sender == m_lsbAll)
        Preferences::setLeftSideBarCount(LeftSideBarCount::all);
    else if (sender && sender == m_lsbUnread)
        Preferences::setLeftSideBarCount(LeftSideBarCount::unread);
}

void PreferencesAdvancedViewController::unsubscribeComboBoxValueChanged(QComboBox *sender)
{
    if (!sender)
        return;
    // The choice is taken from the position, so the box's items must stay in the order none,
    // archive, trash. An empty selection is -1 and stores nothing.
    switch (sender->currentIndex()) {
    case 0:
        Preferences::unsubscribeBehavior(UnsubscribeBehavior::none);
        break;
    case 1:
        Preferences::unsubscribeBehavior(UnsubscribeBehavior::archive);
        break;
    case 2:
        Preferences::unsubscribeBehavior(UnsubscribeBehavior::trash);
        break;
    default:
        break;
    }
}

void PreferencesAdvancedViewController::keyboardShortcutComboBoxValueChanged(QComboBox *sender)
{
    if (!sender)
        return;
    // Goes by position too: the standard set first, the Gmail set second; other indexes leave the
    // stored set alone.
    if (sender->currentIndex() == 0)
        Preferences::setHotkeys(HotkeyPreference::standard);
    else if (sender->currentIndex() == 1)
        Preferences::setHotkeys(HotkeyPreference::gmail);
}

void PreferencesAdvancedViewController::laterTodayComboBoxValueChanged(QComboBox *sender)
{
    if (!sender || sender->currentIndex() < 0)
        return;
    bool whole = false;
    // The hours come from the item's data, not from its text or position, so items can be
    // reordered or renamed freely. Data that can't be converted to an integer stores nothing; a
    // value of 3 stores three times secondsPerHour.
    const int hours = sender->currentData().toInt(&whole);
    if (!whole)
        return;
    Preferences::setLaterToday(hours * secondsPerHour);
}

void PreferencesAdvancedViewController::morningTimePickerValueChanged(QTimeEdit *sender)
{
    if (sender)
        Preferences::setLaterMorning(secondsOfDay(sender));
}

void PreferencesAdvancedViewController::eveningTimePickerValueChanged(QTimeEdit *sender)
{
    if (sender)
        Preferences::setLaterEvening(secondsOfDay(sender));
}

// Maps a swipe button to the action stored for it. An empty result means the button is null or
// none of the four, and swipePreferenceButtonPressed then opens nothing.
std::optional<ThreadAction> PreferencesAdvancedViewController::storedSwipe(const Button *button) const
{
    if (!button)
        return std::nullopt;
    const Preferences::Settings settings = m_sharedPreferences()->settings();
    if (button == m_swipeLongLeft)
        return settings.swipeLongLeft;
    if (button == m_swipeShortLeft)
        return settings.swipeShortLeft;
    if (button == m_swipeShortRight)
        return settings.swipeShortRight;
    if (button == m_swipeLongRight)
        return settings.swipeLongRight;
    return std::nullopt;
}

// Reuses a hidden pop-over, looking from the newest to the oldest, and makes one only when all are
// showing. A new one is owned by the pane and also kept in m_popovers, where closePopovers and
// later calls find it.
PopoverWindowController *PreferencesAdvancedViewController::freePopover()
{
    const auto hidden = std::find_if(m_popovers.rbegin(), m_popovers.rend(),
        [](const PopoverWindowController *popover) { return !popover->isShown(); });
    if (hidden != m_popovers.rend())
        return *hidden;
    auto *made = new PopoverWindowController(false, false, 2.0, this);
    made->trackForCloseEvents();
    m_popovers.push_back(made);
    return made;
}

void PreferencesAdvancedViewController::swipePreferenceButtonPressed(Button *sender)
{
    view();
    // Remembered for popoverTableViewControllerIndexSelected, which receives just an index and
    // needs to know which swipe it is for.
    m_activeSwipeButton = sender;
    const std::optional<ThreadAction> current = storedSwipe(sender);
    if (!current)
        return;
    const auto offered = std::find(SwipeOptions.begin(), SwipeOptions.end(), *current);
    if (offered == SwipeOptions.end())
        return;
    const PreferencesHooks &hooks = preferencesHooks();
    QWidget *window = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    if (!window)
        return;
    ViewController *made = ControllerFactory::instantiateViewController(
        QStringLiteral("ComposeDraft"), QStringLiteral("popoverTableViewController"));
    auto *list = dynamic_cast<PopoverTableViewController *>(made);
    if (!list) {
        // The controller has no owner yet, so one of the wrong type is deleted here; deleting null
        // does nothing.
        delete made;
        return;
    }
    QStringList titles;
    for (const ThreadAction action : SwipeOptions)
        titles.append(displayName(action));
    // Titles follow the order of SwipeOptions, so the offset of the current action is its row in
    // the list, 2 for the third option, and the index picked later leads back to the same array.
    // freePopover is called this late so that the early returns above don't make a pop-over for
    // nothing.
    list->show(titles, int(offered - SwipeOptions.begin()), this, sender, freePopover(), window);
}

// Checks the index against SwipeOptions before using it, and needs the button remembered by
// swipePreferenceButtonPressed. If that button is none of the four, it returns without storing and
// leaves the pop-overs open.
void PreferencesAdvancedViewController::popoverTableViewControllerIndexSelected(int index)
{
    if (index < 0 || index >= int(SwipeOptions.size()) || !m_activeSwipeButton)
        return;
    const ThreadAction action = SwipeOptions[size_t(index)];
    const Button *button = m_activeSwipeButton;
    if (button == m_swipeLongLeft)
        Preferences::setSwipeLongLeft(action);
    else if (button == m_swipeShortLeft)
        Preferences::setSwipeShortLeft(action);
    else if (button == m_swipeShortRight)
        Preferences::setSwipeShortRight(action);
    else if (button == m_swipeLongRight)
        Preferences::setSwipeLongRight(action);
    else
        return;
    setSwipePreferences();
    closePopovers();
}

void PreferencesAdvancedViewController::popoverTableViewControllerShouldDismiss()
{
    closePopovers();
}

// Closes the pop-overs but keeps them in m_popovers, so that freePopover can use them again.
void PreferencesAdvancedViewController::closePopovers()
{
    for (PopoverWindowController *popover : m_popovers)
        popover->close();
}

} // namespace orvanta
