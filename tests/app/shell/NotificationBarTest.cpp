/*
 * Puts a notification bar in a window and checks what it shows, and how it is drawn, as events and
 * virtual time pass. Network changes enter through a scripted monitor under the NetworkStore,
 * while wait notices and the store's reports travel over the shared StateStore. The largest test
 * is a table of steps, in which an Event acts on the fixture and run() then moves the clock far
 * enough for debounces, countdown steps, hides and animations to fall due. The other tests take
 * one situation at a time. Notices that outlive a bar have a fixture of their own.
 */
#include "DemoServiceFixture.h"

#include "controls/Button.h"
#include "shell/NotificationViewController.h"
#include "shell/OSXCoreConfiguration.h"
#include "state/StateStore.h"

#include "Base/Network/NetworkStore.h"
#include "Mail/Records/Message.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <thread>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Asked of the controller, so a change of its wording needs no change here. The call runs while
// the program's globals are set up, before any fixture exists.
const QString offline = NotificationViewController::offlineText();
const QString notSaved = QStringLiteral("Changes are not being saved");

// The wording is written out in full, so a change to the notice must be made here too. The number
// is the whole seconds left at the start, less one for each second since: a notice with 5.2 s left
// reads 3 after 2500 ms.
QString countdownWait(qint64 seconds)
{
    return QStringLiteral("Please wait %1 more seconds before creating a reply on a new thread, or undo your first "
                          "message by clicking Undo!")
        .arg(seconds);
}

// The bar at the top of a window, over a reachability store whose monitor
// the test scripts, and the state bus.
class NotificationBarTest : public DemoServiceTest {
public:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        window.resize(700, 400);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the height the bar leaves, so the bar keeps its own height at the top
        // and barDrawnShown() has a meaningful height to compare.
        layout->addStretch();
        freshBar();
        showActive(&window);
    }

    // A new bar in place of the old one.
    void freshBar()
    {
        // The view goes first, while its controller is still there to name it, and the layout
        // drops a deleted widget by itself. There is no old bar on the first call, nor after
        // removeBar().
        if (bar)
            delete bar->view();
        // The new controller is built before the assignment destroys the old one, so for a moment
        // both exist over the same store.
        bar = std::make_unique<NotificationViewController>(&network);
        // Index 0 puts the view above the stretch. The cast relies on SetUp() having given the
        // window a QVBoxLayout.
        static_cast<QVBoxLayout *>(window.layout())->insertWidget(0, bar->view());
    }
    static std::shared_ptr<Message> messageWithTimeLeft(std::optional<double> seconds, const QString &id = "d-1")
    {
        auto message = std::make_shared<Message>();
        message->id = id;
        // Without a value cancelBy stays unset. Otherwise the deadline is reckoned from
        // TimeSource's clock and cut to whole milliseconds: 0.9 gives 900 ms ahead, and -3 gives a
        // moment 3000 ms in the past.
        if (seconds)
            message->cancelBy = TimeSource::instance().currentDateTime().addMSecs(qint64(*seconds * 1000));
        return message;
    }
    static void waitNotice(std::optional<double> seconds, const QString &id = "d-1")
    {
        // On the main thread the handlers run within emit(): the test of a notice years ahead
        // reads the new text straight after this call, with no time run in between.
        StateStore::sharedInstance().emit(
            StateStoreAction(StateStoreAction::OptimisticReplyError { messageWithTimeLeft(seconds, id) }));
    }
    void reachable(bool reachable)
    {
        // The bar hears of this only after a debounce. The sequences below show nothing 600 ms
        // after going offline and a fully drawn notice after 1400 ms, so a step that expects the
        // change has to run about that long.
        monitor->report(reachable ? ReachabilityStatus::reachableViaEthernetOrWiFi : ReachabilityStatus::notReachable);
    }
    // The bar as drawn once its animation has run.
    bool barDrawnShown() const { return bar->view()->height() == int(NotificationViewController::shownHeight); }

    // Owned by network from the next line on; this pointer only lets the tests script it. It must
    // be declared before network, because default initializers run in the order of declaration.
    ScriptedReachabilityMonitor *monitor = new ScriptedReachabilityMonitor;
    NetworkStore network { std::unique_ptr<ReachabilityMonitor>(monitor) };
    QWidget window;
    // The controller holds a pointer to network, so it is declared after it and destroyed before
    // it. It also goes before the window that holds its view.
    std::unique_ptr<NotificationViewController> bar;
};

using Event = std::function<void(NotificationBarTest &)>;

// Events take the fixture as an argument because these constants are made before any test object
// exists.
const Event goOffline = [](NotificationBarTest &t) { t.reachable(false); };
const Event goOnline = [](NotificationBarTest &t) { t.reachable(true); };
const Event nothing = [](NotificationBarTest &) {};
const Event dismiss = [](NotificationBarTest &t) { click(t.bar->dismissButton()); };
Event waitNoticeOf(std::optional<double> seconds)
{
    // Only the number is captured. The deadline is worked out when the step runs, so time used by
    // earlier steps does not eat into the notice.
    return [seconds](NotificationBarTest &) { NotificationBarTest::waitNotice(seconds); };
}
Event poorConnection(bool poor)
{
    // Emitted on the store itself, past the monitor, so it changes no reachability.
    return [poor](NotificationBarTest &t) { t.network.emit(NetworkStoreAction::poorConnection(poor)); };
}
// The store's report through the application's configuration, from a thread
// of its own as the store may make it.
Event storeWrites(bool failing)
{
    return [failing](NotificationBarTest &) {
        // The join ends the report before the step's time is run, but the main thread is blocked
        // meanwhile. Its subscribers therefore hear of it only once run() lets the main thread
        // process events.
        std::thread([failing] { OSXCoreConfiguration().storeWritesFailing(failing); }).join();
    };
}
const Event writesFail = storeWrites(true);
const Event writesSucceed = storeWrites(false);
// A loss of the store, reported the same way.
Event storeLost(StoreLoss::Kind kind, std::optional<qint64> recorded, qint64 kept, const QString &path = "/data/s")
{
    // Everything is captured by value, since the step runs long after the arguments of this call
    // are gone.
    return [=](NotificationBarTest &) {
        std::thread([=] { OSXCoreConfiguration().storeLost(StoreLoss { kind, path, recorded, kept }); }).join();
    };
}
// The loss is the recorded changes less those kept: the cases report 300 recorded and 77 kept, and
// 300 - 77 = 223.
const QString damagedLost223
    = QStringLiteral("Changes are not being saved: the local store was damaged; 223 changes not yet sent are lost");

// One event, the virtual time run after it, and the bar then.
struct Step {
    const char *event;
    Event act;
    // Counted from the end of the previous step, so the times of a case add up.
    std::chrono::milliseconds then;
    // Stands for both the controller's state and the drawn height, which agree only when no
    // animation is under way.
    bool shown;
    QString text; // empty: not checked
    // Can be true while the bar is hidden: hiding a wait notice leaves its text and its Undo in
    // place until another notice replaces them.
    bool undo;
};

// In the case of two wait notices, the first has 5.2 s left and reads 3 after 2500 ms. The second,
// with 10.2 s, reads 9 after 1700 ms and 7 after another 1500 ms. By then 5700 ms have passed
// since the first came, so its hide would have struck if it were still pending, and two countdowns
// at once would have given a lower number.
TEST_F(NotificationBarTest, EventSequencesOnVirtualTime)
{
    // The steps of a case share one bar, so what a step expects depends on all those before it. A
    // case that makes writes fail also makes them succeed again before it ends, which leaves
    // nothing standing for the next one.
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Wait notices are given a fraction over their whole seconds, so no step
    // ends on the instant a countdown step or a hide falls due; a step that
    // shows or hides the bar runs past its 0.25 s animation.
    const Case cases[] = {
        { "offline and back within a second shows nothing",
            {
                { "offline", goOffline, 600ms, false, "", false },
                { "online", goOnline, 1200ms, false, "", false },
            } },
        { "a poor connection changes nothing",
            {
                { "poor", poorConnection(true), 1200ms, false, "", false },
                { "offline", goOffline, 1400ms, true, offline, false },
                { "poor no more", poorConnection(false), 1200ms, true, offline, false },
            } },
        { "a wait notice running out while offline brings the offline notice back",
            {
                { "offline", goOffline, 1400ms, true, offline, false },
                { "wait 3 s", waitNoticeOf(3.5), 500ms, true, countdownWait(3), true },
                { "a second on", nothing, 1000ms, true, countdownWait(2), true },
                { "past its time", nothing, 2100ms, true, offline, false },
                { "later still", nothing, 3000ms, true, offline, false },
            } },
        { "the network back hides a wait notice",
            {
                { "offline", goOffline, 1400ms, true, offline, false },
                { "wait 5 s", waitNoticeOf(5.5), 300ms, true, countdownWait(5), true },
                { "online", goOnline, 900ms, true, countdownWait(4), true },
                { "debounced", nothing, 400ms, false, countdownWait(4), true },
                { "past its time", nothing, 5000ms, false, countdownWait(4), true },
            } },
        { "failing writes show their notice until writes succeed again",
            {
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "much later", nothing, 10s, true, notSaved, false },
                { "writes succeed", writesSucceed, 400ms, false, "", false },
                { "later still", nothing, 3000ms, false, "", false },
            } },
        { "the offline notice over failing writes gives way to theirs when the network is back",
            {
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "offline", goOffline, 1400ms, true, offline, false },
                { "online", goOnline, 1400ms, true, notSaved, false },
                { "writes succeed", writesSucceed, 400ms, false, "", false },
            } },
        { "writes succeeding while offline bring the offline notice back",
            {
                { "offline", goOffline, 1400ms, true, offline, false },
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "writes succeed", writesSucceed, 400ms, true, offline, false },
            } },
        { "a wait notice over failing writes gives way to theirs when it runs out",
            {
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "wait 3 s", waitNoticeOf(3.5), 500ms, true, countdownWait(3), true },
                { "past its time", nothing, 3100ms, true, notSaved, false },
                { "writes succeed", writesSucceed, 400ms, false, "", false },
            } },
        { "writes succeeding leave a wait notice to run its course",
            {
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "wait 5 s", waitNoticeOf(5.2), 300ms, true, countdownWait(5), true },
                { "writes succeed", writesSucceed, 400ms, true, countdownWait(5), true },
                { "past its time", nothing, 5000ms, false, countdownWait(1), true },
            } },
        { "dismissing the notice of failing writes hides it",
            {
                { "writes fail", writesFail, 400ms, true, notSaved, false },
                { "dismiss", dismiss, 300ms, false, notSaved, false },
                { "writes succeed", writesSucceed, 400ms, false, "", false },
            } },
        { "a second wait notice: one countdown, and the second's full time",
            {
                { "wait 5 s", waitNoticeOf(5.2), 2500ms, true, countdownWait(3), true },
                { "wait 10 s", waitNoticeOf(10.2), 1700ms, true, countdownWait(9), true },
                { "past the first's end", nothing, 1500ms, true, countdownWait(7), true },
                { "past the second's end", nothing, 7200ms, false, countdownWait(1), true },
            } },
        { "dismissing mid-countdown cancels its countdown and its hide",
            {
                { "wait 5 s", waitNoticeOf(5.2), 1500ms, true, countdownWait(4), true },
                { "dismiss", dismiss, 300ms, false, countdownWait(4), true },
                { "offline", goOffline, 1400ms, true, offline, false },
                { "past the wait's end", nothing, 4000ms, true, offline, false },
            } },
        { "a passed or missing cancelBy shows nothing",
            {
                { "no cancelBy", waitNoticeOf(std::nullopt), 300ms, false, "", false },
                { "now", waitNoticeOf(0), 300ms, false, "", false },
                { "under a second", waitNoticeOf(0.9), 300ms, false, "", false },
                { "three seconds ago", waitNoticeOf(-3), 1500ms, false, "", false },
            } },
        { "a damaged store's loss stays over the offline notice and after a wait notice, until dismissed",
            {
                { "moved aside", storeLost(StoreLoss::Kind::movedAside, 300, 77), 400ms, true, damagedLost223, false },
                { "offline", goOffline, 1400ms, true, damagedLost223, false },
                { "wait 3 s", waitNoticeOf(3.5), 500ms, true, countdownWait(3), true },
                { "past its time", nothing, 3100ms, true, damagedLost223, false },
                { "dismiss", dismiss, 300ms, false, damagedLost223, false },
                { "online", goOnline, 1400ms, false, "", false },
                { "offline again", goOffline, 1400ms, true, offline, false },
            } },
        { "a store replaced without loss, or with changes missing, says which",
            {
                { "replaced", storeLost(StoreLoss::Kind::movedAside, 20, 20), 400ms, true,
                    "Changes are not being saved: the local store was damaged and was replaced; no change not yet "
                    "sent was lost",
                    false },
                { "nothing recorded", storeLost(StoreLoss::Kind::movedAside, std::nullopt, 4), 400ms, true,
                    "Changes are not being saved: the local store was damaged and was replaced; changes not yet sent "
                    "may be lost",
                    false },
                { "one missing", storeLost(StoreLoss::Kind::rowsMissing, 300, 299), 400ms, true,
                    "Changes are not being saved: 1 change not yet sent is missing from the local store", false },
                { "dismiss", dismiss, 300ms, false, "", false },
                { "much later", nothing, 10s, false, "", false },
            } },
        { "a plain notice after the wait notice has no Undo, and stays",
            {
                { "wait 5 s", waitNoticeOf(5.2), 300ms, true, countdownWait(5), true },
                { "offline", goOffline, 1400ms, true, offline, false },
                { "past the wait's end", nothing, 5000ms, true, offline, false },
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new, hidden bar with the network up.
        freshBar();
        // The case before may have ended offline. The time run covers the debounce and the hide,
        // and the assertion stops the whole test if a notice is still up, since later cases would
        // then fail for reasons not their own.
        reachable(true);
        run(1500ms);
        ASSERT_FALSE(bar->isShowingNotice());
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.event);
            step.act(*this);
            run(step.then);
            EXPECT_EQ(bar->isShowingNotice(), step.shown);
            // The state can be right while the animation never ran or is still running, so the
            // height is compared as well.
            EXPECT_EQ(barDrawnShown(), step.shown);
            if (!step.text.isEmpty()) {
                EXPECT_EQ(bar->notificationText(), step.text);
            }
            // Asked relative to the view, so the answer is the button's own and does not turn
            // false because the bar around it is hidden.
            EXPECT_EQ(bar->actionButton()->isVisibleTo(bar->view()), step.undo);
            EXPECT_EQ(bar->hasAction(), step.undo);
            // With no action the label has to be empty too, so a plain notice keeps nothing of an
            // earlier Undo.
            EXPECT_EQ(bar->actionButton()->text(), step.undo ? QStringLiteral("Undo") : QString());
        }
    }
}

TEST_F(NotificationBarTest, TheStoreReportsReachTheBarOnTheMainThreadWhicheverThreadMakesThem)
{
    // One entry for each report seen, so the final comparison checks the number of deliveries as
    // well as their thread.
    std::vector<bool> onMainThread;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (action.kind() == StateStoreAction::Kind::storeWritesFailing)
            onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    std::thread([] { OSXCoreConfiguration().storeWritesFailing(true); }).join();
    run(400ms);
    EXPECT_TRUE(barDrawnShown());
    EXPECT_EQ(bar->notificationText(), notSaved);
    std::thread([] { OSXCoreConfiguration().storeWritesFailing(false); }).join();
    run(400ms);
    EXPECT_FALSE(bar->isShowingNotice());
    EXPECT_EQ(onMainThread, (std::vector<bool> { true, true }));
    // The handler writes to a local vector, so the subscription ends before the vector does. The
    // checks above are all EXPECTs, which do not return early and skip this.
    watching.dispose();
}

// The store's notices that outlive a bar: a process-wide state, so a
// process per case (ISOLATE).
class StoreNoticeBar : public NotificationBarTest {
protected:
    void removeBar()
    {
        // Leaves bar null, so the test may not touch it again before freshBar() makes another.
        delete bar->view();
        bar.reset();
    }
};

TEST_F(StoreNoticeBar, AStoreThatCannotBeWrittenStaysTheNoticeForTheSessionAndEveryNewBarShowsIt)
{
    const QString unwritable = QStringLiteral(
        "Changes are not being saved: /home/ann/.local/share/Orvanta cannot be written; changes are kept only until "
        "Orvanta quits");
    // storeLost() only builds the event; the second pair of parentheses runs it at once. The text
    // for this kind names the path and uses neither of the two counts.
    storeLost(StoreLoss::Kind::notWritable, 300, 0, "/home/ann/.local/share/Orvanta")(*this);
    run(400ms);
    EXPECT_TRUE(barDrawnShown());
    EXPECT_EQ(bar->notificationText(), unwritable);
    click(bar->dismissButton());
    run(400ms);
    EXPECT_FALSE(bar->isShowingNotice());
    // Dismissing hides the notice but does not end it. The wait notice reads 2 after 500 ms, and
    // once its 2.5 s are over the store's notice is back without a new report.
    waitNotice(2.5);
    run(500ms);
    EXPECT_EQ(bar->notificationText(), countdownWait(2));
    run(2500ms);
    EXPECT_EQ(bar->notificationText(), unwritable);
    // Going offline is debounced and would put its own text up by now; the store's notice has to
    // keep its place.
    reachable(false);
    run(1500ms);
    EXPECT_TRUE(barDrawnShown());
    EXPECT_EQ(bar->notificationText(), unwritable);
    saveScreenshot(&window, QStringLiteral("store-cannot-be-written"));

    // The main window made again (a new sign-in) shows it from the start.
    freshBar();
    run(400ms);
    EXPECT_TRUE(barDrawnShown());
    EXPECT_EQ(bar->notificationText(), unwritable);
}

TEST_F(StoreNoticeBar, ALossFoundBeforeAnyBarIsToldByTheFirstBarMadeAndByNoOther)
{
    // With the bar gone, the report below has no bar to show it and must be kept for the next one.
    removeBar();
    storeLost(StoreLoss::Kind::movedAside, 300, 77)(*this);
    run(400ms);
    freshBar();
    run(400ms);
    EXPECT_TRUE(barDrawnShown());
    EXPECT_EQ(bar->notificationText(), damagedLost223);
    // The bar before has told of the loss, so this one stays empty. A store that cannot be written
    // is different: that notice returns on a new bar.
    freshBar();
    run(400ms);
    EXPECT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
}

TEST_F(NotificationBarTest, UndoAsksTheServiceToCancelAndHidesAtOnce)
{
    ASSERT_TRUE(signIn());
    // The service knows no such draft; the bar does not wait to hear it.
    ExpectLog notFound(QStringLiteral("orvanta.system"), QStringLiteral("cancelSend"));
    // The id set here is the one looked for in the request path further down, and 20.5 s makes the
    // countdown start at 20.
    waitNotice(20.5, QStringLiteral("draft-7"));
    run(400ms);
    ASSERT_TRUE(barDrawnShown());
    saveScreenshot(&window, QStringLiteral("notification-bar-wait"));
    click(bar->actionButton());
    EXPECT_FALSE(bar->isShowingNotice()); // without waiting for the answer
    const QString path = QStringLiteral("/service/v1/drafts/draft-7/cancelSend");
    // The request goes out after the click has returned, so the service's list is polled until the
    // POST turns up.
    ASSERT_TRUE(waitFor([&] {
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == path)
                return true;
        }
        return false;
    }));
    // Longer than the 20.5 s the notice had, so a countdown or hide left pending would show. The
    // text still reading 20 means that no countdown step ran after the click.
    run(25s); // neither the countdown nor the old hide come back
    EXPECT_FALSE(bar->isShowingNotice());
    EXPECT_EQ(bar->notificationText(), countdownWait(20));
    EXPECT_TRUE(bar->hasAction()); // kept until the next notice
}

TEST_F(NotificationBarTest, ComingOnScreenOfflineShowsTheOfflineNotice)
{
    monitor->report(ReachabilityStatus::notReachable);
    // Both are hidden while the network change is still inside its debounce, so the notice below
    // cannot come from the delayed event. The bar has to look up the state as it is shown again.
    window.hide();
    bar->hide();
    run(300ms);
    showActive(&window); // the debounced event has not fired yet
    EXPECT_TRUE(bar->isShowingNotice());
    EXPECT_EQ(bar->notificationText(), offline);
    // The state changes at once; the height needs the 0.25 s animation.
    run(300ms);
    EXPECT_TRUE(barDrawnShown());
}

TEST_F(NotificationBarTest, HostileTextStaysOnePlainElidedLine)
{
    const QString markup = QStringLiteral("<b>bold</b><img src=x>\nsecond line");
    bar->show(markup);
    run(300ms);
    EXPECT_EQ(bar->notificationText(), markup); // kept as given, shown as text
    EXPECT_EQ(bar->shownText(), QStringLiteral("<b>bold</b><img src=x> second line"));

    // A single word with no place to break, far wider than the 700 pixels of the window, so it has
    // to be cut with an ellipsis rather than wrapped or allowed to widen the bar.
    const QString longText(10000, QLatin1Char('w'));
    bar->show(longText);
    run(300ms);
    EXPECT_EQ(bar->view()->height(), int(NotificationViewController::shownHeight));
    EXPECT_LE(window.width(), 700); // the window did not grow for it
    EXPECT_LT(bar->shownText().size(), 1000);
    EXPECT_TRUE(bar->shownText().endsWith(QChar(0x2026)));
}

TEST_F(NotificationBarTest, ANoticeYearsAheadCountsDownAndABarDestroyedMidCountdownIsLeftAlone)
{
    // 315,360,000 s, which in milliseconds is far beyond the 24.8 days or so that a 32-bit int can
    // hold. The half second added below keeps the first number shown at exactly this value.
    constexpr double tenYears = 10.0 * 365 * 24 * 3600;
    waitNotice(tenYears + 0.5);
    const qint64 seconds = qint64(tenYears);
    EXPECT_EQ(bar->notificationText(), countdownWait(seconds));
    run(1100ms);
    EXPECT_EQ(bar->notificationText(), countdownWait(seconds - 1));
    EXPECT_TRUE(barDrawnShown());

    // The controller goes with its countdown and hide still pending, and 3 s of virtual time would
    // bring several countdown steps. The notice sent afterwards checks that its subscription went
    // with it.
    bar.reset(); // its countdown and hide would run on it
    run(3s);
    waitNotice(5); // nobody listens any more
    run(1s);
}

} // namespace
} // namespace orvanta::test
