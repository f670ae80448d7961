// The reading pane's action bar, pickers, keys and commands: what reaches the
// keyboard bus, the state bus, the service and the desktop's link handler.

#include "app/reading/ReadingPaneFixture.h"

#include "controls/Button.h"
#include "controls/DatePicker.h"
#include "controls/ElidedLabel.h"
#include "kit/Hotkey.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "popovers/LaterViewController.h"
#include "popovers/ListsViewController.h"
#include "popovers/ThreadActionButton.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Base/Dispatch/TimeSource.h"
#include "User/List.h"
#include "User/Preferences.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace orvanta::test {

namespace {

// Drives the reading pane through its buttons, pickers, bus commands and keys, and checks what
// comes out: actions on the hotkey bus, requests at the service, links handed to the desktop and
// the state of the popover. The fixture records bus actions in `posted`; a test acts, lets the
// event loop run, then compares the record. The picker tests extend this fixture with helpers that
// open a popover and return its controller. The key tests use a separate fixture with the whole
// main window, because there the thread list shares in the handling and takes the focus.
class PaneActionsTest : public ReadingPaneTest {
protected:
    void SetUp() override
    {
        ReadingPaneTest::SetUp();
        // Subscribing after the base set-up keeps whatever is emitted while the pane is being
        // built out of `posted`.
        bag.add(HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { posted.push_back(action); }));
    }
    void TearDown() override
    {
        // The subscription's lambda holds `this`, so it is dropped first; actions emitted while
        // the base tears down then no longer reach `posted`.
        bag.dispose();
        ReadingPaneTest::TearDown();
    }

    // Lets the event loop run for 50 ms so that late actions arrive, then returns the kinds in
    // posting order and empties the record. Reading is therefore destructive: a call whose result
    // is ignored discards what the preparation posted, and the next call reports just what came
    // after it.
    std::vector<HotkeyStoreAction::Kind> postedKinds()
    {
        run(50ms);
        std::vector<HotkeyStoreAction::Kind> kinds;
        for (const HotkeyStoreAction &action : posted)
            kinds.push_back(action.kind());
        posted.clear();
        return kinds;
    }

    // Counts over the requests the service has kept so far, so the number is a running total.
    // Callers take a count beforehand and compare the difference. A request adds one however often
    // the word occurs in its body.
    int unsubscribedEvents() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String("/service/v1/analytics/track") && request.body.contains("Unsubscribed"))
                ++count;
        }
        return count;
    }

    // Builds the message in memory without storing it. An empty optional means the message has no
    // link, which the pane passes over; a string that is no usable URL is a different case and
    // ends the search.
    std::shared_ptr<Message> messageWithLink(const QString &id, const std::optional<QString> &link)
    {
        auto message = std::make_shared<Message>();
        message->id = id;
        message->accountId = QStringLiteral("google");
        message->subject = QStringLiteral("News");
        message->unsubscribeUrl = link;
        return message;
    }

    // Needs a current user who has preferences, since both are dereferenced; call it before taking
    // the preferences away from the user.
    void setUnsubscribeBehavior(UnsubscribeBehavior behavior)
    {
        UserStore::sharedInstance().currentUser()->preferences()->update(
            [behavior](Preferences::Settings &settings) { settings.unsubscribeBehavior = behavior; });
    }

    // Keeps whole actions and not just kinds, because the picker tests also read the list or the
    // date carried by the action.
    std::vector<HotkeyStoreAction> posted;
    CompositeDisposable bag;
};

TEST_F(PaneActionsTest, ButtonsPostTheirCommandsAndStarAndUnreadOnlyWithAThread)
{
    using K = HotkeyStoreAction::Kind;
    // `expected` is the complete sequence, so a surplus command fails a case just as a missing one
    // does. An empty list states that the press must post nothing.
    struct Case {
        const char *name;
        bool withThread;
        std::function<void()> press;
        std::vector<K> expected;
    };
    ThreadDetailViewController *p = pane.get();
    const std::vector<Case> cases = {
        { "inbox, no thread", false, [p] { p->inboxButton()->click(); }, { K::inboxThread } },
        { "archive, no thread", false, [p] { p->archiveButton()->click(); }, { K::archiveThread } },
        { "delete, no thread", false, [p] { p->deleteButton()->click(); }, { K::deleteThread } },
        { "star, no thread", false, [p] { p->starButton()->click(); }, {} },
        { "unread, no thread", false, [p] { p->markAsUnreadButton()->click(); }, {} },
        { "archive, a thread", true, [p] { p->archiveButton()->click(); }, { K::archiveThread } },
        { "star, a thread", true, [p] { p->starButton()->click(); }, { K::toggleStar } },
        { "unread, a thread", true, [p] { p->markAsUnreadButton()->click(); }, { K::toggleReadStatus } },
        { "segment 0", true, [p] { p->replySegmentedControlPressed(0); }, { K::reply } },
        { "segment 1", true, [p] { p->replySegmentedControlPressed(1); }, { K::replyAll } },
        { "segment 2", true, [p] { p->replySegmentedControlPressed(2); }, { K::forward } },
        { "no segment", true, [p] { p->replySegmentedControlPressed(-1); }, {} },
        { "segment 3", true, [p] { p->replySegmentedControlPressed(3); }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setThread(c.withThread ? std::optional(readingPaneThread("t-bar", { true })) : std::nullopt);
        // Throws away anything that setting the thread posted, so the comparison below sees the
        // press alone.
        postedKinds();
        c.press();
        EXPECT_EQ(postedKinds(), c.expected);
    }

    // A click on the control's forward segment takes the same road.
    pane->setThread(readingPaneThread("t-bar", { true }));
    SegmentedControl *control = pane->replySegmentedControl();
    // The control is shown and pending events are handled first, so that it is laid out before the
    // position of segment 2 is asked for and clicked.
    control->show();
    QCoreApplication::processEvents();
    click(control, control->segmentRect(2).center());
    EXPECT_EQ(postedKinds(), std::vector<K> { K::forward });
}

TEST_F(PaneActionsTest, TheContactButtonShowsTheSidebarBeforeItReturns)
{
    std::vector<std::pair<bool, bool>> seen;
    bag.add(StateStore::sharedInstance().subscribe([&seen](const StateStoreAction &action) {
        if (const auto *collapsed = action.payload<StateStoreAction::RightSideBarCollapsed>())
            seen.emplace_back(collapsed->collapsed, collapsed->animated);
    }));
    // No event loop runs between the click and the check, so the state action has to be emitted
    // inside the click itself. The pair reads collapsed, animated: { false, true } is the sidebar
    // being opened with animation.
    pane->contactButton()->click();
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>> { { false, true } }));
}

TEST_F(PaneActionsTest, UnsubscribeOpensTheFirstLinkAfterTheEventAndFollowsThePreference)
{
    using K = HotkeyStoreAction::Kind;
    // The schemes named here are those whose openings the test expects to see in `opened`. The
    // cases with javascript: and file: links expect that record to stay empty.
    OpenedLinks links({ "http", "https", "mailto" });
    // Whether the service had the event at each hand-over: sent before it,
    // or it cannot arrive while the handler runs.
    std::vector<bool> eventBeforeOpen;
    // The total that must have reached the service when a link is handed over. It is set anew for
    // each case to the earlier total plus one: with 3 events before the click, the handler waits
    // until 4 are there.
    int eventsAtOpen = 0;
    links.onOpen = [&](const QUrl &) {
        eventBeforeOpen.push_back(
            waitFor([&] { return unsubscribedEvents() >= eventsAtOpen; }, std::chrono::seconds(5)));
    };
    const QString good = QStringLiteral("https://news.harbour.invalid/unsubscribe?m=3");
    // `opened` without a value means no link may reach the handler, `following` is the command
    // posted afterwards, and `events` is how far the running total of events must rise.
    struct Case {
        const char *name;
        std::vector<std::optional<QString>> links;
        UnsubscribeBehavior behavior;
        std::optional<QString> opened;
        std::vector<K> following;
        int events;
    };
    // Two kinds of failure are kept apart. A first link that does not parse or has no scheme stops
    // everything: no event, no following command, and no try at the good link in the next message.
    // A well-formed link whose scheme is not opened still counts as an unsubscribe, so its event
    // is sent and the archive or trash command follows.
    const std::vector<Case> cases = {
        { "only the third has a link", { std::nullopt, std::nullopt, good }, UnsubscribeBehavior::none, good, {}, 1 },
        { "archive follows", { good }, UnsubscribeBehavior::archive, good, { K::archiveThread }, 1 },
        { "trash follows", { good }, UnsubscribeBehavior::trash, good, { K::deleteThread }, 1 },
        { "a mail link", { QStringLiteral("mailto:leave@news.invalid?subject=unsubscribe") }, UnsubscribeBehavior::none,
            QStringLiteral("mailto:leave@news.invalid?subject=unsubscribe"), {}, 1 },
        { "an invalid first link stops", { QStringLiteral("http://bad host/ x"), good }, UnsubscribeBehavior::trash,
            std::nullopt, {}, 0 },
        { "a control character stops", { QStringLiteral("https://news.invalid/\x01u") }, UnsubscribeBehavior::trash,
            std::nullopt, {}, 0 },
        { "no scheme stops", { QStringLiteral("unsubscribe") }, UnsubscribeBehavior::trash, std::nullopt, {}, 0 },
        { "a refused open still follows", { QStringLiteral("javascript:alert(1)") }, UnsubscribeBehavior::trash,
            std::nullopt, { K::deleteThread }, 1 },
        { "a 100 KB link opens nothing local", { QStringLiteral("file:///") + QString(100 * 1024, QLatin1Char('a')) },
            UnsubscribeBehavior::archive, std::nullopt, { K::archiveThread }, 1 },
        { "no link", { std::nullopt, std::nullopt }, UnsubscribeBehavior::trash, std::nullopt, {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->messages.clear();
        for (size_t i = 0; i < c.links.size(); ++i)
            pane->messages.push_back(messageWithLink(QStringLiteral("m%1").arg(i), c.links[i]));
        setUnsubscribeBehavior(c.behavior);
        // Taken before the click, because events of the earlier cases are still in the total.
        const int eventsBefore = unsubscribedEvents();
        eventsAtOpen = eventsBefore + 1;
        links.opened.clear();
        eventBeforeOpen.clear();
        postedKinds();

        pane->unsubscribeButton()->click();
        // This call also runs the event loop for 50 ms, so the openings checked next have had that
        // time as well.
        EXPECT_EQ(postedKinds(), c.following);
        // An assertion that ends the test, since front() on an empty record below would be
        // undefined.
        ASSERT_EQ(links.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(links.opened.front(), QUrl(*c.opened));
            EXPECT_TRUE(eventBeforeOpen.front());
        }
        if (c.events) {
            EXPECT_TRUE(waitFor([&] { return unsubscribedEvents() == eventsBefore + c.events; }));
        }
        // The wait above ends as soon as the number is right. These further 100 ms give a second
        // event, or one in a case that expects none, the time to show up before the total is
        // compared exactly.
        run(100ms);
        EXPECT_EQ(unsubscribedEvents(), eventsBefore + c.events);
    }

    // Without preferences nothing follows the opening.
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    // Holds the preferences alive while the user has none, so that the same object can be put back
    // at the end.
    const std::shared_ptr<Preferences> kept = user->preferences();
    // Trash is chosen first, so that the missing command below comes from the absent preferences
    // and not from a behaviour of `none`.
    setUnsubscribeBehavior(UnsubscribeBehavior::trash);
    user->setPreferences(nullptr);
    pane->messages = { messageWithLink(QStringLiteral("m0"), good) };
    links.opened.clear();
    // The open handler still waits for the total set by the last case. That case sent no event, so
    // the target is again one above the present total, and the event of this click meets it.
    pane->unsubscribeButton()->click();
    EXPECT_EQ(links.opened.size(), 1u);
    EXPECT_TRUE(postedKinds().empty());
    user->setPreferences(kept);
}

class PanePickersTest : public PaneActionsTest {
protected:
    // Opens the picker by its real button. The result is null when there is no popover or when it
    // holds another controller, so callers assert on it before use.
    ListsViewController *openLists()
    {
        pane->listButton()->click();
        run(50ms);
        return pane->popover ? dynamic_cast<ListsViewController *>(pane->popover->contentViewController()) : nullptr;
    }
    LaterViewController *openLater()
    {
        pane->readLaterButton()->click();
        run(50ms);
        return pane->popover ? dynamic_cast<LaterViewController *>(pane->popover->contentViewController()) : nullptr;
    }
    // Finds a list of the current user by its exact name, or returns null when there is none.
    std::shared_ptr<List> demoList(const QString &name)
    {
        for (const std::shared_ptr<List> &list : UserStore::sharedInstance().currentUser()->lists()) {
            if (list->name() == name)
                return list;
        }
        return nullptr;
    }
    // Counts requests and not successes: a creation the service refuses is included, which is what
    // the refused name further down relies on.
    int listCreations() const
    {
        const std::vector<HttpRequest> requests = service.requests();
        return int(std::count_if(requests.begin(), requests.end(), [](const HttpRequest &request) {
            return request.method == "POST" && request.path == QLatin1String("/service/v1/me/lists");
        }));
    }
};

TEST_F(PanePickersTest, APickedListIsSelectedOnTheBusAndThePickerCloses)
{
    show(readingPaneThread("t-pick", { true }), storedMessages(readingPaneThread("t-pick", { true })));
    ListsViewController *picker = openLists();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(pane->popover->isShown());
    // Under its button, pointing up at it.
    EXPECT_EQ(pane->popover->shownEdge(), Popover::Edge::bottom);
    // Button and popover frame sit in different parents, so both are mapped to the host before
    // their heights are compared. The frame's top may touch the button's lower edge but not lie
    // above it.
    const QPoint buttonBottom = pane->listButton()->mapTo(host.get(), QPoint(0, pane->listButton()->height()));
    EXPECT_GE(pane->popover->frame()->mapTo(host.get(), QPoint(0, 0)).y(), buttonBottom.y());

    const std::shared_ptr<List> projects = demoList(QStringLiteral("Projects"));
    ASSERT_TRUE(projects);
    postedKinds();
    const std::vector<std::shared_ptr<List>> rows = picker->lists();
    // Matched by id, so the test does not depend on the picker holding the same List objects as
    // the user.
    const auto row = std::find_if(rows.begin(), rows.end(),
        [&projects](const std::shared_ptr<List> &list) { return list->id() == projects->id(); });
    ASSERT_NE(row, rows.end());
    // The picker's own choice of the row.
    picker->shouldSelectRow(picker->tableView(), int(row - rows.begin()));
    run(50ms);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().kind(), HotkeyStoreAction::Kind::listSelected);
    EXPECT_EQ(posted.front().list()->id(), projects->id());
    EXPECT_FALSE(pane->popover->isShown());
}

TEST_F(PanePickersTest, ATypedNameIsSavedOnTheServiceBeforeItsListIsSelected)
{
    show(readingPaneThread("t-new", { true }), storedMessages(readingPaneThread("t-new", { true })));
    ListsViewController *picker = openLists();
    ASSERT_TRUE(picker);
    // Minus one means no list was selected yet, which keeps that apart from a selection made with
    // zero creations.
    int creationsWhenSelected = -1;
    // Takes the number of creations at the moment the selection is emitted. A value of 1
    // afterwards proves that the request had reached the service by then; counting after the wait
    // could not show the order.
    bag.add(HotkeyStore::sharedInstance().subscribe([&](const HotkeyStoreAction &action) {
        if (action.kind() == HotkeyStoreAction::Kind::listSelected)
            creationsWhenSelected = listCreations();
    }));
    pane->newListWasEnteredWithName(QStringLiteral("Harbour <b>news</b>"));
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
    EXPECT_EQ(creationsWhenSelected, 1);
    // The markup in the name must come back unchanged, neither escaped nor stripped.
    EXPECT_EQ(posted.front().list()->name(), QStringLiteral("Harbour <b>news</b>"));
    EXPECT_FALSE(posted.front().list()->id().isEmpty());
    EXPECT_FALSE(pane->popover->isShown());
    posted.clear();

    // A name the service refuses selects nothing and leaves the picker open.
    ExpectLog refusal(QStringLiteral("orvanta.system"), QStringLiteral("A new list from the reading pane"));
    // Both log expectations are set up before the request, so they are in place when the refusal
    // is logged.
    ExpectLog apiError(QStringLiteral("orvanta.system"), QStringLiteral("at most 200 characters"));
    ASSERT_TRUE(openLists());
    pane->newListWasEnteredWithName(QString(10000, QLatin1Char('n')));
    ASSERT_TRUE(waitFor([&] { return listCreations() == 2; }));
    // The wait above ends when the service has the second request, which is before the pane need
    // have handled the answer. The pause gives the refusal time to arrive, so that an empty record
    // means something.
    run(200ms);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(pane->popover->isShown());
}

TEST_F(PanePickersTest, ClosingAPickerResetsItsButtonUnlessTheThreadIsInThatBox)
{
    // `box` without a value stands for no thread at all, not for a thread without a box. In that
    // case the button is expected to keep its state.
    struct Case {
        const char *name;
        std::optional<QString> box;
        bool later;
        bool staysSelected;
    };
    const std::vector<Case> cases = {
        { "lists, inbox thread", QStringLiteral("inbox"), false, false },
        { "lists, list thread", QStringLiteral("list"), false, true },
        { "later, inbox thread", QStringLiteral("inbox"), true, false },
        { "later, later thread", QStringLiteral("later"), true, true },
        { "lists, no thread", std::nullopt, false, true },
        { "later, no thread", std::nullopt, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Thread> thread;
        if (c.box) {
            thread = readingPaneThread("t-close", { true });
            // The optional is dereferenced unchecked, so the box strings in the table have to be
            // raw values the function knows.
            thread->box = *boxFromRawValue(*c.box);
        }
        pane->setThread(thread);
        ThreadActionButton *button = c.later ? pane->readLaterButton() : pane->listButton();
        // Selected by hand first, so that a reset on closing is visible; a button that was off
        // from the start would pass the inbox cases without any reset.
        button->setSelected(true);
        if (c.later)
            ASSERT_TRUE(openLater());
        else
            ASSERT_TRUE(openLists());
        // A click outside closes the transient popover.
        click(pane->tableView()->viewport(), QPoint(5, pane->tableView()->viewport()->height() - 5));
        run(50ms);
        EXPECT_FALSE(pane->popover->isShown());
        EXPECT_EQ(button->isSelected(), c.staysSelected);
    }
}

TEST_F(PanePickersTest, APastReadLaterDateIsRefusedAndAFutureOneSelected)
{
    pane->setThread(readingPaneThread("t-later", { true }));
    LaterViewController *picker = openLater();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->laterType(), LaterType::read());
    EXPECT_EQ(picker->delegate(), pane.get());
    const QDateTime now = TimeSource::instance().currentDateTime();

    // One date lies 60 seconds back, the other is an invalid QDateTime. Both must end in the same
    // message.
    for (const QDateTime &refused : { now.addSecs(-60), QDateTime() }) {
        QString text;
        // The answer is arranged before the call because the message box is modal. The text is
        // checked without running the loop again, so the box must have been shown and answered by
        // the time the call returns.
        answerNextMessageBox(QStringLiteral("Ok"),
            [&text](QMessageBox *box) { text = box->text() + QLatin1Char('|') + box->informativeText(); });
        pane->readLaterDateWasSelected(refused);
        EXPECT_EQ(text, QStringLiteral("Oops!|You can't schedule this to be read in the past!"));
        run(50ms);
        // A refusal posts nothing and leaves the picker open for another choice.
        EXPECT_TRUE(posted.empty());
        EXPECT_TRUE(pane->popover->isShown());
    }

    // The chooser's own button, a day ahead.
    ASSERT_TRUE(picker->datePicker() && picker->timePicker());
    picker->datePicker()->setDateTime(now.addDays(1));
    picker->timePicker()->setDateTime(now.addDays(1));
    picker->datePickerSelected();
    picker->scheduleButtonPressed();
    run(50ms);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().kind(), HotkeyStoreAction::Kind::readLaterDateSelected);
    // Checks just that the date lies ahead; the exact instant the two pickers combine to is not
    // fixed here.
    EXPECT_GT(posted.front().date(), now);
    EXPECT_FALSE(pane->popover->isShown());
}

TEST_F(PanePickersTest, TheCommandsOpenTheSamePickersAtTheirButtons)
{
    pane->setThread(readingPaneThread("t-keys", { true }));
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::readLaterPopover));
    run(50ms);
    ASSERT_TRUE(pane->popover && pane->popover->isShown());
    ASSERT_TRUE(dynamic_cast<LaterViewController *>(pane->popover->contentViewController()));
    // The frame's place after the command is kept as the reference. The popover is closed and
    // opened again by its button, and equal geometry then shows that both ways use the same
    // anchor.
    const QRect byKey = pane->popover->frame()->geometry();
    pane->popover->close();
    ASSERT_TRUE(openLater());
    EXPECT_EQ(pane->popover->frame()->geometry(), byKey);
    pane->popover->close();

    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::listPopover));
    run(50ms);
    ASSERT_TRUE(pane->popover && pane->popover->isShown());
    ASSERT_TRUE(dynamic_cast<ListsViewController *>(pane->popover->contentViewController()));
    const QRect listByKey = pane->popover->frame()->geometry();
    pane->popover->close();
    ASSERT_TRUE(openLists());
    EXPECT_EQ(pane->popover->frame()->geometry(), listByKey);
}

TEST_F(PaneActionsTest, TheBarsButtonsNeverRunUnderTheReplyControl)
{
    const Thread thread = readingPaneThread("t-narrow", { true });
    const auto messages = storedMessages(thread);
    // The widths run from roomy to tight, and the same pane is resized in place, so the layout
    // also has to adapt from one width to the next.
    for (int width : { 700, 460, 380, 330, 300 }) {
        SCOPED_TRACE(width);
        host->resize(width, 600);
        show(thread, messages);
        // The reply control and the unsubscribe button are made visible by force, so the bar is
        // tested at its fullest.
        pane->replySegmentedControl()->show();
        pane->unsubscribeButton()->show();
        pane->setHeaderVisible(true);
        run(400ms);
        // Maps a widget's rectangle into the host's coordinates, without which widgets of
        // different parents could not be compared.
        const auto placed
            = [this](QWidget *widget) { return QRect(widget->mapTo(host.get(), QPoint(0, 0)), widget->size()); };
        std::vector<QRect> controls { placed(pane->replySegmentedControl()) };
        for (ThreadActionButton *button : pane->threadActionButtons()) {
            if (!button->isHidden())
                controls.push_back(placed(button));
        }
        // The reply control and eight buttons. Without this check a hidden button would drop out
        // of the list and the overlap test would pass with less to compare.
        ASSERT_EQ(controls.size(), 9u);
        const int subjectTop = placed(pane->subjectLabel()).top();
        for (size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(i);
            // Whole in the pane, above the subject, clear of every other.
            EXPECT_TRUE(host->rect().contains(controls[i]))
                << controls[i].x() << "," << controls[i].y() << " " << controls[i].width() << "x"
                << controls[i].height() << " in " << host->width();
            EXPECT_LT(controls[i].bottom(), subjectTop);
            // Starting at i + 1 compares each pair once: 9 controls make 36 pairs.
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i].intersects(controls[j])) << j;
        }
        // Each button takes its own clicks.
        for (ThreadActionButton *button : pane->threadActionButtons()) {
            const QPoint centre = button->mapTo(host.get(), button->rect().center());
            QWidget *at = host->childAt(centre);
            // childAt() returns the deepest widget at the point, which may be a child inside the
            // button, so a descendant counts as the button too.
            EXPECT_TRUE(at == button || button->isAncestorOf(at));
        }
    }
}

TEST_F(PaneActionsTest, TheSevenCommandsReachTheirReactionsAndThePayloadOnesNone)
{
    // Stands in for the pane and notes the calls instead of carrying them out, as the overrides do
    // not call the base. "empty" is noted for a null cell as well as for a cell without a message.
    struct Recorder : ThreadDetailViewController {
        using ThreadDetailViewController::ThreadDetailViewController;
        std::vector<std::string> calls;
        void messageTableCellViewReplyButtonPressed(MessageTableCellView *cell, Button *) override
        {
            calls.push_back(cell && cell->message() ? "reply " + cell->message()->id.toStdString() : "reply empty");
        }
        void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *cell, Button *) override
        {
            calls.push_back(
                cell && cell->message() ? "replyAll " + cell->message()->id.toStdString() : "replyAll empty");
        }
        void messageTableCellViewForwardButtonPressed(MessageTableCellView *cell, Button *) override
        {
            calls.push_back(cell && cell->message() ? "forward " + cell->message()->id.toStdString() : "forward empty");
        }
        void printMemoryWebView() override { calls.push_back("printed"); }
    };
    // Registered before makePane(), so that the new pane is created as a Recorder; the cast below
    // confirms that it was.
    ControllerFactory::registerViewController(
        QStringLiteral("ThreadDetail"), QString(), [this] { return new Recorder(*stores); });
    makePane();
    auto *recorder = dynamic_cast<Recorder *>(pane.get());
    ASSERT_TRUE(recorder);
    OpenedLinks links({ "https" });
    using K = HotkeyStoreAction::Kind;
    // Emits one action and returns the calls it caused, starting from an empty record. It takes
    // the action by value, so a bare kind and an action with a payload can both be passed.
    const auto command = [&](HotkeyStoreAction action) {
        recorder->calls.clear();
        HotkeyStore::sharedInstance().emit(action);
        run(50ms);
        return recorder->calls;
    };

    // No rows: replies get an empty cell, forward nothing.
    EXPECT_EQ(command(K::reply), std::vector<std::string> { "reply empty" });
    EXPECT_EQ(command(K::replyAll), std::vector<std::string> { "replyAll empty" });
    EXPECT_TRUE(command(K::forward).empty());

    const Thread thread = readingPaneThread("t-cmd", { true, true });
    auto messages = storedMessages(thread);
    // The link goes on the last message, which gives the unsubscribe command below something to
    // open.
    messages.back()->unsubscribeUrl = QStringLiteral("https://news.invalid/u");
    show(thread, messages);
    ASSERT_TRUE(fullCell(1));
    // The commands address the last message: ids count from zero, so t-cmd-1 is the second of the
    // two.
    EXPECT_EQ(command(K::reply), std::vector<std::string> { "reply t-cmd-1" });
    EXPECT_EQ(command(K::replyAll), std::vector<std::string> { "replyAll t-cmd-1" });
    EXPECT_EQ(command(K::forward), std::vector<std::string> { "forward t-cmd-1" });
    // The returned calls are ignored here, because the effect shows in the opened links.
    command(K::unsubscribe);
    EXPECT_EQ(links.opened, std::vector<QUrl> { QUrl(QStringLiteral("https://news.invalid/u")) });
    command(K::listPopover);
    ASSERT_TRUE(pane->popover && pane->popover->isShown());
    EXPECT_TRUE(dynamic_cast<ListsViewController *>(pane->popover->contentViewController()));
    // Sent while the list picker is still open, so the command also has to swap the popover's
    // content for the later picker.
    command(K::readLaterPopover);
    ASSERT_TRUE(pane->popover && pane->popover->isShown());
    EXPECT_TRUE(dynamic_cast<LaterViewController *>(pane->popover->contentViewController()));
    pane->popover->close();

    // The inline draft last: replies get an empty cell, forward nothing.
    pane->draftMessage = readingPaneDraft(QStringLiteral("cmd"));
    // The draft is set directly on the pane, so the table must be reloaded before the draft
    // becomes its last row.
    table()->reloadData();
    QCoreApplication::processEvents();
    EXPECT_EQ(command(K::reply), std::vector<std::string> { "reply empty" });
    EXPECT_TRUE(command(K::forward).empty());

    // Neither payload command does a thing here.
    const QPointer<Popover> before(pane->popover);
    EXPECT_TRUE(command(HotkeyStoreAction::listSelected(std::make_shared<List>(QStringLiteral("Projects")))).empty());
    EXPECT_TRUE(
        command(HotkeyStoreAction::readLaterDateSelected(TimeSource::instance().currentDateTime().addDays(1))).empty());
    // The guarded pointer turns null if its popover is destroyed, so equality shows that the
    // closed popover was neither replaced nor deleted.
    EXPECT_EQ(pane->popover, before);
    EXPECT_FALSE(pane->popover->isShown());
}

// The pane in the main window beside the real thread list.
class PaneKeysTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A failed assertion in SetUp makes the test framework skip the test body, so the key
        // tests do not run against a window without a user or rows.
        ASSERT_TRUE(signIn());
        showMainWindow();
        ASSERT_TRUE(waitFor([&] { return list()->numberOfRows() > 3; }));
        // The first row is selected before the subscription below, so commands caused by that
        // selection are not recorded, and J then has a row to move down to.
        list()->selectRow(0, true);
        run(100ms);
        bag.add(HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { posted.push_back(action.kind()); }));
        paneView()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        bag.dispose();
        // These preferences are shared, so the scheme is put back; otherwise the gmail scheme set
        // by one test could reach the next.
        Preferences::sharedPreferences()->update(
            [](Preferences::Settings &settings) { settings.hotkeyPreference = HotkeyPreference::standard; });
        MainWindowTest::TearDown();
    }
    ThreadsTableView *list() { return main->threadsViewController()->tableView(); }
    QWidget *paneView() { return main->threadDetailViewController()->view(); }

    std::vector<HotkeyStoreAction::Kind> posted;
    CompositeDisposable bag;
};

TEST_F(PaneKeysTest, JAndKMoveTheListsSelectionAndTheFocusAndShiftJFallsThrough)
{
    ASSERT_TRUE(paneView()->hasFocus());
    pressKey(paneView(), Key::j);
    run(50ms);
    EXPECT_EQ(list()->selectedRow(), 1);
    EXPECT_TRUE(list()->hasFocus());

    // Handling J moved the focus to the list, so it must be returned to the pane before K can be
    // tried from there. The selection goes from row 0 to 1 and back to 0.
    paneView()->setFocus(Qt::OtherFocusReason);
    pressKey(paneView(), Key::k);
    run(50ms);
    EXPECT_EQ(list()->selectedRow(), 0);
    EXPECT_TRUE(list()->hasFocus());

    // Shift+J is not the pane's: the main window's shortcuts take it.
    paneView()->setFocus(Qt::OtherFocusReason);
    pressKey(paneView(), Key::j, { KeyModifier::shift });
    run(50ms);
    // Row 0 still selected and the focus still on the pane show that the shifted key was not taken
    // for a plain J.
    EXPECT_EQ(list()->selectedRow(), 0);
    EXPECT_TRUE(paneView()->hasFocus());
}

// The list's table leaves Delete to its parents: handed over from the pane,
// it still goes up from the table, once.
TEST_F(PaneKeysTest, TheDeleteKeyTheTableLeavesGoesOnUpFromTheTableOnce)
{
    using K = HotkeyStoreAction::Kind;
    // Counts key presses and returns false, so the watched widget still receives the event and its
    // normal course is not changed.
    struct Seen : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::KeyPress;
            return false;
        }
    } seen;
    QWidget *above = list()->parentWidget();
    ASSERT_NE(above, nullptr);
    // The filter sits on the table's parent, where the key arrives when the table has ignored it
    // and Qt passes it up.
    above->installEventFilter(&seen);
    pressKey(paneView(), Key::delete_);
    run(50ms);
    above->removeEventFilter(&seen);
    // Zero would mean the key stopped at the table, two that it came up by more than one path. The
    // single delete command checked next rules out a double deletion.
    EXPECT_EQ(seen.presses, 1);
    EXPECT_EQ(posted, std::vector<K> { K::deleteThread });
    EXPECT_TRUE(list()->hasFocus());
}

TEST_F(PaneKeysTest, EachSchemesArchiveKeyReachesTheListAndTheReplyKeyComesBackAsReply)
{
    using K = HotkeyStoreAction::Kind;
    struct Case {
        const char *name;
        HotkeyPreference scheme;
        Hotkey key;
    };
    // Return archives under the standard scheme and E under the gmail one. In both cases the pane
    // hands the key over, so the list ends up with the focus.
    for (const Case &c : { Case { "standard", HotkeyPreference::standard, Hotkey(Key::return_) },
             Case { "gmail", HotkeyPreference::gmail, Hotkey(Key::e) } }) {
        SCOPED_TRACE(c.name);
        Preferences::sharedPreferences()->update(
            [&c](Preferences::Settings &settings) { settings.hotkeyPreference = c.scheme; });
        paneView()->setFocus(Qt::OtherFocusReason);
        posted.clear();
        pressKey(paneView(), c.key.key, c.key.modifiers);
        run(50ms);
        EXPECT_EQ(posted, std::vector<K> { K::archiveThread });
        EXPECT_TRUE(list()->hasFocus());
    }

    // The loop ends with the gmail scheme in force, so the standard one is restored before the
    // reply key is tried.
    Preferences::sharedPreferences()->update(
        [](Preferences::Settings &settings) { settings.hotkeyPreference = HotkeyPreference::standard; });
    paneView()->setFocus(Qt::OtherFocusReason);
    posted.clear();
    pressKey(paneView(), Key::r, { KeyModifier::command });
    run(50ms);
    EXPECT_EQ(posted, std::vector<K> { K::reply });
    // Unlike the archive key, the reply key leaves the focus on the pane.
    EXPECT_TRUE(paneView()->hasFocus());
}

} // namespace
} // namespace orvanta::test
