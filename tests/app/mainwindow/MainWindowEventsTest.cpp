// The split view's answers to the buses and the thread store.
#include "MainWindowFixture.h"

#include "apps/AppsViewController.h"
#include "contacts/ContactsViewController.h"
#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "mainwindow/RightSideBarViewController.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesViewController.h"
#include "reading/ThreadDetailViewController.h"
#include "state/HotkeyStore.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Base/Store/Cache.h"
#include "History/HistorySync.h"
#include "Mail/Records/APIQuery.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/Account.h"

#include "support/Settle.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

namespace orvanta::test {
namespace {

// The reading pane as the main window makes it, with what is asked of it
// written down.
class RecordingThreadDetail : public ThreadDetailViewController {
public:
    static inline std::vector<bool> inboxZeroCalls;
    static inline std::vector<QStringList> composed;
    static inline QStringList shown;
    using ThreadDetailViewController::ThreadDetailViewController;
    void showThread(const Thread &thread, std::function<void()> completion) override
    {
        shown << thread.id;
        ThreadDetailViewController::showThread(thread, std::move(completion));
    }
    void configureWithIsInboxZero(bool isInboxZero) override
    {
        inboxZeroCalls.push_back(isInboxZero);
        ThreadDetailViewController::configureWithIsInboxZero(isInboxZero);
    }
    void composeNewMessageToRecipients(const QStringList &recipients) override { composed.push_back(recipients); }
};

using ThreadEvent = LazyStoreAction<Thread, ThreadStoreAction>;

class MainWindowEventsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The inboxes start empty here: the thread list pane loads them.
        for (auto &[id, user] : state->users) {
            std::erase_if(user.threads, [](const auto &thread) {
                return thread.second.value(QStringLiteral("box")).toString() == QLatin1String("inbox");
            });
        }
        ControllerFactory::registerViewController(
            QStringLiteral("ThreadDetail"), QString(), [this] { return new RecordingThreadDetail(*stores); });
        // The contact sidebar opens on the profile: the activity feed would
        // offer its tip and send an onboarding record of its own mid-case.
        app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
        ASSERT_TRUE(signIn());
        showMainWindow();
        // The pane's first page is answered, and the store's passes over,
        // before the tests make thread events of their own.
        const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
        ASSERT_TRUE(list);
        ASSERT_TRUE(settle(clock,
            [&] {
                const std::optional<APIQuery> record = list->mode().apiQuery(
                    [](const QString &id) { return ThreadStore::instance().queries().fetch(id); });
                return record && record->done && !ThreadStore::instance().isRunning()
                    && !HistorySync::sharedInstance().isSyncing();
            },
            durationFromSeconds(0.1), { Queue::Sync, Queue::History }))
            << "the thread pane's first page did not come";
        // An empty-inbox check the first page's own thread events set off
        // falls due within the check's debounce.
        run(std::chrono::milliseconds(int(BaseViewController::inboxCheckDebounceSeconds * 1000) + 100));
        RecordingThreadDetail::inboxZeroCalls.clear();
    }
    void footer(LSBFooterItem item)
    {
        StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { item });
        run(50ms);
    }
    std::shared_ptr<Account> account(const QString &id)
    {
        return UserStore::sharedInstance().currentUser()->accountForId(id);
    }
    std::vector<bool> collapsedPanes()
    {
        std::vector<bool> collapsed;
        for (int pane = 0; pane < split()->count(); ++pane)
            collapsed.push_back(split()->isPaneCollapsed(pane));
        return collapsed;
    }
    ThreadDetailViewController *detail() { return main->threadDetailViewController(); }
};

TEST_F(MainWindowEventsTest, EachSectionShowsItsPanesAndItsScreen)
{
    // The mail section's contact sidebar hidden: remembered for the way back.
    main->toggleRightSideBar(false, false);
    const int mainPaneWidth = split()->widget(BaseViewController::mainPane)->width();
    const struct {
        LSBFooterItem item;
        std::vector<bool> collapsed;
        ViewController *screen;
    } cases[] = {
        { LSBFooterItem::apps, { false, true, false, true, true }, main->appsViewController() },
        { LSBFooterItem::contacts, { false, true, false, false, true }, main->contactsViewController() },
        { LSBFooterItem::mail, { false, false, false, true, true }, detail() },
        { LSBFooterItem::contacts, { false, true, false, false, true }, main->contactsViewController() },
        { LSBFooterItem::options, { false, true, false, false, true }, main->contactsViewController() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.item));
        footer(c.item);
        EXPECT_EQ(collapsedPanes(), c.collapsed);
        EXPECT_EQ(split()->widget(BaseViewController::mainPane), c.screen->view());
        EXPECT_TRUE(c.screen->view()->isVisible());
        EXPECT_EQ(split()->holdingPriority(BaseViewController::mainPane), SplitView::defaultHoldingPriority);
        EXPECT_EQ(split()->holdingPriority(BaseViewController::leftSideBarPane), BaseViewController::restingPriority);
        if (c.item == LSBFooterItem::apps) {
            // The web apps take the whole pane, wider than the main pane
            // they replaced, not the width they were first sized to.
            QCoreApplication::processEvents();
            EXPECT_EQ(main->appsViewController()->appArea()->size(), c.screen->view()->size());
            EXPECT_GT(main->appsViewController()->appArea()->width(), mainPaneWidth);
        }
    }
    // Screens swapped out are kept, hidden, with their controllers.
    EXPECT_FALSE(main->appsViewController()->view()->isVisible());
    EXPECT_TRUE(main->appsViewController()->view()->parent());
    // A pick in the apps menu reaches the apps screen.
    StateStore::sharedInstance().emit(StateStoreAction::AppsMenuItemSelected { AppsMenuItem::teamAnalytics });
    EXPECT_EQ(main->appsViewController()->currentItem(), AppsMenuItem::teamAnalytics);
}

// The mail section chosen again while it shows, as the sidebar's new message
// does: the reading pane is put back in its place at the width it had, and
// only a resize of the window moves the panes.
TEST_F(MainWindowEventsTest, TheMailSectionChosenAgainKeepsEveryPanesWidth)
{
    const auto widths = [&] {
        std::vector<int> all;
        for (int pane = 0; pane < split()->count(); ++pane)
            all.push_back(split()->isPaneCollapsed(pane) ? 0 : split()->widget(pane)->width());
        return all;
    };
    // The window made smaller once shown, as the program's is to its frame.
    host->resize(1300, 820);
    run(100ms);
    const std::vector<int> before = widths();
    ASSERT_GT(before[BaseViewController::mainPane], 0);
    for (int round = 0; round < 2; ++round) {
        footer(LSBFooterItem::mail);
        run(300ms);
        EXPECT_EQ(widths(), before) << round;
    }
    EXPECT_EQ(split()->widget(BaseViewController::mainPane), detail()->view());
    host->resize(host->width() + 100, host->height());
    run(100ms);
    const std::vector<int> wider = widths();
    EXPECT_GT(wider[BaseViewController::mainPane] + wider[BaseViewController::rightSideBarPane],
        before[BaseViewController::mainPane] + before[BaseViewController::rightSideBarPane]);
    EXPECT_GT(wider[BaseViewController::mainPane], 0);
}

TEST_F(MainWindowEventsTest, PreferencesTakeTheWholeWindowAndGiveEachSectionBack)
{
    const struct {
        LSBFooterItem section;
        std::vector<bool> closed; // the panes once the preferences close again
    } cases[] = {
        { LSBFooterItem::mail, { false, false, false, false, true } },
        { LSBFooterItem::contacts, { false, true, false, true, true } },
        { LSBFooterItem::apps, { false, true, false, true, true } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.section));
        footer(c.section);
        std::vector<int> widths;
        for (int pane = 0; pane < split()->count(); ++pane)
            widths.push_back(split()->isPaneCollapsed(pane) ? 0 : split()->widget(pane)->width());
        int shownWidth = 0;
        for (int pane = 0; pane < 4; ++pane) {
            if (!split()->isPaneCollapsed(pane))
                shownWidth += split()->widget(pane)->width();
        }
        StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
        run(50ms);
        EXPECT_EQ(collapsedPanes(), (std::vector<bool> { true, true, true, true, false }));
        // The General pane takes what the preferences get beside the menu:
        // the mail columns' width and their dividers.
        PreferencesViewController *preferences = main->preferencesViewController();
        const int generalWidth = preferences->generalViewController()->view()->width();
        EXPECT_EQ(generalWidth, preferences->view()->width() - PreferencesViewController::marginWidth);
        EXPECT_NEAR(generalWidth, shownWidth - PreferencesViewController::marginWidth, split()->count());
        // The contact-sidebar key does nothing while they show.
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::toggleRightSideBar);
        run(400ms);
        EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
        StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
        run(50ms);
        EXPECT_EQ(collapsedPanes(), c.closed);
        // The left sidebar back at its width; in mail every pane.
        EXPECT_EQ(split()->widget(BaseViewController::leftSideBarPane)->width(), widths[0]);
        for (int pane = 0; c.section == LSBFooterItem::mail && pane < split()->count(); ++pane)
            EXPECT_EQ(split()->isPaneCollapsed(pane) ? 0 : split()->widget(pane)->width(), widths[size_t(pane)])
                << pane;
    }
}

TEST_F(MainWindowEventsTest, TheContactSidebarKeyTogglesOnlyWhereTheSidebarBelongs)
{
    const auto press = [&] {
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::toggleRightSideBar);
        run(400ms); // the collapse is animated
    };
    press();
    EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(app::userDefaults()->value(QStringLiteral("isRightSidebarCollapsed")).toBool());
    EXPECT_TRUE(detail()->contactButton()->isVisible());
    press();
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_EQ(
        split()->widget(BaseViewController::rightSideBarPane)->width(), BaseViewController::initialRightSideBarWidth);

    footer(LSBFooterItem::apps);
    press();
    StateStore::sharedInstance().emit(StateStoreAction::RightSideBarCollapsed { false, false });
    run(50ms);
    EXPECT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_FALSE(app::userDefaults()->value(QStringLiteral("isRightSidebarCollapsed")).toBool());

    // The sidebar's own request to show persists nothing.
    footer(LSBFooterItem::mail);
    press();
    ASSERT_TRUE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    main->rightSideBarViewController()->delegate()->rightSideBarViewControllerShouldExpand();
    run(400ms);
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_FALSE(detail()->contactButton()->isVisible());
    EXPECT_FALSE(main->rightSideBarViewController()->collapsed());
    EXPECT_TRUE(StateStore::sharedInstance().rightSideBarCollapsed());
    EXPECT_TRUE(app::userDefaults()->value(QStringLiteral("isRightSidebarCollapsed")).toBool());
}

TEST_F(MainWindowEventsTest, ABurstOfThreadChangesGivesOneEmptyInboxCheck)
{
    ThreadStore &threads = ThreadStore::instance();
    const Thread archived = storedThread(QStringLiteral("a1"), QStringLiteral("google"), QStringLiteral("archive"));
    ASSERT_TRUE(Cache::sharedInstance().save(archived));
    ASSERT_EQ(threads.count(MailBox(MailBox::Kind::inbox)), 0);
    for (int i = 0; i < 4; ++i) {
        threads.emit(ThreadEvent::single(archived));
        run(100ms);
    }
    threads.emit(ThreadEvent::batch({ archived }));
    threads.emit(ThreadEvent::updated(archived, archived));
    EXPECT_TRUE(RecordingThreadDetail::inboxZeroCalls.empty());
    run(600ms);
    EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls, std::vector<bool> { true });
    EXPECT_TRUE(detail()->inboxZeroContainerView()->isVisible());
    EXPECT_EQ(main->rightSideBarViewController()->nameLabel()->text(), "No contact selected");

    // Deletions and the store's own events lead to none.
    RecordingThreadDetail::inboxZeroCalls.clear();
    threads.emit(ThreadEvent::deleted(archived));
    threads.emit(ThreadEvent::completed(ThreadStoreAction::syncFinished));
    run(600ms);
    EXPECT_TRUE(RecordingThreadDetail::inboxZeroCalls.empty());

    // 10,000 changes in half a second are still one check.
    for (int i = 0; i < 10000; ++i)
        threads.emit(ThreadEvent::single(archived));
    run(600ms);
    EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls, std::vector<bool> { true });
}

TEST_F(MainWindowEventsTest, TheEmptyInboxCheckCountsTheInboxTheTabShows)
{
    // The google inbox holds a thread, the imap inbox none.
    ASSERT_TRUE(Cache::sharedInstance().save(
        storedThread(QStringLiteral("g1"), QStringLiteral("google"), QStringLiteral("inbox"))));
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<Account> imap = account(QStringLiteral("imap"));
    ASSERT_TRUE(imap);
    const struct {
        Tab tab;
        bool imapSynced;
        std::vector<bool> calls;
    } cases[] = {
        // Still in its first sync: the imap inbox is counted alone.
        { Tab::inbox(imap, 0), false, { true } },
        // Synced: all inboxes are, and they hold a thread: the state shown
        // while the inbox was loading goes, and once gone nothing more.
        { Tab::inbox(imap, 0), true, { false } },
        { Tab::allInboxes(0), true, {} },
        { Tab::inbox(imap, 0), false, { true } },
        // Not an inbox: the state is only taken away.
        { Tab::archive(), true, { false } },
        { Tab::archive(), true, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab.identifier().toStdString() + (c.imapSynced ? " synced" : ""));
        imap->setMailSynced(c.imapSynced ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt);
        left->setLastSelectedTab(c.tab);
        RecordingThreadDetail::inboxZeroCalls.clear();
        main->checkInboxZero();
        EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls, c.calls);
        // The container's fade ends.
        run(600ms);
    }
    // An archive tab with every inbox empty: showing the state changes nothing.
    left->setLastSelectedTab(Tab::archive());
    main->toggleInboxZero(true);
    EXPECT_TRUE(RecordingThreadDetail::inboxZeroCalls.empty());

    // A thread open: no check shows the state.
    left->setLastSelectedTab(Tab::inbox(imap, 0));
    imap->setMailSynced(std::nullopt);
    detail()->setThread(storedThread(QStringLiteral("g1"), QStringLiteral("google"), QStringLiteral("inbox")));
    main->checkInboxZero();
    EXPECT_TRUE(RecordingThreadDetail::inboxZeroCalls.empty());
}

TEST_F(MainWindowEventsTest, SelectingTheInboxTabShowsOrHidesTheEmptyInbox)
{
    // The reading pane, subscribed to the bus first, empties itself on every
    // tab change while it shows no thread (false); the split view's calls
    // follow it.
    LeftSideBarViewController *left = main->leftSideBarViewController();
    left->setLastSelectedTab(Tab::allInboxes(0));
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(0) });
    run(600ms);
    EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls, (std::vector<bool> { false, true }));
    EXPECT_TRUE(detail()->inboxZeroContainerView()->isVisible());
    EXPECT_FALSE(detail()->noSelectionLabel()->isVisible());

    ASSERT_TRUE(Cache::sharedInstance().save(
        storedThread(QStringLiteral("g1"), QStringLiteral("google"), QStringLiteral("inbox"))));
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::archive() });
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(1) });
    run(600ms);
    // The archive and all inboxes: the pane alone each time. The split view
    // leaves the container to the fade-out the pane began, and so does the
    // check the archive's page sets off whenever that page comes.
    EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls, (std::vector<bool> { false, true, false, false }));
    EXPECT_FALSE(detail()->inboxZeroContainerView()->isVisible());
    EXPECT_TRUE(detail()->noSelectionLabel()->isVisible());
    // Hidden already: the split view calls nothing more.
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(1) });
    run(50ms);
    EXPECT_EQ(RecordingThreadDetail::inboxZeroCalls.size(), 5u);
}

TEST_F(MainWindowEventsTest, AThreadOpenedWhileTheEmptyInboxFadesOutStays)
{
    LeftSideBarViewController *left = main->leftSideBarViewController();
    left->setLastSelectedTab(Tab::allInboxes(0));
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(0) });
    run(600ms);
    ASSERT_TRUE(detail()->inboxZeroContainerView()->isVisible());

    // New mail comes; before its empty-inbox check falls due the user opens
    // it, and its messages show while the empty inbox is still fading out.
    const Thread arrived = storedThread(QStringLiteral("g1"), QStringLiteral("google"), QStringLiteral("inbox"));
    ASSERT_TRUE(Cache::sharedInstance().save(arrived));
    ThreadStore::instance().emit(ThreadEvent::single(arrived));
    run(200ms);
    RecordingThreadDetail::inboxZeroCalls.clear();
    detail()->showThread(arrived);
    detail()->setThread(arrived);
    ASSERT_FALSE(detail()->inboxZeroContainerView()->isHidden());

    run(600ms);
    EXPECT_TRUE(RecordingThreadDetail::inboxZeroCalls.empty());
    ASSERT_TRUE(detail()->thread());
    EXPECT_EQ(detail()->thread()->id, arrived.id);
    EXPECT_TRUE(detail()->inboxZeroContainerView()->isHidden());
}

TEST_F(MainWindowEventsTest, TheOverlayDimsTheWholeWindowUnderItsPopovers)
{
    auto *strip_button = new QPushButton(QStringLiteral("Title"), strip);
    strip_button->setGeometry(10, 2, 80, 24);
    strip_button->show();
    QSignalSpy clicked(strip_button, &QPushButton::clicked);
    // A pop-over already on the window stays above the overlay.
    PopoverWindowController popover(new ViewController, false);
    popover.show(host.get(), std::nullopt, 200, 100);
    run(300ms);

    main->toggleOverlayWithShow(true);
    BlockingView *overlay = main->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->parentWidget(), host.get());
    EXPECT_EQ(overlay->geometry(), host->rect());
    run(900ms);
    EXPECT_DOUBLE_EQ(kit::alpha(overlay), BaseViewController::overlayAlpha);
    const QObjectList stacking = host->children();
    EXPECT_GT(stacking.indexOf(popover.window()), stacking.indexOf(overlay));
    // The second showing keeps the first overlay.
    main->toggleOverlayWithShow(true);
    EXPECT_EQ(main->overlayView(), overlay);
    clickWindowAt(strip_button->geometry().center());
    EXPECT_EQ(clicked.count(), 0);

    // Shown again during its fade-out: it stays, back at 0.6.
    main->toggleOverlayWithShow(false);
    run(200ms);
    EXPECT_LT(kit::alpha(overlay), BaseViewController::overlayAlpha);
    main->toggleOverlayWithShow(true);
    run(1000ms);
    EXPECT_EQ(main->overlayView(), overlay);
    EXPECT_EQ(overlay->parentWidget(), host.get());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_DOUBLE_EQ(kit::alpha(overlay), BaseViewController::overlayAlpha);
    clickWindowAt(strip_button->geometry().center());
    EXPECT_EQ(clicked.count(), 0);

    // Hidden: gone after the fade, and the window takes clicks again.
    main->toggleOverlayWithShow(false);
    run(500ms);
    EXPECT_FALSE(overlay->parentWidget());
    clickWindowAt(strip_button->geometry().center());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(MainWindowEventsTest, HidingTheOverlayEndsTheOnboardingStepEvenWithNoneShown)
{
    StateStore::sharedInstance().setInOnboarding(true);
    Onboarding onboarding;
    onboarding.followUpGem = true;
    UserStore::setOnboarding(onboarding);
    main->toggleOverlayWithShow(false);
    EXPECT_FALSE(main->overlayView());
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());
    ASSERT_TRUE(UserStore::onboarding());
    EXPECT_TRUE(UserStore::onboarding()->sendMessage);
    // The onboarding records sent so far; the main window's other panes make
    // requests of their own meanwhile.
    const auto onboardingPatches = [&] {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == QLatin1String("PATCH") && request.path == QLatin1String("/service/v1/me/onboarding"))
                sent.push_back(request.json.toObject());
        }
        return sent;
    };
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QJsonObject> sent = onboardingPatches();
        return std::any_of(sent.begin(), sent.end(), [](const QJsonObject &record) {
            return record.value("sendMessage").toBool() && record.value("followUpGem").toBool();
        });
    }));

    // No record: the flag is still cleared, nothing is sent.
    const size_t sent = onboardingPatches().size();
    UserStore::setOnboarding(std::nullopt);
    StateStore::sharedInstance().setInOnboarding(true);
    main->toggleOverlayWithShow(false);
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());
    run(100ms);
    EXPECT_EQ(onboardingPatches().size(), sent) << [&] {
        QString all;
        for (const QJsonObject &record : onboardingPatches())
            all += QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)) + QLatin1Char(' ');
        return all.toStdString();
    }();
}

// Records the key presses that reach it.
class KeyRecorder : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

TEST_F(MainWindowEventsTest, KeysThePanesLeaveBecomeCommandsAndGoNoFurther)
{
    std::vector<HotkeyStoreAction::Kind> commands;
    Disposable hearing = HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { commands.push_back(action.kind()); });
    KeyRecorder above;
    host->installEventFilter(&above);
    split()->setFocus();
    ASSERT_EQ(host->focusWidget(), split());

    pressKey(split(), Key::backSlash, { KeyModifier::command });
    run(50ms);
    EXPECT_EQ(commands, std::vector<HotkeyStoreAction::Kind> { HotkeyStoreAction::Kind::toggleRightSideBar });
    // Unmapped, without text, dead, with Meta: no command, nobody above.
    commands.clear();
    pressRawKey(split(), 0, Qt::Key_F13, {});
    pressRawKey(split(), 0, Qt::Key_Dead_Acute, {});
    pressRawKey(split(), 0, Qt::Key_unknown, {}, QString());
    pressKey(split(), Key::a, {}, Qt::MetaModifier);
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QCoreApplication::sendEvent(split(), &composing);
    run(50ms);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(above.presses, 0);
    hearing.dispose();
}

TEST_F(MainWindowEventsTest, TheContactSidebarsRequestsReachTheReadingPane)
{
    footer(LSBFooterItem::apps);
    main->emailAddressWasSelected(QStringLiteral("ana@example.invalid"));
    run(50ms);
    EXPECT_EQ(StateStore::sharedInstance().selectedLeftSideBarSection(), LSBFooterItem::mail);
    EXPECT_EQ(split()->widget(BaseViewController::mainPane), detail()->view());
    EXPECT_FALSE(split()->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(RecordingThreadDetail::composed, std::vector<QStringList> { { QStringLiteral("ana@example.invalid") } });

    const Thread thread = storedThread(QStringLiteral("t1"), QStringLiteral("google"), QStringLiteral("inbox"));
    main->threadWasSelected(thread);
    EXPECT_EQ(RecordingThreadDetail::shown, QStringList { QStringLiteral("t1") });
    // None of its messages is stored: the pane keeps its text till they are.
    EXPECT_TRUE(detail()->noSelectionLabel()->isVisible());
    EXPECT_EQ(main->threadsViewController()->tableView()->selectedRow(), -1);
    EXPECT_FALSE(main->performActionOnSelectedThreads(ThreadAction::archive));
}

} // namespace
} // namespace orvanta::test
