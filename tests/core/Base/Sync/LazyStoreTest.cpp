// The lazy store over a real store file and the service double: fetching by
// identifiers, the local queries, and commits applied directly and through
// the commit queue.
#include "StoreFixture.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/LazyStore.h"
#include "Mail/Stores/MailDispatcher.h"

#include <QJsonArray>

#include <optional>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

enum class LazyCardEvent { refreshed };
using LazyCardAction = LazyStoreAction<Card, LazyCardEvent>;

// A lazy store of cards under a resource name of the test's choosing.
class CardStore : public LazyStore<Card, LazyCardEvent> {
public:
    explicit CardStore(QString name)
        : LazyStore(ModelStoreDependencies::standard())
        , m_name(std::move(name))
    {
    }
    // The name becomes the resource part of the paths, so "threads" gives "v1/threads". It also
    // decides whether one record can be fetched by id.
    QString resourceName() const override { return m_name; }
    using LazyStore::url;

private:
    QString m_name;
};

// A lazy store as the base class names it.
class UnnamedStore : public LazyStore<Card, LazyCardEvent> {
public:
    // Leaves resourceName() as inherited, which makes the paths say "none".
    UnnamedStore()
        : LazyStore(ModelStoreDependencies::standard())
    {
    }
    using LazyStore::url;
};

// Turns an action into one line of text, so that a test can compare a whole sequence of actions,
// order included, with a string list. An update shows both the previous and the new record.
QString describeLazyAction(const LazyCardAction &action)
{
    QStringList ids;
    switch (action.kind()) {
    case LazyCardAction::Case::single:
        return QStringLiteral("single ") + action.model()->id;
    case LazyCardAction::Case::batch:
        for (const Card &card : action.models())
            ids << card.id + QLatin1Char(':') + card.title;
        return QStringLiteral("batch [%1]").arg(ids.join(QLatin1Char(' ')));
    case LazyCardAction::Case::updated:
        return QStringLiteral("updated %1:%2 -> %3:%4")
            .arg(action.previous()->id, action.previous()->title, action.model()->id, action.model()->title);
    case LazyCardAction::Case::deleted:
        return QStringLiteral("deleted %1:%2").arg(action.model()->id, action.model()->title);
    case LazyCardAction::Case::completed:
        return QStringLiteral("completed");
    }
    return {};
}

// Keeps the order and any repeated ids, which the batch cases depend on.
QJsonArray jsonOf(const std::vector<Card> &cards)
{
    QJsonArray array;
    for (const Card &card : cards)
        array.append(card.json());
    return array;
}

QStringList idsAndTitles(const std::vector<Card> &cards)
{
    QStringList lines;
    for (const Card &card : cards)
        lines << card.id + QLatin1Char(':') + card.title;
    return lines;
}

// A commit of the thread resource with the given method.
Commit cardCommit(HTTPMethod method, const QString &id, const QJsonObject &params = {})
{
    Commit commit;
    commit.accountId = QStringLiteral("acc1");
    commit.method = method;
    // The id goes into the path unescaped, so callers pass plain ids such as "t1".
    commit.url = QStringLiteral("v2/threads/") + id;
    commit.resourceType = ResourceType::Thread;
    commit.resourceId = id;
    commit.params = params;
    return commit;
}

// Waits for a stream that must yield exactly one value and then complete. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
template<class T> T single(const Observable<T> &stream)
{
    const BlockingResult<T> result = stream.blockingWait();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.values.size(), 1u);
    // An empty result has already failed the test above; T() avoids calling front() on an empty
    // vector and lets the test run on.
    return result.values.empty() ? T() : result.values.front();
}

class LazyStoreTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        store = std::make_shared<CardStore>(QStringLiteral("threads"));
        watch(*store);
    }

    // Lets work still queued on the sync queue finish before the fixture goes, because the
    // subscription made in watch() writes to events through this.
    void TearDown() override { ASSERT_TRUE(drain(Queue::Sync)); }

    void watch(CardStore &watched)
    {
        // The subscription is handed to the store's own forever(), so the test has no handle to
        // keep.
        watched.subscribeNext([this](const LazyCardAction &action) { events.add(describeLazyAction(action)); })
            .addTo(watched.forever());
    }

    Cache &cache = Cache::sharedInstance();
    std::shared_ptr<CardStore> store;
    Events events;
};

} // namespace

TEST_F(LazyStoreTest, FetchByIdsSendsThemInOneRequestAndKeepsOneRowPerRecord)
{
    struct Case {
        const char *name;
        QStringList ids;
        std::vector<Card> stored;
        std::vector<Card> answer;
        QStringList expectedStored;
    };
    // In the replaced case "a:old" and "c:other" are stored and the service answers with a and b.
    // Row a becomes "new", b is added, and c stays because the answer does not mention it. When a
    // comes twice, the caller and the action see both records, but one row remains, holding the
    // later "second".
    const std::vector<Case> cases {
        { "empty list", {}, {}, {}, {} },
        { "new records, service order kept", { "a", "b" }, {}, { Card("b", "bee"), Card("a", "ay") },
            { "a:ay", "b:bee" } },
        { "stored record replaced", { "a", "b" }, { Card("a", "old"), Card("c", "other") },
            { Card("a", "new"), Card("b", "bee") }, { "a:new", "b:bee", "c:other" } },
        { "record sent twice", { "a" }, { Card("a", "old") }, { Card("a", "first"), Card("a", "second") },
            { "a:second" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        cache.saveBatch(test.stored);
        // A fresh store for each case keeps the recorded actions apart, and the name "cards" shows
        // that this fetch is not tied to the thread resource.
        const auto fetchingHeld = std::make_shared<CardStore>(QStringLiteral("cards"));
        CardStore &fetching = *fetchingHeld;
        Events seen;
        fetching.subscribeNext([&](const LazyCardAction &action) { seen.add(describeLazyAction(action)); })
            .addTo(fetching.forever());
        // Fetching by ids posts to version 2, although url() gives "v1" when no version is named.
        ServiceExpectation route = service.expect("POST", "/service/v2/cards").reply(200, jsonOf(test.answer));

        // The empty list is sent too: the body is checked to hold an empty ids array, and the
        // action is an empty batch.
        const std::vector<Card> fetched = single(fetching.get(test.ids));

        // The caller gets the service's order, "b" before "a" in the second case, not the order of
        // the ids asked for.
        EXPECT_EQ(idsAndTitles(fetched), idsAndTitles(test.answer));
        EXPECT_EQ(seen.lines(),
            QStringList { QStringLiteral("batch [%1]").arg(idsAndTitles(test.answer).join(QLatin1Char(' '))) });
        EXPECT_TRUE(seen.allOnSync());
        EXPECT_EQ(storedCards(), test.expectedStored);
        const HttpRequest request = service.requests().back();
        EXPECT_EQ(request.json.toObject(), (QJsonObject { { "ids", QJsonArray::fromStringList(test.ids) } }));
        // Stops at the first case with an unmet expectation, so that it cannot disturb the cases
        // after it.
        ASSERT_TRUE(service.verify());
    }
}

TEST_F(LazyStoreTest, AnswerAfterTheStoreIsGoneIsPassedOnAndWrittenNowhere)
{
    clearStoredCards();
    auto leaving = std::make_shared<CardStore>(QStringLiteral("cards"));
    const std::weak_ptr<CardStore> watched = leaving;
    // held() keeps the answer back until release(), which gives the test time to drop the store
    // while the request is under way.
    ServiceExpectation answer
        = service.expect("POST", "/service/v2/cards").reply(200, jsonOf({ Card("a", "answer") })).held();
    const Observable<std::vector<Card>> request = leaving->get(QStringList { "a" });
    std::optional<BlockingResult<std::vector<Card>>> result;
    // The wait needs its own thread, because this one has to drop the store and release the answer
    // before the wait can end.
    std::thread waiting([&] { result = request.blockingWait(); });
    // The outcome is kept and asserted after join(). A failing ASSERT here would return with the
    // thread still joinable, and destroying such a std::thread ends the program.
    const bool requested = service.waitForRequests(1);
    // This was the one owner the test held, so the expired weak pointer proves that neither the
    // observable nor the running request owns the store.
    leaving.reset();
    EXPECT_TRUE(watched.expired()) << "the request does not keep the store";
    answer.release();
    waiting.join();
    ASSERT_TRUE(requested);
    ASSERT_TRUE(result && result->completed);
    ASSERT_EQ(result->values.size(), 1u);
    EXPECT_EQ(idsAndTitles(result->values.front()), QStringList { "a:answer" });
    // The caller still received "a:answer", but with the store gone nothing saved it.
    EXPECT_TRUE(storedCards().isEmpty());
}

TEST_F(LazyStoreTest, FailedFetchByIdsWritesAndPublishesNothing)
{
    cache.save(Card("a", "kept"));
    {
        // The failed status is expected in the log within this block; the second failure below is
        // set up without a log expectation.
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: 500"));
        service.expect("POST", "/service/v2/threads").reply(500);
        const BlockingResult<std::vector<Card>> result = store->get(QStringList { "a" }).blockingWait();
        ASSERT_TRUE(result.error);
        ASSERT_TRUE(result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::serverError);
        EXPECT_TRUE(result.values.empty());
    }
    // A body that is not a list of records fails the same way.
    service.expect("POST", "/service/v2/threads").reply(200, R"({"id":"a","title":"object"})");
    // The status is 200 this time, so the error comes from the body's shape: an object where an
    // array of records is needed.
    const BlockingResult<std::vector<Card>> result = store->get(QStringList { "a" }).blockingWait();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::serverError);

    EXPECT_EQ(storedCards(), QStringList { "a:kept" });
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(LazyStoreTest, FetchedBatchTheStoreRefusesIsYieldedButNotAnnounced)
{
    cache.save(Card("a", "kept"));
    service.expect("POST", "/service/v2/threads").reply(200, jsonOf({ Card("a", "new"), Card("b", "bee") }));
    {
        // The trigger is dropped when the block ends, so the store accepts inserts again before
        // the checks below.
        CardTableRefusal refusal(CardTableRefusal::Refuse::inserts);
        ExpectLog logged(systemCategory, QStringLiteral("card refused"));
        // A failed local write does not turn the fetch into an error: the caller still gets both
        // records from the service.
        EXPECT_EQ(idsAndTitles(single(store->get(QStringList { "a", "b" }))), (QStringList { "a:new", "b:bee" }));
    }
    // The batch fails as a whole. The old row of "a" survives with its title, and "b" is not
    // added.
    EXPECT_EQ(storedCards(), QStringList { "a:kept" });
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(LazyStoreTest, FetchOfOneRecordServesTheThreadStoreOnly)
{
    // The thread store asks the thread path, with the id as one segment.
    service.expect("GET", "/service/v2/threads/t%2F1").reply(200, Card("t/1", "thread").json());
    cache.save(Card("t/1", "old"));
    // The fetched record replaces the stored "old" one, yet no action is published, unlike a fetch
    // by a list of ids.
    EXPECT_EQ(single(store->get(QStringLiteral("t/1"))), Card("t/1", "thread"));
    EXPECT_EQ(storedCards(), QStringList { "t/1:thread" });
    EXPECT_TRUE(events.lines().isEmpty());

    // Any other store fails at once, before a request (an unexpected request
    // would fail the test).
    for (const QString &name : { QStringLiteral("cards"), QStringLiteral("messages"), QStringLiteral("none") }) {
        SCOPED_TRACE(name.toStdString());
        // The store is a temporary that lives to the end of this statement, which is long enough
        // because blockingWait() is part of it.
        const BlockingResult<Card> result = CardStore(name).get(QStringLiteral("t/1")).blockingWait();
        ASSERT_TRUE(result.error);
        ASSERT_TRUE(result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::clientError);
    }
    const BlockingResult<Card> unnamed = UnnamedStore().get(QStringLiteral("t/1")).blockingWait();
    ASSERT_TRUE(unnamed.error);
    EXPECT_EQ(unnamed.error->as<APIError>()->kind(), APIError::Case::clientError);
    // The one request is the thread fetch at the top; the four refused fetches sent nothing.
    EXPECT_EQ(service.requestCount(), 1);
}

TEST_F(LazyStoreTest, FailedFetchOfOneRecordLeavesTheStoredCopy)
{
    cache.save(Card("t1", "kept"));
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 404"));
    service.expect("GET", "/service/v2/threads/t1").reply(404);
    // A 404 is reported as notFound, and the store does not take it as a reason to remove its own
    // copy.
    const BlockingResult<Card> result = store->get(QStringLiteral("t1")).blockingWait();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::notFound);
    EXPECT_EQ(storedCards(), QStringList { "t1:kept" });
}

TEST_F(LazyStoreTest, LocalQueriesAnswerFromTheStoreAtOnce)
{
    EXPECT_FALSE(single(store->exists("a")));
    EXPECT_EQ(single(store->count()), 0);
    EXPECT_EQ(single(store->fetch<Card>("a")), std::nullopt);

    // With true as the last argument both cards with id "a" are kept as separate rows, which is
    // why the count below is 3 and not 2.
    cache.saveBatch(std::vector<Card> { Card("a", "one"), Card("a", "two"), Card("b", "bee") }, true);
    EXPECT_TRUE(single(store->exists("a")));
    EXPECT_TRUE(single(store->exists("b")));
    EXPECT_FALSE(single(store->exists("c")));
    EXPECT_EQ(single(store->count()), 3);
    EXPECT_EQ(single(store->fetch<Card>("b")), Card("b", "bee"));

    // One call removes both rows with id "a", as the next check and the remaining "b:bee" show.
    EXPECT_TRUE(single(store->delete_("a")));
    EXPECT_FALSE(single(store->exists("a")));
    // Deleting an id that is not stored counts as success; false is the answer when the store
    // refuses the deletion, as in the block below.
    EXPECT_TRUE(single(store->delete_("missing")));
    EXPECT_EQ(storedCards(), QStringList { "b:bee" });
    {
        CardTableRefusal refusal(CardTableRefusal::Refuse::deletes);
        ExpectLog logged(systemCategory, QStringLiteral("card refused"));
        EXPECT_FALSE(single(store->delete_("b")));
    }
    EXPECT_EQ(storedCards(), QStringList { "b:bee" });
    // Deletions made through delete_() are not published, not even the one that removed rows.
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(LazyStoreTest, CommitsChangeOrRemoveTheStoredRecordByMethod)
{
    // The field yields is the value execute() is expected to give: true when the commit changed or
    // removed a stored record, false when there was nothing to do.
    struct Case {
        const char *name;
        HTTPMethod method;
        bool stored;
        bool yields;
        QStringList published;
        QStringList storedAfter;
    };
    const QJsonObject params { { "title", "renamed" }, { "read", true } };
    // The patch case turns "t1:title" into "t1:renamed" and publishes both sides. Post, put and
    // get leave the stored record as it is, even though they carry the same params. The card t2 is
    // there to show that other records are untouched.
    const std::vector<Case> cases {
        { "patch", HTTPMethod::patch, true, true, { "updated t1:title -> t1:renamed" }, { "t1:renamed", "t2:other" } },
        { "patch of nothing stored", HTTPMethod::patch, false, false, {}, { "t2:other" } },
        { "delete", HTTPMethod::delete_, true, true, { "deleted t1:title" }, { "t2:other" } },
        { "delete of nothing stored", HTTPMethod::delete_, false, false, {}, { "t2:other" } },
        { "post", HTTPMethod::post, true, false, {}, { "t1:title", "t2:other" } },
        { "put", HTTPMethod::put, true, false, {}, { "t1:title", "t2:other" } },
        { "get", HTTPMethod::get, true, false, {}, { "t1:title", "t2:other" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        cache.save(Card("t2", "other"));
        if (test.stored)
            cache.save(Card("t1", "title"));
        CardStore applying(QStringLiteral("threads"));
        Events seen;
        applying.subscribeNext([&](const LazyCardAction &action) { seen.add(describeLazyAction(action)); })
            .addTo(applying.forever());

        EXPECT_EQ(single(applying.execute(cardCommit(test.method, "t1", params))), test.yields);
        EXPECT_EQ(seen.lines(), test.published);
        EXPECT_EQ(storedCards(), test.storedAfter);
    }
    // The change is the model's own: every field the commit names.
    cache.save(Card("t1", "title"));
    // Calls patch() directly instead of going through the choice by method in execute().
    EXPECT_TRUE(single(store->patch(cardCommit(HTTPMethod::patch, "t1", params))));
    // The card built here serves to form the query by id; its empty title plays no part.
    EXPECT_TRUE(cache.fetchSingle<Card>(Card("t1", "").singleQuery())->read);
}

TEST_F(LazyStoreTest, CommitTheStoreRefusesToWriteIsNeitherAnnouncedNorASuccess)
{
    cache.save(Card("t1", "title"));
    {
        // A patched card reaches the table by an insert, so refusing inserts is enough to make the
        // patch fail.
        CardTableRefusal refusal(CardTableRefusal::Refuse::inserts);
        ExpectLog logged(systemCategory, QStringLiteral("could not save entity Card"));
        EXPECT_FALSE(single(store->execute(cardCommit(HTTPMethod::patch, "t1", { { "title", "renamed" } }))));
    }
    {
        CardTableRefusal refusal(CardTableRefusal::Refuse::deletes);
        ExpectLog logged(systemCategory, QStringLiteral("card refused"));
        // A refused deletion gives false, the same value as a commit with nothing to act on; the
        // log entry tells the two apart.
        EXPECT_FALSE(single(store->execute(cardCommit(HTTPMethod::delete_, "t1"))));
    }
    EXPECT_EQ(storedCards(), QStringList { "t1:title" });
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(LazyStoreTest, TheCommitQueueAppliesCommitsThroughTheStoreOfTheirResource)
{
    // The commit store gets a plain pointer to the dispatcher. Declared first, the dispatcher is
    // destroyed last and outlives it.
    MailDispatcher dispatcher;
    // The stores are looked up by resource name, so a commit of the thread type is passed to the
    // fixture's store under "threads".
    std::shared_ptr<CommitStore> commits = CommitStore::create(CommitStore::Dependencies {
        .dispatcher = &dispatcher,
        .cache = &cache,
        .stores = { { "threads", store } },
        .validAccountsPredicate = {},
        .worker = {},
        .writesFailing = {},
    });
    cache.saveBatch(std::vector<Card> { Card("t1", "title"), Card("t2", "doomed") });

    // Asked directly, by resource name.
    EXPECT_TRUE(single(commits->execute(cardCommit(HTTPMethod::patch, "t1", { { "title", "renamed" } }))));
    Commit draft = cardCommit(HTTPMethod::patch, "t1", { { "title", "draft" } });
    draft.resourceType = ResourceType::Draft;
    // No store is listed for drafts, so the result is false and t1 keeps the title "renamed",
    // although the commit's id and path point to it.
    EXPECT_FALSE(single(commits->execute(draft)));

    // Announced: stored, then applied on the commit queue.
    const Commit removal = cardCommit(HTTPMethod::delete_, "t2");
    dispatcher.emit(MailAction::newCommit(removal));
    // The announced commit is applied on another queue, so the checks below have to wait for it.
    ASSERT_TRUE(drain(Queue::Commit));

    EXPECT_EQ(storedCards(), QStringList { "t1:renamed" });
    EXPECT_EQ(events.lines(), (QStringList { "updated t1:title -> t1:renamed", "deleted t2:doomed" }));
    // The removal itself is kept as a stored commit, apart from its effect on the card.
    EXPECT_TRUE(cache.fetchSingle<Commit>(removal.singleQuery()));
    // Ends the commit store's work while the dispatcher still exists; the drain then lets whatever
    // is already queued finish.
    commits->dispose();
    ASSERT_TRUE(drain(Queue::Commit));
}

TEST_F(LazyStoreTest, PathsFollowTheResourceNameVersionIdAndAction)
{
    struct Case {
        std::optional<QString> id;
        std::optional<QString> action;
        std::optional<int> version;
        QString unnamed;
        QString threads;
    };
    // Without a version the path begins with "v1". An id is escaped to stay one segment, so "a/b
    // c" becomes "a%2Fb%20c". With no id the action follows the resource name directly, as in
    // "v1/threads/share".
    const std::vector<Case> cases {
        { std::nullopt, std::nullopt, std::nullopt, "v1/none", "v1/threads" },
        { std::nullopt, std::nullopt, 2, "v2/none", "v2/threads" },
        { "x1", "read", 2, "v2/none/x1/read", "v2/threads/x1/read" },
        { "a/b c", std::nullopt, 3, "v3/none/a%2Fb%20c", "v3/threads/a%2Fb%20c" },
        { std::nullopt, "share", std::nullopt, "v1/none/share", "v1/threads/share" },
    };
    const UnnamedStore unnamed;
    for (const Case &test : cases) {
        EXPECT_EQ(unnamed.url(test.id, test.action, test.version), test.unnamed);
        EXPECT_EQ(store->url(test.id, test.action, test.version), test.threads);
    }
}
