// Where the program meets the desktop: one program per data folder, the
// desktop entry, the default mail program and the wake from sleep, each
// against the real thing (local sockets, the real program, xdg-mime, a
// private D-Bus daemon).
#include "DemoServiceFixture.h"

#include "shell/DefaultMailApp.h"
#include "shell/DesktopEntry.h"
#include "shell/SingleInstance.h"
#include "shell/WakeMonitor.h"

#include "support/LogCapture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Bounds a hang only; each step takes milliseconds.
constexpr auto hangBound = 60s;

// One length field of the wire format: four bytes, most significant first, so 1 becomes 00 00 00
// 01. A message is a link count followed by a length and the bytes of each link.
QByteArray length(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The receiver runs inside the test process, so sender and receiver share one thread and each
// exchange needs waits that keep events flowing.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, so no case runs without a listening socket.
        ASSERT_TRUE(running.listen());
        running.onUrl = [this](const QString &url) { received << url; };
        running.onReopen = [this] { ++reopens; };
    }
    // Sends raw bytes as a later launch would and returns the answer byte
    // (-1 when the connection closed without one).
    int sendRaw(const QByteArray &bytes, const QString &path = {})
    {
        // Also returns -2 when no connection came about, and -1 when the wait ran out. The path
        // defaults to the fixture's own instance.
        QLocalSocket socket;
        socket.connectToServer(path.isEmpty() ? SingleInstance::socketPath(folder) : path);
        if (!waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }))
            return -2;
        socket.write(bytes);
        int answer = -1;
        waitFor([&] {
            // Bytes are looked at before the connection state, so an answer sent just before the
            // other side closes is still read.
            if (socket.bytesAvailable() > 0) {
                char byte = 0;
                socket.read(&byte, 1);
                answer = byte;
                return true;
            }
            return socket.state() == QLocalSocket::UnconnectedState;
        });
        return answer;
    }

    // Declared before the instance that is built from it, since members are initialised in order
    // of declaration.
    const QString folder = QDir::homePath() + QStringLiteral("/data");
    SingleInstance running { folder };
    QStringList received;
    int reopens = 0;
};

TEST_F(SingleInstanceTest, LinksAndReopensReachTheRunningProgram)
{
    EXPECT_EQ(sendRaw(SingleInstance::encode({ "mailto:a@example.com", "orvanta://preferences" })), 1);
    EXPECT_EQ(received, (QStringList { "mailto:a@example.com", "orvanta://preferences" }));
    // An empty list is how a launch without links asks the running program to show itself. The
    // count of 1 below also shows that the message with links was not taken for a reopen.
    EXPECT_EQ(sendRaw(SingleInstance::encode({})), 1);
    EXPECT_EQ(reopens, 1);
    // Another data folder is another program.
    EXPECT_NE(SingleInstance::socketPath(folder), SingleInstance::socketPath(folder + QStringLiteral("-demo")));
}

TEST_F(SingleInstanceTest, MalformedMessagesAreRefusedWhole)
{
    ExpectLog refused(QString(), QStringLiteral("Refused a malformed message"));
    const QByteArray url = QByteArrayLiteral("mailto:a@example.com");
    const QByteArray tooLong(SingleInstance::maxUrlBytes + 1, 'x');
    // Each message breaks one rule of the format. In "trailing bytes" the count is 1 and the
    // length 20, both correct, but four more bytes follow the link; in "a length past the end" the
    // link claims 2147483647 bytes and 20 are there.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "too many links", length(SingleInstance::maxUrls + 1) + length(url.size()) + url },
        { "a link too long", length(1) + length(tooLong.size()) + tooLong },
        { "a huge count", length(0xffffffffu) },
        { "trailing bytes", length(1) + length(url.size()) + url + "junk" },
        { "a length past the end", length(1) + length(0x7fffffff) + url },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int answer = sendRaw(c.bytes);
        // Whatever is not 1 counts as a refusal, including a connection closed without an answer.
        EXPECT_NE(answer, 1);
    }
    // Garbage that never completes is dropped when the sender goes.
    {
        // Announces two links, the first of 100 bytes, but sends only 4 of them. The flush pushes
        // them out before the end of the block destroys the socket.
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath(folder));
        ASSERT_TRUE(waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(length(2) + length(100) + "half");
        socket.flush();
    }
    // Some refused messages held a complete, valid link, so an empty list shows that nothing is
    // delivered from a message that fails later on.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(reopens, 0);
    // The program still takes a good message afterwards.
    EXPECT_EQ(sendRaw(SingleInstance::encode({ QString::fromLatin1(url) })), 1);
    EXPECT_EQ(received, QStringList { QString::fromLatin1(url) });
}

TEST_F(SingleInstanceTest, AFloodIsHandledInOrderAndSendersTrimTheirLinks)
{
    QStringList links;
    for (int i = 0; i < 40; ++i)
        links << QStringLiteral("mailto:r%1@example.com").arg(i);
    // A sender hands over at most 16 links and none over 8 KB.
    const QByteArray encoded
        = SingleInstance::encode(QStringList(links) << QString(SingleInstance::maxUrlBytes + 1, u'x'));
    // The count is in the first four bytes, so it can be read without decoding the links: 41 went
    // in and maxUrls came out.
    EXPECT_EQ(qFromBigEndian<quint32>(encoded.constData()), quint32(SingleInstance::maxUrls));
    for (int round = 0; round < 20; ++round)
        EXPECT_EQ(sendRaw(encoded), 1);
    // Each round delivers a full batch, so with 16 links a message the total is 320. Stops here on
    // a mismatch, before the first batch is compared for order.
    ASSERT_EQ(received.size(), 20 * SingleInstance::maxUrls);
    EXPECT_EQ(received.mid(0, SingleInstance::maxUrls), links.mid(0, SingleInstance::maxUrls));
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedALiveOneKept)
{
    // Uses the folder the fixture already serves, so both instances want the same socket path.
    SingleInstance second(folder);
    {
        ExpectLog taken(QString(), QStringLiteral("Another program already serves this data folder"));
        EXPECT_FALSE(second.listen());
    }

    // A socket file nobody answers on, as a crashed program leaves it.
    const QString other = QDir::homePath() + QStringLiteral("/crashed");
    const QString path = SingleInstance::socketPath(other);
    {
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(crashed.listen(path));
        // Closing removes the file; put one back as a crash would leave it.
    }
    // An empty plain file is enough: it occupies the name, but nobody accepts connections on it,
    // so listen() has to tell it from a live socket and replace it.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance restarted(other);
    EXPECT_TRUE(restarted.listen());
    int restartedReopens = 0;
    restarted.onReopen = [&] { ++restartedReopens; };
    // Needs the explicit path, since the default would reach the fixture's instance. An answer
    // here shows that the replaced socket really works, beyond listen() returning true.
    EXPECT_EQ(sendRaw(SingleInstance::encode({}), path), 1);
    EXPECT_EQ(restartedReopens, 1);
}

// The real program, started with a link while this process holds the data
// folder, hands the link over and ends with 0.
TEST_F(SingleInstanceTest, ASecondLaunchHandsItsLinkOverAndEnds)
{
    // Holds the application's own data folder rather than the fixture's, because that is the one
    // the started program will look for.
    SingleInstance test(app::applicationSupportPath());
    ASSERT_TRUE(test.listen());
    QStringList handed;
    test.onUrl = [&](const QString &url) { handed << url; };

    QProcess program;
    // Starts from this process's environment so that the child resolves the same data folder; the
    // offscreen platform lets it run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTA_KEYCHAIN"), QStringLiteral("memory"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANTA_PROGRAM), { QStringLiteral("mailto:ann@example.com?subject=Hi") });
    // QProcess::waitForFinished() would block this thread, and with it the socket the child hands
    // its link to; waiting on the state keeps both sides moving.
    const bool ended = waitFor([&] { return program.state() == QProcess::NotRunning; }, hangBound);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << program.readAllStandardError().toStdString();
    // Checked along with the exit code, which means something only after a normal exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(handed, QStringList { "mailto:ann@example.com?subject=Hi" });
}

TEST(DesktopEntryTest, WrittenWhenMissingOrNamingAnotherProgram)
{
    const QString path = DesktopEntry::path();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    // Starts from a missing entry, so the first install() has to create it and the second has to
    // replace it.
    QFile::remove(path);
    ASSERT_TRUE(DesktopEntry::install(QStringLiteral("/opt/orvanta/Orvanta")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Closed so that the same object can be opened again below; opening it by path then reads the
    // rewritten entry.
    file.close();
    // The newlines on both sides make this match the whole line. The %u is the field code a
    // launcher replaces with the link.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/opt/orvanta/Orvanta %u\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/orvanta;x-scheme-handler/mailto;\n")));

    // A moved program rewrites it; a path with spaces is quoted.
    ASSERT_TRUE(DesktopEntry::install(QStringLiteral("/home/a b/Orvanta")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("\nExec=\"/home/a b/Orvanta\" %u\n")));
}

// xdg-mime on the test's own XDG folders.
class DefaultMailAppTest : public ::testing::Test {
protected:
    // A void function because ASSERT_EQ returns without a value. A failure leaves only this
    // helper, and the calling test goes on.
    static void setHandler(const QString &desktopFile)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdg-mime"),
                      { QStringLiteral("default"), desktopFile, QStringLiteral("x-scheme-handler/mailto") }),
            0);
    }
    // Asks xdg-mime directly, so the cases can compare what DefaultMailApp says with what the
    // desktop would do. The output ends in a newline, which is trimmed.
    static QString handler()
    {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto") });
        query.waitForFinished();
        return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    }
    // xdg-mime names only handlers whose desktop entries exist.
    void SetUp() override
    {
        // xdg-mime's own files, whatever desktop the tests run under.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        // Also makes sure the applications folder exists before the loop writes its entries next
        // to this one.
        ASSERT_TRUE(DesktopEntry::install(QStringLiteral("/usr/bin/true")));
        // The second name differs from the program's own entry only in the case of its first
        // letter, for the comparison that ignores case.
        for (const char *name : { "other-mail.desktop", "Orvanta.desktop" }) {
            QFile entry(QFileInfo(DesktopEntry::path()).absolutePath() + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=true %u\n");
        }
    }
    void TearDown() override
    {
        // Settings outlast a case, so a handler kept by one would otherwise be restored in the
        // next.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).remove(QStringLiteral("previousMailHandler"));
    }
};

TEST_F(DefaultMailAppTest, RegisterQueryAndRestore)
{
    setHandler(QStringLiteral("other-mail.desktop"));
    const DefaultMailApp mail;
    EXPECT_FALSE(mail.isDefault());
    mail.registerDefault(true);
    EXPECT_EQ(handler(), QStringLiteral("orvanta.desktop"));
    EXPECT_TRUE(mail.isDefault());
    // Giving up the role puts back the handler that was set before registration, here
    // other-mail.desktop.
    mail.registerDefault(false);
    EXPECT_EQ(handler(), QStringLiteral("other-mail.desktop"));
    EXPECT_FALSE(mail.isDefault());

    // The desktop may report our entry in another letter case.
    setHandler(QStringLiteral("Orvanta.desktop"));
    EXPECT_TRUE(mail.isDefault());
    // Nothing kept to restore: nothing changes.
    mail.registerDefault(false);
    // The earlier restore used up the kept handler. Were it still there, this second call would
    // bring back other-mail.desktop.
    EXPECT_EQ(handler(), QStringLiteral("Orvanta.desktop"));
}

TEST_F(DefaultMailAppTest, WithoutXdgMimeNothingChanges)
{
    setHandler(QStringLiteral("other-mail.desktop"));
    ExpectLog cannotRun(QString(), QStringLiteral("Cannot run"));
    // Only this object is given a program that does not exist; handler() still runs the real
    // xdg-mime, so it can confirm that the setting was left alone.
    const DefaultMailApp missing(QDir::homePath() + QStringLiteral("/no-such-xdg-mime"));
    EXPECT_FALSE(missing.isDefault());
    missing.registerDefault(true);
    missing.registerDefault(false);
    EXPECT_EQ(handler(), QStringLiteral("other-mail.desktop"));
}

// A private bus stands in for the system bus, with a logind of the test's.
class WakeTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        // With --nofork the daemon stays this QProcess's child, so terminate() reaches it;
        // --print-address=1 writes the bus address to standard output, where the next lines pick
        // it up.
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }, hangBound));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Has to be set before a WakeMonitor is built, since the address is read when the
        // connection to the system bus is made.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        logind = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("logind")));
        ASSERT_TRUE(logind->isConnected());
        // Owning logind's well-known name makes the signals sent below look as if they came from
        // the real service.
        ASSERT_TRUE(logind->registerService(QStringLiteral("org.freedesktop.login1")));
    }
    // Also runs when SetUp() stopped at a failed assertion, so logind may still be null, which
    // reset() accepts. The connection is dropped before its daemon ends, and the base fixture is
    // taken down last.
    void TearDown() override
    {
        logind.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        daemon.terminate();
        daemon.waitForFinished();
        DemoServiceTest::TearDown();
    }
    // The argument follows logind: true just before the machine sleeps, false once it has resumed.
    void prepareForSleep(bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << starting;
        ASSERT_TRUE(logind->send(signal));
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> logind;
};

TEST_F(WakeTest, AWakeSyncsOnlyWhileSignedIn)
{
    int wakes = 0;
    WakeMonitor monitor([&] {
        ++wakes;
        delegate.handleWakeUpEvent();
    });
    // Checked before a signal is sent, because a D-Bus signal is not kept for those who subscribe
    // later.
    ASSERT_TRUE(monitor.isWatching());

    // Going to sleep is not a wake; waking signed out syncs nothing.
    prepareForSleep(true);
    // Signals from one connection arrive in the order sent, so once this one has been counted the
    // one before it has been handled as well.
    prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return wakes == 1; }));
    EXPECT_TRUE(configuration->syncCalls().empty());

    ASSERT_TRUE(signInAndLoad());
    ASSERT_TRUE(waitFor([] { return UserStore::sharedInstance().currentUser() != nullptr; }));
    prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return wakes == 2; }));
    // The list covers the whole case: one sync in all, so the wake while signed out added none.
    EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { false });
}

TEST(WakeMonitorTest, WithoutASystemBusItOnlyLogs)
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // The callback turns a call into a test failure. Building the monitor must still succeed
    // without a bus and just report that it is not watching.
    WakeMonitor monitor([] { ADD_FAILURE() << "no wake without a bus"; });
    EXPECT_FALSE(monitor.isWatching());
}

} // namespace
} // namespace orvanta::test
