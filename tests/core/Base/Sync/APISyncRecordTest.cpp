// Requests about one record: paths, methods, what is published and yielded.
#include "SyncFixture.h"

#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Network/APIError.h"

#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class APISyncRecordTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        makeEngine(false);
    }
};

TEST_F(APISyncRecordTest, PathsOfTheResource)
{
    EXPECT_EQ(engine->url(), QStringLiteral("v1/memos"));
    EXPECT_EQ(engine->url(QStringLiteral("x")), QStringLiteral("v1/memos/x"));
    EXPECT_EQ(engine->url(QStringLiteral("x"), QStringLiteral("send"), 2), QStringLiteral("v2/memos/x/send"));
    EXPECT_EQ(engine->url(QStringLiteral("a/b?c")), QStringLiteral("v1/memos/a%2Fb%3Fc")) << "one path segment";
}

struct SaveCase {
    const char *name;
    const char *id;
    bool isNew;
    const char *method;
    const char *path;
};

void PrintTo(const SaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class APISyncSaveTest : public APISyncRecordTest, public ::testing::WithParamInterface<SaveCase> { };

TEST_P(APISyncSaveTest, CreatesWithPostAndUpdatesWithPatch)
{
    const SaveCase &c = GetParam();
    const bool update = QByteArray(c.method) == "PATCH";
    service.expect(c.method, QString::fromLatin1(c.path)).handle([](const HttpRequest &request) {
        QJsonObject answer = request.json.toObject();
        if (answer.value(QLatin1StringView("id")).toString().isEmpty() || request.method == "POST")
            answer.insert(QStringLiteral("id"), QStringLiteral("srv-1"));
        answer.insert(QStringLiteral("title"), QStringLiteral("as saved"));
        return HttpReply::json(200, answer);
    });
    // Outlives the test body: what is still filed goes with the engine.
    const auto registeredDisposed = std::make_shared<std::atomic<bool>>(false);
    engine->saveCancelable().add(
        QString::fromLatin1(c.id), Disposable::create([registeredDisposed] { *registeredDisposed = true; }));

    Memo memo(QString::fromLatin1(c.id), at(3), QStringLiteral("draft text"));
    memo.isNew = c.isNew;
    const BlockingResult<Memo> result = engine->save(memo).blockingWait();

    ASSERT_TRUE(result.completed);
    ASSERT_EQ(result.values.size(), 1u);
    const QString savedId = update ? QString::fromLatin1(c.id) : QStringLiteral("srv-1");
    EXPECT_EQ(result.values[0].id, savedId);
    EXPECT_EQ(result.values[0].title, QStringLiteral("as saved")) << "the record the service answered with";
    EXPECT_EQ(service.requests().back().json.toObject(), memo.json());
    EXPECT_EQ(engineLog.all(), QStringList({ QStringLiteral("new ") + savedId }));
    EXPECT_EQ(registeredDisposed->load(), update) << "an update first disposes what was filed under its id";
}

INSTANTIATE_TEST_SUITE_P(Records, APISyncSaveTest,
    ::testing::Values(SaveCase { "NoId", "", false, "POST", "/service/v1/memos" },
        SaveCase { "NewWithId", "m1", true, "POST", "/service/v1/memos" },
        SaveCase { "Stored", "m1", false, "PATCH", "/service/v1/memos/m1" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(APISyncRecordTest, DeleteCountsAMissingRecordAsDeleted)
{
    struct Case {
        int status;
        bool succeeds;
    };
    for (const Case &c : { Case { 200, true }, Case { 204, true }, Case { 404, true }, Case { 500, false } }) {
        SCOPED_TRACE(c.status);
        engineLog.clear();
        service.expect("DELETE", QStringLiteral("/service/v1/memos/m1")).reply(c.status);
        std::optional<ExpectLog> guard;
        if (c.status >= 400)
            guard.emplace(QStringLiteral("orvanta.system"), QString());
        const BlockingResult<Empty> result = engine->delete_(QStringLiteral("m1")).blockingWait();
        drain(Queue::Sync);
        EXPECT_EQ(result.completed, c.succeeds);
        EXPECT_EQ(result.values.size(), c.succeeds ? 1u : 0u);
        EXPECT_EQ(result.error.has_value(), !c.succeeds);
        EXPECT_EQ(engineLog.all(), c.succeeds ? QStringList({ "deleted m1" }) : QStringList());
    }
}

TEST_F(APISyncRecordTest, GetPublishesTheRecordOrNothing)
{
    service.expect("GET", QStringLiteral("/service/v1/memos/m1"))
        .reply(200, Memo(QStringLiteral("m1"), at(4), QStringLiteral("got")).json());
    const BlockingResult<Memo> found = engine->get(QStringLiteral("m1")).blockingWait();
    ASSERT_EQ(found.values.size(), 1u);
    EXPECT_EQ(found.values[0].title, QStringLiteral("got"));
    EXPECT_EQ(engineLog.all(), QStringList({ "new m1" }));

    engineLog.clear();
    service.expect("GET", QStringLiteral("/service/v1/memos/m2")).reply(404);
    ExpectLog guard(QStringLiteral("orvanta.system"), QString());
    const BlockingResult<Memo> missing = engine->get(QStringLiteral("m2")).blockingWait();
    drain(Queue::Sync);
    ASSERT_TRUE(missing.error);
    ASSERT_TRUE(missing.error->as<APIError>());
    EXPECT_EQ(missing.error->as<APIError>()->kind(), APIError::Case::notFound);
    EXPECT_TRUE(engineLog.all().isEmpty());
}

TEST_F(APISyncRecordTest, ActionYieldsAnObjectAnswerOnly)
{
    struct Case {
        const char *answer;
        bool object;
    };
    for (const Case &c : { Case { R"({"sent":true})", true }, Case { "[1,2]", false }, Case { "null", false } }) {
        SCOPED_TRACE(c.answer);
        service.expect("POST", QStringLiteral("/service/v2/memos/m1/send")).reply(200, c.answer);
        const BlockingResult<std::optional<QJsonObject>> result
            = engine
                  ->action(HTTPMethod::post, QStringLiteral("m1"), QStringLiteral("send"), 2,
                      QJsonObject { { QStringLiteral("later"), false } }, Scheduler::serial(Queue::Sync))
                  .blockingWait();
        ASSERT_EQ(result.values.size(), 1u);
        EXPECT_EQ(result.values[0].has_value(), c.object);
        if (c.object) {
            EXPECT_EQ(result.values[0]->value(QLatin1StringView("sent")).toBool(), true);
        }
        EXPECT_EQ(service.requests().back().json.toObject().value(QLatin1StringView("later")).toBool(true), false);
    }
    EXPECT_TRUE(engineLog.all().isEmpty()) << "an action publishes nothing";
}

TEST_F(APISyncRecordTest, CancelSaveOfAnUnknownIdJustYields)
{
    const BlockingResult<Empty> result = engine->cancelSave(QStringLiteral("nothing")).blockingWait();
    EXPECT_EQ(result.values.size(), 1u);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(service.requestCount(), 0);
}

} // namespace
