#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

namespace orvanta::test {

// A real Secret Service for one test process: a private session bus started
// with dbus-run-session and GNOME Keyring on it, its login keyring created
// and unlocked with a throwaway password in the test's private home. The
// process's DBUS_SESSION_BUS_ADDRESS points at that bus while it lives. Make
// it before anything has connected to a session bus (each test runs in a
// process of its own).
class SecretServiceSession {
public:
    SecretServiceSession();
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    // Whether the bus and the keyring came up; error() says why not.
    bool isRunning() const { return !m_address.isEmpty(); }
    QString error() const { return m_error; }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
    QString m_error;
    std::optional<QByteArray> m_savedAddress;
};

} // namespace orvanta::test
