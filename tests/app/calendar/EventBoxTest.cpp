// Event boxes on a view that places them by their holders, offscreen: presses,
// clicks and drags through the harness against a recording delegate that
// allows, refuses or does not answer, and the colours a grab of the view
// shows.
#include "GridFixtures.h"

#include "calendar/grid/SCKTextField.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <optional>
#include <vector>

namespace orvanta::test {
namespace {

// 40 pixels an hour below the header band.
constexpr int eventBoxHeight = GridTestView::header + 24 * 40;

// A rig whose boxes really get frames, at 40 pixels an hour. Size and `placeBoxes` are set before
// any event is loaded, because the loads place boxes by them; 10:00 then lies 400 pixels below the
// header.
struct EventBoxRig : GridRig {
    EventBoxRig()
    {
        view->resize(200, eventBoxHeight);
        view->placeBoxes = true;
    }
    // Adds to the events already loaded and reloads them all. The type is set before the reload,
    // so the box is made for an event that is already complete.
    std::shared_ptr<GridTestEvent> load(const QString &title, int startMinute, double minutes, SCKEventType type = 0)
    {
        auto event = std::make_shared<GridTestEvent>(title, at(startMinute), minutes);
        event->type = type;
        source.events.push_back(event);
        manager.reloadData();
        return event;
    }
    SCKEventView *boxOf(const SCKEventPointer &event) const
    {
        const auto holder = holderOf(event);
        return holder ? holder->owningView() : nullptr;
    }
    // The y of a time of the day in the view.
    static int yAt(int minute) { return GridTestView::header + minute * 2 / 3; }

    void press(SCKEventView *box, QPoint local) { QTest::mousePress(box, Qt::LeftButton, {}, local); }
    // A drag event to a point of the view, as the box that took the press gets it.
    void dragTo(SCKEventView *box, QPoint inView)
    {
        // Mapped afresh for each move: the box follows the pointer during a drag, so the same
        // point of the view has other coordinates in the box from one move to the next.
        const QPointF local = box->mapFrom(view.get(), QPointF(inView));
        QMouseEvent move(
            QEvent::MouseMove, local, box->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
    }
    // The button goes up at a fixed point in the box, wherever the last move went. The outcome of
    // a drag must therefore come from its moves and not from the place of the release.
    void release(SCKEventView *box) { QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5)); }
};

TEST(EventBox, DragsMoveOrResizeAsTheDelegateAllows)
{
    struct Case {
        const char *name;
        int startMinute;
        int pressY; // in the box
        std::vector<int> dragYs; // in the view
        // An empty value stands for a delegate that does not answer, and the cases expect that to
        // allow the change. Only an explicit false refuses it.
        std::optional<bool> edit, changeDate, changeLength;
        int wantStart;
        double wantMinutes;
        std::size_t wantClicks, wantDateRequests, wantLengthRequests;
        QString wantLabelWhileDragging;
    };
    const int y10 = EventBoxRig::yAt(600);
    // Sixty minutes are 40 pixels. A press at 10 moves the box: dragging to y10 + 90 is 80 pixels
    // from the press, so two hours, 600 to 720. A press at 35, near the bottom, resizes: the end
    // goes to the pointer's time, at least 5 minutes after the start. Three pixels of travel are
    // still a click. In the case starting at 607 the box would run past midnight, so it stays, and
    // its old place is cut to the quarter hour, 600.
    const Case cases[] = {
        { "a click", 600, 10, {}, {}, {}, {}, 600, 60, 1, 0, 0, "Meeting" },
        { "a trembling click", 600, 10, { y10 + 13 }, {}, {}, {}, 600, 60, 1, 0, 0, "Meeting" },
        { "a move of two hours", 600, 10, { y10 + 50, y10 + 90 }, {}, {}, {}, 720, 60, 0, 1, 0, "Meeting" },
        { "a move allowed", 600, 10, { y10 + 90 }, true, true, {}, 720, 60, 0, 1, 0, "Meeting" },
        { "a move refused", 600, 10, { y10 + 90 }, {}, false, {}, 600, 60, 0, 1, 0, "Meeting" },
        { "no edit", 600, 10, { y10 + 90 }, false, {}, {}, 600, 60, 1, 0, 0, "Meeting" },
        { "a move that never reached a place", 607, 10, { eventBoxHeight - 5 }, {}, {}, {}, 600, 60, 0, 1, 0,
            "Meeting" },
        { "a resize an hour longer", 600, 35, { EventBoxRig::yAt(720) }, {}, {}, {}, 600, 120, 0, 0, 1, "120 min" },
        { "a resize above the start", 600, 35, { EventBoxRig::yAt(540) }, {}, {}, {}, 600, 5, 0, 0, 1, "5 min" },
        { "a resize released outside", 600, 35, { EventBoxRig::yAt(720), eventBoxHeight + 30 }, {}, {}, {}, 600, 120, 0,
            0, 1, "120 min" },
        { "a resize refused", 600, 35, { EventBoxRig::yAt(720) }, {}, {}, false, 600, 60, 0, 0, 1, "120 min" },
        { "a resize without edit", 600, 35, { EventBoxRig::yAt(720) }, false, {}, {}, 600, 60, 1, 0, 0, "Meeting" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no lock, selection or request carries over from the one
        // before.
        EventBoxRig rig;
        rig.delegate.edit = c.edit;
        rig.delegate.changeDate = c.changeDate;
        rig.delegate.changeLength = c.changeLength;
        const auto event = rig.load(QStringLiteral("Meeting"), c.startMinute, 60);
        const auto other = rig.load(QStringLiteral("Other"), 300, 60);
        // Looked up after the second load, because each load reloads the manager.
        SCKEventView *box = rig.boxOf(event);
        ASSERT_TRUE(box);
        const double originalY = box->frame().y();

        rig.press(box, QPoint(50, c.pressY));
        // The press alone selects, before it is known whether a click or a drag follows and even
        // where editing is refused.
        EXPECT_EQ(rig.view->selectedEventView(), box);
        for (const int y : c.dragYs)
            rig.dragTo(box, QPoint(60, y));
        // Read before the release: a resize shows its running length here, also one that the
        // delegate refuses at the end.
        EXPECT_EQ(box->innerLabel()->text(), c.wantLabelWhileDragging);
        rig.release(box);

        EXPECT_EQ(event->scheduledDate(), GridRig::at(c.wantStart));
        EXPECT_EQ(event->duration(), c.wantMinutes);
        EXPECT_EQ(rig.delegate.clicked.size(), c.wantClicks);
        EXPECT_EQ(rig.delegate.dateRequests.size(), c.wantDateRequests);
        EXPECT_EQ(rig.delegate.lengthRequests.size(), c.wantLengthRequests);
        EXPECT_EQ(box->innerLabel()->text(), "Meeting");
        // However the drag ended, nothing of it may stay behind: no action, no dragged box, no
        // lock, and a holder whose cached values match the event again.
        EXPECT_EQ(box->actionContext().status, SCKActionContext::none);
        EXPECT_EQ(rig.view->eventViewBeingDragged(), nullptr);
        const auto holder = rig.holderOf(event);
        ASSERT_TRUE(holder);
        EXPECT_FALSE(holder->isLocked());
        EXPECT_EQ(holder->cachedScheduleDate(), event->scheduledDate());
        EXPECT_EQ(holder->cachedDuration(), qint64(c.wantMinutes));
        // Comparing an optional with false is true only for a stored false; an unanswered request
        // does not enter here.
        if (c.wantDateRequests > 0 && c.changeDate == false) {
            // Back where it was, with animation.
            EXPECT_EQ(box->frame().y(), originalY);
            EXPECT_TRUE(rig.view->placements.back().animated || rig.view->placements.size() > 1);
        }
        if (!rig.delegate.lengthRequests.empty()) {
            // The first value of a length request is the duration before the resize, 60 in all the
            // cases.
            EXPECT_EQ(rig.delegate.lengthRequests[0].first, 60);
        }
        // The other box never moved.
        EXPECT_EQ(other->scheduledDate(), GridRig::at(300));
    }
}

TEST(EventBox, ADoubleClickReportsOneClickAndAnUntitledResizeShowsAQuestionMark)
{
    EventBoxRig rig;
    const auto untitled = rig.load(QString(), 600, 60);
    SCKEventView *box = rig.boxOf(untitled);
    EXPECT_EQ(box->innerLabel()->text(), "");

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(50, 10));
    // Two presses and two releases, but one click, and one selection because the box was selected
    // already when the second press came.
    EXPECT_EQ(rig.delegate.clicked.size(), 1u);
    EXPECT_EQ(rig.delegate.selected.size(), 1u);

    rig.press(box, QPoint(50, 35));
    // 690 - 600 gives the 90 minutes shown during the resize and kept after it.
    rig.dragTo(box, QPoint(60, EventBoxRig::yAt(690)));
    EXPECT_EQ(box->innerLabel()->text(), "90 min");
    rig.release(box);
    // The label was empty after loading; ending the resize sets it anew, and an event without a
    // title then reads as a question mark.
    EXPECT_EQ(box->innerLabel()->text(), "?");
    EXPECT_EQ(untitled->duration(), 90);
}

TEST(EventBox, ARightClickSelectsAndShowsTheDelegatesMenu)
{
    // The menu is a member of the delegate, so whoever shows it must not delete it. The delegate
    // is declared before the rig and so outlives the manager that points to it.
    struct MenuDelegate : SCKEventManagerDelegate {
        QMenu *menuForEvent(SCKEventManager *, const SCKEventPointer &event) override
        {
            asked.push_back(event);
            return &menu;
        }
        QMenu menu;
        std::vector<SCKEventPointer> asked;
    } delegate;
    delegate.menu.addAction(QStringLiteral("Delete"));
    EventBoxRig rig;
    rig.manager.setDelegate(&delegate);
    const auto event = rig.load(QStringLiteral("Meeting"), 600, 60);
    SCKEventView *box = rig.boxOf(event);
    showActive(rig.view.get());
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(50, 10));
    EXPECT_EQ(rig.view->selectedEventView(), box);
    ASSERT_EQ(delegate.asked.size(), 1u);
    EXPECT_EQ(delegate.asked[0], event);
    // The click has returned and the menu is still open, so showing it must not wait for a choice;
    // a blocking menu would stop the test here.
    EXPECT_TRUE(delegate.menu.isVisible());
    // Closed by hand, since an open popup would go on taking the mouse input.
    delegate.menu.hide();
}

TEST(EventBox, FramesOutOfAnyRangeHideTheBox)
{
    EventBoxRig rig;
    const auto event = rig.load(QStringLiteral("Meeting"), 600, 60);
    SCKEventView *box = rig.boxOf(event);
    rig.view->show();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(10, EventBoxRig::yAt(600), 150, 40));
    // One bad value in each frame: the not-found location as x, NaN as y, a width of two million,
    // an infinite negative height. Any one of them is enough to hide the box.
    for (const QRectF frame : { QRectF(SCKRelativeTimeLocationNotFound, 0, 10, 10), QRectF(0, std::nan(""), 10, 10),
             QRectF(0, 0, 2e6, 10), QRectF(0, 0, 10, -std::numeric_limits<double>::infinity()) }) {
        box->setFrame(frame);
        EXPECT_FALSE(box->isVisible());
    }
    const QRectF fractional(10.4, 20.6, 100.2, 30.5);
    box->setFrame(fractional);
    // Hiding is not final: the next usable frame shows the box again. `frame()` keeps the
    // fractions, while the widget's geometry is rounded to whole pixels.
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->frame(), fractional);
    EXPECT_EQ(box->geometry(), fractional.toRect());
}

TEST(EventBox, ColoursFollowTheTypeTheUserTheInactiveLookTheSelectionAndTheRange)
{
    EventBoxRig rig;
    const auto typeZero = rig.load(QStringLiteral("Zero"), 60, 60, 0);
    const auto typeOne = rig.load(QStringLiteral("One"), 180, 60, 1);
    const auto typeTwo = rig.load(QStringLiteral("Two"), 300, 60, 2);
    const auto special = rig.load(QStringLiteral("Special"), 420, 60, SCKEventTypeSpecial);
    // From 23:30 to 00:30, so half of it lies past the day's end. The view ends 20 pixels below
    // its top, which is why it is sampled at 10 and not at the usual 30. A tenth of the red 153
    // over white is 255 - 10.2, about 245.
    const auto late = rig.load(QStringLiteral("Late"), 23 * 60 + 30, 60, 0);
    showActive(rig.view.get());
    const auto sample = [&](const SCKEventPointer &event, QPoint inBox = QPoint(140, 30)) {
        SCKEventView *box = rig.boxOf(event);
        // Grabs the whole view and not the box alone, so that a translucent box is seen over the
        // view's white.
        return QColor(rig.view->grab().toImage().pixel(box->geometry().topLeft() + inBox));
    };
    // Two steps of leeway in each channel, for the rounding when colours are blended.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(sample(typeZero), QColor(153, 230, 153))) << sample(typeZero).name().toStdString();
    EXPECT_TRUE(near(sample(typeOne), QColor(255, 219, 74))) << sample(typeOne).name().toStdString();
    EXPECT_TRUE(near(sample(typeTwo), QColor(168, 209, 255))) << sample(typeTwo).name().toStdString();
    EXPECT_TRUE(near(sample(special), QColor(255, 102, 25))) << sample(special).name().toStdString();
    // Running past the day's end: faded to a tenth over the view's white.
    EXPECT_TRUE(near(sample(late, QPoint(140, 10)), QColor(245, 252, 245)))
        << sample(late, QPoint(140, 10)).name().toStdString();

    // Selected: the outline is three pixels wide.
    const QPoint edge(0, 20);
    // Checked before selecting as well: the pixel at the left edge takes the full outline colour
    // only with the wider outline.
    EXPECT_FALSE(near(sample(typeZero, edge), QColor(128, 204, 128))) << sample(typeZero, edge).name().toStdString();
    rig.view->setSelectedEventView(rig.boxOf(typeZero));
    EXPECT_TRUE(near(sample(typeZero, edge), QColor(128, 204, 128))) << sample(typeZero, edge).name().toStdString();

    // Inactive, and by the user's colour in any other colour mode.
    rig.delegate.inactive = true;
    rig.view->update();
    EXPECT_TRUE(near(sample(typeOne), QColor(238, 238, 238))) << sample(typeOne).name().toStdString();
    // Back to no answer, or the grey of the inactive look would hide the user's colour tested
    // next.
    rig.delegate.inactive.reset();
    auto user = std::make_shared<GridTestUser>(QColor(40, 90, 200));
    std::static_pointer_cast<GridTestEvent>(typeOne)->setUser(user);
    rig.view->setColorMode(1);
    EXPECT_TRUE(near(sample(typeOne), QColor(40, 90, 200))) << sample(typeOne).name().toStdString();
    EXPECT_EQ(rig.boxOf(typeOne)->innerLabel()->palette().color(QPalette::WindowText), QColor(40, 90, 200));
    rig.delegate.edit = true;
    // The label gets its colour while the box paints, so a grab has to force a paint before the
    // palette is read. With editing allowed the text turns from the user's colour to white.
    rig.boxOf(typeOne)->grab();
    EXPECT_EQ(rig.boxOf(typeOne)->innerLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace
} // namespace orvanta::test
