// The draft store's resolve worker against the local service's drafts routes
// on a state of the test's own: what each pass asks and stores, its pacing and
// back-off, when it starts, and saves made while a pass is out; on virtual
// time, scripted draws and reachability, and a real store file.
#include "Drafts/DraftStore.h"

#include "Base/Network/API.h"
#include "Base/Network/NetworkStore.h"
#include "Drafts/DraftSync.h"
#include "localservice/LocalServiceState.h"

#include "support/IdleDraftStore.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/Settle.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

class DraftResolveTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        state = serveSignedInUser();
        auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
        monitor = scripted.get();
        network = std::make_unique<NetworkStore>(std::move(scripted));
        signIn(R"({"id": "u1", "accounts": [{"id": "a1", "type": "google", "email": "ada@example.com"}]})");
    }
    void TearDown() override
    {
        drain(Queue::Sync);
        store.reset();
        engine.reset();
        drain(Queue::Sync);
        network.reset();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    void makeStore()
    {
        // The engine runs no pass of its own: only the worker talks to the
        // service.
        engine = idleDraftEngine();
        store = draftStoreOver(engine, network.get());
        drawsBefore = random.bounds().size();
        store
            ->subscribeNext([this](const DraftStore::StoreAction &action) {
                using Case = DraftStore::StoreAction::Case;
                QString line;
                if (action.kind() == Case::created)
                    line = "created " + action.model()->id;
                else if (action.kind() == Case::updated)
                    line = "updated " + action.model()->id;
                else if (action.kind() == Case::deleted)
                    line = "deleted " + action.model()->id;
                else if (const DraftStoreAction *own = action.action();
                         own && own->kind() == DraftStoreAction::Case::saveStatus)
                    line = QStringLiteral("%1 %2").arg(
                        *own->status() == DraftSaveStatus::saved ? "saved" : "error", own->draft()->id);
                std::lock_guard lock(eventsMutex);
                events << line;
            })
            .addTo(store->forever());
    }
    // Lets the worker's passes run, time moving only to their pacing.
    bool workerAtRest()
    {
        return settle(
            clock, [&] { return !store->isRunning(); }, durationFromSeconds(DraftStore::passSpacing), { Queue::Sync });
    }
    // The requests about drafts, as "POST /service/v1/drafts", from the
    // given one on; a request sent again on a new connection counts once.
    QStringList draftRequests(std::size_t from = 0) const
    {
        QStringList lines;
        const std::vector<HttpRequest> all = service.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const QString line = QString::fromLatin1(all[i].method) + ' ' + all[i].path;
            if (all[i].path.startsWith("/service/v1/drafts") && (lines.isEmpty() || lines.last() != line))
                lines << line;
        }
        return lines;
    }
    // The ids of the drafts posted, in order.
    QStringList postedIds() const
    {
        QStringList ids;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == "/service/v1/drafts")
                ids << request.json.toObject().value("id").toString();
        }
        return ids;
    }
    QStringList published() const
    {
        std::lock_guard lock(eventsMutex);
        return events;
    }
    void forget()
    {
        std::lock_guard lock(eventsMutex);
        events.clear();
    }
    // The worker's draws since the store was made.
    std::vector<quint32> retryBounds() const
    {
        const std::vector<quint32> all = random.bounds();
        return std::vector<quint32>(all.begin() + std::ptrdiff_t(drawsBefore), all.end());
    }
    static Draft local(const QString &id, bool isNew, const QString &subject = QStringLiteral("Local"))
    {
        Draft draft;
        draft.id = id;
        draft.isNew = isNew;
        draft.accountId = "a1";
        draft.subject = subject;
        draft.to = { "bob@example.com" };
        draft.body = "<p>Hi Bob</p>";
        return draft;
    }
    static std::optional<Draft> stored(const QString &id)
    {
        return Cache::sharedInstance().fetchSingle<Draft>(
            Query { .entity = Draft::entityName(), .parameters = QueryParameters { { "id", id } } });
    }
    void putOnService(const QJsonObject &json)
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].drafts[json.value("id").toString()] = json;
    }
    std::optional<QJsonObject> onService(const QString &id) const
    {
        std::lock_guard lock(state->mutex);
        const auto &drafts = state->users.at(QStringLiteral("u1")).drafts;
        const auto found = drafts.find(id);
        return found == drafts.end() ? std::nullopt : std::optional(found->second);
    }
    void clearService()
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].drafts.clear();
    }

    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    std::shared_ptr<localservice::LocalServiceState> state;
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    std::shared_ptr<DraftSync> engine;
    std::shared_ptr<DraftStore> store;
    std::size_t drawsBefore = 0;
    mutable std::mutex eventsMutex;
    QStringList events;
};

TEST_F(DraftResolveTest, EachPassMakesTheServicesCopyAgree)
{
    const auto serviceCopy = [](const char *updated) {
        return QJsonObject { { "id", "d" }, { "subject", "Service" }, { "account", "a1" }, { "updated", updated } };
    };
    const struct {
        const char *name;
        bool isNew;
        std::optional<QJsonObject> onService;
        std::function<void(ServiceDouble &)> script;
        const char *logged; // a failure the service client logs
        QStringList requests;
        QStringList events; // after the save's own
        std::optional<bool> needsResolve; // of the stored draft, none when it is gone
        QString serviceSubject;
    } cases[] = {
        { "a new draft is created with one POST", true, std::nullopt, {}, nullptr, { "POST /service/v1/drafts" },
            { "updated d", "saved d" }, false, "Local" },
        { "the service's copy as new or newer: the GET alone", false, serviceCopy("2030-01-01T00:00:00.000Z"), {},
            nullptr, { "GET /service/v1/drafts/d" }, { "updated d", "saved d" }, false, "Service" },
        { "an older copy at the service: GET, then PATCH of the local one", false,
            serviceCopy("2020-01-01T00:00:00.000Z"), {}, nullptr,
            { "GET /service/v1/drafts/d", "PATCH /service/v1/drafts/d" }, { "updated d", "saved d" }, false, "Local" },
        { "not found: the stored draft goes, silently", false, std::nullopt, {}, "Status Code: 404",
            { "GET /service/v1/drafts/d" }, {}, std::nullopt, "" },
        { "refused: stored resolved as it is, and the error told", true, std::nullopt,
            [](ServiceDouble &s) {
                s.expect("POST", "/service/v1/drafts").reply(400, R"({"description": "no such account"})");
            },
            "Status Code: 400", { "POST /service/v1/drafts" }, { "error d" }, false, "" },
        { "a server error keeps the draft marked", true, std::nullopt,
            [](ServiceDouble &s) { s.expect("POST", "/service/v1/drafts").reply(500, R"({"description": "down"})"); },
            "Status Code: 500", { "POST /service/v1/drafts" }, {}, true, "" },
        { "an answer that is not JSON keeps it marked", true, std::nullopt,
            [](ServiceDouble &s) {
                s.expect("POST", "/service/v1/drafts").reply(HttpReply::raw(200, "<html>proxy</html>", "text/html"));
            },
            nullptr, { "POST /service/v1/drafts" }, {}, true, "" },
        { "a dropped connection keeps it marked", true, std::nullopt,
            [](ServiceDouble &s) { s.allow("POST", "/service/v1/drafts").reply(HttpReply::drop()); }, "v1/drafts",
            { "POST /service/v1/drafts" }, {}, true, "" },
    };
    makeStore();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Cache::sharedInstance().delete_(Query { .entity = Draft::entityName() });
        clearService();
        if (c.onService)
            putOnService(*c.onService);
        if (c.script)
            c.script(service);
        std::optional<ExpectLog> logged;
        if (c.logged)
            logged.emplace("orvanta.system", c.logged);
        forget();
        const std::size_t before = service.requests().size();

        Draft draft = local("d", c.isNew);
        store->save(draft);
        ASSERT_TRUE(waitFor([&] { return draftRequests(before).size() >= c.requests.size(); }));
        ASSERT_TRUE(workerAtRest());

        EXPECT_EQ(draftRequests(before), c.requests);
        EXPECT_EQ(published(), QStringList({ "saved d", "created d" }) + c.events);
        const std::optional<Draft> after = stored("d");
        ASSERT_EQ(after.has_value(), c.needsResolve.has_value());
        if (after) {
            EXPECT_EQ(after->needsResolve, *c.needsResolve);
            // The local text is kept whatever the service holds.
            EXPECT_EQ(after->subject, "Local");
        }
        if (c.serviceSubject.isEmpty())
            EXPECT_EQ(onService("d").has_value(), c.onService.has_value());
        else
            EXPECT_EQ(onService("d").value_or(QJsonObject()).value("subject").toString(), c.serviceSubject);
    }
}

TEST_F(DraftResolveTest, FailuresBackOffUpToFiveMinutesAndASuccessStartsAgain)
{
    makeStore();
    ExpectLog logged("orvanta.system", "Status Code: 500");
    service.expect("POST", "/service/v1/drafts").times(10).reply(500, R"({"description": "down"})");
    // The ten waits drawn are 0 s, so that the passes follow one another.
    for (int i = 0; i < 10; ++i)
        random.push(0);
    Draft draft = local("d", true);
    store->save(draft);
    // Each retry falls due at once; the 11th request is answered.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(1ms);
        return postedIds().size() == 11;
    }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_FALSE(stored("d")->needsResolve);
    EXPECT_EQ(retryBounds(), (std::vector<quint32> { 2, 4, 8, 16, 32, 64, 128, 256, 300, 300 }));

    // The next failure waits below 2 s again (1 s, the highest draw).
    service.expect("POST", "/service/v1/drafts").reply(500, R"({"description": "down"})");
    Draft next = local("e", true);
    store->save(next);
    ASSERT_TRUE(waitFor([&] { return postedIds().size() == 12; }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_EQ(retryBounds().back(), 2u);
    EXPECT_EQ(retryBounds().size(), 11u);
    EXPECT_TRUE(stored("e")->needsResolve);
}

TEST_F(DraftResolveTest, PassesComeATenthOfASecondApartTheOldestSaveFirst)
{
    makeStore();
    clock.advance(1s);
    ASSERT_TRUE(workerAtRest());
    // Saved offline: stored and marked, nothing asked.
    monitor->report(ReachabilityStatus::notReachable);
    ASSERT_FALSE(network->networkReachable());
    for (const char *id : { "d1", "d2" }) {
        Draft draft = local(id, true);
        store->save(draft);
        clock.advance(1s);
    }
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(postedIds().isEmpty());

    // The network back: the one saved first goes first, the next a tenth of a
    // second after the first began.
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(waitFor([&] { return postedIds().size() == 1 && !stored("d1")->needsResolve; }));
    ASSERT_TRUE(drain(Queue::Sync));
    clock.advance(99ms);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(postedIds(), QStringList { "d1" });
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return postedIds().size() == 2; }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_FALSE(stored("d2")->needsResolve);

    // A request that took longer than that: the next pass follows at once.
    ServiceExpectation slow = service.expect("POST", "/service/v1/drafts")
                                  .handle([](const HttpRequest &request) {
                                      QJsonObject copy = request.json.toObject();
                                      copy.insert("updated", "2024-01-01T00:00:10.000Z");
                                      return HttpReply::json(200, copy);
                                  })
                                  .held();
    monitor->report(ReachabilityStatus::notReachable);
    for (const char *id : { "d3", "d4" }) {
        Draft draft = local(id, true);
        store->save(draft);
        clock.advance(1s);
    }
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
    clock.advance(500ms);
    slow.release();
    ASSERT_TRUE(waitFor([&] { return postedIds().size() == 4; }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_EQ(postedIds(), QStringList({ "d1", "d2", "d3", "d4" }));
}

TEST_F(DraftResolveTest, TheWorkerStartsASecondAfterTheStoreIsMadeAndAfterEverySaveOnline)
{
    Draft waiting = local("waiting", true);
    waiting.needsResolve = true;
    ASSERT_TRUE(Cache::sharedInstance().save(waiting));
    makeStore();
    clock.advance(999ms);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(postedIds().isEmpty());
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return postedIds() == QStringList { "waiting" }; }));
    ASSERT_TRUE(workerAtRest());

    // A save for sending marks nothing, but still wakes the worker for what
    // waits.
    Draft other = local("other", true);
    other.needsResolve = true;
    ASSERT_TRUE(Cache::sharedInstance().save(other));
    Draft sending = local("sending", true);
    store->save(sending, true);
    ASSERT_TRUE(waitFor([&] { return postedIds().size() == 2; }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_EQ(postedIds(), QStringList({ "waiting", "other" }));
    EXPECT_FALSE(stored("sending")->needsResolve);
}

TEST_F(DraftResolveTest, ASaveMadeWhileThePassIsOutIsSentNext)
{
    makeStore();
    clock.advance(1s);
    ASSERT_TRUE(workerAtRest());
    // The service creates the draft but answers late.
    ServiceExpectation creating = service.expect("POST", "/service/v1/drafts")
                                      .handle([this](const HttpRequest &request) {
                                          QJsonObject copy = request.json.toObject();
                                          copy.insert("updated", "2023-12-31T00:00:00.000Z");
                                          putOnService(copy);
                                          return HttpReply::json(200, copy);
                                      })
                                      .held();
    Draft draft = local("d", true, "First");
    store->save(draft);
    ASSERT_TRUE(waitFor([&] { return creating.calls() == 1; }));
    clock.advance(5s);
    draft.subject = "Second";
    store->save(draft);
    creating.release();
    ASSERT_TRUE(waitFor([&] { return draftRequests().size() == 3; }));
    ASSERT_TRUE(workerAtRest());

    EXPECT_EQ(draftRequests(),
        QStringList({ "POST /service/v1/drafts", "GET /service/v1/drafts/d", "PATCH /service/v1/drafts/d" }));
    EXPECT_EQ(onService("d")->value("subject"), "Second");
    const std::optional<Draft> after = stored("d");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->subject, "Second");
    EXPECT_FALSE(after->needsResolve);
    EXPECT_FALSE(after->isNew);
    // The caller's instance learns at its next save that the service has it.
    store->save(draft);
    EXPECT_FALSE(draft.isNew);
    ASSERT_TRUE(workerAtRest());
}

TEST_F(DraftResolveTest, TheEnginesCopiesNeverReplaceADraftAwaitingResolution)
{
    makeStore();
    monitor->report(ReachabilityStatus::notReachable);
    Draft mine = local("d", false, "Mine");
    store->save(mine);
    forget();
    Draft theirs = local("d", false, "Theirs");
    theirs.updatedDate = clock.currentDateTime().addSecs(60);
    engine->emit(APISyncAction<Draft>::new_(theirs));
    engine->emit(APISyncAction<Draft>::newBatch({ theirs, local("other", false, "Other") }));
    EXPECT_EQ(stored("d")->subject, "Mine");
    EXPECT_TRUE(stored("d")->needsResolve);
    EXPECT_EQ(stored("other")->subject, "Other");
    EXPECT_EQ(published(), QStringList { "created other" });

    // Once resolved, the service's later copies come in again.
    putOnService(QJsonObject { { "id", "d" }, { "updated", "2020-01-01T00:00:00.000Z" } });
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(waitFor([&] { return draftRequests().size() == 2; }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_FALSE(stored("d")->needsResolve);
    theirs.updatedDate = QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
    engine->emit(APISyncAction<Draft>::newBatch({ theirs }));
    EXPECT_EQ(stored("d")->subject, "Theirs");
}

// The session ends while the worker waits for the service's copy of a
// draft, then while it backs off: the draft is never pushed after it, under
// the next user's token, and the back-off does not carry over.
TEST_F(DraftResolveTest, TheEndOfASessionDropsThePushUnderWayAndTheBackOff)
{
    makeStore();
    clock.advance(1s);
    ASSERT_TRUE(workerAtRest());
    ServiceExpectation fetching
        = service.expect("GET", "/service/v1/drafts/d")
              .handle([](const HttpRequest &) {
                  return HttpReply::json(200,
                      QJsonObject { { "id", "d" }, { "account", "a1" }, { "updated", "2020-01-01T00:00:00.000Z" } });
              })
              .held();
    Draft draft = local("d", false, "Ann's");
    store->save(draft);
    ASSERT_TRUE(waitFor([&] { return fetching.calls() == 1; }));
    store->endSession();
    EXPECT_FALSE(store->isRunning());

    // What the sign-out does next: the store goes, the next user signs in.
    Cache::sharedInstance().delete_(Query { .entity = Draft::entityName() });
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u2")].id = QStringLiteral("u2");
        state->users[QStringLiteral("u2")].user = QJsonObject { { "id", "u2" } };
        state->sessions[QStringLiteral("bo-secret")] = QStringLiteral("u2");
    }
    ASSERT_TRUE(SessionToken::save("bo-secret"));
    signIn(R"({"id": "u2", "accounts": [{"id": "a2", "type": "google", "email": "bo@example.com"}]})");
    const std::size_t signedIn = service.requests().size();
    fetching.release();

    // The next user's own draft goes; nothing of the first one does.
    Draft own = local("e", true, "Bo's");
    own.accountId = "a2";
    store->save(own);
    ASSERT_TRUE(waitFor([&] { return !draftRequests(signedIn).isEmpty(); }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_EQ(draftRequests(signedIn), QStringList({ "POST /service/v1/drafts" }));
    EXPECT_EQ(postedIds(), QStringList({ "e" }));
    const std::vector<HttpRequest> all = service.requests();
    for (std::size_t i = signedIn; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].body.contains("Ann's")) << all[i].summary().toStdString();
        EXPECT_EQ(all[i].header("Authorization"), "ZQ bo-secret");
    }

    // A failure backs off for up to a second (the highest draw) and the
    // session ends first: the wait is dropped with it.
    {
        ExpectLog logged("orvanta.system", "Status Code: 500");
        service.expect("POST", "/service/v1/drafts").reply(500, R"({"description": "down"})");
        Draft later = local("f", true, "Bo's later");
        later.accountId = "a2";
        const std::size_t before = service.requests().size();
        store->save(later);
        ASSERT_TRUE(waitFor([&] { return !store->isRunning() && !retryBounds().empty(); }));
        ASSERT_TRUE(drain(Queue::Sync));
        store->endSession();
        clock.advance(2s);
        ASSERT_TRUE(drain(Queue::Sync));
        EXPECT_FALSE(store->isRunning());
        EXPECT_EQ(draftRequests(before), QStringList({ "POST /service/v1/drafts" }));
        EXPECT_TRUE(stored("f")->needsResolve);
    }
}

TEST_F(DraftResolveTest, AServiceThatNeverAnswersIsTriedAgainLater)
{
    makeStore();
    ServiceExpectation silent = service.expect("POST", "/service/v1/drafts").held();
    // Released however the test ends: a held answer would keep the pass open.
    const auto release = qScopeGuard([&] { silent.release(); });
    ExpectLog timedOut("orvanta.system", "v1/drafts");
    Draft draft = local("d", true);
    store->save(draft);
    ASSERT_TRUE(waitFor([&] { return silent.calls() == 1; }));
    // The body's last upload report may reach the client after the server
    // saw the request, and the idle time counts from it: the time-out
    // comes once the clock has passed it from there.
    clock.advance(API::defaultRequestTimeout);
    ASSERT_TRUE(waitFor([&] {
        if (retryBounds().empty())
            clock.advance(std::chrono::milliseconds(500));
        return !retryBounds().empty();
    }));
    ASSERT_TRUE(workerAtRest());
    EXPECT_TRUE(stored("d")->needsResolve);
    EXPECT_EQ(retryBounds(), std::vector<quint32> { 2 });
    EXPECT_EQ(silent.calls(), 1);
}

} // namespace
