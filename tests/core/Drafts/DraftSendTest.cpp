// Sending drafts now and later, taking a schedule back, templates and a
// forward's files put into a draft: a draft store of the test's own over an
// idle draft engine, the real upload queue and mail dispatcher, a store file,
// against the local service's routes on the test's virtual time.
#include "Drafts/DraftStore.h"

#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Store/Cache.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"

#include "support/IdleDraftStore.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The placeholder stands outside quotes in the JSON, so it must be filled with the bare word true
// or false to become a boolean. The one account, g1, is the one draftOnBothSides and
// threadOnBothSides use.
const QString sendUserJson = QStringLiteral(R"({"id": "u1", "preferences": {"sendAndArchive": %1}, "accounts": [
    {"id": "g1", "type": "google", "email": "ada@gmail.example", "name": "Ada"}]})");

// Runs one draft store and one upload queue per test and turns their announcements into plain
// strings. The subscriptions fill events and moves, the tests call the store directly, and the
// assertions then compare three places: those strings, the requests the local service recorded,
// and what the service and the cache hold for the same id.
class DraftSendTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        state = serveSignedInUser();
        {
            // The service's data is shared with the code that answers requests, so each access in
            // these tests holds this mutex. Let go of it before waiting for a request, since a
            // handler that needs it could not answer.
            std::lock_guard lock(state->mutex);
            state->users[QStringLiteral("u1")].user
                = jsonObject(sendUserJson.arg(QStringLiteral("false")).toUtf8().constData());
            // The service keeps the test's time, so that its dates and the
            // client's compare.
            state->clock = [this] { return clock.currentDateTime(); };
        }
        signInWithArchivePreference(false);
        auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
        // Ownership goes to the network store on the next line, so the raw pointer has to be taken
        // before the move. It lets a test report a loss of connection later.
        monitor = scripted.get();
        network = std::make_unique<NetworkStore>(std::move(scripted));
        engine = idleDraftEngine();
        // The upload queue does not exist yet at this point, as it needs the draft store first.
        // That is why the store gets a function returning queue.get(), read at call time, and not
        // the pointer itself.
        drafts = DraftStore::make(DraftStore::Dependencies {
            .api = API::create(),
            .sync = engine,
            .cache = &Cache::sharedInstance(),
            .networkStore = network.get(),
            .storedTemplate =
                [this](const QString &id) {
                    // The store may look a template up from a worker while the test adds one, so
                    // both sides take the mutex. An id without an entry gives nullopt, which the
                    // usage test relies on for its unknown template.
                    std::lock_guard lock(mutex);
                    const auto found = templates.find(id);
                    return found == templates.end() ? std::nullopt : std::optional(found->second);
                },
            .resolveDeletedTemplateAttachments =
                [this](MessageTemplate &, const HtmlDocument &) {
                    // The answer ignores the template and the document it is asked about. A test
                    // chooses the lost files by filling the list beforehand; left alone it is
                    // empty and no file counts as lost.
                    std::lock_guard lock(mutex);
                    return missingTemplateAttachments;
                },
            .attachments = [this] { return queue.get(); },
            .storedThread =
                [](const QString &id) {
                    return Cache::sharedInstance().fetchSingle<Thread>(Query { .entity = Thread::entityName(),
                        .parameters = QueryParameters { { QStringLiteral("id"), id } } });
                },
        });
        // The second half of the circle: the queue takes the draft store as a raw pointer, so it
        // must be built after the store and destroyed before it. TearDown keeps that order.
        queue = std::make_shared<AttachmentCommitStore>(AttachmentCommitStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .drafts = drafts.get(),
            .messages = &MessageStore::instance(),
        });
        // Each outcome becomes one short line, so that a whole send can be checked by comparing a
        // list such as sending, sent. The subscription is kept in the store's own bag, so it goes
        // with the store.
        drafts
            ->subscribeNext([this](const DraftStore::StoreAction &action) {
                // The stream also carries actions that are not the draft store's own; for these
                // the pointer is null and nothing is recorded.
                const DraftStoreAction *own = action.action();
                if (!own)
                    return;
                QString line;
                switch (own->kind()) {
                case DraftStoreAction::Case::sending:
                    line = "sending";
                    break;
                case DraftStoreAction::Case::sent:
                    // An archiving send reads "sent archived" and a plain one "sent", so a test
                    // tells them apart without looking at the action.
                    line = QStringLiteral("sent%1").arg(own->archived() ? " archived" : "");
                    break;
                case DraftStoreAction::Case::scheduled:
                    line = "scheduled";
                    break;
                case DraftStoreAction::Case::unscheduled:
                    line = "unscheduled";
                    break;
                case DraftStoreAction::Case::stillAttaching:
                    line = "stillAttaching";
                    break;
                case DraftStoreAction::Case::sendingError: {
                    // The cause is null when the error is of another type; the general description
                    // is used then. Tests compare the text with APIError descriptions, so the
                    // prefix and its space are part of what they expect.
                    const APIError *cause = own->error()->as<APIError>();
                    line = "sendingError " + (cause ? cause->description() : own->error()->description());
                    break;
                }
                default:
                    // Other kinds are dropped without a line. Recording one here would break the
                    // tests that compare the complete list or count its entries.
                    return;
                }
                std::lock_guard lock(mutex);
                events << line;
                if (own->draft())
                    eventDrafts.push_back(*own->draft());
            })
            .addTo(drafts->forever());
        // The dispatcher is a shared instance that outlives this test, while the callback captures
        // the fixture. Tying the subscription to the draft store ends it with the store.
        MailDispatcher::sharedInstance()
            .subscribeNext([this](const MailAction &action) {
                std::lock_guard lock(mutex);
                // One line per move: the commit's identifier, a space, then the id of what moved,
                // for example "move-inbox-g1-to-archive-g1 TA1".
                moves << action.commit.identifier + " " + action.commit.resourceId;
            })
            .addTo(drafts->forever());
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitForAnalyticsIdle());
        // Work still queued may use the stores below, so it has to finish before the first of them
        // is released.
        drain(Queue::Sync);
        // From here the order follows the raw pointers: the queue points at the draft store, and
        // the draft store at the network store, so each user goes before what it uses.
        queue.reset();
        drafts.reset();
        engine.reset();
        // A second round, for anything queued while the stores were being released. It ends while
        // the network store still exists.
        drain(Queue::Sync);
        network.reset();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    void signInWithArchivePreference(bool sendAndArchive)
    {
        // Changes the user on the client's side; the service's record written in SetUp is not
        // touched here. The temporary UTF-8 buffer lives until the end of this full expression, so
        // signIn can read it but a stored pointer to it would dangle.
        signIn(
            sendUserJson.arg(sendAndArchive ? QStringLiteral("true") : QStringLiteral("false")).toUtf8().constData());
    }

    // A draft the service and the local store both hold, changed an hour ago.
    Draft draftOnBothSides(const QString &id, std::optional<QString> threadId = std::nullopt)
    {
        Draft draft;
        draft.id = id;
        draft.accountId = QStringLiteral("g1");
        draft.to = QStringList { QStringLiteral("bob@example.com") };
        draft.subject = QStringLiteral("Plans");
        draft.body = QStringLiteral("<p>See you at ten.</p>");
        draft.threadId = std::move(threadId);
        // An hour back on the test's clock, so that any change made during the test carries a
        // later date than both copies.
        draft.updatedDate = clock.currentDateTime().addSecs(-3600);
        QJsonObject json = draft.json();
        // The date is written into the JSON explicitly and with milliseconds, so that the
        // service's copy and the cached one hold the same instant and neither looks newer.
        json.insert(QStringLiteral("updated"), draft.updatedDate.toString(Qt::ISODateWithMs));
        {
            std::lock_guard lock(state->mutex);
            state->users[QStringLiteral("u1")].drafts[id] = json;
        }
        EXPECT_TRUE(Cache::sharedInstance().save(draft));
        // The caller gets an instance of its own. Fields a test sets on it afterwards are in
        // neither the service nor the cache until the draft is saved or sent.
        return draft;
    }
    // A thread of the inbox on both sides, with one received message.
    void threadOnBothSides(const QString &id)
    {
        // The inbox box and account g1 are what an archiving send later shows as its source. The
        // message m1 has no sent flag, so a delivered reply can be told from it, and the thread
        // counts two messages after one delivery.
        const QJsonObject thread { { "id", id }, { "account", "g1" }, { "apiId", "api-" + id }, { "box", "inbox" },
            { "status", "resolved" }, { "subject", "Plans" }, { "internal", "2023-12-31T08:00:00.000Z" },
            { "sort", "2023-12-31T08:00:00.000Z" },
            { "messages",
                QJsonArray { QJsonObject { { "id", "m1" }, { "internal", "2023-12-31T08:00:00.000Z" },
                    { "from", "Bob <bob@example.com>" }, { "to", QJsonArray { "ada@gmail.example" } } } } } };
        {
            std::lock_guard lock(state->mutex);
            state->users[QStringLiteral("u1")].threads[id] = thread;
        }
        EXPECT_TRUE(Cache::sharedInstance().save(Thread(thread)));
    }

    // Waits for the send's last event: anything after sending.
    QStringList sendAndWait(
        Draft &draft, std::optional<QDateTime> later = std::nullopt, bool toggle = false, bool immediate = false)
    {
        // Taken before the send, so that events of earlier sends in the same test are left out of
        // both the wait and the result.
        const qsizetype before = eventCount();
        drafts->send(draft, later, toggle, immediate);
        // A send normally gives two lines, sending and its outcome. With four lines recorded
        // before, the wait ends at six, or earlier once the last new line is stillAttaching. It is
        // an EXPECT because a function that returns a value cannot use ASSERT; after a timeout the
        // caller gets whatever arrived.
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return events.size() > before + 1
                || (events.size() > before && events.last() == QLatin1String("stillAttaching"));
        })) << events.join(", ").toStdString()
            << requestLines().toStdString();
        // Whatever the send asks of the service has arrived.
        drain(Queue::Sync);
        std::lock_guard lock(mutex);
        return events.mid(before);
    }
    QString requestLines() const
    {
        // Text for the failure message of a timed-out wait: one line per recorded request with
        // method and path, which shows how far the send came.
        QString lines;
        for (const HttpRequest &request : service.requests())
            lines += QStringLiteral("\n") + QString::fromUtf8(request.method) + QLatin1Char(' ') + request.path;
        return lines;
    }
    // Takes the mutex itself. The mutex is not recursive, so a caller that already holds it would
    // lock itself out.
    qsizetype eventCount()
    {
        std::lock_guard lock(mutex);
        return events.size();
    }
    std::vector<HttpRequest> requestsTo(const QString &method, const QString &path) const
    {
        // Searches all requests recorded so far, with an exact path match. Tests that send in a
        // loop therefore give each draft its own id, so that a count of one refers to a single
        // row.
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method.toUtf8() && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    std::optional<QJsonObject> serviceDraft(const QString &id) const
    {
        // The result is a copy made under the lock, so it can be examined freely while the service
        // goes on. An empty result means that the service holds no draft with this id.
        std::lock_guard lock(state->mutex);
        const auto &all = state->users.at(QStringLiteral("u1")).drafts;
        const auto found = all.find(id);
        return found == all.end() ? std::nullopt : std::optional(found->second);
    }
    QJsonObject serviceThread(const QString &id) const
    {
        std::lock_guard lock(state->mutex);
        const auto &all = state->users.at(QStringLiteral("u1")).threads;
        const auto found = all.find(id);
        // An unknown thread gives an empty object, whose messages read as an empty array; the size
        // check then fails without a crash.
        return found == all.end() ? QJsonObject() : found->second;
    }
    // The "Message Sent" events posted, their properties.
    std::vector<QJsonObject> sentUsage()
    {
        // Usage is posted on its own, after the send has announced its outcome, so the posts must
        // have gone out before they are counted. The list covers the whole test, with the newest
        // last.
        EXPECT_TRUE(waitForAnalyticsIdle());
        std::vector<QJsonObject> found;
        for (const HttpRequest &request : requestsTo("POST", "/service/v1/analytics/track")) {
            if (request.json.toObject().value("name") == "Message Sent")
                found.push_back(request.json.toObject().value("properties").toObject());
        }
        return found;
    }
    static std::optional<Draft> storedDraft(const QString &id)
    {
        // An otherwise blank draft serves as the key, as its id is all that is filled in for the
        // query. The result is what the cache holds, which can differ from the caller's instance
        // and from the service's copy.
        Draft key;
        key.id = id;
        return Cache::sharedInstance().fetchSingle<Draft>(key.singleQuery());
    }
    std::vector<AttachmentCommit> commitsOf(const QString &draftId) const
    {
        std::vector<AttachmentCommit> commits = queue->fetchReadyCommits(draftId);
        // Sorted by filename so that tests can address commits by index whatever order the queue
        // returns. The test files are named to sort as the tests need.
        std::sort(commits.begin(), commits.end(),
            [](const AttachmentCommit &a, const AttachmentCommit &b) { return a.filename < b.filename; });
        return commits;
    }

    std::shared_ptr<localservice::LocalServiceState> state;
    // Not owned: the monitor was handed to the network store and may be used only while that store
    // lives.
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    std::shared_ptr<DraftSync> engine;
    std::shared_ptr<DraftStore> drafts;
    std::shared_ptr<AttachmentCommitStore> queue;
    // Guards the lists the two subscriptions fill and the template data the store's callbacks
    // read. It is separate from the service state's mutex.
    std::mutex mutex;
    QStringList events;
    std::vector<Draft> eventDrafts;
    QStringList moves;
    std::map<QString, MessageTemplate> templates;
    QList<Attachment> missingTemplateAttachments;
};

// Shared pointers, because a draft's attachment list holds them; copying a draft copies the
// pointers, not the files' records. The message id is m1 for each file, which the forward test
// finds again on the commit.
std::shared_ptr<Attachment> fileAttachment(
    const QString &id, const QString &name, const QString &mime, std::optional<QString> contentId = std::nullopt)
{
    auto attachment = std::make_shared<Attachment>();
    attachment->id = id;
    attachment->name = name;
    attachment->fileType = mime;
    attachment->contentId = std::move(contentId);
    attachment->messageId = QStringLiteral("m1");
    return attachment;
}

// ---- Sending.

TEST_F(DraftSendTest, SendNowDeliversIntoTheThreadAndStoresTheReply)
{
    threadOnBothSides("T1");
    Draft draft = draftOnBothSides("d1", QStringLiteral("T1"));
    // The waiting date is what makes the usage event report a follow-up further down.
    draft.waiting = ThreadWaiting(clock.currentDateTime().addDays(3));

    // The last argument asks for immediate delivery. It shows in the request as a delay of 0, and
    // the service then sends at once without an undo window.
    EXPECT_EQ(sendAndWait(draft, std::nullopt, false, true), (QStringList { "sending", "sent" }));

    const std::vector<HttpRequest> sends = requestsTo("POST", "/service/v2/drafts/d1/send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].json.toObject(), (QJsonObject { { "delay", 0 } }));
    // The draft became the thread's last message; the service holds no draft.
    EXPECT_FALSE(serviceDraft("d1"));
    const QJsonArray messages = serviceThread("T1").value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().toObject().value("sent").toBool());
    EXPECT_EQ(messages.last().toObject().value("to").toArray(), QJsonArray { "bob@example.com" });
    // The service has given up the draft, but the cache keeps it with the status Sending.
    EXPECT_EQ(storedDraft("d1")->status, DraftStatus::Sending);
    const std::vector<QJsonObject> usage = sentUsage();
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].value("later"), false);
    EXPECT_EQ(usage[0].value("followUp"), true);
    EXPECT_EQ(usage[0].value("track"), true);
    // No template was set on the draft, so the key is absent altogether, not present and empty.
    EXPECT_FALSE(usage[0].contains("template"));
}

TEST_F(DraftSendTest, SendLaterSchedulesAndNeverArchives)
{
    threadOnBothSides("T2");
    Draft draft = draftOnBothSides("d2", QStringLiteral("T2"));
    const QDateTime later = clock.currentDateTime().addDays(1);

    // The toggle is on and the preference off, which would archive the thread if the mail went out
    // now. With a date the outcome is scheduled, and the check on moves below shows that the
    // thread stayed where it was.
    EXPECT_EQ(sendAndWait(draft, later, true), (QStringList { "sending", "scheduled" }));

    EXPECT_EQ(draft.status, DraftStatus::Scheduled);
    EXPECT_EQ(draft.scheduledDate, later);
    // The date travels with the saved draft; the send request has no body.
    const std::optional<QJsonObject> held = serviceDraft("d2");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value("status"), "scheduled");
    // Compared as text: milliseconds and a closing Z must be in the stored date exactly as the
    // client writes them.
    EXPECT_EQ(held->value("scheduled").toString(), later.toString("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    const std::vector<HttpRequest> sends = requestsTo("POST", "/service/v2/drafts/d2/send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_TRUE(sends[0].body.isEmpty());
    EXPECT_EQ(storedDraft("d2")->status, DraftStatus::Scheduled);
    EXPECT_TRUE(moves.isEmpty());
    const std::vector<QJsonObject> usage = sentUsage();
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].value("later"), true);

    // Held until its date, then sent at the first request after it.
    clock.advance(25.0 * 3600);
    // The service looks at its held drafts when a request arrives, so time passing alone sends
    // nothing. This request is there to prompt it: 25 hours have passed against a schedule of 24.
    EXPECT_TRUE(
        API::create()->request(HTTPMethod::get, "v1/me", std::nullopt, Scheduler::main()).blockingWait().ended());
    EXPECT_FALSE(serviceDraft("d2"));
    EXPECT_EQ(serviceThread("T2").value("messages").toArray().size(), 2);
}

TEST_F(DraftSendTest, SendNowOfAScheduledDraftClearsTheDateAndIsHeldForUndo)
{
    Draft draft = draftOnBothSides("d3");
    // Status and date are set on this instance alone. The service and the cache still have the
    // plain draft, so the save below is what carries the cleared schedule.
    draft.status = DraftStatus::Scheduled;
    draft.scheduledDate = clock.currentDateTime().addDays(2);

    EXPECT_EQ(sendAndWait(draft), (QStringList { "sending", "sent" }));

    EXPECT_EQ(draft.status, DraftStatus::Draft);
    EXPECT_FALSE(draft.scheduledDate);
    const std::vector<HttpRequest> saves = requestsTo("PATCH", "/service/v1/drafts/d3");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].json.toObject().value("status"), "draft");
    // A missing key would read as undefined, for which isNull is false. The check therefore
    // demands that the client sends scheduled with an explicit null, which tells the service to
    // drop the date.
    EXPECT_TRUE(saves[0].json.toObject().value("scheduled").isNull());
    // Without a body the service waits out the undo window, then sends into
    // a new thread of the sent box.
    const std::optional<QJsonObject> held = serviceDraft("d3");
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->contains("cancelBy"));
    // Eleven seconds take the test past cancelBy; the request that follows prompts the service to
    // deliver.
    clock.advance(11.0);
    EXPECT_TRUE(
        API::create()->request(HTTPMethod::get, "v1/me", std::nullopt, Scheduler::main()).blockingWait().ended());
    EXPECT_FALSE(serviceDraft("d3"));
    // Locked only now, because serviceDraft above takes the same mutex and the request before it
    // needed the service to answer.
    std::lock_guard lock(state->mutex);
    const auto &threads = state->users.at("u1").threads;
    // The draft belonged to no thread and the user had none, so the single thread found here is
    // the one the delivery made.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.begin()->second.value("box"), "sent");
}

TEST_F(DraftSendTest, SendAndArchiveFollowsTheToggleAgainstThePreference)
{
    struct Row {
        bool toggle;
        bool preference;
        bool archived;
    };
    // The thread is archived exactly when toggle and preference differ: the toggle reverses the
    // preference for one send. Toggle on with preference on gives a plain send.
    const Row rows[] = { { true, false, true }, { false, true, true }, { true, true, false }, { false, false, false } };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "toggle " << row.toggle << ", preference " << row.preference);
        signInWithArchivePreference(row.preference);
        const QString threadId = QStringLiteral("TA%1").arg(++n);
        threadOnBothSides(threadId);
        Draft draft = draftOnBothSides(QStringLiteral("da%1").arg(n), threadId);
        {
            // Moves pile up over the rows, so the list is emptied to let each row be judged by its
            // own.
            std::lock_guard lock(mutex);
            moves.clear();
        }
        EXPECT_EQ(sendAndWait(draft, std::nullopt, row.toggle, true),
            (QStringList { "sending", row.archived ? "sent archived" : "sent" }));
        // The move is announced just after the sent event, on the store's
        // worker.
        if (row.archived) {
            EXPECT_TRUE(waitFor([&] {
                std::lock_guard lock(mutex);
                return !moves.isEmpty();
            }));
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(moves, row.archived ? QStringList { "move-inbox-g1-to-archive-g1 " + threadId } : QStringList());
    }
    // With nobody signed in the preference counts as false.
    signIn(nullptr);
    // The toggle is on, so a preference counted as false must give an archiving send, as in the
    // first row.
    threadOnBothSides("TA9");
    Draft draft = draftOnBothSides("da9", QStringLiteral("TA9"));
    EXPECT_EQ(sendAndWait(draft, std::nullopt, true, true), (QStringList { "sending", "sent archived" }));
}

TEST_F(DraftSendTest, AnOpenCommitRefusesTheSendWithoutARequest)
{
    // Both states count as open: a file waiting for its upload and one being uploaded. Each gets
    // its own draft id, so that the first commit cannot affect the second round.
    for (const CommitStatus status : { CommitStatus::Ready, CommitStatus::Processing }) {
        const QString id = status == CommitStatus::Ready ? "d4r" : "d4p";
        Draft draft = draftOnBothSides(id);
        AttachmentCommit commit(*fileAttachment("f1", "plan.pdf", "application/pdf"), id);
        commit.status = status;
        queue->saveCommit(commit);
        // Counted after the setup, so the comparison covers the send alone. Equal counts mean that
        // neither the save nor the send request went out: the queue is checked first.
        const int before = service.requestCount();

        EXPECT_EQ(sendAndWait(draft), (QStringList { "sending", "stillAttaching" }));

        EXPECT_EQ(service.requestCount(), before);
    }
}

TEST_F(DraftSendTest, OfflineGivesSendingErrorWithoutARequest)
{
    Draft draft = draftOnBothSides("d5");
    monitor->report(ReachabilityStatus::notReachable);
    // The report need not have reached the network store when the call returns. Sending before it
    // has would still find the network reachable.
    ASSERT_TRUE(waitFor([&] { return !network->networkReachable(); }));
    const int before = service.requestCount();
    const ExpectLog failure("orvanta.system", "Sending draft d5 failed");

    EXPECT_EQ(sendAndWait(draft), (QStringList { "sending", "sendingError " + APIError::offline().description() }));
    EXPECT_EQ(service.requestCount(), before);
}

TEST_F(DraftSendTest, AnswersThatAreNoDraftGiveSendingErrorAndSendOnce)
{
    // An empty event stands for any sendingError line. It is used for the 400 and 409 replies,
    // whose text the test leaves open; the other rows name the full line.
    struct Row {
        const char *name;
        HttpReply reply;
        QString event;
    };
    // Built from the error itself, so the test follows the wording of the description and checks
    // just the kind of error.
    const QString serverError = "sendingError " + APIError::serverError().description();
    const Row rows[] = {
        { "empty", HttpReply::empty(200), serverError },
        { "array", HttpReply::jsonText(200, "[1, 2]"), serverError },
        { "bare value", HttpReply::jsonText(200, "3"), serverError },
        { "HTML", HttpReply::raw(200, "<html><body>hi</body></html>", "text/html"), serverError },
        { "garbage draft", HttpReply::jsonText(200, R"({"id": 5, "status": [], "to": "x", "scheduled": "soon"})"),
            "sent" },
        { "400 with errors", HttpReply::jsonText(400, R"({"errors": [{"message": "no recipients"}]})"), {} },
        { "400 without", HttpReply::jsonText(400, "{}"), {} },
        { "409", HttpReply::jsonText(409, R"({"error": "conflict"})"), {} },
        { "500", HttpReply::jsonText(500, "{}"), serverError },
    };
    // Each failure is logged, by the client and by the send.
    const ExpectLog failures("orvanta.system", "");
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Ids run from db1 to db9 in table order, which makes the garbage draft, the fifth row,
        // db5 in the last check. An object with unusable fields still counts as a draft and gives
        // sent, while arrays, bare values and text do not.
        const QString id = QStringLiteral("db%1").arg(++n);
        Draft draft = draftOnBothSides(id);
        service.expect("POST", "/service/v2/drafts/" + id + "/send").reply(row.reply);

        const QStringList seen = sendAndWait(draft, std::nullopt, false, true);

        // An ASSERT, since the lines below read both entries by index.
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0], "sending");
        if (row.event.isEmpty()) {
            EXPECT_TRUE(seen[1].startsWith("sendingError ")) << seen[1].toStdString();
        } else {
            EXPECT_EQ(seen[1], row.event);
        }
        // One request, whatever the reply: not even a 500 is tried again, because a repeated send
        // could deliver the mail twice.
        EXPECT_EQ(requestsTo("POST", "/service/v2/drafts/" + id + "/send").size(), 1u);
    }
    // A connection dropped after the whole request: the service may have sent
    // the mail, so it goes out once and the send fails.
    Draft dropped = draftOnBothSides("db99");
    service.allow("POST", "/service/v2/drafts/db99/send").reply(HttpReply::drop());
    const QStringList seen = sendAndWait(dropped, std::nullopt, false, true);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].startsWith("sendingError ")) << seen[1].toStdString();
    EXPECT_EQ(requestsTo("POST", "/service/v2/drafts/db99/send").size(), 1u);
    // The garbage reply is still stored as this draft.
    EXPECT_TRUE(storedDraft("db5"));
}

TEST_F(DraftSendTest, ASecondSendWhileTheFirstIsUnderWayStartsNothing)
{
    Draft draft = draftOnBothSides("d6");
    // The reply is held back until release, which keeps the first send under way for as long as
    // the test needs.
    ServiceExpectation send = service.expect("POST", "/service/v2/drafts/d6/send").held();
    send.reply(200, R"({"id": "d6", "status": "sending"})");
    drafts->send(draft, std::nullopt, false, true);
    // The second call has to meet the first one in progress, so the test waits until the request
    // has reached the service.
    ASSERT_TRUE(waitFor([&] { return send.calls() == 1; }));
    drafts->send(draft, std::nullopt, false, true);
    send.release();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return events.contains("sent");
    }));
    drain(Queue::Sync);
    std::lock_guard lock(mutex);
    // The second call still announces sending but has no outcome of its own and adds no request:
    // two sending lines, one sent line, one call.
    EXPECT_EQ(events, (QStringList { "sending", "sending", "sent" }));
    EXPECT_EQ(send.calls(), 1);
}

TEST_F(DraftSendTest, UsageNamesTheStoredTemplateAndItsTeam)
{
    struct Row {
        const char *name;
        std::optional<QString> teamId;
        bool stored;
    };
    // A template of a team is reported with its team, an own one without, and one the lookup does
    // not find leaves out both although the draft names it.
    const Row rows[] = { { "team template", QStringLiteral("team1"), true }, { "own template", std::nullopt, true },
        { "unknown template", std::nullopt, false } };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString templateId = QStringLiteral("tpl%1").arg(++n);
        if (row.stored) {
            MessageTemplate stored;
            stored.id = templateId;
            stored.teamId = row.teamId;
            std::lock_guard lock(mutex);
            templates[templateId] = stored;
        }
        Draft draft = draftOnBothSides(QStringLiteral("du%1").arg(n));
        draft.template_ = templateId;
        sendAndWait(draft, std::nullopt, false, true);
        const std::vector<QJsonObject> usage = sentUsage();
        // Usage events add up over the rows, so row n must find n of them and the last one is its
        // own.
        ASSERT_EQ(usage.size(), std::size_t(n));
        EXPECT_EQ(usage.back().value("template").toString(), row.stored ? templateId : QString());
        EXPECT_EQ(usage.back().contains("team"), row.teamId.has_value());
        if (row.teamId) {
            EXPECT_EQ(usage.back().value("team").toString(), *row.teamId);
        }
    }
}

// ---- Files whose marker left the body.

TEST_F(DraftSendTest, DeletedCloudCardsAreRemovedBeforeTheSave)
{
    Draft draft = draftOnBothSides("d7");
    const auto cloud = [](const QString &id) {
        auto attachment = fileAttachment(id, id + ".pdf", "application/pdf");
        // A cloud file is represented in the body by a card. Its removal from the body means the
        // user no longer wants the file, unlike an ordinary attachment, which has no marker.
        attachment->cloud = true;
        return attachment;
    };
    auto inlineKept = fileAttachment("i1", "i1.png", "image/png");
    inlineKept->inline_ = true;
    // Of the four, c1 has no card of its own: the body has one with the id ending in c1x, which
    // matches c1 only as a prefix. Ids must be compared whole, or c1 would wrongly be kept.
    draft.attachments = { cloud("c1"), cloud("c2"), fileAttachment("p1", "p1.pdf", "application/pdf"), inlineKept };
    // c2's card and i1's image stay; c1's card went; p1 needs no marker. An
    // id that only starts like c2's does not count as c2's card.
    draft.body = R"(<p>Hi</p><div id="data-ov-attachment-id-c2">card</div><div id="data-ov-attachment-id-c1x">x</div>)"
                 R"(<img class="ov-inline" id="ov-inline-id-i1" src="i1">)";
    // The cache got the draft before its files and body were set, so it is saved again to make the
    // stored copy match the one being sent.
    Cache::sharedInstance().save(draft);
    service.expect("DELETE", "/service/v1/drafts/d7/attachments/c1").reply(200, "{}");

    EXPECT_EQ(sendAndWait(draft, std::nullopt, false, true), (QStringList { "sending", "sent" }));

    const std::vector<HttpRequest> saves = requestsTo("PATCH", "/service/v1/drafts/d7");
    ASSERT_EQ(saves.size(), 1u);
    QStringList saved;
    for (const QJsonValue &attachment : saves[0].json.toObject().value("attachments").toArray())
        saved << attachment.toObject().value("id").toString();
    // The files that stay keep their order: c1 drops out of c2, p1 and i1's list without moving
    // the others.
    EXPECT_EQ(saved, (QStringList { "c2", "p1", "i1" }));
    // The caller's instance keeps what it had; the copy was sent.
    EXPECT_EQ(draft.attachments.size(), 4);
}

TEST_F(DraftSendTest, InlineImagesWhoseMarkerWentAreRemovedBeforeTheSave)
{
    Draft draft = draftOnBothSides("d7i");
    const auto inlineImage = [](const QString &id, bool cloud = false) {
        auto attachment = fileAttachment(id, id + ".png", "image/png");
        attachment->inline_ = true;
        attachment->cloud = cloud;
        return attachment;
    };
    // i1's image stays; i2's was deleted; only an image of another id starts
    // like i3's; b1's card stays but its image went.
    draft.attachments = { inlineImage("i1"), inlineImage("i2"), inlineImage("i3"), inlineImage("b1", true) };
    // The file b1 is both cloud and inline. For an inline file the image element decides, so its
    // card alone does not keep it; i3 is not kept by the element whose id ends in i3x.
    draft.body = R"(<p>Hi</p><img class="ov-inline" id="ov-inline-id-i1" src="i1">)"
                 R"(<img class="ov-inline" id="ov-inline-id-i3x" src="i3x">)"
                 R"(<div id="data-ov-attachment-id-b1">card</div>)";
    Cache::sharedInstance().save(draft);
    // One removal request per file that goes, each on its own path; the test checks below that
    // each was made once.
    for (const char *gone : { "i2", "i3", "b1" })
        service.expect("DELETE", QStringLiteral("/service/v1/drafts/d7i/attachments/%1").arg(gone)).reply(200, "{}");

    EXPECT_EQ(sendAndWait(draft, std::nullopt, false, true), (QStringList { "sending", "sent" }));

    for (const char *gone : { "i2", "i3", "b1" })
        EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/service/v1/drafts/d7i/attachments/%1").arg(gone)).size(), 1u)
            << gone;
    const std::vector<HttpRequest> saves = requestsTo("PATCH", "/service/v1/drafts/d7i");
    ASSERT_EQ(saves.size(), 1u);
    QStringList saved;
    for (const QJsonValue &attachment : saves[0].json.toObject().value("attachments").toArray())
        saved << attachment.toObject().value("id").toString();
    EXPECT_EQ(saved, QStringList { "i1" });
    // The send goes out once, after three removals and one save.
    EXPECT_EQ(requestsTo("POST", "/service/v2/drafts/d7i/send").size(), 1u);
}

TEST_F(DraftSendTest, AFailingRemovalStopsTheSend)
{
    Draft draft = draftOnBothSides("d8");
    auto gone = fileAttachment("c1", "c1.pdf", "application/pdf");
    gone->cloud = true;
    // The body set by draftOnBothSides has no card, so this cloud file counts as deleted and its
    // removal is the first thing the send asks for.
    draft.attachments = { gone };
    service.expect("DELETE", "/service/v1/drafts/d8/attachments/c1").reply(500, "{}");
    const ExpectLog failures("orvanta.system", "");

    EXPECT_EQ(sendAndWait(draft), (QStringList { "sending", "sendingError " + APIError::serverError().description() }));
    // The steps run as removal, save, send. A failure in the first stops the other two, so no mail
    // leaves with a file the user had taken out.
    EXPECT_TRUE(requestsTo("PATCH", "/service/v1/drafts/d8").empty());
    EXPECT_TRUE(requestsTo("POST", "/service/v2/drafts/d8/send").empty());
}

// ---- Taking a schedule back.

TEST_F(DraftSendTest, UndoOfADraftNotScheduledDoesNothing)
{
    // Each draft has one half of a schedule: this one a date without the status, the next one the
    // status without a date. Undo requires both and leaves the drafts unchanged otherwise.
    Draft dated = draftOnBothSides("d9");
    dated.scheduledDate = clock.currentDateTime().addDays(1);
    Draft undated = draftOnBothSides("d10");
    undated.status = DraftStatus::Scheduled;
    const int before = service.requestCount();

    drafts->undoSendLater(dated);
    drafts->undoSendLater(undated);
    // Lets anything the two calls might have queued run, so that the counts below would show it.
    drain(Queue::Sync);

    EXPECT_EQ(service.requestCount(), before);
    EXPECT_TRUE(dated.scheduledDate);
    EXPECT_EQ(undated.status, DraftStatus::Scheduled);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DraftSendTest, UndoTakesTheScheduleBackAtTheService)
{
    Draft draft = draftOnBothSides("d11");
    // Schedules through the real path first, so the service holds the date that undo has to take
    // back.
    sendAndWait(draft, clock.currentDateTime().addDays(1));

    drafts->undoSendLater(draft);

    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return events.contains("unscheduled");
    }));
    EXPECT_EQ(draft.status, DraftStatus::Draft);
    EXPECT_FALSE(draft.scheduledDate);
    EXPECT_EQ(serviceDraft("d11")->value("status"), "draft");
    // The key must be there with a null: the patch overwrites the date, and a field left out would
    // leave it standing.
    EXPECT_TRUE(serviceDraft("d11")->value("scheduled").isNull());
    // The resolve worker's own round for the stored change ends first: two
    // days passing over its requests in flight would time them out.
    ASSERT_TRUE(waitFor([&] { return !storedDraft("d11")->needsResolve; }));
    // The day comes and nothing goes out.
    clock.advance(2.0 * 86400);
    // Two days have passed against a schedule of one. Without this request the service would not
    // look at its drafts, and the check below would prove nothing.
    EXPECT_TRUE(
        API::create()->request(HTTPMethod::get, "v1/me", std::nullopt, Scheduler::main()).blockingWait().ended());
    EXPECT_TRUE(serviceDraft("d11"));
}

TEST_F(DraftSendTest, AFailedUndoIsDeliveredByTheResolveWorker)
{
    Draft draft = draftOnBothSides("d12");
    sendAndWait(draft, clock.currentDateTime().addDays(1));
    // The service refuses every change until it is back.
    std::atomic<bool> back = false;
    // Atomic because the handler answers outside the test's thread while the test reads the count
    // and flips the switch.
    std::atomic<int> refused = 0;
    // Refuses while the service is away, then applies the patch as the service would: each key
    // replaces the stored one, nulls included, and the change date is set from the test's clock.
    // The null for scheduled is what ends the schedule.
    service.allow("PATCH", "/service/v1/drafts/d12").handle([this, &back, &refused](const HttpRequest &request) {
        if (!back) {
            ++refused;
            return HttpReply::jsonText(500, "{}");
        }
        std::lock_guard lock(state->mutex);
        QJsonObject &stored = state->users.at("u1").drafts.at("d12");
        const QJsonObject patch = request.json.toObject();
        for (auto it = patch.begin(); it != patch.end(); ++it)
            stored.insert(it.key(), it.value());
        stored.insert("updated", clock.currentDateTime().toString(Qt::ISODateWithMs));
        return HttpReply::json(200, stored);
    });
    const ExpectLog failures("orvanta.system", "");

    drafts->undoSendLater(draft);
    ASSERT_TRUE(waitFor([&] { return refused >= 1; }));
    drain(Queue::Sync);
    EXPECT_EQ(serviceDraft("d12")->value("status"), "scheduled");
    // The undo holds locally at once: the cached draft is a plain draft again, and needsResolve
    // marks that the service has not accepted it. The resolve worker starts from this mark.
    EXPECT_TRUE(storedDraft("d12")->needsResolve);
    EXPECT_EQ(storedDraft("d12")->status, DraftStatus::Draft);
    {
        std::lock_guard lock(mutex);
        // The event is announced for a change the service took. A refused undo stays silent here.
        EXPECT_FALSE(events.contains("unscheduled"));
    }

    // The refused round ends first: a run asked for while it is still on
    // its way is not taken.
    ASSERT_TRUE(waitFor([&] { return !drafts->isRunning(); }));
    back = true;
    drafts->run();
    // This change comes from the worker, not from a second undo: it delivers the stored draft's
    // state, and the mark is cleared once the service has answered.
    ASSERT_TRUE(waitFor([&] { return serviceDraft("d12")->value("status") == "draft"; }));
    EXPECT_TRUE(serviceDraft("d12")->value("scheduled").isNull());
    ASSERT_TRUE(waitFor([&] { return !storedDraft("d12")->needsResolve; }));
    // The day comes and nothing goes out.
    clock.advance(2.0 * 86400);
    drain(Queue::Sync);
    EXPECT_TRUE(
        API::create()->request(HTTPMethod::get, "v1/me", std::nullopt, Scheduler::main()).blockingWait().ended());
    EXPECT_TRUE(serviceDraft("d12"));
}

// ---- Templates.

TEST_F(DraftSendTest, TemplateSubjectOnlyFillsAnEmptyOne)
{
    struct Row {
        QString draftSubject;
        std::optional<QString> templateSubject;
        QString expected;
    };
    // The draft's own subject wins, a template without one leaves it empty, and the template's
    // subject is used only when the draft has none.
    const Row rows[] = { { "Mine", QStringLiteral("Theirs"), "Mine" }, { "", std::nullopt, "" },
        { "", QStringLiteral("Theirs"), "Theirs" } };
    for (const Row &row : rows) {
        Draft draft;
        draft.id = "dt";
        draft.subject = row.draftSubject;
        MessageTemplate messageTemplate;
        messageTemplate.id = "t1";
        messageTemplate.subject = row.templateSubject;
        drafts->injectTemplate(draft, messageTemplate);
        EXPECT_EQ(draft.subject, row.expected);
    }
}

TEST_F(DraftSendTest, TemplateBodyIsTheFixedTextsAroundTheTemplate)
{
    // With nobody signed in there is no account to take a signature from, so the signature element
    // comes out empty.
    signIn(nullptr);
    Draft draft;
    draft.id = "dt1";
    draft.body = "<p>old</p>";
    draft.history = QStringLiteral("<div class=\"gmail_extra\">quoted</div>");
    MessageTemplate empty;
    empty.id = "t1";
    drafts->injectTemplate(draft, empty);
    // The old body is replaced as a whole, and an empty template still leaves a line break to type
    // on. The text is compared to the letter, including the spaces around the equals sign. The
    // quoted history is a separate field and stays.
    EXPECT_EQ(draft.body, R"(<body><div class="ov-mt"><br></div><div id = "osignature"></div></body>)");
    EXPECT_EQ(draft.template_, "t1");
    EXPECT_EQ(draft.history, QStringLiteral("<div class=\"gmail_extra\">quoted</div>"));

    // The template's placeholders stay as written; the signature follows.
    signIn(R"({"id": "u1", "accounts": [{"id": "g1", "type": "google", "email": "ada@gmail.example",
        "signature": "<b>Ada</b>"}]})");
    Draft signed_;
    signed_.id = "dt2";
    signed_.accountId = "g1";
    MessageTemplate withBody;
    withBody.id = "t2";
    withBody.body = "<p>Hi {{name}}</p>";
    drafts->injectTemplate(signed_, withBody);
    // The order is template, line break, signature. The signature is that of the draft's account
    // g1 and goes in as HTML, not escaped.
    EXPECT_EQ(signed_.body,
        R"(<body><div class="ov-mt"><p>Hi {{name}}</p><br></div><div id = "osignature"><b>Ada</b></div></body>)");
}

TEST_F(DraftSendTest, TemplateFilesReplaceTheEarlierTemplatesAndSkipCloudAndLostOnes)
{
    Draft draft = draftOnBothSides("dt3");
    auto earlier = fileAttachment("old1", "old.pdf", "application/pdf");
    // The mark of an earlier template is what makes this file replaceable. The other one has none,
    // so it counts as the user's own and stays.
    earlier->template_ = "t0";
    auto own = fileAttachment("own1", "mine.pdf", "application/pdf");
    draft.attachments = { earlier, own };
    Cache::sharedInstance().save(draft);
    service.expect("DELETE", "/service/v1/drafts/dt3/attachments/old1").reply(200, "{}");

    MessageTemplate messageTemplate;
    messageTemplate.id = "t1";
    messageTemplate.body = "<p>Terms</p>";
    for (int i = 1; i <= 50; ++i) {
        Attachment attachment;
        // Two digits with a leading zero, so that ids and filenames sort as text in the order of
        // their numbers: ta02 comes before ta10.
        attachment.id = QStringLiteral("ta%1").arg(i, 2, 10, QLatin1Char('0'));
        attachment.name = attachment.id + ".pdf";
        attachment.template_ = "t1";
        // The first file, ta01, is a cloud file; the second, ta02, is reported as lost below. That
        // leaves ta03 to ta50 to be carried over.
        attachment.cloud = i == 1;
        messageTemplate.attachments.append(attachment);
    }
    {
        std::lock_guard lock(mutex);
        missingTemplateAttachments = { messageTemplate.attachments.at(1) };
    }

    drafts->injectTemplate(draft, messageTemplate);

    ASSERT_EQ(draft.attachments.size(), 1);
    EXPECT_EQ(draft.attachments.first()->id, "own1");
    // The template is changed in place: the lost file is taken out of its list, 50 less 1. The
    // cloud file remains in the list and is skipped only when commits are made, which gives 48.
    EXPECT_EQ(messageTemplate.attachments.size(), 49);
    const std::vector<AttachmentCommit> commits = commitsOf("dt3");
    ASSERT_EQ(commits.size(), 48u);
    EXPECT_EQ(commits.front().id, "ta03");
    EXPECT_EQ(commits.front().template_, "t1");
    // The removal at the service runs in the background, while the draft's own list has already
    // changed when injectTemplate returns.
    ASSERT_TRUE(waitFor([&] { return requestsTo("DELETE", "/service/v1/drafts/dt3/attachments/old1").size() == 1; }));
    drain(Queue::Sync);

    // A template without files carries none.
    Draft plain = draftOnBothSides("dt4");
    MessageTemplate bare;
    bare.id = "t2";
    drafts->injectTemplate(plain, bare);
    EXPECT_TRUE(commitsOf("dt4").empty());
}

// ---- A forward's files.

TEST_F(DraftSendTest, ForwardMarksShownImagesInlineAndCarriesTheRest)
{
    Draft draft;
    draft.id = "df1";
    draft.body = R"(<html><head><style>p{}</style></head><body><p>fwd</p><img src="cid:image1">)"
                 R"(<img src="cid:image10"><img src="image1"></body></html>)";
    Message message;
    // One file for each case: no image, two images the body shows, one whose content id the body
    // does not mention, and one without a content id. The letters in front of the names fix their
    // places after sorting.
    message.attachments = { fileAttachment("a1", "a-plan.pdf", "application/pdf"),
        fileAttachment("a2", "b-one.png", "image/png", QStringLiteral("image1")),
        fileAttachment("a3", "c-ten.png", "image/png", QStringLiteral("image10")),
        fileAttachment("a4", "d-unseen.png", "image/png", QStringLiteral("image2")),
        fileAttachment("a5", "e-nocid.png", "image/png") };

    drafts->addAttachmentsForForward(draft, message);

    const std::vector<AttachmentCommit> commits = commitsOf("df1");
    // Each of the five is carried, shown or not; being shown decides only whether a commit is
    // inline.
    ASSERT_EQ(commits.size(), 5u);
    QStringList inlineNames;
    for (const AttachmentCommit &commit : commits) {
        if (commit.inline_)
            inlineNames << commit.filename;
    }
    // The content ids image1 and image10 share a beginning, so they must be matched whole, or one
    // picture would be put in the other's place.
    EXPECT_EQ(inlineNames, (QStringList { "b-one.png", "c-ten.png" }));
    // Places 1 and 2 of the sorted list are b-one.png and c-ten.png. Their commit ids are read
    // here because the rewritten elements refer to the commit, not to the received file.
    const QString one = commits[1].id;
    const QString ten = commits[2].id;
    // Both elements of image1 point at its commit, image10's at its own; the
    // head is not written back.
    EXPECT_EQ(draft.body,
        QStringLiteral(R"(<p>fwd</p><img src="%1" id="ov-inline-id-%1" class="ov-inline">)"
                       R"(<img src="%2" id="ov-inline-id-%2" class="ov-inline">)"
                       R"(<img src="%1" id="ov-inline-id-%1" class="ov-inline">)")
            .arg(one, ten));
}

TEST_F(DraftSendTest, ForwardWithoutImagesLeavesTheBodyAndCarriesEveryFile)
{
    Draft draft;
    draft.id = "df2";
    draft.body = "<p>unclosed <b>body";
    Message message;
    for (int i = 0; i < 30; ++i)
        message.attachments.append(fileAttachment(QStringLiteral("f%1").arg(i),
            QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0')), "application/pdf"));

    drafts->addAttachmentsForForward(draft, message);

    // The text comes back exactly as written, with its unclosed elements. Parsing and writing it
    // again would have closed them, so a body without an image to mark must be left alone.
    EXPECT_EQ(draft.body, "<p>unclosed <b>body");
    const std::vector<AttachmentCommit> commits = commitsOf("df2");
    ASSERT_EQ(commits.size(), 30u);
    // The commit keeps the id of the message the file came from, as set in fileAttachment.
    EXPECT_EQ(commits.front().messageId, "m1");
    EXPECT_FALSE(commits.front().inline_);

    Draft empty;
    empty.id = "df3";
    // A message without files is a valid forward and makes no commits.
    drafts->addAttachmentsForForward(empty, Message());
    EXPECT_TRUE(commitsOf("df3").empty());
}

} // namespace
