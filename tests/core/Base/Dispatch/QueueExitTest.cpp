// How the named queues stop at exit, seen from a program that leaves work on
// them and exits (exit_helper/QueueExitHelper.cpp).
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>

using namespace orvanta::test;

namespace {

struct HelperRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // what ran, in order
    QString log;
};

HelperRun runHelper(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(ORVANTA_QUEUE_EXIT_HELPER), arguments);
    HelperRun run;
    run.finished = process.waitForFinished(int(std::chrono::milliseconds(eventDeadline).count()));
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.log = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(QueueExit, EveryBlockQueuedOrHandedOnWhileTheQueuesStopRunsAndNoDelayedOne)
{
    QStringList slowThenQuick { QStringLiteral("slow") };
    for (int i = 0; i < 50; ++i)
        slowThenQuick << QStringLiteral("quick %1").arg(i);
    const struct {
        const char *what;
        QStringList arguments;
        QStringList ran;
    } cases[] = {
        { "quick blocks and an hour's delay behind a slow block", { "queued", "50" }, slowThenQuick },
        { "work handed from queue to queue, one first used on the way", { "handoff" },
            { "slow", "on history", "back on sync", "on contact" } },
        { "a thread-local object of a queue's thread, slow to go", { "threadlocal" },
            { "thread-local gone", "stopped" } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        const HelperRun run = runHelper(entry.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        EXPECT_EQ(run.lines, entry.ran);
        EXPECT_FALSE(run.log.contains(QLatin1String("blocks left"))) << run.log.toStdString();
    }
}

// The cap runs on the real clock: it bounds the exit of a process that no
// test drives. It is long enough that a loaded machine keeps to the margins.
TEST(QueueExit, QueuesStuckPastTheCapAreLoggedWithWhatTheyLeaveAndTheStopReturns)
{
    constexpr int cap = 2000;
    const HelperRun run = runHelper({ QStringLiteral("stuck"), QString::number(cap) });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();

    const QStringList responsive { "mailSync 0", "mailSync 1", "mailSync 2" };
    EXPECT_EQ(run.lines.filter(QLatin1String("mailSync")), responsive);
    EXPECT_EQ(run.lines.filter(QLatin1String("behind a stuck block")), QStringList());
    const struct {
        const char *label;
        int left;
    } stuck[] = {
        { "org.orvanta.sync", 1 },
        { "org.orvanta.historySync", 2 },
        { "org.orvanta.contactSync", 3 },
        { "org.orvanta.tabs", 4 },
    };
    for (const auto &queue : stuck) {
        const QString line
            = QStringLiteral("Queue %1 still busy at exit, blocks left: %2").arg(queue.label).arg(queue.left);
        EXPECT_TRUE(run.log.contains(line)) << line.toStdString() << "\nin:\n" << run.log.toStdString();
    }
    EXPECT_FALSE(run.log.contains(QLatin1String("org.orvanta.mailSync"))) << run.log.toStdString();

    const QStringList took = run.lines.filter(QLatin1String("stop took"));
    ASSERT_EQ(took.size(), 1) << run.lines.join(QLatin1Char('\n')).toStdString();
    const int elapsed = took.front().section(QLatin1Char(' '), 2, 2).toInt();
    // The cap holds for the whole stop, not per queue: four queues waited for
    // a cap each would take four times as long.
    EXPECT_GE(elapsed, cap * 9 / 10);
    EXPECT_LT(elapsed, 3 * cap);
}

TEST(QueueExit, EveryClosureHandedToThePoolsBeforeTheExitRuns)
{
    constexpr int count = 40;
    const HelperRun run = runHelper({ QStringLiteral("pools"), QString::number(count) });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    for (const char *pool : { "background", "high" }) {
        SCOPED_TRACE(pool);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << QStringLiteral("%1 %2").arg(QLatin1String(pool)).arg(i);
        QStringList ran = run.lines.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(pool))));
        ran.sort();
        expected.sort();
        EXPECT_EQ(ran, expected);
    }
    // Handed from a pool to a queue to another pool while they stop.
    EXPECT_EQ(run.lines.filter(QLatin1String("handed on")), QStringList { "handed on" });
    EXPECT_FALSE(run.log.contains(QLatin1String("still running"))) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains(QLatin1String("refused"))) << run.log.toStdString();
}
