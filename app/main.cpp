// The program: everything else is in orvanta_app, which the widget tests link
// too. main() makes the QApplication ("Orvanta"/"Orvanta"); a later launch
// hands its links to the running program and exits 0. The first installs the
// animation driver (and the memory keychain with ORVANTA_KEYCHAIN=memory),
// turns SIGTERM and SIGINT into a quit through a socket pair the event loop
// watches, makes the pop-overs' owner (gone before the application object),
// writes the desktop entry, makes the AppDelegate and runs its
// will-finish and did-finish steps before exec(). aboutToQuit is the
// delegate's applicationWillTerminate, becoming the active application its
// applicationDidBecomeActive.

#include "kit/AnimationDriver.h"
#include "kit/MessageBodyProfile.h"
#include "kit/PopoverOwner.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/DesktopEntry.h"
#include "shell/SingleInstance.h"
#include "state/AppGlobals.h"

#include "Base/RealTime/RealTime.h"
#include "Base/Store/CoreDataStackManager.h"
#include "KeyValue/Keychain.h"
#include "KeyValue/MemoryKeychain.h"
#include "SupportingFiles/SystemLog.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the application quits as it
// would from its menu. The handler is installed first thing: a signal during
// launch waits as a byte in the socket until the loop runs, where the
// default action would end the process at once.
void catchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void quitOnTerminationSignals(QApplication &application)
{
    if (signalSockets[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
        application.quit();
    });
}

} // namespace

int main(int argc, char **argv)
{
    catchTerminationSignals();
    // Before the application, as the web engine asks.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    orvanta::registerWebSchemes();
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QString::fromLatin1(ORVANTA_VERSION));
    QApplication application(argc, argv);
    // Destroyed before the application object: the pop-overs go first.
    orvanta::PopoverOwner popovers;

    // Links the desktop hands over ("orvanta:", "mailto:"); Qt's own options
    // are gone by now.
    QStringList links;
    for (const QString &argument : application.arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            links << argument;
    }
    // One program per data folder: a later launch hands its links over and ends.
    orvanta::SingleInstance instance(orvanta::app::applicationSupportPath());
    if (instance.sendToRunning(links))
        return 0;
    instance.listen();
    // The store's check of its file reads all of it: it runs beside the rest
    // of the start, and the first use of the store waits for its verdict.
    orvanta::CoreDataStackManager::sharedManager().checkStoreAhead();
    orvanta::RealTime::loadTransportAhead();
    // A closed main window only hides; the application ends by Quit or a signal.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(application);
    orvanta::AnimationDriver::installOnMainThread();

    if (qEnvironmentVariable("ORVANTA_KEYCHAIN") == QLatin1String("memory")) {
        orvanta::Keychain::install(std::make_shared<orvanta::MemoryKeychain>());
        qCInfo(orvanta::systemLog())
            << "Secrets are kept in memory only (ORVANTA_KEYCHAIN=memory) and forgotten at exit";
    }

    auto *delegate = new orvanta::AppDelegate; // lives as long as the process
    orvanta::app::installAppDelegate(delegate);
    QObject::connect(
        &application, &QCoreApplication::aboutToQuit, delegate, [delegate] { delegate->applicationWillTerminate(); });
    QObject::connect(
        &application, &QGuiApplication::applicationStateChanged, delegate, [delegate](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                delegate->applicationDidBecomeActive();
        });
    instance.onUrl = [delegate](const QString &url) { delegate->handleUrlSchemeEvent(url); };
    instance.onReopen = [delegate] { delegate->applicationShouldHandleReopen(); };
    orvanta::DesktopEntry::install(QCoreApplication::applicationFilePath());
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    for (const QString &link : links)
        delegate->handleUrlSchemeEvent(link);
    return application.exec();
}
