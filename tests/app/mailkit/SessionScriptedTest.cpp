// The application's IMAP session against scripted servers: which failures
// fail a stream and which give an absent value, what a failure sends to the
// remote log and what it does not, disposal in the middle of a
// message fetch, and a session whose kit session is gone.
#include "mailkit/IMAPKitError.h"
#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"

#include "support/Json.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"
#include "support/imap/ScriptedServer.h"

#include "imapkit/Error.h"
#include "imapkit/Session.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Only the id is set, and fetchPart asks the server for the section it names: "2" becomes
// BODY.PEEK[2] in the scripts below.
Attachment scriptedAttachment(const QString &id)
{
    Attachment attachment;
    attachment.id = id;
    return attachment;
}

// The numbers after C: and S: are the command tags, which count up from 1 on a connection. Login
// takes 1 and the select below takes 2, so these fragments must be joined in this order, and
// whatever follows them starts at tag 3.
const std::vector<std::string> loggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
const std::vector<std::string> selected = { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: 2 OK Selected" };
const std::vector<std::string> structureOfUid5 = { "C: 3 UID FETCH 5 (UID BODYSTRUCTURE BODY.PEEK[HEADER])",
    "S: * 1 FETCH (UID 5 BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"utf-8\") NIL NIL \"7BIT\" 5 1 NIL NIL NIL "
    "NIL) BODY[HEADER] {15}",
    "S: Subject: Hi", "S: ", "S: )", "S: 3 OK done" };

ThreadMessage scriptedMessageMeta()
{
    return ThreadMessage(jsonObject(R"({"id":"m1","read":true})"), "a1", "t1", std::nullopt);
}

// Each test writes the whole conversation it expects and runs a real session against it, so a
// change in the order or form of the commands the session sends shows up as a script that does not
// match.
class SessionScripted : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
    }

    // A session over the scripted servers, its callbacks on MailSync as the
    // application's are.
    std::shared_ptr<OSXIMAPSession> sessionOver(std::vector<ScriptedServer *> servers)
    {
        // The servers are passed as plain pointers and are not owned here. Tests declare the
        // server before the session, so that it is destroyed after it.
        imapkit::SessionConfiguration kit = scriptedConfiguration(std::move(servers));
        // The queue is serial, so callbacks run one at a time and in order. The disposal test
        // depends on this when it drains the queue to learn that earlier callbacks have run.
        kit.callbackExecutor
            = [](std::function<void()> callback) { Scheduler::serial(Queue::MailSync).schedule(std::move(callback)); };
        auto session = OSXIMAPSession::create();
        session->setSession(std::make_shared<imapkit::Session>(kit));
        return session;
    }

    // Gives every value of a stream that is expected to complete. An error or a timeout marks the
    // test as failed but still returns what came, so callers assert the size before they index.
    template<class T> std::vector<T> valuesOf(const Observable<T> &stream)
    {
        const BlockingResult<T> result = stream.blockingWait(std::chrono::seconds(60));
        EXPECT_TRUE(result.completed);
        return result.values;
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
};

} // namespace

// Runs each case on its own server, session and log capture. The outcome is either the kit's error
// with no value, or one absent value and a normal completion; the remote log gets exactly one
// record either way.
TEST_F(SessionScripted, FailedFetchesFailUnlessNothingIsThereToReadWithOneRecordEach)
{
    // These texts are how logsWithMessage finds the records, so they have to change together with
    // the wording the session logs.
    const char *const flagsRecord = "Sesssion message failed when fetching flags for folder, uid, message";
    const char *const messageRecord = "Session message fetch for folder, uid, message, failed";
    const std::vector<std::string> flagsOfUid5 = { "C: 3 UID FETCH 5 (UID FLAGS)" };
    const std::vector<std::string> structureFetch = { "C: 3 UID FETCH 5 (UID BODYSTRUCTURE BODY.PEEK[HEADER])" };
    // The NONEXISTENT code settles the matter, so no further command follows. A refusal without it
    // makes the session ask LIST, as two cases below show: a folder that is listed exists and the
    // fetch fails, while one that is not listed gives an absent value.
    const std::vector<std::string> noFolder
        = { "C: 2 SELECT INBOX", "S: 2 NO [NONEXISTENT] Mailbox doesn't exist: INBOX" };
    // failure: the kit's error the stream fails with, and the code the
    // provider's records read from it; none: one absent value.
    const struct {
        const char *name;
        // What follows the login, so it begins with the select at tag 2.
        std::vector<std::string> exchange;
        // Chooses the call under test: fetchFlags when true, fetchMessage when false. The two
        // spell an absent value differently, as an empty optional and as a null pointer.
        bool flags;
        std::optional<imapkit::ErrorCode> failure;
        const char *message;
    } cases[] = {
        { "a refused flag fetch", script({ selected, flagsOfUid5, { "S: 3 NO [SERVERBUG] Internal error" } }), true,
            imapkit::ErrorCode::CommandFailed, flagsRecord },
        { "a folder the server will not open now",
            { "C: 2 SELECT INBOX", "S: 2 NO [UNAVAILABLE] Try again later", "C: 3 LIST \"\" \"INBOX\"",
                "S: * LIST () \"/\" INBOX", "S: 3 OK done" },
            true, imapkit::ErrorCode::CommandFailed, flagsRecord },
        { "a connection lost before the reply", script({ selected, flagsOfUid5, { "CLOSE" } }), true,
            imapkit::ErrorCode::ConnectionLost, flagsRecord },
        // The server has no such folder, so nothing is at that place.
        { "a folder the server says it does not have", noFolder, true, std::nullopt, flagsRecord },
        { "a refused folder the server does not list",
            { "C: 2 SELECT INBOX", "S: 2 NO Mailbox doesn't exist: INBOX", "C: 3 LIST \"\" \"INBOX\"", "S: 3 OK done" },
            true, std::nullopt, flagsRecord },
        { "a refused message fetch", script({ selected, structureFetch, { "S: 3 NO [SERVERBUG] Internal error" } }),
            false, imapkit::ErrorCode::CommandFailed, messageRecord },
        { "a connection lost during the message fetch",
            script({ selected, structureFetch, { std::string(structureOfUid5[1]), "S: Subject", "CLOSE" } }), false,
            imapkit::ErrorCode::ConnectionLost, messageRecord },
        { "a message in a folder the server says it does not have", noFolder, false, std::nullopt, messageRecord },
        // What the kit cannot read of a message reads the same next time.
        { "a message whose structure the kit cannot read",
            script({ selected, structureFetch, { "S: * 1 FETCH (UID 5 BODYSTRUCTURE (\"TEXT\"", "S: 3 OK done" } }),
            false, std::nullopt, messageRecord },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so that the count of one record below belongs to this case
        // alone.
        RemoteLogCapture remote;
        // A new server and connection per case also start the tags at 1 again, as loggedIn
        // expects.
        ScriptedServer server(script({ loggedIn, c.exchange }));
        const auto session = sessionOver({ &server });
        std::optional<Error> error;
        if (c.flags) {
            const BlockingResult<OSXIMAPSession::FlagsResult> result
                = session->fetchFlags("INBOX", 5, scriptedMessageMeta()).blockingWait(std::chrono::seconds(60));
            error = result.error;
            if (c.failure) {
                EXPECT_TRUE(result.values.empty());
            } else {
                EXPECT_TRUE(result.completed);
                // An assertion rather than an expectation, since the next line indexes the first
                // value.
                ASSERT_EQ(result.values.size(), 1u);
                EXPECT_FALSE(result.values[0].has_value());
            }
        } else {
            const BlockingResult<OSXIMAPSession::MessageResult> result
                = session->fetchMessage("INBOX", 5, scriptedMessageMeta()).blockingWait(std::chrono::seconds(60));
            error = result.error;
            if (c.failure) {
                EXPECT_TRUE(result.values.empty());
            } else {
                EXPECT_TRUE(result.completed);
                EXPECT_EQ(result.values, std::vector<OSXIMAPSession::MessageResult> { nullptr });
            }
        }
        if (c.failure) {
            // Both assertions guard the lines below, which dereference the error and then its
            // IMAPKitError.
            ASSERT_TRUE(error.has_value());
            ASSERT_TRUE(error->is<IMAPKitError>());
            EXPECT_EQ(error->as<IMAPKitError>()->error.code, *c.failure);
            // errorCode has to give the same number as the kit's enum value, so that a record's
            // code can be traced back to the kit's error.
            EXPECT_EQ(errorCode(*error), int(*c.failure));
        } else {
            EXPECT_FALSE(error.has_value());
        }
        // Counting all records first and then those with the expected text shows that the failure
        // was logged once and that nothing else was logged beside it.
        ASSERT_EQ(remote.logs().size(), 1u);
        const auto records = remote.logsWithMessage(c.message);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("level"), "error");
        const QJsonObject properties = records[0].value("properties").toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole
        // list means that an added property, such as a folder or a uid, fails the test.
        EXPECT_EQ(properties.keys(), QStringList({ "code", "error", "host", "type" }));
        EXPECT_EQ(properties.value("type"), "imap");
        EXPECT_EQ(properties.value("host"), "imap.example.test");
        EXPECT_FALSE(properties.value("error").toString().isEmpty());
    }
}

TEST_F(SessionScripted, ADownloadTheServerCutsShortFailsWithoutAResult)
{
    // The literal announces 100 octets, but only the 8 characters and their line end, 10 in all,
    // arrive before the close. The loss therefore falls inside the part's data.
    ScriptedServer server(script({ loggedIn, selected,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", "S: * 1 FETCH (UID 5 BODY[2] {100}", "S: SGVsbG8s", "CLOSE" } }));
    const auto session = sessionOver({ &server });
    const BlockingResult<APIDownload> download
        = session->fetchPart("INBOX", 5, "base64", scriptedAttachment("2")).blockingWait(std::chrono::seconds(60));
    ASSERT_TRUE(download.error.has_value());
    ASSERT_TRUE(download.error->is<IMAPKitError>());
    EXPECT_EQ(download.error->as<IMAPKitError>()->error.code, imapkit::ErrorCode::ConnectionLost);
    // Progress may or may not have been sent before the loss, so an empty list passes too. What
    // must not appear is a result made from the partial data.
    for (const APIDownload &event : download.values)
        EXPECT_EQ(event.kind(), APIDownload::Kind::progress);
}

namespace {

// What one download's stream sent, collected on MailSync.
struct Collected {
    // Guards events, error and completed, which are written on MailSync and read on the test's
    // thread.
    std::mutex mutex;
    std::vector<APIDownload> events;
    std::optional<Error> error;
    // Tells a completion from an error, since both of them set ended.
    bool completed = false;
    // Atomic so that waitFor can poll it without the mutex. It is set last, so a reader that sees
    // it true finds the outcome already stored.
    std::atomic<bool> ended = false;
};

// The callbacks share ownership of the returned object, so it stays valid for late events. The
// subscription goes into the caller's list, which keeps it for the length of the test.
std::shared_ptr<Collected> collect(const Observable<APIDownload> &stream, std::vector<Disposable> &subscriptions)
{
    auto collected = std::make_shared<Collected>();
    subscriptions.push_back(stream.subscribe(
        [collected](const APIDownload &event) {
            std::lock_guard lock(collected->mutex);
            collected->events.push_back(event);
        },
        [collected](const Error &error) {
            {
                // The inner block releases the mutex before ended is set, so a test woken by the
                // flag does not have to wait for the lock.
                std::lock_guard lock(collected->mutex);
                collected->error = error;
            }
            collected->ended = true;
        },
        [collected] {
            {
                std::lock_guard lock(collected->mutex);
                collected->completed = true;
            }
            collected->ended = true;
        }));
    return collected;
}

} // namespace

TEST_F(SessionScripted, DownloadsQueuedTogetherGoOutInOneCommandEachWithItsOwnProgress)
{
    // Each size counts the two octets of the final line end. The sizes and fill characters all
    // differ, so bytes or progress credited to the wrong download would be noticed.
    const struct {
        quint32 uid;
        int size;
        char fill;
    } parts[] = { { 5, 200 * 1024, 'a' }, { 6, 150 * 1024, 'b' }, { 7, 100 * 1024, 'c' } };
    // WAIT holds back the reply for uid 4 until release is called. The session is then expected to
    // ask for the three queued uids in one command at tag 4.
    std::vector<std::string> exchange = { "C: 3 UID FETCH 4 (UID BODY.PEEK[2])", "WAIT",
        "S: * 1 FETCH (UID 4 BODY[2] \"Zmlyc3Q=\")", "S: 3 OK done", "C: 4 UID FETCH 5,6,7 (UID BODY.PEEK[2])" };
    // Answered in another order than asked.
    for (const int index : { 2, 0, 1 }) {
        // The indexes 2, 0, 1 answer uids 7, 5 and 6 in that order, so replies have to be matched
        // by uid and not by position.
        const auto &part = parts[index];
        exchange.push_back("S: * " + std::to_string(part.uid) + " FETCH (UID " + std::to_string(part.uid) + " BODY[2] {"
            + std::to_string(part.size) + "}");
        // The script's line end supplies the last two octets of the literal. For uid 7 the
        // announced size is 102400: 102398 times 'c' and then CRLF.
        exchange.push_back("S: " + std::string(std::size_t(part.size) - 2, part.fill));
        exchange.push_back("S: )");
    }
    // A single tagged reply ends the command for all three downloads.
    exchange.push_back("S: 4 OK done");
    ScriptedServer server(script({ loggedIn, selected, exchange }));
    const auto session = sessionOver({ &server });

    // The first download holds the one connection while the others queue.
    std::vector<Disposable> subscriptions;
    const auto first = collect(session->fetchPart("INBOX", 4, "base64", scriptedAttachment("2")), subscriptions);
    // Without this wait the later downloads might be queued before the first command goes out, and
    // that command would then no longer be for uid 4 alone.
    ASSERT_TRUE(waitFor([&] { return server.waiting(); })) << server.remaining();
    std::vector<std::shared_ptr<Collected>> downloads;
    for (const auto &part : parts)
        downloads.push_back(
            collect(session->fetchPart("INBOX", part.uid, "7bit", scriptedAttachment("2")), subscriptions));
    // Comes only after all three are subscribed, so they are waiting together when the connection
    // becomes free.
    server.release();
    ASSERT_TRUE(waitFor([&] {
        return first->ended
            && std::all_of(downloads.begin(), downloads.end(), [](const auto &d) { return d->ended.load(); });
    })) << server.remaining();

    {
        std::lock_guard lock(first->mutex);
        ASSERT_TRUE(first->completed);
        ASSERT_FALSE(first->events.empty());
        // The base64 text in the script decodes to "first", so the encoding passed to fetchPart
        // has been applied.
        EXPECT_EQ(first->events.back().data(), "first");
    }
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        SCOPED_TRACE(parts[i].uid);
        std::lock_guard lock(downloads[i]->mutex);
        ASSERT_TRUE(downloads[i]->completed)
            << (downloads[i]->error ? downloads[i]->error->description().toStdString() : "");
        const std::vector<APIDownload> &events = downloads[i]->events;
        // Its own progress, rising to the whole of its own size, then its bytes.
        ASSERT_GE(events.size(), 3u);
        // Stops before the last event, which must be the result. Totals must strictly rise, so a
        // repeated or falling number fails.
        for (std::size_t e = 0; e + 1 < events.size(); ++e) {
            ASSERT_EQ(events[e].kind(), APIDownload::Kind::progress);
            if (e > 0) {
                EXPECT_GT(events[e].totalCompleted(), events[e - 1].totalCompleted());
            }
        }
        EXPECT_EQ(events[events.size() - 2].fraction(), 1.0);
        // The total counts octets of this part alone: 204800 for uid 5, not the 460800 of the
        // three together.
        EXPECT_EQ(events[events.size() - 2].totalCompleted(), double(parts[i].size));
        ASSERT_EQ(events.back().kind(), APIDownload::Kind::result);
        // The 7bit data comes through unchanged, line end included: for uid 5, 204798 times 'a'
        // and CRLF, which is again 204800.
        EXPECT_EQ(events.back().data(), QByteArray(parts[i].size - 2, parts[i].fill) + "\r\n");
    }
}

// The connection goes while the HTML rendering fetches the body, and the
// server is gone for the kit's one new try: the message fails as its fetch
// would have.
TEST_F(SessionScripted, ARenderingWhoseConnectionIsLostFailsTheMessage)
{
    RemoteLogCapture remote;
    // The text part is fetched twice, once for each rendering. The first fetch is answered in full
    // and the second is cut off.
    ScriptedServer server(script({ loggedIn, selected, structureOfUid5,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 1 FETCH (UID 5 BODY[1] \"Hello\")", "S: 4 OK done",
            "C: 5 UID FETCH 5 (UID BODY.PEEK[1])", "CLOSE" } }));
    // Takes the connection of the new try and closes it at once, so the loss becomes final.
    ScriptedServer gone({ "CLOSE" });
    const auto session = sessionOver({ &server, &gone });
    const BlockingResult<OSXIMAPSession::MessageResult> result
        = session->fetchMessage("INBOX", 5, scriptedMessageMeta()).blockingWait(std::chrono::seconds(60));
    EXPECT_TRUE(result.values.empty());
    ASSERT_TRUE(result.error.has_value());
    ASSERT_TRUE(result.error->is<IMAPKitError>());
    EXPECT_EQ(result.error->as<IMAPKitError>()->error.code, imapkit::ErrorCode::ConnectionLost);
    EXPECT_TRUE(server.finished()) << server.remaining();
    // Shows that the new try was really made: this script ends only if a second connection was
    // opened.
    EXPECT_TRUE(gone.finished()) << gone.remaining();
    const auto records = remote.logsWithMessage("Session message fetch for folder, uid, message, failed");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("properties").toObject().value("code").toInt(), int(imapkit::ErrorCode::ConnectionLost));
}

// A body the server refuses is treated differently from a lost connection: the stream completes
// with a null message, and nothing goes to the remote log.
TEST_F(SessionScripted, AFailedRenderingGivesAnAbsentMessageAndNoRecord)
{
    RemoteLogCapture remote;
    // Only the first rendering's fetch is refused. The second is still sent and succeeds, so one
    // failed rendering is enough to make the whole message absent.
    ScriptedServer server(script({ loggedIn, selected, structureOfUid5,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "S: 4 NO Body gone", "C: 5 UID FETCH 5 (UID BODY.PEEK[1])",
            "S: * 1 FETCH (UID 5 BODY[1] \"Hello\")", "S: 5 OK done" } }));
    const auto session = sessionOver({ &server });
    const auto values = valuesOf(session->fetchMessage("INBOX", 5, scriptedMessageMeta()));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(remote.logs().empty());
}

TEST_F(SessionScripted, AMessageIsTheStructureAndBothRenderings)
{
    // Both fetches return the same text, so the differences checked below come from the
    // renderings: the preview keeps the "<" as it is, while the body escapes it as &lt; and ends
    // the line with a br tag.
    ScriptedServer server(script({ loggedIn, selected, structureOfUid5,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 1 FETCH (UID 5 BODY[1] \"a < b\")", "S: 4 OK done",
            "C: 5 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 1 FETCH (UID 5 BODY[1] \"a < b\")", "S: 5 OK done" } }));
    const auto session = sessionOver({ &server });
    const auto values = valuesOf(session->fetchMessage("INBOX", 5, scriptedMessageMeta()));
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values[0]);
    // Taken from the header in the structure reply, not from the JSON of the scripted message,
    // which has no subject.
    EXPECT_EQ(values[0]->subject, "Hi");
    EXPECT_EQ(values[0]->preview, "a < b");
    EXPECT_TRUE(values[0]->body.contains("a &lt; b<br>")) << values[0]->body.toStdString();
}

TEST_F(SessionScripted, DisposalMidRenderingCancelsEverything)
{
    // The first rendering waits on the server; the second is queued behind it
    // on the one connection. Neither may reach the server after disposal: a
    // stray command or a second connection would be a fault of the script.
    ScriptedServer server(
        script({ loggedIn, selected, structureOfUid5, { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "WAIT" } }));
    const auto session = sessionOver({ &server });
    // Counts values, errors and completions alike, since none of them may arrive after disposal.
    // It is atomic because the callbacks run on MailSync.
    std::atomic<int> events = 0;
    Disposable subscription = session->fetchMessage("INBOX", 5, scriptedMessageMeta())
                                  .subscribe([&](const OSXIMAPSession::MessageResult &) { ++events; },
                                      [&](const Error &) { ++events; }, [&] { ++events; });
    // Disposal has to come after the first body command has reached the server; any earlier and it
    // would not test a rendering in progress.
    ASSERT_TRUE(waitFor([&] { return server.waiting(); }));
    subscription.dispose();
    // The cancel interrupts the held read, which ends the script.
    ASSERT_TRUE(waitFor([&] { return server.finished(); })) << server.remaining();
    // Whatever the kit still reports goes through MailSync; it has run by now.
    std::atomic<bool> drained = false;
    Scheduler::serial(Queue::MailSync).schedule([&] { drained = true; });
    ASSERT_TRUE(waitFor([&] { return drained.load(); }));
    EXPECT_EQ(events.load(), 0);
    EXPECT_TRUE(server.faults().empty());
}

TEST_F(SessionScripted, WithoutAKitSessionFlagsMessagesAndDownloadsFail)
{
    // No setSession follows, so there is no kit session to ask. All three calls must end in an
    // APIError of kind clientError rather than complete with an absent value, which would read as
    // a message that is not there.
    const auto session = OSXIMAPSession::create();
    const BlockingResult<OSXIMAPSession::FlagsResult> flags
        = session->fetchFlags("INBOX", 5, scriptedMessageMeta()).blockingWait();
    ASSERT_TRUE(flags.error.has_value());
    ASSERT_TRUE(flags.error->is<APIError>());
    EXPECT_EQ(flags.error->as<APIError>()->kind(), APIError::Case::clientError);
    EXPECT_TRUE(flags.values.empty());
    const BlockingResult<OSXIMAPSession::MessageResult> message
        = session->fetchMessage("INBOX", 5, scriptedMessageMeta()).blockingWait();
    ASSERT_TRUE(message.error.has_value());
    ASSERT_TRUE(message.error->is<APIError>());
    EXPECT_EQ(message.error->as<APIError>()->kind(), APIError::Case::clientError);
    EXPECT_TRUE(message.values.empty());
    const BlockingResult<APIDownload> download
        = session->fetchPart("INBOX", 5, "base64", scriptedAttachment("2")).blockingWait();
    ASSERT_TRUE(download.error.has_value());
    ASSERT_TRUE(download.error->is<APIError>());
    EXPECT_EQ(download.error->as<APIError>()->kind(), APIError::Case::clientError);
    EXPECT_TRUE(download.values.empty());
}

TEST_F(SessionScripted, CRLFInAFolderOrPasswordNeverReachesTheServer)
{
    {
        // The script ends with the login, so it has no line for a SELECT carrying this folder
        // name. The refused name gives one absent value and no error.
        ScriptedServer server(loggedIn);
        const auto session = sessionOver({ &server });
        const auto values = valuesOf(session->fetchFlags("INBOX\r\n4 DELETE INBOX", 5, scriptedMessageMeta()));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_FALSE(values[0].has_value());
    }
    {
        RemoteLogCapture remote;
        // Refused before anything is sent: the server never hears of it.
        ScriptedServer server({});
        // Built by hand because sessionOver has no way to pass a password. The executor is
        // therefore set here in the same way.
        auto session = OSXIMAPSession::create();
        imapkit::SessionConfiguration kit = scriptedConfiguration({ &server }, "pw\r\n2 DELETE INBOX");
        kit.callbackExecutor
            = [](std::function<void()> callback) { Scheduler::serial(Queue::MailSync).schedule(std::move(callback)); };
        session->setSession(std::make_shared<imapkit::Session>(kit));
        // A password that cannot log in says nothing of the message.
        const BlockingResult<OSXIMAPSession::MessageResult> result
            = session->fetchMessage("INBOX", 5, scriptedMessageMeta()).blockingWait(std::chrono::seconds(60));
        EXPECT_TRUE(result.values.empty());
        ASSERT_TRUE(result.error.has_value());
        ASSERT_TRUE(result.error->is<IMAPKitError>());
        EXPECT_EQ(result.error->as<IMAPKitError>()->error.code, imapkit::ErrorCode::AuthenticationFailed);
        // The password must not turn up in the remote log either, and its second line is an easy
        // text to search for.
        EXPECT_FALSE(remote.anyContains("DELETE INBOX"));
    }
}

TEST(SessionSetUp, TheKitSessionFollowsTheAccount)
{
    // With ssl the type is TLS on either port. Without it the port decides: 143 gives StartTLS and
    // 993 gives TLS.
    const struct {
        bool ssl;
        qint64 port;
        imapkit::ConnectionType type;
    } cases[] = {
        { true, 993, imapkit::ConnectionType::TLS }, { true, 143, imapkit::ConnectionType::TLS },
        { false, 143, imapkit::ConnectionType::StartTLS }, // never clear text
        { false, 993, imapkit::ConnectionType::TLS }, // the implicit TLS port
    };
    for (const auto &c : cases) {
        const auto session = OSXIMAPSession::create();
        // The fifth argument is the port, and the last one allows an insecure server; it is false
        // here, so certificate checks stay on.
        ASSERT_TRUE(session->configure(IMAP("ann", "secret", c.ssl, "imap.example.org", c.port, std::nullopt, false)));
        const imapkit::SessionConfiguration &kit = session->session()->configuration();
        EXPECT_EQ(kit.connectionType, c.type) << c.ssl << " " << c.port;
        EXPECT_EQ(kit.hostname, "imap.example.org");
        EXPECT_EQ(kit.port, std::uint32_t(c.port));
        EXPECT_EQ(kit.username, "ann");
        EXPECT_EQ(kit.password, "secret");
        EXPECT_EQ(kit.maximumConnections, 2u);
        EXPECT_TRUE(kit.callbackExecutor);
        EXPECT_FALSE(kit.allowsInvalidCertificate);
        EXPECT_TRUE(kit.additionalTrustedCertificates.empty());
        // The stored values are not the account's.
        EXPECT_EQ(session->username(), "");
        // Configuring fills the kit's configuration only; the session's own accessors keep their
        // empty and zero values.
        EXPECT_EQ(session->hostname(), QString());
        EXPECT_EQ(session->port(), 0u);
        EXPECT_EQ(session->maximumConnections(), 0u);
    }
    // An account that allows an insecure server: checks off, said once per host.
    ExpectLog insecure("orvanta.system", "certificates of imap.example.org are not checked");
    // Two separate sessions for the same host, yet one log line is expected, so the note of which
    // hosts were named has to outlive a single session.
    for (int i = 0; i < 2; ++i) {
        const auto session = OSXIMAPSession::create();
        ASSERT_TRUE(session->configure(IMAP("ann", "secret", true, "imap.example.org", 993, std::nullopt, true)));
        EXPECT_TRUE(session->session()->configuration().allowsInvalidCertificate);
    }
    EXPECT_EQ(insecure.matched(), 1);
}

TEST(SessionSetUp, ProgressStaysAFraction)
{
    // The fraction is current over maximum, 10 of 40 being 0.25. A maximum of 0 gives 0 instead of
    // a division by zero, and 50 of 40 is capped at 1. The last row is the largest 32-bit value.
    const struct {
        std::uint32_t current, maximum;
        double fraction;
    } cases[] = { { 10, 40, 0.25 }, { 40, 40, 1.0 }, { 0, 0, 0.0 }, { 7, 0, 0.0 }, { 50, 40, 1.0 },
        { 4294967295u, 4294967295u, 1.0 } };
    for (const auto &c : cases) {
        const APIDownload event = OSXIMAPSession::progressEvent(c.current, c.maximum);
        EXPECT_EQ(event.kind(), APIDownload::Kind::progress);
        EXPECT_EQ(event.fraction(), c.fraction) << c.current << "/" << c.maximum;
        // The total is not capped as the fraction is: for 50 of 40 it stays 50.
        EXPECT_EQ(event.totalCompleted(), double(c.current));
    }
}
