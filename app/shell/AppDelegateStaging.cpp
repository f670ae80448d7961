// The developer switch between the service and its staging copy, the main
// window's full screen and size, and the quit.
#include "shell/AppDelegate.h"

#include "kit/BaseWindowController.h"
#include "shell/Window.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"
#include "state/WindowFrames.h"

#include "Base/Network/StagingMode.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Session/UserStore.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace orvanta {

namespace {

// Shared by the read at start-up and the write after a switch; if the two used different keys, the
// chosen mode would be lost at the next start.
const QString isStagingKey = QStringLiteral("isStaging");

// The title names what choosing the item will do, not the current mode: true gives "Disable
// Staging Mode".
QString stagingTitle(bool staging)
{
    return staging ? QStringLiteral("Disable Staging Mode") : QStringLiteral("Enable Staging Mode");
}

} // namespace

void AppDelegate::checkForStagingPrivileges()
{
    // Without the marker file the saved setting is not even read, so an old "true" in the settings
    // has no effect here. The path and the file name are joined as they are, so one of them has to
    // carry the separator.
    if (!QFileInfo::exists(app::applicationSupportPath() + app::stagingMarkerFileName))
        return;
    stagingModeItem->setVisible(true);
    const std::unique_ptr<QSettings> defaults = app::userDefaults();
    const bool staging = defaults->value(isStagingKey, false).toBool();
    // Writing the value back turns the default into a stored entry: on a first run with no key,
    // false is read and then saved.
    defaults->setValue(isStagingKey, staging);
    IsStagingMode = staging;
    stagingModeItem->setText(stagingTitle(staging));
}

void AppDelegate::stagingModeItemSelected()
{
    // The new mode is worked out when the lambda runs, not when the item is chosen, so it flips
    // whatever mode holds once the sign-out has ended.
    const auto toggle = [this] {
        const bool staging = !IsStagingMode;
        IsStagingMode = staging;
        stagingModeItem->setText(stagingTitle(staging));
        app::userDefaults()->setValue(isStagingKey, staging);
    };
    // The sign-out is asked for while IsStagingMode still has its old value, and the flip waits
    // for the outcome. Either outcome ends in one toggle.
    m_disposable.add(UserStore::sharedInstance()
                         .logout()
                         .observeOn(Scheduler::main())
                         .subscribe([toggle](const Empty &) { toggle(); },
                             [this, toggle](const Error &error) {
                                 // The old session must not follow the switch: its token would go
                                 // to the other service's host.
                                 qCWarning(systemLog())
                                     << "Sign-out before the service switch failed, ending the session here:"
                                     << error.description();
                                 // The session is cleared before the interface is rebuilt as
                                 // signed out, and the mode changes last, so neither the rebuild
                                 // nor the other service meets the old session.
                                 UserStore::sharedInstance().clear();
                                 loadUIFromLoginState(false);
                                 toggle();
                             }));
}

void AppDelegate::checkForCollapsedSidebarState()
{
    if (!app::userDefaults()->value(QStringLiteral("isLeftSidebarCollapsed"), false).toBool())
        return;
    // Sent as an event, as the menu command does, so the listeners collapse the sidebar in the
    // same way at start-up. A missing key reads as false and sends nothing.
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    collapseLeftSidebarMenuItem->setText(QStringLiteral("Expand Sidebar"));
}

void AppDelegate::windowWillEnterFullScreen(QWidget *window)
{
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::windowWillEnterFullScreen>());
    // The icons are hidden on entering full screen and brought back by windowWillExitFullScreen;
    // the two must stay a pair that picks its window through fullScreenTarget.
    if (Window *main = fullScreenTarget(window))
        main->toggleStoplightIcons(false);
}

void AppDelegate::windowWillExitFullScreen(QWidget *window)
{
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::windowWillExitFullScreen>());
    if (Window *main = fullScreenTarget(window))
        main->toggleStoplightIcons(true);
}

Window *AppDelegate::fullScreenTarget(QWidget *reporting) const
{
    // The main window whatever window reported; before there is one, the
    // reporting window when it is a main-style window.
    if (mainWindowController && mainWindowController->isWindowLoaded())
        return dynamic_cast<Window *>(mainWindowController->window());
    // Null for any other kind of window, which both callers test for.
    return dynamic_cast<Window *>(reporting);
}

void AppDelegate::resetScreenSizeMenuItemSelected()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !mainWindowController || !mainWindowController->isWindowLoaded())
        return;
    // The available area leaves out system bars: a 1920 by 1080 screen with a 40-pixel bar at the
    // bottom gives 1920 by 1040. The primary screen is used even when the window stands on another
    // one.
    mainWindowController->window()->setGeometry(screen->availableGeometry());
}

void AppDelegate::applicationWillTerminate()
{
    Analytics::sharedInstance().track(AnalyticsEvent::QuitApp);
    // Writes pending settings to storage now, since the event loop that would otherwise do it is
    // ending.
    app::userDefaults()->sync();
    if (windowController && windowController->isWindowLoaded())
        WindowFrames::save(windowController->window(), app::oldFrameName);
    // The connection is closed before the cache makes its record, so the record is the last step
    // of the quit.
    RealTime::sharedInstance().disconnect();
    // A clean close: the next start compares what the store holds with this.
    Cache::sharedInstance().recordUndelivered();
}

} // namespace orvanta
