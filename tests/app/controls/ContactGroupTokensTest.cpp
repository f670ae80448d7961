// A contact's groups as tokens: their order and sizes in the name font, the
// remove button fading in and out under the pointer, a press asking on the
// state bus, and what reuse leaves.
#include "controls/Button.h"
#include "controls/CollectionViewFlowLayout.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "kit/ViewAlpha.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"

#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The constructor takes only the name, so the id is set afterwards. The press test recognises the
// group by that id.
ContactGroup namedGroup(const QString &id, const QString &name)
{
    ContactGroup group(name);
    group.id = id;
    return group;
}

// Shows a strip 300 wide, the width that the expected rows, elision and right edges below are
// worked out from. The strip is built on the shared StateStore, the same one the press test
// observes.
class ContactGroupTokensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        strip.view()->resize(300, 200);
        strip.view()->show();
    }
    // Reads the full text of each label, so a name that is elided on screen still compares whole.
    std::vector<QString> names() const
    {
        std::vector<QString> shown;
        for (int i = 0; i < strip.visibleItemCount(); ++i)
            shown.push_back(strip.token(i)->groupLabel()->fullText());
        return shown;
    }
    // Runs the clock until the button's fade has ended.
    void finishFade(QWidget *button)
    {
        // Lets a fade that waits in the event queue begin. Without this the loop below could find
        // nothing animating and stop at once.
        QCoreApplication::processEvents();
        // The limit of 100 frames, 1.6 s of virtual time, makes a fade that never ends fail the
        // check below instead of hanging the test.
        for (int frame = 0; frame < 100 && kit::isAnimatingAlpha(button); ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        // A fatal failure here returns only from this helper; the calling test carries on.
        ASSERT_FALSE(kit::isAnimatingAlpha(button));
    }

    VirtualClock &clock = VirtualClock::install();
    StateStore &states = StateStore::sharedInstance();
    ContactGroupCollectionViewController strip { states };
};

} // namespace

TEST_F(ContactGroupTokensTest, TokensFollowTheGroupsInOrderSizedByTheirNames)
{
    EXPECT_EQ(strip.visibleItemCount(), 0) << "no groups, no token";
    const std::vector<ContactGroup> groups { namedGroup("g1", "Customers"), namedGroup("g2", "Board of Porthaven"),
        namedGroup("g3", "Ivy") };
    strip.update(groups);
    EXPECT_EQ(names(), (std::vector<QString> { "Customers", "Board of Porthaven", "Ivy" }));
    EXPECT_EQ(strip.flowLayout()->minimumLineSpacing(), 10);
    EXPECT_EQ(strip.flowLayout()->minimumInteritemSpacing(), 5);

    // The expected sizes are measured with the tokens' own font, so they hold whichever font the
    // machine supplies. A text height of 14, for example, gives tokens 24 high and puts the second
    // row at y 34.
    const QFontMetrics metrics(ContactGroupCollectionViewItem::nameFont());
    EXPECT_EQ(ContactGroupCollectionViewItem::nameFont().pixelSize(), 11);
    EXPECT_EQ(ContactGroupCollectionViewItem::nameFont().weight(), QFont::DemiBold);
    const int h = metrics.height() + 10;
    const int w1 = metrics.horizontalAdvance("Customers") + 40;
    const int w2 = metrics.horizontalAdvance("Board of Porthaven") + 40;
    const int w3 = metrics.horizontalAdvance("Ivy") + 40;
    // Checks the test's own data: the first two tokens must fit in one row with the 5 between
    // them, and the third must not.
    ASSERT_LE(w1 + 5 + w2, 300);
    ASSERT_GT(w1 + 5 + w2 + 5 + w3, 300) << "the fixture needs the third on a second row";
    // Layout may come after update() returns. The third token leaves y 0 only once it has been
    // placed, which makes it the sign to wait for.
    ASSERT_TRUE(waitFor([&] { return strip.token(2)->view()->y() > 0; }));
    EXPECT_EQ(strip.token(0)->view()->geometry(), QRect(0, 0, w1, h));
    EXPECT_EQ(strip.token(1)->view()->geometry(), QRect(w1 + 5, 0, w2, h));
    EXPECT_EQ(strip.token(2)->view()->geometry(), QRect(0, h + 10, w3, h)) << "rows 10 apart";

    // A name longer than the strip: the token is the strip's width, its label elided.
    strip.update({ namedGroup("g4", QString(10000, QLatin1Char('x'))) });
    ASSERT_EQ(strip.visibleItemCount(), 1);
    EXPECT_EQ(strip.token(0)->view()->width(), 300);
    EXPECT_EQ(strip.token(0)->groupLabel()->fullText().size(), 10000);

    strip.update({});
    EXPECT_EQ(strip.visibleItemCount(), 0);
}

TEST_F(ContactGroupTokensTest, HoverFadesTheRemoveButtonAndConfiguringHidesIt)
{
    strip.update({ namedGroup("g1", "Customers") });
    ContactGroupCollectionViewItem *token = strip.token(0);
    Button *remove = token->removeButton();
    EXPECT_TRUE(remove->isHidden()) << "hidden after configuring";
    enter(token->view());
    // Entering only starts the fade, so the alpha and visibility are read after it has run out.
    finishFade(remove);
    EXPECT_TRUE(remove->isVisible());
    EXPECT_DOUBLE_EQ(kit::alpha(remove), 1.0);
    leave(token->view());
    finishFade(remove);
    // Fading out ends with the button hidden, not just transparent.
    EXPECT_TRUE(remove->isHidden());

    enter(token->view());
    finishFade(remove);
    ASSERT_TRUE(remove->isVisible());
    // The pointer is still inside and no fade is run before the check, so configuring has to hide
    // the button directly.
    token->configure(namedGroup("g1", "Customers"));
    EXPECT_TRUE(remove->isHidden()) << "configuring hides it at once";
    leave(token->view());
}

TEST_F(ContactGroupTokensTest, APressAsksOnceForItsGroupAndLeavesTheStrip)
{
    strip.update({ namedGroup("g1", "Customers"), namedGroup("g2", "Suppliers") });
    std::vector<QString> asked;
    // The subscription must exist before the click. Actions arrive through the main scheduler,
    // which is why the test waits for them below.
    const Disposable watching
        = Observable<StateStoreAction>(states)
              .observeOn(Scheduler::main())
              .subscribeNext([&](const StateStoreAction &action) {
                  // Other actions on the bus give a null payload and are skipped. A removal
                  // without a group is recorded as an empty string, so it would still count as a
                  // request.
                  if (const auto *removal = action.payload<StateStoreAction::RemoveGroupForContact>())
                      asked.push_back(removal->group ? removal->group->id : QString());
              });
    ContactGroupCollectionViewItem *token = strip.token(1);
    enter(token->view());
    // The button is hidden until the pointer is over the token, so the click needs the hover and
    // its fade first.
    finishFade(token->removeButton());
    click(token->removeButton());
    ASSERT_TRUE(waitFor([&] { return !asked.empty(); }));
    // Gives a second, unwanted request the chance to arrive before the exact comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, std::vector<QString> { "g2" });
    EXPECT_EQ(names(), (std::vector<QString> { "Customers", "Suppliers" })) << "the strip waits for the next update";

    // Reused: an empty label and no group, so a press asks nothing.
    token->prepareForReuse();
    EXPECT_TRUE(token->groupLabel()->fullText().isEmpty());
    EXPECT_FALSE(token->contactGroup());
    // Called directly, without a click. Events are run before the subscription ends, so a request
    // made here would raise the count above 1.
    token->removeGroupButtonAction();
    QCoreApplication::processEvents();
    watching.dispose();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ContactGroupTokensTest, AThousandGroupsWrapWithinTheStrip)
{
    std::vector<ContactGroup> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(namedGroup(QString::number(i), QStringLiteral("Group %1").arg(i)));
    strip.update(many);
    ASSERT_EQ(strip.visibleItemCount(), 1000);
    // The last token is below the first row only after layout, so its position shows that the
    // others can be measured.
    ASSERT_TRUE(waitFor([&] { return strip.token(999)->view()->y() > 0; }));
    // QRect::right() is x plus width minus 1, so 299 is the last column of a strip 300 wide.
    for (int i = 0; i < 1000; ++i)
        ASSERT_LE(strip.token(i)->view()->geometry().right(), 299) << i;
    // The height reported for this width has to reach past the top of the last row.
    EXPECT_GT(strip.collectionView()->heightForWidth(300), strip.token(999)->view()->y());
}

} // namespace orvanta::test
