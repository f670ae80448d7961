/*
 * Exercises the round thread action button: how clicks, hovering and moves reported on the state
 * bus change its selection, its icon tint and the ring around it. The ring has target values,
 * which change first, and presented values, which follow by animation, and the tests read both.
 * The fixture signs in a user, because the button takes its hover tip from that user's shortcut
 * scheme when it is made. run() moves a virtual clock, so an animation advances only when a test
 * asks for it.
 */
#include "popovers/ThreadActionButton.h"
#include "controls/ColorPalette.h"
#include "controls/ThreadActionPresentation.h"
#include "popovers/TooltipViewController.h"
#include "state/StateStore.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include "User/Preferences.h"
#include "User/Session/UserStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTest>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The colour of the icon's fully painted pixels; invalid when it has none or
// they differ.
QColor paintedColor(const QPixmap &pixmap)
{
    // ARGB32 keeps colour and alpha separate, so a pixel's colour can be read without undoing a
    // multiplication by its alpha.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Soft edges are partly transparent and are left out, so that only solid pixels decide
            // the colour.
            if (pixel.alpha() != 255)
                continue;
            if (found.isValid() && pixel.rgb() != found.rgb())
                return {};
            found = pixel;
        }
    }
    return found;
}

class ThreadActionButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The gmail scheme is what gives archive the tip "Archive (E)" in the tip test.
        signIn(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":"gmail"}})");
        window.resize(460, 80);
        showActive(&window);
    }
    // The tip's popover is shared by all buttons and would otherwise stay open into the next test.
    void TearDown() override { TooltipViewController::popover().close(); }
    ThreadActionButton *make(ThreadAction action, int x = 10)
    {
        // The window owns the button unless a test deletes it first. Buttons are 36 wide, so tests
        // that need several place them 50 apart to keep them from overlapping.
        auto *button = new ThreadActionButton(UserStore::sharedInstance(), action, &window);
        button->setGeometry(x, 20, 36, 36);
        button->show();
        return button;
    }
    void run(std::chrono::milliseconds span)
    {
        // The span is rounded up to whole frames: 100 ms takes 7 steps and moves the clock by 112
        // ms, while 250 ms takes 16 steps, or 256 ms.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        // Handles what the last step of the clock has queued.
        QCoreApplication::processEvents();
    }
    static bool atRest(const ThreadActionButton *button)
    {
        // Reads the presented ring, so it holds only once the animation back has finished. The
        // icon is compared by cache key, which means it must be the shared untinted pixmap itself.
        return button->presentedBorderWidth() == 1.5 && button->presentedBorderColor() == ColorPalette::silver()
            && button->image().cacheKey() == ThreadActionPresentation::icon(button->threadAction(), true).cacheKey();
    }
    static bool emphasised(const ThreadActionButton *button)
    {
        const QColor color = ThreadActionPresentation::color(button->threadAction());
        // The tinted icon is a pixmap of its own, so it is judged by its colour and not by its
        // cache key.
        return button->presentedBorderWidth() == 2.5 && button->presentedBorderColor() == color
            && paintedColor(button->image()).rgb() == color.rgb();
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
};

TEST_F(ThreadActionButtonTest, AClickSelectsTogglesOrReleasesByAction)
{
    // The two flags give the selection after a click, from each starting state. Inbox ends
    // selected from both, star and markAsUnread toggle, compose ends unselected from both, and
    // unsubscribe keeps whatever it had.
    const struct {
        ThreadAction action;
        bool fromUnselected;
        bool fromSelected;
    } cases[] = {
        { ThreadAction::compose, false, false },
        { ThreadAction::inbox, true, true },
        { ThreadAction::list, true, true },
        { ThreadAction::readLater, true, true },
        { ThreadAction::archive, true, true },
        { ThreadAction::delete_, true, true },
        { ThreadAction::unsubscribe, false, true },
        { ThreadAction::markAsUnread, true, false },
        { ThreadAction::markAsSpam, false, true },
        { ThreadAction::star, true, false },
        { ThreadAction::none, false, true },
    };
    for (const auto &c : cases) {
        for (const bool selected : { false, true }) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.action) << (selected ? " selected" : ""));
            ThreadActionButton *button = make(c.action);
            button->setSelected(selected);
            // Stays empty if clicked is never emitted, and an empty optional equals neither true
            // nor false, so a missing signal fails as well.
            std::optional<bool> selectedInHandler;
            QObject::connect(button, &QPushButton::clicked, [&] { selectedInHandler = button->isSelected(); });
            // The handler reads the selection during the signal and must still see the old value,
            // so the button changes its own state only afterwards.
            click(button);
            // The owner's action comes first.
            EXPECT_EQ(selectedInHandler, selected);
            EXPECT_EQ(button->isSelected(), selected ? c.fromSelected : c.fromUnselected);
            // Deleted before the variable captured by the handler goes out of scope.
            delete button;
        }
    }
}

TEST_F(ThreadActionButtonTest, APressEndedOutsideStillAppliesAndOneOnTheGemAtOnce)
{
    ThreadActionButton *star = make(ThreadAction::star);
    int clicks = 0;
    QObject::connect(star, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mousePress(star, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_FALSE(star->isSelected());
    // The point is well outside the 36-wide button, so Qt emits no clicked signal. The selection
    // changes on the release all the same.
    QTest::mouseRelease(star, Qt::LeftButton, {}, QPoint(200, 18));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(star->isSelected());

    // While the gem shows, the press opens the tip and applies at once.
    star->toggleGem(true);
    ASSERT_TRUE(star->gem());
    QTest::mousePress(star, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_FALSE(star->gem());
    // The star was selected by the first press, so toggling it on this press turns it off before
    // any release.
    EXPECT_FALSE(star->isSelected());
    QTest::mouseRelease(star, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_FALSE(star->isSelected()); // not applied twice
    EXPECT_EQ(clicks, 0);
}

TEST_F(ThreadActionButtonTest, SelectingAStarTintsItAndMovesTheRingThere)
{
    ThreadActionButton *star = make(ThreadAction::star);
    EXPECT_TRUE(atRest(star));
    star->setSelected(true);
    EXPECT_EQ(paintedColor(star->image()), QColor(QStringLiteral("#FFDF32")));
    // The targets at once, the ring drawn there after the animation.
    EXPECT_EQ(star->borderWidth(), 2.5);
    EXPECT_EQ(star->borderColor(), QColor(QStringLiteral("#FFDF32")));
    // Right after the change the targets are already 2.5 wide and yellow, but the drawn ring has
    // not arrived there yet.
    EXPECT_LT(star->presentedBorderWidth(), 2.5);
    // After 112 ms of virtual time the width lies between 1.5 and 2.5. The next run brings the
    // total to 272 ms, by which time the animation is over.
    run(100ms);
    EXPECT_GT(star->presentedBorderWidth(), 1.5);
    EXPECT_LT(star->presentedBorderWidth(), 2.5);
    run(150ms);
    EXPECT_TRUE(emphasised(star));

    star->setSelected(false);
    run(250ms);
    EXPECT_TRUE(atRest(star));
    EXPECT_EQ(star->borderColor(), ColorPalette::silver());
    EXPECT_NEAR(ColorPalette::silver().alphaF(), 0.7, 0.001);

    // The designer's names reach the same members.
    star->setProperty("animationDuration", 0.0);
    star->setProperty("mouseoverBorderWidth", 4.0);
    star->setProperty("selected", true);
    EXPECT_TRUE(star->isSelected());
    EXPECT_EQ(star->presentedBorderWidth(), 4.0); // no animation of zero length
    EXPECT_EQ(star->property("defaultBorderWidth").toDouble(), 1.5);
}

TEST_F(ThreadActionButtonTest, HoverEmphasisesAfterAMomentAndLeavingRestsUnlessSelected)
{
    ThreadActionButton *archive = make(ThreadAction::archive);
    enter(archive);
    EXPECT_EQ(paintedColor(archive->image()), ThreadActionPresentation::color(ThreadAction::archive));
    EXPECT_EQ(archive->borderWidth(), 1.5); // the ring waits 0.01 s
    // One frame of 16 ms is enough to pass the wait of 10 ms. The icon was tinted earlier, on
    // entering.
    run(16ms);
    EXPECT_EQ(archive->borderWidth(), 2.5);
    run(250ms);
    EXPECT_TRUE(emphasised(archive));
    leave(archive);
    run(250ms);
    EXPECT_TRUE(atRest(archive));

    // Through a quick pass the rest look stays.
    enter(archive);
    leave(archive);
    run(250ms);
    EXPECT_TRUE(atRest(archive));

    archive->setSelected(true);
    enter(archive);
    run(250ms);
    leave(archive);
    run(250ms);
    // A selected button looks the same as a hovered one, so leaving it changes nothing.
    EXPECT_TRUE(emphasised(archive));
}

TEST_F(ThreadActionButtonTest, AMoveElsewhereFlashesOnlyItsOwnButton)
{
    ThreadActionButton *archive = make(ThreadAction::archive, 10);
    ThreadActionButton *trash = make(ThreadAction::delete_, 60);
    // Shares the archive action with the first button but is selected, so it hears the same move
    // and has to keep its emphasis afterwards.
    ThreadActionButton *selected = make(ThreadAction::archive, 110);
    selected->setSelected(true);
    run(250ms);
    enter(archive);
    run(250ms);
    leave(archive);
    run(250ms);
    enter(archive); // under the pointer, emphasised by the hover
    run(250ms);

    // No button here has the star action, so the emphasis from hovering must outlast the 0.2 s
    // after which a flash would end.
    StateStore::sharedInstance().emit(StateStoreAction::MovedThreadWithoutSwipe { ThreadAction::star });
    run(300ms);
    EXPECT_TRUE(emphasised(archive)); // another action: nothing

    leave(archive);
    run(250ms);
    StateStore::sharedInstance().emit(StateStoreAction::MovedThreadWithoutSwipe { ThreadAction::archive });
    // Delivers the action without moving the clock, so the tint is seen before the ring starts to
    // change.
    QCoreApplication::processEvents();
    EXPECT_EQ(paintedColor(archive->image()), ThreadActionPresentation::color(ThreadAction::archive));
    run(16ms);
    EXPECT_EQ(archive->borderWidth(), 2.5);
    EXPECT_TRUE(atRest(trash));
    // The pointer comes back; after 0.2 s the button rests all the same.
    enter(archive);
    // Long enough for the flash to end and the ring to shrink back. The pointer is still over the
    // button, yet the end of the flash wins over the hover.
    run(400ms);
    EXPECT_TRUE(atRest(archive));
    EXPECT_TRUE(atRest(trash));
    EXPECT_TRUE(emphasised(selected));
}

TEST_F(ThreadActionButtonTest, TheHoverTipIsTheShortcutOfTheSchemeAtCreation)
{
    ThreadActionButton *archive = make(ThreadAction::archive);
    EXPECT_EQ(archive->hoverTip(), QStringLiteral("Archive (E)"));
    EXPECT_TRUE(archive->toolTip().isEmpty());
    // Changes the scheme after the first button was made. Only the button created next takes up
    // the new one.
    Preferences::sharedPreferences()->update(
        [](Preferences::Settings &s) { s.hotkeyPreference = HotkeyPreference::standard; });
    ThreadActionButton *later = make(ThreadAction::delete_, 60);
    EXPECT_EQ(later->hoverTip(), QString::fromUtf16(u"Delete (\u232B or del)"));
    // A new action keeps the tip it was made with, and shows its own icon.
    archive->setToolTip(QStringLiteral("system tip"));
    archive->setThreadAction(ThreadAction::star);
    EXPECT_EQ(archive->hoverTip(), QStringLiteral("Archive (E)"));
    // The system tip is empty again after the action change, so it cannot appear beside the
    // button's own tip.
    EXPECT_TRUE(archive->toolTip().isEmpty());
    EXPECT_EQ(archive->image().cacheKey(), ThreadActionPresentation::icon(ThreadAction::star, true).cacheKey());

    // Actions without icons draw the ring alone.
    ThreadActionButton *spam = make(ThreadAction::markAsSpam, 110);
    EXPECT_TRUE(spam->image().isNull());
    EXPECT_EQ(spam->hoverTip(), QString());
}

TEST_F(ThreadActionButtonTest, TheReadingPanesBarOfEight)
{
    window.resize(420, 60);
    QPalette colors = window.palette();
    // A plain white background lets the corner check below expect an exact colour.
    colors.setColor(QPalette::Window, Qt::white);
    window.setPalette(colors);
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    std::vector<ThreadActionButton *> buttons;
    for (ThreadAction action :
        { ThreadAction::inbox, ThreadAction::list, ThreadAction::readLater, ThreadAction::archive,
            ThreadAction::delete_, ThreadAction::unsubscribe, ThreadAction::markAsUnread, ThreadAction::star }) {
        auto *button = new ThreadActionButton(UserStore::sharedInstance(), action, &window);
        button->setFixedSize(34, 34);
        row->addWidget(button);
        buttons.push_back(button);
    }
    // Takes up the spare width. Eight buttons of 34, seven gaps of 12 and two margins of 16 make
    // 388 of the window's 420.
    row->addStretch();
    // Lets the layout place the buttons before the pointer enters one of them.
    run(50ms);
    buttons.back()->setSelected(true);
    enter(buttons[3]);
    run(300ms);
    EXPECT_TRUE(emphasised(buttons[3]));
    EXPECT_TRUE(emphasised(buttons.back()));
    EXPECT_TRUE(atRest(buttons[0]));
    // The ring is round and in the action's colour.
    const QImage shot = window.grab().toImage();
    // The middle of the top edge, where the ring is drawn. The corner point below is just as near
    // the edges but outside the circle, so the white background has to show there.
    const QPoint top = buttons[3]->mapTo(&window, QPoint(17, 1));
    EXPECT_EQ(shot.pixelColor(top).green(), ThreadActionPresentation::color(ThreadAction::archive).green());
    const QPoint corner = buttons[3]->mapTo(&window, QPoint(1, 1));
    EXPECT_EQ(shot.pixelColor(corner).rgb(), qRgb(255, 255, 255));
    saveScreenshot(&window, QStringLiteral("thread-action-buttons"));
}

} // namespace
} // namespace orvanta::test
