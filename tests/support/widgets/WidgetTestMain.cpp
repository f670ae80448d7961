// main() of every widget test executable: as the other tests' main(), with a
// QApplication, the pop-overs' owner, the animation driver on the time
// source, and the offscreen platform unless ORVANTA_TEST_PLATFORM names
// another (scripts/screenshot.sh --xvfb uses xcb).
#include "KeyValue/MemoryKeychain.h"
#include "kit/AnimationDriver.h"
#include "kit/MessageBodyProfile.h"
#include "kit/PopoverOwner.h"
#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/TestHome.h"
#include "support/TestSources.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

namespace {

QtMessageHandler g_logHub = nullptr;

// The offscreen platform says so for each window operation it leaves out
// (raise, size hints); they are not faults of the code under test.
void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    // Nor has it OpenGL: the web engine says so and draws in software.
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("No suitable graphics backend found"))
            || message.startsWith(QLatin1String("WebEngineContext used before QtWebEngineCore::initialize() or "
                                                "OpenGL context creation failed"))))
        return;
    g_logHub(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    orvanta::test::TestHome home; // before the application, which reads HOME and XDG
    orvanta::test::installTestSources(); // before anything uses time or randomness
    const QByteArray platform = qgetenv("ORVANTA_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArrayLiteral("offscreen") : platform);
    orvanta::test::installLogHub();
    g_logHub = qInstallMessageHandler(&dropPlatformNotices);
    orvanta::Keychain::install(std::make_shared<orvanta::MemoryKeychain>());

    // Web views: the engine refuses its sandbox to root, which CI runs as.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Before the application, as the web engine asks.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    orvanta::registerWebSchemes();
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication app(argc, argv);
    // As the program's main(): the pop-overs go before the application.
    orvanta::PopoverOwner popovers;
    orvanta::test::holdRemoteRecords();

    ::testing::InitGoogleTest(&argc, argv);
    // After the test's own set-up could install a virtual clock: the driver
    // reads the time source only once an animation runs.
    orvanta::AnimationDriver::installOnMainThread();
    return RUN_ALL_TESTS();
}
