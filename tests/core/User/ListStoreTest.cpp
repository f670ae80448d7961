// Creating, renaming and deleting mail lists through the list store: the
// requests on the wire and their order, the user's lists and the actions
// after the replies, and how the queue's worker reacts to each failure.
#include "support/SignedInStoreFixture.h"

#include "Base/Network/API.h"
#include "User/List.h"
#include "User/ListStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class ListStoreTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        // Saving a list also records a tracking event, and a request without a route fails the
        // test. listRequests() filters by path, so these events do not show up among the list
        // requests.
        service.allow("POST", trackPath);
        actionsSubscription = store->subscribe([this](const ListStoreAction &action) {
            std::lock_guard lock(actionsMutex);
            storeActions.push_back(action);
        });
    }
    void TearDown() override
    {
        // The store may still be working on its queue. It has to come to rest before the
        // subscription ends and the base class takes down the session, or late replies would act
        // on state that is already gone.
        ASSERT_TRUE(waitForListStoreIdle());
        actionsSubscription.dispose();
        SignedInStoreTest::TearDown();
    }

    // Signs in a user with these lists, given as "id:name" or
    // "id:name:status".
    std::shared_ptr<User> signInWithLists(const QStringList &lists)
    {
        QJsonArray array;
        for (const QString &entry : lists) {
            // The colon separates the parts, so a name in these tests cannot contain one.
            // "e:A/E:deleting" gives the id "e", the name "A/E" and the status "deleting";
            // ":Pending" gives an empty id, a list that the service has not yet stored.
            const QStringList parts = entry.split(QLatin1Char(':'));
            QJsonObject list { { "id", parts[0] }, { "name", parts[1] } };
            if (parts.size() > 2)
                list.insert("status", parts[2]);
            array.append(list);
        }
        // The bytes are kept in a named variable because constData() points into them and must
        // stay valid while signIn reads them.
        const QByteArray json = QJsonDocument(QJsonObject { { "id", "u1" }, { "lists", array } }).toJson();
        return signIn(json.constData());
    }

    // Returns the record that is in the user's lists at this moment, or null. A reply replaces the
    // record, so after one a pointer fetched earlier may no longer be the user's.
    std::shared_ptr<List> userList(const QString &id) const
    {
        for (const std::shared_ptr<List> &list : Session::instance().currentUser()->lists())
            if (list->id() == id)
                return list;
        return nullptr;
    }
    QStringList userListNames() const
    {
        QStringList names;
        for (const std::shared_ptr<List> &list : Session::instance().currentUser()->lists())
            names << list->id() + QLatin1Char(':') + list->name();
        return names;
    }

    // The list names sent so far on the lists' paths, in order of arrival,
    // as "METHOD path name".
    QStringList listRequests() const
    {
        QStringList seen;
        for (const HttpRequest &request : service.requests()) {
            if (!request.path.startsWith(QLatin1String("/service/v1/me/lists")))
                continue;
            // The prefix "/service/v1/me/lists" has 20 characters, so mid(21) also skips the slash
            // and leaves the id. A DELETE carries no name, and trimming removes the space left at
            // the end: "DELETE j".
            seen << QStringLiteral("%1 %2 %3")
                        .arg(QString::fromLatin1(request.method), request.path.mid(21),
                            request.json.toObject().value("name").toString())
                        .trimmed();
        }
        return seen;
    }

    std::vector<ListStoreAction> actions() const
    {
        std::lock_guard lock(actionsMutex);
        return storeActions;
    }

    bool waitForListStoreIdle()
    {
        // With requests still queued the store counts as idle only if a timer is waiting in the
        // virtual clock: it is backing off, and nothing moves until the test advances the time.
        // Draining the queue afterwards lets work that was already posted finish before anything
        // is checked.
        return waitFor([&] { return !store->isRunning() && (store->pendingCount() == 0 || clock.pendingCount() > 0); })
            && drain(Queue::Sync);
    }

    // Answers every save or delete with the list it names, as the service
    // does; status, when set, answers the first request instead.
    void echoLists(std::optional<HttpReply> first = std::nullopt)
    {
        // The three routes below hold copies of one handler, and these outlive this function. The
        // shared pointers make them use the same pending reply and lock, so the special reply is
        // given once in total, not once per route.
        auto pending = std::make_shared<std::optional<HttpReply>>(std::move(first));
        auto mutex = std::make_shared<std::mutex>();
        const auto handler = [pending, mutex](const HttpRequest &r) {
            {
                std::lock_guard lock(*mutex);
                if (pending->has_value()) {
                    HttpReply reply = **pending;
                    pending->reset();
                    return reply;
                }
            }
            QJsonObject body = r.json.toObject();
            // The id of a deleted list is taken from the path, where it is percent-encoded,
            // because a DELETE sends no record that could be echoed.
            if (r.method == "DELETE")
                body = QJsonObject { { "id", QUrl::fromPercentEncoding(r.path.mid(21).toUtf8()) } };
            if (r.method == "POST")
                body.insert("id", QStringLiteral("new-%1").arg(body.value("name").toString()));
            return HttpReply::json(200, body);
        };
        service.allow("POST", "/service/v1/me/lists").handle(handler);
        service.allow("PATCH", "/service/v1/me/lists/*").handle(handler);
        service.allow("DELETE", "/service/v1/me/lists/*").handle(handler);
    }

    // Members are destroyed in reverse order, so the subscription goes first and the store last.
    // The action list and its mutex, which the subscription's callback uses, outlive the
    // subscription.
    std::shared_ptr<ListStore> store = std::make_shared<ListStore>(API::create());
    mutable std::mutex actionsMutex;
    std::vector<ListStoreAction> storeActions;
    Disposable actionsSubscription;
};

} // namespace

TEST_F(ListStoreTest, RenameRenamesTheSubtreeAtOnceAndSendsParentsFirst)
{
    struct Case {
        const char *name;
        QStringList lists;
        QString renamed;
        // Only the last part of the name is typed: "New" for "Clients/Old" gives "Clients/New",
        // and the child "Clients/Old/2024" follows as "Clients/New/2024".
        QString typed;
        QStringList namesAfter;
        QStringList wire;
    };
    // In the second case the wire order is a, c, b, d: siblings may go in any order the store
    // picks, here the last one first, but d must follow its parent b. The child being deleted
    // keeps its name "A/E" and is not sent.
    const Case cases[] = {
        { "nested list with a child", { "c:Clients", "o:Clients/Old", "y:Clients/Old/2024" }, "o", "New",
            { "c:Clients", "o:Clients/New", "y:Clients/New/2024" },
            { "PATCH o Clients/New", "PATCH y Clients/New/2024" } },
        { "top-level list with a tree, a child being deleted", { "a:A", "b:A/B", "d:A/B/D", "c:A/C", "e:A/E:deleting" },
            "a", "Z", { "a:Z", "b:Z/B", "d:Z/B/D", "c:Z/C", "e:A/E" },
            { "PATCH a Z", "PATCH c Z/C", "PATCH b Z/B", "PATCH d Z/B/D" } },
        { "the same name again still saves every record", { "w:Work", "p:Work/Projects" }, "w", "Work",
            { "w:Work", "p:Work/Projects" }, { "PATCH w Work", "PATCH p Work/Projects" } },
        { "a name with a slash, right-to-left text and an emoji", { "w:Work" }, "w",
            QStringLiteral("a/b \u05E9\u05DC\u05D5\u05DD \U0001F600"),
            { QStringLiteral("w:a/b \u05E9\u05DC\u05D5\u05DD \U0001F600") },
            { QStringLiteral("PATCH w a/b \u05E9\u05DC\u05D5\u05DD \U0001F600") } },
    };
    echoLists();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signInWithLists(c.lists);
        // The service keeps counting across the cases. This offset marks where the case begins, so
        // that mid(before) below leaves just its own requests.
        const int before = service.requestCount();
        const std::shared_ptr<List> list = userList(c.renamed);

        Outcome<std::shared_ptr<List>> outcome;
        outcome.subscribe(store->rename(list, c.typed));
        // Answered before the service was asked anything.
        ASSERT_TRUE(outcome.completed());
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_EQ(outcome.values()[0], list);
        EXPECT_EQ(userListNames(), c.namesAfter);

        ASSERT_TRUE(service.waitForRequests(before + int(c.wire.size())));
        ASSERT_TRUE(waitForListStoreIdle());
        EXPECT_EQ(listRequests().mid(before), c.wire);
        // Each reply replaced its record and was published.
        size_t updated = 0;
        for (const ListStoreAction &action : actions())
            updated += action.kind() == ListStoreAction::Case::updated;
        // Actions pile up over the cases because nothing clears them, so the count can only be
        // given a lower bound here.
        EXPECT_GE(updated, size_t(c.wire.size()));
        // A replaced record moves to the end of the user's lists, so the order now depends on the
        // order of the replies. Sorting both sides compares only which lists exist and what they
        // are called.
        QStringList sorted = userListNames();
        sorted.sort();
        QStringList expected = c.namesAfter;
        expected.sort();
        EXPECT_EQ(sorted, expected);
    }
}

TEST_F(ListStoreTest, ListsNotSettledAreRefusedWithoutARequest)
{
    signInWithLists({ "u:Updating:updating", "d:Deleting:deleting" });
    for (const QString &id : { QStringLiteral("u"), QStringLiteral("d") }) {
        SCOPED_TRACE(id.toStdString());
        const std::shared_ptr<List> list = userList(id);
        const QString name = list->name();
        Outcome<std::shared_ptr<List>> renamed;
        renamed.subscribe(store->rename(list, "Other"));
        Outcome<Empty> removed;
        removed.subscribe(store->remove(list));
        // A refusal is not an error to the caller: rename answers with the unchanged list and
        // remove completes. The reason reaches the subscribers of the store as an action instead.
        EXPECT_EQ(renamed.values(), std::vector<std::shared_ptr<List>> { list });
        EXPECT_TRUE(removed.completed());
        EXPECT_EQ(list->name(), name);
    }
    const std::vector<ListStoreAction> seen = actions();
    ASSERT_EQ(seen.size(), 4u);
    const ListStoreAction::Case kinds[] = { ListStoreAction::Case::updateError, ListStoreAction::Case::deleteError };
    for (size_t i = 0; i < seen.size(); ++i) {
        // Every list is first renamed and then removed, so even positions hold the rename's error
        // and odd ones the removal's.
        EXPECT_EQ(seen[i].kind(), kinds[i % 2]);
        EXPECT_EQ(seen[i].error(), APIError::badRequest(std::nullopt));
    }
    EXPECT_EQ(store->pendingCount(), 0);
    EXPECT_EQ(service.requestCount(), 0); // no route: any request would have failed the test
}

TEST_F(ListStoreTest, EachFailureOfAQueuedRequestDropsGoesOnOrBacksOff)
{
    // What becomes of the requests still queued after a failure. dropRest empties the queue, next
    // goes on with it at once, and backOff keeps it but waits before the next request. The failed
    // request itself is not repeated in any of them.
    enum class Then { dropRest, next, backOff };
    struct Case {
        const char *name;
        HttpReply reply;
        APIError error;
        Then then;
        const char *logged;
    };
    // The two replies with status 200 fail because their body is not a JSON object. They surface
    // as a server error and expect no status line in the log, hence the null.
    const Case cases[] = {
        { "refused", HttpReply::json(400, QJsonObject { { "description", "No." } }),
            APIError::badRequest(QJsonObject { { "description", "No." } }), Then::dropRest, "Status Code: 400" },
        { "server error", HttpReply::raw(500, "", "text/plain"), APIError::serverError(), Then::dropRest,
            "Status Code: 500" },
        { "not JSON", HttpReply::raw(200, "<html>busy</html>", "text/html"), APIError::serverError(), Then::dropRest,
            nullptr },
        { "not an object", HttpReply::raw(200, "[]", "application/json"), APIError::serverError(), Then::dropRest,
            nullptr },
        { "gone", HttpReply::raw(404, "", "text/plain"), APIError::notFound(), Then::next, "Status Code: 404" },
        { "session to renew", HttpReply::raw(403, "", "text/plain"), APIError::reauthenticate(), Then::backOff,
            "Status Code: 403" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ExpectLog> logged;
        if (c.logged)
            logged.emplace(systemCategory, QString::fromLatin1(c.logged));
        ServiceDouble caseService;
        // Exported before the API is created, so that the requests of this case's store arrive at
        // this case's service. A separate service and store also start every case with an empty
        // queue, a zero request count and the initial retry time.
        caseService.exportEnvironment();
        auto caseStore = std::make_shared<ListStore>(API::create());
        std::vector<ListStoreAction> seen;
        std::mutex seenMutex;
        const Disposable watching = caseStore->subscribe([&](const ListStoreAction &action) {
            std::lock_guard lock(seenMutex);
            seen.push_back(action);
        });
        auto first = std::make_shared<std::atomic<bool>>(true);
        caseService.allow("PATCH", "/service/v1/me/lists/*").handle([first, reply = c.reply](const HttpRequest &r) {
            // exchange returns the old value, so exactly one request sees true. Parents are sent
            // first, which makes the failing one the save of "P"; later saves are echoed as
            // accepted.
            if (first->exchange(false))
                return reply;
            return HttpReply::json(200, r.json);
        });
        signInWithLists({ "p:P", "x:P/X", "y:P/Y" });
        const std::shared_ptr<List> parent = userList("p");
        const std::shared_ptr<List> x = userList("x");
        const std::shared_ptr<List> y = userList("y");
        caseStore->rename(parent, "Q").subscribeNext([](const std::shared_ptr<List> &) {});

        // Three saves are queued, for P, X and Y. Only after "gone" do the other two follow. When
        // backing off they stay queued, since the test never advances the clock, and that is the
        // pending count of 2 awaited below.
        const int sent = c.then == Then::next ? 3 : 1;
        ASSERT_TRUE(caseService.waitForRequests(sent));
        ASSERT_TRUE(waitFor(
            [&] { return !caseStore->isRunning() && caseStore->pendingCount() == (c.then == Then::backOff ? 2 : 0); }));
        ASSERT_TRUE(drain(Queue::Sync));
        // Checked again once the queue has been drained, because the wait above would also succeed
        // if more requests than expected were on their way.
        EXPECT_EQ(caseService.requestCount(), sent);
        // The failed save put its record's old name back and was reported;
        // the others keep their new names, sent or dropped.
        EXPECT_EQ(parent->name(), "P");
        EXPECT_EQ(x->name(), "Q/X");
        EXPECT_EQ(y->name(), "Q/Y");
        std::lock_guard lock(seenMutex);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].kind(), ListStoreAction::Case::updateError);
        EXPECT_EQ(seen[0].list(), parent);
        EXPECT_EQ(seen[0].error(), c.error);
        EXPECT_EQ(caseStore->timeToRetry(), c.then == Then::backOff ? 10 : ListStore::initialTimeToRetry);
        watching.dispose();
    }
}

TEST_F(ListStoreTest, BackOffBoundsDoubleUpToFiveMinutesAndTheWaitIsDrawnBelowThem)
{
    // Seven queued saves, each answered "renew the session": every failure
    // drops its request and waits before the next one.
    signInWithLists({ "t:T", "a:T/A", "b:T/B", "c:T/C", "d:T/D", "e:T/E", "f:T/F" });
    service.allow("PATCH", "/service/v1/me/lists/*").reply(403);
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 403"));
    store->rename(userList("t"), "U").subscribeNext([](const std::shared_ptr<List> &) {});
    // The bound doubles from 10 and stops at 300: after 160 it would be 320 and is cut to 300,
    // where it stays. These are the upper limits handed to the random source, not the waits
    // themselves.
    const quint32 bounds[] = { 10, 20, 40, 80, 160, 300, 300 };
    for (int round = 0; round < 7; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(service.waitForRequests(round + 1));
        ASSERT_TRUE(waitFor([&] { return random.bounds().size() == size_t(round + 1); }));
        // The bound is drawn while the pass is still under way, so the test waits for the pass to
        // end before it reads the retry time.
        ASSERT_TRUE(waitFor([&] { return !store->isRunning(); }));
        EXPECT_EQ(random.bounds().back(), bounds[round]);
        EXPECT_EQ(store->timeToRetry(), bounds[round]);
        // The seventh failure drops the last queued request, so there is no retry left to trigger.
        if (round == 6)
            break;
        // The wait was drawn as 0 (the lowest): the next request goes out
        // once the time source has run the retry.
        ASSERT_TRUE(drain(Queue::Sync));
        // The virtual clock runs due timers only when advanced, even by zero. The drain before it
        // makes sure that the retry has been scheduled, and the one after it lets the retry start
        // the next pass.
        clock.advance(0.0);
        ASSERT_TRUE(drain(Queue::Sync));
    }
    EXPECT_EQ(store->pendingCount(), 0);
}

TEST_F(ListStoreTest, TheWaitBeforeARetryIsTheDrawnNumberOfSeconds)
{
    signInWithLists({ "t:T", "a:T/A" });
    auto calls = std::make_shared<std::atomic<int>>(0);
    service.allow("PATCH", "/service/v1/me/lists/*").handle([calls](const HttpRequest &r) {
        return calls->fetch_add(1) == 0 ? HttpReply::raw(403, "", "text/plain") : HttpReply::json(200, r.json);
    });
    // Sets the number that the store will draw, so the wait is 7 seconds. The steps of 6.9 and 0.1
    // test both sides of that moment: nothing is sent before it, and the next request goes out
    // when it is reached.
    random.push(7);
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 403"));
    store->rename(userList("t"), "U").subscribeNext([](const std::shared_ptr<List> &) {});
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return !random.bounds().empty() && !store->isRunning(); }));
    ASSERT_TRUE(drain(Queue::Sync));
    clock.advance(6.9);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), 1);
    clock.advance(0.1);
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(waitForListStoreIdle());
    // The refused save of "t" is not sent again after the wait; the retry goes on with the next
    // request in the queue.
    EXPECT_EQ(listRequests(), QStringList({ "PATCH t U", "PATCH a U/A" }));
    EXPECT_EQ(store->timeToRetry(), 10); // a success does not lower it
}

TEST_F(ListStoreTest, RemoveDeletesTheDescendantsInReverseOrderThenTheList)
{
    // The descendants that can be deleted are c, a and j in the user's order, so the requests go
    // out as j, a, c and finally w. Children thus go before their parents. "Work/Gone" is already
    // being deleted and gets no request.
    signInWithLists({ "w:Work", "c:Work/Clients", "a:Work/Clients/Acme", "g:Work/Gone:deleting", "j:Work/Jobs" });
    // Acme's deletion fails: it is reported; the others go on (not found is
    // passed over), and the list's own failure is not reported.
    service.expect("DELETE", "/service/v1/me/lists/j").reply(200, R"({"id":"j","name":"Work/Jobs"})");
    service.expect("DELETE", "/service/v1/me/lists/a").reply(404);
    service.expect("DELETE", "/service/v1/me/lists/c").reply(200, R"({"id":"c","name":"Work/Clients"})");
    service.expect("DELETE", "/service/v1/me/lists/w").reply(404);
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 404"));
    Outcome<Empty> outcome;
    outcome.subscribe(store->remove(userList("w")));
    EXPECT_TRUE(outcome.completed());
    EXPECT_EQ(userListNames().size(), 5); // nothing changes before the replies
    ASSERT_TRUE(service.waitForRequests(4));
    ASSERT_TRUE(waitForListStoreIdle());
    EXPECT_EQ(listRequests(), QStringList({ "DELETE j", "DELETE a", "DELETE c", "DELETE w" }));
    // A list leaves the user's lists only when its own deletion succeeded: c and j are gone, while
    // a and w, answered with 404, remain. The order here is unchanged because nothing was
    // replaced.
    EXPECT_EQ(userListNames(), QStringList({ "w:Work", "a:Work/Clients/Acme", "g:Work/Gone" }));
    const std::vector<ListStoreAction> seen = actions();
    // Four requests but three actions, since the failure for w adds none.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind(), ListStoreAction::Case::deleted);
    EXPECT_EQ(seen[0].list()->id(), "j");
    EXPECT_EQ(seen[1].kind(), ListStoreAction::Case::deleteError);
    EXPECT_EQ(seen[1].list(), userList("a"));
    EXPECT_EQ(seen[1].error(), APIError::notFound());
    EXPECT_EQ(seen[2].kind(), ListStoreAction::Case::deleted);
    EXPECT_EQ(seen[2].list()->id(), "c");
}

TEST_F(ListStoreTest, SaveAndDeleteReplaceTheUserListsWithTheServiceRecords)
{
    signInWithLists({ ":Pending", "w:Work" });
    HttpRequest created;
    service.expect("POST", "/service/v1/me/lists").handle([&created](const HttpRequest &r) {
        created = r;
        return HttpReply::json(200, QJsonObject { { "id", "l9" }, { "name", "Projects" } });
    });
    auto fresh = std::make_shared<List>(QStringLiteral("Projects"));
    Outcome<std::shared_ptr<List>> saved;
    run(saved, store->save(fresh));
    EXPECT_EQ(created.json.toObject().value("name"), "Projects");
    EXPECT_EQ(created.json.toObject().value("id"), "");
    ASSERT_EQ(saved.values().size(), 1u);
    EXPECT_EQ(saved.values()[0]->id(), "l9");
    // Every list without an id gave way to the returned record, at the end.
    EXPECT_EQ(userListNames(), QStringList({ "w:Work", "l9:Projects" }));
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0].kind(), ListStoreAction::Case::created);
    EXPECT_EQ(actions()[0].list(), saved.values()[0]);
    // The event travels separately from the save, so it may arrive after the save has completed
    // and has to be waited for.
    EXPECT_TRUE(waitFor([&] { return trackedNames().contains("List Created"); }));

    // An update: the path and body are fixed when the request is built.
    service.expect("PATCH", "/service/v1/me/lists/w").reply(200, R"({"id":"w","name":"Jobs"})");
    const std::shared_ptr<List> work = userList("w");
    work->setName("Jobs");
    // Saving builds the request right here, though it is sent only when the observable is run
    // below. The name set in between, "Later", therefore does not reach the wire.
    const Observable<std::shared_ptr<List>> update = store->save(work);
    work->setName("Later");
    Outcome<std::shared_ptr<List>> updated;
    run(updated, update);
    EXPECT_EQ(listRequests().back(), "PATCH w Jobs");
    // The updated record is removed and the returned one appended, so "w" moves from the first
    // place to the last.
    EXPECT_EQ(userListNames(), QStringList({ "l9:Projects", "w:Jobs" }));
    EXPECT_EQ(actions().back().kind(), ListStoreAction::Case::updated);

    service.expect("DELETE", "/service/v1/me/lists/l9").reply(200, R"({"id":"l9","name":"Projects"})");
    Outcome<std::shared_ptr<List>> deleted;
    run(deleted, store->delete_(userList("l9")));
    EXPECT_EQ(userListNames(), QStringList({ "w:Jobs" }));
    EXPECT_EQ(actions().back().kind(), ListStoreAction::Case::deleted);
    EXPECT_EQ(actions().back().list()->id(), "l9");

    // Not settled: the event is still recorded; nothing is sent.
    auto unsettled = std::make_shared<List>(jsonObject(R"({"name":"Busy","status":"updating"})"));
    Outcome<std::shared_ptr<List>> refused;
    run(refused, store->save(unsettled));
    // The direct save fails with an error for its caller, unlike rename, which completes for a
    // list that is not settled and reports through an action.
    EXPECT_EQ(refused.apiError(), APIError::serverError());
    EXPECT_TRUE(waitFor([&] { return trackedNames().count("List Created") == 2; }));
    // One POST, one PATCH and one DELETE from the steps above; the refused save added none.
    EXPECT_EQ(listRequests().size(), 3);
    ASSERT_TRUE(service.verify());
}

TEST_F(ListStoreTest, ARenameWhileAPassRunsIsQueuedAndSentBeforeTheRestOfTheFirst)
{
    signInWithLists({ "a:A", "b:A/B", "c:C" });
    // The first PATCH is held until the second rename is queued.
    ServiceExpectation held = service.expect("PATCH", "/service/v1/me/lists/a");
    // The reply is prepared but kept back until release(), which keeps the first pass running with
    // its request in flight while the second rename is made.
    held.reply(200, R"({"id":"a","name":"X"})").held();
    service.expect("PATCH", "/service/v1/me/lists/b").reply(200, R"({"id":"b","name":"X/B"})");
    service.expect("PATCH", "/service/v1/me/lists/c").reply(200, R"({"id":"c","name":"Y"})");
    store->rename(userList("a"), "X").subscribeNext([](const std::shared_ptr<List> &) {});
    ASSERT_TRUE(service.waitForRequests(1));
    store->rename(userList("c"), "Y").subscribeNext([](const std::shared_ptr<List> &) {});
    // The two pending requests are those for b and c. The one for a has already left the queue,
    // although its reply is still outstanding.
    ASSERT_TRUE(waitFor([&] { return store->pendingCount() == 2; }));
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), 1); // no second pass started
    held.release();
    ASSERT_TRUE(service.waitForRequests(3));
    ASSERT_TRUE(waitForListStoreIdle());
    // The second rename goes to the front of the queue: c overtakes b, which had been waiting
    // since the first rename.
    EXPECT_EQ(listRequests(), QStringList({ "PATCH a X", "PATCH c Y", "PATCH b X/B" }));
}
