// Pop-overs at exit, seen from a program that opens them as the application
// does and exits in the program's order (exit_helper/PopoverExitHelper.cpp).
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <chrono>

using namespace orvanta::test;

TEST(PopoverExit, PopoversAndTheSharedMenuContainersGoBeforeTheApplicationObject)
{
    QProcess process;
    process.start(QStringLiteral(ORVANTA_POPOVER_EXIT_HELPER), QStringList());
    const bool finished = process.waitForFinished(int(std::chrono::milliseconds(eventDeadline).count()));
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(finished);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << log.toStdString();
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << log.toStdString();
    EXPECT_EQ(lines.takeFirst().toStdString(), "shown");
    EXPECT_EQ(lines.takeLast().toStdString(), "exited");
    lines.sort();
    // Each goes while the application object stands, once.
    EXPECT_EQ(lines,
        (QStringList {
            "application popover gone", "hover tip popover gone", "menu popover gone", "menu popover window gone" }));
}
