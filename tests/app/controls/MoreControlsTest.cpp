/*
 * Checks several small controls: an overlay that stops pointer input, a table cell that fades
 * between a label and a spinner, and menu entries that are compared by identifier and sent over
 * the state store. The cell tests share a fixture with a virtual clock, so a fade stands still
 * until a test advances time. The store test subscribes before it emits and expects each action to
 * arrive during the emit call.
 */
#include "controls/BlockingView.h"
#include "controls/ColorPalette.h"
#include "controls/ContactsMenuItem.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/Spinner.h"
#include "kit/ViewAlpha.h"
#include "state/StateStore.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include "Contacts/ContactGroup.h"
#include "Observables/DisposeBag.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST(BlockingViewTest, ClicksAndWheelsStopAtTheOverlayKeysPass)
{
    QWidget window;
    window.resize(200, 120);
    auto *button = new QPushButton(QStringLiteral("Send"), &window);
    button->setGeometry(20, 20, 100, 30);
    // Created after the button, so it is stacked above it, and it covers the whole window.
    auto *overlay = new BlockingView(&window);
    overlay->setGeometry(window.rect());
    overlay->setBackgroundColor(QColor(0, 0, 0, 80));
    bool hovered = false;
    // Set so that a hover that did take effect would turn the background red and fail the colour
    // check below.
    overlay->setHoverColor(Qt::red);
    // Ignores its argument, so a report of entering or of leaving would set the flag.
    overlay->onHover([&](bool) { hovered = true; });
    showActive(&window);
    button->setFocus();

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Through the window, as the window system delivers a click.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(clicks, 0);
    enter(overlay);
    EXPECT_FALSE(hovered);
    EXPECT_EQ(overlay->backgroundColor(), QColor(0, 0, 0, 80));
    // Without a focus policy the overlay cannot take the keyboard from the button by click or Tab.
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);

    // Keys still reach the focused button.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    saveScreenshot(&window, QStringLiteral("blocking-overlay"));

    overlay->hide();
    // With the overlay hidden the same point reaches the button. The delay of 1000 ms keeps this
    // click apart from the earlier one at the same spot, so the two do not read as a double click.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center(), 1000);
    EXPECT_EQ(clicks, 2);
}

class LoadMoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cell.resize(200, 40);
        // The cell must be on screen: isVisible() is false for a child of a hidden parent,
        // whatever the child's own state.
        cell.show();
    }
    // Runs 40 frames, 640 ms of virtual time, in which the tests expect a fade to finish.
    void runFades()
    {
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }

    // Comes before the cell so that the cell is built with the virtual clock installed.
    VirtualClock &clock = VirtualClock::install();
    LoadMoreTableCellView cell;
};

TEST_F(LoadMoreTest, LoadingAndIdle)
{
    cell.configure();
    EXPECT_TRUE(cell.loadMoreLabel()->isVisible());
    EXPECT_FALSE(cell.activityIndicator()->isVisible());
    EXPECT_EQ(cell.loadMoreLabel()->palette().color(QPalette::WindowText), QColor(0x7E, 0x8F, 0x9F));

    cell.execute();
    // A second call while the first is still fading must lead to the same end state.
    cell.execute();
    runFades();
    EXPECT_TRUE(cell.loadMoreLabel()->isHidden());
    EXPECT_TRUE(cell.activityIndicator()->isVisible());
    EXPECT_TRUE(cell.activityIndicator()->isAnimating());
    // The spinner turns with the virtual clock, so its angle has to differ after 250 ms. This
    // holds as long as 250 ms is not a whole number of turns.
    const double before = cell.activityIndicator()->angle();
    clock.advance(250ms);
    EXPECT_NE(cell.activityIndicator()->angle(), before);

    cell.configure();
    EXPECT_TRUE(cell.loadMoreLabel()->isVisible());
    // The label is made visible before its alpha rises, so visibility alone does not tell that a
    // fade is over.
    EXPECT_EQ(kit::alpha(cell.loadMoreLabel()), 0.0); // fading in
    runFades();
    EXPECT_EQ(kit::alpha(cell.loadMoreLabel()), 1.0);
    EXPECT_FALSE(cell.activityIndicator()->isVisible());
}

TEST_F(LoadMoreTest, ARecycledCellShowsItsLabelAtOnce)
{
    cell.execute();
    QCoreApplication::processEvents();
    // Three frames of 16 ms, a small part of the 640 ms that runFades() allows.
    clock.advance(48ms); // mid-fade
    cell.prepareForReuse();
    // Lets time run on after the reset: a fade that had not been dropped would hide the label
    // again here.
    runFades();
    EXPECT_TRUE(cell.loadMoreLabel()->isVisible());
    EXPECT_EQ(kit::alpha(cell.loadMoreLabel()), 1.0);
    EXPECT_FALSE(cell.activityIndicator()->isVisible());

    auto *label = new QLabel(QStringLiteral("More"));
    cell.setLoadMoreLabel(label);
    // The replacement gets the same grey as the built-in label, with no configure() call in this
    // test.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x7E, 0x8F, 0x9F));
}

TEST(ContactsMenuItemTest, EntriesByIdentifier)
{
    // The first two groups share an id but not a name, the first and third a name but not an id.
    // Equality must therefore follow the id.
    auto work = std::make_shared<ContactGroup>();
    work->id = QStringLiteral("g1");
    work->name = QStringLiteral("Work");
    auto renamed = std::make_shared<ContactGroup>();
    renamed->id = QStringLiteral("g1");
    renamed->name = QStringLiteral("Office");
    auto other = std::make_shared<ContactGroup>();
    other->id = QStringLiteral("g2");
    other->name = QStringLiteral("Work");
    auto tricky = std::make_shared<ContactGroup>();
    tricky->id = QStringLiteral("s"); // "group-s", not "groups"

    const auto group = ContactsMenuItem::group(work);
    EXPECT_EQ(group, ContactsMenuItem::group(renamed));
    EXPECT_NE(group, ContactsMenuItem::group(other));
    EXPECT_NE(ContactsMenuItem::group(tricky), ContactsMenuItem::groups());
    EXPECT_NE(ContactsMenuItem::all(), ContactsMenuItem::groups());
    EXPECT_EQ(ContactsMenuItem::all(), ContactsMenuItem::all());

    EXPECT_EQ(group.identifier(), QStringLiteral("group-g1"));
    EXPECT_EQ(group.title(), QStringLiteral("Work"));
    // The entry refers to the shared group instead of keeping its name, so a rename shows in an
    // entry made earlier.
    work->name = QStringLiteral("Clients");
    EXPECT_EQ(group.title(), QStringLiteral("Clients"));
    EXPECT_EQ(group.textColor(), ColorPalette::translucentOffWhite());
    EXPECT_TRUE(group.icon().isNull());
    EXPECT_EQ(group.iconName(), std::nullopt);

    EXPECT_EQ(ContactsMenuItem::all().title(), QStringLiteral("All Contacts"));
    EXPECT_EQ(ContactsMenuItem::all().iconName(), QStringLiteral("contactsBlue16"));
    EXPECT_EQ(ContactsMenuItem::groups().title(), QStringLiteral("Groups"));
    EXPECT_EQ(ContactsMenuItem::groups().iconName(), QStringLiteral("contactGroupBlue16"));
    EXPECT_EQ(ContactsMenuItem::groups().textColor(), QColor(Qt::white));
    // Measured in device-independent pixels, so the check also holds on a screen with a higher
    // pixel ratio.
    EXPECT_EQ(ContactsMenuItem::all().icon().deviceIndependentSize(), QSizeF(16, 16));
}

// The bus carries the listing and the group itself; the entry a receiver
// rebuilds from it is the one that was chosen.
TEST(ContactsMenuItemTest, TheBusCarriesTheGroupNotTheEntry)
{
    auto work = std::make_shared<ContactGroup>();
    work->id = QStringLiteral("g1");
    work->name = QStringLiteral("Work");
    using Listing = StateStoreAction::ContactMenuItemSelected::Listing;

    std::vector<StateStoreAction::ContactMenuItemSelected> received;
    // Declared after the list, so it is destroyed first and the subscription ends before the list
    // its callback writes to is gone.
    DisposeBag bag;
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        // Fails on any other kind of action that arrives while the test is subscribed.
        EXPECT_EQ(action.kind(), StateStoreAction::Kind::contactMenuItemSelected);
        if (const auto *selected = action.payload<StateStoreAction::ContactMenuItemSelected>())
            received.push_back(*selected);
    }));
    const std::vector<ContactsMenuItem> sent
        = { ContactsMenuItem::all(), ContactsMenuItem::groups(), ContactsMenuItem::group(work) };
    for (const ContactsMenuItem &item : sent)
        StateStore::sharedInstance().emit(StateStoreAction(item.selection()));

    // Checked straight after the emits, with no event loop in between. It is an ASSERT because the
    // lines below index the list.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].listing, Listing::all);
    EXPECT_EQ(received[0].group, nullptr);
    EXPECT_EQ(received[1].listing, Listing::groups);
    EXPECT_EQ(received[1].group, nullptr);
    EXPECT_EQ(received[2].listing, Listing::group);
    // Compares pointers: the receiver gets the same group object, not a copy with equal fields.
    EXPECT_EQ(received[2].group, work);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(ContactsMenuItem::fromSelection(received[i]), sent[i]) << i;
    // A group renamed since still names the same entry.
    work->name = QStringLiteral("Clients");
    // The received action still points to the shared group, so an entry rebuilt now shows the new
    // name.
    EXPECT_EQ(ContactsMenuItem::fromSelection(received[2]).title(), QStringLiteral("Clients"));
}

} // namespace
} // namespace orvanta::test
