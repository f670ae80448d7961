// The calendar grid's first load of a week of 500 events into an offscreen
// view (holders, boxes, one relayout batch that looks up each box's
// conflicts), beside a bare loop making 500 child widgets with a label each
// and the same overlap sets pairwise; then a reload of the same events,
// which changes nothing, beside that first load. Last, one drag step of a box
// in a week view of 300 events (the others relaid out, the overlaps pushed
// aside, the view grabbed), beside a bare widget painting the same rounded
// boxes, labels and lines after the same pairwise tests of the frames, twice.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "calendar/grid/SCKEvent.h"
#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventManagerDataSource.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKView.h"
#include "calendar/grid/SCKWeekView.h"
#include "calendar/grid/SCKWeekViewDelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

// Times the grid classes on fixed, generated events and sets them beside plain Qt widgets doing
// comparable work. Two event lists are built once and shared: one feeds the load and reload
// benchmarks through BenchGrid, the other feeds the drag step and its painted counterpart through
// BenchDragSource. In both paths the manager asks its data source for events and fills the view it
// was given, so view, source and manager must be connected before reloadData. The painted
// reference first lets a real week view place its boxes, then copies their frames and paints them
// itself.
const int eventCount = int(bench::benchSize(500, 100));
const QDateTime weekStart(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);

// Smallest event the grid accepts: no user, one type, and a duration in minutes. The store methods
// only overwrite the members; they notify nobody.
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
    // Built on the first call and kept, so each load receives the same shared event objects. That
    // is what lets a reload find nothing changed.
    static const SCKEvents events = [] {
        SCKEvents list;
        for (int i = 0; i < eventCount; ++i) {
            const int day = i % 5;
            // Starts fall between 08:00 and 17:59. 47 shares no factor with 600, so up to 600
            // events all get different start minutes. Durations run from 15 to 119 minutes, so no
            // event reaches midnight. Event 13 falls on day 3, Thursday, at 480 + 611 % 600 = 491
            // minutes, 08:11, and lasts 15 + 169 % 105 = 79 minutes, until 09:30.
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
    // Only looks up the box's conflicts and its place among them; it sets no geometry, so the
    // timing leaves out the cost of positioning boxes. The conflict list starts empty for each
    // box.
    void relayoutEventView(SCKEventView *box, bool) override
    {
        std::vector<std::shared_ptr<SCKEventHolder>> conflicts;
        positions += eventManager()->positionInConflictForEventHolder(*box->eventHolder(), &conflicts);
        positions += qint64(conflicts.size());
    }
    // Running sum of places and conflict counts. The benchmarks pass it to DoNotOptimize so that
    // the lookups have a result that is used.
    qint64 positions = 0;

private:
    BenchView()
        : SCKView(nullptr)
    {
    }
};

// Ignores the requested range and returns the whole list, which lies within the week the view
// shows.
struct BenchSource final : SCKEventManagerDataSource {
    SCKEvents eventsBetween(SCKEventManager *, const QDateTime &, const QDateTime &) override { return weekOfEvents(); }
};

// Connects one view, source and manager, but leaves reloadData to the benchmark, which thereby
// decides whether the load is timed. Members are destroyed in reverse order, so the source
// outlives the manager that was given its address.
struct BenchGrid {
    BenchGrid()
        : view(BenchView::create())
    {
        // Has to be set before show, so that the view counts as visible without a window
        // appearing.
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
        // A new grid for each iteration, so every box has to be created again. Setting up and
        // tearing down the grid are inside the timing, as the parent widget's are in the
        // reference.
        BenchGrid grid;
        grid.manager.reloadData();
        benchmark::DoNotOptimize(grid.view->positions);
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

void BM_UnchangedReload(benchmark::State &state)
{
    BenchGrid grid;
    // The untimed first load; the loop then repeats the same request on a grid that already holds
    // these events.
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
    // Start and end as fractions of the week. Event 13 starts 288660 seconds in, 288660 / 604800 =
    // 0.4773, and ends at 293400 / 604800 = 0.4851.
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
            // Owned by the parent, as the label is by the child, so the end of the iteration
            // deletes them all, within the timing.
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
                // Strict comparisons, so an event that starts just when another ends does not
                // overlap it. Each span does overlap itself, because no duration is zero.
                if (other.end > one.start && other.start < one.end)
                    overlapping.push_back(&other);
            }
            std::sort(overlapping.begin(), overlapping.end(), [](const Span *a, const Span *b) {
                return a->start != b->start ? a->start < b->start : a->title < b->title;
            });
            // Compares addresses, not values. The span is in its own list, so the search always
            // succeeds and gives its index in the sorted order.
            positions += qint64(std::find(overlapping.begin(), overlapping.end(), &one) - overlapping.begin());
            positions += qint64(overlapping.size());
        }
        benchmark::DoNotOptimize(positions);
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
}

const int dragEventCount = int(bench::benchSize(300, 60));
// Steps in one iteration of both drag benchmarks, so their reported times cover this many steps,
// not one.
const int dragSteps = int(bench::benchSize(20, 5));

// Shows the full day, so the 24 hours share the view's height below the top 36 pixels, 40 pixels
// each at the size set below.
struct BenchWeekDelegate final : SCKWeekViewDelegate {
    qint64 dayStartHour(SCKWeekView *) override { return 0; }
    qint64 dayEndHour(SCKWeekView *) override { return 24; }
};

const SCKEvents &dragWeekOfEvents()
{
    static const SCKEvents events = [] {
        SCKEvents list;
        for (int i = 0; i < dragEventCount; ++i) {
            const int day = i % 7;
            // Starts run from 07:00 to 19:59 on all seven days, with durations of 30 to 119
            // minutes. Event 15 falls on day 1 at 420 + 795 % 780 = 435 minutes, 07:15, and lasts
            // 30 + 255 % 90 = 105 minutes.
            const int minute = 7 * 60 + (i * 53) % (13 * 60);
            list.push_back(std::make_shared<BenchEvent>(QStringLiteral("Meeting %1").arg(i),
                weekStart.addSecs(qint64(day) * 86400 + qint64(minute) * 60), 30 + (i * 17) % 90));
        }
        return list;
    }();
    return events;
}

struct BenchDragSource final : SCKEventManagerDataSource {
    SCKEvents eventsBetween(SCKEventManager *, const QDateTime &, const QDateTime &) override
    {
        return dragWeekOfEvents();
    }
};

// Sends a move with the left button held, in the box's own coordinates. sendEvent delivers it
// before returning and takes no ownership, so the event can live on the stack.
void benchMove(QWidget *box, QPointF inBox)
{
    QMouseEvent move(QEvent::MouseMove, inBox, box->mapToGlobal(inBox), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
}

void BM_DragStep(benchmark::State &state)
{
    BenchWeekDelegate delegate;
    BenchDragSource source;
    SCKEventManager manager;
    std::unique_ptr<SCKWeekView> view(SCKWeekView::create());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setColorMode(1);
    view->setStartDate(weekStart);
    view->setEndDate(weekStart.addDays(7));
    view->setDelegate(&delegate);
    // The painted reference draws its hour lines with the same 36 and 40, so a change to this size
    // has to be made there too.
    view->resize(1200, 36 + 24 * 40);
    view->show();
    manager.setView(view.get());
    manager.setDataSource(&source);
    view->setEventManager(&manager);
    manager.reloadData();
    QWidget *box = view->eventViews().at(0);
    const QPointF grip(10, 5);
    // Kept in the view's coordinates because the box itself moves. Each step maps the target back
    // into the box's current position; a point fixed in the box would travel along with it.
    const QPointF pressed = box->mapTo(view.get(), grip);
    QMouseEvent press(
        QEvent::MouseButtonPress, grip, box->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press is sent once and no release follows, so all steps belong to one continuing drag.
    QCoreApplication::sendEvent(box, &press);
    // Counts on across iterations, so the movement continues where the last one stopped. The
    // offsets run 20, 30 up to 80, then 70 down to 30, and start again; neighbouring steps always
    // differ by 10 pixels, so none repeats the previous position.
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < dragSteps; ++i, ++step) {
            // Down and up again by an hour and a half, in steps of a quarter hour.
            const double offset = 20 + 10 * (step % 12 < 6 ? step % 12 : 12 - step % 12);
            benchMove(box, box->mapFrom(view.get(), pressed + QPointF(0, offset)));
            // grab renders the widget at once into a pixmap, so each step includes its painting
            // rather than leaving it to the event loop.
            QPixmap shot = view->grab();
            benchmark::DoNotOptimize(shot);
        }
    }
    state.SetItemsProcessed(state.iterations() * dragSteps);
}

// Paints what the week shows: rounded boxes with their titles, hour lines and
// day separators, at the frames the week view gave them.
class BenchPaintedWeek final : public QWidget {
public:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int hour = 0; hour < 24; ++hour)
            painter.fillRect(QRectF(48, 36 + hour * 40 - 0.4, width(), 0.8), QColor(242, 242, 242));
        for (int day = 0; day < 7; ++day)
            painter.fillRect(QRectF(56 + day * (width() - 56) / 7.0 - 0.5, 0, 1, height()), QColor(217, 217, 217));
        // Switched on only after the straight lines are filled, so that it applies to the rounded
        // boxes and titles.
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QPainterPath shape;
            shape.addRoundedRect(frames[i], 3, 3);
            painter.fillPath(shape, QColor(83, 160, 253, 51));
            painter.strokePath(shape, QPen(QColor(60, 140, 230), 0.65));
            painter.drawStaticText(frames[i].topLeft() + QPointF(4, 4), titles[i]);
        }
    }
    // Runs parallel to titles: paintEvent indexes both with the same i, so the two must have equal
    // length.
    std::vector<QRectF> frames;
    // Laid out once, as a label keeps its layout.
    std::vector<QStaticText> titles;
};

void BM_PaintedWeekReference(benchmark::State &state)
{
    // The frames the week view places, taken once.
    BenchWeekDelegate delegate;
    BenchDragSource source;
    SCKEventManager manager;
    std::unique_ptr<SCKWeekView> view(SCKWeekView::create());
    view->setStartDate(weekStart);
    view->setEndDate(weekStart.addDays(7));
    view->setDelegate(&delegate);
    // Dates, hours and size repeat those of BM_DragStep, so that the copied frames match the boxes
    // dragged there. This view is never shown; it serves only to place them.
    view->resize(1200, 36 + 24 * 40);
    manager.setView(view.get());
    manager.setDataSource(&source);
    view->setEventManager(&manager);
    manager.reloadData();
    BenchPaintedWeek painted;
    painted.setAttribute(Qt::WA_DontShowOnScreen);
    painted.resize(view->size());
    painted.show();
    for (SCKEventView *box : view->eventViews()) {
        painted.frames.push_back(box->frame());
        QStaticText title(box->eventHolder()->cachedTitle());
        // Leaves the 4 pixels on either side that paintEvent starts the title with. The floor of 0
        // matters for boxes narrower than 8 pixels, since a negative width would mean no limit at
        // all.
        title.setTextWidth(std::max(0.0, box->frame().width() - 8));
        painted.titles.push_back(title);
    }
    for (auto _ : state) {
        for (int i = 0; i < dragSteps; ++i) {
            qint64 overlaps = 0;
            for (int pass = 0; pass < 2; ++pass) {
                for (const QRectF &a : painted.frames) {
                    // Every ordered pair is tested, twice over: 2 * 300 * 300 = 180000 tests a
                    // step. Each frame is shrunk by a pixel on every side, so boxes that merely
                    // touch do not count.
                    for (const QRectF &b : painted.frames)
                        overlaps += a.adjusted(1, 1, -1, -1).intersects(b.adjusted(1, 1, -1, -1)) ? 1 : 0;
                }
            }
            benchmark::DoNotOptimize(overlaps);
            QPixmap shot = painted.grab();
            benchmark::DoNotOptimize(shot);
        }
    }
    state.SetItemsProcessed(state.iterations() * dragSteps);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Builds the shared list now, so that its cost does not fall into the first timed iteration of
    // whichever benchmark asks first. The drag list needs no such call: its benchmarks load it
    // before their loops.
    weekOfEvents();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("first_load", BM_FirstLoad), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("widgets_reference", BM_WidgetsReference), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("unchanged_reload", BM_UnchangedReload), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("drag_step", BM_DragStep), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("painted_week_reference", BM_PaintedWeekReference),
        benchmark::kMillisecond, repetitions);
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
    // The first load serves as the reference here, so this figure needs both benchmarks to have
    // run.
    bench::reportFigure("calendar grid, reload of the same " + week + ", which changes nothing",
        { time("unchanged_reload"), "ms" }, { time("first_load"), "ms (the first load)" }, bench::Goal::atMost, 0.05);
    bench::reportFigure("calendar grid, " + std::to_string(dragSteps) + " drag steps of a box in a week of "
            + std::to_string(dragEventCount)
            + " events: the others relaid out, overlaps pushed aside, the view grabbed",
        { time("drag_step"), "ms" },
        { time("painted_week_reference"),
            "ms (a bare widget painting the same boxes, labels and lines after the same pairwise tests, twice)" },
        bench::Goal::atMost, 3.00);
    return 0;
}
