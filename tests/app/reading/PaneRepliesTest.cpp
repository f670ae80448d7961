// Reply, reply all and forward from the reading pane's message rows: which
// draft takes the reply (the pop-out window's, the inline one re-addressed in
// place, a new one saved and shown once the draft store has it), the first
// message of a new thread refused, and a forward replacing the inline draft.
#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "controls/Button.h"
#include "controls/TokenField.h"
#include "kit/SegmentedControl.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/StateStore.h"

#include "app/reading/ReadingPaneRoad.h"

#include <QLabel>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// A draft's Bcc once its header set the demo Gmail account as its sender:
// the account's automatic copy once, at the end.
QStringList withDemoAutoBcc(QStringList bcc)
{
    const QString autoBcc = QStringLiteral("dana.records@orvanta-demo.invalid");
    bcc.removeAll(autoBcc);
    return bcc << autoBcc;
}

class PaneRepliesTest : public ReadingPaneRoadTest {
protected:
    // Shows the thread with its messages as loaded, every row full.
    void showRepliedThread(const Thread &thread)
    {
        pane->showMessages(loaded(thread), thread);
        run(100ms);
        ASSERT_EQ(table()->numberOfRows(), thread.messages.size());
    }
    // A draft in the inline row, last in the table.
    std::shared_ptr<Draft> writeInline(const Thread &thread)
    {
        auto draft = readingPaneDraft(QStringLiteral("inline-") + thread.id);
        draft->threadId = thread.id;
        draft->to = { QStringLiteral("old@example.invalid") };
        draft->cc = { QStringLiteral("oldcc@example.invalid") };
        draft->bcc = { QStringLiteral("hidden@example.invalid") };
        draft->subject = QStringLiteral("Re: kept");
        pane->draftMessage = draft;
        table()->reloadData();
        run(100ms);
        return draft;
    }
    ComposeDraftView *inlineView()
    {
        ComposeDraftTableCellView *cell = pane->composeDraftTableCellView;
        return cell ? cell->composeDraftView() : nullptr;
    }
    // The optimistic-reply refusals announced on the state bus.
    Disposable countRefusals(std::shared_ptr<int> refusals)
    {
        return StateStore::sharedInstance().subscribe([refusals](const StateStoreAction &action) {
            if (action.kind() == StateStoreAction::Kind::optimisticReplyError)
                ++*refusals;
        });
    }
};

TEST_F(PaneRepliesTest, AReplyGoesToTheWindowTheInlineDraftOrANewDraftInThatOrder)
{
    const QString kira = QStringLiteral("Kira Novak <kira@example.invalid>");
    const QString lee = QStringLiteral("Lee Park <lee@example.invalid>");
    auto events = std::make_shared<DraftEvents>();
    Disposable recorded = recordDrafts(events);
    auto refusals = std::make_shared<int>(0);
    Disposable counted = countRefusals(refusals);

    // No window yet.
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());

    // 1. The pop-out window writes in this thread: its draft becomes the
    // reply to the last message, whichever row asked; the pane stays.
    {
        SCOPED_TRACE("the pop-out window");
        const Thread thread = roadThread(QStringLiteral("reply-window"), { false, false });
        ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
        pane->messages.back()->from = lee;
        auto shared = std::make_shared<ComposeDraftWindowController>(*stores);
        ComposeDraftWindowController &window = *shared;
        auto windowDraft = readingPaneDraft(QStringLiteral("window"));
        windowDraft->threadId = thread.id;
        windowDraft->cc = { QStringLiteral("cc@example.invalid") };
        window.show(windowDraft);
        EXPECT_EQ(ComposeDraftWindowController::sharedInstance(), shared);
        fullCell(0)->replyButton()->click();
        run(100ms);
        EXPECT_EQ(window.draft(), windowDraft);
        EXPECT_EQ(windowDraft->to, QStringList { lee });
        EXPECT_TRUE(windowDraft->cc.isEmpty());
        EXPECT_EQ(windowDraft->history, pane->messages.back()->gmailQuoteForReply());
        EXPECT_FALSE(pane->draftMessage);
        EXPECT_EQ(table()->numberOfRows(), 2);
        // A window of another thread does not take the reply; a closed one
        // is no longer there.
        windowDraft->threadId = QStringLiteral("elsewhere");
        window.close();
        run(50ms);
        EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());
        pane->draftMessage.reset();
    }
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());

    // 2. The inline draft is last: re-addressed in place to the thread's
    // last message, whatever row was used; nothing saved, no reload.
    {
        SCOPED_TRACE("the inline draft");
        const Thread thread = roadThread(QStringLiteral("reply-inline"), { false, false, false });
        ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
        pane->messages.back()->from = lee;
        const std::shared_ptr<Draft> draft = writeInline(thread);
        ASSERT_TRUE(inlineView());
        // The re-addressed draft's header sets its sender again, which adds
        // the sending account's automatic copy.
        const QStringList bcc = withDemoAutoBcc(draft->bcc);
        {
            std::lock_guard lock(events->mutex);
            events->ids.clear();
        }
        const qsizetype writes = draftWrites();
        road()->clearRowCounts();
        fullCell(0)->replyButton()->click();
        run(1500ms);
        EXPECT_EQ(pane->draftMessage, draft);
        EXPECT_EQ(draft->to, QStringList { lee });
        EXPECT_EQ(draft->bcc, bcc);
        EXPECT_EQ(draft->subject, QStringLiteral("Re: kept"));
        EXPECT_EQ(draft->history, pane->messages.back()->gmailQuoteForReply());
        EXPECT_EQ(inlineView()->recipientsView()->toTokenField()->tokens(), QStringList { lee });
        EXPECT_TRUE(road()->reloadQueries().empty());
        EXPECT_EQ(draftWrites(), writes);
        std::lock_guard lock(events->mutex);
        EXPECT_TRUE(events->ids.isEmpty()) << events->ids.join(", ").toStdString();
    }

    // 3. No inline row: a new reply saved, shown as the last row once the
    // draft store reports it.
    {
        SCOPED_TRACE("a new reply draft");
        const Thread thread = roadThread(QStringLiteral("reply-new"), { true, false });
        ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
        fullCell(1)->replyButton()->click();
        ASSERT_TRUE(pane->draftMessage);
        const std::shared_ptr<Draft> reply = pane->draftMessage;
        EXPECT_EQ(reply->threadId, std::optional(thread.id));
        EXPECT_EQ(reply->to, QStringList { kira });
        run(400ms);
        // Kept current by the store's copies since.
        ASSERT_TRUE(pane->draftMessage);
        EXPECT_EQ(pane->draftMessage->id, reply->id);
        ASSERT_EQ(table()->numberOfRows(), 3);
        EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 2)));
        EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
        std::lock_guard lock(events->mutex);
        EXPECT_TRUE(events->ids.contains(reply->id));
    }

    // 4. The first message of a new thread while it can be undone: refused.
    {
        SCOPED_TRACE("a message whose thread is its own SMTP id");
        const Thread thread = roadThread(QStringLiteral("reply-optimistic"), { false });
        ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
        pane->messages.back()->smtpId = thread.id;
        fullCell(0)->replyButton()->click();
        run(100ms);
        EXPECT_EQ(*refusals, 1);
        EXPECT_FALSE(pane->draftMessage);
        EXPECT_EQ(table()->numberOfRows(), 1);
    }

    // 5. No rows and a cell carrying only a command: nothing.
    {
        SCOPED_TRACE("no rows");
        pane->setThread(std::nullopt);
        pane->messages.clear();
        table()->reloadData();
        MessageTableCellView command(stores->userStore(), stores->messageStore(), stores->contactStore());
        const qsizetype writes = draftWrites();
        pane->messageTableCellViewReplyButtonPressed(&command, nullptr);
        pane->messageTableCellViewReplyAllButtonPressed(&command, nullptr);
        run(100ms);
        EXPECT_FALSE(pane->draftMessage);
        EXPECT_EQ(table()->numberOfRows(), 0);
        EXPECT_EQ(*refusals, 1);
        EXPECT_EQ(draftWrites(), writes);
    }
}

TEST_F(PaneRepliesTest, TheInlineDraftIsReaddressedByTheReplyRules)
{
    // The demo's Google mailbox is dana.demo@gmail.invalid.
    const QString kira = QStringLiteral("Kira Novak <kira@example.invalid>");
    const QString danaOtherCase = QStringLiteral("Dana Demo <Dana.DEMO@Gmail.invalid>");
    const QString ann = QStringLiteral("Ann <ann@example.invalid>");
    const QString bob = QStringLiteral("bob@example.invalid");
    const struct {
        const char *name;
        bool replyAll;
        QString from;
        QString account;
        QStringList to;
        QStringList cc;
        QStringList expectedTo;
        QStringList expectedCc;
    } cases[] = {
        { "reply from someone else", false, kira, "google", { danaOtherCase, ann }, { bob }, { kira }, {} },
        { "reply to the user's own message", false, danaOtherCase, "google", { ann, bob }, { bob }, { ann, bob }, {} },
        { "reply all from someone else: the sender and the others, not the user", true, kira, "google",
            { danaOtherCase, QStringLiteral("KIRA@example.invalid"), ann },
            { bob, QStringLiteral("dana.demo@gmail.invalid") }, { kira, ann }, { bob } },
        { "reply all to the user's own message", true, danaOtherCase, "google", { ann, danaOtherCase },
            { QStringLiteral("DANA.demo@gmail.invalid"), bob }, { ann, danaOtherCase }, { bob } },
        { "reply all to a message of no account of the user's", true, danaOtherCase, "elsewhere", { ann },
            { QStringLiteral("dana.demo@gmail.invalid") }, { danaOtherCase, ann },
            { QStringLiteral("dana.demo@gmail.invalid") } },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Thread thread = roadThread(QStringLiteral("readdress-%1").arg(n++), { false, false });
        ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
        Message &last = *pane->messages.back();
        last.from = c.from;
        last.accountId = QString::fromLatin1(c.account.toLatin1());
        last.to = c.to;
        last.cc = c.cc;
        const std::shared_ptr<Draft> draft = writeInline(thread);
        const QStringList bcc = withDemoAutoBcc(draft->bcc);
        MessageTableCellView *older = fullCell(0);
        ASSERT_TRUE(older);
        (c.replyAll ? older->replyAllButton() : older->replyButton())->click();
        EXPECT_EQ(draft->to, c.expectedTo);
        EXPECT_EQ(draft->cc, c.expectedCc);
        EXPECT_EQ(draft->bcc, bcc);
        EXPECT_EQ(draft->subject, QStringLiteral("Re: kept"));
        ASSERT_TRUE(draft->history);
        EXPECT_EQ(*draft->history, last.gmailQuoteForReply());
        pane->draftMessage.reset();
        table()->reloadData();
    }
}

TEST_F(PaneRepliesTest, AForwardReplacesTheInlineDraftWithAForwardOfTheMessage)
{
    const Thread thread = roadThread(QStringLiteral("forward-over-inline"), { false, false });
    ASSERT_NO_FATAL_FAILURE(showRepliedThread(thread));
    const std::shared_ptr<Draft> reply = writeInline(thread);
    const std::shared_ptr<Message> forwarded = pane->messages.front();
    fullCell(0)->forwardButton()->click();
    run(400ms);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_NE(pane->draftMessage, reply);
    EXPECT_FALSE(pane->draftMessage->threadId);
    EXPECT_EQ(pane->draftMessage->subject, QStringLiteral("Fwd: ") + forwarded->subject);
    EXPECT_TRUE(pane->messages.empty());
    ASSERT_EQ(table()->numberOfRows(), 1);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 0)));
    ASSERT_TRUE(inlineView()->draft());
    EXPECT_EQ(inlineView()->draft()->id, pane->draftMessage->id);
}

} // namespace
} // namespace orvanta::test
