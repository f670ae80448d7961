// A cold start: from a fresh process to the first rows of All Inboxes
// painted in the offscreen main window, over a signed-in home whose store
// holds 100,000 inbox threads in three accounts; beside a fresh process that
// opens the same store file with bare SQLite and reads a screenful (the rows
// a 1000-pixel table shows, newest first, decoded). The program runs itself
// as the child of both, so loading the same program costs both sides alike.
// The store is built once, before timing, and one untimed start goes first,
// as a home that has been used before. Each child says when it reached its
// steps ("mark" lines, printed after the figure); ORVANTA_COLDSTART_SHOT=<png>
// saves the app child's window as it first painted its rows.
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "kit/AnimationDriver.h"
#include "kit/MessageBodyProfile.h"
#include "kit/PopoverOwner.h"
#include "rows/ThreadTableCellView.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/DesktopEntry.h"
#include "shell/SingleInstance.h"
#include "state/AppGlobals.h"
#include "threads/ThreadsTableView.h"

#include "Base/Network/SessionToken.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "KeyValue/Keychain.h"
#include "KeyValue/MemoryKeychain.h"
#include "Mail/Records/APIQuery.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Session/UserStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <tuple>
#include <unistd.h>

extern char **environ;

namespace {

using namespace orvanta;

constexpr int accountCount = 3;
// The table's height the reference reads a screenful for.
constexpr int tableHeight = 1000;
const int screenful = (tableHeight + ThreadTableCellView::normalHeight - 1) / ThreadTableCellView::normalHeight;

const char *const appMode = "--coldstart-app";
const char *const bareMode = "--coldstart-bare";
const char *const buildMode = "--coldstart-build";

QString accountId(int i)
{
    return QStringLiteral("acc%1").arg(i);
}

QJsonObject userJson()
{
    QJsonArray accounts;
    for (int i = 0; i < accountCount; ++i)
        accounts.append(QJsonObject {
            { "id", accountId(i) }, { "type", "google" }, { "email", QStringLiteral("me%1@example.invalid").arg(i) } });
    return QJsonObject { { "id", "u" }, { "email", "me0@example.invalid" }, { "accounts", accounts } };
}

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One line to the parent, at once: it stops its clock on the last.
void tell(const char *format, ...) __attribute__((format(printf, 1, 2)));
void tell(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void mark(const char *name)
{
    tell("mark %s %lld\n", name, static_cast<long long>(monotonicNs()));
}

// ----- The children -----

// Ends the process once a row cell of the main window's thread list has
// painted: the parent's clock stops on the line said before.
class FirstRowsPainted : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint)
            return false;
        auto *cell = dynamic_cast<ThreadTableCellView *>(watched);
        if (!cell)
            return false;
        QWidget *table = cell->parentWidget();
        while (table && !dynamic_cast<ThreadsTableView *>(table))
            table = table->parentWidget();
        if (!table || !table->window()->isVisible())
            return false;
        m_seen = true;
        auto *threads = static_cast<ThreadsTableView *>(table);
        // Told after this paint has been handled and flushed.
        QTimer::singleShot(0, [threads] {
            mark("painted");
            tell("painted rows=%d viewport=%d window=%d\n", int(threads->numberOfRows()), threads->viewport()->height(),
                threads->window()->height());
            if (const char *shot = std::getenv("ORVANTA_COLDSTART_SHOT"))
                threads->window()->grab().save(QString::fromLocal8Bit(shot));
            std::_Exit(0);
        });
        return false;
    }

private:
    bool m_seen = false;
};

// What app/main.cpp does up to the event loop, with the keychain in memory
// holding what a signed-in user's keychain holds (no session bus here).
int runApp(int argc, char **argv)
{
    mark("main");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerWebSchemes();
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication application(argc, argv);
    mark("application");
    PopoverOwner popovers;
    SingleInstance instance(app::applicationSupportPath());
    if (instance.sendToRunning({}))
        return 2;
    instance.listen();
    CoreDataStackManager::sharedManager().checkStoreAhead();
    RealTime::loadTransportAhead();
    QApplication::setQuitOnLastWindowClosed(false);
    AnimationDriver::installOnMainThread();
    auto keychain = std::make_shared<MemoryKeychain>();
    keychain->set(QString(SessionToken::keychainKey), QStringLiteral("bench-token"));
    keychain->set(QString(UserStore::currentUserKey),
        QString::fromUtf8(QJsonDocument(userJson()).toJson(QJsonDocument::Compact)));
    Keychain::install(keychain);
    FirstRowsPainted painted;
    application.installEventFilter(&painted);

    auto *delegate = new AppDelegate;
    app::installAppDelegate(delegate);
    DesktopEntry::install(QCoreApplication::applicationFilePath());
    delegate->applicationWillFinishLaunching();
    mark("willFinish");
    delegate->applicationDidFinishLaunching();
    mark("didFinish");
    QTimer::singleShot(0, [] { mark("loop"); });
    return application.exec();
}

// The reference: the store file opened bare, a screenful of All Inboxes read
// newest first, every column decoded.
int runBare()
{
    mark("main");
    const QByteArray path = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName() + QLatin1Char('/')
        + CoreDataStackManager::mainStoreFileName());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    sqlite3_stmt *statement = nullptr;
    // Newest first per account through the store's index on (box, account,
    // sort date), merged: the same rows as one query over the box, which
    // has no index to sort by and sorts the whole box.
    const std::string columns = bench::threadColumns();
    const std::string limit = " LIMIT " + std::to_string(screenful);
    std::string perAccount;
    for (int i = 0; i < accountCount; ++i) {
        perAccount += (i ? " UNION ALL " : "") + std::string("SELECT * FROM (SELECT ") + columns
            + " FROM \"Thread\" WHERE \"box\" = 'inbox' AND \"accountId\" = '" + accountId(i).toStdString()
            + "' AND \"status\" != 'meta' ORDER BY \"sortDate\" DESC" + limit + ")";
    }
    const std::string sql = "SELECT * FROM (" + perAccount + ") ORDER BY \"sortDate\" DESC" + limit;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return 3;
    const int columnCount = sqlite3_column_count(statement);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::vector<QVariant> row = bench::decodeRow(statement, columnCount);
        benchmark::DoNotOptimize(row.data());
        ++rows;
    }
    mark("painted");
    tell("painted rows=%d\n", rows);
    std::_Exit(0);
}

// ----- The parent -----

// What the children write to their standard error, in the home.
QString childLog()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/children.log");
}

struct Start {
    double ms = 0; // spawn to the last line
    std::map<std::string, double> marks; // ms after the spawn
    std::string last;
};

// Spawns this program in the mode given and reads its lines up to
// "painted"; the child ends itself.
bool startChild(const char *mode, Start &start)
{
    static const std::string self = QCoreApplication::applicationFilePath().toStdString();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const std::string log = childLog().toStdString();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char *arguments[] = { const_cast<char *>(self.c_str()), const_cast<char *>(mode), nullptr };
    const qint64 began = monotonicNs();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    FILE *lines = ::fdopen(pipeEnds[0], "r");
    char line[512];
    bool painted = false;
    while (std::fgets(line, sizeof line, lines)) {
        if (std::strncmp(line, "painted", 7) == 0) {
            start.ms = double(monotonicNs() - began) / 1e6;
            start.last = line;
            painted = true;
            break;
        }
        char name[64];
        long long at = 0;
        if (std::sscanf(line, "mark %63s %lld", name, &at) == 2)
            start.marks[name] = double(at - began) / 1e6;
    }
    std::fclose(lines);
    int status = 0;
    if (!painted)
        ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return painted;
}

// This program in the mode given, waited for; whether it ended with 0.
bool runToEnd(const char *mode)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    char *arguments[] = { const_cast<char *>(self.c_str()), const_cast<char *>(mode), nullptr };
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, std::vector<Start>> g_starts;

// The end of what the children logged, for a start that failed.
void printChildLog()
{
    QFile file(childLog());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    std::fprintf(stderr, "the children's log ends:\n%s\n", text.right(3000).constData());
}

void BM_Start(benchmark::State &state, const char *mode, const char *name)
{
    for (auto _ : state) {
        Start start;
        if (!startChild(mode, start)) {
            printChildLog();
            state.SkipWithError("the child did not paint");
            break;
        }
        state.SetIterationTime(start.ms / 1e3);
        g_starts[name].push_back(start);
    }
}

// The home: three accounts' 100,000 inbox threads in the store, their boxes
// paged to the end (a synced user's), and a window frame whose thread table
// is about a 1000 pixels tall.
void buildStore(long count)
{
    std::mt19937 random(20261228);
    std::vector<Thread> threads;
    const long batch = 5000;
    for (long i = 0; i < count; ++i) {
        const QDateTime internal = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random() % 100000000), Qt::UTC);
        const QString id = QStringLiteral("t%1").arg(i);
        threads.emplace_back(QJsonObject { { "id", id }, { "account", accountId(int(i % accountCount)) },
            { "box", "inbox" }, { "status", "resolved" }, { "apiId", "api-" + id },
            { "subject", QStringLiteral("Quarterly numbers, part %1").arg(i) },
            { "internal", internal.toString(Qt::ISODateWithMs) },
            { "sort", internal.addSecs(qint64(random() % 86400)).toString(Qt::ISODateWithMs) },
            { "messages",
                QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", internal.toString(Qt::ISODateWithMs) },
                    { "from", "Ann Lee <ann@example.invalid>" }, { "to", QJsonArray { "me0@example.invalid" } },
                    { "snippet", "Thanks for the update on the quarterly numbers" } } } } });
        if (long(threads.size()) == batch || i + 1 == count) {
            Cache::sharedInstance().saveBatch(threads, true);
            threads.clear();
        }
    }
    const QDateTime oldest = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    std::vector<MailBox> boxes { MailBox(MailBox::Kind::inbox) };
    for (int i = 0; i < accountCount; ++i)
        boxes.emplace_back(MailBox::Kind::inbox, accountId(i));
    for (const MailBox &box : boxes)
        APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(box), {}, oldest, true));
}

void setWindowHeight(int height)
{
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"))
        .setValue(app::oldFrameName, QRect(0, 0, 1400, height));
}

int viewportOf(const std::string &line)
{
    const std::size_t at = line.find("viewport=");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 9);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], appMode) == 0)
        return runApp(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], bareMode) == 0)
        return runBare();
    if (argc > 1 && std::strcmp(argv[1], buildMode) == 0) {
        QCoreApplication application(argc, argv);
        Keychain::install(std::make_shared<MemoryKeychain>());
        buildStore(bench::benchSize(100000, 3000));
        // Closed with its log folded in, as a program's store is at its end.
        const bool closed = CoreDataStackManager::sharedManager().runWithStoreClosed([] {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(CoreDataStackManager::sharedManager().storeURL().toLocalFile()), &db);
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        return closed ? 0 : 1;
    }

    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/runtime")));
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing leaves the machine: every service request is refused at once.
    for (const char *base : { "ORVANTA_SERVICE_URL", "ORVANTA_STAGING_SERVICE_URL" })
        qputenv(base, "http://127.0.0.1:9/service/");
    for (const char *base : { "ORVANTA_REALTIME_URL", "ORVANTA_STAGING_REALTIME_URL" })
        qputenv(base, "ws://127.0.0.1:9/realtime");
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    const long count = bench::benchSize(100000, 3000);
    QCoreApplication application(argc, argv);
    // Built by a process of its own, which closes the store as a program
    // does at its end.
    const auto built = std::chrono::steady_clock::now();
    if (!runToEnd(buildMode)) {
        std::fprintf(stderr, "the store could not be built\n");
        return 1;
    }
    std::printf("%ld threads stored in %.1f s\n", count,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count());

    // One untimed start, as a home used before; it also tells how tall the
    // window must be for a 1000-pixel table.
    setWindowHeight(1100);
    Start first;
    if (!startChild(appMode, first)) {
        printChildLog();
        std::fprintf(stderr, "the first start did not paint its rows\n");
        return 1;
    }
    const int viewport = viewportOf(first.last);
    setWindowHeight(1100 + tableHeight - viewport);
    std::printf("first start: %s", first.last.c_str());

    const int repetitions = int(bench::benchSize(5, 2));
    // Timed by hand, from the spawn to the child's line: the median of
    // repeated starts.
    for (const auto &[name, mode, side] :
        { std::tuple { "app_cold_start", appMode, "app" }, std::tuple { "bare_cold_start", bareMode, "bare" } }) {
        benchmark::RegisterBenchmark(name, BM_Start, mode, side)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Where the application's start went, the median of each step.
    for (const auto &[side, starts] : g_starts) {
        if (starts.empty())
            continue;
        std::printf("%s: %s", side.c_str(), starts.back().last.c_str());
        for (const auto &[name, at] : starts.front().marks) {
            std::vector<double> values;
            for (const Start &start : starts)
                values.push_back(start.marks.count(name) ? start.marks.at(name) : 0);
            std::sort(values.begin(), values.end());
            std::printf("  %s: %.1f ms after the spawn\n", name.c_str(), values[values.size() / 2]);
        }
    }

    bench::reportFigure("cold start to the first rows of All Inboxes painted, " + std::to_string(count) + " threads in "
            + std::to_string(accountCount) + " accounts",
        { reporter.figures["app_cold_start"].realTime, "ms" },
        { reporter.figures["bare_cold_start"].realTime,
            ("ms (a fresh process of the same program: bare SQLite open and the first " + std::to_string(screenful)
                + " rows newest first, decoded)")
                .c_str() },
        bench::Goal::atMost, 3.00);
    return 0;
}
