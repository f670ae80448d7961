#include "support/SecretServiceSession.h"

#include "support/Wait.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace orvanta::test {

namespace {

// Runs inside the private bus: starts the keyring (it reads the password of
// the login keyring on its standard input), waits until it owns its name on
// the bus (polling for up to about a minute, the tests' one real deadline, as
// a loaded machine may take long to start it), prints the bus address, then
// keeps everything up until its own standard input closes.
const char *script = R"(
printf '%s' "orvanta-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
ready=0
for i in $(seq 1 1200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    ready=1; break
  fi
  sleep 0.05
done
if [ "$ready" = 1 ]; then echo "address=$DBUS_SESSION_BUS_ADDRESS"; else echo "error=the keyring did not start"; fi
cat >/dev/null
kill "$keyring" 2>/dev/null
wait "$keyring" 2>/dev/null
exit 0
)";

} // namespace

SecretServiceSession::SecretServiceSession()
{
    for (const char *tool : { "dbus-run-session", "dbus-send", "gnome-keyring-daemon" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is missing: install the packages of scripts/debian-packages.txt")
                          .arg(QString::fromLatin1(tool));
            return;
        }
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(script) });
    const int deadline = int(std::chrono::milliseconds(eventDeadline).count());
    if (!m_process.waitForStarted(deadline)) {
        m_error = QStringLiteral("dbus-run-session did not start: ") + m_process.errorString();
        return;
    }
    // The keyring's start-up is real I/O: the script gives up first, then
    // says why; this deadline only guards against a hang.
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    while (!output.contains('\n') && timer.elapsed() < 2 * deadline) {
        if (!m_process.waitForReadyRead(int(2 * deadline - timer.elapsed())))
            break;
        output += m_process.readAll();
    }
    const QString line = QString::fromLocal8Bit(output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!line.startsWith(QLatin1String("address="))) {
        m_error = line.isEmpty() ? QStringLiteral("no answer from the private session bus") : line;
        return;
    }
    m_address = line.mid(int(qstrlen("address=")));
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
}

SecretServiceSession::~SecretServiceSession()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // ends the script, then the keyring and the bus
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (m_savedAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", *m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace orvanta::test
