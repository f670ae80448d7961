// The hour grid offscreen over a test subclass that places boxes in their
// day's column: timestamps, the labels a paint draws at each hour height,
// zoom steps, pinches, keys and the stored zoom, day and month names by
// column width, an empty interval, and boxes pushed aside when they overlap.
#include "GridFixtures.h"

#include "calendar/grid/SCKGridView.h"
#include "state/UserDefaults.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSettings>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

// Ends in the name that zoomName() of the test view returns. If the two drift apart, clearing or
// writing this entry no longer touches the zoom the view reads.
const QString hourGridZoomKey = QStringLiteral("MEKZoom.SCKTestGrid");

class HourGridTestView final : public SCKGridView {
public:
    // The constructor is private, so a view can be had only through initialised(), which runs on
    // the finished object. A virtual call such as zoomName() made from the base constructor would
    // not reach this class.
    static HourGridTestView *create(QWidget *parent = nullptr) { return initialised(new HourGridTestView(parent)); }
    void configure(qint64 days, qint64 hours, qint64 first)
    {
        setDayCount(days);
        setHourCount(hours);
        setFirstHour(first);
    }
    // Half a column wide, in the column of the day it starts on.
    void relayoutEventView(SCKEventView *box, bool) override
    {
        const auto holder = box->eventHolder();
        const QRectF content = contentRect();
        const double dayWidth = content.width() / double(dayCount());
        // The holder's start is a fraction of the whole interval. Times the day count, its whole
        // part is the column and the rest is how far down that day: 0.5 of a three-day grid gives
        // 1.5, halfway down the second column. The rest is a part of a full day, so it lines up
        // with the rows when the grid has 24 hours from 0.
        const double start = holder->cachedRelativeStart() * double(dayCount());
        const double column = std::floor(start);
        const double y = content.y() + (start - column) * content.height();
        // Half a column leaves room for one box pushed aside. The height is the duration's share
        // of the shown minutes: 60 of 24 * 60 over a content height of 960 is 40.
        box->setFrame(QRectF(content.x() + column * dayWidth, y, dayWidth / 2,
            holder->cachedDuration() / (double(hourCount()) * 60) * content.height()));
    }

private:
    explicit HourGridTestView(QWidget *parent)
        : SCKGridView(parent)
    {
    }
    QString zoomName() const override { return QStringLiteral("SCKTestGrid"); }
};

class HourGridTest : public ::testing::Test {
protected:
    // A view takes its zoom from the settings when it is made, so a height stored by an earlier
    // test would change the sizes expected here.
    void SetUp() override { app::userDefaults()->remove(hourGridZoomKey); }
    std::unique_ptr<HourGridTestView> grid(qint64 days = 1, qint64 hours = 24, qint64 first = 0)
    {
        std::unique_ptr<HourGridTestView> view(HourGridTestView::create());
        // The column count is set apart from the dates. Passing the same number of days to both
        // keeps the columns and the interval in step.
        view->configure(days, hours, first);
        view->setStartDate(monday);
        view->setEndDate(monday.addDays(int(days)));
        return view;
    }
    // grab() renders even a hidden widget and runs its paint handler before it returns, so the
    // drawn labels can be read straight after it.
    static void paint(QWidget *view) { view->grab(); }

    const UserCalendar calendar { "en_US", "UTC" };
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2024, 3, 4), QTime(9, 41), Qt::UTC));
    const QDateTime monday { QDate(2024, 3, 4), QTime(0, 0), Qt::UTC };
};

TEST_F(HourGridTest, TimestampsUseTwelveHourClocksWithTheirOwnSuffixes)
{
    // Minutes are left out when they are 0 and padded to two digits otherwise. Hour 24 is not
    // wrapped to 0: it counts as past noon and gives "12 pm".
    const std::pair<std::pair<qint64, qint64>, const char *> cases[]
        = { { { 0, 0 }, "12 am" }, { { 9, 30 }, "9:30 am" }, { { 12, 0 }, "12 pm" }, { { 13, 5 }, "1:05 pm" },
              { { 23, 59 }, "11:59 pm" }, { { 24, 0 }, "12 pm" }, { { 11, 0 }, "11 am" } };
    for (const auto &[time, want] : cases)
        EXPECT_EQ(SCKGridView::timestampForHour(time.first, time.second), QString::fromLatin1(want));
}

TEST_F(HourGridTest, TallerHoursShowHalfQuarterAndTenMinuteLabels)
{
    struct Case {
        double hourHeight;
        std::vector<QString> labels;
    };
    // The limits are exclusive: a height of exactly 40 still shows full hours alone. Above 80 the
    // quarters are added, and above 120 the ten-minute steps take their place. "9:30 am" is listed
    // twice there because the half hour is drawn once by itself and once more among the finer
    // steps.
    const Case cases[] = {
        { 40, { "9 am" } },
        { 40.5, { "9 am", "9:30 am" } },
        { 80.5, { "9 am", "9:30 am", "9:15 am", "9:30 am", "9:45 am" } },
        { 120.5, { "9 am", "9:30 am", "9:10 am", "9:20 am", "9:30 am", "9:40 am", "9:50 am" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hourHeight);
        auto view = grid(1, 1, 9);
        view->resize(300, 36 + 200);
        // The labels follow this height and not the 200 the single row has to itself: at 40 no
        // half hour is expected.
        view->setHourHeight(c.hourHeight);
        paint(view.get());
        EXPECT_EQ(view->drawnHourLabels(), c.labels);
    }
}

TEST_F(HourGridTest, ZoomStepsByEightUpTo300AndNeverBelowTheRowsFillingTheView)
{
    // Declared before the view so that it is destroyed after it. The other way round the parent
    // would delete its child, and the unique_ptr would delete it a second time.
    QWidget parent;
    // Less the 36 of the header, this leaves 20 for each of 24 rows, which is the smallest hour
    // height the view may then take.
    parent.resize(400, 36 + 24 * 20);
    auto view = grid();
    view->setParent(&parent);
    view->resize(400, 36 + 24 * 60);
    showActive(&parent);
    view->setFocus();
    view->setHourHeight(296);
    view->increaseZoomFactor();
    // The limit of 300 is tested before the step and not after it, so a step from 296 ends at 304,
    // while one from 300 does nothing.
    EXPECT_EQ(view->hourHeight(), 304);
    view->setHourHeight(300);
    view->increaseZoomFactor();
    EXPECT_EQ(view->hourHeight(), 300);
    // Read through a separate QSettings object. Objects for the same organisation and application
    // share their unsaved changes within a process, so no sync is needed first.
    EXPECT_EQ(QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).value(hourGridZoomKey).toDouble(), 300);

    view->setHourHeight(25);
    view->decreaseZoomFactor();
    // 25 - 8 would be 17, which is raised to the 20 that fills the parent.
    EXPECT_EQ(view->hourHeight(), 20);
    view->decreaseZoomFactor();
    EXPECT_EQ(view->hourHeight(), 20);
    view->magnify(-10);
    EXPECT_EQ(view->hourHeight(), 20);
    view->magnify(0.5);
    // A magnification of 1 is worth 16 points of hour height: 20 + 0.5 * 16 = 28. The pinch event
    // further down follows the same scale, 108 + 0.25 * 16 = 112.
    EXPECT_EQ(view->hourHeight(), 28);
    // A pinch has no upper limit but the grid's own.
    view->magnify(1e9);
    EXPECT_EQ(view->hourHeight(), SCKGridView::largestHourHeight);
    EXPECT_EQ(view->sizeHint().height(), int(24 * SCKGridView::largestHourHeight + 36));

    // The keys, the wheel with Ctrl and a pinch gesture.
    view->setHourHeight(100);
    pressKey(view.get(), Key::equals, { KeyModifier::command });
    EXPECT_EQ(view->hourHeight(), 108);
    pressKey(view.get(), Key::minus, { KeyModifier::command });
    EXPECT_EQ(view->hourHeight(), 100);
    // An angle of 120 is one notch of an ordinary wheel, and with Ctrl held it counts as one zoom
    // step of 8.
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(view->hourHeight(), 108);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 1, QPointF(100, 100),
        QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), 0.25, QPointF(), 0);
    QCoreApplication::sendEvent(view.get(), &pinch);
    EXPECT_EQ(view->hourHeight(), 112);

    // Growing the parent grows the rows to fill it.
    parent.resize(400, 36 + 24 * 150);
    view->resize(400, 36 + 24 * 112);
    // (3636 - 36) / 24 = 150: the parent's height decides, although the view itself was given room
    // for just 112 per row.
    EXPECT_EQ(view->hourHeight(), 150);
}

TEST_F(HourGridTest, TheStoredZoomIsReadWhenAViewIsMadeAndNonsenseIsIgnored)
{
    struct Case {
        QVariant stored;
        double hourHeight;
    };
    // Text that is no number, zero, a negative number and NaN all fall back to 60. A number that
    // is merely too large is kept and cut to the largest height instead.
    const Case cases[] = { { QVariant(), 60 }, { 75.5, 75.5 }, { QStringLiteral("tall"), 60 }, { -40, 60 },
        { std::nan(""), 60 }, { 1e308, SCKGridView::largestHourHeight }, { 0, 60 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid QVariant stands for no entry at all, so the key is removed and not written
        // with an empty value.
        if (c.stored.isValid())
            app::userDefaults()->setValue(hourGridZoomKey, c.stored);
        else
            app::userDefaults()->remove(hourGridZoomKey);
        // A new view for each case, since one that already exists would not read the changed
        // entry.
        EXPECT_EQ(grid()->hourHeight(), c.hourHeight);
    }
}

TEST_F(HourGridTest, NarrowColumnsShowShortNamesAndMonthsStartTheirColumns)
{
    struct Case {
        int dayWidth;
        std::vector<QString> labels;
    };
    const Case cases[] = {
        { 99, { "Mar", "Mon 4" } },
        { 100, { "March", "Monday 4" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dayWidth);
        auto view = grid();
        // 56 is the strip for the hour labels, so the single column gets exactly dayWidth. Long
        // names begin at 100.
        view->resize(56 + c.dayWidth, 36 + 24 * 20);
        paint(view.get());
        EXPECT_EQ(view->drawnDayLabels(), c.labels);
    }

    // From the last two days of a leap February into March.
    auto view = grid(3);
    // The end is exclusive, so the three columns are 28 and 29 February and 1 March. A month's
    // name is drawn in the first column and again where a new month starts, ahead of that day's
    // own label.
    view->setStartDate(QDateTime(QDate(2024, 2, 28), QTime(0, 0), Qt::UTC));
    view->setEndDate(QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC));
    view->resize(56 + 3 * 150, 36 + 24 * 20);
    paint(view.get());
    EXPECT_EQ(view->drawnDayLabels(),
        (std::vector<QString> { "February", "Wednesday 28", "Thursday 29", "March", "Friday 1" }));
}

TEST_F(HourGridTest, AnEmptyIntervalOrNoHoursDrawsOnlyWhite)
{
    // Each case has one thing wrong: an end equal to the start, no rows, or a negative number of
    // rows.
    for (const auto &[hours, emptyInterval] :
        { std::pair<qint64, bool>(24, true), std::pair<qint64, bool>(0, false), std::pair<qint64, bool>(-3, false) }) {
        auto view = grid(1, hours);
        if (emptyInterval)
            view->setEndDate(monday);
        view->resize(300, 400);
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(view->drawnDayLabels().empty());
        EXPECT_TRUE(view->drawnHourLabels().empty());
        // This pixel is right of the 56 wide hour strip and within the 36 high header, where day
        // labels would otherwise go.
        EXPECT_EQ(QColor(image.pixel(100, 10)), QColor(Qt::white));
    }
    // A view 0 high draws nothing and takes boxes without a division by zero.
    auto flat = grid();
    // Lower than the header alone, so no height is left for rows.
    flat->resize(300, 0);
    paint(flat.get());
    EXPECT_TRUE(flat->drawnHourLabels().empty());
}

TEST_F(HourGridTest, OverlappingBoxesArePushedAsideAndTouchingOnesStay)
{
    GridRig rig;
    std::unique_ptr<HourGridTestView> view = grid();
    // One column of 200 makes each box 100 wide, and 40 per hour makes an hour's box 40 high.
    view->resize(56 + 200, 36 + 24 * 40);
    rig.manager.setView(view.get());
    view->setEventManager(&rig.manager);
    const auto first = GridTestEvent::make(QStringLiteral("First"), monday.addSecs(10 * 3600), 60);
    const auto second = GridTestEvent::make(QStringLiteral("Second"), monday.addSecs(10 * 3600 + 1800), 60);
    const auto touching = GridTestEvent::make(QStringLiteral("Touching"), monday.addSecs(14 * 3600), 60);
    const auto after = GridTestEvent::make(QStringLiteral("After"), monday.addSecs(15 * 3600), 60);
    rig.source.events = { first, second, touching, after };
    rig.manager.reloadData();
    // Looks an event up by the object its holder represents. Without a match the empty rectangle
    // has x 0, which none of the expected positions equal, so a missing box fails the test.
    const auto frameOf = [&](const SCKEventPointer &event) {
        for (const auto &holder : rig.manager.managedEventHolders()) {
            if (holder->representedObject() == event)
                return holder->owningView()->frame();
        }
        return QRectF();
    };
    EXPECT_EQ(frameOf(first).x(), 56);
    // 10:30 to 11:30 overlaps 10:00 to 11:00, so the later box moves right by the width of the
    // first. The other pair shares nothing but the instant 15:00, which does not count as an
    // overlap.
    EXPECT_EQ(frameOf(second).x(), 56 + 100);
    EXPECT_EQ(frameOf(touching).x(), 56);
    EXPECT_EQ(frameOf(after).x(), 56);
}

} // namespace
} // namespace orvanta::test
