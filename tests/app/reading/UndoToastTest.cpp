/*
 * Performs thread actions or emits send events against a signed-in main window, steps virtual
 * time, and checks which undo toast appears, what it says, when it goes and what its undo sends to
 * the service. Two toasts are covered: one over the thread list for moves and one over the thread
 * detail view for sent messages. Moves go through the dispatcher and come back as recorded
 * commits; sends enter through the state store or the draft store. The fixture signs in first, and
 * the window must be shown before a test asks it for a toast. The service's demo data and the
 * local cache have to agree on a thread before it is moved.
 */
#include "app/mainwindow/MainWindowFixture.h"

#include "controls/ThreadActionPresentation.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ThreadDetailViewController.h"
#include "threads/ThreadsViewController.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/List.h"

#include "support/DispatchedCommits.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSet>

#include <algorithm>

#include <mutex>

namespace orvanta::test {
namespace {

// Base of the tests below. Tests that need a toast of the main window call showMainWindow() first
// and then saved(), so that the thread pane has settled before threads are placed; the commit-only
// test does without a window.
class UndoToastTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure here keeps googletest from running the test body, which matters because
        // saved() takes the service's first user as given.
        ASSERT_TRUE(signIn());
        // The commit queue takes the dispatcher's commits from the first one.
        CommitStore::instance();
    }

    // The split view shown, once the thread pane's first page of the inbox is
    // in and the store's passes it started are over: their requests would
    // otherwise time out while the tests run virtual seconds.
    void showMainWindow(int width = 1400, int height = 800)
    {
        MainWindowTest::showMainWindow(width, height);
        const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
        ASSERT_TRUE(list);
        // Each poll advances virtual time by one 16 ms step, as the page load depends on it. An
        // empty list makes any_of false, so the wait goes on until a real item has arrived.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            const bool loaded = std::any_of(
                list->begin(), list->end(), [](const ThreadsDataSourceItem &item) { return !item.isPlaceholder(); });
            // Both conditions must hold in the same poll: a loaded page with the store still
            // running is not settled.
            return loaded && !ThreadStore::instance().isRunning();
        })) << "the thread pane did not settle";
    }

    // The next of the demo's threads of the Gmail account, put in the box on
    // both sides: the service knows every thread the tests move.
    Thread saved(const QString &box)
    {
        QJsonObject record;
        {
            // The service's state is shared, so it is read and changed under its mutex. The inner
            // block releases the lock before the cache is written.
            std::lock_guard lock(state->mutex);
            for (auto &[id, thread] : state->users.begin()->second.threads) {
                // Skipping ids in m_used gives each call within a test a different thread, so two
                // calls yield two threads that can be moved independently.
                if (thread.value(QStringLiteral("account")) != QStringLiteral("google") || m_used.contains(id))
                    continue;
                m_used.insert(id);
                // The box is set and the list and date are dropped on the service's own record,
                // and the copy is taken afterwards. Cache and service therefore start from the
                // same placement, whatever the demo data said.
                thread.insert(QStringLiteral("box"), box);
                thread.remove(QStringLiteral("list"));
                thread.remove(QStringLiteral("when"));
                record = thread;
                break;
            }
        }
        // EXPECT rather than ASSERT, because googletest's fatal assertions return without a value
        // and cannot be used in a function that returns a Thread.
        EXPECT_FALSE(record.isEmpty()) << "the demo has no more threads";
        Thread thread(record);
        // The thread pane pages the inbox in from the service as it shows:
        // the thread may be stored already, and is then replaced.
        EXPECT_NE(Cache::sharedInstance().write(thread), Cache::SaveResult::failed);
        return thread;
    }
    UndoPopUpController *threadToast() { return main->undoPopUpController(); }
    UndoPopUpController *sendToast() { return main->threadDetailViewController()->undoPopUpController(); }
    // A toast that is on its way out counts as not shown. Tests that need it to be gone altogether
    // check popover()->isShown() instead, after running time for the closing.
    static bool shown(UndoPopUpController *toast)
    {
        return toast->popover() && toast->popover()->isShown() && !toast->popover()->isClosing();
    }
    // The toast's frame in the container's coordinates.
    static QRect frameInContainer(UndoPopUpController *toast)
    {
        QWidget *container = toast->containerView();
        // The popover's frame is taken as window coordinates. The mapping is a pure shift, so the
        // size carries over unchanged.
        return QRect(container->mapFrom(container->window(), toast->popover()->frame().topLeft()),
            toast->popover()->frame().size());
    }
    bool serviceSaw(const std::function<bool(const HttpRequest &)> &match)
    {
        // Searches the whole request history, so a predicate must be narrow enough not to match a
        // request sent before the step under test.
        for (const HttpRequest &request : service.requests()) {
            if (match(request))
                return true;
        }
        return false;
    }
    // Runs virtual time until the service has had such a request.
    bool waitForRequest(const std::function<bool(const HttpRequest &)> &match)
    {
        // At most 400 steps of 50 ms, which is 20 virtual seconds. The waitFor with a condition
        // that cannot hold spends its 5 ms each time, giving pending work a chance between the
        // steps.
        for (int step = 0; step < 400; ++step) {
            if (serviceSaw(match))
                return true;
            run(50ms);
            waitFor([] { return false; }, 5ms);
        }
        // The last step may have delivered the request after its own check, hence one more look.
        return serviceSaw(match);
    }
    // Without cancelBy the optional is empty. That differs from passing QDateTime(), which fills
    // the optional with an invalid date; the closing test covers both.
    static std::shared_ptr<Message> sentMessage(
        const QString &id, QStringList to, std::optional<QDateTime> cancelBy = std::nullopt)
    {
        auto message = std::make_shared<Message>();
        message->id = id;
        message->to = std::move(to);
        message->cancelBy = std::move(cancelBy);
        message->sent = true;
        return message;
    }
    // Cancel times are built from TimeSource so that they lie on the same clock that run()
    // advances.
    QDateTime now() const { return TimeSource::instance().currentDateTime(); }

    // Collects commits as they are dispatched. Tests clear it right before the step they examine,
    // so that sizes and front() refer to that step alone.
    DispatchedCommits recorder;
    // Ids already handed out by saved(). It starts empty for each test, since googletest builds a
    // new fixture object every time.
    QSet<QString> m_used;
};

TEST_F(UndoToastTest, PerformingAnActionAnnouncesItsMoveInTheThreadsAccount)
{
    const Thread thread = saved(QStringLiteral("inbox"));
    auto list = std::make_shared<List>(QStringLiteral("Work"));
    const QDateTime later = now().addDays(1);
    // A null description means the action must dispatch no commit. A description with a null
    // identifier marks the move to a list, whose identifier contains list->id() and is checked by
    // its ending. Read Later appears three times: with a date, without one, and with an invalid
    // one, which counts as none.
    const struct {
        ThreadAction action;
        std::optional<QDateTime> date;
        std::shared_ptr<List> list;
        const char *identifier; // none: nothing announced
        const char *description;
    } cases[] = {
        { ThreadAction::inbox, {}, nullptr, "move-inbox-google-to-inbox-google", "Moved to Inbox" },
        { ThreadAction::archive, {}, nullptr, "move-inbox-google-to-archive-google", "Moved to Archive" },
        { ThreadAction::delete_, {}, nullptr, "move-inbox-google-to-trash-google", "Moved to Trash" },
        { ThreadAction::markAsSpam, {}, nullptr, "move-inbox-google-to-spam-google", "Moved to Spam" },
        { ThreadAction::list, {}, list, nullptr, "Moved to Work" },
        { ThreadAction::readLater, later, nullptr, "move-inbox-google-to-later", "Moved to Read Later" },
        { ThreadAction::list, {}, nullptr, nullptr, nullptr },
        { ThreadAction::readLater, {}, nullptr, nullptr, nullptr },
        { ThreadAction::readLater, QDateTime(), nullptr, nullptr, nullptr },
        { ThreadAction::star, {}, nullptr, nullptr, nullptr },
        { ThreadAction::markAsUnread, {}, nullptr, nullptr, nullptr },
        { ThreadAction::unsubscribe, {}, nullptr, nullptr, nullptr },
        { ThreadAction::compose, {}, nullptr, nullptr, nullptr },
        { ThreadAction::none, {}, nullptr, nullptr, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        recorder.clear();
        // The thread is const and still says inbox, so each case's identifier starts at the inbox
        // even though earlier cases have already moved it.
        ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), c.action, thread, c.date, c.list);
        const std::vector<Commit> commits = recorder.commits();
        if (!c.description) {
            EXPECT_TRUE(commits.empty());
            continue;
        }
        // Fatal, because the lines below index the first commit.
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].descriptionString, QString::fromLatin1(c.description));
        EXPECT_EQ(commits[0].accountId, QStringLiteral("google"));
        EXPECT_EQ(commits[0].resourceId, thread.id);
        EXPECT_TRUE(commits[0].canUndo);
        if (c.identifier)
            EXPECT_EQ(commits[0].identifier, QString::fromLatin1(c.identifier));
        else
            EXPECT_TRUE(
                commits[0].identifier.endsWith(QStringLiteral("-to-list-") + list->id() + QStringLiteral("-google")))
                << commits[0].identifier.toStdString();
    }

    // A thread without an account moves in the boxes of no particular one.
    Thread orphan = thread;
    orphan.accountId.clear();
    recorder.clear();
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, orphan);
    ASSERT_EQ(recorder.commits().size(), 1u);
    // endsWith also rules out an account suffix: an identifier ending in "-to-archive-google"
    // would not match.
    EXPECT_TRUE(recorder.commits()[0].identifier.endsWith(QStringLiteral("-to-archive")))
        << recorder.commits()[0].identifier.toStdString();
    // The moves' usage events go out while the user is still signed in.
    EXPECT_TRUE(waitForAnalyticsIdle());
}

TEST_F(UndoToastTest, AMoveIsReportedOverTheThreadListAQuarterSecondLaterAndUndoneThroughTheService)
{
    showMainWindow();
    ASSERT_TRUE(threadToast());
    EXPECT_EQ(threadToast()->undoType(), UndoType::threadAction);
    EXPECT_EQ(threadToast()->containerView(), main->threadsViewController()->view());
    EXPECT_FALSE(threadToast()->popover()->isTrackingCloseEvents());

    const Thread thread = saved(QStringLiteral("inbox"));
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, thread);
    // The two checks bracket the quarter-second delay: hidden 200 ms after the move, shown at 300
    // ms.
    run(200ms);
    EXPECT_FALSE(shown(threadToast()));
    run(100ms);
    ASSERT_TRUE(shown(threadToast()));
    EXPECT_EQ(threadToast()->messageLabel()->text(), QStringLiteral("Moved to Archive"));
    // A QLabel left at its default format guesses whether text is rich text, so the plain format
    // is pinned down.
    EXPECT_EQ(threadToast()->messageLabel()->textFormat(), Qt::PlainText);

    // Centred over the list, its bottom edge 50 above the list's.
    const QRect frame = frameInContainer(threadToast());
    QWidget *list = threadToast()->containerView();
    // QRect::bottom() is the last row inside the rectangle, one less than the edge. With a list
    // 800 high the edge is at 750 and bottom() is 749.
    EXPECT_EQ(frame.bottom() + 1, list->height() - 50);
    // Integer centres can differ by one when one width is odd and the other even.
    EXPECT_LE(std::abs(frame.center().x() - list->rect().center().x()), 1);
    EXPECT_GT(frame.width(), threadToast()->messageLabel()->width());

    // Undo sends the reversal: the thread goes back to the inbox.
    recorder.clear();
    click(threadToast()->undoButton());
    // Leaves time for the closing to finish, so that isShown() rather than shown() can be checked.
    run(400ms);
    EXPECT_FALSE(threadToast()->popover()->isShown());
    ASSERT_TRUE(waitFor([&] { return !recorder.commits().empty(); }));
    const Commit reversal = recorder.commits().front();
    EXPECT_FALSE(reversal.descriptionString);
    EXPECT_FALSE(reversal.canUndo);
    // A batch request wraps its parts: each entry has a url and a base64 body holding JSON.
    // Requiring the inbox as box keeps a request that moves the thread elsewhere, such as the
    // archive move, from passing as the reversal. A body that does not parse gives an empty object
    // and no match.
    EXPECT_TRUE(waitForRequest([&](const HttpRequest &request) {
        if (!request.path.endsWith(QStringLiteral("/v2/batch")))
            return false;
        for (const QJsonValue &entry : request.json.toObject().value(QStringLiteral("requests")).toArray()) {
            const QJsonObject part = entry.toObject();
            const QJsonObject body = QJsonDocument::fromJson(
                QByteArray::fromBase64(part.value(QStringLiteral("body")).toString().toLatin1()))
                                         .object();
            if (part.value(QStringLiteral("url")).toString().endsWith(QStringLiteral("/v2/threads/") + thread.id)
                && body.value(QStringLiteral("box")) == QStringLiteral("inbox"))
                return true;
        }
        return false;
    })) << "no reversal reached v2/batch";
    // The reversal itself has no description: no toast of its own.
    run(1000ms);
    EXPECT_FALSE(threadToast()->popover()->isShown());
}

TEST_F(UndoToastTest, OfQuickChangesOnlyTheLastIsReportedAndOneWithoutDescriptionHidesTheMove)
{
    showMainWindow();
    const Thread first = saved(QStringLiteral("inbox"));
    const Thread second = saved(QStringLiteral("inbox"));

    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, first);
    // Shorter than the 250 ms delay, so the second move arrives before the first has been
    // reported.
    run(100ms);
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::delete_, second);
    run(300ms);
    ASSERT_TRUE(shown(threadToast()));
    EXPECT_EQ(threadToast()->text(), QStringLiteral("Moved to Trash"));
    // Closes at once, so that the check after the star toggle cannot be satisfied or spoiled by
    // this earlier toast.
    threadToast()->popover()->closeNow();

    // A star toggle right after a move: the last change has no description.
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, second);
    run(100ms);
    // By the end of the next run both changes are well past the delay, so a toast still pending
    // for the archive move would have appeared.
    MailDispatcher::sharedInstance().handleStar(first, true);
    run(1000ms);
    EXPECT_FALSE(threadToast()->popover()->isShown());
}

// Timeline: the first move at 0 s is reported at 0.25 s and alone would be gone by 5.25 s. The
// second, made at 3 s, is reported at 3.25 s and moves the close to about 8.25 s. The checks fall
// on either side, at 7.9 s and 8.7 s.
TEST_F(UndoToastTest, ASecondReportKeepsTheToastFiveSecondsLonger)
{
    showMainWindow();
    const Thread first = saved(QStringLiteral("inbox"));
    const Thread second = saved(QStringLiteral("inbox"));
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, first);
    run(3000ms);
    ASSERT_TRUE(shown(threadToast()));
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, second);
    run(4900ms); // 5.25 s after the first report
    EXPECT_TRUE(shown(threadToast()));
    run(800ms); // 5.5 s after the second
    EXPECT_FALSE(threadToast()->popover()->isShown());
}

TEST_F(UndoToastTest, UndoTakesBackTheReportedMoveAfterATabSwitch)
{
    showMainWindow();
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(0) });
    // An earlier move out of the archive, which the archive tab would undo.
    const Thread filed = saved(QStringLiteral("archive"));
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::inbox, filed);
    const Thread thread = saved(QStringLiteral("inbox"));
    // Within the delay, so of the two moves just the later one is announced, while both are in the
    // recorder.
    run(100ms);
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, thread);
    run(300ms);
    ASSERT_TRUE(shown(threadToast()));
    ASSERT_EQ(threadToast()->text(), QStringLiteral("Moved to Archive"));
    // The last recorded commit is the announced one. It is copied before the recorder is cleared,
    // to compare its id with the reversal's.
    const Commit announced = recorder.commits().back();

    // The toast stays up across the switch. Undo must follow the commit it announced and not the
    // tab now selected.
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::archive() });
    recorder.clear();
    click(threadToast()->undoButton());
    ASSERT_TRUE(waitFor([&] { return !recorder.commits().empty(); }));
    // Gives a second, unwanted reversal time to show up before the count is taken.
    run(100ms);
    const std::vector<Commit> reversals = recorder.commits();
    ASSERT_EQ(reversals.size(), 1u);
    EXPECT_EQ(reversals[0].id, announced.id);
    ASSERT_TRUE(reversals[0].params);
    // Tells the two moves apart: taking back the announced one returns its thread to the inbox,
    // whereas taking back the earlier one would name the archive.
    EXPECT_EQ(reversals[0].params->value(QStringLiteral("box")), QJsonValue(QStringLiteral("inbox")));
}

TEST_F(UndoToastTest, ASentMessageNamesItsRecipients)
{
    // The label is compared with the complete sentence, so the pane must be wide enough for the
    // longest case to fit without being shortened.
    showMainWindow(1800);
    ASSERT_TRUE(sendToast());
    EXPECT_EQ(sendToast()->undoType(), UndoType::send);
    EXPECT_EQ(sendToast()->containerView(), main->threadDetailViewController()->view());
    // Recipients are taken in the order to, cc, bcc. Up to two are named, by display name or else
    // by address, and the rest are counted: one in to, two in cc and one in bcc would make "2
    // others". With no recipient the name is empty, which leaves two spaces in the sentence.
    const struct {
        QStringList to;
        QStringList cc;
        QStringList bcc;
        const char *text;
    } cases[] = {
        { {}, {}, {}, "Your message to  has been sent!" },
        { { "\"Ann Lee\" <ann@example.invalid>" }, {}, {}, "Your message to Ann Lee has been sent!" },
        { { "bob@example.invalid" }, {}, {}, "Your message to bob@example.invalid has been sent!" },
        { { "Ann <ann@example.invalid>" }, {}, { "Bob <bob@example.invalid>" },
            "Your message to Ann & Bob has been sent!" },
        { { "Ann <a@example.invalid>" }, { "Bob <b@example.invalid>", "Cid <c@example.invalid>" }, {},
            "Your message to Ann, Bob & 1 other has been sent!" },
        { { "Ann <a@example.invalid>", "Bob <b@example.invalid>" }, { "Cid <c@example.invalid>" },
            { "Dan <d@example.invalid>" }, "Your message to Ann, Bob & 2 others has been sent!" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto message = sentMessage(QStringLiteral("m1"), c.to);
        message->cc = c.cc;
        message->bcc = c.bcc;
        // Each event replaces the text of the toast already on screen; no close is needed between
        // cases, and 50 ms suffice because sends are not held back as moves are.
        StateStore::sharedInstance().emit(StateStoreAction::UndoShow { message });
        run(50ms);
        EXPECT_TRUE(shown(sendToast()));
        EXPECT_EQ(sendToast()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(sendToast()->messageLabel()->text(), QString::fromUtf8(c.text));
    }
    // No close by time without cancelBy.
    run(10000ms);
    // Ten seconds is twice the time after which a toast for a move closes.
    EXPECT_TRUE(shown(sendToast()));

    // The draft store's sent event reports its message too.
    Message message = *sentMessage(QStringLiteral("m2"), { "Eve <eve@example.invalid>" });
    Draft draft;
    draft.id = QStringLiteral("m2");
    DraftStore::sharedInstance().emit(
        DraftStore::StoreAction::completed(DraftStoreAction::sent(draft, message, false)));
    run(50ms);
    EXPECT_EQ(sendToast()->text(), QStringLiteral("Your message to Eve has been sent!"));
    ASSERT_TRUE(sendToast()->message());
    EXPECT_EQ(sendToast()->message()->id, QStringLiteral("m2"));
    // A failed cancel is the library's to report.
    DraftStore::sharedInstance().emit(DraftStore::StoreAction::completed(
        DraftStoreAction::undoSendFailed(message, Error(ErrorCategory::Permanent, QStringLiteral("refused")))));
    // The toast from the sent event must still be up: the failure neither closes nor replaces it.
    run(50ms);
    EXPECT_TRUE(shown(sendToast()));
}

TEST_F(UndoToastTest, TheSendToastClosesWhenItsTimeToCancelRunsOut)
{
    showMainWindow();
    // In the past: closed on the next turn, the message let go.
    StateStore::sharedInstance().emit(
        StateStoreAction::UndoShow { sentMessage(QStringLiteral("m1"), {}, now().addSecs(-30)) });
    run(50ms);
    EXPECT_FALSE(shown(sendToast()));
    EXPECT_FALSE(sendToast()->message());

    // Ahead: shown until then.
    StateStore::sharedInstance().emit(
        StateStoreAction::UndoShow { sentMessage(QStringLiteral("m2"), {}, now().addSecs(10)) });
    // The cancel time is 10 s ahead: the toast is checked at 9.9 s and again at 10.1 s.
    run(9900ms);
    EXPECT_TRUE(shown(sendToast()));
    run(200ms);
    EXPECT_FALSE(shown(sendToast()));
    EXPECT_FALSE(sendToast()->message());

    // Two sends in a row: the first one's time does not close the second.
    StateStore::sharedInstance().emit(
        StateStoreAction::UndoShow { sentMessage(QStringLiteral("m3"), {}, now().addSecs(5)) });
    run(1000ms);
    StateStore::sharedInstance().emit(
        StateStoreAction::UndoShow { sentMessage(QStringLiteral("m4"), {}, now().addSecs(20)) });
    // Now 6 s after m3 was shown, past its 5 s. The toast must be m4's, whose own time runs out at
    // 21 s on the same count.
    run(5000ms);
    EXPECT_TRUE(shown(sendToast()));
    ASSERT_TRUE(sendToast()->message());
    EXPECT_EQ(sendToast()->message()->id, QStringLiteral("m4"));

    // Selecting a thread closes it and keeps the message until its time.
    StateStore::sharedInstance().emit(
        StateStoreAction::ThreadSelected { storedThread("t1", "google", "inbox"), nullptr });
    // Closing and forgetting are separate: the toast is gone at 6.4 s while m4 is still held, and
    // the 15 s run below reaches 21.4 s, just past its cancel time.
    run(400ms);
    EXPECT_FALSE(sendToast()->popover()->isShown());
    ASSERT_TRUE(sendToast()->message());
    run(15000ms);
    EXPECT_FALSE(sendToast()->message());

    // Decades ahead, or no valid date: kept as if it had none.
    for (const QDateTime &cancelBy : { now().addYears(40), QDateTime() }) {
        StateStore::sharedInstance().emit(
            StateStoreAction::UndoShow { sentMessage(QStringLiteral("m5"), {}, cancelBy) });
        run(3000ms);
        EXPECT_TRUE(shown(sendToast()));
        EXPECT_TRUE(sendToast()->message());
    }
}

TEST_F(UndoToastTest, UndoOfASendAsksTheServiceToCancelIt)
{
    showMainWindow();
    // The service holds the draft being sent.
    {
        std::lock_guard lock(state->mutex);
        ASSERT_EQ(state->users.size(), 1u);
        // The draft's id equals the id of the message shown below, which is what ties the toast's
        // undo to the cancelSend path.
        state->users.begin()->second.drafts[QStringLiteral("d42")] = QJsonObject { { "id", "d42" },
            { "account", "google" }, { "send", true }, { "updated", "2026-12-01T12:00:00.000Z" } };
    }
    StateStore::sharedInstance().emit(StateStoreAction::UndoShow {
        sentMessage(QStringLiteral("d42"), { "Ann <a@example.invalid>", "Bob <b@example.invalid>" }) });
    run(50ms);
    ASSERT_TRUE(shown(sendToast()));
    const auto cancelled = [](const HttpRequest &request) {
        return request.method == "POST" && request.path.endsWith(QStringLiteral("/v1/drafts/d42/cancelSend"));
    };
    click(sendToast()->undoButton());
    EXPECT_TRUE(waitForRequest(cancelled));
    run(400ms);
    EXPECT_FALSE(sendToast()->popover()->isShown());
    // A second press runs the same undo again.
    const auto count = [&] {
        // Held in a local so that begin and end belong to the same container.
        const std::vector<HttpRequest> requests = service.requests();
        return std::count_if(requests.begin(), requests.end(), cancelled);
    };
    // Called directly, since the toast is closed by now and its button can't be clicked. The
    // history still contains the first cancellation, hence the expected count of two.
    sendToast()->undoButtonPressed();
    EXPECT_TRUE(waitFor([&] { return count() == 2; }));
}

TEST_F(UndoToastTest, HostileRecipientsStayOnOneLineOfPlainText)
{
    showMainWindow(1800);
    // In order: markup in a name, a right-to-left override, an emoji sequence with a zero-width
    // joiner, a name of 100000 characters, an empty recipient and a name with a line break. The
    // 5000 plain addresses added next bring the total to 5006.
    QStringList hostile { QStringLiteral("<b>Bold</b> <bold@example.invalid>"),
        QString::fromUtf16(u"\u202Eevil\u202C <rtl@example.invalid>"),
        QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB Dev <dev@example.invalid>"),
        QString(100000, QChar(u'x')) + QStringLiteral(" <long@example.invalid>"), QString(),
        QStringLiteral("Line\nBreak <lb@example.invalid>") };
    for (int i = 0; i < 5000; ++i)
        hostile << QStringLiteral("r%1@example.invalid").arg(i);
    for (int first = 0; first < 6; ++first) {
        SCOPED_TRACE(first);
        // Dropping the first entries brings each of the six odd recipients to the front in turn,
        // where it is one of those named.
        QStringList to = hostile.mid(first);
        StateStore::sharedInstance().emit(StateStoreAction::UndoShow { sentMessage(QStringLiteral("m1"), to) });
        run(50ms);
        ASSERT_TRUE(shown(sendToast()));
        const QString line = sendToast()->messageLabel()->text();
        EXPECT_FALSE(line.contains(QChar(u'\n')));
        EXPECT_FALSE(line.contains(QChar(0x202E)));
        // The opening words may give way to shortening, but then an ellipsis (U+2026) must show
        // it. The ending has to survive in either case.
        EXPECT_TRUE(line.startsWith(QStringLiteral("Your message to ")) || line.contains(QChar(0x2026)));
        EXPECT_TRUE(line.endsWith(QStringLiteral(" has been sent!"))) << line.toStdString();
        EXPECT_EQ(sendToast()->messageLabel()->textFormat(), Qt::PlainText);
        // Measures the text itself as well as the label, since a label can be narrower than the
        // text it holds.
        EXPECT_LE(sendToast()->messageLabel()->fontMetrics().horizontalAdvance(line),
            sendToast()->containerView()->width() - 40);
        EXPECT_LE(sendToast()->messageLabel()->width(), sendToast()->containerView()->width() - 40);
    }
    // Refers to the last round: mid(5) leaves 5001 recipients, two are named and 4999 remain.
    // text() is used because the label's line may be shortened.
    EXPECT_TRUE(sendToast()->text().contains(QStringLiteral("& 4999 others")));
}

TEST_F(UndoToastTest, AToastOverAViewOutsideAnyWindowShowsNothingAndEitherSideMayGoFirst)
{
    auto *toast = new UndoPopUpController(*stores);
    QWidget container;
    container.resize(400, 300);
    toast->configure(UndoType::threadAction, &container);
    toast->show(QStringLiteral("Moved to Archive"), true, [] {});
    // The label is filled even though the popover stays hidden.
    EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("Moved to Archive"));
    EXPECT_FALSE(toast->popover()->isShown());
    toast->undoButtonPressed(); // nothing to close, nothing breaks

    // The creator lets it go: its window controller goes with it.
    QPointer<PopoverWindowController> popover = toast->popover();
    // A QPointer becomes null when its object is destroyed, which makes the deletion observable.
    // Deleting the toast before the container leaves scope also means the container has no toast
    // left to take down.
    delete toast;
    EXPECT_FALSE(popover);

    // The container goes: the toast goes with its window controller.
    auto *other = new QWidget;
    // Held in a QPointer because deleting the container destroys the toast as well; deleting it
    // here too would be a double delete.
    QPointer<UndoPopUpController> second = new UndoPopUpController(*stores);
    second->configure(UndoType::send, other);
    delete other;
    EXPECT_FALSE(second);
    // Its subscriptions went too.
    StateStore::sharedInstance().emit(StateStoreAction::UndoShow { sentMessage(QStringLiteral("m1"), {}) });
}

} // namespace
} // namespace orvanta::test
