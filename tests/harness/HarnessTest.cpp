// Tests of the test harness itself: private home, log capture, error guard.
#include "support/LogCapture.h"
#include "support/Wait.h"

#include "SupportingFiles/SystemLog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Decodes with the same codec Qt uses for file names, so results compare equal to paths from QDir
// and QStandardPaths. An unset variable gives an empty string.
QString env(const char *name)
{
    return QFile::decodeName(qgetenv(name));
}

} // namespace

TEST(TestHome, EveryFolderLiesInsideAFreshPrivateHome)
{
    const QString home = env("HOME");
    // Stops here on an empty home, because the prefix tested below would then be just "/" and any
    // absolute path would pass.
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(QFileInfo(home).fileName().startsWith("orvanta-test-")) << home.toStdString();
    EXPECT_EQ(QDir::homePath(), home);

    for (const char *name :
        { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString path = env(name);
        // The added slash keeps a sibling folder whose name merely begins with the home's name
        // from counting as inside it.
        EXPECT_TRUE(path.startsWith(home + "/")) << name << "=" << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << name;
    }
    for (auto location : { QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation,
             QStandardPaths::ConfigLocation, QStandardPaths::GenericDataLocation }) {
        EXPECT_TRUE(QStandardPaths::writableLocation(location).startsWith(home + "/"))
            << QStandardPaths::writableLocation(location).toStdString();
    }
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");

    // Fresh: nothing but the folders the harness made, whatever ran before.
    const QStringList entries = QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Hidden is needed above because all four names start with a dot. QDir sorts by name by
    // default, so this list must stay in alphabetical order.
    EXPECT_EQ(entries, QStringList({ ".cache", ".config", ".local", ".runtime" }));
    EXPECT_EQ(QDir(env("XDG_DATA_HOME")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(TestHome, RuntimeFolderIsPrivate)
{
    const QFile::Permissions permissions = QFileInfo(env("XDG_RUNTIME_DIR")).permissions();
    EXPECT_TRUE(permissions & QFile::WriteOwner);
    // The mask is non-zero if any one of the four bits is set, so this single check rejects each
    // of them.
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST(LogCapture, SeesSystemLogLinesFromAnyThread)
{
    LogCapture capture;
    qCInfo(systemLog) << "main thread line";

    std::atomic<bool> done = false;
    QThread *thread = QThread::create([&] {
        qCInfo(systemLog).noquote() << "worker line";
        done = true;
    });
    thread->start();
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    // The flag is set inside the thread's function, so the thread may still be finishing. Deleting
    // a QThread that is still running aborts the program.
    thread->wait();
    delete thread;

    const auto records = capture.inCategory("orvanta.system");
    // The size is asserted first because the checks below index both records. The main thread logs
    // before the worker starts, which fixes their order.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, QtInfoMsg);
    EXPECT_TRUE(records[0].message.contains("main thread line"));
    EXPECT_EQ(records[1].message, "worker line");
    EXPECT_TRUE(capture.contains("worker", "orvanta.system"));
    EXPECT_FALSE(capture.contains("worker", "other.category"));
    EXPECT_FALSE(capture.anyContains("never logged"));
}

TEST(LogCapture, SeesOnlyWhatIsLoggedWhileItLives)
{
    qCInfo(systemLog) << "before";
    LogCapture capture;
    {
        // Captures nest: both receive "during", and the end of the inner one must leave the outer
        // one still recording "after".
        LogCapture inner;
        qCInfo(systemLog) << "during";
        EXPECT_TRUE(inner.contains("during"));
        EXPECT_FALSE(inner.contains("before"));
    }
    qCInfo(systemLog) << "after";
    EXPECT_FALSE(capture.contains("before"));
    EXPECT_TRUE(capture.contains("during"));
    EXPECT_TRUE(capture.contains("after"));
}

TEST(ErrorGuard, UnexpectedWarningFailsTheTest)
{
    // The macro wants exactly one failure raised while its statement runs, so the guard has to
    // report during the logging call itself.
    EXPECT_NONFATAL_FAILURE(
        qCWarning(systemLog) << "Error: disk on fire", "Unexpected warning logged in orvanta.system");
    EXPECT_NONFATAL_FAILURE(qCritical() << "bad", "Unexpected critical logged in default");
}

TEST(ErrorGuard, UnexpectedWarningOnAnotherThreadFailsTheTest)
{
    // The plain macro intercepts failures from the calling thread only. Waiting inside the
    // statement makes the worker log before interception ends.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            QThread *thread = QThread::create([] { qCWarning(systemLog) << "worker failed"; });
            thread->start();
            thread->wait();
            delete thread;
        },
        "worker failed");
}

TEST(ErrorGuard, ExpectedWarningPassesAndIsCounted)
{
    ExpectLog expected("orvanta.system", "Error: ");
    qCWarning(systemLog) << "Error: no such table";
    qCWarning(systemLog) << "Error: again";
    EXPECT_EQ(expected.matched(), 2);
}

TEST(ErrorGuard, GuardOnlyCoversItsCategoryAndText)
{
    ExpectLog expected("orvanta.system", "Error: ");
    // Satisfies the expectation, which would otherwise add its own failure when it goes out of
    // scope. The next two warnings each miss on one point: first the text, then the category.
    qCWarning(systemLog) << "Error: expected";
    EXPECT_NONFATAL_FAILURE(qCWarning(systemLog) << "something else", "something else");
    EXPECT_NONFATAL_FAILURE(qWarning() << "Error: in another category", "in another category");
}

TEST(ErrorGuard, InfoAndDebugAreNeverFailures)
{
    qCInfo(systemLog) << "note";
    qDebug() << "debug note";
    SUCCEED();
}

TEST(ErrorGuard, MissingExpectedMessageFailsTheTest)
{
    // The braces end the object's scope inside the statement, so the failure is raised while it is
    // still being intercepted.
    EXPECT_NONFATAL_FAILURE({ ExpectLog expected("orvanta.system", "never comes"); }, "but none was logged");
}
