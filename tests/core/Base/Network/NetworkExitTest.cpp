// What the HTTP clients (HttpTask, a link card's page fetch) leave running at
// exit, seen from a program that ends with a request in flight or a
// connection kept open (exit_helper/NetworkExitHelper.cpp).
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

using namespace orvanta::test;

TEST(NetworkExit, NoThreadOfTheClientOutlivesTheApplicationAndNothingIsDeliveredAtExit)
{
    const struct {
        const char *mode;
        QStringList lines;
    } cases[] = {
        { "held", { "asked", "exit" } },
        { "kept", { "asked", "answered 200", "exit" } },
        { "main", { "asked", "exit" } },
        { "preview", { "asked", "exit" } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.mode);
        QProcess process;
        // The helper leaves its server and what is in flight to the exit on
        // purpose: what it shows is what still runs then, not what is freed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0") : sanitizer + QStringLiteral(":detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORVANTA_NETWORK_EXIT_HELPER), { QString::fromLatin1(entry.mode) });
        const bool finished = process.waitForFinished(int(std::chrono::milliseconds(eventDeadline).count()));
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        ASSERT_TRUE(finished);
        const QString log = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << log.toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            entry.lines)
            << log.toStdString();
    }
}
