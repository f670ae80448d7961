// The application menu's commands. Most only emit on one of the two buses, so
// a menu item and its keyboard shortcut reach the same screen code.
#include "shell/AppDelegate.h"

#include "controls/Alert.h"
#include "kit/BaseWindowController.h"
#include "kit/OpenURL.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/MainWindowContent.h"
#include "state/StateStore.h"

#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "User/Session/UserStore.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>

namespace orvanta {

namespace {

// The content of a window and of the popovers shown in it that declare what
// the menu commands ask.
std::vector<MainWindowContent *> declaredContents(QWidget *window, BaseWindowController *controller)
{
    // The window's own content is put before the popovers, so closeMenuItemSelected asks it first
    // and takes the first content that answers yes.
    std::vector<MainWindowContent *> found;
    // Content from the controller counts when the window passed in is that controller's own. For
    // another window, such as a separate compose window, this step adds nothing and the popovers
    // alone are searched.
    if (controller && controller->isWindowLoaded() && controller->window() == window) {
        if (auto *content = dynamic_cast<MainWindowContent *>(controller->contentViewController()))
            found.push_back(content);
    }
    // The panel declares no meta-object of its own: found by type, not by Qt's cast.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // The search covers children at every depth, so a popover parented to an inner widget is
        // found as well as one parented to the window itself.
        auto *popover = dynamic_cast<PopoverWindow *>(child);
        // A popover that is hidden but not yet deleted is still a child of the window. Without the
        // visibility test, its content would go on answering the close command after it had left
        // the screen.
        if (!popover || !popover->isVisible() || !popover->controller())
            continue;
        if (auto *content = dynamic_cast<MainWindowContent *>(popover->controller()->contentViewController()))
            found.push_back(content);
    }
    // The list may be empty, which the caller's loop takes as nobody claiming the command.
    return found;
}

} // namespace

void AppDelegate::printMenuItemWasSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::print);
}

void AppDelegate::sendDraftHotkeySelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::send);
}

void AppDelegate::discardDraftHotkeySelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::discard);
}

void AppDelegate::selectNextTabMenuItemSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::selectTabBelow);
}

void AppDelegate::selectPreviousTabMenuItemSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::selectTabAbove);
}

void AppDelegate::preferencesMenuItemWasSelected()
{
    // This is a toggle, so choosing the item again while preferences are shown asks for them to be
    // hidden. Code that must open them, such as handleApplicationUrl, has to test preferencesShown
    // first.
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
}

void AppDelegate::hotkeysReferenceMenuItemWasSelected()
{
    Alert::show(
        QStringLiteral("Keyboard Shortcuts"), HotkeyStore::sharedInstance().shortcutsGuide(), QStringLiteral("OK"));
}

void AppDelegate::openWindowHotkeySelected()
{
    applicationShouldHandleReopen();
}

void AppDelegate::closeMenuItemSelected()
{
    // Qt returns null here when no window of the program has the focus, and the command then does
    // nothing.
    QWidget *key = QApplication::activeWindow();
    if (!key)
        return;
    for (MainWindowContent *content : declaredContents(key, mainWindowController.get())) {
        // One content answering true is enough: the close goes to the main window's controller and
        // the search ends, so the fallback below cannot close the active window as well.
        if (content->closeCommandClosesMainWindow()) {
            if (mainWindowController)
                mainWindowController->close();
            return;
        }
    }
    // Reached when no declared content claimed the command, so a window without such content
    // closes itself.
    key->close();
}

void AppDelegate::minimizeMenuItemSelected()
{
    if (QWidget *key = QApplication::activeWindow())
        key->showMinimized();
}

void AppDelegate::markAsSpam()
{
    if (!windowController || !windowController->isWindowLoaded())
        return;
    // The cast gives null when the content shown does not take menu commands, for example a
    // sign-in screen, and the command is then dropped.
    if (auto *content = dynamic_cast<MainWindowContent *>(windowController->contentViewController()))
        content->performActionOnSelectedThreads(ThreadAction::markAsSpam);
}

void AppDelegate::logoutMenuItemWasSelected()
{
    // The success handler is empty because the badge, the onboarding and the interface are reset
    // in handleUserStoreAction, when the store reports the logout case. Resetting them here too
    // would do that work twice.
    m_disposable.add(
        UserStore::sharedInstance()
            .logout()
            .observeOn(Scheduler::main())
            .subscribe([](const Empty &) {},
                [](const Error &) {
                    // A failed logout is just reported here. stagingModeItemSelected differs: it
                    // clears the session itself on failure, because it goes on to change service.
                    Alert::show(QStringLiteral("Error Logging Out"),
                        QStringLiteral(
                            "Error logging out of server. Please check your internet connection and try again"),
                        QStringLiteral("OK"));
                }));
}

void AppDelegate::addAccountMenuItemWasSelected()
{
    showAddAccountWindow();
}

void AppDelegate::feedbackMenuItemWasSelected()
{
    // Filled in directly rather than through a link, so nothing in the
    // system's name is read as link syntax.
    auto draft
        = std::make_shared<Draft>(MessageNewDraftOptions::newThread(), QStringList { app::supportAddress() }, nullptr);
    draft->subject = QString::fromUtf8("💌 Help:");
    // The body is HTML, so the system name and the version are escaped before they are joined in;
    // a "<" in either would otherwise start a tag.
    draft->body = QStringLiteral("Steps to Reproduce:<br><ol><li></li><li></li><li></li></ol><br>OS X Version: ")
        + QSysInfo::prettyProductName().toHtmlEscaped() + QStringLiteral("<br>App Version: ")
        + QCoreApplication::applicationVersion().toHtmlEscaped();
    // The draft goes out as a selection on the state bus and the main window comes forward, with
    // no compose window of its own as in showComposeDraftWindow.
    showNewDraft(draft);
}

void AppDelegate::helpMenuItemWasSelected()
{
    const QUrl url(app::helpCenterURL);
    // A URL without a scheme counts as relative, so "help/start" would be dropped here while a
    // full web address is opened.
    if (url.isValid() && !url.isRelative())
        openURLWithBackgroundOption(url);
}

void AppDelegate::collapseLeftSideBarMenuItemSelected()
{
    StateStore &states = StateStore::sharedInstance();
    // Read before the emit, since both the new value and the title come from the old state. With
    // false here, true is emitted and the title becomes "Expand Left Sidebar".
    const bool wasCollapsed = states.leftSideBarCollapsed();
    states.emit(StateStoreAction::LeftSideBarCollapsed { !wasCollapsed });
    // The title changes at once; handleStateAction sets it again from the event after its
    // half-second debounce, which also covers changes that did not start from this menu.
    collapseLeftSidebarMenuItem->setText(
        wasCollapsed ? QStringLiteral("Collapse Left Sidebar") : QStringLiteral("Expand Left Sidebar"));
}

void AppDelegate::performFullSyncButtonPressed()
{
    Alert::show(QStringLiteral("Clear Cache?"),
        QStringLiteral("Warning: This will remove all items from your cache and trigger a full sync"),
        QStringLiteral("OK"), QStringLiteral("Cancel"), [] {
            // Tracking and sync sit in the callback given to the alert, not after the call, so
            // that they depend on the answer to the warning.
            Analytics::sharedInstance().track(AnalyticsEvent::FullSync);
            CoreManager::sharedConfiguration()->sync(true);
        });
}

void AppDelegate::performPartialSyncButtonPressed()
{
    // A partial sync passes false and asks for no confirmation; the warning about clearing the
    // cache belongs to the full sync, which passes true.
    CoreManager::sharedConfiguration()->sync(false);
    Analytics::sharedInstance().track(AnalyticsEvent::PartialSync);
}

} // namespace orvanta
