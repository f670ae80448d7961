// The template store over the local service's routes: save and its status
// events, templates made from drafts, sharing, the full passes of the user's
// and the team's engine, history deletions and realtime notices, removal of
// attachments a body no longer shows, and the clean-up of bodies that come
// from the service.
#include "TemplateStoreFixture.h"

#include "Base/Network/API.h"
#include "Base/RealTime/RealTime.h"
#include "SupportingFiles/HtmlDocument.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using namespace std::chrono_literals;

// Runs the template store and its personal and team engines against the service double, and
// compares what is stored, what the service received and which events were logged. Tests that
// begin with existing templates place them locally or on the service, call makeStore and then sync
// both engines. Saves and shares go through run(), which waits for the stream to end. storeLog,
// engineLog and tracked keep event lines, so order and absence can both be checked. completeSpan
// is a placeholder in its finished form, which the clean-up leaves unchanged.
const QString completeSpan = R"(<span class="data-ov-var" contenteditable="false" )"
                             R"(style="background-color: #FECD50;" onclick="selectOvVar(this);">name</span>)";

// A stream that never ends is recorded as a failure but the outcome is still returned, so callers
// check the number of values before they take the first.
template<class T> std::unique_ptr<Outcome<T>> run(const Observable<T> &stream)
{
    auto outcome = std::make_unique<Outcome<T>>();
    outcome->subscribe(stream);
    EXPECT_TRUE(outcome->waitForEnd());
    return outcome;
}

// A null team leaves the key out, which makes the template personal. The updated time matters too:
// it decides the order in lists and must be later than the local copy's in the pass tests.
QJsonObject serviceTemplate(const QString &id, const QString &updated, const char *team = nullptr,
    const QString &body = QStringLiteral("<p>body</p>"))
{
    QJsonObject json { { "id", id }, { "name", "Name " + id }, { "body", body }, { "updated", updated } };
    if (team)
        json.insert("team", team);
    return json;
}

// The fixed date of 1 January 2023 lies before the 2024 dates given to the service's templates, so
// the service's copy counts as newer wherever both exist.
MessageTemplate localTemplate(const QString &id, std::optional<QString> team)
{
    MessageTemplate made("Local " + id, "k", "<p>local</p>", std::nullopt, std::move(team));
    made.id = id;
    made.updatedDate = QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    return made;
}

// Fails one kind of request with an error that is not the service's.
class FailingAPI : public ForwardingAPI {
public:
    // Only POST fails; other methods are passed on. The error is a plain permanent one and no
    // APIError, so it brings no service message that could be shown to the user.
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        if (method == HTTPMethod::post)
            return ImmediateErrorObservable<std::optional<QJsonValue>>(
                Error(ErrorCategory::Permanent, QStringLiteral("disk full")));
        return ForwardingAPI::request(method, url, parameters, queue);
    }
};

// Adds nothing of its own; the store, engines, logs and service routes come from the fixture.
class MessageTemplateStoreTest : public TemplateStoreFixture { };

TEST_F(MessageTemplateStoreTest, SaveReportsSavingTheStoredTemplateAndSaved)
{
    makeStore();
    allowPasses = true;
    // A placeholder with a handler and no style: the clean-up changes the body,
    // so the handler goes to the service no more.
    MessageTemplate made(
        "Greeting", "greet", R"(<p>Hi <span class="data-ov-var" onclick="selectOvVar(this);">first</span></p>)");
    // save() works on its argument: made holds the cleaned body afterwards, as checked below,
    // while the id is read from the emitted template.
    const auto created = run(store->save(made));
    ASSERT_EQ(created->values().size(), 1u) << created->error()->description().toStdString();
    const MessageTemplate returned = created->values().front();
    EXPECT_FALSE(returned.id.isEmpty());
    // The first event comes before there is an id, hence "(new)". The store reports the created
    // template before the save is reported as done.
    EXPECT_EQ(storeLog.all(), QStringList({ "saving (new)", "created " + returned.id, "saved " + returned.id }));
    EXPECT_EQ(tracked.all(), QStringList { "Template Created" });
    // What went to the service has no handler; what the store keeps has it back.
    EXPECT_FALSE(made.body.contains("onclick"));
    EXPECT_TRUE(made.body.contains(R"(contenteditable="false")"));
    EXPECT_FALSE(onService(returned.id)->value("body").toString().contains("onclick"));
    // The handler is put back after the round trip, on exactly one placeholder, and the stored
    // body has the same text as the returned one.
    EXPECT_EQ(HtmlDocument(returned.body).select("span[onclick='selectOvVar(this);']").size(), 1);
    EXPECT_EQ(stored(returned.id)->body, returned.body);

    // Saving again updates, and records no creation.
    storeLog.clear();
    // The copy keeps the id, and that is what turns this save into an update.
    MessageTemplate again = returned;
    again.name = "Renamed";
    const auto updated = run(store->save(again));
    ASSERT_EQ(updated->values().size(), 1u);
    EXPECT_EQ(
        storeLog.all(), QStringList({ "saving " + returned.id, "updated " + returned.id, "saved " + returned.id }));
    // tracked was not cleared, so the single entry is still the one from the first save.
    EXPECT_EQ(tracked.all(), QStringList { "Template Created" });
    EXPECT_EQ(stored(returned.id)->name, "Renamed");
    EXPECT_EQ(onService(returned.id)->value("name"), "Renamed");
}

TEST_F(MessageTemplateStoreTest, AFailedSaveReportsTheTextToShow)
{
    struct Case {
        const char *name;
        bool serviceRefuses;
        QString shown;
    };
    // A refusal shows the service's own description behind the warning sign; a failure without one
    // shows a fixed sentence.
    const Case cases[] = {
        { "the service refuses", true, QString::fromUtf8("\u26A0\uFE0F Name is taken") },
        { "another failure", false, QString::fromUtf8("\u26A0\uFE0F Error saving. Please try again.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeLog.clear();
        // Optional because only the refused request logs a 400. It lives until the end of the pass
        // through the loop, so it covers the whole save.
        std::optional<ExpectLog> refusal;
        if (c.serviceRefuses) {
            service.expect("POST", "/service/v1/templates").reply(400, R"({"description": "Name is taken"})");
            refusal.emplace("orvanta.system", "400");
            makeStore();
        } else {
            makeStore(std::make_shared<FailingAPI>());
        }
        MessageTemplate made("Name", "k", "<p>text</p>");
        const auto outcome = run(store->save(made));
        EXPECT_TRUE(outcome->values().empty());
        ASSERT_TRUE(outcome->error());
        // The stream passes on the error in its own type; only the logged event holds the text
        // meant for the user.
        EXPECT_EQ(outcome->error()->is<APIError>(), c.serviceRefuses);
        EXPECT_EQ(storeLog.all(), QStringList({ "saving (new)", "error (new): " + c.shown }));
        EXPECT_TRUE(storedIds().isEmpty());
        // storeLog is shared by both cases, so queued work of this store is finished before the
        // next case clears the log.
        drain(Queue::Sync);
    }
}

TEST_F(MessageTemplateStoreTest, ADraftBecomesATemplateWithoutItsSignature)
{
    makeStore();
    allowPasses = true;
    Draft draft;
    // An empty subject stays empty on the template; only the name falls back to "(No Subject)".
    draft.subject = "";
    draft.body = R"(<p>See you &amp; thanks</p><div id="osignature"><p>Jo, ACME</p></div>)";
    const auto outcome = run(store->save(draft));
    ASSERT_EQ(outcome->values().size(), 1u);
    const MessageTemplate made = outcome->values().front();
    EXPECT_EQ(made.name, "(No Subject)");
    EXPECT_EQ(made.subject, QString(""));
    EXPECT_FALSE(made.teamId);
    EXPECT_TRUE(made.body.contains("See you"));
    // The element with the id "osignature" goes together with everything inside it.
    EXPECT_FALSE(made.body.contains("ACME"));
    EXPECT_EQ(onService(made.id)->value("subject"), "");

    // Nothing but the signature and blank lines: refused before anything happens.
    storeLog.clear();
    const int requestsBefore = service.requestCount();
    draft.subject = "Subject";
    // Once the signature is taken out, a non-breaking space, a break and white space are left, and
    // these count as no content.
    draft.body = "<div id=\"osignature\">Jo</div><p>&nbsp;</p>\n<br>  ";
    const auto empty = run(store->save(draft));
    ASSERT_TRUE(empty->error());
    const APIError *cause = empty->error()->as<APIError>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->kind(), APIError::Case::edgeCase);
    EXPECT_EQ(cause->message(), "no-content");
    // Not even "saving (new)" is reported, so the check comes before the ordinary save begins.
    EXPECT_TRUE(storeLog.all().isEmpty());
    EXPECT_EQ(service.requestCount(), requestsBefore);
}

TEST_F(MessageTemplateStoreTest, FullPassesRemoveOnlyTheStaleTemplatesOfTheirScope)
{
    // T1 is the user's team and T2 is not. The personal pass finds p-kept and p-new and removes
    // p-stale; the team pass finds t-kept and removes t-stale. other-team lies in neither scope,
    // so its absence from both answers must not delete it.
    storeLocally(localTemplate("p-stale", std::nullopt));
    storeLocally(localTemplate("p-kept", std::nullopt));
    storeLocally(localTemplate("t-stale", QStringLiteral("T1")));
    storeLocally(localTemplate("t-kept", QStringLiteral("T1")));
    storeLocally(localTemplate("other-team", QStringLiteral("T2")));
    putOnService(serviceTemplate("p-kept", "2024-01-01T00:00:02.000Z"));
    putOnService(serviceTemplate("p-new", "2024-01-01T00:00:01.000Z"));
    putOnService(serviceTemplate("t-kept", "2024-01-01T00:00:03.000Z", "T1"));
    makeStore();
    syncBoth();

    const QStringList events = storeLog.all();
    EXPECT_FALSE(events.contains("cleared"));
    EXPECT_TRUE(events.contains("updated p-kept"));
    EXPECT_TRUE(events.contains("created p-new"));
    EXPECT_TRUE(events.contains("updated t-kept"));
    // Exactly two deletions, the personal one first. A template outside the pass's scope would add
    // a line here.
    EXPECT_EQ(events.filter("deleted"), (QStringList { "deleted p-stale", "deleted t-stale" }));
    EXPECT_EQ(storedIds(), (QStringList { "other-team", "p-kept", "p-new", "t-kept" }));
    EXPECT_EQ(stored("t-kept")->teamId, QString("T1"));
    // The local copy was called "Local p-kept", so this name shows that the newer service version
    // replaced it.
    EXPECT_EQ(stored("p-kept")->name, "Name p-kept");
    // The team's pass asked for the team's templates only.
    bool teamListed = false;
    // Collects over all requests: one list request with the team's id is enough.
    for (const HttpRequest &request : service.requests())
        teamListed |= request.path == "/service/v1/templates" && request.queryItem("team") == "T1";
    EXPECT_TRUE(teamListed);

    // A pass that fails removes nothing.
    storeLog.clear();
    service.expect("GET", "/service/v1/templates*").reply(500, R"({"error": "down"})");
    // Set up before the sync, so the 500 is expected by the time it is logged.
    ExpectLog failed("orvanta.system", "500");
    const int requestsBefore = service.requestCount();
    engine->sync(true);
    ASSERT_TRUE(service.waitForRequests(requestsBefore + 1));
    // The request's arrival does not mean that the answer was handled. Waiting for the log line
    // and then draining the queue gives a wrong deletion time to show before the checks.
    ASSERT_TRUE(waitFor([&] { return failed.matched() == 1; }));
    drain(Queue::Sync);
    EXPECT_TRUE(storeLog.all().filter("deleted").isEmpty());
    EXPECT_EQ(storedIds(), (QStringList { "other-team", "p-kept", "p-new", "t-kept" }));
}

TEST_F(MessageTemplateStoreTest, HistoryDeletionsAndRealtimeNoticesReachTheStore)
{
    putOnService(serviceTemplate("a", "2024-01-01T00:00:02.000Z"));
    putOnService(serviceTemplate("b", "2024-01-01T00:00:01.000Z"));
    makeStore();
    syncBoth();
    storeLog.clear();

    // An id with no stored template is passed over without an event, so only "deleted a" appears.
    userHistory.onNext(HistorySyncAction::deleted(HistoryObject::template_, { "a", "unknown" }));
    // The id matches the stored template b, but the kind is draft, so b must stay.
    userHistory.onNext(HistorySyncAction::deleted(HistoryObject::draft, { "b" }));
    drain(Queue::Sync);
    EXPECT_EQ(storeLog.all(), QStringList { "deleted a" });
    EXPECT_EQ(storedIds(), QStringList { "b" });

    // templateUpdated of the user asks the user's engine for a pass, that of
    // team T1 the team's engine, another team's neither.
    Lines notices;
    // Notes each notice as it reaches the client, which lets the test wait for all three before it
    // moves the clock.
    const Disposable listening
        = realtime->subscribeNext([&](const RealTimeEvent &event) { notices.add(event.description()); });
    realtime->connect();
    // Both ends must see the connection before anything is pushed; push() returns 1 below, for
    // this one client.
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return realtime->isConnected(); }));
    // Drops the passes made by syncBoth, so the counts below belong to the notices alone.
    engineLog.clear();
    // Undefined stands for a notice without a team. The expected passes are one personal, one for
    // T1 and none for T2.
    for (const QJsonValue &team : { QJsonValue(QJsonValue::Undefined), QJsonValue("T1"), QJsonValue("T2") }) {
        const int pushed = team.isUndefined()
            ? service.realtime().push("TemplateUpdated")
            : service.realtime().push("TemplateUpdated", QJsonObject { { "team", team } });
        ASSERT_EQ(pushed, 1);
    }
    // All three arrive before the debounce runs out.
    ASSERT_TRUE(waitFor([&] { return notices.all().size() == 3; }));
    drain(Queue::Sync);
    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] {
        return engineLog.count("personal incrementalSync") == 1 && engineLog.count("team incrementalSync") == 1;
    }));
    // The handler writes to the local variable notices, so the subscription ends before that goes
    // away.
    listening.dispose();
}

TEST_F(MessageTemplateStoreTest, AttachmentsTheBodyNoLongerShowsAreRemoved)
{
    // Builds an attachment as the service sends it. The two flags decide which element in the body
    // stands for the file.
    const auto file = [](const char *id, bool cloud, bool isInline) {
        return QJsonObject { { "id", id }, { "filename", QString(id) + ".pdf" }, { "cloud", cloud },
            { "inline", isInline }, { "cloudUrl", QString("https://files.example/") + id } };
    };
    QJsonObject json = serviceTemplate("tpl", "2024-01-01T00:00:02.000Z");
    // a5 is gone from the service already: its 404 counts as removed.
    json.insert("attachments",
        QJsonArray { file("a1", true, false), file("a2", true, false), file("a3", false, true), file("a4", true, true),
            file("a6", false, false) });
    putOnService(json);
    makeStore();
    syncBoth();
    MessageTemplate messageTemplate = *stored("tpl");
    // Added to this copy only, not to the service, so the request to delete it will be answered
    // with 404.
    messageTemplate.attachments.append(Attachment(file("a5", true, false)));

    // Every card and image there: nothing to do.
    const HtmlDocument whole(R"(<div id="data-ov-attachment-id-a1"></div><div id="data-ov-attachment-id-a2"></div>)"
                             R"(<img id="ov-inline-id-a3"><div id="data-ov-attachment-id-a4"></div>)"
                             R"(<img id="ov-inline-id-a4"><div id="data-ov-attachment-id-a5"></div>)");
    const int requestsBefore = service.requestCount();
    // A copy, because the call takes removed attachments out of the template it is given, and the
    // second half needs all six.
    MessageTemplate unchanged = messageTemplate;
    EXPECT_TRUE(store->resolveDeletedAttachments(unchanged, whole).isEmpty());
    EXPECT_EQ(unchanged.attachments.size(), 6);

    storeLog.clear();
    ExpectLog gone("orvanta.system", "404");
    // a1 has its card. a2 appears only as the beginning of a longer id, which is no match. a3 and
    // a5 are missing, and a4 has its card but not its image.
    const HtmlDocument edited(R"(<div id="data-ov-attachment-id-a1"></div><div id="data-ov-attachment-id-a4"></div>)"
                              R"(<p id="data-ov-attachment-id-a2-not"></p>)");
    QStringList deleted;
    for (const Attachment &attachment : store->resolveDeletedAttachments(messageTemplate, edited))
        deleted << attachment.id;
    // Cloud files first, then inline ones; a4 is both and lost its image.
    EXPECT_EQ(deleted, (QStringList { "a2", "a5", "a3", "a4" }));
    QStringList kept;
    for (const Attachment &attachment : messageTemplate.attachments)
        kept << attachment.id;
    // The caller's template is changed at once, without waiting for the service.
    EXPECT_EQ(kept, (QStringList { "a1", "a6" }));

    // One event for each of the four removals, including the one answered with 404.
    ASSERT_TRUE(waitFor([&] { return storeLog.count("updated tpl") == 4; }));
    EXPECT_EQ(service.requestCount(), requestsBefore + 4);
    QStringList removals = requestLines().mid(requestsBefore);
    // Sorted because the check does not depend on the order in which the requests arrive.
    removals.sort();
    EXPECT_EQ(removals,
        (QStringList { "DELETE /service/v1/templates/tpl/attachments/a2",
            "DELETE /service/v1/templates/tpl/attachments/a3", "DELETE /service/v1/templates/tpl/attachments/a4",
            "DELETE /service/v1/templates/tpl/attachments/a5" }));
    QStringList storedFiles;
    const std::optional<MessageTemplate> afterwards = stored("tpl");
    for (const Attachment &attachment : afterwards->attachments)
        storedFiles << attachment.id;
    EXPECT_EQ(storedFiles, (QStringList { "a1", "a6" }));
    EXPECT_EQ(onService("tpl")->value("attachments").toArray().size(), 2);
}

TEST_F(MessageTemplateStoreTest, ATeammatesBodyIsStoredClean)
{
    // Mixes a handler on ordinary text, a placeholder with a foreign handler, a script, a link
    // with a space before its scheme, an image handler and a frame with one finished placeholder.
    const QString hostile = R"x(<p onclick="steal()">Hi <span class="data-ov-var" onclick="steal(this)">name</span>)x"
                            R"x(<script>alert(1)</script><a href=" javascript:alert(1)">link</a>)x"
                            R"x(<img src="https://x.example/i.png" onerror="alert(1)"><iframe src="https://x">)x"
                            R"x(</iframe>)x"
        + completeSpan + "</p>";
    const QString clean = "<p>Dear " + completeSpan + ", thanks &amp; bye</p>";
    putOnService(serviceTemplate("bad", "2024-01-01T00:00:03.000Z", "T1", hostile));
    putOnService(serviceTemplate("clean", "2024-01-01T00:00:02.000Z", "T1", clean));
    makeStore();
    syncBoth();

    const HtmlDocument storedBody(stored("bad")->body);
    EXPECT_TRUE(storedBody.xpath("//script | //iframe | //@onerror").isEmpty());
    EXPECT_TRUE(storedBody.select("a[href*='javascript']").isEmpty());
    // Every handler left is the placeholders' own.
    const QList<HtmlNode> clicks = storedBody.xpath("//@onclick");
    // Two remain: the repaired placeholder and the finished one. The paragraph's handler is gone.
    EXPECT_EQ(clicks.size(), 2);
    for (const HtmlNode &click : clicks)
        EXPECT_EQ(click.text(), "selectOvVar(this);");
    // The first placeholder arrived without contenteditable, so the clean-up must have added it.
    EXPECT_EQ(storedBody.select("span.data-ov-var[contenteditable='false']").size(), 2);
    // A clean body with complete placeholders keeps its exact text.
    EXPECT_EQ(stored("clean")->body, clean);
}

TEST_F(MessageTemplateStoreTest, SharingAsksTheServiceAndPublishesNothing)
{
    // The slash and the question mark must be percent-encoded in the request, giving a%2Fb%3Fc.
    // Unencoded, they would split the path and start a query.
    putOnService(serviceTemplate("a/b?c", "2024-01-01T00:00:02.000Z"));
    makeStore();
    syncBoth();
    storeLog.clear();
    // The emitted template already has the team, while the stored copy stays personal, as the last
    // checks on it show.
    const auto shared = run(store->share(*stored("a/b?c"), "T1"));
    ASSERT_EQ(shared->values().size(), 1u);
    EXPECT_EQ(shared->values().front().teamId, QString("T1"));
    EXPECT_EQ(shared->values().front().id, "a/b?c");
    EXPECT_EQ(requestLines().last(), "POST /service/v1/templates/a%2Fb%3Fc/share");
    EXPECT_EQ(tracked.all(), QStringList { "Template Shared" });
    // Queued work is finished first, so the empty log means that nothing was published and not
    // that it was still pending.
    drain(Queue::Sync);
    EXPECT_TRUE(storeLog.all().isEmpty());
    EXPECT_FALSE(stored("a/b?c")->teamId);

    // fetchAll: newest first, personal and shared.
    storeLocally(localTemplate("older", QStringLiteral("T1")));
    QStringList ids;
    for (const MessageTemplate &messageTemplate : store->fetchAll())
        ids << messageTemplate.id;
    EXPECT_EQ(ids, (QStringList { "a/b?c", "older" }));
}

TEST_F(MessageTemplateStoreTest, WithoutATeamTheTeamEngineAsksForNothing)
{
    // The account has no team, so there is no id the team engine could ask with.
    signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "google"}]})");
    makeStore();
    // The refresh timer, then the application's requests.
    clock.advance(900s);
    allowPasses = true;
    // Full and ordinary requests are both tried on the team engine; the personal sync after them
    // shows that passes do run.
    teamEngine->sync(true);
    teamEngine->sync(false);
    engine->sync(true);
    // At least one, since both the timer and the request may start a personal pass. Its completion
    // marks a point by which team requests could have been seen.
    ASSERT_TRUE(waitFor([&] { return engineLog.count("personal completedFull") >= 1; }));
    drain(Queue::Sync);
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.hasQueryItem("team")) << request.summary().toStdString();
    EXPECT_EQ(engineLog.all().filter("team ").size(), 0);

    // The team becoming known starts one pass, 3 s after the user arrived.
    const std::shared_ptr<User> withTeam
        = signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "google", "team": "T1"}]})");
    // The delay counts from this announcement: nothing at 2 s, the full pass at 2 + 1 = 3 s. The
    // queue is drained before the check at 2 s, so a pass started too early would be noticed.
    Session::instance().announceUserLoaded(withTeam);
    drain(Queue::Sync);
    clock.advance(2s);
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.count("team full"), 0);
    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] { return engineLog.count("team completedFull") == 1; }));
    // The history name contains the team's id, so it is tied to that team.
    EXPECT_EQ(teamEngine->apiHistoryName(), "templates-team-T1");
}

} // namespace
