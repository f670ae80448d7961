/*
 * Members are built before SetUp runs, so the store already exists when SetUp writes the two
 * calendar files and shows the window. A test calls open, which shows the pop-over, runs virtual
 * time and hands back its controller; the static helpers take that controller to aim mouse events
 * at the grid or to read its events back. Calendar data reaches the store through the gated
 * backend, and what the pop-over reports lands in the recorder. TearDown closes the pop-over while
 * the objects handed to it are still alive.
 */
#pragma once

// The calendar pop-over's tests share: a calendar store over a scratch folder
// of iCalendar files (its access answer held back when the test gates it), a
// key window to show the pop-over in, virtual time from Tuesday 3 March 2026,
// 10:07 in Berlin, and clicks and drags at the grid points of given days and
// times.

#include "calendar/CalendarViewController.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/SCKCalendarEvent.h"
#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekView.h"
#include "controls/TextField.h"
#include "kit/PopoverWindowController.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "Base/Network/PlaceSearch.h"
#include "Base/Store/Cache.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/ICalendarFolderBackend.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta::test {

// The folder's calendars; while gated, each access request waits for the
// test to answer it.
class GatedCalendarBackend final : public CalendarBackend {
public:
    explicit GatedCalendarBackend(const QString &folder)
        : inner(folder, [] { return QStringList(); })
    {
    }
    // Only the access answer is held back; calendars and events are still read from the folder
    // while gated. Clearing the flag does not release requests already held: the test must call
    // those completions itself.
    void requestAccess(std::function<void(bool)> completion) override
    {
        if (gated) {
            held.push_back(std::move(completion));
            return;
        }
        inner.requestAccess(std::move(completion));
    }
    std::vector<LocalCalendar> calendars() override { return inner.calendars(); }
    std::vector<CalendarItem> events(const QDateTime &start, const QDateTime &end,
        const std::optional<std::vector<LocalCalendar>> &calendars) override
    {
        return inner.events(start, end, calendars);
    }
    std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &uid) override
    {
        return inner.itemsWithExternalIdentifier(uid);
    }

    ICalendarFolderBackend inner;
    bool gated = false;
    // In order of arrival; an entry stays here after the test has called it unless the test
    // removes it.
    std::vector<std::function<void(bool)>> held;
};

// Each call adds one entry, so the sizes tell how often the pop-over reported; one proposals entry
// is the whole set of events from a single report.
struct CalendarPopoverRecorder : CalendarViewControllerDelegate {
    void calendarInviteCreated(const DraftCalendarInvite &invite) override { invites.push_back(invite); }
    void availabilitiesSelected(const SCKCalendarEvents &events) override { proposals.push_back(events); }
    std::vector<DraftCalendarInvite> invites;
    std::vector<SCKCalendarEvents> proposals;
};

// The locale set before any widget, put back after.
struct CalendarPopoverLocale {
    CalendarPopoverLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~CalendarPopoverLocale() { QLocale::setDefault(previous); }
    // A default-constructed QLocale copies the current default, and members are initialised before
    // the constructor's body runs, so this holds the locale from before the change.
    QLocale previous;
};

// One event shown on the grid: its title, local start and minutes.
struct ShownBox {
    QString title;
    QDateTime start;
    double minutes;
    bool existing;
    // Compares all four fields, so an own event never equals a calendar's event with the same
    // title and time.
    bool operator==(const ShownBox &) const = default;
};

// Lets a failed comparison print readable boxes, such as "Planning at 2026-03-10T11:00:00 for 60
// (calendar)".
inline std::ostream &operator<<(std::ostream &out, const ShownBox &box)
{
    return out << box.title.toStdString() << " at " << box.start.toString(Qt::ISODate).toStdString() << " for "
               << box.minutes << (box.existing ? " (calendar)" : " (own)");
}

class CalendarPopoverFixture : public ::testing::Test {
protected:
    // Floating times, the local zone's.
    static constexpr const char *teamCalendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Team\r\n"
                                                "COLOR:seagreen\r\n"
                                                "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Stand-up\r\n"
                                                "DTSTART:20260302T093000\r\nDTEND:20260302T094500\r\n"
                                                "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEND:VEVENT\r\n"
                                                "BEGIN:VEVENT\r\nUID:planning\r\nSUMMARY:Planning\r\n"
                                                "DTSTART:20260310T110000\r\nDTEND:20260310T120000\r\nEND:VEVENT\r\n"
                                                "END:VCALENDAR\r\n";
    // The rule has no end, so each working day from Monday 2 March on has a School run from 15:00
    // to 15:30.
    static constexpr const char *homeCalendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Home\r\n"
                                                "COLOR:darkorange\r\n"
                                                "BEGIN:VEVENT\r\nUID:school\r\nSUMMARY:School run\r\n"
                                                "DTSTART:20260302T150000\r\nDTEND:20260302T153000\r\n"
                                                "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEND:VEVENT\r\n"
                                                "END:VCALENDAR\r\n";

    void SetUp() override
    {
        // User defaults can outlast a test, so a value saved under this key is dropped before a
        // pop-over is opened.
        app::userDefaults()->remove(QStringLiteral("MEKZoom.SCKWeekView"));
        service.exportEnvironment();
        // Place searches get an empty JSON list, so they succeed and find nothing.
        service.allow("GET", "/geocoder/search*").reply(200, "[]");
        writeCalendar(QStringLiteral("Work/Team.ics"), teamCalendar);
        writeCalendar(QStringLiteral("Personal/Home.ics"), homeCalendar);
        window.resize(1000, 800);
        showActive(&window);
    }
    // Runs before the members are destroyed, so the pop-over goes while the store, window and
    // recorder still exist; there may be none to close.
    void TearDown() override
    {
        if (PopoverWindowController *shown = CalendarViewController::popover())
            shown->closeNow();
    }

    // A failed assertion returns only from this function, not from its caller; from SetUp it still
    // keeps the test body from running. Missing folders are created, and an existing file of that
    // name is replaced.
    void writeCalendar(const QString &relative, const char *text)
    {
        const QString path = folder.path() + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Static because it runs while the fixture's members are still being initialised; it uses only
    // what it is passed.
    static CalendarStoreDependencies dependencies(
        const std::shared_ptr<CalendarBackend> &backend, KeyValueStore *keyValues)
    {
        CalendarStoreDependencies made;
        made.backend = backend;
        made.keyValues = keyValues;
        made.places = std::make_shared<GeocoderPlaceSearch>(Scheduler::serial(Queue::Sync));
        return made;
    }

    // Without a delegate the fixture's recorder listens. Returns null when no pop-over exists or
    // its content is another controller, so check the result before using it.
    CalendarViewController *open(const SchedulingOption &option, CalendarViewControllerDelegate *delegate = nullptr)
    {
        CalendarViewController::show(option, delegate ? delegate : &recorder, store, ContactStore::instance(),
            ContactGroupStore::instance(), StateStore::sharedInstance());
        run(std::chrono::milliseconds(300));
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown ? dynamic_cast<CalendarViewController *>(shown->contentViewController()) : nullptr;
    }
    // Steps of 16 ms, rounded up: 300 ms takes 19 steps and moves the clock 304 ms. Events are
    // handled before each advance, and once more at the end for what the last advance made due.
    void run(std::chrono::milliseconds span)
    {
        using namespace std::chrono_literals;
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // A pop-over that is still on its way out counts as not shown.
    bool popoverShown() const
    {
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown && shown->isShown() && !shown->isClosing();
    }

    // Wall times in the fixed zone.
    static QDateTime local(int month, int day, int hour, int minute = 0)
    {
        // The year is fixed to 2026, and local time means Berlin through the calendar member;
        // local(3, 10, 11) is the start of Planning.
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
    }
    // The grid point of a shown day (0 the first) and time, a little inside
    // its quarter hour.
    static QPoint gridPoint(CalendarViewController *popover, int day, int hour, int minute = 0)
    {
        SCKWeekView *week = popover->weekView();
        const QRectF content = week->contentRect();
        // The middle of the day's column: with seven days over a width of 700, day 2 lies 250 from
        // the content's left edge.
        const double x = content.x() + (day + 0.5) * content.width() / double(week->dayCount());
        // Three pixels below the time's line, so that rounding cannot put the point into the
        // quarter hour before.
        return QPoint(int(x), int(week->yForHour(hour, minute) + 3));
    }
    // A click where a user would point: on the box there, if any.
    static void clickAt(CalendarViewController *popover, int day, int hour, int minute = 0)
    {
        SCKWeekView *week = popover->weekView();
        const QPoint at = gridPoint(popover, day, hour, minute);
        // childAt gives null where the view has no child, and the click then goes to the view
        // itself.
        QWidget *target = week->childAt(at);
        if (!target)
            target = week;
        // The event is sent straight to the target, so the point must be in the target's own
        // coordinates.
        click(target, target->mapFrom(week, at));
    }
    // A box pressed at a point of it and dragged through points of the
    // view, each as the box, which moves, sees it.
    static void dragBox(SCKEventView *box, QPoint grip, const std::vector<QPoint> &inView)
    {
        // The grip is in the box's coordinates, the other points in its parent's. With no points
        // this is a plain press and release at the grip.
        QWidget *view = box->parentWidget();
        QTest::mousePress(box, Qt::LeftButton, {}, grip);
        QPointF last = QPointF(grip);
        for (const QPoint &point : inView) {
            // Mapped anew for each move, since handling the previous one may have shifted the box
            // under the pointer.
            last = box->mapFrom(view, QPointF(point));
            // A move is caused by no button but carries the left one as held, which is what tells
            // a drag from a hover.
            QMouseEvent move(
                QEvent::MouseMove, last, box->mapToGlobal(last), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &move);
        }
        QTest::mouseRelease(box, Qt::LeftButton, {}, last.toPoint());
    }
    // A press at the first point, moves through the others, a release at the last.
    static void dragThrough(QWidget *target, const std::vector<QPoint> &points)
    {
        // Needs at least one point, as front and back of an empty vector are undefined; a single
        // point gives a press and release in place.
        QTest::mousePress(target, Qt::LeftButton, {}, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(points[i]), target->mapToGlobal(QPointF(points[i])),
                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, points.back());
    }
    // The box of the shown event with that title and start, or null.
    static SCKEventView *boxOf(CalendarViewController *popover, const QString &title, const QDateTime &start)
    {
        // The start is needed because repeated events share a title: local(3, 3, 9, 30) picks
        // Tuesday's Stand-up. The first match wins, and its view may itself be null.
        for (const auto &holder : popover->eventManager().managedEventHolders()) {
            const auto &event = holder->representedObject();
            if (event && event->title() == title && event->scheduledDate() == start)
                return holder->owningView();
        }
        return nullptr;
    }
    // What the grid shows now, in the manager's order of its last load.
    static std::vector<ShownBox> shown(CalendarViewController *popover)
    {
        std::vector<ShownBox> boxes;
        for (const auto &holder : popover->eventManager().managedEventHolders()) {
            const auto event = std::dynamic_pointer_cast<SCKCalendarEvent>(holder->representedObject());
            // Holders without a placed view are skipped, so the result can be shorter than the
            // manager's list.
            if (event && holder->owningView() && holder->owningView()->isPlaced())
                boxes.push_back(
                    { event->title(), event->scheduledDate().toLocalTime(), event->duration(), event->isExisting() });
        }
        return boxes;
    }
    static std::vector<ShownBox> own(CalendarViewController *popover)
    {
        // Read from the controller's own events rather than the grid, so an event without a placed
        // box is included too; existing is false for each.
        std::vector<ShownBox> boxes;
        for (const auto &event : popover->ownEvents())
            boxes.push_back({ event->title(), event->scheduledDate().toLocalTime(), event->duration(), false });
        return boxes;
    }
    static int shownTitled(CalendarViewController *popover, const QString &title)
    {
        // Counts placed boxes only, since it goes through shown.
        int count = 0;
        for (const ShownBox &box : shown(popover))
            count += box.title == title ? 1 : 0;
        return count;
    }

    // The declaration order below matters: members are built from top to bottom and destroyed in
    // reverse. The time zone and locale therefore come before the widgets and go after them.
    const UserCalendar calendar { "en_US", "Europe/Berlin" };
    const CalendarPopoverLocale locale;
    // Berlin is one hour ahead of UTC until summer time starts at the end of March, so 09:07 UTC
    // is 10:07 there.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 3, 3), QTime(9, 7), Qt::UTC));
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    QTemporaryDir folder;
    KeyValueStore keyValues { Cache::sharedInstance() };
    // Takes its path from folder, which must stay declared above it.
    std::shared_ptr<GatedCalendarBackend> backend = std::make_shared<GatedCalendarBackend>(folder.path());
    // Built from backend and keyValues, so both must stay above it; keyValues is passed as a plain
    // pointer and has to outlive the store.
    CalendarStore store { dependencies(backend, &keyValues) };
    QWidget window;
    CalendarPopoverRecorder recorder;
};

} // namespace orvanta::test
