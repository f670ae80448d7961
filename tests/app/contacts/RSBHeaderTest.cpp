// The contact sidebar's header offscreen over an integration store of its
// own, fed by the service double: its segments per integration list, a click
// and the keyboard's cycling announced on the state bus, select() silent, and
// the close button.
#include "ContactsScreenFixture.h"

#include "contacts/RSBHeaderViewController.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "state/HotkeyStore.h"

#include "Base/Network/API.h"
#include "Integrations/IntegrationStore.h"
#include "Reporting/Analytics.h"

#include "support/LogCapture.h"

#include <QLabel>
#include <QTest>

namespace orvanta::test {
namespace {

using Sections = std::vector<RSBSection>;
// Index order matters here: the tests address activityFeed as segment 0 and contactProfile as
// segment 1. In threeSections salesforce comes last, so those two keep their places when it
// appears or goes.
const Sections twoSections { RSBSection::activityFeed, RSBSection::contactProfile };
const Sections threeSections { RSBSection::activityFeed, RSBSection::contactProfile, RSBSection::salesforce };

// Gives an array of `count` entries typed crm-0, crm-1 and so on, none of which has a segment.
// With salesforceLast one more entry follows at the very end, so 10000 becomes 10001 and only a
// search through the whole list finds it.
QByteArray manyIntegrations(int count, bool salesforceLast)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject { { "type", QStringLiteral("crm-%1").arg(i) }, { "status", "ok" } });
    if (salesforceLast)
        list.append(QJsonObject { { "type", "salesforce" }, { "status", "disabled" } });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// A test first fills the store through answerIntegrations(), then builds the header over it with
// openHeader(), and reads the result from the strip's own items. What the header sends out is
// collected in `announced` and `commands` by subscriptions to the two shared buses.
class RSBHeaderTest : public ContactsScreenTest {
protected:
    bool storesDemoContacts() const override { return false; }
    void SetUp() override
    {
        ContactsScreenTest::SetUp();
        // Tracking calls get an answer whenever they come; closedEvents() later counts them among
        // the recorded requests.
        service.allow("POST", "/service/v1/analytics/track").reply(200, "{}");
        integrations = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
        // The state bus carries other actions as well. payload() gives null for those, so
        // `announced` holds section choices alone, in the order they came.
        announcing = StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *chosen = action.payload<StateStoreAction::RightSideBarSectionSelected>())
                announced.push_back(chosen->section);
        });
        // Every command on the bus is recorded, including those a test emits itself, so a test
        // that checks `commands` clears it first.
        commanding = HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { commands.push_back(action.kind()); });
    }
    void TearDown() override
    {
        // Both subscriptions capture this fixture while the buses are shared instances, so they
        // end before anything they write to goes away.
        announcing.dispose();
        commanding.dispose();
        // The layout made the header's view a child of the frame, so the header goes while the
        // frame still stands.
        header.reset();
        frame.reset();
        ContactsScreenTest::TearDown();
    }

    // The store's list becomes what the service answers.
    void answerIntegrations(int status, const QByteArray &body)
    {
        // The body is sent exactly as given and labelled JSON, which lets a row answer with HTML
        // or a malformed entry.
        service.expect("GET", "/service/v1/integrations")
            .reply(loopback::HttpReply::raw(status, body, "application/json"));
        // A refusal ends the fetch too: the row with status 500 passes the wait below just like a
        // success. verify() then confirms that the request was really made.
        Outcome<Integrations> fetched;
        fetched.subscribe(integrations->getIntegrations(true));
        ASSERT_TRUE(fetched.waitForEnd());
        ASSERT_TRUE(service.verify());
    }

    // The header takes its segments from what the store holds at this moment, so the answer has to
    // be fetched before this call. A list that changes later is taken up through configure().
    void openHeader(int width = 300)
    {
        header = std::make_unique<RSBHeaderViewController>(
            *integrations, stores->stateStore(), stores->hotkeyStore(), stores->analytics());
        frame = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header->view());
        // The stretch takes the spare height of the 200, so the header stays at the top of the
        // frame.
        layout->addStretch(1);
        frame->resize(width, 200);
        // Segment widths and visibility mean something only once the frame is shown and laid out,
        // hence the short run of the event loop after it.
        showActive(frame.get());
        run(50ms);
    }

    SegmentStripView *strip() { return header->collectionView(); }
    // Null when the strip has no item there or one of another class; shownSections() and
    // expectEqualIconSegments() check for that before they use it.
    RSBHeaderSegmentedControlCollectionViewItem *segment(int index)
    {
        return dynamic_cast<RSBHeaderSegmentedControlCollectionViewItem *>(strip()->item(index));
    }
    // Reads the sections off the segments on screen, in strip order, so it can be compared with
    // header->items(), the header's own list.
    Sections shownSections()
    {
        Sections shown;
        for (int i = 0; i < strip()->numberOfItems(); ++i) {
            if (auto *item = segment(i); item && item->section())
                shown.push_back(*item->section());
        }
        return shown;
    }
    // Every segment an equal share of the strip, side by side, in icon mode.
    void expectEqualIconSegments()
    {
        const int count = strip()->numberOfItems();
        // An ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // the test as well. It also keeps the division below from a count of zero.
        ASSERT_GT(count, 0);
        // Sums the real widths, so each segment must start exactly where the one before it ended.
        // A strip 100 wide with three segments may hold 33, 33 and 34, each within 1 of 33.33, but
        // they must add up to 100.
        int left = 0;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            RSBHeaderSegmentedControlCollectionViewItem *item = segment(i);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->x(), left);
            EXPECT_NEAR(item->width(), double(strip()->width()) / count, 1.0);
            left += item->width();
            EXPECT_TRUE(item->sectionImage()->isVisible());
            EXPECT_FALSE(item->label()->isVisible());
            EXPECT_FALSE(item->sectionImage()->pixmap().isNull()) << "the icon of " << item->toolTip().toStdString();
        }
        EXPECT_EQ(left, strip()->width());
    }
    // Sends the command on the shared hotkey bus, as the keyboard would, and runs the event loop
    // so the header's reaction has arrived when this returns.
    void cycle()
    {
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::cycleRSBHeader);
        run(50ms);
    }
    // Counts requests, not events: one body that names the event twice would still count once.
    int closedEvents() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String("/service/v1/analytics/track")
                && request.body.contains("Right Sidebar Closed"))
                ++count;
        }
        return count;
    }

    // The header is built on a reference to this store, so the store must outlive it. Declared
    // first, it is destroyed last of the three.
    std::unique_ptr<IntegrationStore> integrations;
    std::unique_ptr<RSBHeaderViewController> header;
    std::unique_ptr<QWidget> frame;
    Disposable announcing;
    Disposable commanding;
    Sections announced;
    std::vector<HotkeyStoreAction::Kind> commands;
};

TEST_F(RSBHeaderTest, TheSegmentsFollowTheIntegrationList)
{
    struct Row {
        const char *name;
        int status; // 0: nothing fetched
        QByteArray body;
        Sections expected;
        const char *failureLog = nullptr;
    };
    // The third segment depends on the type alone: invalid, ok and disabled all give it, at any
    // place in the list. A refusal, an unreadable body or a type that is no string leaves the two
    // basic segments.
    const std::vector<Row> rows {
        { "nothing loaded", 0, {}, twoSections },
        { "an empty list", 200, "[]", twoSections },
        { "salesforce, its link invalid", 200, R"([{"type": "salesforce", "status": "invalid"}])", threeSections },
        { "another system first", 200, R"([{"type": "none", "status": "ok"}, {"type": "salesforce", "status": "ok"}])",
            threeSections },
        { "unknown types only", 200, R"([{"type": "hubspot", "status": "ok"}, {"type": 3}])", twoSections },
        { "a refusal", 500, R"({"error": "down"})", twoSections, "500" },
        { "no JSON", 200, "<html>busy</html>", twoSections },
        { "ten thousand unknown", 200, manyIntegrations(10000, false), twoSections },
        { "ten thousand and salesforce", 200, manyIntegrations(10000, true), threeSections },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with a store that has loaded nothing, so no list carries over from the
        // row before. The header goes first because it refers to the old store.
        header.reset();
        integrations = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
        if (row.status) {
            // The expected log line must be in place before the fetch, and it lives until the end
            // of this block, after the fetch has ended. Only the refusal expects one.
            std::optional<ExpectLog> failure;
            if (row.failureLog)
                failure.emplace(QStringLiteral("orvanta.system"), QString::fromLatin1(row.failureLog));
            ASSERT_NO_FATAL_FAILURE(answerIntegrations(row.status, row.body));
        }
        ASSERT_NO_FATAL_FAILURE(openHeader(300));
        EXPECT_EQ(shownSections(), row.expected);
        EXPECT_EQ(header->items(), row.expected);
        ASSERT_NO_FATAL_FAILURE(expectEqualIconSegments());
        EXPECT_FALSE(header->selectedSection()) << "nothing selected until the sidebar says";
    }
}

TEST_F(RSBHeaderTest, ASalesforceIntegrationComingAndGoingRedividesTheStripAndKeepsWhatStillExists)
{
    ASSERT_NO_FATAL_FAILURE(answerIntegrations(200, "[]"));
    ASSERT_NO_FATAL_FAILURE(openHeader(300));
    header->select(RSBSection::contactProfile);
    // A QPointer turns null when its item is deleted. A rebuilt strip therefore fails the
    // comparison below even if the new item were to land at the old address.
    QPointer<SegmentStripItem> before = strip()->item(1);
    header->configure();
    header->configure();
    EXPECT_EQ(strip()->item(1), before.data()) << "an unchanged count rebuilds nothing";
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);

    // The new segment is appended, so contactProfile is still index 1 and the selection survives
    // the new division of the strip.
    ASSERT_NO_FATAL_FAILURE(answerIntegrations(200, R"([{"type": "salesforce", "status": "ready"}])"));
    header->configure();
    run(50ms);
    EXPECT_EQ(shownSections(), threeSections);
    ASSERT_NO_FATAL_FAILURE(expectEqualIconSegments());
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
    EXPECT_EQ(strip()->selectedIndexes(), std::vector<int> { 1 });

    // The strip follows the pane's width.
    frame->resize(420, 200);
    run(50ms);
    ASSERT_NO_FATAL_FAILURE(expectEqualIconSegments());
    EXPECT_EQ(strip()->width(), 420 - RSBHeaderViewController::height) << "beside the close button's square";
    EXPECT_NEAR(segment(2)->width(), strip()->width() / 3.0, 1.0);

    // The segment about to vanish is selected, to show that the selection is cleared and does not
    // pass to a neighbour.
    header->select(RSBSection::salesforce);
    ASSERT_NO_FATAL_FAILURE(answerIntegrations(200, "[]"));
    header->configure();
    run(50ms);
    EXPECT_EQ(shownSections(), twoSections);
    EXPECT_FALSE(header->selectedSection()) << "the selected segment went";
    EXPECT_TRUE(strip()->selectedIndexes().empty());
    // Not listed: the selection stays as it was.
    header->select(RSBSection::activityFeed);
    header->select(RSBSection::salesforce);
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    EXPECT_TRUE(announced.empty()) << "select() announces nothing";
}

TEST_F(RSBHeaderTest, AClickAnnouncesItsSectionOnceAndSelectsItAlone)
{
    ASSERT_NO_FATAL_FAILURE(answerIntegrations(200, R"([{"type": "salesforce", "status": "ok"}])"));
    ASSERT_NO_FATAL_FAILURE(openHeader(300));
    // Starts with segment 0 selected, so the click has to take that selection away as well as set
    // its own; the background colours below show both.
    header->select(RSBSection::activityFeed);
    EXPECT_TRUE(announced.empty());

    click(segment(2));
    EXPECT_EQ(announced, Sections { RSBSection::salesforce });
    EXPECT_EQ(strip()->selectedIndexes(), std::vector<int> { 2 });
    EXPECT_EQ(segment(2)->backgroundColor(), ColorPalette::white());
    EXPECT_EQ(segment(0)->backgroundColor(), ColorPalette::mist());

    // A press on one segment released over another selects nothing.
    announced.clear();
    // Both events go to the strip itself, at the centres of two different segments, so the strip
    // must compare where the press began with where it ended.
    QTest::mousePress(strip(), Qt::LeftButton, {}, segment(0)->geometry().center());
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, segment(1)->geometry().center());
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(strip()->selectedIndexes(), std::vector<int> { 2 });

    // Under the pointer an unselected segment tints; the selected one stays.
    leave(segment(0));
    enter(segment(0));
    EXPECT_EQ(segment(0)->backgroundColor(), ColorPalette::translucentMist());
    leave(segment(0));
    EXPECT_EQ(segment(0)->backgroundColor(), ColorPalette::mist());
    leave(segment(2));
    enter(segment(2));
    EXPECT_EQ(segment(2)->backgroundColor(), ColorPalette::white());
    leave(segment(2));
    EXPECT_EQ(segment(2)->backgroundColor(), ColorPalette::white());
}

TEST_F(RSBHeaderTest, CyclingAnnouncesTheNextSegmentAndWrapsToTheFirst)
{
    // `announced` and `selectedAfter` differ on purpose. A step forward only announces: from index
    // 0 of two, contactProfile is announced while activityFeed stays selected. A wrap does both:
    // from index 1 of two, activityFeed is announced and selected by the header itself.
    struct Row {
        const char *name;
        QByteArray integrations;
        std::optional<RSBSection> selected;
        bool hidden;
        Sections announced;
        std::optional<RSBSection> selectedAfter;
    };
    const std::vector<Row> rows {
        { "last of two: back to the first", "[]", RSBSection::contactProfile, false,
            Sections { RSBSection::activityFeed }, RSBSection::activityFeed },
        { "the first: the next announced, the sidebar selects", "[]", RSBSection::activityFeed, false,
            Sections { RSBSection::contactProfile }, RSBSection::activityFeed },
        { "the second of three", R"([{"type": "salesforce", "status": "ok"}])", RSBSection::contactProfile, false,
            Sections { RSBSection::salesforce }, RSBSection::contactProfile },
        { "the last of three", R"([{"type": "salesforce", "status": "ok"}])", RSBSection::salesforce, false,
            Sections { RSBSection::activityFeed }, RSBSection::activityFeed },
        { "a hidden pane", "[]", RSBSection::contactProfile, true, Sections {}, RSBSection::contactProfile },
        { "nothing selected", "[]", std::nullopt, false, Sections {}, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // With the old header gone before the next one is built, one header alone answers the
        // command; two would each announce a section.
        header.reset();
        integrations = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
        ASSERT_NO_FATAL_FAILURE(answerIntegrations(200, row.integrations));
        ASSERT_NO_FATAL_FAILURE(openHeader(300));
        if (row.selected)
            header->select(*row.selected);
        if (row.hidden)
            frame->hide();
        announced.clear();
        cycle();
        EXPECT_EQ(announced, row.announced);
        EXPECT_EQ(header->selectedSection(), row.selectedAfter);
    }
    // Other commands are not for the header.
    frame->show();
    // A selection is set because the last row ended without one, and cycling is silent then
    // anyway. The silence below thus comes from the kind of command.
    header->select(RSBSection::activityFeed);
    announced.clear();
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::toggleLeftSideBar);
    run(50ms);
    EXPECT_TRUE(announced.empty());
}

TEST_F(RSBHeaderTest, CloseRecordsTheEventAsksForTheToggleAndLeavesTheSquareWhite)
{
    ASSERT_NO_FATAL_FAILURE(openHeader(300));
    DesignableView *square = header->closeButtonBackgroundView();
    EXPECT_EQ(square->borderColor(), QColor("#eeeeee"));
    EXPECT_EQ(square->borderWidth(), 1);
    // The hover tint comes first, so that white after the click is a change and not the colour the
    // square had all along.
    enter(header->closeButton());
    EXPECT_EQ(square->backgroundColor(), ColorPalette::translucentMist());
    commands.clear();
    click(header->closeButton());
    run(50ms);
    // The button closes nothing itself: it puts the toggle on the hotkey bus, exactly once.
    EXPECT_EQ(commands, std::vector<HotkeyStoreAction::Kind> { HotkeyStoreAction::Kind::toggleRightSideBar });
    EXPECT_EQ(square->backgroundColor(), ColorPalette::white());
    // The event is posted in the background, so the test waits for the sending to settle and then
    // for the request to show up in the service's record.
    ASSERT_TRUE(waitForAnalyticsIdle());
    ASSERT_TRUE(waitFor([&] { return closedEvents() == 1; }));
    EXPECT_TRUE(announced.empty());
}

} // namespace
} // namespace orvanta::test
