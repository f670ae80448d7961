// Invitations through the calendar store, against the service double's
// Google Calendar base and a real store file: whether the user organizes the
// event; finding it in the local calendars, the cache of invitation events
// and Google Calendar (asked for a Google mailbox alone); replies that
// change the self attendee, refresh the cache and archive the thread, and
// those that fail or change nothing.
#include "support/DispatchedCommits.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"

#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/InvitationFile.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "User/User.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// One Google and one IMAP mailbox, with different addresses. The tests use "x9" for an account
// that is in neither entry.
const char *const invitationUser = R"({"id": "u1", "accounts": [
    {"id": "g1", "type": "google", "email": "me@example.test"},
    {"id": "i1", "type": "imap", "email": "me@imap.test"}]})";

// The local calendars: the events of one UID as the test lays them out.
class InvitationBackend : public CalendarBackend {
public:
    bool grants = true;
    // Counts access requests, so the tests can show that the store asks once and remembers the
    // answer.
    std::atomic<int> asked { 0 };
    std::vector<CalendarItem> items;

    void requestAccess(std::function<void(bool)> completion) override
    {
        ++asked;
        // Answers inside the call, so access is settled before requestAccess() returns.
        completion(grants);
    }
    std::vector<LocalCalendar> calendars() override { return {}; }
    std::vector<CalendarItem> events(
        const QDateTime &, const QDateTime &, const std::optional<std::vector<LocalCalendar>> &) override
    {
        return {};
    }
    // Matches the UID exactly and may return several items or none. It is the one query here that
    // yields anything: the calendar list and the range query stay empty.
    std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &uid) override
    {
        std::vector<CalendarItem> found;
        for (const CalendarItem &item : items) {
            if (item.uid == uid)
                found.push_back(item);
        }
        return found;
    }
};

// The attendee marked as self has, by default, the address of mailbox "g1" in other letter case,
// so finding the user in it takes a comparison that ignores case. Pass another selfAddress for an
// event that is someone else's.
CalendarItem invitationItem(const QString &uid, const char *title, const std::optional<QDateTime> &lastModified,
    const char *selfAddress = "mailto:Me@Example.test")
{
    CalendarItem item;
    item.uid = uid;
    item.title = QString::fromLatin1(title);
    item.start = utc(2026, 3, 2, 14, 0, 0);
    item.end = utc(2026, 3, 2, 15, 0, 0);
    item.lastModified = lastModified;
    item.attendees = { { QStringLiteral("Ana"), false, QUrl(QStringLiteral("mailto:ana@example.test")) },
        { QStringLiteral("Me"), true, QUrl(QString::fromLatin1(selfAddress)) } };
    return item;
}

// Holds no attendees and no modification date. A test that needs the user's answer in the resource
// adds the attendees itself.
QJsonObject googleResource(const char *id, const char *uid, const char *summary)
{
    return QJsonObject { { "id", id }, { "iCalUID", uid }, { "summary", summary },
        { "start", QJsonObject { { "dateTime", "2026-03-02T14:00:00Z" } } },
        { "end", QJsonObject { { "dateTime", "2026-03-02T15:00:00Z" } } } };
}

// False also when there is no error at all, so EXPECT_TRUE on it checks both that the stream
// failed and how.
bool isClientError(const std::optional<Error> &error)
{
    const APIError *failure = error ? error->as<APIError>() : nullptr;
    return failure && *failure == APIError::clientError();
}

class CalendarInvitationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the configuration and the API client are made, so that both are built with
        // the double's environment in place.
        service.exportEnvironment();
        configuration = TestCoreConfiguration::configure();
        // Allowed and not expected: analytics posts may come or stay away without failing a test,
        // and calendarRequests() leaves them out.
        service.allow("POST", "/service/v1/analytics/track");
        Session::instance().setCurrentUser(std::make_shared<User>(jsonObject(invitationUser)));
        store = std::make_unique<CalendarStore>(CalendarStoreDependencies { .api = API::create(),
            .backend = backend,
            .places = nullptr,
            .keyValues = &keyValues,
            .fetchToken = [this](const QString &accountId) -> Observable<QString> {
                // Counted before the failure check, so a refused token counts as well. The flag is
                // read at each call through the captured this, which lets a test turn failure on
                // after the store is built. A token carries its account's id, so "Bearer token-g1"
                // in a request shows whose token was used.
                ++tokensFetched;
                if (tokenFails)
                    return ImmediateErrorObservable<QString>(APIError::reauthenticate());
                return SingleEmitObservable(QStringLiteral("token-") + accountId);
            } });
    }
    void TearDown() override
    {
        // Lets analytics settle while the user is still signed in and the service double still
        // exists.
        EXPECT_TRUE(waitForAnalyticsIdle());
        Session::instance().setCurrentUser(nullptr);
    }

    // A ".ics" of the message "m1" of thread "t1", written where the
    // attachment's file is expected.
    Attachment invitation(const QByteArray &text, const char *accountId = "g1")
    {
        Attachment file;
        file.id = QStringLiteral("a1");
        file.name = QStringLiteral("invite.ics");
        file.fileType = QStringLiteral("text/calendar");
        file.accountId = QString::fromLatin1(accountId);
        file.threadId = QStringLiteral("t1");
        file.messageId = QStringLiteral("m1");
        // The path is worked out from the attachment, so the fields are set first. Changing
        // messageId afterwards makes the attachment name a different file, which the link test
        // relies on.
        const QString path = file.expectedFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // Each attachment made here has the same ids within an account, so successive calls write
        // the same file, and truncation keeps a longer earlier text from showing through. EXPECT
        // is used because ASSERT cannot be used in a function that returns a value. The file is
        // closed, and so flushed, when the function returns.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        return file;
    }
    // The organizer's display name stays Ana whatever address is passed, so a test that varies the
    // organizer varies the address alone.
    static QByteArray request(const char *uid, const char *organizer = "mailto:ana@example.test")
    {
        return QByteArray("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:") + uid
            + "\r\nORGANIZER;CN=Ana:" + organizer + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    // Reads the record under the same key the store uses, made from mailbox and UID; nullopt means
    // that nothing was cached for that pair.
    std::optional<CalendarEvent> cached(const char *accountId, const char *uid)
    {
        return keyValues.get<CalendarEvent>(CalendarStore::eventKey(accountId, uid));
    }
    // Takes the event by value, so setting the account leaves the caller's copy alone. Set the uid
    // first, because the key is built from it.
    void cache(const char *accountId, CalendarEvent event)
    {
        event.accountId = QString::fromLatin1(accountId);
        keyValues.save(CalendarStore::eventKey(accountId, event.uid), event);
    }
    // Keeps the order in which the requests arrived, so a test can tell the lookup at index 0 from
    // the PATCH at index 1.
    std::vector<HttpRequest> calendarRequests() const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path.startsWith("/google/calendar/"))
                found.push_back(request);
        }
        return found;
    }
    // The GET of events by UID, answering body for the mailbox's token.
    ServiceExpectation lookup(const char *uid, const QJsonValue &body, int status = 200)
    {
        // The UID goes into the query as it is, so use UIDs that need no escaping.
        return service.expect("GET", QStringLiteral("/google/calendar/v3/calendars/primary/events?iCalUID=%1").arg(uid))
            .reply(status, body);
    }

    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    KeyValueStore keyValues { Cache::sharedInstance() };
    std::shared_ptr<InvitationBackend> backend = std::make_shared<InvitationBackend>();
    std::atomic<int> tokensFetched { 0 };
    bool tokenFails = false;
    // Declared last and so destroyed first: the store holds a pointer to keyValues, and its token
    // callback uses the fixture's members.
    std::unique_ptr<CalendarStore> store;
};

} // namespace

// The question is settled from the file and the user's mailboxes alone, which the empty request
// list at the end confirms.
TEST_F(CalendarInvitationTest, TheOrganizerIsTheReplysAddresseeOrTheMailboxItself)
{
    // The organizer's address is compared, ignoring case, with the mailbox the attachment belongs
    // to and not with all of the user's. So "o4", organized by the address of "g1", gives false
    // when it arrived at "i1". A reply gives true although Ana is its organizer, since replies are
    // sent to the organizer. The binary text has a zero byte inside, so its length is given: 3
    // bytes and 32 characters make 35.
    const struct {
        const char *what;
        QByteArray text;
        const char *accountId;
        bool organizer;
    } cases[] = {
        { "another's request", request("o1"), "g1", false },
        { "the mailbox organizes, in other case", request("o2", "MAILTO:ME@example.TEST"), "g1", true },
        { "a reply", "METHOD:Reply\r\nORGANIZER:mailto:ana@example.test\r\nUID:o3\r\n", "g1", true },
        { "another mailbox of the user's", request("o4", "mailto:me@example.test"), "i1", false },
        { "a mailbox not the user's", request("o5", "mailto:me@example.test"), "x9", false },
        { "binary", QByteArray("\xff\xfe\x00ORGANIZER:mailto:me@example.test", 35), "g1", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store->isOrganizer(invitation(c.text, c.accountId)), c.organizer);
    }
    Attachment unwritten = invitation(request("o6", "mailto:me@example.test"));
    // The attachment still names its path, but nothing is there: a missing file gives false and no
    // failure.
    QFile::remove(unwritten.expectedFilePath());
    EXPECT_FALSE(store->isOrganizer(unwritten));
    EXPECT_TRUE(calendarRequests().empty());
}

// A symbolic link planted at the invitation's file, or in place of its
// message's folder, is not followed: what it points at is no invitation of
// the message's, and is left as it was.
TEST_F(CalendarInvitationTest, AnInvitationReachedThroughALinkIsNotRead)
{
    const QByteArray theirs = request("o-link", "mailto:me@example.test");
    // Following the link would show. The planted text names the mailbox itself as organizer, so
    // isOrganizer() would be true, and its UID has a local event, so parseAttachment() would find
    // one.
    backend->items = { invitationItem(QStringLiteral("o-link"), "Theirs", std::nullopt) };
    const struct {
        const char *what;
        bool atFolder;
    } cases[] = {
        { "a link at the file", false },
        { "a link in place of the message's folder", true },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Attachment file = invitation(request("own"));
        // The file just written belongs to "m1". Under a new message id the expected path does not
        // exist yet, which QFile::link() needs, since it does not replace an existing file.
        file.messageId = QStringLiteral("m-link-%1").arg(++number);
        const QString path = file.expectedFilePath();
        const QString outside = QDir::homePath() + QStringLiteral("/outside/%1").arg(number);
        ASSERT_TRUE(QDir().mkpath(outside));
        {
            // The inner block closes the file, so the text is on disk before the store looks.
            QFile out(outside + QLatin1Char('/') + QFileInfo(path).fileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(theirs);
        }
        const QString folder = QFileInfo(path).absolutePath();
        const QString link = c.atFolder ? folder : path;
        // Makes only the folder above the link. For the file case that is the message's own
        // folder; for the folder case it is the one above, as the message's folder must not exist
        // before the link takes its place.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(c.atFolder ? outside : outside + QLatin1Char('/') + QFileInfo(path).fileName(), link));
        // Set up before the calls that log. The expected text is the path of the link and not of
        // its target, so in the folder case it is the folder.
        ExpectLog refused(QStringLiteral("orvanta.system"), link);

        EXPECT_FALSE(store->isOrganizer(file));
        const auto parsed = store->parseAttachment(file).blockingWait();
        // A refused file is no failure of the stream: it delivers one value, and that value is
        // empty.
        ASSERT_EQ(parsed.values.size(), 1u);
        EXPECT_FALSE(parsed.values.at(0));
        QFile kept(outside + QLatin1Char('/') + QFileInfo(path).fileName());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), theirs);
    }
    EXPECT_TRUE(calendarRequests().empty());
}

// The cached copy wins only when both sides have a date and its own is strictly later: cached on 2
// February beats local on 1 February. With equal dates, or either date missing, the local event is
// taken.
TEST_F(CalendarInvitationTest, LocalAndCachedEventsBeforeGoogle)
{
    const QDateTime earlier = utc(2026, 2, 1, 9, 0, 0);
    const QDateTime later = utc(2026, 2, 2, 9, 0, 0);
    CalendarEvent stored;
    stored.name = QStringLiteral("cached copy");
    const struct {
        const char *what;
        bool hasLocal;
        std::optional<QDateTime> localAt;
        bool hasCache;
        std::optional<QDateTime> cachedAt;
        const char *name;
    } cases[] = {
        { "cached later than local", true, earlier, true, later, "cached copy" },
        { "equal dates", true, earlier, true, earlier, "local event" },
        { "the cache without a date", true, earlier, true, std::nullopt, "local event" },
        { "the local event without a date", true, std::nullopt, true, later, "local event" },
        { "local alone", true, earlier, false, std::nullopt, "local event" },
        { "cache alone", false, std::nullopt, true, later, "cached copy" },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new UID for each row, because cached records outlive the row that wrote them; the row
        // without a cached copy depends on finding none.
        const QString uid = QStringLiteral("local-%1").arg(number++);
        backend->items.clear();
        if (c.hasLocal)
            backend->items.push_back(invitationItem(uid, "local event", c.localAt));
        if (c.hasCache) {
            CalendarEvent copy = stored;
            copy.uid = uid;
            copy.lastModified = c.cachedAt;
            cache("g1", copy);
        }
        const auto result = store->parseAttachment(invitation(request(uid.toLatin1()))).blockingWait();
        ASSERT_TRUE(result.completed);
        ASSERT_EQ(result.values.size(), 1u);
        ASSERT_TRUE(result.values[0]);
        EXPECT_EQ(result.values[0]->name, c.name);
        EXPECT_EQ(result.values[0]->uid, uid);
        // Neither the local item nor the cached copy was given a thread, so this one comes from
        // the attachment.
        EXPECT_EQ(result.values[0]->threadId, "t1");
    }
    // A local event of another mailbox's attendee is not the user's.
    backend->items = { invitationItem("other", "someone else's", earlier, "mailto:you@example.test") };
    cache("g1", [] {
        CalendarEvent copy;
        copy.uid = QStringLiteral("other");
        copy.name = QStringLiteral("cached copy");
        return copy;
    }());
    EXPECT_EQ(store->parseAttachment(invitation(request("other"))).blockingWait().values.at(0)->name, "cached copy");
    // Seven files were parsed, six rows and the one above, on a single access request.
    EXPECT_EQ(backend->asked, 1);
    EXPECT_TRUE(calendarRequests().empty());
    EXPECT_EQ(tokensFetched, 0);
}

TEST_F(CalendarInvitationTest, GoogleIsAskedForTheGoogleMailboxAlone)
{
    // Google is reached only because the backend has no item and the cache no record for this UID.
    lookup("remote-1", QJsonObject { { "items", QJsonArray { googleResource("gid-1", "remote-1", "At Google") } } });
    const auto found = store->parseAttachment(invitation(request("remote-1"))).blockingWait();
    ASSERT_TRUE(found.completed);
    ASSERT_TRUE(found.values.at(0));
    EXPECT_EQ(found.values[0]->name, "At Google");
    EXPECT_EQ(found.values[0]->apiId, "gid-1");
    EXPECT_EQ(found.values[0]->threadId, "t1");
    ASSERT_EQ(calendarRequests().size(), 1u);
    EXPECT_EQ(calendarRequests()[0].header("Authorization"), "Bearer token-g1");
    EXPECT_EQ(calendarRequests()[0].queryItem("iCalUID"), "remote-1");
    // Cached under the mailbox and the UID, so the next look needs no request.
    ASSERT_TRUE(cached("g1", "remote-1"));
    EXPECT_EQ(cached("g1", "remote-1")->name, "At Google");
    // Served from the record the first look left.
    EXPECT_EQ(store->parseAttachment(invitation(request("remote-1"))).blockingWait().values.at(0)->name, "At Google");

    // The IMAP mailbox's token goes nowhere: no event.
    const auto imap = store->parseAttachment(invitation(request("remote-2"), "i1")).blockingWait();
    // An IMAP mailbox ends in an empty value and not in an error, unlike respond(), which refuses
    // such a mailbox.
    ASSERT_TRUE(imap.completed);
    EXPECT_FALSE(imap.values.at(0));
    EXPECT_EQ(calendarRequests().size(), 1u);
    // The one token belongs to the first lookup; neither the cached look nor the IMAP mailbox
    // asked for another.
    EXPECT_EQ(tokensFetched, 1);
}

TEST_F(CalendarInvitationTest, WhatGivesNoEventAndWhatFails)
{
    // Answers that hold no event: none, and nothing cached.
    const struct {
        // All four rows answer 200, so only the body is at fault: an empty list, items that are no
        // list, an event in a bare array without "items", and no value at all. Each means that no
        // event was found, and the stream still completes.
        const char *uid;
        int status;
        QJsonValue body;
    } empty[] = {
        { "e1", 200, QJsonObject { { "items", QJsonArray() } } },
        { "e2", 200, QJsonObject { { "items", "not a list" } } },
        { "e3", 200, QJsonArray { googleResource("g", "e3", "x") } },
        { "e4", 200, QJsonValue() },
    };
    for (const auto &c : empty) {
        SCOPED_TRACE(c.uid);
        lookup(c.uid, c.body, c.status);
        const auto result = store->parseAttachment(invitation(request(c.uid))).blockingWait();
        ASSERT_TRUE(result.completed);
        EXPECT_FALSE(result.values.at(0));
        // An empty answer leaves no record that a later look could mistake for an event.
        EXPECT_FALSE(cached("g1", c.uid));
    }
    // Files with no UID to look for: none, and no request.
    const int before = int(calendarRequests().size());
    // The third text has a UID of 1001 characters, which counts as none, and the last is one byte
    // over the limit for an invitation file. The request count is compared with the one before, as
    // the rows above already made theirs.
    for (const QByteArray &text :
        { QByteArray("BEGIN:VEVENT\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"), QByteArray("\xff\xfe\x00U\x00I\x00D\x00", 9),
            "UID:" + QByteArray(1001, 'u') + "\r\n", QByteArray(InvitationFile::maxBytes + 1, 'x') }) {
        const auto result = store->parseAttachment(invitation(text)).blockingWait();
        ASSERT_TRUE(result.completed);
        EXPECT_FALSE(result.values.at(0));
    }
    EXPECT_EQ(int(calendarRequests().size()), before);

    // A refused lookup and a token that cannot be had fail the stream.
    {
        // Each expected log line lives in its own block, so it is tied to the one failing lookup
        // made there.
        ExpectLog refused("", "401");
        lookup("f1", QJsonObject { { "error", "invalid token" } }, 401);
        EXPECT_TRUE(store->parseAttachment(invitation(request("f1"))).blockingWait().error);
    }
    {
        ExpectLog failed("", "500");
        lookup("f2", QJsonValue(), 500);
        EXPECT_TRUE(store->parseAttachment(invitation(request("f2"))).blockingWait().error);
    }
    // No lookup is set up for "f3": the token is fetched before the request, so its failure keeps
    // anything from being sent.
    tokenFails = true;
    EXPECT_TRUE(store->parseAttachment(invitation(request("f3"))).blockingWait().error);

    // A mailbox that is not the signed-in user's fails at the call.
    const auto stranger = store->parseAttachment(invitation(request("f4"), "x9")).blockingWait();
    ASSERT_TRUE(stranger.error);
    EXPECT_TRUE(isClientError(stranger.error));
}

// The call that meets the refusal fails with it, even though a cached copy would have answered. A
// later call does not ask again and goes on to that copy. Range queries differ: after a refusal
// they go on failing.
TEST_F(CalendarInvitationTest, TheFirstRefusalOfAccessFailsALaterCallRunsOn)
{
    backend->grants = false;
    CalendarEvent copy;
    copy.uid = QStringLiteral("denied-1");
    copy.name = QStringLiteral("cached copy");
    cache("g1", copy);
    const auto first = store->parseAttachment(invitation(request("denied-1"))).blockingWait();
    ASSERT_TRUE(first.error);
    EXPECT_TRUE(first.error->is<AccessError>());
    const auto later = store->parseAttachment(invitation(request("denied-1"))).blockingWait();
    ASSERT_TRUE(later.completed);
    EXPECT_EQ(later.values.at(0)->name, "cached copy");
    EXPECT_EQ(backend->asked, 1);
}

TEST_F(CalendarInvitationTest, AReplyChangesTheSelfAttendeeCachesAndArchives)
{
    // The thread has to be in the thread store before the reply, or there would be nothing to
    // archive.
    Thread thread(jsonObject(R"({"id": "t1", "account": "g1", "box": "inbox"})"));
    Cache::sharedInstance().save(thread);
    ASSERT_TRUE(ThreadStore::instance().fetchThread("t1"));
    DispatchedCommits commits;
    // The id contains a slash on purpose: it must reach the PATCH path as %2F, or it would split
    // into two path segments.
    lookup("reply-1", QJsonObject { { "items", QJsonArray { googleResource("gid/1", "reply-1", "Planning") } } });
    // The answer to the PATCH carries the accepted self attendee, and the cached status is checked
    // against it.
    QJsonObject updated = googleResource("gid/1", "reply-1", "Planning");
    updated.insert("attendees",
        QJsonArray {
            QJsonObject { { "email", "me@example.test" }, { "self", true }, { "responseStatus", "accepted" } } });
    service.expect("PATCH", "/google/calendar/v3/calendars/primary/events/gid%2F1").reply(200, updated);

    // Only UID and thread are set. Without a Google id, respond() first looks the event up by UID
    // and takes the id from what it finds, hence the GET before the PATCH.
    CalendarEvent event;
    event.uid = QStringLiteral("reply-1");
    event.threadId = QStringLiteral("t1");
    const auto result = store->respond("g1", event, CalendarEventStatus::accepted).blockingWait();
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(result.values, std::vector<bool> { true });

    const std::vector<HttpRequest> sent = calendarRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer token-g1");
    // The resource found had no attendees, so the entry for the user is built from the mailbox's
    // address. Nothing but the attendees is sent. The order of the keys here does not matter, as
    // JSON objects compare by content.
    EXPECT_EQ(sent[1].json,
        QJsonValue(QJsonObject { { "attendees",
            QJsonArray { QJsonObject {
                { "responseStatus", "accepted" }, { "self", true }, { "email", "me@example.test" } } } } }));
    ASSERT_TRUE(cached("g1", "reply-1"));
    EXPECT_EQ(cached("g1", "reply-1")->status, CalendarEventStatus::accepted);
    // Google's answer knows no thread; this one is carried over from the event passed in.
    EXPECT_EQ(cached("g1", "reply-1")->threadId, "t1");
    // The move is committed after the reply has already completed, so it has to be waited for
    // before it can be counted.
    ASSERT_TRUE(waitFor([&] { return !commits.commits().empty(); }));
    ASSERT_EQ(commits.commits().size(), 1u);
    EXPECT_EQ(commits.commits()[0].identifier, "move-inbox-g1-to-archive-g1");
    EXPECT_EQ(commits.commits()[0].accountId, "g1");
    // Lookup and PATCH share one token.
    EXPECT_EQ(tokensFetched, 1);
}

TEST_F(CalendarInvitationTest, RepliesThatFailOrChangeNothing)
{
    // The same thread as in the successful reply, so that the empty commit list at the end means
    // it was left alone and not that there was nothing to move.
    Thread thread(jsonObject(R"({"id": "t1", "account": "g1", "box": "inbox"})"));
    Cache::sharedInstance().save(thread);
    ASSERT_TRUE(ThreadStore::instance().fetchThread("t1"));
    DispatchedCommits commits;
    CalendarEvent event;
    event.uid = QStringLiteral("r1");
    event.threadId = QStringLiteral("t1");

    // Not a Google mailbox of the user's: nothing sent.
    for (const char *accountId : { "i1", "x9" }) {
        SCOPED_TRACE(accountId);
        const auto refused = store->respond(accountId, event, CalendarEventStatus::declined).blockingWait();
        ASSERT_TRUE(refused.error);
        EXPECT_TRUE(isClientError(refused.error));
    }
    EXPECT_TRUE(calendarRequests().empty());
    EXPECT_EQ(tokensFetched, 0);

    // No event at Google, or one without its id: no PATCH.
    lookup("r1", QJsonObject { { "items", QJsonArray() } });
    EXPECT_TRUE(isClientError(store->respond("g1", event, CalendarEventStatus::declined).blockingWait().error));
    QJsonObject noId = googleResource("x", "r1b", "no id");
    noId.remove("id");
    lookup("r1b", QJsonObject { { "items", QJsonArray { noId } } });
    event.uid = QStringLiteral("r1b");
    EXPECT_TRUE(isClientError(store->respond("g1", event, CalendarEventStatus::declined).blockingWait().error));
    // The two requests are the two lookups, so no PATCH followed either of them.
    EXPECT_EQ(calendarRequests().size(), 2u);

    // An answer that is no event object, or another event: false, and the
    // cache and the thread as they were.
    const struct {
        const char *what;
        HttpReply reply;
    } answers[] = {
        { "an empty body", HttpReply::raw(200, QByteArray(), "application/json") },
        { "a list", HttpReply::json(200, QJsonArray()) },
        { "another event", HttpReply::json(200, googleResource("gid-9", "victim", "Other")) },
    };
    int number = 0;
    // Each reply gets its own UID and id with the same number; the counter moves on only in the
    // second line, so the first pair is "r2-0" and "gid-2-0". The event is captured by reference
    // and keeps the new UID, which the loop then uses to read the record.
    const auto answering = [&](HttpReply reply) {
        const QString uid = QStringLiteral("r2-%1").arg(number);
        const QString id = QStringLiteral("gid-2-%1").arg(number++);
        lookup(uid.toLatin1().constData(),
            QJsonObject { { "items",
                QJsonArray { googleResource(id.toLatin1().constData(), uid.toLatin1().constData(), "Fresh") } } });
        service.expect("PATCH", "/google/calendar/v3/calendars/primary/events/" + id).reply(std::move(reply));
        event.uid = uid;
        return store->respond("g1", event, CalendarEventStatus::tentative).blockingWait();
    };
    for (const auto &c : answers) {
        SCOPED_TRACE(c.what);
        const auto result = answering(c.reply);
        ASSERT_TRUE(result.completed);
        // An unusable answer with status 200 completes with false. Only a failed request, like the
        // 500 below, ends in an error.
        EXPECT_EQ(result.values, std::vector<bool> { false });
        // The lookup refreshed the record; the reply did not touch it.
        const std::optional<CalendarEvent> record
            = keyValues.get<CalendarEvent>(CalendarStore::eventKey("g1", event.uid));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, CalendarEventStatus::needsResponse);
        // The third answer names the UID "victim", and that must not create or change a record
        // under a UID nobody asked about.
        EXPECT_FALSE(cached("g1", "victim"));
    }
    {
        ExpectLog failed("", "500");
        EXPECT_TRUE(answering(HttpReply::empty(500)).error);
    }
    // Commits arrive through this queue, so it is emptied first; otherwise the check could pass
    // simply by coming too early.
    EXPECT_TRUE(drain(Queue::MailSync));
    EXPECT_TRUE(commits.commits().empty());
}
