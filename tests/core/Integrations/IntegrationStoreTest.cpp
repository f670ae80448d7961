// The integration store against the service double: the stored list and the
// fetched one, the events each publishes and on which thread, and the
// addresses at which a link is connected or renewed.
#include "support/LogCapture.h"
#include "support/SignedInStoreFixture.h"

#include "Base/Network/API.h"
#include "Integrations/IntegrationStore.h"

#include <QJsonArray>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class IntegrationStoreTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        store = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
        subscription = store->subscribe([this](const IntegrationStoreAction &action) {
            std::lock_guard lock(mutex);
            events.push_back({ action.integrations(), QThread::currentThread() });
        });
    }
    void TearDown() override
    {
        subscription.dispose();
        SignedInStoreTest::TearDown();
    }

    struct Event {
        Integrations integrations;
        QThread *thread = nullptr;
    };
    std::vector<Event> published() const
    {
        std::lock_guard lock(mutex);
        return events;
    }
    static QThread *syncThread()
    {
        QThread *thread = nullptr;
        Queue(Queue::Sync).queue().sync([&] { thread = QThread::currentThread(); });
        return thread;
    }
    static std::optional<Integrations> storedList()
    {
        return KeyValueStore::sharedInstance().get<Integrations>(Integrations::key());
    }
    int integrationRequests() const { return int(requestsTo("/service/v1/integrations").size()); }

    std::unique_ptr<IntegrationStore> store;
    Disposable subscription;
    mutable std::mutex mutex;
    std::vector<Event> events;
};

const Integrations salesforceReady({ Integration(IntegrationType::salesforce, IntegrationStatus::ready) });
const Integrations salesforceOk({ Integration(IntegrationType::salesforce, IntegrationStatus::ok) });

TEST_F(IntegrationStoreTest, StoredListIsPublishedDuringTheCallWithoutARequest)
{
    KeyValueStore::sharedInstance().save(Integrations::key(), salesforceReady);

    const Observable<Integrations> stream = store->getIntegrations(false);
    // Before anything subscribes: current and published on this thread.
    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(published()[0].integrations, salesforceReady);
    EXPECT_EQ(published()[0].thread, QThread::currentThread());
    EXPECT_EQ(store->integrations(), salesforceReady);

    Outcome<Integrations> outcome;
    run(outcome, stream);
    EXPECT_EQ(outcome.values(), std::vector<Integrations> { salesforceReady });
    EXPECT_TRUE(outcome.completed());
    EXPECT_EQ(published().size(), 1u);
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_FALSE(store->refreshed());
}

struct FetchCase {
    const char *name;
    bool stored; // salesforceReady saved before the call
    bool force;
    int status;
    const char *body;
    // Expected when the fetch succeeds; absent: it fails and publishes nothing.
    std::optional<Integrations> fetched;
    std::optional<APIError::Case> error = std::nullopt;
};

TEST_F(IntegrationStoreTest, FetchStoresPublishesOnTheSyncQueueOrChangesNothing)
{
    const std::vector<FetchCase> cases {
        { "nothing stored is a fetch", false, false, 200, R"([{"type": "salesforce", "status": "ok"}])", salesforceOk },
        { "forced though stored", true, true, 200, R"([{"type": "salesforce", "status": "ok"}])", salesforceOk },
        { "an empty answer stores an empty list", true, true, 200, "[]", Integrations() },
        { "a refusal", true, true, 500, R"({"error": "down"})", std::nullopt, APIError::Case::serverError },
        { "an answer that is no array of objects", false, true, 200, R"([{"type": "salesforce"}, 3])", std::nullopt,
            APIError::Case::serverError },
    };
    for (const FetchCase &row : cases) {
        SCOPED_TRACE(row.name);
        KeyValueStore::sharedInstance().remove(Integrations::key());
        if (row.stored)
            KeyValueStore::sharedInstance().save(Integrations::key(), salesforceReady);
        store = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
        subscription.dispose();
        {
            std::lock_guard lock(mutex);
            events.clear();
        }
        subscription = store->subscribe([this](const IntegrationStoreAction &action) {
            std::lock_guard lock(mutex);
            events.push_back({ action.integrations(), QThread::currentThread() });
        });
        service.expect("GET", "/service/v1/integrations").reply(row.status, row.body);
        std::optional<ExpectLog> failureLog;
        if (row.status >= 400)
            failureLog.emplace(systemCategory, QString::number(row.status));

        const Observable<Integrations> stream = store->getIntegrations(row.force);
        EXPECT_TRUE(published().empty()) << "nothing before the answer";
        Outcome<Integrations> outcome;
        run(outcome, stream);
        ASSERT_TRUE(drain(Queue::Sync));
        EXPECT_TRUE(service.verify());

        if (row.fetched) {
            EXPECT_EQ(outcome.values(), std::vector<Integrations> { *row.fetched });
            ASSERT_EQ(published().size(), 1u);
            EXPECT_EQ(published()[0].integrations, *row.fetched);
            EXPECT_EQ(published()[0].thread, syncThread());
            EXPECT_EQ(storedList(), *row.fetched);
            EXPECT_EQ(store->integrations(), *row.fetched);
            EXPECT_TRUE(store->refreshed());
        } else {
            ASSERT_TRUE(outcome.apiError());
            EXPECT_EQ(outcome.apiError()->kind(), *row.error);
            EXPECT_TRUE(published().empty());
            EXPECT_EQ(storedList(), row.stored ? std::optional(salesforceReady) : std::nullopt);
            EXPECT_FALSE(store->integrations());
            EXPECT_FALSE(store->refreshed());
        }
    }
}

TEST_F(IntegrationStoreTest, TwoFetchesPublishEachTheListJustReceived)
{
    service.expect("GET", "/service/v1/integrations").reply(200, R"([{"type": "salesforce", "status": "ready"}])");
    Outcome<Integrations> first;
    run(first, store->getIntegrations(true));
    service.expect("GET", "/service/v1/integrations").reply(200, R"([{"type": "salesforce", "status": "ok"}])");
    Outcome<Integrations> second;
    run(second, store->getIntegrations(true));
    ASSERT_TRUE(drain(Queue::Sync));

    const std::vector<Event> seen = published();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].integrations, salesforceReady);
    EXPECT_EQ(seen[1].integrations, salesforceOk);
    EXPECT_EQ(integrationRequests(), 2);

    // Later calls without force take the stored list.
    Outcome<Integrations> stored;
    run(stored, store->getIntegrations(false));
    EXPECT_EQ(stored.values(), std::vector<Integrations> { salesforceOk });
    EXPECT_EQ(integrationRequests(), 2);
}

TEST_F(IntegrationStoreTest, AHundredRecordsInOneAnswerAreOneFetch)
{
    QJsonArray records;
    for (int i = 0; i < 100; ++i)
        records.append(QJsonObject { { "type", i % 2 ? "salesforce" : "elsewhere" }, { "status", "ready" } });
    service.expect("GET", "/service/v1/integrations").handle([records](const HttpRequest &) {
        return HttpReply::json(200, records);
    });
    Outcome<Integrations> outcome;
    run(outcome, store->getIntegrations(true));
    ASSERT_TRUE(drain(Queue::Sync));
    ASSERT_EQ(outcome.values().size(), 1u);
    const QList<Integration> list = outcome.values()[0].integrations;
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list[0], Integration(IntegrationType::none, IntegrationStatus::ready));
    EXPECT_EQ(list[99], Integration(IntegrationType::salesforce, IntegrationStatus::ready));
    EXPECT_EQ(published().size(), 1u);
    EXPECT_EQ(integrationRequests(), 1);
}

struct AddressCase {
    const char *name;
    bool reauthorize;
    const char *team;
    int status;
    const char *body;
    std::optional<QString> url; // absent: fails with serverError
};

class IntegrationAddressTest : public IntegrationStoreTest, public ::testing::WithParamInterface<AddressCase> { };

TEST_P(IntegrationAddressTest, AnswerIsItsUrlOnTheMainThread)
{
    const AddressCase &row = GetParam();
    const QString path = row.reauthorize ? "/service/v1/integrations/reauthorize" : "/service/v1/integrations/login";
    service.expect("POST", path).reply(row.status, row.body);
    std::optional<ExpectLog> failureLog;
    if (row.status >= 400)
        failureLog.emplace(systemCategory, QString::number(row.status));

    const QString team = QString::fromUtf8(row.team);
    Outcome<std::optional<QString>> outcome;
    run(outcome,
        row.reauthorize ? store->integrationsReauthorizationUrl(team, IntegrationType::salesforce)
                        : store->integrationsLoginUrl(team, IntegrationType::salesforce));

    const std::vector<HttpRequest> sent = requestsTo(path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json.toObject(), (QJsonObject { { "team", team }, { "type", "salesforce" } }));
    EXPECT_EQ(outcome.thread(), QThread::currentThread());
    if (row.url) {
        EXPECT_EQ(outcome.values(), std::vector<std::optional<QString>> { row.url });
        EXPECT_TRUE(outcome.completed());
    } else {
        ASSERT_TRUE(outcome.apiError());
        EXPECT_EQ(outcome.apiError()->kind(), APIError::Case::serverError);
        EXPECT_TRUE(outcome.values().empty());
    }
    EXPECT_TRUE(published().empty()) << "addresses publish nothing";
}

INSTANTIATE_TEST_SUITE_P(Addresses, IntegrationAddressTest,
    ::testing::Values(AddressCase { "Login", false, "t1", 200, R"({"url": "https://example.invalid/signin?grant=g1"})",
                          QStringLiteral("https://example.invalid/signin?grant=g1") },
        AddressCase { "Reauthorize", true, "t1", 200, R"({"url": "https://example.invalid/renew"})",
            QStringLiteral("https://example.invalid/renew") },
        AddressCase { "TeamWithSlashAmpersandAndSpaces", false, "sales/east & west", 200, R"({"url": "u"})",
            QStringLiteral("u") },
        AddressCase { "EmptyUrl", true, "t1", 200, R"({"url": ""})", QString() },
        AddressCase { "UrlNotAString", false, "t1", 200, R"({"url": 7})", std::nullopt },
        AddressCase { "NoUrl", true, "t1", 200, R"({"address": "u"})", std::nullopt },
        AddressCase { "AnArray", false, "t1", 200, R"(["u"])", std::nullopt },
        AddressCase { "Refused", false, "t1", 500, R"({"error": "down"})", std::nullopt }),
    [](const ::testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

} // namespace
