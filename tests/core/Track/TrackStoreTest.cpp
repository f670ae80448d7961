// The track store over a real store file, the service double and the local
// service's routes behind it, seeded with the demo: a message's stored track
// at once and the service's, kept for next time; and the onboarding read of a
// sent draft: which account and recipient it names, and a failure that is
// logged without secrets and goes no further.
#include "Track/TrackStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Store/Cache.h"
#include "Drafts/Draft.h"
#include "Observables/SingleEmitObservable.h"
#include "localservice/DemoSeed.h"

#include "support/FileContexts.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <optional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString onboardingReadPath = QStringLiteral("/service/v1/me/onboarding/read");

class TrackStoreTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
        state = std::make_shared<localservice::LocalServiceState>(start.toMSecsSinceEpoch());
        ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, start).seed(*state), std::nullopt);
        {
            std::lock_guard lock(state->mutex);
            state->sessions[QStringLiteral("session-secret")] = QStringLiteral("demo-user");
        }
        service.serveLocalState(state);
        QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
    }
    void TearDown() override
    {
        drain(Queue::Sync);
        signIn(nullptr);
        QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
        ServiceRequestFixture::TearDown();
    }

    // The bodies the double received at the onboarding read, in order.
    std::vector<QJsonObject> readsSent() const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == onboardingReadPath)
                bodies.push_back(request.json.toObject());
        }
        return bodies;
    }
    // The reads the local service recorded for the demo user.
    QJsonArray readsRecorded() const
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("demo-user")).onboardingReads;
    }

    // The demo's tracked message whose track has readers.
    std::pair<QString, QString> demoReadMessage() const
    {
        std::lock_guard lock(state->mutex);
        for (const auto &[key, track] : state->users.at(QStringLiteral("demo-user")).tracks) {
            if (!track.value(QLatin1String("actions")).toObject().isEmpty())
                return { track.value(QLatin1String("thread")).toString(),
                    track.value(QLatin1String("message")).toString() };
        }
        return {};
    }

    // The first recipient of the thread's last message.
    QString sentTo(const QString &threadId) const
    {
        std::lock_guard lock(state->mutex);
        const QJsonObject thread = state->users.at(QStringLiteral("demo-user")).threads.at(threadId);
        return thread.value("messages").toArray().last().toObject().value("to").toArray().first().toString();
    }

    std::shared_ptr<localservice::LocalServiceState> state;
    QTemporaryDir folder;
    Cache cache { std::make_shared<FileContexts>(folder.filePath(QStringLiteral("tracks.sqlite"))) };
    std::shared_ptr<TrackStore> held = std::make_shared<TrackStore>(
        ModelStoreDependencies { .api = API::create(), .cache = &cache, .currentTeam = {} });
    TrackStore &store = *held;
};

// A local store that cannot be opened: every read and write fails.
class UnopenableStore final : public ManagedPrivateQueueContext {
public:
    QUrl storeURL() override { return QUrl::fromLocalFile(QStringLiteral("/nonexistent/tracks.sqlite")); }
    ContextOrError createPrivateQueueContext() override
    {
        return StoreError { StoreError::sqliteDomain(), 14, QStringLiteral("unable to open database file") };
    }
    bool runWithStoreClosed(const std::function<void()> &) override { return false; }
};

// A route of the double that answers every request with the reply set last
// (a GET whose connection drops may be sent again).
class ScriptedAnswer {
public:
    ScriptedAnswer(ServiceDouble &service, const char *path)
    {
        service.allow("GET", QString::fromUtf8(path)).handle([this](const HttpRequest &) {
            std::lock_guard lock(m_mutex);
            return m_reply;
        });
    }
    void set(HttpReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }

private:
    std::mutex m_mutex;
    HttpReply m_reply;
};

// Reader: kinds of its actions in order ("open", "link <url>", "attachment <file>").
QStringList describeActions(const Track &track)
{
    QStringList lines;
    for (const auto &[reader, list] : track.actions) {
        QStringList kinds;
        for (const TrackAction &action : list) {
            if (!action.type)
                kinds << QStringLiteral("open");
            else if (*action.type == TrackType::Link)
                kinds << QStringLiteral("link ") + action.url.value_or(QString());
            else
                kinds << QStringLiteral("attachment ") + action.filename.value_or(QString());
        }
        lines << reader + QStringLiteral(": ") + kinds.join(QStringLiteral(", "));
    }
    return lines;
}

Track trackOf(const QString &thread, const QString &message, const QString &reader)
{
    Track track;
    track.threadId = thread;
    track.messageId = message;
    track.actions[reader] = { TrackAction() };
    return track;
}

// A store whose get answers from memory, counting its calls.
class AnsweringStore : public TrackStore {
public:
    using TrackStore::TrackStore;
    Observable<Track> get(const QString &threadId, const QString &messageId) override
    {
        ++calls;
        return SingleEmitObservable(trackOf(threadId, messageId, QStringLiteral("from memory")));
    }
    std::atomic<int> calls = 0;
};

// The demo user as the session holds it: its two mailboxes and the alias,
// the Gmail-style one first (the default sender while no preference names
// another).
const char *const demoSessionUser = R"({"id": "demo-user", "accounts": [
    {"id": "google", "email": "dana.demo@gmail.invalid", "type": "google"},
    {"id": "imap", "email": "dana@mail.orvanta.invalid", "type": "imap"},
    {"id": "alias", "email": "dana@orvanta-demo.invalid", "type": "alias", "account": "google"}]})";

struct OnboardingReadCase {
    const char *name;
    const char *sessionUser; // nullptr: signed out of the session
    std::optional<QString> accountId;
    QStringList to;
    const char *setting; // "Network/onboardingAddress", or nullptr
    const char *environment; // ORVANTA_ONBOARDING_ADDRESS, or nullptr
    const char *account;
    const char *recipient;
};

} // namespace

TEST_F(TrackStoreTest, TheReadNamesTheDraftsAccountElseTheDefaultOneAndItsFirstRecipientElseTheOnboardingMailbox)
{
    const OnboardingReadCase cases[] = {
        { "the draft's account and its first To", demoSessionUser, QStringLiteral("imap"),
            { "Sam Reed <sam@reed.invalid>", "kai@lane.invalid" }, "setting@orvanta.invalid", nullptr, "imap",
            "Sam Reed <sam@reed.invalid>" },
        { "an account the user no longer has is still the draft's", demoSessionUser, QStringLiteral("gone"),
            { "kai@lane.invalid" }, nullptr, nullptr, "gone", "kai@lane.invalid" },
        { "no account: the default sender; no To: the setting", demoSessionUser, std::nullopt, {},
            "setting@orvanta.invalid", nullptr, "google", "setting@orvanta.invalid" },
        { "the environment before the setting", demoSessionUser, std::nullopt, {}, "setting@orvanta.invalid",
            "environment@orvanta.invalid", "google", "environment@orvanta.invalid" },
        { "a user without mailboxes, neither given: none and the built-in address",
            R"({"id": "demo-user", "accounts": []})", std::nullopt, {}, nullptr, nullptr, "",
            "onboarding@orvanta.invalid" },
        { "signed out of the session: none", nullptr, std::nullopt, { "kai@lane.invalid" }, nullptr, nullptr, "",
            "kai@lane.invalid" },
    };
    int sent = 0;
    for (const OnboardingReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.sessionUser);
        if (c.setting)
            QSettings().setValue(QStringLiteral("Network/onboardingAddress"), QString::fromUtf8(c.setting));
        else
            QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        if (c.environment)
            qputenv("ORVANTA_ONBOARDING_ADDRESS", c.environment);
        else
            qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
        Draft draft;
        draft.id = QStringLiteral("draft-%1").arg(sent);
        draft.accountId = c.accountId;
        draft.to = c.to;

        store.fakeTrack(draft);
        ++sent;
        ASSERT_TRUE(waitFor([&] { return readsRecorded().size() == sent; }));

        const QJsonObject expected { { "account", c.account }, { "draft", draft.id }, { "recipient", c.recipient } };
        ASSERT_EQ(readsSent().size(), size_t(sent));
        EXPECT_EQ(readsSent().back(), expected);
        // The service keeps what it was told, with the time it heard it.
        QJsonObject recorded = readsRecorded().last().toObject();
        EXPECT_TRUE(recorded.take(QStringLiteral("read")).isString());
        EXPECT_EQ(recorded, expected);
    }
}

TEST_F(TrackStoreTest, AFailedReadIsLoggedWithoutSecretsAndNeitherRetriedNorRecorded)
{
    signIn(demoSessionUser);
    service.expect("POST", onboardingReadPath).reply(500, R"({"error": "the tracker is down"})");
    const ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("v1/me/onboarding/read"));
    const LogCapture logs;
    Draft draft;
    draft.id = QStringLiteral("draft-failing");
    draft.accountId = QStringLiteral("google");
    draft.to = { QStringLiteral("private.person@reed.invalid") };

    store.fakeTrack(draft);
    ASSERT_TRUE(waitFor([&] { return failure.matched() == 1; }));
    drain(Queue::Sync);
    // Long after, still one request: nothing waits to try again.
    clock.advance(600.0);
    drain(Queue::Sync);

    EXPECT_EQ(readsSent().size(), 1u);
    EXPECT_TRUE(readsRecorded().isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("500"), QStringLiteral("orvanta.system")));
    EXPECT_FALSE(logs.anyContains(QStringLiteral("session-secret")));
    EXPECT_FALSE(logs.anyContains(QStringLiteral("private.person")));
    EXPECT_TRUE(service.verify());
}

TEST_F(TrackStoreTest, TheStoredTrackIsNoneBeforeAFetchAndTheServicesTrackWithItsKindsAfter)
{
    const QString threadId = demoReadMessage().first;
    const QString messageId = demoReadMessage().second;
    ASSERT_FALSE(messageId.isEmpty());
    EXPECT_EQ(store.fetchCache(threadId, messageId), std::nullopt);

    bool onMailSearch = false;
    std::optional<Track> storedWhenPassedOn;
    const BlockingResult<Track> result = store.get(threadId, messageId)
                                             .map([&](const Track &track) {
                                                 onMailSearch = Queue(Queue::MailSearch).queue().isCurrent();
                                                 storedWhenPassedOn = store.fetchCache(threadId, messageId);
                                                 return track;
                                             })
                                             .blockingWait();

    ASSERT_TRUE(result.completed);
    ASSERT_EQ(result.values.size(), 1u);
    const Track &fetched = result.values.front();
    EXPECT_TRUE(onMailSearch);
    EXPECT_TRUE(storedWhenPassedOn) << "written before it is passed on";
    EXPECT_EQ(fetched.threadId, threadId);
    EXPECT_EQ(fetched.messageId, messageId);
    EXPECT_EQ(fetched.actions.size(), 2u);
    EXPECT_EQ(fetched.allReads().size(), 5u);
    // The recipient, as the service names readers, and one it cannot name.
    const QString page = service.url(QStringLiteral("/service/demo/pages/harbour-walk")).toString();
    EXPECT_EQ(describeActions(fetched),
        (QStringList { sentTo(threadId) + QStringLiteral(": open, link ") + page + QStringLiteral(", open"),
            QStringLiteral("someone: open, attachment agenda.txt") }));

    const std::optional<Track> stored = store.fetchCache(threadId, messageId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(describeActions(*stored), describeActions(fetched));
    EXPECT_EQ(stored->json(), fetched.json()) << "dates to the millisecond";
    const HttpRequest request = service.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/service/v2/tracks/%1/%2").arg(threadId, messageId));
}

TEST_F(TrackStoreTest, EachIdReachesTheServiceAsOneSegmentAndTheTrackIsKeptUnderIt)
{
    struct Case {
        const char *name;
        QString threadId;
        QString messageId;
        QString path; // after "/service/v2/tracks/"
    };
    const Case cases[] = {
        { "a slash", QStringLiteral("t/1"), QStringLiteral("m/1"), QStringLiteral("t%2F1/m%2F1") },
        { "percent, question mark, hash", QStringLiteral("t%41?x"), QStringLiteral("m#1"),
            QStringLiteral("t%2541%3Fx/m%231") },
        { "NUL and markup", QStringLiteral("t") + QChar(0) + QStringLiteral("1"), QStringLiteral("<m>"),
            QStringLiteral("t%001/%3Cm%3E") },
        { "10 KB", QString(10240, u't'), QStringLiteral("m1"), QString(10240, u't') + QStringLiteral("/m1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject answer { { "thread", c.threadId }, { "message", c.messageId },
            { "actions",
                QJsonObject {
                    { "ann@a.invalid", QJsonArray { QJsonObject { { "date", "2026-11-30T10:00:00Z" } } } } } } };
        service.expect("GET", QStringLiteral("/service/v2/tracks/") + c.path).reply(200, answer);

        const BlockingResult<Track> result = store.fetch(c.threadId, c.messageId).blockingWait();

        ASSERT_TRUE(result.completed);
        ASSERT_TRUE(service.verify());
        const std::optional<Track> stored = store.fetchCache(c.threadId, c.messageId);
        ASSERT_TRUE(stored);
        EXPECT_EQ(describeActions(*stored), QStringList { "ann@a.invalid: open" });
    }
}

TEST_F(TrackStoreTest, ATrackIsKeptUnderTheIdsItsAnswerCarries)
{
    struct Case {
        const char *name;
        const char *answer;
        QString keptThread;
        QString keptMessage;
    };
    const Case cases[] = {
        { "no ids", R"({"actions": {"ann": []}})", QString(), QString() },
        { "ids of another kind", R"({"thread": 1, "message": ["m1"], "actions": {"ann": []}})", QString(), QString() },
        { "other ids", R"({"thread": "t-other", "message": "m-other", "actions": {"ann": []}})",
            QStringLiteral("t-other"), QStringLiteral("m-other") },
    };
    ScriptedAnswer answer(service, "/service/v2/tracks/t1/m1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer.set(HttpReply::jsonText(200, c.answer));

        const BlockingResult<Track> result = store.get(QStringLiteral("t1"), QStringLiteral("m1")).blockingWait();

        ASSERT_EQ(result.values.size(), 1u) << "still yielded";
        EXPECT_EQ(result.values.front().threadId, c.keptThread);
        EXPECT_EQ(store.fetchCache(QStringLiteral("t1"), QStringLiteral("m1")), std::nullopt);
        const std::optional<Track> kept = store.fetchCache(c.keptThread, c.keptMessage);
        ASSERT_TRUE(kept);
        EXPECT_EQ(describeActions(*kept), QStringList { "ann: " });
    }
}

TEST_F(TrackStoreTest, AFailedFetchEndsWithTheClientsErrorAndKeepsTheStoredTrack)
{
    ASSERT_TRUE(cache.save(trackOf(QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("kept"))));
    struct Case {
        const char *name;
        HttpReply reply;
        APIError::Case error;
        const char *logged; // a warning of the client, or nullptr
    };
    const Case cases[] = {
        { "not found", HttpReply::json(404, QJsonObject { { "error", "no track" } }), APIError::Case::notFound,
            "v2/tracks" },
        { "server error", HttpReply::json(500, QJsonObject { { "error", "down" } }), APIError::Case::serverError,
            "v2/tracks" },
        { "not JSON", HttpReply::raw(200, "<html>busy</html>", "text/html"), APIError::Case::serverError, nullptr },
        { "an array", HttpReply::jsonText(200, "[]"), APIError::Case::serverError, nullptr },
        { "a text", HttpReply::jsonText(200, "\"track\""), APIError::Case::serverError, nullptr },
        { "null", HttpReply::jsonText(200, "null"), APIError::Case::serverError, nullptr },
        { "connection dropped", HttpReply::drop(), APIError::Case::serverError, "connection was lost" },
    };
    ScriptedAnswer answer(service, "/service/v2/tracks/t1/m1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer.set(c.reply);
        const int before = service.requestCount();
        std::optional<ExpectLog> warning;
        if (c.logged)
            warning.emplace(QStringLiteral("orvanta.system"), QString::fromUtf8(c.logged));

        const BlockingResult<Track> result = store.get(QStringLiteral("t1"), QStringLiteral("m1")).blockingWait();

        EXPECT_TRUE(result.values.empty());
        ASSERT_TRUE(result.error);
        ASSERT_TRUE(result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), c.error);
        const std::optional<Track> stored = store.fetchCache(QStringLiteral("t1"), QStringLiteral("m1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(describeActions(*stored), QStringList { "kept: open" });
        EXPECT_GT(service.requestCount(), before);
    }
}

TEST_F(TrackStoreTest, ADotIdIsRefusedBeforeAnythingIsSent)
{
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("dot segment"));
    const BlockingResult<Track> result = store.get(QStringLiteral(".."), QStringLiteral("m1")).blockingWait();

    ASSERT_TRUE(result.error);
    ASSERT_TRUE(result.error->is<APIError>());
    EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::edgeCase);
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(TrackStoreTest, ATrackTheLocalStoreCannotKeepIsStillPassedOn)
{
    Cache failing(std::make_shared<UnopenableStore>());
    const auto unkept = std::make_shared<TrackStore>(
        ModelStoreDependencies { .api = API::create(), .cache = &failing, .currentTeam = {} });
    const auto [threadId, messageId] = demoReadMessage();
    const ExpectLog writeFailed(QStringLiteral("orvanta.system"), QStringLiteral("unable to open database file"));

    const BlockingResult<Track> result = unkept->get(threadId, messageId).blockingWait();

    ASSERT_TRUE(result.completed);
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(result.values.front().allReads().size(), 5u);
    EXPECT_EQ(unkept->fetchCache(threadId, messageId), std::nullopt);
}

TEST_F(TrackStoreTest, ALargeTrackIsReadAndKeptWhole)
{
    // 10,000 readers with ten opens each, reader keys of every kind received
    // mail may carry among them.
    QJsonObject actions;
    QJsonArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(
            QJsonObject { { "date", QStringLiteral("2026-11-30T10:%1:00.500Z").arg(i, 2, 10, QLatin1Char('0')) } });
    for (int reader = 0; reader < 9996; ++reader)
        actions.insert(QStringLiteral("reader-%1@a.invalid").arg(reader), ten);
    for (const QString &key : { QString(), QString(10000, u'k'), QStringLiteral("<script>x</script>\u202E"),
             QStringLiteral("a") + QChar(0) + QStringLiteral("b") })
        actions.insert(key, ten);
    service.expect("GET", "/service/v2/tracks/t1/m1")
        .reply(200, QJsonObject { { "thread", "t1" }, { "message", "m1" }, { "actions", actions } });

    const BlockingResult<Track> result = store.get(QStringLiteral("t1"), QStringLiteral("m1")).blockingWait();

    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(result.values.front().actions.size(), 10000u);
    EXPECT_EQ(result.values.front().allReads().size(), 100000u);
    const std::optional<Track> stored = store.fetchCache(QStringLiteral("t1"), QStringLiteral("m1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->json(), result.values.front().json());
}

TEST_F(TrackStoreTest, FetchAsksTheGetOfTheStoreItIs)
{
    const auto answering = std::make_shared<AnsweringStore>(
        ModelStoreDependencies { .api = API::create(), .cache = &cache, .currentTeam = {} });
    TrackStore &asBase = *answering;

    const BlockingResult<Track> result = asBase.fetch(QStringLiteral("t1"), QStringLiteral("m1")).blockingWait();

    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(describeActions(result.values.front()), QStringList { "from memory: open" });
    EXPECT_EQ(answering->calls, 1);
    EXPECT_EQ(service.requestCount(), 0);
}
