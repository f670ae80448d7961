// The program as a whole: the run command's script, and the store file
// refusing writes or damaged while in use.
#include "EndToEndFixture.h"

#include <sqlite3.h>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

QString storePath()
{
    return CoreDataStackManager::sharedManager().storeURL().toLocalFile();
}

// Makes the store file refuse new commits, or take them again, through a
// connection of the test's own. Tests run as root, whom file modes do not
// stop: the file itself refuses the writes, as a read-only file or a full
// disk does.
bool storeFileRefusesCommits(bool refuse)
{
    const QByteArray sql = refuse
        ? "CREATE TRIGGER refuseCommitInsert BEFORE INSERT ON \"Commit\" BEGIN SELECT RAISE(ABORT, 'the disk "
          "refuses'); END; CREATE TRIGGER refuseCommitDelete BEFORE DELETE ON \"Commit\" BEGIN SELECT "
          "RAISE(ABORT, 'the disk refuses'); END;"
        : "DROP TRIGGER refuseCommitInsert; DROP TRIGGER refuseCommitDelete;";
    sqlite3 *db = nullptr;
    bool done
        = sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    done = done && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (message)
        ADD_FAILURE() << message;
    sqlite3_free(message);
    sqlite3_close(db);
    return done;
}

// Writes the store's journal into its file through a connection of the
// test's own, so that every connection of the program reads the file itself
// next, then spoils the file's first pages as a failing disk does.
bool damageStoreFile()
{
    sqlite3 *db = nullptr;
    bool done
        = sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    done = done && sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    {
        QFile file(storePath());
        done = done && file.open(QIODevice::ReadWrite) && file.write(QByteArray(2 * 4096, 'x')) == 2 * 4096;
    }
    // A connection of the program's that read between the checkpoint and the
    // damage keeps those pages cached until the log's header changes: a
    // second restart of the empty log changes it, so every connection reads
    // the damaged file from its next transaction on.
    done = done && sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The ids of the commits in the store file, read past the program.
QStringList storedCommitIds()
{
    QStringList ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM \"Commit\"", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            ids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ids;
}

// The run command's script, offscreen, in a demo home of the test's own.
class StartDemoTest : public ::testing::Test {
protected:
    QProcessEnvironment environment(const QString &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("ORVANTA_")))
                env.remove(key);
        }
        env.insert(QStringLiteral("ORVANTA_DEMO_HOME"), home);
        env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral(ORVANTA_PROGRAM));
        env.insert(QStringLiteral("ORVANTA_LOCAL_SERVICE_PROGRAM"), QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QTemporaryDir folder;
};

TEST_F(StartDemoTest, SigtermEndsTheProgramAndTheServiceCleanly)
{
    const QString home = folder.filePath(QStringLiteral("demo home"));
    QProcess script;
    script.setProcessEnvironment(environment(home));
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForStarted());
    // The program has configured its store in the demo home.
    const QString store = home + QStringLiteral("/data/Orvanta/orvanta.sqlite");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(store) || script.state() == QProcess::NotRunning; }))
        << script.readAllStandardError().toStdString();
    ASSERT_EQ(script.state(), QProcess::Running) << script.readAllStandardError().toStdString();

    script.terminate();
    ASSERT_TRUE(script.waitForFinished(60000));
    const QString errors = QString::fromUtf8(script.readAllStandardError());
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Orvanta ended with status 0"))) << errors.toStdString();
    const QRegularExpressionMatch stopped
        = QRegularExpression(QStringLiteral("local service \\(pid (\\d+)\\) stopped with status 0")).match(errors);
    ASSERT_TRUE(stopped.hasMatch()) << errors.toStdString();
    EXPECT_NE(::kill(stopped.captured(1).toInt(), 0), 0); // gone
}

// As root the web engine refuses its sandbox and ends the program at its first
// web view, so the script, often run as root on a fresh machine, turns it off
// there, and only there.
TEST_F(StartDemoTest, TheWebEngineRunsWithoutItsSandboxOnlyForRoot)
{
    QProcessEnvironment env = environment(folder.filePath(QStringLiteral("demo home")));
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")); // this test program sets it for itself
    env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral("/usr/bin/env"));
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const QStringList programEnvironment = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(programEnvironment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")), ::geteuid() == 0);
    EXPECT_TRUE(programEnvironment.contains(QStringLiteral("ORVANTA_KEYCHAIN=memory")));
}

TEST_F(StartDemoTest, RefusesADemoHomeItCannotSafelyEmpty)
{
    for (const QString &home : { QString(), QStringLiteral("/"), QStringLiteral("//") }) {
        SCOPED_TRACE(home.toStdString());
        QProcess script;
        script.setProcessEnvironment(environment(home));
        script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
        ASSERT_TRUE(script.waitForFinished(30000));
        EXPECT_EQ(script.exitCode(), 2);
        EXPECT_TRUE(script.readAllStandardError().contains("refusing"));
    }
    EXPECT_TRUE(QDir(QStringLiteral("/")).exists(QStringLiteral("etc"))); // nothing emptied
}

TEST_F(EndToEndTest, TheBarSaysChangesAreNotBeingSavedWhileTheStoreFileRefusesThem)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *windowController = dynamic_cast<WindowController *>(delegate.mainWindowController.get());
    ASSERT_TRUE(windowController);
    NotificationViewController *bar = windowController->notificationViewController();
    delegate.mainWindowController->window()->resize(1000, 700);
    run(400ms);
    ASSERT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread &thread = inbox.front();
    const QString notSaved = QStringLiteral("Changes are not being saved");
    // The commit queue's first pass, begun at the start, is let end: a pass
    // falling due below would send the held change and save it itself, and
    // then the notice could go before the next change reached the file.
    ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
        durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));

    // The user stars a thread while the store file refuses it.
    Commit starred;
    Commit unstarred;
    {
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Error: "));
        ASSERT_TRUE(storeFileRefusesCommits(true));
        starred = MailDispatcher::sharedInstance().handleStar(thread, true);
        ASSERT_TRUE(waitFor([&] { return bar->isShowingNotice(); }));
        run(400ms);
        EXPECT_EQ(bar->notificationText(), notSaved);
        EXPECT_EQ(bar->view()->height(), int(NotificationViewController::shownHeight));
        EXPECT_FALSE(storedCommitIds().contains(starred.id)) << "the store file took the change";
        saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("store-writes-failing"));

        // Once the file takes writes again, the next change brings the held
        // one with it and the notice goes.
        ASSERT_TRUE(storeFileRefusesCommits(false));
        unstarred = MailDispatcher::sharedInstance().handleStar(thread, false);
        ASSERT_TRUE(waitFor([&] { return !bar->isShowingNotice(); })) << bar->notificationText().toStdString();
    }
    const QStringList stored = storedCommitIds();
    EXPECT_TRUE(stored.contains(starred.id)) << stored.join(", ").toStdString();
    EXPECT_TRUE(stored.contains(unstarred.id)) << stored.join(", ").toStdString();
    run(400ms);
    EXPECT_EQ(bar->view()->height(), int(NotificationViewController::hiddenHeight));
}

// The store file damaged under the running program: the user's next change
// finds it, the file is moved aside for a fresh store that takes the change,
// the change reaches the service, and the bar tells the user, once.
TEST_F(EndToEndTest, AStoreDamagedInUseIsReplacedTheChangeStillReachesTheServiceAndTheBarSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *windowController = dynamic_cast<WindowController *>(delegate.mainWindowController.get());
    ASSERT_TRUE(windowController);
    NotificationViewController *bar = windowController->notificationViewController();
    delegate.mainWindowController->window()->resize(1000, 700);
    run(400ms);
    ASSERT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    // Whether any message of the thread is starred on the service.
    const auto starredOnService = [](const QString &threadId) {
        for (const QJsonValue &message : serviceThread(threadId).value(QStringLiteral("messages")).toArray()) {
            if (message.toObject().value(QStringLiteral("starred")).toBool())
                return true;
        }
        return false;
    };
    std::optional<Thread> thread;
    for (const Thread &listed : ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox))) {
        if (!starredOnService(listed.id)) {
            thread = listed;
            break;
        }
    }
    ASSERT_TRUE(thread.has_value()) << "every inbox thread of the demo is starred";
    ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
        durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));

    const QStringList asideBefore
        = QDir(QFileInfo(storePath()).absolutePath()).entryList({ QStringLiteral("orvanta.sqlite.corrupt-*") });
    {
        ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("Error: "));
        LogCapture capture;
        ASSERT_TRUE(damageStoreFile());
        const Commit starred = MailDispatcher::sharedInstance().handleStar(*thread, true);
        ASSERT_TRUE(waitFor([&] { return bar->isShowingNotice(); }));
        run(400ms);
        EXPECT_TRUE(bar->notificationText().startsWith(
            NotificationViewController::notSavedText() + QStringLiteral(": the local store was damaged")))
            << bar->notificationText().toStdString();
        saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("store-damaged-replaced"));

        // The change went into the fresh store, and from there to the service.
        ASSERT_TRUE(waitFor([&] { return storedCommitIds().contains(starred.id); }));
        ASSERT_TRUE(settle(clock, [&] { return starredOnService(thread->id); },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
        int moved = 0;
        for (const LogRecord &record : capture.inCategory(QStringLiteral("orvanta.system")))
            moved += record.message.contains(storePath() + QStringLiteral(" could not be read (")) ? 1 : 0;
        EXPECT_EQ(moved, 1);
    }
    const QStringList aside
        = QDir(QFileInfo(storePath()).absolutePath()).entryList({ QStringLiteral("orvanta.sqlite.corrupt-*") });
    EXPECT_GT(aside.size(), asideBefore.size());

    // Told once: dismissed, the notice does not come back.
    bar->closeButtonPressed();
    run(400ms);
    EXPECT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    const Commit unstarred = MailDispatcher::sharedInstance().handleStar(*thread, false);
    ASSERT_TRUE(settle(clock, [&] { return !starredOnService(thread->id); }, durationFromSeconds(CommitSync::passDelay),
        { Queue::Commit }));
    EXPECT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    EXPECT_TRUE(storedCommitIds().contains(unstarred.id));
}

} // namespace
} // namespace orvanta::test
