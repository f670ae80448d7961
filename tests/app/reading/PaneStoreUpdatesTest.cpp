// The reading pane following the library's stores: newer copies of the shown
// thread and its star, the adoption of a just-sent new conversation's
// thread, late unsubscribe links, and the inline draft's life through the
// draft store's events, down to an undone send against the service double.
#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "kit/LayoutConstant.h"
#include "kit/PopoverWindowController.h"
#include "kit/SegmentedControl.h"
#include "popovers/ThreadActionButton.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/StateStore.h"

#include "Base/Network/APIError.h"
#include "Drafts/DraftStoreAction.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Stores/MailSource.h"
#include "Mail/Stores/MessageStoreAction.h"
#include "Mail/Stores/ThreadStore.h"

#include "app/reading/ReadingPaneRoad.h"
#include "support/LogCapture.h"

#include <QScrollBar>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using ThreadEvent = ThreadStore::StoreAction;
using MessageEvent = MessageStore::StoreAction;
using DraftEvent = DraftStore::StoreAction;

// Each test puts the pane into a known state, sends events through the real store singletons, lets
// the event loop run and then reads the pane's own members and widgets. Two recorders carry most
// of the negative checks: `road()->configured`, the threads the pane was configured with, and the
// row height queries, which stand for table reloads. Both accumulate, so a test clears them right
// before the step it wants to measure; an expected count covers everything since the last clear.
class PaneStoreUpdatesTest : public ReadingPaneRoadTest {
protected:
    // A thread shown with its messages as loaded.
    Thread showUpdated(const QString &id, const std::vector<bool> &read)
    {
        // The thread is written to the cache before it is shown, so a later configuration by the
        // pane can find it there. The check is an `EXPECT` because a fatal gtest assertion cannot
        // be used in a function that returns a value. The recorder is cleared last, which leaves
        // the tests to count their own configurations and not the one made here.
        const Thread thread = roadThread(id, read);
        EXPECT_NE(Cache::sharedInstance().write(thread), Cache::SaveResult::failed);
        pane->showMessages(loaded(thread), thread);
        run(100ms);
        road()->configured.clear();
        return thread;
    }
    // The same thread, its last message's date moved by seconds.
    static Thread copyOf(const Thread &thread, qint64 seconds)
    {
        // Negative seconds give an older copy. Id, messages and subject stay as they were, so the
        // date is the one difference a handler can act on.
        Thread copy = thread;
        copy.internalDate = thread.internalDate.addSecs(seconds);
        return copy;
    }
    // Passing `std::nullopt` as the thread makes the draft of a new conversation; a thread id
    // makes it a reply in that thread. The id is what the tests match against later events.
    static Draft updatesDraft(const QString &id, const std::optional<QString> &threadId)
    {
        Draft draft;
        draft.id = id;
        draft.threadId = threadId;
        draft.accountId = QStringLiteral("google");
        draft.to = { QStringLiteral("Kira Novak <kira@example.invalid>") };
        draft.subject = QStringLiteral("Re: Entrance plans");
        return draft;
    }
    // `smtpId` is left unset here. A test that depends on it, such as the one for a just-sent
    // conversation, has to set it on the returned message.
    static Message sentUpdatesMessage(const QString &id, const QString &threadId, const QString &subject = {})
    {
        Message message;
        message.id = id;
        message.threadId = threadId;
        message.accountId = QStringLiteral("google");
        message.sent = true;
        message.from = QStringLiteral("Dana Demo <dana.demo@gmail.invalid>");
        message.to = { QStringLiteral("Kira Novak <kira@example.invalid>") };
        message.subject = subject;
        message.body = QStringLiteral("<p>Sent</p>");
        return message;
    }
    // The draft store's event, delivered to the pane on the main thread.
    void deliver(const DraftEvent &event)
    {
        // The wait after the emit lets work queued by the handlers run, so callers can check the
        // pane straight after this call. Longer effects, such as a thread's messages loading or
        // the table scrolling, need a further `run` in the test.
        DraftStore::sharedInstance().emit(event);
        run(50ms);
    }
    // How often the table was reloaded since the counts were cleared: each
    // reload asks the first row's height once.
    int reloadsOfFirstRow()
    {
        // A missing entry for row 0 means its height was never asked, which counts as no reload.
        // The measure needs a table with at least one row: an emptied table asks for no heights
        // and also gives 0.
        const std::map<int, int> reloads = road()->reloadQueries();
        const auto first = reloads.find(0);
        return first == reloads.end() ? 0 : first->second;
    }
    // The thread's messages as a sync pass resolves them, stored nowhere.
    static QList<Message> syncedMessages(const Thread &thread)
    {
        // The ids are taken from the thread's own summaries, so the messages match what the thread
        // lists: a thread made with two read flags gives two messages. The result is meant to be
        // passed to `batchSave` together with its thread.
        QList<Message> messages;
        for (const ThreadMessage &summary : thread.messages) {
            Message message;
            message.id = summary.id;
            message.threadId = thread.id;
            message.accountId = thread.accountId;
            message.date = summary.internalDate;
            message.from = QStringLiteral("Kira Novak <kira@example.invalid>");
            message.subject = thread.subject;
            message.body = QStringLiteral("<p>Synced</p>");
            messages.append(message);
        }
        return messages;
    }
    // Either of the two empty states will do, since which one is up depends on the inbox check.
    // `isVisible` also needs every parent widget to be shown, so a pane that is itself hidden
    // would count as not showing one.
    bool paneShowsAnEmptyState()
    {
        return pane->noSelectionLabel()->isVisible() || pane->inboxZeroContainerView()->isVisible();
    }
    // The counter is shared with the subscriber by value, so it stays alive as long as the
    // subscription does. The caller holds the returned `Disposable` in a named local for the whole
    // test.
    Disposable countFocusRequests(std::shared_ptr<int> count)
    {
        return StateStore::sharedInstance().subscribe([count](const StateStoreAction &action) {
            if (action.kind() == StateStoreAction::Kind::focusThreadsTable)
                ++*count;
        });
    }
};

TEST_F(PaneStoreUpdatesTest, NewerCopiesOfTheShownThreadShowAgainAndItsStarFollows)
{
    // The second message is unread and neither carries a star that the test relies on being set;
    // the star part below first checks that the button is off.
    const Thread thread = showUpdated(QStringLiteral("updated-thread"), { true, false });
    const Thread other = roadThread(QStringLiteral("other-thread"), { true });
    Thread invalid = thread;
    invalid.internalDate = QDateTime();
    // One event per way the thread store can speak. Of these, a single copy of the shown thread
    // with a strictly later date leads to a configuration: 60 seconds later gives 1, the same date
    // or 60 seconds earlier gives 0. The newer copy inside a batch also gives 0, so the kind of
    // event matters as well as its date.
    const struct {
        const char *name;
        ThreadEvent event;
        size_t configurations;
    } cases[] = {
        { "a newer copy", ThreadEvent::single(copyOf(thread, 60)), 1 },
        { "an equal copy", ThreadEvent::single(thread), 0 },
        { "an older copy", ThreadEvent::single(copyOf(thread, -60)), 0 },
        { "a copy without a valid date", ThreadEvent::single(invalid), 0 },
        { "another thread, newer", ThreadEvent::single(copyOf(other, 3600)), 0 },
        { "a batch with a newer copy", ThreadEvent::batch({ copyOf(thread, 60) }), 0 },
        { "a deletion", ThreadEvent::deleted(thread), 0 },
        { "the store cleared", ThreadEvent::completed(ThreadStoreAction::cleared), 0 },
        { "a sync's end", ThreadEvent::completed(ThreadStoreAction::syncFinished), 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        road()->configured.clear();
        ThreadStore::instance().emit(c.event);
        // Long enough to outlast the pause before a selection is configured. With a shorter wait
        // the first case would find nothing yet, and its configuration would be counted in the
        // next one.
        run(200ms);
        EXPECT_EQ(road()->configured.size(), c.configurations);
        // The shown copy is not replaced by the handler.
        EXPECT_EQ(pane->thread()->internalDate, thread.internalDate);
    }

    // Two newer copies within the selection's pause: one configuration.
    road()->configured.clear();
    ThreadStore::instance().emit(ThreadEvent::single(copyOf(thread, 60)));
    // Shorter than the selection's pause, so the second copy arrives while the first is still
    // waiting. If this grew beyond the pause, two configurations would be recorded.
    run(20ms);
    ThreadStore::instance().emit(ThreadEvent::single(copyOf(thread, 120)));
    run(200ms);
    ASSERT_EQ(road()->configured.size(), 1u);
    EXPECT_EQ(road()->configured[0].threadId, thread.id);

    // A star set elsewhere, taken off again; another thread's changes none.
    Thread starred = thread;
    // The star sits on a message, not on the thread; `starred()` derives the thread's state from
    // its messages, and the next line confirms that one is enough.
    starred.messages[1].starred = true;
    ASSERT_TRUE(starred.starred());
    EXPECT_FALSE(pane->starButton()->isSelected());
    ThreadStore::instance().emit(ThreadEvent::updated(thread, starred));
    run(50ms);
    EXPECT_TRUE(pane->starButton()->isSelected());
    // The shown thread's star is on at this point, so the other thread's change carries an
    // unstarred message: a handler that ignored the thread's id would switch the button off and be
    // noticed.
    Thread otherStarred = other;
    otherStarred.messages[0].starred = false;
    ThreadStore::instance().emit(ThreadEvent::updated(other, otherStarred));
    run(50ms);
    EXPECT_TRUE(pane->starButton()->isSelected());
    ThreadStore::instance().emit(ThreadEvent::updated(starred, thread));
    run(50ms);
    EXPECT_FALSE(pane->starButton()->isSelected());
    // Still the one configuration from the two newer copies above, as nothing was cleared since.
    // The three star changes moved the button without showing the thread again.
    EXPECT_TRUE(road()->configured.size() == 1u);
}

TEST_F(PaneStoreUpdatesTest, AThreadSelectedBeforeItsMessagesAreStoredShowsThemOnceTheSyncStoresThem)
{
    // The first sync lists the thread before its messages are stored, and
    // the mailbox has no copy to read yet: the load brings nothing.
    const Thread thread = roadThread(QStringLiteral("syncing-thread"), { true, false });
    // Unlike in the other tests, neither thread is written to the cache here, and the pane is
    // given the thread through `configure` instead of ready messages. The load therefore really
    // has nothing to find.
    const Thread other = roadThread(QStringLiteral("other-syncing-thread"), { true });
    ASSERT_TRUE(pane->noSelectionLabel()->isVisible());
    pane->configure(thread);
    run(400ms);
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_TRUE(paneShowsAnEmptyState()) << "the pane is blank";

    // The pass saves through the provider, which announces each thread.
    const std::shared_ptr<MailSource> provider = MessageStore::instance().provider(thread.accountId);
    ASSERT_TRUE(provider);
    // Saves that must not wake the waiting pane. A resolution is a list of threads and a list of
    // messages: the first case names the right thread but has no messages, the second has messages
    // but for another thread.
    const struct {
        const char *name;
        MailSource::Resolution resolution;
    } unasked[] = {
        { "the thread without its messages", { { thread }, {} } },
        { "another thread with its messages", { { other }, syncedMessages(other) } },
    };
    for (const auto &c : unasked) {
        SCOPED_TRACE(c.name);
        road()->configured.clear();
        provider->batchSave(c.resolution);
        run(400ms);
        EXPECT_TRUE(road()->configured.empty());
        EXPECT_TRUE(pane->messages.empty());
        EXPECT_TRUE(paneShowsAnEmptyState());
    }

    // The inbox check and the first sync's end show an empty state
    // meanwhile; the selection stays.
    pane->configureWithIsInboxZero(false);
    run(600ms);
    EXPECT_TRUE(paneShowsAnEmptyState());

    // Its messages stored: they show without another selection, though
    // the sync keeps saving the thread while they load.
    road()->configured.clear();
    // Eight saves, 100 ms apart, keep announcing the thread for about 800 ms while its messages
    // load. The single configuration expected afterwards shows that repeated announcements neither
    // start the load again nor keep pushing it back.
    for (int pass = 0; pass < 8; ++pass) {
        provider->batchSave({ { thread }, syncedMessages(thread) });
        run(100ms);
    }
    ASSERT_EQ(road()->configured.size(), 1u);
    ASSERT_TRUE(pane->thread());
    EXPECT_EQ(pane->thread()->id, thread.id);
    // Two messages and two rows, one for each of the read flags the thread was made with; no draft
    // row is involved.
    EXPECT_EQ(pane->messages.size(), 2u);
    EXPECT_EQ(table()->numberOfRows(), 2);
    EXPECT_FALSE(paneShowsAnEmptyState());
    // Shown, the same copy again asks for nothing.
    road()->configured.clear();
    // Once the messages are shown the pane no longer waits for this thread, and a copy with the
    // same date is not newer, so neither reason for a configuration applies.
    provider->batchSave({ { thread }, syncedMessages(thread) });
    run(400ms);
    EXPECT_TRUE(road()->configured.empty());

    // A selection emptied is not taken up again.
    pane->configureWithIsInboxZero(false);
    // This thread is selected while its messages are not stored, which is the same waiting state
    // as above. The empty selection that follows has to end that wait, or the save would bring the
    // thread back into a pane the user has left.
    const Thread dropped = roadThread(QStringLiteral("dropped-thread"), { false });
    pane->configure(dropped);
    run(400ms);
    StateStore::sharedInstance().emit(StateStoreAction::ThreadsSelected { {} });
    // Cleared after the selection and its emptying, so that what is counted from here comes from
    // the save alone.
    road()->configured.clear();
    provider->batchSave({ { dropped }, syncedMessages(dropped) });
    run(600ms);
    EXPECT_TRUE(road()->configured.empty());
    EXPECT_FALSE(pane->thread());
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
}

TEST_F(PaneStoreUpdatesTest, AJustSentNewConversationMovesToItsThreadOnlyWhenItAlonePasses)
{
    const QString smtp = QStringLiteral("<fresh@demo.orvanta.invalid>");
    // The real thread, one of whose 10,000 summaries is the sent message.
    QJsonArray summaries;
    // The match is at index 9999, so a search from the front passes 9,999 other ids before it. The
    // entry appended after the loop has no `rfcId` at all, which the search has to tolerate too.
    for (int i = 0; i < 10000; ++i)
        summaries.append(QJsonObject { { "id", QStringLiteral("real-%1").arg(i) }, { "read", true },
            { "internal", "2026-11-30T10:00:00.000Z" },
            { "rfcId", i == 9999 ? smtp : QStringLiteral("<other-%1@x.invalid>").arg(i) } });
    summaries.append(QJsonObject { { "id", "real-no-rfc" }, { "internal", "2026-11-30T10:00:00.000Z" } });
    const Thread real(QJsonObject { { "id", "real-thread" }, { "account", "google" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", "Fresh" }, { "internal", "2026-11-30T10:00:00.000Z" },
        { "sort", "2026-11-30T10:00:00.000Z" }, { "messages", summaries } });

    // The state right after sending a new conversation: message id, thread id and SMTP id are all
    // the same value, because the real thread is not known yet. Each call builds a new object, so
    // a case can alter its message without touching another's.
    const auto sentAlone = [&] {
        auto message = std::make_shared<Message>(sentUpdatesMessage(smtp, smtp));
        message->smtpId = smtp;
        return message;
    };
    // The first case meets all conditions for moving to the real thread. Each of the others breaks
    // exactly one: the number of messages, the sent flag, or the SMTP id.
    const struct {
        const char *name;
        std::function<std::vector<std::shared_ptr<Message>>()> shown;
        bool adopted;
    } cases[] = {
        { "one sent message, its SMTP id its thread", [&] { return std::vector { sentAlone() }; }, true },
        { "two messages shown",
            [&] {
                // Both messages would qualify on their own; having two of them is what rules the
                // move out.
                return std::vector { sentAlone(), sentAlone() };
            },
            false },
        { "a received message",
            [&] {
                auto message = sentAlone();
                message->sent = false;
                return std::vector { message };
            },
            false },
        { "no SMTP id",
            [&] {
                auto message = sentAlone();
                message->smtpId.reset();
                return std::vector { message };
            },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The pane holds messages but no thread, as it does for a conversation that was just sent.
        // The messages are set directly, so the table has to be reloaded by hand to agree with
        // them.
        pane->setThread(std::nullopt);
        pane->messages = c.shown();
        table()->reloadData();
        road()->configured.clear();
        ThreadStore::instance().emit(ThreadEvent::single(real));
        run(100ms);
        if (c.adopted) {
            ASSERT_TRUE(pane->thread());
            EXPECT_EQ(pane->thread()->id, real.id);
            // The provisional message is dropped on adoption and the pane is configured with the
            // real thread, whose own messages are to replace it. Keeping it would show the sent
            // message twice once they load.
            EXPECT_TRUE(pane->messages.empty());
            ASSERT_EQ(road()->configured.size(), 1u);
            EXPECT_EQ(road()->configured[0].threadId, real.id);
        } else {
            EXPECT_FALSE(pane->thread());
            // `shown` is called again just for its size, which works because it builds a fresh
            // list on every call: 2 for the case with two messages, 1 for the others.
            EXPECT_EQ(pane->messages.size(), c.shown().size());
            EXPECT_TRUE(road()->configured.empty());
        }
    }
}

TEST_F(PaneStoreUpdatesTest, AnUpdatedMessageWithALinkRevealsTheUnsubscribeButton)
{
    const Thread thread = showUpdated(QStringLiteral("unsubscribe-thread"), { true, false });
    ASSERT_TRUE(pane->unsubscribeButton()->isHidden());
    // With `link` false the message differs only in having no unsubscribe address, so one lambda
    // serves both the copies that should reveal the button and those that should not.
    const auto message = [&](const QString &threadId, bool link) {
        Message m = sentUpdatesMessage(QStringLiteral("m-late"), threadId);
        if (link)
            m.unsubscribeUrl = QStringLiteral("https://news.example.invalid/unsubscribe");
        return m;
    };
    // Several of these carry a link and the right thread id and still must not reveal the button:
    // the pane reacts to the `messageUpdated` action, not to a message being stored, batched,
    // changed or deleted.
    const struct {
        const char *name;
        MessageEvent event;
    } unchanged[] = {
        { "of the shown thread without a link",
            MessageEvent::completed(MessageStoreAction::messageUpdated(message(thread.id, false))) },
        { "of another thread", MessageEvent::completed(MessageStoreAction::messageUpdated(message("other", true))) },
        { "one stored", MessageEvent::single(message(thread.id, true)) },
        { "a batch", MessageEvent::batch({ message(thread.id, true) }) },
        { "a change", MessageEvent::updated(message(thread.id, false), message(thread.id, true)) },
        { "a deletion", MessageEvent::deleted(message(thread.id, true)) },
    };
    for (const auto &c : unchanged) {
        SCOPED_TRACE(c.name);
        MessageStore::instance().emit(c.event);
        run(50ms);
        EXPECT_TRUE(pane->unsubscribeButton()->isHidden());
    }
    // The one combination that counts: the `messageUpdated` action, the shown thread and a link.
    // It comes after the unchanged cases because the button, once revealed, stays so and would
    // hide their result.
    MessageStore::instance().emit(
        MessageEvent::completed(MessageStoreAction::messageUpdated(message(thread.id, true))));
    run(50ms);
    EXPECT_FALSE(pane->unsubscribeButton()->isHidden());
    // A later copy without the link does not hide it.
    MessageStore::instance().emit(
        MessageEvent::completed(MessageStoreAction::messageUpdated(message(thread.id, false))));
    run(50ms);
    EXPECT_FALSE(pane->unsubscribeButton()->isHidden());

    // No thread shown: nothing.
    pane->unsubscribeButton()->hide();
    // The button was hidden by hand just before, since it was still showing from the step above.
    // The same message that revealed it then now finds no thread to belong to.
    pane->setThread(std::nullopt);
    MessageStore::instance().emit(
        MessageEvent::completed(MessageStoreAction::messageUpdated(message(thread.id, true))));
    run(50ms);
    EXPECT_TRUE(pane->unsubscribeButton()->isHidden());
}

TEST_F(PaneStoreUpdatesTest, TheInlineDraftIsShownKeptCurrentAndTakenAway)
{
    const Thread thread = showUpdated(QStringLiteral("draft-thread"), { true, true, false });
    auto reply = std::make_shared<Draft>(updatesDraft(QStringLiteral("reply-1"), thread.id));

    // Created drafts of no thread, of another thread, without an id:
    // nothing reloads.
    pane->draftMessage = reply;
    // The pane holds the draft but the table was not reloaded, so there is no draft row yet. That
    // row has to come from the created event, which is why three rows are still expected after the
    // unrelated drafts.
    road()->clearRowCounts();
    for (const Draft &draft : { updatesDraft(QStringLiteral("new-1"), std::nullopt),
             updatesDraft(QStringLiteral("else-1"), QStringLiteral("other-thread")) }) {
        deliver(DraftEvent::created(draft));
        EXPECT_EQ(reloadsOfFirstRow(), 0);
    }
    EXPECT_EQ(table()->numberOfRows(), 3);

    // The reply of the shown thread: its row last, the control hidden, the
    // end in view.
    deliver(DraftEvent::created(*reply));
    // The wait is for the scroll to the end as well as for the reload; the scroll bar's value is
    // compared with its maximum below.
    run(400ms);
    EXPECT_EQ(reloadsOfFirstRow(), 1);
    // Three messages and the draft, which makes index 3 the draft's row.
    ASSERT_EQ(table()->numberOfRows(), 4);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 3)));
    EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
    QScrollBar *bar = table()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Updated: another draft's copy changes nothing, the inline one's
    // becomes the pane's draft; nothing is redrawn.
    road()->clearRowCounts();
    // This draft belongs to the shown thread but has another id. It shows that the inline draft is
    // recognised by its id, and that sharing its thread is not enough.
    Draft stranger = updatesDraft(QStringLiteral("else-2"), thread.id);
    deliver(DraftEvent::updated(stranger));
    EXPECT_EQ(pane->draftMessage, reply);
    Draft empty = updatesDraft(QString(), thread.id);
    deliver(DraftEvent::updated(empty));
    EXPECT_EQ(pane->draftMessage, reply);
    Draft newer = *reply;
    newer.subject = QStringLiteral("Re: newer");
    deliver(DraftEvent::updated(newer));
    ASSERT_TRUE(pane->draftMessage);
    // A changed pointer means the pane took the event's copy as a new object and did not write
    // into the old one. Whoever still holds `reply` from before, as this test does, has the
    // outdated draft.
    EXPECT_NE(pane->draftMessage, reply);
    EXPECT_EQ(pane->draftMessage->subject, QStringLiteral("Re: newer"));
    EXPECT_EQ(reloadsOfFirstRow(), 0);

    // Deleted: another draft changes nothing; the inline one's row goes by
    // itself, without a reload, and the reply control is back.
    deliver(DraftEvent::deleted(stranger));
    EXPECT_EQ(table()->numberOfRows(), 4);
    deliver(DraftEvent::deleted(newer));
    run(400ms);
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_EQ(table()->numberOfRows(), 3);
    // The count has been running since before the updates, so it covers them and the deletion
    // together: the row was removed on its own, and the message rows were not rebuilt.
    EXPECT_EQ(reloadsOfFirstRow(), 0);
    EXPECT_FALSE(pane->replySegmentedControl()->isHidden());
    EXPECT_TRUE(road()->configured.empty());
    EXPECT_EQ(pane->subjectLabel()->fullText(), thread.subject);

    // A thread shown with only its draft row: shown again instead.
    pane->messages.clear();
    pane->draftMessage = std::make_shared<Draft>(updatesDraft(QStringLiteral("reply-2"), thread.id));
    table()->reloadData();
    deliver(DraftEvent::deleted(*pane->draftMessage));
    // With no message rows left, taking away the draft would leave an empty table for a thread
    // that is still selected. The pane is configured with the thread instead, and its three
    // messages are back after the load.
    ASSERT_EQ(road()->configured.size(), 1u);
    EXPECT_EQ(road()->configured[0].threadId, thread.id);
    run(400ms);
    EXPECT_EQ(pane->messages.size(), 3u);

    // In the drafts tab: the pane empties.
    pane->selectedTab = Tab::drafts(0);
    // The same deletion as above, now with the drafts tab selected. There the draft was the
    // selected item itself, so the thread, messages, draft and subject all go, and no
    // configuration follows.
    pane->draftMessage = std::make_shared<Draft>(updatesDraft(QStringLiteral("reply-3"), thread.id));
    table()->reloadData();
    road()->clearRowCounts();
    road()->configured.clear();
    deliver(DraftEvent::deleted(*pane->draftMessage));
    EXPECT_FALSE(pane->thread());
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_EQ(pane->subjectLabel()->fullText(), QString());
    EXPECT_TRUE(road()->configured.empty());
    // The rest of the store's events change nothing, a failed undo of a
    // send among them.
    pane->setThread(thread);
    // The pane was emptied by the previous step, so it is refilled by hand with one message and
    // one draft: the two rows expected at the end.
    pane->messages = { std::make_shared<Message>(sentUpdatesMessage(QStringLiteral("kept"), thread.id)) };
    auto kept = std::make_shared<Draft>(updatesDraft(QStringLiteral("reply-4"), thread.id));
    pane->draftMessage = kept;
    table()->reloadData();
    road()->clearRowCounts();
    const Draft keptCopy = *kept;
    // None of these events may touch the pane's draft, messages or rows. They all concern the very
    // draft that is shown, except for the clearing and the attachment notice, so an id that does
    // not match cannot be the reason nothing happens.
    for (const DraftEvent &event : { DraftEvent::cleared(), DraftEvent::completed(DraftStoreAction::sending(keptCopy)),
             DraftEvent::completed(DraftStoreAction::scheduled(keptCopy)),
             DraftEvent::completed(DraftStoreAction::unscheduled(keptCopy)),
             DraftEvent::completed(DraftStoreAction::saveStatus(keptCopy, DraftSaveStatus::saved)),
             DraftEvent::completed(DraftStoreAction::stillAttaching()),
             DraftEvent::completed(DraftStoreAction::undoSendFailed(
                 *pane->messages.front(), Error(ErrorCategory::Permanent, QStringLiteral("refused")))) })
        deliver(event);
    EXPECT_EQ(pane->draftMessage, kept);
    EXPECT_EQ(pane->messages.size(), 1u);
    EXPECT_EQ(table()->numberOfRows(), 2);
    EXPECT_EQ(reloadsOfFirstRow(), 0);
}

TEST_F(PaneStoreUpdatesTest, ASentInlineReplyBecomesTheLastMessage)
{
    auto focus = std::make_shared<int>(0);
    Disposable counted = countFocusRequests(focus);
    const Thread thread = showUpdated(QStringLiteral("sent-thread"), { true, false });
    auto reply = std::make_shared<Draft>(updatesDraft(QStringLiteral("reply-sent"), thread.id));
    // The draft is set directly and the table reloaded, giving two messages and a draft row. This
    // skips the created event, which has its own test.
    pane->draftMessage = reply;
    table()->reloadData();
    run(100ms);

    // Another thread's send that is not the inline draft: nothing.
    road()->clearRowCounts();
    deliver(DraftEvent::completed(DraftStoreAction::sent(updatesDraft(QStringLiteral("else"), QStringLiteral("other")),
        sentUpdatesMessage(QStringLiteral("else-m"), QStringLiteral("other")), false)));
    EXPECT_EQ(table()->numberOfRows(), 3);
    EXPECT_EQ(reloadsOfFirstRow(), 0);
    EXPECT_EQ(*focus, 0);

    // The inline reply sent.
    pane->setHeaderVisible(false);
    // The header was hidden just before, so that the constraint's target of 0 checked below proves
    // that the send brought it back into view.
    deliver(DraftEvent::completed(
        DraftStoreAction::sent(*reply, sentUpdatesMessage(QStringLiteral("reply-sent"), thread.id), true)));
    ASSERT_EQ(pane->messages.size(), 3u);
    EXPECT_EQ(pane->messages.back()->id, QStringLiteral("reply-sent"));
    EXPECT_FALSE(pane->draftMessage);
    // The number of rows is the same before and after, since the draft row goes and a message row
    // comes: 2 + 1 is still 3. The type of the last row's view is what tells the two states apart.
    EXPECT_EQ(table()->numberOfRows(), 3);
    EXPECT_FALSE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 2)));
    EXPECT_EQ(pane->headerViewTopConstraint()->target(), 0);
    EXPECT_FALSE(pane->replySegmentedControl()->isHidden());
    EXPECT_EQ(pane->subjectLabel()->fullText(), thread.subject);
    EXPECT_EQ(*focus, 1);
    // Counted since before the unrelated send, which caused none, so both reloads belong to this
    // send. The number is exact: a change that adds or saves a reload in this path has to update
    // it.
    EXPECT_EQ(reloadsOfFirstRow(), 2);
    EXPECT_EQ(pane->thread()->id, thread.id);
}

TEST_F(PaneStoreUpdatesTest, AReplySentFromThePaneIsShownOnceWhateverShowsItFirst)
{
    const Thread thread = showUpdated(QStringLiteral("sent-once"), { true, false });
    // The draft store's sent events, as they went out.
    struct SentEvents {
        std::mutex mutex;
        std::vector<std::pair<Draft, Message>> events;
    };
    auto sent = std::make_shared<SentEvents>();
    Disposable recorded = DraftStore::sharedInstance().subscribe([sent](const DraftEvent &event) {
        // `action()` is null for events that carry no action, so it is tested before its kind.
        // Draft and message are checked as well, because both are dereferenced and copied for
        // sending the event again later.
        const DraftStoreAction *action = event.action();
        if (action && action->kind() == DraftStoreAction::Case::sent && action->draft() && action->message()) {
            std::lock_guard lock(sent->mutex);
            sent->events.emplace_back(*action->draft(), *action->message());
        }
    });
    const auto sentCount = [&] {
        std::lock_guard lock(sent->mutex);
        return sent->events.size();
    };

    // An inline reply to the last message, sent from its row.
    fullCell(1)->replyButton()->click();
    ASSERT_TRUE(pane->draftMessage);
    // Copied before the send, since the pane lets go of its draft once it is sent. The message's
    // id is derived from the draft's, which lets the test know it in advance.
    const QString draftId = pane->draftMessage->id;
    const QString sentId = sentDraftMessageId(draftId);
    // The compose view's page loads asynchronously, so the send button is not pressed before the
    // page reports its content. The cell is fetched anew in each round because the pane may not
    // have one yet, or may have replaced it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        ComposeDraftTableCellView *cell = pane->composeDraftTableCellView;
        return cell && cell->composeDraftView() && cell->composeDraftView()->pageReport().content;
    }));
    click(pane->composeDraftTableCellView->composeDraftView()->sendButton());
    // Waits for both halves: the store has announced the send, and the pane has let go of its
    // draft. Either can come first.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sentCount() == 1 && !pane->draftMessage;
    }));
    // Gives other sources of the same message time to reach the pane. Without this wait a
    // duplicate that arrives late would go unnoticed by the counts below.
    run(200ms);
    // Counts by id, so it tells one message shown twice from three different messages, which the
    // size alone cannot.
    const auto copies = [&] {
        return std::count_if(pane->messages.begin(), pane->messages.end(),
            [&](const std::shared_ptr<Message> &shown) { return shown->id == sentId; });
    };
    ASSERT_EQ(pane->messages.size(), 3u);
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pane->messages.back()->id, sentId);
    // The pair is copied while the lock is held, so the draft and message can be used afterwards
    // without it.
    const auto [draft, message] = [&] {
        std::lock_guard lock(sent->mutex);
        return sent->events.front();
    }();

    // The same event once more: still one copy, in its place.
    deliver(DraftEvent::completed(DraftStoreAction::sent(draft, message, false)));
    EXPECT_EQ(pane->messages.size(), 3u);
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pane->messages.back()->id, sentId);
    EXPECT_EQ(table()->numberOfRows(), 3);

    // The thread shown again with the sent message among its own before the
    // event came: the event's copy takes the shown one's place.
    const std::vector<std::shared_ptr<Message>> before = pane->messages;
    // Two forms in which the message can already be among the thread's own when the event comes.
    // Each is applied to a copy of the shown messages, so the second case does not start from the
    // first one's changes.
    const struct {
        const char *name;
        std::function<void(Message &)> asShown;
    } cases[] = {
        { "the copy the stores keep of the send", [](Message &) {} },
        { "its copy synced from the mailbox, known by its Message-ID",
            [&](Message &shown) {
                // The id no longer matches, so the Message-ID in `smtpId` is the only link to the
                // event's message. Turning `sent` off marks the copy: if it is on again after the
                // event, the shown copy was really replaced.
                shown.id = QStringLiteral("sent-once-2");
                shown.smtpId = sentId;
                shown.sent = false;
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Message> shown;
        for (const std::shared_ptr<Message> &each : before) {
            shown.append(*each);
            if (each->id == sentId)
                c.asShown(shown.back());
        }
        pane->messages.clear();
        pane->showMessages(shown, thread);
        run(100ms);
        ASSERT_EQ(pane->messages.size(), 3u);
        deliver(DraftEvent::completed(DraftStoreAction::sent(draft, message, false)));
        // Three before the event and three after it: the matching copy is exchanged in its place.
        // Had the event's message been appended instead, there would be four.
        ASSERT_EQ(pane->messages.size(), 3u);
        EXPECT_EQ(copies(), 1);
        EXPECT_EQ(pane->messages.back()->id, sentId);
        EXPECT_TRUE(pane->messages.back()->sent);
        EXPECT_EQ(table()->numberOfRows(), 3);
    }
}

TEST_F(PaneStoreUpdatesTest, ASentNewConversationShowsAloneWithItsSubject)
{
    // Nothing shown, a new message in the pane.
    const struct {
        const char *name;
        QString subject;
        bool stored;
        QString shownSubject;
    } cases[] = {
        { "without subject, its thread not stored", QString(), false, QStringLiteral("(No Subject)") },
        { "with subject, its thread stored", QStringLiteral("Fresh plans"), true, QStringLiteral("Fresh plans") },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has its own thread id, `fresh-0` and `fresh-1`, so the thread one round
        // stores cannot be found by another.
        const QString threadId = QStringLiteral("fresh-%1").arg(n++);
        Thread stored = roadThread(threadId, { true });
        if (c.stored) {
            ASSERT_NE(Cache::sharedInstance().write(stored), Cache::SaveResult::failed);
        }
        pane->setThread(std::nullopt);
        pane->messages.clear();
        // A marker text. It survives when the thread is not stored and there are no participants
        // to read, and is overwritten when the thread is found.
        pane->participantsLabel()->setFullText(QStringLiteral("before"));
        auto draft = std::make_shared<Draft>(updatesDraft(QStringLiteral("new-") + threadId, std::nullopt));
        pane->draftMessage = draft;
        table()->reloadData();
        // The draft has no thread, while the sent message names one: the service assigns it on
        // sending. The pane looks up the stored thread by the message's id, not the draft's.
        deliver(DraftEvent::completed(DraftStoreAction::sent(
            *draft, sentUpdatesMessage(QStringLiteral("new-") + threadId, threadId, c.subject), false)));
        ASSERT_EQ(pane->messages.size(), 1u);
        EXPECT_EQ(table()->numberOfRows(), 1);
        EXPECT_EQ(pane->subjectLabel()->fullText(), c.shownSubject);
        EXPECT_EQ(pane->participantsLabel()->fullText(),
            c.stored ? stored.participantNamesString() : QStringLiteral("before"));
        EXPECT_TRUE(pane->noSelectionLabel()->isHidden());
    }
}

TEST_F(PaneStoreUpdatesTest, AFailedOrUndoneSendBringsTheDraftBack)
{
    const Thread thread = showUpdated(QStringLiteral("failed-thread"), { true, false });
    // The thread store asks the service for the thread of a failed send,
    // which it does not have.
    ExpectLog notAtTheService(QStringLiteral("orvanta.system"), QStringLiteral("v2/threads/failed-thread"));
    Draft failed = updatesDraft(QStringLiteral("reply-failed"), thread.id);
    failed.isNew = true;
    failed.status = DraftStatus::Failed;
    // The draft is saved in the store, so the failure below concerns a draft the store knows and
    // not one made up for the event.
    DraftStore::sharedInstance().save(failed);
    run(100ms);
    // The save can reach the pane through the store's own events, so the pane is set back to two
    // messages and no draft before anything is measured.
    pane->draftMessage.reset();
    table()->reloadData();
    road()->configured.clear();

    // Offline: nothing; another thread's server error: nothing.
    deliver(DraftEvent::completed(DraftStoreAction::sendingError(failed, APIError::offline())));
    deliver(DraftEvent::completed(DraftStoreAction::sendingError(
        updatesDraft(QStringLiteral("x"), QStringLiteral("other")), APIError::serverError())));
    // Right draft and right thread, and the error's text even reads `serverError`, but it is a
    // plain permanent error and not the one `APIError::serverError()` makes. The draft must not
    // open on the strength of the text.
    deliver(DraftEvent::completed(
        DraftStoreAction::sendingError(failed, Error(ErrorCategory::Permanent, QStringLiteral("serverError")))));
    EXPECT_EQ(pane->messages.size(), 2u);
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_TRUE(road()->configured.empty());

    // The service failed: the draft opens again, the messages load afresh.
    deliver(DraftEvent::completed(DraftStoreAction::sendingError(failed, APIError::serverError())));
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->id, failed.id);
    // The configuration is already recorded at this point, while the messages need the longer wait
    // that follows. The draft is checked again after it, because loading the messages must not
    // drop the reopened draft.
    ASSERT_EQ(road()->configured.size(), 1u);
    run(400ms);
    EXPECT_EQ(pane->messages.size(), 2u);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->id, failed.id);
    EXPECT_EQ(table()->numberOfRows(), 3);

    // Undone with two copies of the sent message shown: both go.
    const Message sent = sentUpdatesMessage(QStringLiteral("reply-failed"), thread.id);
    pane->draftMessage.reset();
    pane->messages.push_back(std::make_shared<Message>(sent));
    pane->messages.push_back(std::make_shared<Message>(sent));
    table()->reloadData();
    deliver(DraftEvent::completed(DraftStoreAction::undoSend(failed, sent)));
    run(400ms);
    // Four messages before the undo, two after it, and the draft row makes three rows again.
    EXPECT_EQ(pane->messages.size(), 2u);
    for (const std::shared_ptr<Message> &message : pane->messages)
        EXPECT_NE(message->id, sent.id);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->id, failed.id);
    EXPECT_EQ(table()->numberOfRows(), 3);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 2)));
}

TEST_F(PaneStoreUpdatesTest, UndoingASendAtTheServiceBringsTheReplyBackIntoItsRow)
{
    const Thread thread = showUpdated(QStringLiteral("undo-thread"), { true, false });
    const QString id = QStringLiteral("reply-undo");
    {
        // The service double reads this state while answering requests, so it is changed under its
        // lock. The draft is entered as one already on its way, so the cancellation sent later has
        // something to act on.
        std::lock_guard lock(state->mutex);
        state->users.at(QStringLiteral("demo-user")).drafts[id] = QJsonObject { { "id", id }, { "account", "google" },
            { "threadV2", thread.id }, { "send", true }, { "subject", "Re: Entrance plans" },
            { "to", QJsonArray { "kira@example.invalid" } }, { "updated", "2026-12-01T12:00:00.000Z" } };
    }
    auto reply = std::make_shared<Draft>(updatesDraft(id, thread.id));
    pane->draftMessage = reply;
    table()->reloadData();
    run(100ms);

    // The service does not have the thread the store then asks for.
    ExpectLog notAtTheService(QStringLiteral("orvanta.system"), QStringLiteral("v2/threads/undo-thread"));
    // The message is built from the draft itself and so takes over its thread, which the next line
    // confirms. Without the right thread it would not be added to the two shown messages.
    Message sent(*reply);
    ASSERT_EQ(sent.threadId, thread.id);
    // The time until which the send can be cancelled, 10 seconds ahead on the application's own
    // clock source and not the system's, so that it also holds when the test controls the time.
    sent.cancelBy = TimeSource::instance().currentDateTime().addSecs(10);
    deliver(DraftEvent::completed(DraftStoreAction::sent(*reply, sent, false)));
    ASSERT_EQ(pane->messages.size(), 3u);
    EXPECT_FALSE(pane->draftMessage);
    UndoPopUpController *toast = pane->undoPopUpController();
    ASSERT_TRUE(toast);
    // The toast exists right after the event, but its popover appears a little later; the undo
    // button can be clicked once it is shown.
    run(100ms);
    ASSERT_TRUE(toast->popover() && toast->popover()->isShown());
    EXPECT_EQ(toast->text(), QStringLiteral("Your message to Kira Novak has been sent!"));

    // Compares the end of the path, so the host and any prefix before `/v1/drafts/` do not matter,
    // while the draft's id has to be the right one.
    const auto cancelled = [&id](const HttpRequest &request) {
        return request.method == "POST" && request.path.endsWith(QStringLiteral("/v1/drafts/") + id + "/cancelSend");
    };
    click(toast->undoButton());
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        const std::vector<HttpRequest> requests = service.requests();
        return std::any_of(requests.begin(), requests.end(), cancelled);
    }));
    // The request going out is not enough: the draft comes back after the service's answer. The id
    // is compared so that another draft in the pane would not end the wait.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return pane->draftMessage && pane->draftMessage->id == id;
    }));
    run(400ms);
    // The sent message is gone again and the draft has its row back: two messages and a draft, as
    // before the send. The count is asserted because the next line reads the view at row 2.
    EXPECT_EQ(pane->messages.size(), 2u);
    ASSERT_EQ(table()->numberOfRows(), 3);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 2)));
}

} // namespace
} // namespace orvanta::test
