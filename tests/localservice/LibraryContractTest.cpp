// The library itself against the local service: the demo user signs in,
// reads the user, threads, history and contacts with the library's own
// readers, archives a thread through the mail dispatcher and the commit
// queue, and a second connection of the demo user sees the change as a
// realtime frame and a history record. The thread store's searches and the undo of a send
// reach the service's answers. The demo's signatures, template and web pages
// are read as the composer reads them. The demo's team, its integration and
// its stream reach the library's readers.
#include "LocalServiceFixture.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Commits/ResourceType.h"
#include "Base/Network/API.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/SessionToken.h"
#include "Base/RealTime/RealTime.h"
#include "Base/RealTime/RealTimeFrame.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/InitialAPISyncDependencies.h"
#include "Calendar/CalendarAvailability.h"
#include "Contacts/Contact.h"
#include "Contacts/InitialContactSync.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Drafts/DraftStore.h"
#include "History/History.h"
#include "Integrations/Integration.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/HtmlDocument.h"
#include "Templates/HTMLTemplate.h"
#include "Templates/MessageTemplate.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/RenderType.h"
#include "User/Session/UserStore.h"
#include "User/SignatureFolders.h"
#include "User/Team.h"
#include "User/User.h"

#include "support/IdleDraftStore.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QWebSocket>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Subscribes a heap-held Outcome to the stream and waits for it to end. A timeout or an error is
// recorded with EXPECT, so the test goes on and the caller still gets the outcome, perhaps with no
// values. That is why callers check the size of values() with ASSERT before they take front().
template<class T> std::unique_ptr<Outcome<T>> runLibraryCall(const Observable<T> &stream)
{
    auto outcome = std::make_unique<Outcome<T>>();
    outcome->subscribe(stream);
    EXPECT_TRUE(outcome->waitForEnd());
    EXPECT_EQ(outcome->error(), std::nullopt);
    return outcome;
}

// The state, the service double and the API object are new for each test, while UserStore, Cache,
// MessageStore and APIQueryStore are process-wide instances that the tests share. A test that
// counts what the cache holds has to bear that in mind.
class LibraryContractTest : public testing::Test {
protected:
    void SetUp() override
    {
        Analytics::stopTracking();
        service.exportEnvironment();
        // The service works on the very object the test holds in state, so a test can lock
        // state->mutex and look at what a request has changed.
        service.serveLocalState(state);
    }
    // The user store outlives the test object; without this the demo user would still be signed in
    // when the next test starts.
    void TearDown() override { UserStore::sharedInstance().clear(); }

    // Signs the demo user in through the library and loads the user.
    std::shared_ptr<User> signIn()
    {
        auto token = runLibraryCall(
            UserStore::sharedInstance().login(QStringLiteral("demo@orvanta.invalid"), QStringLiteral("orvanta-demo")));
        EXPECT_EQ(token->values().size(), 1u);
        auto user = runLibraryCall(UserStore::sharedInstance().refresh());
        // The login yields only the token, and the user record comes from the refresh after it. A
        // refresh that emitted nothing gives null here, because front() of an empty vector is
        // undefined; callers assert the pointer first.
        return user->values().empty() ? nullptr : user->values().front();
    }

    // Members are built in this order and destroyed in reverse: the virtual clock is installed
    // before anything that could read the time, and the API object goes before the service and the
    // state it talks to.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    std::shared_ptr<localservice::LocalServiceState> state = seededState();
    ServiceDouble service;
    std::shared_ptr<API> api = API::create();
};

} // namespace

TEST_F(LibraryContractTest, DemoUserReadsItsMailAndContacts)
{
    const std::shared_ptr<User> user = signIn();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email(), "demo@orvanta.invalid");
    QStringList accounts;
    for (const auto &account : user->accounts())
        accounts << account->id() + " " + rawValue(account->type());
    // The service's user record carries a third entry, the alias, which accounts() is expected to
    // leave out; only the two mailboxes appear, in the order of the record.
    EXPECT_EQ(accounts, (QStringList { "google google", "imap imap" }));
    QStringList lists;
    for (const auto &list : user->lists())
        lists << list->name();
    EXPECT_EQ(lists, (QStringList { "Projects", "Projects/2026", "Clients", "Clients/Work" }));

    // A page of a box, then each thread by id, read by the library's thread reader.
    auto page = runLibraryCall(api->requestArray<Thread>(
        HTTPMethod::get, QStringLiteral("v2/threads"), QJsonObject { { "box", "inbox" }, { "account", "imap" } }));
    // requestArray emits the whole page as one value, hence one value holding twenty threads and
    // not twenty values.
    ASSERT_EQ(page->values().size(), 1u);
    const std::vector<Thread> threads = page->values().front();
    ASSERT_EQ(threads.size(), 20u);
    for (const Thread &thread : threads) {
        EXPECT_EQ(thread.box, Box::inbox);
        EXPECT_EQ(thread.accountId, "imap");
        // This must be an ASSERT, since front() on the next line needs a message.
        ASSERT_FALSE(thread.messages.isEmpty());
        EXPECT_FALSE(thread.messages.front().imap.isEmpty());
        auto single
            = runLibraryCall(api->requestObject<Thread>(HTTPMethod::get, "v2/threads/" + API::pathSegment(thread.id)));
        ASSERT_EQ(single->values().size(), 1u);
        // The listing and the single read go through the same reader, so a field that one of the
        // two answers leaves out shows up as a difference between the two copies of the thread.
        EXPECT_EQ(single->values().front().subject, thread.subject);
        EXPECT_EQ(single->values().front().messages.size(), thread.messages.size());
    }

    // The first sync of contacts stores the demo's address book.
    auto engine = InitialAPISync<Contact>::create<InitialContactSync>(InitialAPISyncDependencies::standard());
    engine->sync(false);
    // Both conditions are needed. The engine may report that it is not syncing before its work has
    // begun, and sixty contacts may be stored while it still runs. The count is a lower bound
    // because contacts the library derives are stored beside the sixty personal ones.
    ASSERT_TRUE(waitFor([&] {
        return !engine->isFullSyncing()
            && Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName() }).size() >= 60;
    }));
    // Lets the work still waiting on the contact queue finish, so the fetch below sees a settled
    // cache.
    drain(Queue::Contact);
    // Each personal contact also gets the computed one the library derives.
    // The service keeps each under the key the library computes for it.
    QStringList personal;
    for (const Contact &contact :
        Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName() })) {
        if (contact.type != ContactType::personal)
            continue;
        personal << contact.id;
        // The service and the library must derive the same key from the same contact. If they
        // differed, a contact saved by the library and the one served for it would become two
        // records.
        EXPECT_EQ(contact.id, contact.idHash(ContactType::personal)) << contact.email.toStdString();
        EXPECT_FALSE(contact.givenName.isEmpty());
    }
    // With the derived contacts filtered out the count is exact, unlike the bound used for the
    // wait.
    EXPECT_EQ(personal.size(), 60);
}

TEST_F(LibraryContractTest, TheDemosTeamItsIntegrationAndItsStreamReachTheLibrarysReaders)
{
    const std::shared_ptr<User> user = signIn();
    ASSERT_TRUE(user);
    ASSERT_EQ(user->team(), std::optional(QStringLiteral("team-porthaven")));

    auto teams = runLibraryCall(api->requestArray<Team>(HTTPMethod::get, QStringLiteral("v1/teams")));
    ASSERT_EQ(teams->values().size(), 1u);
    ASSERT_EQ(teams->values().front().size(), 1u);
    const Team team = teams->values().front().front();
    EXPECT_EQ(team.id, "team-porthaven");
    EXPECT_EQ(team.name, "Porthaven Studio");
    // The team record lists the user ids of its admins, and the demo user is among them.
    EXPECT_TRUE(user->isAdmin(team));

    auto integrations
        = runLibraryCall(api->requestArray<Integration>(HTTPMethod::get, QStringLiteral("v1/integrations")));
    ASSERT_EQ(integrations->values().size(), 1u);
    ASSERT_EQ(integrations->values().front().size(), 1u);
    EXPECT_EQ(integrations->values().front().front().type, IntegrationType::salesforce);
    // Ready means the team could connect the integration but has not done so yet; a connected one
    // is reported with another status.
    EXPECT_EQ(integrations->values().front().front().status, IntegrationStatus::ready);

    // The team's stream starts at its seeded record; a team template deleted
    // through the service is its next one.
    const QJsonObject teamQuery { { "team", team.id } };
    auto start = runLibraryCall(api->requestArray<History>(HTTPMethod::get, QStringLiteral("v3/history"), teamQuery));
    ASSERT_EQ(start->values().size(), 1u);
    ASSERT_EQ(start->values().front().size(), 1u);
    const History first = start->values().front().front();
    EXPECT_EQ(first.object, HistoryObject::team);
    runLibraryCall(api->requestEmpty(HTTPMethod::delete_, QStringLiteral("v1/templates/tpl-team-handover")));
    QJsonObject after = teamQuery;
    // The position is exclusive: the answer holds records newer than it. Reading on from the
    // seeded record therefore returns the deletion alone, which is why exactly one record is
    // expected below.
    after.insert("to", first.id);
    auto next = runLibraryCall(api->requestArray<History>(HTTPMethod::get, QStringLiteral("v3/history"), after));
    ASSERT_EQ(next->values().size(), 1u);
    ASSERT_EQ(next->values().front().size(), 1u);
    EXPECT_EQ(next->values().front().front().object, HistoryObject::template_);
    EXPECT_EQ(next->values().front().front().deleted, QStringList { "tpl-team-handover" });
}

TEST_F(LibraryContractTest, AnArchiveReachesAnotherConnectionOfTheUser)
{
    ASSERT_TRUE(signIn());
    // The websocket needs the session token in its address, so the test reads back what the
    // sign-in stored.
    const std::optional<QString> token = SessionToken::read();
    ASSERT_TRUE(token);

    // A second connection of the demo user: its own websocket, its own history reads.
    QWebSocket other;
    QList<QByteArray> received;
    QObject::connect(&other, &QWebSocket::binaryMessageReceived, [&](const QByteArray &frame) { received << frame; });
    bool connected = false;
    // Both handlers are attached before open(), so neither the connection nor an early frame can
    // be missed.
    QObject::connect(&other, &QWebSocket::connected, [&] { connected = true; });
    other.open(RealTime::socketUrl(*token));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    // Without a position the service answers with the newest record only. It is read before the
    // archive, so the later read from this position returns what the archive added and nothing
    // else.
    auto start = runLibraryCall(api->request(HTTPMethod::get, QStringLiteral("v3/history"), std::nullopt));
    const QString position = History(start->values().front()->toArray().first().toObject()).id;
    ASSERT_FALSE(position.isEmpty());

    auto page = runLibraryCall(
        api->requestArray<Thread>(HTTPMethod::get, QStringLiteral("v2/threads"), QJsonObject { { "box", "inbox" } }));
    const Thread thread = page->values().front().front();
    // The dispatcher's commit is applied to a stored thread, so the thread has to be in the cache
    // before the move is made.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { thread }));

    // The archive as the screens make it: the dispatcher's commit, applied to
    // the stored thread and delivered by the commit queue after its gathering wait.
    MailDispatcher dispatcher;
    const std::shared_ptr<ThreadStore> threads = ThreadStore::create(ThreadStore::Dependencies { .api = api,
        .cache = &Cache::sharedInstance(),
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .resolve = {} });
    // The commit store wants its worker and the worker wants the store, so neither can be given
    // the other at creation. The store gets a function that reads this shared cell, which is
    // filled once the worker exists; until then lock() gives null. The cell is weak, so the store
    // does not keep the worker alive.
    auto worker = std::make_shared<std::weak_ptr<CommitSync>>();
    const std::shared_ptr<CommitStore> commits = CommitStore::create(CommitStore::Dependencies {
        .dispatcher = &dispatcher,
        .cache = &Cache::sharedInstance(),
        .stores = { { rawValue(ResourceType::Thread), threads } },
        .validAccountsPredicate = {},
        .worker = [worker] { return worker->lock(); },
        .writesFailing = {},
    });
    const std::shared_ptr<CommitSync> delivery = CommitSync::create(
        CommitSync::Dependencies { .store = commits, .api = api, .hasSignedInUser = [] { return true; } });
    *worker = delivery;
    // The returned commit is kept for its singleQuery(), which finds the stored copy whose status
    // the delivery updates.
    const Commit archive = dispatcher.handleMove(thread, MailBox(MailBox::Kind::archive, thread.accountId));
    // The delivery must be waiting before the clock moves. Time advanced earlier would not count
    // towards a delay that begins later, and the pass would then wait forever on a clock that
    // stands still.
    ASSERT_TRUE(waitFor([&] { return delivery->isRunning(); }));
    clock.advance(CommitSync::passDelay);
    // The status is read from the cache and not from the local copy, which keeps the value it had
    // when the commit was made.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Commit> settled = Cache::sharedInstance().fetchSingle<Commit>(archive.singleQuery());
        return settled && settled->status == CommitStatus::Complete;
    }));
    {
        // The block releases the mutex before the test waits for the service again, as the service
        // needs the same state to answer.
        std::lock_guard lock(state->mutex);
        EXPECT_EQ(
            state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->threads.at(thread.id).value("box").toString(),
            QStringLiteral("archive"));
    }

    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    // From here on the test plays the second connection: it learns of the change from the frame
    // and then fetches the record itself.
    const std::optional<RealTimeEvent> event = RealTimeFrame::decode(received.front());
    ASSERT_TRUE(event);
    ASSERT_EQ(event->kind(), RealTimeEvent::Case::historyUpdated);
    ASSERT_TRUE(event->historyId());

    auto records = runLibraryCall(
        api->request(HTTPMethod::get, QStringLiteral("v3/history"), QJsonObject { { "to", position } }));
    const QJsonArray history = records->values().front()->toArray();
    ASSERT_EQ(history.size(), 1);
    const History record(history.first().toObject());
    // The frame carries the history id as a number and the record carries it as text, so one side
    // is converted. Equal ids show that the frame points at the record a client finds when it
    // reads on.
    EXPECT_EQ(record.id, QString::number(*event->historyId()));
    EXPECT_EQ(record.object, HistoryObject::thread);
    EXPECT_EQ(record.updated, QStringList { thread.id });
    ASSERT_EQ(record.threads.size(), 1);
    EXPECT_EQ(record.threads.front().box, Box::archive);
    // The socket is closed and the delivery, the commit store and the thread store are disposed
    // while the objects they were given still exist. The drain then lets queued commit work end
    // before the locals go out of scope.
    other.close();
    delivery->dispose();
    commits->dispose();
    threads->dispose();
    drain(Queue::Commit);
}

TEST_F(LibraryContractTest, SearchesAndTheUndoOfASendReachTheService)
{
    ASSERT_TRUE(signIn());
    const std::optional<QString> token = SessionToken::read();
    ASSERT_TRUE(token);
    // The thread store below receives the draft store as a plain pointer, so this shared pointer
    // has to live as long as the thread store is used.
    const std::shared_ptr<DraftStore> draftStore = idleDraftStore();
    DraftStore &drafts = *draftStore;
    const std::shared_ptr<ThreadStore> threads = ThreadStore::create(ThreadStore::Dependencies { .api = api,
        .cache = &Cache::sharedInstance(),
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .drafts = &drafts,
        .resolve = {} });

    // A plain search answers with the matching threads, which are stored.
    auto found = runLibraryCall(threads->search(QStringLiteral("meeting"), std::nullopt));
    ASSERT_EQ(found->values().size(), 1u);
    const std::vector<Thread> matches = found->values().front();
    ASSERT_FALSE(matches.empty());
    for (const Thread &thread : matches) {
        // A thread in spam must not come up in a plain search even when its text matches.
        EXPECT_NE(thread.box, Box::spam);
        // The library marks each result with the query that found it, and then the thread must be
        // found in the store by its id.
        EXPECT_EQ(thread.lastQuery, QStringLiteral("meeting"));
        EXPECT_TRUE(threads->fetchThread(thread.id).has_value());
    }

    // A realtime search answers with a tag; its threads come as frames under it.
    QWebSocket socket;
    QList<QByteArray> received;
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray &frame) { received << frame; });
    bool connected = false;
    QObject::connect(&socket, &QWebSocket::connected, [&] { connected = true; });
    socket.open(RealTime::socketUrl(*token));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    auto started = runLibraryCall(threads->realTimeSearch(QStringLiteral("meeting"), std::nullopt));
    ASSERT_EQ(started->values().size(), 1u);
    const QString tag = started->values().front().tag;
    EXPECT_FALSE(tag.isEmpty());
    // The plain search for the same word gives the number of frames to wait for. At least that
    // many is enough, because frames of another kind may arrive on the same socket.
    ASSERT_TRUE(waitFor([&] { return received.size() >= qsizetype(matches.size()); }));
    const std::optional<RealTimeEvent> result = RealTimeFrame::decode(received.front());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->kind(), RealTimeEvent::Case::searchResult);
    // The tag ties a frame to the search that asked for it; a client with two searches open tells
    // their results apart by it.
    EXPECT_EQ(result->searchResultValue().value("tag").toString(), tag);
    EXPECT_TRUE(result->searchResultValue().value("thread").isObject());
    socket.close();

    // The undo of a send: the service answers with the draft.
    auto listed = runLibraryCall(api->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
    const QJsonValue firstDraft = listed->values().front()->toArray().first();
    const QString draftId = firstDraft.toObject().value("id").toString();
    // Reading a missing key from a QJsonValue gives an empty string and no error, so an empty
    // draft list would first be noticed here.
    ASSERT_FALSE(draftId.isEmpty());
    std::optional<DraftStoreAction> undone;
    // Subscribed before undoSend() so that the action cannot be emitted unseen. Events that carry
    // no action are passed over.
    const Disposable events = drafts.subscribe([&](const DraftStore::StoreAction &action) {
        if (action.action())
            undone = *action.action();
    });
    Message message;
    // undoSend() takes the sent message and not the draft. The id built here is the one a sent
    // draft's message bears, from which the draft can be found again.
    message.id = sentDraftMessageId(draftId);
    threads->undoSend(message);
    ASSERT_TRUE(waitFor([&] { return undone.has_value(); }));
    EXPECT_EQ(undone->kind(), DraftStoreAction::Case::undoSend);
    EXPECT_EQ(undone->draft()->id, draftId);
    // The handler writes to a local variable, so the subscription ends before that variable does.
    events.dispose();
    threads->dispose();
}

// What the composer takes from the demo: a signature on both mailboxes, the
// IMAP-style one's picture downloaded where the client signature points,
// automatic Bcc on the Gmail-style one, a template with placeholders in
// subject and body, and a web page that fills a link preview offline.
TEST_F(LibraryContractTest, TheDemosSignaturesTemplateAndPagesReachTheComposersReaders)
{
    const std::shared_ptr<User> user = signIn();
    ASSERT_TRUE(user);
    const std::shared_ptr<Account> google = user->accountForId(QStringLiteral("google"));
    const std::shared_ptr<Account> imap = user->accountForId(QStringLiteral("imap"));
    // Both pointers are dereferenced from here on, so a missing mailbox has to end the test.
    ASSERT_TRUE(google && imap);
    EXPECT_EQ(google->autoBcc(), "dana.records@orvanta-demo.invalid");
    // Automatic Bcc that is off reads as no value and not as an empty address.
    EXPECT_EQ(imap->autoBcc(), std::nullopt);
    EXPECT_TRUE(
        google->signature(QStringLiteral("d1"), RenderType::client).value_or(QString()).contains("Product lead"));
    EXPECT_TRUE(google->signatureImages().isEmpty());

    ASSERT_EQ(imap->signatureImages().size(), 1);
    const SignatureImage picture = imap->signatureImages().first();
    const std::optional<QString> folder = signaturesDirectory(QStringLiteral("imap"));
    ASSERT_TRUE(folder);
    // Joined without a separator, so the folder must already end in one; the comparison with
    // expectedFilePath() below would show it if it did not.
    const QString file = *folder + picture.id;
    EXPECT_EQ(picture.expectedFilePath(), file);
    const QString shown = imap->signature(QStringLiteral("d1"), RenderType::client).value_or(QString());
    // The stored signature names its picture by a service address, while the one rendered for the
    // client has to point at the local file, or the picture would not show offline.
    EXPECT_TRUE(shown.contains("src=\"" + file + "\"")) << shown.toStdString();
    // Signing in downloads it.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(file); }));
    QFile downloaded(file);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    const QByteArray bytes = downloaded.readAll();
    // These four bytes open each PNG file. The hex escape ends at the letter P, which is not a hex
    // digit. Together with the length below this tells a full picture from an error page saved
    // under its name.
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(bytes.size(), picture.length);

    auto templates
        = runLibraryCall(api->requestArray<MessageTemplate>(HTTPMethod::get, QStringLiteral("v1/templates")));
    ASSERT_EQ(templates->values().size(), 1u);
    std::optional<MessageTemplate> update;
    const std::vector<MessageTemplate> listed = templates->values().front();
    for (const MessageTemplate &stored : listed) {
        if (stored.id == QLatin1String("tpl-update"))
            update = stored;
    }
    ASSERT_TRUE(update);
    const QString subject = update->subject.value_or(QString());
    // indexOf() gives -1 for text it does not find, so a subject with no placeholder compares -1
    // with -1 and fails here.
    EXPECT_LT(subject.indexOf("{{"), subject.indexOf("}}"));
    const std::optional<HtmlDocument> body = HtmlDocument::parse(update->body);
    ASSERT_TRUE(body);
    QStringList placeholders;
    // Placeholders in the body are elements of this class, not brace pairs as in the subject, so
    // the body has to be parsed to find them.
    for (const HtmlNode &placeholder : body->select(QStringLiteral(".data-ov-var")))
        placeholders << placeholder.text();
    EXPECT_EQ(placeholders, (QStringList { "first_name", "status" }));

    const QString address = service.url(QStringLiteral("/service/demo/pages/harbour-walk")).toString();
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(address);
    // The call fills the card in place; its emitted value only says that the page has been read.
    // The fields are checked on the card itself.
    auto fetched = runLibraryCall(card->parseUrl(address));
    EXPECT_EQ(fetched->values().size(), 1u);
    EXPECT_EQ(card->title, "The Harbour Walk reopens on Saturday");
    EXPECT_TRUE(card->description && card->description->startsWith("After a winter of repairs"));
    EXPECT_EQ(card->imageUrl, service.url(QStringLiteral("/service/demo/pages/harbour-walk.png")).toString());
    // With no site name of its own to show, the card gives the host of the address, without the
    // port.
    EXPECT_EQ(card->siteName, "127.0.0.1");
    const QString html = card->toHtml();
    EXPECT_TRUE(html.contains("The Harbour Walk reopens on Saturday")) << html.toStdString();
    EXPECT_TRUE(html.contains("<img src=\"" + *card->imageUrl + "\"")) << html.toStdString();
    // The picture the card shows is there too.
    auto image = runLibraryCall(
        api->requestData(HTTPMethod::get, QStringLiteral("demo/pages/harbour-walk.png"), std::nullopt));
    ASSERT_EQ(image->values().size(), 1u);
    EXPECT_TRUE(image->values().front().value_or(QByteArray()).startsWith("\x89PNG"));
}

// The close and plain-link buttons the composer's scripts put on a draft's
// rich blocks are pictures at the service: every address the three scripts
// write answers with a PNG.
TEST_F(LibraryContractTest, TheComposersBlockButtonsAreServedAtTheAddressesItsScriptsWrite)
{
    ASSERT_TRUE(signIn());
    const QString base = serviceBaseUrl(ServiceBase::Service);
    QStringList paths;
    // The preview script joins a folder and a file name, the other two name
    // the picture whole.
    const QString previews = HTMLTemplate::closeButtonsJSString();
    const QRegularExpression named(QStringLiteral(R"(images \+ "([a-z]+@3x\.png))"));
    for (auto match = named.globalMatch(previews); match.hasNext();)
        paths << QStringLiteral("v1/img/link-preview/") + match.next().captured(1);
    // The base is escaped because its dots would otherwise match any character. It stays outside
    // the capture, so the result is a path that requestData() can take.
    const QRegularExpression whole(
        QRegularExpression::escape(base) + QStringLiteral(R"((v1/img/[a-z-]+/[a-z]+@3x\.png))"));
    for (const QString &script :
        { DraftCalendarInvite::closeButtonsJSString(), CalendarAvailability::closeButtonsJSString() }) {
        for (auto match = whole.globalMatch(script); match.hasNext();)
            paths << match.next().captured(1);
    }
    // The loop above supplied the link-preview folder itself; this checks that the script's own
    // folder is that one.
    EXPECT_TRUE(previews.contains(base + QStringLiteral("v1/img/link-preview/"))) << previews.toStdString();
    // The list keeps the order of the scripts and its repeats: two from the preview script, one
    // from the invitation, and one from the availability block, which reuses the preview's close
    // picture.
    EXPECT_EQ(paths,
        (QStringList { "v1/img/link-preview/link@3x.png", "v1/img/link-preview/close@3x.png",
            "v1/img/calendar-invite/close@3x.png", "v1/img/link-preview/close@3x.png" }));
    for (const QString &path : paths) {
        auto image = runLibraryCall(api->requestData(HTTPMethod::get, path, std::nullopt));
        ASSERT_EQ(image->values().size(), 1u) << path.toStdString();
        EXPECT_TRUE(image->values().front().value_or(QByteArray()).startsWith("\x89PNG")) << path.toStdString();
    }
}
