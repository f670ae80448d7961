// The contact sidebar offscreen, alone or in the main split view, over the
// real buses, the demo state served by the service double and virtual time:
// its first panel, the state bus road (some actions at once, the rest after
// the debounce), the forced contact over the feed and the panels laid over
// the profile.
#include "MainWindowFixture.h"

#include "Activity/ActivityDataSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactNote.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Integrations/IntegrationStore.h"
#include "activity/ActivityFeedViewController.h"
#include "apps/IntegrationViewController.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "contacts/SegmentStripView.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "mainwindow/RightSideBarViewController.h"
#include "rows/ThreadTableCellView.h"

#include "support/Outcome.h"

#include <QLabel>

namespace orvanta::test {
namespace {

// Enriched just now: the card asks the service for nothing more and keeps
// the contact it was given.
std::shared_ptr<Contact> person(const QString &email, const QString &name)
{
    auto contact = std::make_shared<Contact>(Contact::withEmail(email));
    contact->fullName = name;
    // The stamp is read from TimeSource, not from the system clock, whose date has nothing to do
    // with the day the tests run on.
    contact->populatedDate = TimeSource::instance().currentDateTime();
    return contact;
}

// Cases use either a sidebar of their own, made by openSidebar, or the one inside the split view
// from showMainWindow. In the first kind main stays null, in the second sidebar does, and the
// clean-up copes with both.
class RightSideBarTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(signIn());
        // The sign-in's own fetch of the integrations (the demo team's
        // Salesforce link) has ended before a case changes them.
        ASSERT_TRUE(waitFor([] { return IntegrationStore::instance().refreshed(); }));
        // Work the fetch left on the sync queue is finished first, and then the events it posted
        // to the main thread are delivered. The other order could let a late event arrive in the
        // middle of a case.
        ASSERT_TRUE(drain(Queue::Sync));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The feeds are waited for while their panels and the signed-in user still exist. The base
        // then destroys the split view and clears the user, after which a load still under way
        // would have neither.
        endFeedLoads(sidebar.get());
        sidebar.reset();
        if (main)
            endFeedLoads(main->rightSideBarViewController());
        MainWindowTest::TearDown();
    }
    // A feed panel's first load answered, so nothing is still on its way
    // when the case ends.
    void endFeedLoads(RightSideBarViewController *bar)
    {
        // A null bar is accepted, so callers need not check which of the two sidebars the case
        // made; a bar showing no feed has nothing to wait for.
        if (!bar || !bar->activityFeedViewController())
            return;
        // The shared pointer keeps the data source alive through the wait, even if the panel
        // changes to another one while the loop turns.
        if (std::shared_ptr<ActivityDataSource> feed = bar->activityFeedViewController()->currentDataSource()) {
            EXPECT_TRUE(waitFor([&] { return !feed->isLoading(); }));
        }
    }

    void openSidebar(int width = 280, int height = 700)
    {
        // Assigning a new sidebar destroys the one before it, so a case that opens several ends
        // the old feed's load first.
        sidebar = std::make_unique<RightSideBarViewController>(*stores);
        sidebar->view()->resize(width, height);
        showActive(sidebar->view());
        run(100ms);
    }
    static void emitState(const StateStoreAction &action) { StateStore::sharedInstance().emit(action); }
    static QVariant activityHidden()
    {
        // Returns the raw value: an invalid QVariant when nothing is stored, which toBool also
        // reads as false.
        return app::userDefaults()->value(RightSideBarViewController::activityHiddenKey());
    }
    void setIntegrations(const char *body)
    {
        // The reply is set up before the fetch that uses it. The helper then waits for the fetch
        // to end, drains the queue and runs the loop, so on return the header has had its chance
        // to hear of the change. A failed ASSERT leaves just this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        service.expect("GET", "/service/v1/integrations").reply(200, body);
        Outcome<Integrations> fetched;
        fetched.subscribe(IntegrationStore::instance().getIntegrations(true));
        ASSERT_TRUE(fetched.waitForEnd());
        ASSERT_TRUE(drain(Queue::Sync));
        run(50ms);
    }
    // The panel's frame: the sidebar's width from headerView's top down.
    QRect panelFrame(RightSideBarViewController *bar)
    {
        // With a sidebar of 280 by 700 and a header starting at y 40, for example, the panel would
        // be at (0, 40), 280 wide and 660 high. It covers the header as well as what lies below.
        const int top = bar->headerView()->y();
        return QRect(0, top, bar->view()->width(), bar->view()->height() - top);
    }

    std::unique_ptr<RightSideBarViewController> sidebar;
};

TEST_F(RightSideBarTest, TheFirstPanelIsTheFeedUnlessTheUserLeftIt)
{
    struct Row {
        const char *name;
        // No value here means the key is removed, which is not the same as storing false.
        std::optional<QVariant> stored;
        RSBSection first;
    };
    // The text rows guard the way the value is read: a settings file may hand a boolean back as
    // text, and "false" must not count as true just for being a non-empty string.
    const std::vector<Row> rows {
        { "nothing stored", std::nullopt, RSBSection::activityFeed },
        { "false", QVariant(false), RSBSection::activityFeed },
        { "true", QVariant(true), RSBSection::contactProfile },
        { "true as text", QVariant(QStringLiteral("true")), RSBSection::contactProfile },
        { "false as text", QVariant(QStringLiteral("false")), RSBSection::activityFeed },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The sidebar of the row before goes in the same order as in TearDown, its feed's load
        // ended first. On the first row there is none and both lines do nothing.
        endFeedLoads(sidebar.get());
        sidebar.reset();
        // Removed even when a value follows, so that no row inherits what an earlier one stored or
        // what the sidebar itself wrote.
        app::userDefaults()->remove(RightSideBarViewController::activityHiddenKey());
        if (row.stored)
            app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), *row.stored);
        ASSERT_NO_FATAL_FAILURE(openSidebar());
        RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
        EXPECT_EQ(header->items(),
            (std::vector<RSBSection> { RSBSection::activityFeed, RSBSection::contactProfile, RSBSection::salesforce }))
            << "the demo team's Salesforce link";
        EXPECT_EQ(header->selectedSection(), row.first);
        if (row.first == RSBSection::activityFeed) {
            ASSERT_TRUE(sidebar->activityFeedViewController());
            QWidget *panel = sidebar->activityFeedViewController()->view();
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->geometry(), panelFrame(sidebar.get()));
            EXPECT_EQ(activityHidden().toBool(), false);
        } else {
            // The feed is not made and hidden; it does not exist until it is chosen.
            EXPECT_FALSE(sidebar->activityFeedViewController());
            EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
        }
        // Freshly loaded: no section bar, no group area, an empty list in
        // mode none, always the same list.
        EXPECT_FALSE(sidebar->segmentedControlCollectionView()->isVisible());
        EXPECT_FALSE(sidebar->contactGroupsContainer()->isVisible());
        EXPECT_EQ(sidebar->contactGroupCollectionViewHeightConstraint()->constant(), 0);
        EXPECT_EQ(sidebar->lookupMode(), ResourceDataSourceMode::none);
        EXPECT_EQ(sidebar->count(), 0);
        ASSERT_TRUE(sidebar->dataSource());
        // Two calls are compared with each other: a getter that built a new list each time would
        // fail here.
        EXPECT_EQ(sidebar->dataSource(), sidebar->dataSource());
        EXPECT_TRUE(sidebar->resourceDataSourceDelegate());
    }
}

TEST_F(RightSideBarTest, TheResourceTableHasACellForEveryKindOfRow)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    TableView *table = sidebar->bottomTableView();
    // Pairs each identifier with a test of the class its cell must have. The list has to grow with
    // the delegate's identifiers, as a missing one goes unnoticed here.
    const std::vector<std::pair<QString, std::function<bool(QWidget *)>>> cells {
        { ResourceDataSourceDelegate::threadCell(),
            [](QWidget *c) { return dynamic_cast<ThreadTableCellView *>(c) != nullptr; } },
        { ResourceDataSourceDelegate::attachmentCell(),
            [](QWidget *c) { return dynamic_cast<AttachmentTableCellView *>(c) != nullptr; } },
        { ResourceDataSourceDelegate::collapsedNoteCell(),
            [](QWidget *c) { return dynamic_cast<NotePreviewTableCellView *>(c) != nullptr; } },
        { ResourceDataSourceDelegate::expandedNoteCell(),
            [](QWidget *c) { return dynamic_cast<NoteTableCellView *>(c) != nullptr; } },
        { ResourceDataSourceDelegate::notificationCell(),
            [](QWidget *c) { return dynamic_cast<NotificationTableCellView *>(c) != nullptr; } },
        { ResourceDataSourceDelegate::loadMoreCell(),
            [](QWidget *c) { return dynamic_cast<LoadMoreTableCellView *>(c) != nullptr; } },
    };
    for (const auto &[identifier, ofItsClass] : cells) {
        SCOPED_TRACE(identifier.toStdString());
        QWidget *cell = table->makeView(identifier);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(ofItsClass(cell));
        // The cell goes back to the table once it has been checked, so the test does not keep it.
        table->recycleView(cell);
    }
}

TEST_F(RightSideBarTest, SomeActionsActAtOnceAndTheRestReachTheCardAfterAPause)
{
    // Starts on the profile, since the card's labels are what this case reads.
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    const std::shared_ptr<Contact> kira = person("kira.novak@tailspin.invalid", "Kira Novak");
    const std::shared_ptr<Contact> omar = person("omar.haddad@tailspin.invalid", "Omar Haddad");

    // A burst: nothing until it pauses for 0.2 s, then only its last.
    for (int i = 0; i < 5000; ++i)
        emitState(StateStoreAction::ContactSelected { i % 2 ? omar : kira, false });
    // The loop ends with i at 4999, which is odd, so Omar is the last one sent and the one to
    // expect.
    EXPECT_FALSE(sidebar->contact());
    // Runs are rounded up to frames of 16 ms: this one lasts 160 ms, still short of the 0.2 s
    // pause, and the next adds 112 ms, which makes 272 ms and passes it.
    run(150ms);
    EXPECT_FALSE(sidebar->contact());
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    run(100ms);
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->contact()->email, omar->email);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Omar Haddad");
    EXPECT_EQ(sidebar->emailLabel()->fullText(), omar->email);

    // Several threads change nothing; none empties the card at once.
    emitState(StateStoreAction::ThreadsSelected {
        { storedThread(QStringLiteral("t1"), QStringLiteral("google"), QStringLiteral("inbox")) } });
    // Read without running the loop, as is the check after the empty selection, which does clear
    // the card. The difference therefore lies in the action and not in the waiting.
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Omar Haddad");
    emitState(StateStoreAction::ThreadsSelected { {} });
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    EXPECT_FALSE(sidebar->contact());
    EXPECT_TRUE(sidebar->emailLabel()->fullText().isEmpty());

    // A section chosen while a selection waits is applied first, and does not
    // put the waiting one off.
    emitState(StateStoreAction::ContactSelected { kira, false });
    // Leaves Kira's selection waiting, 112 ms into its pause.
    run(100ms);
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::activityFeed });
    EXPECT_EQ(sidebar->rsbHeaderViewController()->selectedSection(), RSBSection::activityFeed);
    EXPECT_TRUE(sidebar->activityFeedViewController());
    // The section went ahead of the selection sent before it, and the selection is still held
    // back.
    EXPECT_FALSE(sidebar->contact());
    // Adds 144 ms. That is 256 ms since the selection but less than 200 ms since the section was
    // chosen, so the contact would still be missing if the section had started the pause afresh.
    run(130ms);
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->contact()->email, kira->email);
    EXPECT_EQ(sidebar->rsbHeaderViewController()->selectedSection(), RSBSection::activityFeed)
        << "not forced: the section stays";

    // A note's measured height reaches the table's adaptor at once.
    auto note = std::make_shared<ContactNote>(QStringLiteral("Prefers calls"), *kira, ContactType::personal);
    // The heights are kept by note id, so the note needs one to be found again below.
    note->id = QStringLiteral("note-1");
    emitState(StateStoreAction::ContactNoteHeight { note, 321.5 });
    // Delivered without the pause, behind what the main thread already has.
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar->resourceDataSourceDelegate()->expandedNoteHeight().value(QStringLiteral("note-1")), 321.5);
    // An action without a note is dropped: the size stays at one, with no entry under an empty id.
    emitState(StateStoreAction::ContactNoteHeight { nullptr, 10 });
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar->resourceDataSourceDelegate()->expandedNoteHeight().size(), 1);
}

TEST_F(RightSideBarTest, OpeningThePaneShowsTheContactOnTheCardAgain)
{
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    const std::shared_ptr<Contact> kira = person("kira.novak@tailspin.invalid", "Kira Novak");
    emitState(StateStoreAction::ContactSelected { kira, false });
    run(250ms);
    // The name must be on the card before it is changed, or the later checks would prove nothing.
    ASSERT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");

    // The contact held changes meanwhile: only an opening pane shows it anew.
    kira->fullName = QStringLiteral("Kira Novak-Lund");
    // The new name was written straight into the shared contact and no action announces it.
    // Closing the pane leaves the label as it was; opening it reads the same object again.
    sidebar->setCollapsed(true);
    EXPECT_TRUE(sidebar->collapsed());
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
    sidebar->setCollapsed(false);
    EXPECT_FALSE(sidebar->collapsed());
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak-Lund");

    // Without a contact, opening changes nothing.
    emitState(StateStoreAction::ThreadsSelected { {} });
    // The pane is already open here and the empty selection has cleared the contact, so there is
    // nothing to show again.
    sidebar->setCollapsed(false);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    EXPECT_FALSE(sidebar->contact());
}

TEST_F(RightSideBarTest, AForcedContactOverTheFeedShowsTheProfileAndTheSameContactAgainDoesNothing)
{
    // Starts on the feed, so the forced contact has a panel to push aside.
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), false);
    showMainWindow();
    RightSideBarViewController *bar = main->rightSideBarViewController();
    ASSERT_TRUE(bar->activityFeedViewController());
    const std::shared_ptr<Contact> kira = person("kira.novak@tailspin.invalid", "Kira Novak");

    main->toggleRightSideBar(false, false);
    // The split view and the sidebar each keep their own note of being collapsed. Both are checked
    // before and after, as one could change without the other.
    ASSERT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    ASSERT_TRUE(bar->collapsed());
    emitState(StateStoreAction::ContactSelected { kira, true });
    // The run lasts 256 ms, enough for the 0.2 s pause: a forced contact waits like any other.
    run(250ms);
    ASSERT_TRUE(bar->contact());
    EXPECT_EQ(bar->nameLabel()->fullText(), "Kira Novak");
    EXPECT_EQ(bar->rsbHeaderViewController()->selectedSection(), RSBSection::contactProfile);
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane)) << "the sidebar asked to expand";
    EXPECT_FALSE(bar->collapsed());
    // The feed starts to fade when the contact is applied, not when it is sent, so it needs this
    // further time to be gone.
    run(300ms);
    EXPECT_FALSE(bar->activityFeedViewController()) << "the feed faded out and went";
    // The switch to the profile is stored as if the user had left the feed, so a sidebar made
    // later starts on the profile too.
    EXPECT_EQ(activityHidden().toBool(), true);

    // The same contact, forced or not: nothing at all.
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::activityFeed });
    // Feed shown and pane closed: the state in which a forced contact would have visible effects
    // if it were applied.
    main->toggleRightSideBar(false, false);
    run(50ms);
    // A new object with the same email but another name. Contacts are matched by email, so the
    // name must not reach the card, although it would if the objects themselves were compared.
    emitState(StateStoreAction::ContactSelected { person(kira->email, "Someone Else"), true });
    run(250ms);
    EXPECT_EQ(bar->nameLabel()->fullText(), "Kira Novak");
    EXPECT_EQ(bar->rsbHeaderViewController()->selectedSection(), RSBSection::activityFeed);
    EXPECT_TRUE(bar->activityFeedViewController());
    EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
}

TEST_F(RightSideBarTest, TheSalesforcePanelLiesOverTheProfileForTheContactAndGoesAfterItsFade)
{
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(openSidebar());

    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::salesforce });
    EXPECT_EQ(sidebar->rsbHeaderViewController()->selectedSection(), RSBSection::salesforce);
    // A QPointer turns null when the controller is destroyed, which lets the end of the case tell
    // being let go from being deleted.
    QPointer<IntegrationViewController> panel = sidebar->integrationViewController();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->integrationType(), IntegrationType::salesforce);
    EXPECT_FALSE(panel->contact()) << "without a contact, its empty state";
    run(250ms);
    EXPECT_TRUE(panel->view()->isVisible());
    EXPECT_EQ(panel->view()->parentWidget(), sidebar->view());
    EXPECT_EQ(panel->view()->geometry(), panelFrame(sidebar.get()));
    sidebar->view()->resize(320, 640);
    run(50ms);
    // The expected frame is computed anew from the resized sidebar, so a panel still at its first
    // size would fail.
    EXPECT_EQ(panel->view()->geometry(), panelFrame(sidebar.get())) << "it follows the sidebar";

    // A contact shown meanwhile reaches the panel; chosen again, the panel is
    // reconfigured, not remade.
    emitState(StateStoreAction::ContactSelected { person("kira.novak@tailspin.invalid", "Kira Novak"), false });
    // The contact takes the paused road, so the panel gets it after the 0.2 s and not with the
    // action.
    run(250ms);
    ASSERT_TRUE(panel->contact());
    EXPECT_EQ(panel->contact()->email, "kira.novak@tailspin.invalid");
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::salesforce });
    // The same pointer as before shows that choosing the section again keeps the controller and
    // what it holds.
    EXPECT_EQ(sidebar->integrationViewController(), panel.data());

    // Chosen again during its fade-out it stays.
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::contactProfile });
    // The run of 112 ms stops partway through the 0.2 s fade.
    run(100ms);
    EXPECT_TRUE(isFadingOut(panel->view()));
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::salesforce });
    // Far longer than the fade that was broken off, so a clean-up still pending from it would have
    // struck by now and taken the panel away.
    run(500ms);
    EXPECT_EQ(sidebar->integrationViewController(), panel.data());
    EXPECT_TRUE(panel->view()->isVisible());
    EXPECT_FALSE(panel->isCleanedUp());

    // To the feed: the panel fades out over 0.2 s, then is cleaned up and
    // let go; the feed is made at once.
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::activityFeed });
    EXPECT_TRUE(sidebar->activityFeedViewController());
    // The sidebar keeps the panel for the whole fade: it is still held after 160 ms and gone after
    // 272 ms.
    run(150ms);
    EXPECT_EQ(sidebar->integrationViewController(), panel.data());
    run(100ms);
    EXPECT_FALSE(sidebar->integrationViewController());
    // Let go is not yet deleted. The controller is still alive here, so its clean-up and its
    // view's lost parent can be checked before the deletion below.
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isCleanedUp());
    EXPECT_FALSE(panel->view()->parent());
    // Deferred deletions wait for an event loop to take them up, and processEvents called straight
    // from a test does not do so. They are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(RightSideBarTest, WithoutASalesforceLinkThereIsNoSegmentAndNoPanel)
{
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    ASSERT_EQ(header->items().size(), 3u);
    // Selects the very segment that is about to go, so the rebuilt header has to deal with a
    // selection it no longer offers.
    header->select(RSBSection::salesforce);

    // The link removed: the header is rebuilt on the store's event.
    ASSERT_NO_FATAL_FAILURE(setIntegrations("[]"));
    EXPECT_EQ(header->items(), (std::vector<RSBSection> { RSBSection::activityFeed, RSBSection::contactProfile }));
    // The selection becomes empty instead of moving to a neighbour; another section has to be
    // chosen explicitly.
    EXPECT_FALSE(header->selectedSection());

    // Choosing the profile first gives the refused request something to leave alone: the header
    // must still stand on it afterwards.
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::contactProfile });
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::salesforce });
    // Longer than a panel's fade, so a panel that was made late or was on its way out would not be
    // missed.
    run(300ms);
    EXPECT_FALSE(sidebar->integrationViewController());
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
    EXPECT_TRUE(sidebar->nameLabel()->isVisible());
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");

    // It comes back: the third segment again.
    ASSERT_NO_FATAL_FAILURE(setIntegrations(R"([{"type": "salesforce", "status": "invalid"}])"));
    // A link whose status is "invalid" still gets its segment: being listed is what counts here.
    EXPECT_EQ(header->items().size(), 3u);
    // This rebuild keeps the selection, as the profile is among the sections both before and after
    // it.
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
}

} // namespace
} // namespace orvanta::test
