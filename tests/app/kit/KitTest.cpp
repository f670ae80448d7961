/*
 * Checks view controllers that build their view on first use, window controllers that host one
 * content controller at a time, a factory that makes controllers from registered names, and Qt
 * animations run by a virtual clock. Small label controllers serve as content; they count loads or
 * write their appear calls to a log that is compared in order. A window controller owns the
 * content it is given, so replacing that content destroys the previous controller and its view,
 * which guarded pointers make visible here. The animation test installs the clock before it starts
 * anything.
 */
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/ViewController.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class LabelController : public ViewController {
public:
    explicit LabelController(QString text)
        : m_text(std::move(text))
    {
    }
    // Goes up with each run of the load hook; anything above 1 means the view was built twice.
    int loads = 0;
    // Null until the view has loaded, so read it after view() or after the controller has been
    // given to a window.
    QLabel *label = nullptr;

protected:
    void viewDidLoad() override
    {
        // The load is still under way when view() is called below, so it has to return the widget
        // already made. Loading again from here would run this hook a second time.
        ++loads;
        label = new QLabel(m_text, view());
    }

private:
    QString m_text;
};

TEST(ViewControllerTest, BuildsItsViewOnceOnFirstUse)
{
    LabelController controller(QStringLiteral("Inbox"));
    EXPECT_FALSE(controller.isViewLoaded());
    QWidget *view = controller.view();
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(controller.loads, 1);
    ASSERT_NE(controller.label, nullptr);
    EXPECT_EQ(controller.label->parentWidget(), view);
}

TEST(BaseWindowControllerTest, ContentViewControllerFillsTheWindowAndReplacesTheLast)
{
    BaseWindowController windowController;
    auto *first = new LabelController(QStringLiteral("first"));
    windowController.setContentViewController(first);
    QPointer<QWidget> firstView = first->view();
    EXPECT_EQ(firstView->parentWidget(), windowController.window());

    QPointer<LabelController> second = new LabelController(QStringLiteral("second"));
    windowController.setContentViewController(second);
    EXPECT_TRUE(firstView.isNull()); // went with its controller
    EXPECT_EQ(windowController.contentViewController(), second.data());
    // One layout item means the first view's item left together with the view.
    EXPECT_EQ(windowController.window()->layout()->count(), 1);

    windowController.showWindow();
    EXPECT_TRUE(second->view()->isVisible());
}

// Writes its appear calls to a log, with its name and whether its view shows.
class AppearingController : public LabelController {
public:
    AppearingController(QString name, QStringList &log)
        : LabelController(name)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    void viewWillAppear() override { note("will"); }
    void viewDidAppear() override { note("did"); }
    void viewDidDisappear() override { note("gone"); }

private:
    // The + operators bind tighter than <<, so one call adds one string: name "first", call "did"
    // and a visible view give "first did shown".
    void note(const char *call) { m_log << m_name + ' ' + call + (view()->isVisible() ? " shown" : ""); }
    QString m_name;
    QStringList &m_log;
};

TEST(BaseWindowControllerTest, NewContentOfAShownWindowGetsItsAppearCalls)
{
    // Declared before the window controller and so destroyed after it, because the content
    // controllers hold a reference to this list.
    QStringList log;
    BaseWindowController windowController;
    windowController.setContentViewController(new AppearingController(QStringLiteral("hidden"), log));
    EXPECT_TRUE(log.isEmpty());

    windowController.showWindow();
    windowController.setContentViewController(new AppearingController(QStringLiteral("first"), log));
    windowController.setContentViewController(new AppearingController(QStringLiteral("second"), log));
    // A view is still hidden at "will", visible at "did" and hidden again at "gone". showWindow()
    // adds no entry for the content set beforehand, so the list opens with that content being
    // replaced.
    EXPECT_EQ(log,
        (QStringList {
            "hidden gone", "first will", "first did shown", "first gone", "second will", "second did shown" }));
    windowController.window()->hide();
}

TEST(BaseWindowControllerTest, OfAnswersTheControllerOfTheWindowAViewIsIn)
{
    auto controller = std::make_unique<BaseWindowController>();
    auto *content = new LabelController(QStringLiteral("content"));
    controller->setContentViewController(content);
    EXPECT_EQ(BaseWindowController::of(content->label), controller.get());
    EXPECT_EQ(BaseWindowController::of(controller->window()), controller.get());
    QWidget loose;
    auto *inside = new QLabel(&loose);
    EXPECT_EQ(BaseWindowController::of(inside), nullptr);
    EXPECT_EQ(BaseWindowController::of(nullptr), nullptr);
    // A view taken out of the window is in it no more.
    QPointer<QWidget> view = content->view();
    view->setParent(&loose);
    EXPECT_EQ(BaseWindowController::of(view), nullptr);
    // Back under the window, the view has to be destroyed along with the controller.
    view->setParent(controller->window());
    controller.reset();
    EXPECT_TRUE(view.isNull());
}

TEST(ControllerFactoryTest, MakesControllersByName)
{
    ControllerFactory::registerViewController(QStringLiteral("Main"), QStringLiteral("labelViewController"),
        [] { return new LabelController(QStringLiteral("made")); });
    ControllerFactory::registerNib(
        QStringLiteral("LabelView"), [] { return new LabelController(QStringLiteral("nib")); });

    // The caller owns what the factory returns, hence the unique_ptr here and for the nib.
    std::unique_ptr<ViewController> made(
        ControllerFactory::instantiateViewController(QStringLiteral("Main"), QStringLiteral("labelViewController")));
    ASSERT_NE(dynamic_cast<LabelController *>(made.get()), nullptr);
    std::unique_ptr<ViewController> nib(ControllerFactory::loadNib(QStringLiteral("LabelView")));
    ASSERT_NE(nib, nullptr);
    EXPECT_TRUE(ControllerFactory::hasController(QStringLiteral("Main"), QStringLiteral("labelViewController")));
    // The lookup uses both names: the same identifier under another first name is not found.
    EXPECT_FALSE(ControllerFactory::hasController(QStringLiteral("Other"), QStringLiteral("labelViewController")));
}

TEST(ControllerFactoryDeathTest, AnUnknownNameStopsWithItsName)
{
    // This style starts the test binary afresh for the dying statement instead of continuing from
    // a plain fork, which matters once the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ControllerFactory::instantiateViewController(QStringLiteral("Main"), QStringLiteral("nowhere")),
        "No view controller is registered under \"Main/nowhere\"");
    EXPECT_DEATH(ControllerFactory::loadNib(QStringLiteral("Missing")), "No nib is registered under \"Missing\"");
}

TEST(AnimationDriverTest, AnimationsAdvanceWithTheVirtualClock)
{
    VirtualClock &clock = VirtualClock::install();
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(320);
    animation.start();
    // The driver's first frame is scheduled on the clock once it starts.
    ASSERT_TRUE(waitFor([&] { return clock.pendingCount() > 0; }));
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 0.0);

    clock.advance(160ms);
    // 160 of 320 ms on the default linear curve is 0.5. The tolerance of 0.06 equals about 19 ms
    // of the run, which leaves room for frame steps.
    EXPECT_NEAR(animation.currentValue().toDouble(), 0.5, 0.06);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Running);

    // 160 + 200 = 360 ms is past the duration of 320 ms, so the value must stop exactly at the end
    // value and not overshoot.
    clock.advance(200ms);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
}

} // namespace
} // namespace orvanta::test
