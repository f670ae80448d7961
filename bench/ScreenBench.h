#pragma once

// What the benches of screens and tables over the library's stores share:
// the process they run in and the scroll of a table a viewport at a time.

#include "BenchConfiguration.h"
#include "BenchSupport.h"

#include "Configuration/CoreManager.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <memory>
#include <optional>

namespace orvanta::bench {

// The library configured on a scratch home with the application object,
// offscreen; nothing leaves the machine (the service is a closed port).
class ScreenBenchProcess {
public:
    ScreenBenchProcess(int &argc, char **argv)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
        m_application.emplace(argc, argv);
        CoreManager::configure(std::make_shared<BenchConfiguration>());
    }

    // The benchmarks the command line names, each told by its median.
    static void runBenchmarks(int &argc, char **argv, MedianReporter &reporter)
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
    }

private:
    const TemporaryDataHome m_home;
    std::optional<QApplication> m_application;
};

// Each step scrolls the table on by its viewport's height (from the top
// again past the end) and paints the viewport, then lets the events run as
// the program's loop would between two steps.
inline void scrollAndPaint(benchmark::State &state, QAbstractScrollArea &table)
{
    QImage canvas(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + table.viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&canvas);
        table.viewport()->render(&painter);
        QCoreApplication::processEvents();
    }
}

} // namespace orvanta::bench
