/*
 * Runs two pieces of shell UI in real widgets on a virtual clock: the app-password panel and the
 * gem that marks an onboarding tip. Each fixture builds a small active window, and its run()
 * alternates event processing with clock steps, so animations and queued work advance without real
 * waiting. The panel tests send desktop links to a recorder and check what was opened, while the
 * gem tests compare the gem's place, visibility and lifetime with those of its marker. Both the
 * panel's popover and the tooltip's are reached through static accessors, so their state is not
 * held by the fixtures.
 */
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "kit/Popover.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/GemView.h"
#include "popovers/TooltipViewController.h"
#include "signin/AppPasswordViewController.h"

#include "User/Session/UserStore.h"

#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <cstdlib>

namespace orvanta::test {

// Records the links handed to the desktop.
class OpenedLinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // QDesktopServices calls this by name through the meta-object system, so it must stay
    // invokable and keep the name and signature that SetUp registers.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

using namespace std::chrono_literals;
using TipKind = OnboardingTip::Kind;

// Covers more than web schemes on purpose: a link that wrongly got through as file, mailto,
// javascript or ftp would land in the recorder and fail the test instead of starting a desktop
// program.
const char *const schemes[] = { "http", "https", "mailto", "file", "javascript", "ftp" };

class AppPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
        // The centring test depends on this size: half of 900 by 700 gives the expected centre of
        // 450, 350.
        window.resize(900, 700);
        form = new QLabel(QStringLiteral("the account form"), &window);
        form->setGeometry(10, 10, 300, 30);
        showActive(&window);
    }
    void TearDown() override
    {
        // URL handlers are global to the process, and links dies with the fixture, so each one has
        // to be unregistered here.
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Advances in whole 16 ms frames, rounding the span up: 300 ms takes 19 steps and moves the
    // clock 304 ms, while 400 ms takes exactly 25.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        // The last clock step may have queued work, which the loop itself no longer gets to
        // process.
        QCoreApplication::processEvents();
    }
    // Looks the panel up afresh on each call, because every show makes a new one; a pointer kept
    // across shows could dangle. Gives null while there is no popover.
    static AppPasswordViewController *panel()
    {
        PopoverWindowController *popover = AppPasswordViewController::popover();
        return popover ? static_cast<AppPasswordViewController *>(popover->contentViewController()) : nullptr;
    }
    static void showFor(const QString &url)
    {
        AppPasswordViewController::show(QStringLiteral("Create an App Password for iCloud"),
            QStringLiteral("iCloud asks for an app-specific password for mail programs."),
            QStringLiteral("Create Password"), url);
    }

    // Declared before the widgets, so the virtual clock is installed before any of them is
    // constructed.
    VirtualClock &clock = VirtualClock::install();
    OpenedLinkRecorder links;
    QWidget window;
    // Owned by the window as its child; it stands for the caller's screen behind the panel.
    QLabel *form = nullptr;
};

TEST_F(AppPasswordTest, ShownCentredWithItsTextsAndButtons)
{
    showFor(QStringLiteral("https://support.example.com/app-passwords"));
    run(300ms);
    PopoverWindowController *popover = AppPasswordViewController::popover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->isShown());
    // The panel is a child widget of the active window, not a top-level window of its own.
    EXPECT_EQ(popover->window()->parentWidget(), &window);
    EXPECT_EQ(popover->frame().size(), QSize(500, 340));
    // One pixel of slack is needed because QRect::center rounds down: a 500 wide frame at x 200
    // spans 200 to 699 and reports 449.
    EXPECT_LE(std::abs(popover->frame().center().x() - 450), 1);
    EXPECT_LE(std::abs(popover->frame().center().y() - 350), 1);
    EXPECT_TRUE(popover->isTrackingCloseEvents());

    AppPasswordViewController *shown = panel();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Create an App Password for iCloud"));
    // Plain text keeps any markup in a title from being interpreted.
    EXPECT_EQ(shown->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->createPasswordButton()->text(), QStringLiteral("Create Password"));
    EXPECT_EQ(shown->createPasswordButton()->backgroundColor(), QColor(0x53, 0xa0, 0xfd));
    EXPECT_TRUE(shown->continueButton()->isVisible());
    saveScreenshot(&window, QStringLiteral("app-password"));

    click(shown->createPasswordButton());
    run(400ms);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.front(), QUrl(QStringLiteral("https://support.example.com/app-passwords")));
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(form->isVisible()); // the caller's screen stays as it was
    EXPECT_EQ(QApplication::activeWindow(), &window);

    // Continue only closes.
    showFor(QStringLiteral("https://support.example.com/app-passwords"));
    run(300ms);
    ASSERT_TRUE(AppPasswordViewController::popover()->isShown());
    click(panel()->continueButton());
    run(400ms);
    EXPECT_FALSE(AppPasswordViewController::popover()->isShown());
    // Still the one link from the first half, so Continue opened nothing.
    EXPECT_EQ(links.opened.size(), 1);
}

TEST_F(AppPasswordTest, EachShowReplacesThePanel)
{
    showFor(QStringLiteral("https://one.example.com/"));
    run(300ms);
    // A QPointer turns null when its object is destroyed, which lets the test see the old
    // controller both outlive its replacement and go away later.
    QPointer<PopoverWindowController> first = AppPasswordViewController::popover();
    showFor(QStringLiteral("https://two.example.com/"));
    run(300ms);
    ASSERT_NE(AppPasswordViewController::popover(), first.data());
    // Still alive after run(), since processEvents does not deliver DeferredDelete events; the
    // explicit send below does.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isShown());
    // The old one is let go from the event loop, with its panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    int panels = 0;
    // Counts the popover windows left among the window's direct children; the form label is a
    // child too, but fails the cast and adds 0.
    for (QObject *child : window.children())
        panels += dynamic_cast<PopoverWindow *>(child) != nullptr;
    EXPECT_EQ(panels, 1);
    click(panel()->createPasswordButton());
    run(400ms);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.front().host(), QStringLiteral("two.example.com"));
}

TEST_F(AppPasswordTest, WithoutAnActiveWindowThePanelIsKeptButNotShown)
{
    // Hiding the window and clearing the active window leaves the panel with no window to appear
    // in.
    window.hide();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    showFor(QStringLiteral("https://support.example.com/"));
    run(300ms);
    ASSERT_TRUE(AppPasswordViewController::popover());
    EXPECT_FALSE(AppPasswordViewController::popover()->isShown());
    ASSERT_TRUE(panel());
    // The controller and its panel exist even so, with the address already stored.
    EXPECT_EQ(panel()->url(), QStringLiteral("https://support.example.com/"));
}

TEST_F(AppPasswordTest, AnAddressThatIsNotAWebPageOpensNothingAndStillCloses)
{
    for (const char *url : { "file:///etc/passwd", "javascript:alert(1)", "mailto:help@example.com",
             "ftp://example.com/", "https://", "not an address", "" }) {
        SCOPED_TRACE(url);
        showFor(QString::fromLatin1(url));
        run(300ms);
        ASSERT_TRUE(AppPasswordViewController::popover()->isShown());
        click(panel()->createPasswordButton());
        run(400ms);
        EXPECT_FALSE(AppPasswordViewController::popover()->isShown());
    }
    // Checked once after the loop, as the recorder gathers links over all the rounds.
    EXPECT_TRUE(links.opened.isEmpty());
}

// A marker in a card in a pane of the window: window > pane > card > marker.
class GemViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 500);
        pane = new QWidget(&window);
        pane->setGeometry(50, 100, 600, 350);
        card = new QWidget(pane);
        card->setGeometry(40, 60, 400, 200);
        // The marker's corner lies at 40 + 30, 60 + 20 in the pane, that is 70, 80.
        marker = new GemView(UserStore::sharedInstance(), card);
        marker->setGeometry(30, 20, 200, 100);
        showActive(&window);
    }
    // The tooltip popover is shared by the whole process, so a tip left open would carry over into
    // the next test.
    void TearDown() override { TooltipViewController::popover().close(); }
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // Looks at direct children only, so views deeper down, inside the card, are not counted.
    static qsizetype gemsIn(QWidget *widget)
    {
        return widget->findChildren<DesignableView *>(Qt::FindDirectChildrenOnly).size();
    }
    // The marker's top-left corner in the gem's parent.
    QPoint cornerInGemParent() const { return marker->mapTo(marker->gem()->parentWidget(), QPoint(0, 0)); }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QWidget *pane = nullptr;
    QWidget *card = nullptr;
    GemView *marker = nullptr;
};

TEST_F(GemViewTest, OneGemInTheGrandparentOnTheCorner)
{
    EXPECT_EQ(marker->onboardingTip(), OnboardingTip(TipKind::SendLater));
    marker->toggleGem(false); // none yet
    EXPECT_EQ(marker->gem(), nullptr);
    marker->toggleGem(true);
    // Repeating the call must not add a second gem; the count below checks this.
    marker->toggleGem(true);
    ASSERT_TRUE(marker->gem());
    EXPECT_EQ(marker->gem()->parentWidget(), pane);
    EXPECT_EQ(gemsIn(pane), 1);
    EXPECT_EQ(marker->gem()->size(), QSize(10, 10));
    EXPECT_EQ(marker->gem()->backgroundColor(), QColor(0x53, 0xa0, 0xfd));
    // QRectF gives the exact centre: a 10 by 10 gem at 65, 75 has it at 70, 80, where QRect would
    // round down to 69, 79.
    EXPECT_EQ(QRectF(marker->gem()->geometry()).center(), QPointF(cornerInGemParent()));
    run(200ms);
    saveScreenshot(&window, QStringLiteral("gem-view"));

    marker->toggleGem(false);
    EXPECT_EQ(marker->gem(), nullptr);
    EXPECT_EQ(gemsIn(pane), 0);
}

TEST_F(GemViewTest, TheGemFollowsTheMarkerNeverLeftOfOrAboveItsCorner)
{
    marker->toggleGem(true);
    // The steps include corners at the card's edge and a marker of 1 by 1, smaller than the gem
    // itself.
    const QRect steps[] = { QRect(0, 0, 50, 40), QRect(120, 90, 20, 10), QRect(0, 150, 400, 50), QRect(5, 3, 1, 1) };
    for (const QRect &geometry : steps) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(geometry.x())
                         .arg(geometry.y())
                         .arg(geometry.width())
                         .arg(geometry.height())
                         .toStdString());
        marker->setGeometry(geometry);
        // Three samples, each 256 ms of virtual time apart, catch the gem at different moments of
        // its pulse.
        for (int frame = 0; frame < 3; ++frame) { // through the pulse too
            run(250ms);
            ASSERT_TRUE(marker->gem());
            const QPointF centre = QRectF(marker->gem()->geometry()).center();
            EXPECT_GE(centre.x(), cornerInGemParent().x());
            EXPECT_GE(centre.y(), cornerInGemParent().y());
        }
    }
    // The marker's own geometry stays at 5, 3 in the card, but its corner in the pane jumps from
    // 45, 63 to 5, 3.
    card->move(0, 0); // a move of the parent between marker and gem's parent
    run(50ms);
    EXPECT_GE(QRectF(marker->gem()->geometry()).center().x(), cornerInGemParent().x());
    // The upper bound is what catches a gem that stayed behind: its centre near x 45 would pass
    // the check above but exceeds 5 + 8.
    EXPECT_LE(QRectF(marker->gem()->geometry()).center().x(), cornerInGemParent().x() + 8);
}

TEST_F(GemViewTest, HiddenWithTheMarkerOrAnAncestor)
{
    marker->hide();
    marker->toggleGem(true);
    ASSERT_TRUE(marker->gem());
    // The gem is a child of the pane, so Qt does not hide it along with the marker or the card;
    // the marker has to pass that on. isHidden reads the gem's own flag, whatever its ancestors
    // do.
    EXPECT_TRUE(marker->gem()->isHidden());
    marker->show();
    EXPECT_FALSE(marker->gem()->isHidden());

    card->hide();
    EXPECT_TRUE(marker->gem()->isHidden());
    card->show();
    EXPECT_FALSE(marker->gem()->isHidden());

    card->hide();
    marker->toggleGem(true); // made while an ancestor is hidden
    EXPECT_TRUE(marker->gem()->isHidden());
    card->show();
    EXPECT_FALSE(marker->gem()->isHidden());
}

TEST_F(GemViewTest, ShorterChainsPutTheGemInTheParentOrTheMarker)
{
    QWidget parentOnly;
    parentOnly.resize(200, 200);
    auto *child = new GemView(UserStore::sharedInstance(), &parentOnly);
    child->setGeometry(30, 40, 60, 60);
    child->toggleGem(true);
    ASSERT_TRUE(child->gem());
    EXPECT_EQ(child->gem()->parentWidget(), &parentOnly);
    // Half the gem's size is taken off the marker's corner at 30, 40, which gives 25, 35.
    EXPECT_EQ(child->gem()->geometry().topLeft(), QPoint(25, 35));

    GemView alone(UserStore::sharedInstance());
    alone.resize(60, 30);
    alone.toggleGem(true);
    ASSERT_TRUE(alone.gem());
    EXPECT_EQ(alone.gem()->parentWidget(), &alone);
    // Centred on the corner it would start at -5, -5 and be clipped by the marker, its parent
    // here.
    EXPECT_EQ(alone.gem()->geometry(), QRect(0, 0, 10, 10)); // kept inside

    // This gem belongs to parentOnly, so deleting the marker does not remove it through Qt's
    // ownership; the marker must do so itself.
    QPointer<DesignableView> gem = child->gem();
    delete child; // its gem goes with it, and its pulse stops
    EXPECT_TRUE(gem.isNull());
    // Gives a pulse that was still running the chance to touch the deleted objects.
    run(100ms);
}

// Counts the presses that reach the marker's parent, where a press the
// marker does not take goes on.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Adds 1 for a press and 0 for other events; returning false lets the card handle them as
        // usual.
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

TEST_F(GemViewTest, AClickWhileTheGemShowsOpensTheTipInsteadOfReachingTheMarker)
{
    PressCounter parentPresses;
    // The filter sits on the card because Qt passes a mouse press that a widget ignores on to its
    // parent.
    card->installEventFilter(&parentPresses);

    // Without a tip: the gem goes, nothing opens, the press stops there.
    marker->setOnboardingTip(std::nullopt);
    marker->toggleGem(true);
    click(marker);
    EXPECT_EQ(marker->gem(), nullptr);
    EXPECT_FALSE(TooltipViewController::popover().isShown());
    EXPECT_EQ(parentPresses.presses, 0);

    // The next click, with no gem, is handled as usual and goes on.
    click(marker);
    EXPECT_EQ(parentPresses.presses, 1);

    marker->setOnboardingTip(OnboardingTip(TipKind::ContactNotes));
    marker->toggleGem(true);
    click(marker);
    EXPECT_EQ(marker->gem(), nullptr);
    // Unchanged from the click before, so the press that opened the tip did not reach the card.
    EXPECT_EQ(parentPresses.presses, 1);
    ASSERT_TRUE(TooltipViewController::popover().isShown());
    // The cast relies on the shared popover holding a TooltipViewController, and comes after the
    // check that it is shown.
    auto *tip = static_cast<TooltipViewController *>(TooltipViewController::popover().contentViewController());
    EXPECT_EQ(tip->tooltip(), OnboardingTip(TipKind::ContactNotes));
}

} // namespace
} // namespace orvanta::test

#include "ShellScreensTest.moc"
