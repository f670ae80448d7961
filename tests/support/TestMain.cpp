// main() of every test executable.
#include "Base/Network/MachineReachability.h"
#include "KeyValue/MemoryKeychain.h"
#include "localservice/wire/WireFaults.h"
#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/TestHome.h"
#include "support/TestSources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    orvanta::test::TestHome home; // before the application, which reads HOME and XDG
    orvanta::test::installTestSources(); // before anything uses time or randomness
    qputenv("QT_QPA_PLATFORM", "offscreen");
    orvanta::test::installLogHub();
    // Secrets stay in the test process; the one test of the Secret Service
    // starts a keyring of its own on a private bus.
    orvanta::Keychain::install(std::make_shared<orvanta::MemoryKeychain>());
    // What a failed request means never hangs on the network of the machine
    // the tests run on (ScriptedMachineReachability changes it).
    orvanta::replaceReachabilitySource([] { return orvanta::ReachabilityStatus::unknown; });

    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    QCoreApplication app(argc, argv);
    orvanta::test::holdRemoteRecords();

    // A loopback server's fault is the test's own mistake: it fails the test.
    orvanta::loopback::setFaultHandler([](const QString &fault) { ADD_FAILURE() << fault.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
