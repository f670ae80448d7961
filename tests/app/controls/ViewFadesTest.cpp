/*
 * Checks fades of a widget's opacity and two layout helpers, on a virtual clock. fadeOut() and
 * fadeIn() join the opacity to hiding and showing, while fadeAlphaIn() moves the opacity alone to
 * a given value. After a fade call, started() waits until the animation has asked the clock for a
 * frame, since a clock step before that would not move it; finish() then steps until the view has
 * no animation left.
 */
#include "controls/ViewFades.h"
#include "kit/ViewAlpha.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class ViewFadesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.resize(300, 200);
        // A child counts as visible only while its parent is shown, and the tests ask isVisible().
        container.show();
        view = new QWidget(&container);
        view->setGeometry(10, 20, 100, 50);
        view->show();
    }
    // Qt starts the animation driver on the next turn of the event loop; the
    // driver then asks the clock for its first frame.
    void started()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitFor([&] { return clock.pendingCount() > 0; }));
    }
    // Runs the clock until every alpha animation of the view has ended.
    void finish()
    {
        // At most 200 frames, 3.2 s of virtual time, so an animation that never ends fails below
        // instead of hanging the test.
        for (int frame = 0; frame < 200 && kit::isAnimatingAlpha(view); ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        ASSERT_FALSE(kit::isAnimatingAlpha(view));
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget container;
    QWidget *view = nullptr;
};

TEST_F(ViewFadesTest, FadeOutEndsHiddenAndOpaqueForTheNextShowing)
{
    int completions = 0;
    fadeOut(view, 0.3, [&] { ++completions; });
    started();
    clock.advance(160ms);
    EXPECT_TRUE(view->isVisible());
    // 160 of 300 ms is just past the middle; the wide bounds leave room for an easing curve.
    EXPECT_GT(kit::alpha(view), 0.2);
    EXPECT_LT(kit::alpha(view), 0.8);
    finish();
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(completions, 1);
    // Reset while hidden, so that a plain show() later brings the view back opaque.
    EXPECT_EQ(kit::alpha(view), 1.0);
    EXPECT_EQ(view->graphicsEffect(), nullptr);
}

TEST_F(ViewFadesTest, FadesOfViewsAlreadyInTheirEndStateDoNothing)
{
    int completions = 0;
    fadeIn(view, 0.3, [&] { ++completions; });
    view->hide();
    fadeOut(view, 0.3, [&] { ++completions; });
    EXPECT_FALSE(kit::isAnimatingAlpha(view));
    clock.advance(1s);
    // Where there is nothing to fade the completion is not called, not even at once, so callers
    // cannot count on it.
    EXPECT_EQ(completions, 0);
}

TEST_F(ViewFadesTest, FadeInShowsFromTransparent)
{
    view->hide();
    int completions = 0;
    fadeIn(view, 0.2, [&] { ++completions; });
    EXPECT_TRUE(view->isVisible());
    // Already transparent when it becomes visible, before any frame has run, so the view does not
    // flash up opaque.
    EXPECT_EQ(kit::alpha(view), 0.0);
    started();
    finish();
    EXPECT_EQ(kit::alpha(view), 1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->graphicsEffect(), nullptr);
}

TEST_F(ViewFadesTest, FadeAlphaLeavesTheHiddenFlagAlone)
{
    fadeAlphaIn(view, 0.3, 0.4);
    started();
    finish();
    EXPECT_NEAR(kit::alpha(view), 0.4, 1e-6);

    view->hide();
    bool done = false;
    // A hidden view is faded all the same and completes, unlike with fadeOut().
    fadeAlphaIn(view, 0.3, 1.0, [&] { done = true; });
    started();
    finish();
    EXPECT_TRUE(done);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(kit::alpha(view), 1.0);
}

TEST_F(ViewFadesTest, ANewFadeReplacesARunningOne)
{
    std::vector<int> completed;
    fadeAlphaIn(view, 1.0, 0.0, [&] { completed.push_back(1); });
    started();
    clock.advance(480ms);
    EXPECT_LT(kit::alpha(view), 0.6);
    fadeAlphaIn(view, 0.2, 1.0, [&] { completed.push_back(2); });
    // The replaced fade completes at once, within the call that replaces it, and so before the new
    // one.
    EXPECT_EQ(completed, std::vector<int> { 1 });
    finish();
    EXPECT_EQ(completed, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(kit::alpha(view), 1.0);
}

TEST_F(ViewFadesTest, ADestroyedViewCallsNothing)
{
    bool done = false;
    fadeOut(view, 0.3, [&] { done = true; });
    started();
    // Deleting a child takes it out of its parent, so the container will not delete it again.
    delete view;
    view = nullptr;
    // Well past the 0.3 s of the fade, when the completion would have been due.
    clock.advance(1s);
    EXPECT_FALSE(done);
}

TEST_F(ViewFadesTest, AFadeInDuringAFadeOutTurnsItBackAndTheViewStays)
{
    struct Case {
        const char *name;
        bool hiddenMeanwhile; // hidden directly while fading out
    };
    for (const Case &c : { Case { "fading", false }, Case { "hidden meanwhile", true } }) {
        SCOPED_TRACE(c.name);
        // The first case ends with the view hidden, and the second reuses it.
        view->show();
        std::vector<int> completed;
        fadeOut(view, 0.5, [&] { completed.push_back(1); });
        started();
        clock.advance(240ms);
        const double halfway = kit::alpha(view);
        EXPECT_LT(halfway, 0.8);
        // A second fade-out on the way changes nothing.
        fadeOut(view, 0.5, [&] { completed.push_back(2); });
        // Exactly equal, as no time has passed: the second call neither restarts the fade nor
        // jumps.
        EXPECT_EQ(kit::alpha(view), halfway);
        if (c.hiddenMeanwhile)
            view->hide();
        fadeIn(view, 0.2, [&] { completed.push_back(3); });
        EXPECT_TRUE(view->isVisible());
        finish();
        // Runs beyond the 0.5 s of the fade-out, so a leftover of it that still hid the view would
        // show here.
        clock.advance(1s);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(kit::alpha(view), 1.0);
        // The fade-out that was turned back and the ignored second one never complete, unlike a
        // fade replaced through fadeAlphaIn().
        EXPECT_EQ(completed, std::vector<int> { 3 });
        // Later fades act as ever.
        fadeOut(view, 0.2, [&] { completed.push_back(4); });
        started();
        finish();
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(completed, (std::vector<int> { 3, 4 }));
    }
}

TEST(ViewLayoutTest, CenterPointAndInsetInContainer)
{
    QWidget container;
    container.resize(300, 200);
    container.show();
    auto *view = new QWidget;
    view->setGeometry(10, 20, 101, 50);
    // 10 + 101 / 2 = 60.5: the odd width shows that halves are kept, which an integer centre would
    // lose.
    EXPECT_EQ(centerPoint(view), QPointF(60.5, 45));

    // The view has no parent yet; this call gives it one, and with it an owner.
    constrainInContainer(view, &container, 10);
    EXPECT_EQ(view->parentWidget(), &container);
    EXPECT_EQ(view->geometry(), QRect(10, 10, 280, 180));
    container.resize(400, 100);
    // The inset is kept as the container changes: 400 - 2 × 10 = 380 and 100 - 2 × 10 = 80.
    EXPECT_EQ(view->geometry(), QRect(10, 10, 380, 80));

    auto *filling = new QWidget;
    constrainInContainer(filling, &container);
    EXPECT_EQ(filling->geometry(), container.rect());
}

} // namespace
} // namespace orvanta::test
