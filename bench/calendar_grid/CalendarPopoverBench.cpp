// One drag step proposing a meeting time in the composer's calendar over a
// week of 150 of the user's events (the overlap check against the slots, the
// list replaced, the grid reloaded: one new box, one relayout batch), beside
// the bare event manager of a week view of the same size taking the same 150
// events plus one new slot with reloadDataWithEvents. Each step's slot is
// taken away again outside the timing, so every step adds one to the same
// week.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "state/StateStore.h"

#include "calendar/CalendarViewController.h"
#include "calendar/SCKCalendarEvent.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekView.h"
#include "calendar/grid/SCKWeekViewDelegate.h"
#include "kit/PopoverWindowController.h"

#include "Base/Dispatch/TimeSource.h"
#include "Calendar/CalendarStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "SupportingFiles/CalendarDates.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvanta;

// Times one added time slot by two routes: through the composer's calendar controller, fed by a
// stub backend, and straight through an event manager connected to a week view. Both start from
// the same generated items and take their slot from slotAt. Each iteration adds a slot with the
// timer running and removes it with the timer paused, so the next one starts from the same state.
// The controller route checks this on every step and gives up with an error if the number of slots
// is wrong.
const int eventCount = int(bench::benchSize(150, 50));

// Start of the current day by the application's TimeSource, or an invalid QDateTime if that time
// cannot be formed. Items, slots and the reference view's range all count from it.
QDateTime today()
{
    return dateAtTime(TimeSource::instance().currentDateTime(), 0, 0).value_or(QDateTime());
}

// Working hours of the seven days from today, 15 minutes to two hours each.
std::vector<CalendarItem> weekOfItems()
{
    std::vector<CalendarItem> items;
    const QDateTime start = today();
    for (int i = 0; i < eventCount; ++i) {
        CalendarItem item;
        item.title = QStringLiteral("Meeting %1").arg(i);
        item.color = i % 2 ? QStringLiteral("seagreen") : QStringLiteral("darkorange");
        // Item 9 falls on day 2 at 480 + 423 = 903 minutes, 15:03, and lasts 15 + 117 % 105 = 27
        // minutes, until 15:30.
        item.start = start.addSecs(qint64(i % 7) * 86400 + qint64(8 * 60 + (i * 47) % (10 * 60)) * 60);
        item.end = item.start.addSecs(qint64(15 + (i * 13) % 105) * 60);
        items.push_back(item);
    }
    return items;
}

class BenchBackend final : public CalendarBackend {
public:
    // Grants access at once, inside the call, so nothing has to wait for an answer.
    void requestAccess(std::function<void(bool)> completion) override { completion(true); }
    std::vector<LocalCalendar> calendars() override { return {}; }
    std::vector<CalendarItem> events(
        const QDateTime &, const QDateTime &, const std::optional<std::vector<LocalCalendar>> &) override
    {
        return items;
    }
    std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &) override { return {}; }
    // Generated when the backend is constructed. events returns this list for any range or
    // calendar filter, so queries cost no more than a copy.
    std::vector<CalendarItem> items = weekOfItems();
};

struct BenchDelegate final : CalendarViewControllerDelegate {
    void calendarInviteCreated(const DraftCalendarInvite &) override { }
    void availabilitiesSelected(const SCKCalendarEvents &) override { }
};

// Where each step proposes: the early evening, free of the week's events.
QDateTime slotAt(int step)
{
    // Always 19:00, moving on one day a step and repeating after seven: step 9 gives day 2 again.
    return today().addSecs(qint64(step % 7) * 86400 + 19 * 3600);
}

void BM_ProposeBySlotDrag(benchmark::State &state)
{
    CalendarStore store { [] {
        CalendarStoreDependencies dependencies;
        dependencies.backend = std::make_shared<BenchBackend>();
        return dependencies;
    }() };
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1000, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    BenchDelegate delegate;
    CalendarViewController::show(SchedulingOption::sendAvailability({}), &delegate, store, ContactStore::instance(),
        ContactGroupStore::instance(), StateStore::sharedInstance());
    // Lets work that was queued while the popover opened run before its contents are checked and
    // timed.
    QCoreApplication::processEvents();
    PopoverWindowController *shown = CalendarViewController::popover();
    auto *popover = shown ? dynamic_cast<CalendarViewController *>(shown->contentViewController()) : nullptr;
    // Guards against timing a calendar that did not open or has not received its items. After this
    // check both popover and shown are known to be non-null.
    if (!popover || popover->events().size() < std::size_t(eventCount)) {
        state.SkipWithError("no calendar with the week's events");
        return;
    }
    SCKEventManager *manager = &popover->eventManager();
    int step = 0;
    for (auto _ : state) {
        // Calls the controller's handler directly, so no mouse handling is part of the measured
        // step.
        popover->didDragDate(manager, slotAt(step++));
        state.PauseTiming();
        // A copy, which keeps the event alive while didClickEvent removes it from the controller.
        // Exactly one is expected: none means the drag proposed nothing, two would mean that the
        // previous step's slot was not removed.
        const SCKCalendarEvents own = popover->ownEvents();
        if (own.size() != 1) {
            state.SkipWithError("the step proposed no slot");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        popover->didClickEvent(manager, own.front());
        state.ResumeTiming();
    }
    // Closes the popover while the delegate, window and store it was opened with still exist; they
    // are locals of this function.
    shown->closeNow();
    state.SetItemsProcessed(state.iterations());
}

struct ReferenceWeek final : SCKWeekViewDelegate {
    qint64 dayStartHour(SCKWeekView *) override { return 6; }
    qint64 dayEndHour(SCKWeekView *) override { return 24; }
};

void BM_BareManagerReference(benchmark::State &state)
{
    SCKEvents events;
    for (const CalendarItem &item : weekOfItems())
        events.push_back(SCKCalendarEvent::fromEvent(item));
    ReferenceWeek delegate;
    SCKEventManager manager;
    std::unique_ptr<SCKWeekView> view(SCKWeekView::create());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setStartDate(today());
    view->setEndDate(dateByAddingDays(today(), 7));
    view->setDelegate(&delegate);
    view->setColorMode(1);
    view->resize(825, 1116);
    view->show();
    manager.setView(view.get());
    view->setEventManager(&manager);
    // Loads the week untimed, so that the boxes of the existing events are there and a timed
    // reload has only the slot to add.
    manager.reloadDataWithEvents(events);
    int step = 0;
    for (auto _ : state) {
        // Copies pointers, not events, so the manager meets the same event objects on each reload
        // and only the slot is new.
        SCKEvents withSlot = events;
        withSlot.push_back(SCKCalendarEvent::availability(slotAt(step++).toLocalTime(), 60.0));
        manager.reloadDataWithEvents(withSlot);
        state.PauseTiming();
        // Takes the slot out again with the timer stopped; without this, later iterations would
        // replace one slot with another instead of adding one.
        manager.reloadDataWithEvents(events);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(
        benchmark::RegisterBenchmark("propose_by_drag", BM_ProposeBySlotDrag), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("bare_manager_reference", BM_BareManagerReference),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    // Each iteration is a single step on both sides, so these times are per step.
    bench::reportFigure("composer's calendar, one drag step proposing a time over a week of "
            + std::to_string(eventCount) + " calendar events: the overlap check, the list replaced, the grid reloaded",
        { time("propose_by_drag"), "ms" },
        { time("bare_manager_reference"),
            "ms (the bare event manager of a week view of the same size taking the same events plus one slot)" },
        bench::Goal::atMost, 1.50);
    return 0;
}
