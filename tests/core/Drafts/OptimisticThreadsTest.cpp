// Sent drafts shown at once as optimistic threads, and taken back when the
// send fails or is undone: a real thread store over a real store file,
// following a draft store of the test's own, against the service double.
#include "Drafts/DraftStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Store/Cache.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include "support/IdleDraftStore.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Case = ThreadStore::StoreAction::Case;

// Sent messages in these tests carry this date, and reminders are counted from it, so
// sentAt.addDays(2) is 3 March 2024 at 12:00 UTC.
const QDateTime sentAt(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
// Equal to the date of m2, the sent message in the stored thread. A thread that loses its
// optimistic reply must show this as its last sent date again.
const QDateTime earlier(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC);

// A stored reply thread: a received message and one the user sent, with a
// reminder and a read-later date.
QJsonObject replyThreadJson()
{
    // The sort date of 08:30 lies between the two messages (08:00 and 09:00), so a sort date
    // recomputed from either of them would show in a comparison. The reminder of 10 March at 08:00
    // equals none of the reminders the drafts set.
    return QJsonObject { { "id", "T" }, { "apiId", "api-T" }, { "account", "acc1" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", "Plans" }, { "internal", "2024-02-01T08:00:00.000Z" },
        { "sort", "2024-02-01T08:30:00.000Z" }, { "when", "2024-04-01T08:00:00.000Z" },
        { "lastSent", "2024-02-01T09:00:00.000Z" },
        { "waiting", QJsonObject { { "when", "2024-03-10T08:00:00.000Z" }, { "type", "noReply" } } },
        { "messages",
            QJsonArray {
                QJsonObject {
                    { "id", "m1" }, { "internal", "2024-02-01T08:00:00.000Z" }, { "from", "ann@example.com" } },
                QJsonObject { { "id", "m2" }, { "internal", "2024-02-01T09:00:00.000Z" }, { "from", "me@example.com" },
                    { "sent", true } },
            } } };
}

// Tests emit draft store actions by hand and the thread store reacts to them. What it publishes
// itself collects in threadActions, and what it tells the draft store in draftActions. Both lists
// are guarded by the mutex, because undo and refresh finish later than the call that starts them.
class OptimisticThreadsTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(R"({"id": "u", "accounts": [
            {"id": "acc1", "type": "imap", "email": "me@example.com"},
            {"id": "al1", "type": "alias", "email": "alias@example.com", "account": "acc1"}]})");
        // Every standing mailbox paged, so no pass reads one.
        for (const QString code : { "later", "inbox", "starred", "followUp" }) {
            APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }),
                { { "box", code } }, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        }
        service.allow("POST", "/service/v1/analytics/*").reply(200, "{}");
        // With no provider for the account, the message store has nothing to fetch content from.
        // The factory sits on a shared instance, so TearDown has to reset it for the tests that
        // follow.
        MessageStore::instance().setProviderFactory([](const std::shared_ptr<Account> &) { return nullptr; });
        // The cache, message store and query store are the shared instances, while the draft store
        // is the fixture's own. An action emitted on drafts therefore reaches this thread store.
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .drafts = &drafts,
            .resolve = {},
        });
        // The callback writes into the fixture's members through this, so the subscription has to
        // be disposed before the fixture goes away.
        threadEvents = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            std::lock_guard lock(mutex);
            threadActions.push_back(action);
        });
        // Only what the thread store publishes on the draft store.
        draftEvents = drafts.subscribe([this](const DraftStore::StoreAction &action) {
            std::lock_guard lock(mutex);
            // The pointer is null for actions that wrap no draft action. The kinds are filtered
            // because the tests emit sent and failed actions on this same store; unfiltered,
            // front() would return the test's own action instead of the answer to an undo.
            const DraftStoreAction *own = action.action();
            if (own
                && (own->kind() == DraftStoreAction::Case::undoSend
                    || own->kind() == DraftStoreAction::Case::undoSendFailed))
                draftActions.push_back(*own);
        });
    }
    void TearDown() override
    {
        // The recorders are disposed before the store, so nothing it publishes while shutting down
        // is written into the lists.
        threadEvents.dispose();
        draftEvents.dispose();
        threads->dispose();
        MessageStore::instance().setProviderFactory({});
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // No threadId means a new conversation, and no waiting date means the user asked for no
    // reminder. The account is acc1 unless a test changes it afterwards.
    static Draft draft(const QString &id, std::optional<QString> threadId, std::optional<QDateTime> waiting)
    {
        Draft made;
        made.id = id;
        made.threadId = std::move(threadId);
        made.accountId = QStringLiteral("acc1");
        made.subject = QStringLiteral("Plans");
        if (waiting)
            made.waiting = ThreadWaiting(*waiting);
        return made;
    }
    // Takes a non-const reference, so a caller needs a named draft rather than a temporary. The
    // message id follows from the draft id, so building the message twice from equal drafts gives
    // the same id; the undo tests rely on this.
    static Message sentMessage(Draft &sent)
    {
        Message message(sent);
        message.date = sentAt;
        message.threadApiId = QStringLiteral("api-new");
        return message;
    }
    // Tells the thread store that a draft was sent. The tests read the result right after this
    // call without waiting, so the store has to finish its work before emit returns.
    void send(Draft sent)
    {
        const Message message = sentMessage(sent);
        drafts.emit(DraftStore::StoreAction::completed(DraftStoreAction::sent(sent, message, false)));
    }

    // Returns a copy taken under the lock, so a test can index it while the store may still be
    // adding actions.
    std::vector<ThreadStore::StoreAction> published()
    {
        std::lock_guard lock(mutex);
        return threadActions;
    }
    std::vector<DraftStoreAction> draftEventsSeen()
    {
        std::lock_guard lock(mutex);
        return draftActions;
    }
    // Counts rows in the store itself, by id. This catches a message row left behind after its
    // thread has stopped listing it, which reading the thread would not show.
    static qint64 rows(const QString &entity, const QString &id)
    {
        return Cache::sharedInstance().count(
            Query { .entity = entity, .parameters = QueryParameters { { QStringLiteral("id"), id } } });
    }

    // Declared before the reference bound to it and before the thread store that uses it. Members
    // are built in this order and destroyed in reverse, so the draft store outlives its user.
    std::shared_ptr<DraftStore> draftStore = idleDraftStore();
    DraftStore &drafts = *draftStore;
    std::shared_ptr<ThreadStore> threads;
    Disposable threadEvents;
    Disposable draftEvents;
    std::mutex mutex;
    std::vector<ThreadStore::StoreAction> threadActions;
    std::vector<DraftStoreAction> draftActions;
};

} // namespace

TEST_F(OptimisticThreadsTest, ANewConversationBecomesAThreadOfTheMessageUntilItsSendFails)
{
    // The id is computed from the draft id alone. A new conversation has no thread id yet, so its
    // thread is stored under this message id too.
    const QString messageId = sentDraftMessageId(QStringLiteral("d1"));
    send(draft(QStringLiteral("d1"), std::nullopt, sentAt.addDays(3)));

    ASSERT_EQ(published().size(), 1u);
    // A thread that did not exist before is published as single; a reply to a stored thread comes
    // as updated instead.
    EXPECT_EQ(published()[0].kind(), Case::single);
    const std::optional<Thread> stored = threads->fetchThread(messageId);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->box, Box::archive);
    EXPECT_EQ(stored->status, ThreadStatus::resolved);
    EXPECT_EQ(stored->accountId, "acc1");
    EXPECT_EQ(stored->apiId, QStringLiteral("api-new"));
    // With one message in the thread, its date serves as the internal, sort and last sent date
    // alike.
    EXPECT_EQ(stored->internalDate, sentAt);
    EXPECT_EQ(stored->sortDate, sentAt);
    EXPECT_EQ(stored->lastSent, sentAt);
    ASSERT_TRUE(stored->waiting.has_value());
    EXPECT_EQ(stored->waiting->when, sentAt.addDays(3));
    ASSERT_EQ(stored->messages.size(), 1);
    EXPECT_EQ(stored->messages[0].id, messageId);
    EXPECT_TRUE(stored->messages[0].optimistic);
    EXPECT_EQ(rows("Message", messageId), 1);

    // The service could not send it after all.
    drafts.emit(DraftStore::StoreAction::completed(DraftStoreAction::sendingError(
        draft(QStringLiteral("d1"), std::nullopt, std::nullopt), APIError::serverError())));
    // The failing draft names no thread and carries no reminder, so the rows must be found through
    // the id derived from d1. Both have to go: a message row alone would be an orphan.
    EXPECT_EQ(rows("Thread", messageId), 0);
    EXPECT_EQ(rows("Message", messageId), 0);
    ASSERT_EQ(published().size(), 2u);
    EXPECT_EQ(published()[1].kind(), Case::deleted);
    EXPECT_EQ(published()[1].model()->id, messageId);
}

TEST_F(OptimisticThreadsTest, AnAliasesMessageBelongsToTheAccountThatOwnsIt)
{
    // al1 is an alias whose owner is acc1. Thread and message must both be filed under the owner,
    // not under the alias the draft was written from.
    Draft fromAlias = draft(QStringLiteral("d2"), std::nullopt, std::nullopt);
    fromAlias.accountId = QStringLiteral("al1");
    send(fromAlias);
    const std::optional<Thread> stored = threads->fetchThread(sentDraftMessageId(QStringLiteral("d2")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->accountId, "acc1");
    EXPECT_EQ(stored->messages.at(0).accountId, "acc1");
    EXPECT_FALSE(stored->waiting.has_value());
}

TEST_F(OptimisticThreadsTest, AReplyExtendsItsThreadAndOnlyAFailedDraftTakesItBack)
{
    const Thread before(replyThreadJson());
    // Saved straight into the cache, which publishes nothing through the thread store. The counts
    // of published actions below therefore start at the send.
    ASSERT_TRUE(Cache::sharedInstance().save(before));
    const QString messageId = sentDraftMessageId(QStringLiteral("r1"));
    // The reply's draft asks for no reminder: the thread's goes.
    send(draft(QStringLiteral("r1"), QStringLiteral("T"), std::nullopt));

    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(published()[0].kind(), Case::updated);
    // The action carries the thread as it was, with m1 and m2, beside the new state with three
    // messages.
    EXPECT_EQ(published()[0].previous()->messages.size(), 2);
    const Thread extended = *threads->fetchThread("T");
    ASSERT_EQ(extended.messages.size(), 3);
    EXPECT_EQ(extended.messages.last().id, messageId);
    EXPECT_TRUE(extended.messages.last().optimistic);
    // Sending clears the read-later date of 1 April as well. This is a local change that taking
    // the reply back does not reverse.
    EXPECT_FALSE(extended.when.has_value());
    EXPECT_FALSE(extended.waiting.has_value());
    // The last sent date moves from 1 February to 1 March, but the sort date stays at 08:30: the
    // user's own reply does not move the thread in its list.
    EXPECT_EQ(extended.lastSent, sentAt);
    EXPECT_EQ(extended.sortDate, before.sortDate);
    EXPECT_EQ(extended.box, Box::inbox);
    // The reply joined T, so no second thread may exist under the message's own id.
    EXPECT_EQ(rows("Thread", messageId), 0);

    // A draft updated to any status but failed changes nothing.
    Draft sending = draft(QStringLiteral("r1"), QStringLiteral("T"), std::nullopt);
    sending.status = DraftStatus::Sending;
    drafts.emit(DraftStore::StoreAction::updated(sending));
    EXPECT_EQ(published().size(), 1u);

    // A failed one is taken back; the service still has the thread as it was.
    service.expect("GET", "/service/v2/threads/T").reply(200, QJsonValue(replyThreadJson()));
    // Differs from the draft before it in its status alone, so the status must be what triggers
    // the taking back.
    Draft failed = sending;
    failed.status = DraftStatus::Failed;
    drafts.emit(DraftStore::StoreAction::updated(failed));
    // Taking a reply back publishes two actions in this order: a deletion under the message's id,
    // though no thread row had that id, then the update of T.
    ASSERT_EQ(published().size(), 3u);
    EXPECT_EQ(published()[1].kind(), Case::deleted);
    EXPECT_EQ(published()[1].model()->id, messageId);
    EXPECT_EQ(published()[2].kind(), Case::updated);
    // As restored (the refresh may already have changed the stored row).
    const Thread restored = *published()[2].model();
    EXPECT_EQ(restored.messages.size(), 2);
    // The date is worked out from the messages that remain. m2 is the last sent one, so it falls
    // back from 1 March to 1 February at 09:00.
    EXPECT_EQ(restored.lastSent, earlier);
    // Both reminders absent count as the same: still none.
    EXPECT_FALSE(restored.waiting.has_value());

    // The refresh brings the service's reminder and read-later date back.
    ASSERT_TRUE(waitFor([&] { return published().size() == 4; }));
    EXPECT_EQ(published()[3].kind(), Case::updated);
    const Thread refreshed = *threads->fetchThread("T");
    ASSERT_TRUE(refreshed.waiting.has_value());
    EXPECT_EQ(refreshed.waiting->when, before.waiting->when);
    EXPECT_EQ(refreshed.when, before.when);
    EXPECT_EQ(refreshed.messages.size(), 2);
}

TEST_F(OptimisticThreadsTest, ASendToldAgainKeepsOneSummaryUntilItsDeliveredCopyTakesItsPlace)
{
    ASSERT_TRUE(Cache::sharedInstance().save(Thread(replyThreadJson())));
    const QString messageId = sentDraftMessageId(QStringLiteral("r4"));
    // Reads the stored thread afresh on each call and marks optimistic summaries, so a leftover
    // optimistic entry cannot pass for a delivered one.
    const auto summaryIds = [&] {
        QStringList ids;
        const Thread stored = *threads->fetchThread("T");
        for (const Thread::Message &summary : stored.messages)
            ids.append(summary.id + (summary.optimistic ? QStringLiteral(" (optimistic)") : QString()));
        return ids;
    };
    const QStringList sentOnce { "m1", "m2", messageId + " (optimistic)" };

    send(draft(QStringLiteral("r4"), QStringLiteral("T"), sentAt.addDays(2)));
    ASSERT_EQ(summaryIds(), sentOnce);
    // The same send told again: still one summary, one message row.
    send(draft(QStringLiteral("r4"), QStringLiteral("T"), sentAt.addDays(2)));
    EXPECT_EQ(summaryIds(), sentOnce);
    EXPECT_EQ(threads->fetchThread("T")->count(), 3);
    EXPECT_EQ(rows("Message", messageId), 1);
    // The repeated send is still published as an update, but it replaces the summary with the same
    // id instead of appending one.
    ASSERT_EQ(published().size(), 2u);
    EXPECT_EQ(published()[1].kind(), Case::updated);
    EXPECT_EQ(published()[1].model()->count(), 3);
    EXPECT_EQ(published()[1].model()->waiting->when, sentAt.addDays(2));

    // The service lists the delivered copy under its own id.
    Thread listed = *threads->fetchThread("T");
    // The rfcId is the link: it equals the optimistic message's id, while the id g-3 is the
    // service's own. Until the content is resolved, the written thread lists both, four summaries
    // in all.
    listed.messages.append(Thread::Message(
        QJsonObject { { "id", "g-3" }, { "rfcId", messageId }, { "internal", "2024-03-01T12:00:05.000Z" },
            { "from", "me@example.com" }, { "sent", true } },
        "acc1", "T", std::nullopt));
    ASSERT_EQ(Cache::sharedInstance().write(listed), Cache::SaveResult::replaced);

    // Its content fetched, the delivered copy takes the optimistic one's place.
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    // Captures a shared pointer of its own, so the store stays alive for as long as the provider
    // holds this function.
    dependencies.threadStore = [store = threads] { return store; };
    const std::shared_ptr<IMAPAccountProvider> provider = IMAPAccountProvider::create("acc1", dependencies);
    QList<Message> fetched;
    // The pairs give each message its id and its SMTP id. For g-3 the SMTP id is the optimistic
    // message's id, and that is how the provider can tell that the two are the same mail.
    for (const auto &[id, smtpId] : { std::pair<QString, QString> { "m1", "<m1@example.com>" },
             { "m2", "<m2@example.com>" }, { "g-3", messageId } }) {
        Message message;
        message.id = id;
        message.smtpId = smtpId;
        message.threadId = "T";
        message.accountId = "acc1";
        message.date = sentAt;
        fetched.append(message);
    }
    const MailSource::Resolution resolution = provider->resolveAndSave(*threads->fetchThread("T"), fetched);
    ASSERT_EQ(resolution.threads.size(), 1u);
    EXPECT_EQ(summaryIds(), (QStringList { "m1", "m2", "g-3" }));
    // The optimistic row is removed along with its summary, so the mail is stored once, under g-3.
    EXPECT_EQ(rows("Message", messageId), 0);
    EXPECT_EQ(rows("Message", "g-3"), 1);

    // Told once more, the send brings no summary of its own back.
    const std::size_t before = published().size();
    send(draft(QStringLiteral("r4"), QStringLiteral("T"), sentAt.addDays(2)));
    EXPECT_EQ(summaryIds(), (QStringList { "m1", "m2", "g-3" }));
    EXPECT_EQ(rows("Message", messageId), 0);
    EXPECT_EQ(published().size(), before);
}

TEST_F(OptimisticThreadsTest, UndoingAReplyRestoresTheThreadAndTellsTheDraftStore)
{
    QJsonObject json = replyThreadJson();
    // Sending clears the read-later date and an undo does not bring it back. Left in, it would
    // make the service's copy differ from the restored thread and cause another write.
    json.remove("when");
    ASSERT_TRUE(Cache::sharedInstance().save(Thread(json)));
    const QDateTime reminder = sentAt.addDays(2);
    send(draft(QStringLiteral("r2"), QStringLiteral("T"), reminder));
    const Thread extended = *threads->fetchThread("T");
    ASSERT_EQ(extended.messages.size(), 3);
    EXPECT_EQ(extended.waiting->when, reminder);

    // What the service answers to the cancelled send: the draft, editable again. The test later
    // finds it stored under r2.
    QJsonObject reply { { "id", "r2" }, { "threadV2", "T" }, { "status", "draft" },
        { "waiting", ThreadWaiting(reminder).json() } };
    service.expect("POST", "/service/v1/drafts/r2/cancelSend").handle([reply](const HttpRequest &request) {
        EXPECT_TRUE(request.body.isEmpty()) << request.body.constData();
        return HttpReply::json(200, reply);
    });
    // The service's copy matches what is restored: nothing more is written.
    QJsonObject serviceCopy = json;
    // The undo clears the reminder, so the service's copy must lack it too; otherwise the refresh
    // would publish a fourth action.
    serviceCopy.remove("waiting");
    service.expect("GET", "/service/v2/threads/T").reply(200, QJsonValue(serviceCopy));

    // Rebuilt with the same id and reminder as the draft sent above, so its message has the id of
    // the optimistic one.
    Draft sent = draft(QStringLiteral("r2"), QStringLiteral("T"), reminder);
    const Message message = sentMessage(sent);
    threads->undoSend(message);
    ASSERT_TRUE(waitFor([&] { return !draftEventsSeen().empty(); }));
    const DraftStoreAction undone = draftEventsSeen().front();
    EXPECT_EQ(undone.kind(), DraftStoreAction::Case::undoSend);
    EXPECT_EQ(undone.draft()->id, "r2");
    EXPECT_EQ(undone.message()->id, message.id);

    // The draft as the service returned it is stored.
    EXPECT_EQ(rows("Draft", "r2"), 1);
    // No further wait is needed: by the time the draft store hears of the undo, the thread has
    // already been restored and published.
    const std::vector<ThreadStore::StoreAction> events = published();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind(), Case::deleted);
    EXPECT_EQ(events[1].model()->id, message.id);
    EXPECT_EQ(events[2].kind(), Case::updated);
    const Thread restored = *threads->fetchThread("T");
    EXPECT_EQ(restored.messages.size(), 2);
    // The reminder the draft set is cleared; the last sent message dates the thread.
    EXPECT_FALSE(restored.waiting.has_value());
    EXPECT_EQ(restored.lastSent, earlier);

    ASSERT_TRUE(waitFor([&] {
        const std::vector<HttpRequest> requests = service.requests();
        return std::any_of(requests.begin(), requests.end(),
            [](const HttpRequest &request) { return request.path == "/service/v2/threads/T"; });
    }));
    // Seeing the request does not mean its reply has been handled. Draining the queue lets that
    // work finish, so a late write would be counted below.
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(published().size(), 3u);
}

TEST_F(OptimisticThreadsTest, AReminderOfAnotherDateSurvivesTheUndo)
{
    ASSERT_TRUE(Cache::sharedInstance().save(Thread(replyThreadJson())));
    Draft reply = draft(QStringLiteral("r3"), QStringLiteral("T"), sentAt.addDays(1));
    send(reply);
    // Meanwhile the user set another reminder on the thread.
    Thread changed = *threads->fetchThread("T");
    // The draft's reminder is 2 March and this one 10 March at 12:00, four hours after the one
    // first stored. What survives can thus be neither the draft's nor the original.
    changed.waiting = ThreadWaiting(sentAt.addDays(9));
    ASSERT_EQ(Cache::sharedInstance().write(changed), Cache::SaveResult::replaced);

    service.allow("GET", "/service/v2/threads/T").reply(404, "{}");
    // Set up before the failure is emitted, since that starts the refresh and the 404 may be
    // logged soon after.
    ExpectLog refreshFailed("orvanta.system", "404");
    drafts.emit(DraftStore::StoreAction::completed(DraftStoreAction::sendingError(reply, APIError::serverError())));
    const Thread restored = *threads->fetchThread("T");
    ASSERT_TRUE(restored.waiting.has_value());
    // A reminder is cleared only when its date matches the one the failed draft set. 10 March is
    // not 2 March, so it stays.
    EXPECT_EQ(restored.waiting->when, sentAt.addDays(9));
    EXPECT_EQ(restored.messages.size(), 2);
    // A failed refresh leaves the restored thread as it is.
    ASSERT_TRUE(waitFor([&] { return refreshFailed.matched() > 0; }));
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(threads->fetchThread("T")->json(), restored.json());
    // One action for the send and two for taking it back. The user's change went straight to the
    // cache and the failed refresh publishes nothing.
    EXPECT_EQ(published().size(), 3u);
}

TEST_F(OptimisticThreadsTest, ARefusedUndoIsPublishedAndTheDraftIdStaysOnePathSegment)
{
    // Unescaped, the slash would split the path, the question mark would start a query and the
    // hash a fragment.
    Draft odd = draft(QStringLiteral("a/b?c#d"), std::nullopt, std::nullopt);
    send(odd);
    const Message message = sentMessage(odd);
    // The wildcard lets a wrongly built path reach the handler too, where the target is compared
    // in its encoded form.
    service.expect("POST", "/service/v1/drafts/*").handle([](const HttpRequest &request) {
        EXPECT_EQ(request.target, "/service/v1/drafts/a%2Fb%3Fc%23d/cancelSend");
        return HttpReply::jsonText(400, R"({"error": "already sent"})");
    });
    ExpectLog refused("orvanta.system", "400");
    threads->undoSend(message);
    ASSERT_TRUE(waitFor([&] { return !draftEventsSeen().empty(); }));
    const DraftStoreAction failed = draftEventsSeen().front();
    EXPECT_EQ(failed.kind(), DraftStoreAction::Case::undoSendFailed);
    EXPECT_EQ(failed.message()->id, message.id);
    ASSERT_TRUE(failed.error().has_value());
    // The error arrives with its type intact, so a subscriber can tell a refusal by the service
    // from other failures.
    EXPECT_TRUE(failed.error()->is<APIError>());
    // The message went out: its thread stays.
    EXPECT_EQ(rows("Thread", message.id), 1);
    // The one action is the send itself. The thread is touched only after the service agrees to
    // cancel, so a refusal needs no rollback.
    EXPECT_EQ(published().size(), 1u);
}
