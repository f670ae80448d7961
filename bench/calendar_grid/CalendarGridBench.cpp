// The calendar grid's first load of a week of 500 events into an offscreen
// view (holders, boxes, one relayout batch that looks up each box's
// conflicts), beside a bare loop making 500 child widgets with a label each
// and the same overlap sets pairwise; then a reload of the same events,
// which changes nothing, beside that first load.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "calendar/grid/SCKEvent.h"
#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventManagerDataSource.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

const int eventCount = int(bench::benchSize(500, 100));
const QDateTime weekStart(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);

class BenchEvent final : public SCKEvent {
public:
    BenchEvent(QString title, QDateTime start, double minutes)
        : m_title(std::move(title))
        , m_start(std::move(start))
        , m_minutes(minutes)
    {
    }
    SCKEventType eventType() const override { return 0; }
    std::shared_ptr<SCKUser> user() const override { return nullptr; }
    QString title() const override { return m_title; }
    double duration() const override { return m_minutes; }
    QDateTime scheduledDate() const override { return m_start; }

protected:
    void storeDuration(double minutes) override { m_minutes = minutes; }
    void storeScheduledDate(const QDateTime &date) override { m_start = date; }

private:
    QString m_title;
    QDateTime m_start;
    double m_minutes;
};

// Working hours of five days, events of 15 minutes to two hours, overlapping
// as a busy calendar's do.
const SCKEvents &weekOfEvents()
{
    static const SCKEvents events = [] {
        SCKEvents list;
        for (int i = 0; i < eventCount; ++i) {
            const int day = i % 5;
            const int minute = 8 * 60 + (i * 47) % (10 * 60);
            list.push_back(std::make_shared<BenchEvent>(QStringLiteral("Meeting %1").arg(i),
                weekStart.addSecs(qint64(day) * 86400 + qint64(minute) * 60), 15 + (i * 13) % 105));
        }
        return list;
    }();
    return events;
}

// A view that asks for each box's place among its conflicts, as the day and
// week views do when they place a box.
class BenchView final : public SCKView {
public:
    static BenchView *create() { return initialised(new BenchView); }
    void relayoutEventView(SCKEventView *box, bool) override
    {
        std::vector<std::shared_ptr<SCKEventHolder>> conflicts;
        positions += eventManager()->positionInConflictForEventHolder(*box->eventHolder(), &conflicts);
        positions += qint64(conflicts.size());
    }
    qint64 positions = 0;

private:
    BenchView()
        : SCKView(nullptr)
    {
    }
};

struct BenchSource final : SCKEventManagerDataSource {
    SCKEvents eventsBetween(SCKEventManager *, const QDateTime &, const QDateTime &) override { return weekOfEvents(); }
};

struct BenchGrid {
    BenchGrid()
        : view(BenchView::create())
    {
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1000, 800);
        view->setStartDate(weekStart);
        view->setEndDate(weekStart.addDays(7));
        view->show();
        manager.setView(view.get());
        manager.setDataSource(&source);
        view->setEventManager(&manager);
    }
    BenchSource source;
    std::unique_ptr<BenchView> view;
    SCKEventManager manager;
};

void BM_FirstLoad(benchmark::State &state)
{
    for (auto _ : state) {
        BenchGrid grid;
        grid.manager.reloadData();
        benchmark::DoNotOptimize(grid.view->positions);
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

void BM_UnchangedReload(benchmark::State &state)
{
    BenchGrid grid;
    grid.manager.reloadData();
    for (auto _ : state) {
        grid.manager.reloadData();
        benchmark::DoNotOptimize(grid.view->positions);
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

// The reference: a parent widget given 500 children with a label each
// showing the title, and for each event the events that overlap it, sorted
// by start and title, found pairwise.
void BM_WidgetsReference(benchmark::State &state)
{
    const SCKEvents &events = weekOfEvents();
    struct Span {
        double start, end;
        QString title;
    };
    for (auto _ : state) {
        QWidget parent;
        parent.setAttribute(Qt::WA_DontShowOnScreen);
        parent.resize(1000, 800);
        parent.show();
        std::vector<Span> spans;
        spans.reserve(events.size());
        const double span = 7 * 86400.0;
        for (const auto &event : events) {
            auto *child = new QWidget(&parent);
            child->setGeometry(0, 0, 0, 0);
            auto *label = new QLabel(child);
            label->setTextFormat(Qt::PlainText);
            label->setText(event->title());
            child->show();
            const double start = weekStart.secsTo(event->scheduledDate()) / span;
            spans.push_back({ start, start + event->duration() * 60 / span, event->title() });
        }
        qint64 positions = 0;
        for (const Span &one : spans) {
            std::vector<const Span *> overlapping;
            for (const Span &other : spans) {
                if (other.end > one.start && other.start < one.end)
                    overlapping.push_back(&other);
            }
            std::sort(overlapping.begin(), overlapping.end(), [](const Span *a, const Span *b) {
                return a->start != b->start ? a->start < b->start : a->title < b->title;
            });
            positions += qint64(std::find(overlapping.begin(), overlapping.end(), &one) - overlapping.begin());
            positions += qint64(overlapping.size());
        }
        benchmark::DoNotOptimize(positions);
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    weekOfEvents();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("first_load", BM_FirstLoad), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("widgets_reference", BM_WidgetsReference), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("unchanged_reload", BM_UnchangedReload), benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    const std::string week = "week of " + std::to_string(eventCount) + " events";
    bench::reportFigure("calendar grid, first load of a " + week
            + " into an offscreen view: holders, boxes, one relayout batch with each box's conflicts",
        { time("first_load"), "ms" },
        { time("widgets_reference"), "ms (as many child widgets with a label each, overlap sets found pairwise)" },
        bench::Goal::atMost, 2.00);
    bench::reportFigure("calendar grid, reload of the same " + week + ", which changes nothing",
        { time("unchanged_reload"), "ms" }, { time("first_load"), "ms (the first load)" }, bench::Goal::atMost, 0.05);
    return 0;
}
