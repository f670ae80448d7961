/*
 * Gives a test process a temporary folder of its own as home and exports HOME and the XDG
 * variables so that they point into it. The constructor creates a folder before it exports the
 * variable naming it, and aborts the process when the temporary folder cannot be made. The
 * destructor deletes the tree.
 */
#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvanta::test {

namespace {

void setPath(const char *name, const QString &path, QFile::Permissions permissions = {})
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    if (permissions)
        QFile::setPermissions(path, permissions);
    qputenv(name, QFile::encodeName(path));
}

} // namespace

TestHome::TestHome()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    // mkdtemp() replaces the six X in place, so it needs this writable string; afterwards pattern
    // holds the real path.
    std::string pattern = base.toStdString() + "/orvanta-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("orvanta tests: mkdtemp");
        std::abort();
    }
    m_path = QFile::decodeName(pattern.c_str());

    qputenv("HOME", QFile::encodeName(m_path));
    setPath("XDG_CONFIG_HOME", m_path + "/.config");
    setPath("XDG_DATA_HOME", m_path + "/.local/share");
    setPath("XDG_CACHE_HOME", m_path + "/.cache");
    setPath("XDG_STATE_HOME", m_path + "/.local/state");
    // Mode 0700, which the XDG specification asks of a runtime folder.
    setPath("XDG_RUNTIME_DIR", m_path + "/.runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Tests that need a session bus start their own; none may reach the
    // developer's keyring or desktop.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TestHome::~TestHome()
{
    if (qEnvironmentVariableIsSet("ORVANTA_KEEP_TEST_HOME")) {
        std::fprintf(stderr, "orvanta tests: kept test home %s\n", qPrintable(m_path));
        return;
    }
    QDir(m_path).removeRecursively();
}

} // namespace orvanta::test
