// The multi store over a real store file and the service double: writing
// through the service, storing only what it answers, and sharing with the
// team.
#include "StoreFixture.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"

#include "Base/Store/Cache.h"
#include "Base/Sync/MultiStore.h"
#include "Team/TeamStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

enum class MultiCardEvent { refreshed };
using MultiCardAction = APIStoreAction<Card, MultiCardEvent>;

// The cards collection at version 2, as a contact-like store declares it.
class CardBook : public MultiStore<Card, MultiCardEvent> {
public:
    CardBook()
        : MultiStore(ModelStoreDependencies::standard())
    {
    }
    QString resourceName() const override { return QStringLiteral("cards"); }
    // Puts the store's requests under "v2/cards"; a call to url() can still name another version.
    int version() const override { return 2; }

    // Work on a record that an update must end first.
    void file(const QString &id, const Disposable &work) { saveCancelable().add(id, work); }
};

class UnnamedBook : public MultiStore<Card, MultiCardEvent> {
public:
    // Overrides neither the name nor the version, so its paths show the inherited "v1/none".
    UnnamedBook()
        : MultiStore(ModelStoreDependencies::standard())
    {
    }
};

// Gives each action as one line, so that the tests can check what was published and in which
// order.
QString describeMultiAction(const MultiCardAction &action)
{
    switch (action.kind()) {
    case MultiCardAction::Case::created:
        return QStringLiteral("created ") + action.model()->id + QLatin1Char(':') + action.model()->title;
    case MultiCardAction::Case::updated:
        return QStringLiteral("updated ") + action.model()->id + QLatin1Char(':') + action.model()->title;
    case MultiCardAction::Case::deleted:
        return QStringLiteral("deleted ") + action.model()->id + QLatin1Char(':') + action.model()->title;
    case MultiCardAction::Case::completed:
        return QStringLiteral("completed");
    case MultiCardAction::Case::cleared:
        return QStringLiteral("cleared");
    }
    return {};
}

Team team(const QString &id)
{
    // For "team-7" this makes a team with that id and the name "Team team-7".
    return Team(QJsonObject { { "id", id }, { "name", "Team " + id } });
}

class MultiStoreTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        book.subscribeNext([this](const MultiCardAction &action) { events.add(describeMultiAction(action)); })
            .addTo(book.forever());
    }

    // Queued work on the sync queue must finish first, since the subscription from SetUp() still
    // writes to events.
    void TearDown() override { ASSERT_TRUE(drain(Queue::Sync)); }

    Cache &cache = Cache::sharedInstance();
    const std::shared_ptr<CardBook> held = std::make_shared<CardBook>();
    // Bound to the object held by the member above, so the two must stay in this order.
    CardBook &book = *held;
    Events events;
};

} // namespace

TEST_F(MultiStoreTest, SaveCreatesOrUpdatesOnTheServiceAndStoresItsAnswer)
{
    struct Case {
        const char *name;
        QString id;
        bool isNew;
        QByteArray method;
        QString path;
    };
    // An empty id or isNew sends a POST to the collection; otherwise the card is sent as a PATCH
    // to its own path. What is published depends on the local store instead: even the PATCH case
    // ends in "created", because no copy was stored.
    const std::vector<Case> cases {
        { "empty id", "", false, "POST", "/service/v2/cards" },
        { "new with an id", "c1", true, "POST", "/service/v2/cards" },
        { "existing", "c1", false, "PATCH", "/service/v2/cards/c1" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        Card card("", "draft title", 1);
        card.id = test.id;
        card.isNew = test.isNew;
        // Differs from the sent card in title and date, so the checks can tell which of the two
        // was returned and stored.
        const Card answer("c1", "as stored", 2);
        service.expect(test.method, test.path).reply(200, answer.json());

        const BlockingResult<Card> result = book.save(card).blockingWait();

        ASSERT_TRUE(result.completed);
        EXPECT_EQ(result.values, std::vector<Card> { answer });
        // The whole card is sent, not just its changes. As json() leaves isNew out, that flag
        // affects the route but not the body.
        EXPECT_EQ(service.requests().back().json.toObject(), card.json());
        EXPECT_EQ(book.fetch("c1"), answer);
        ASSERT_TRUE(service.verify());
    }
    // Each case starts with nothing stored.
    EXPECT_EQ(events.lines(), (QStringList { "created c1:as stored", "created c1:as stored", "created c1:as stored" }));
    EXPECT_TRUE(events.allOnSync());
}

TEST_F(MultiStoreTest, AnswersAreStoredUnlessTheStoredCopyIsNewer)
{
    struct Case {
        const char *name;
        std::optional<int> storedMinute;
        int answerMinute;
        QStringList published;
        QString storedTitle;
    };
    // The answer is written when its date is the same as or later than the stored one. Stored
    // minute 5 against answer 5 is replaced and published as an update; stored minute 6 against 5
    // stays, and nothing is published.
    const std::vector<Case> cases {
        { "nothing stored", std::nullopt, 5, { "created c1:answer" }, "answer" },
        { "older stored", 4, 5, { "updated c1:answer" }, "answer" },
        { "same date stored", 5, 5, { "updated c1:answer" }, "answer" },
        { "newer stored", 6, 5, {}, "stored" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        if (test.storedMinute)
            cache.save(Card("c1", "stored", *test.storedMinute));
        // Each case has its own store and action list, while the cards themselves lie in the
        // shared cache.
        const auto savingHeld = std::make_shared<CardBook>();
        CardBook &saving = *savingHeld;
        Events seen;
        saving.subscribeNext([&](const MultiCardAction &action) { seen.add(describeMultiAction(action)); })
            .addTo(saving.forever());
        const Card answer("c1", "answer", test.answerMinute);
        service.expect("PATCH", "/service/v2/cards/c1").reply(200, answer.json());

        // The caller gets the service's record whatever is stored.
        const BlockingResult<Card> result = saving.save(Card("c1", "edit", 3)).blockingWait();
        EXPECT_EQ(result.values, std::vector<Card> { answer });
        EXPECT_EQ(seen.lines(), test.published);
        EXPECT_EQ(storedCards(), QStringList { "c1:" + test.storedTitle });
        ASSERT_TRUE(service.verify());
    }
}

TEST_F(MultiStoreTest, SaveHandlesTheAnswerOnTheQueueTheCallerNames)
{
    service.expect("POST", "/service/v2/cards").reply(200, Card("c1", "made").json());
    Card card("", "new");
    // The scheduler passed here moves the handling of the answer, and with it the published
    // action, to the contact queue. The saves without one are seen on the sync queue.
    const BlockingResult<Card> result = book.save(card, Scheduler::serial(Queue::Contact)).blockingWait();
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(events.lines(), QStringList { "created c1:made" });
    EXPECT_TRUE(events.allOnContact());
}

TEST_F(MultiStoreTest, AnUpdateFirstEndsTheWorkFiledUnderItsRecord)
{
    // Shared atomics, because the disposables may outlive this scope and can run on another
    // thread.
    auto endedForC1 = std::make_shared<std::atomic<bool>>(false);
    auto endedForC2 = std::make_shared<std::atomic<bool>>(false);
    book.file("c1", Disposable::create([endedForC1] { endedForC1->store(true); }));
    book.file("c2", Disposable::create([endedForC2] { endedForC2->store(true); }));
    std::atomic<bool> endedBeforeRequest = false;
    service.expect("PATCH", "/service/v2/cards/c1").handle([&](const HttpRequest &) {
        // Records the flag at the moment the request arrives. Checking it after the save would not
        // show that the work ended before the request was sent.
        endedBeforeRequest.store(endedForC1->load());
        return HttpReply::json(200, Card("c1", "saved").json());
    });

    // Building the observable neither ends the filed work nor sends a request; both wait for the
    // subscription in blockingWait().
    const Observable<Card> saving = book.save(Card("c1", "edit"));
    EXPECT_FALSE(endedForC1->load()); // nothing happens before subscription
    ASSERT_TRUE(saving.blockingWait().completed);

    EXPECT_TRUE(endedBeforeRequest.load());
    // Work filed under another id goes on: only the saved record's own work is ended.
    EXPECT_FALSE(endedForC2->load());
}

TEST_F(MultiStoreTest, GetStoresTheServiceRecordAndFailuresChangeNothing)
{
    // The slash in the id is escaped, so the id stays one path segment.
    service.expect("GET", "/service/v2/cards/c%2F1").reply(200, Card("c/1", "fetched").json());
    EXPECT_EQ(book.get("c/1").blockingWait().values, std::vector<Card> { Card("c/1", "fetched") });
    EXPECT_EQ(events.lines(), QStringList { "created c/1:fetched" });

    // Saved through the cache and not the store, so it publishes nothing.
    cache.save(Card("c2", "kept"));
    {
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: 500"));
        service.expect("GET", "/service/v2/cards/c2").reply(500);
        const BlockingResult<Card> result = book.get("c2").blockingWait();
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::serverError);
    }
    {
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: 400"));
        service.expect("PATCH", "/service/v2/cards/c2").reply(400, R"({"error":"bad"})");
        // Minute 9 is later than the kept copy's minute 0, so it is the failed request, not the
        // date rule, that protects the stored card.
        const BlockingResult<Card> result = book.save(Card("c2", "edit", 9)).blockingWait();
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::badRequest);
    }
    EXPECT_EQ(storedCards(), (QStringList { "c/1:fetched", "c2:kept" }));
    // The one action is from the successful get; the two failures added none.
    EXPECT_EQ(events.lines(), QStringList { "created c/1:fetched" });
}

TEST_F(MultiStoreTest, AnswerAfterTheStoreIsGoneIsPassedOnAndWrittenNowhere)
{
    struct Case {
        const char *name;
        const char *method;
        // Builds the request from the store but does not start it, so one test body can cover both
        // get() and save().
        std::function<Observable<Card>(CardBook &)> request;
    };
    const std::vector<Case> cases = {
        { "get", "GET", [](CardBook &store) { return store.get("c1"); } },
        { "save", "PATCH", [](CardBook &store) { return store.save(Card("c1", "edit")); } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        auto leaving = std::make_shared<CardBook>();
        const std::weak_ptr<CardBook> watched = leaving;
        ServiceExpectation answer
            = service.expect(test.method, "/service/v2/cards/c1").reply(200, Card("c1", "answer").json()).held();
        const Observable<Card> request = test.request(*leaving);
        // Requests from earlier cases are still counted, so the wait below is for one more than
        // this number.
        const int before = int(service.requests().size());
        std::optional<BlockingResult<Card>> result;
        // Waiting on a second thread leaves this one free to drop the store and then release the
        // answer.
        std::thread waiting([&] { result = request.blockingWait(); });
        // The store may go only after the request has reached the service; otherwise the test
        // would not cover an answer that is still due.
        const bool requested = service.waitForRequests(before + 1);
        leaving.reset();
        EXPECT_TRUE(watched.expired()) << "the request does not keep the store";
        // Must come before join(), since the waiting thread cannot finish without the answer.
        answer.release();
        waiting.join();
        ASSERT_TRUE(requested);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->values, std::vector<Card> { Card("c1", "answer") });
        EXPECT_TRUE(result->completed);
        EXPECT_TRUE(storedCards().isEmpty());
        ASSERT_TRUE(service.verify());
    }
}

TEST_F(MultiStoreTest, DeleteRemovesTheLocalRecordOnceTheServiceHasNoneLeft)
{
    struct Case {
        const char *name;
        int status;
        bool stored;
        bool succeeds;
        QStringList published;
        QStringList storedAfter;
    };
    // A 404 counts as success, because the record is gone from the service either way, and the
    // local copy is removed. A 500 leaves it in place. With nothing stored locally the call
    // succeeds but publishes no action.
    const std::vector<Case> cases {
        { "deleted", 200, true, true, { "deleted c1:card" }, { "c2:other" } },
        { "already gone", 404, true, true, { "deleted c1:card" }, { "c2:other" } },
        { "not stored here", 200, false, true, {}, { "c2:other" } },
        { "service failure", 500, true, false, {}, { "c1:card", "c2:other" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearStoredCards();
        cache.save(Card("c2", "other"));
        if (test.stored)
            cache.save(Card("c1", "card"));
        const auto deletingHeld = std::make_shared<CardBook>();
        CardBook &deleting = *deletingHeld;
        Events seen;
        deleting.subscribeNext([&](const MultiCardAction &action) { seen.add(describeMultiAction(action)); })
            .addTo(deleting.forever());
        service.expect("DELETE", "/service/v2/cards/c1").reply(test.status);

        // Held by a pointer so that it can be left out for status 200. The 404 case is logged as
        // well, although the deletion succeeds.
        std::unique_ptr<ExpectLog> logged;
        if (test.status != 200)
            logged = std::make_unique<ExpectLog>(systemCategory, QStringLiteral("Status Code: %1").arg(test.status));
        const BlockingResult<Empty> result = deleting.delete_("c1").blockingWait();

        EXPECT_EQ(result.completed, test.succeeds);
        // Success yields one Empty value before completing; a failure yields none.
        EXPECT_EQ(result.values.size(), test.succeeds ? 1u : 0u);
        if (!test.succeeds) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::serverError);
        }
        EXPECT_EQ(seen.lines(), test.published);
        EXPECT_TRUE(seen.allOnSync());
        EXPECT_EQ(storedCards(), test.storedAfter);
        ASSERT_TRUE(service.verify());
    }
}

TEST_F(MultiStoreTest, ShareNeedsATeamAndChangesNothingLocally)
{
    cache.save(Card("c1", "mine"));
    // The current team belongs to a shared instance, so it is cleared explicitly instead of
    // relying on what was set before.
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    const BlockingResult<Card> personal = book.share(Card("c1", "mine")).blockingWait();
    ASSERT_TRUE(personal.error);
    ASSERT_TRUE(personal.error->is<APIError>());
    EXPECT_EQ(personal.error->as<APIError>()->kind(), APIError::Case::edgeCase);
    EXPECT_EQ(personal.error->as<APIError>()->message(), "User does not have team");
    // The missing team is found before anything is sent.
    EXPECT_EQ(service.requestCount(), 0);

    TeamStore::sharedInstance().setCurrentTeam(team("team-7"));
    // Minute 4 is later than the stored card's minute 0, so the date rule would let this answer
    // in. That the stored card stays "mine" shows that share() does not store its result.
    Card shared("c1", "shared", 4);
    shared.team = "team-7";
    service.expect("POST", "/service/v2/cards/c1/share").reply(200, shared.json());
    const BlockingResult<Card> result = book.share(Card("c1", "mine")).blockingWait();
    EXPECT_EQ(result.values, std::vector<Card> { shared });
    // The body names the team alone; the card is identified by the path.
    EXPECT_EQ(service.requests().back().json.toObject(), (QJsonObject { { "team", "team-7" } }));
    EXPECT_EQ(storedCards(), QStringList { "c1:mine" });
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(MultiStoreTest, LocalReadsAndWritesTheStoreRefusesAreNotAnnounced)
{
    EXPECT_EQ(book.fetch("c1"), std::nullopt);
    EXPECT_TRUE(book.fetchAll().empty());
    EXPECT_EQ(book.count(), 0);
    cache.saveBatch(std::vector<Card> { Card("c1", "one"), Card("c2", "two") });
    EXPECT_EQ(book.fetch("c2"), Card("c2", "two"));
    EXPECT_EQ(book.fetchAll().size(), 2u);
    EXPECT_EQ(book.count(), 2);

    {
        CardTableRefusal refusal(CardTableRefusal::Refuse::inserts);
        ExpectLog logged(systemCategory, QStringLiteral("could not save entity Card"));
        // Calls the save step without a service request. The date is later than the stored one, so
        // c1 gets as far as the refused write, and c3 takes the path of a record not yet stored.
        book.handleSave(Card("c1", "changed", 5));
        book.handleSave(Card("c3", "created", 5));
    }
    {
        CardTableRefusal refusal(CardTableRefusal::Refuse::deletes);
        ExpectLog logged(systemCategory, QStringLiteral("card refused"));
        book.handleDelete("c2");
    }
    // Neither the update, the new card nor the deletion left a trace in the table.
    EXPECT_EQ(storedCards(), (QStringList { "c1:one", "c2:two" }));
    EXPECT_TRUE(events.lines().isEmpty());

    // The same call as in the block above, now with the trigger gone, so it removes the card and
    // is published.
    book.handleDelete("c2");
    EXPECT_EQ(events.lines(), QStringList { "deleted c2:two" });
}

TEST_F(MultiStoreTest, PathsFollowTheResourceNameAndVersion)
{
    const UnnamedBook unnamed;
    EXPECT_EQ(unnamed.url(), "v1/none");
    EXPECT_EQ(unnamed.url("x", "share"), "v1/none/x/share");
    EXPECT_EQ(book.url(), "v2/cards");
    EXPECT_EQ(book.url("x"), "v2/cards/x");
    // A version given in the call wins over the 2 that the store declares.
    EXPECT_EQ(book.url("x", "share", 3), "v3/cards/x/share");
    EXPECT_EQ(book.url("a/b"), "v2/cards/a%2Fb");
}
