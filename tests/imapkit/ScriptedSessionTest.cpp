// Sessions against scripted servers: one conversation per behaviour or
// server quirk, played over a fake stream under libetpan.
#include "imapkit/LoginOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>

using namespace imapkit;
using namespace orvanta::test;

namespace {

// Has to match the password written out in LOGGED_IN and in the scripts. It is distinctive enough
// to be searched for in error descriptions.
const std::string password = "s3cret-pass";

SessionConfiguration sessionConfiguration(
    std::vector<ScriptedServer *> servers, ConnectionType type = ConnectionType::TLS)
{
    SessionConfiguration configuration = scriptedConfiguration(std::move(servers), password);
    configuration.connectionType = type;
    return configuration;
}

// One row of the table: how to connect, what is played, and either the error or the folder data to
// expect. An empty error means success, and then info is compared as a whole.
struct Conversation {
    const char *name;
    ConnectionType type;
    std::vector<std::string> script;
    std::optional<ErrorCode> error; // nothing: the select succeeds
    // Holds the message count, UIDVALIDITY and UIDNEXT in that order: { 7, 1717400000, 12 } for
    // the first row.
    FolderInfo info; // when it succeeds
    // The empty default is found in any text, so rows without a description pass that check.
    const char *description = ""; // part of the error's description
};

// A macro because it must expand to three separate elements inside a longer braced list, which a
// string constant cannot do. The next client command after it has tag 2.
#define LOGGED_IN "S: * OK [CAPABILITY IMAP4rev1] ready", "C: 1 LOGIN tester s3cret-pass", "S: 1 OK Logged in"

// Tags show which steps took place. After PREAUTH no login is sent, so SELECT has tag 1; with
// STARTTLS the login moves to tag 2. UIDNEXT is missing from the PREAUTH script, and 0 is expected
// in its place. A refused SELECT without a code that settles the matter is followed by a LIST,
// which decides between a missing folder and a failed command.
const Conversation conversations[] = {
    { "select after login", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: * FLAGS (\\Seen \\Flagged)", "S: * 7 EXISTS", "S: * 0 RECENT",
            "S: * OK [UIDVALIDITY 1717400000] UIDs valid", "S: * OK [UIDNEXT 12] Predicted next UID",
            "S: 2 OK [READ-WRITE] Select completed" },
        std::nullopt, { 7, 1717400000, 12 } },
    { "untagged noise around every reply", ConnectionType::TLS,
        { "S: * OK ready", "S: * OK [ALERT] Maintenance tonight", "C: 1 LOGIN tester s3cret-pass",
            "S: * CAPABILITY IMAP4rev1 IDLE", "S: * NO [ALERT] Quota nearly full", "S: 1 OK Logged in",
            "C: 2 SELECT INBOX", "S: * OK [UIDVALIDITY 5] ok", "S: * 3 EXISTS", "S: * 1 RECENT", "S: * OK Still here",
            "S: * BAD stray noise", "S: * OK [UIDNEXT 4] ok", "S: 2 OK Selected" },
        std::nullopt, { 3, 5, 4 } },
    { "a server that logs us in at once", ConnectionType::TLS,
        { "S: * PREAUTH logged in already", "C: 1 SELECT INBOX", "S: * 2 EXISTS", "S: * OK [UIDVALIDITY 9] ok",
            "S: 1 OK Selected" },
        std::nullopt, { 2, 9, 0 } },
    { "wrong password", ConnectionType::TLS,
        { "S: * OK ready", "C: 1 LOGIN tester s3cret-pass", "S: 1 NO [AUTHENTICATIONFAILED] Authentication failed." },
        ErrorCode::AuthenticationFailed, {}, "Authentication failed." },
    { "login answered with BAD", ConnectionType::TLS,
        { "S: * OK ready", "C: 1 LOGIN tester s3cret-pass", "S: 1 BAD Unknown command" },
        ErrorCode::AuthenticationFailed, {} },
    { "a folder that does not exist", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: 2 NO [NONEXISTENT] Mailbox doesn't exist: INBOX" },
        ErrorCode::FolderNotFound, {}, "Mailbox doesn't exist" },
    { "a folder the server will not open now", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: 2 NO [UNAVAILABLE] Try again later", "C: 3 LIST \"\" \"INBOX\"",
            "S: * LIST () \"/\" INBOX", "S: 3 OK done" },
        ErrorCode::CommandFailed, {}, "Try again later" },
    { "unexpected BYE during a command", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: * 1 EXISTS", "S: * BYE Server shutting down", "CLOSE" },
        ErrorCode::ConnectionLost, {} },
    { "BYE instead of a greeting", ConnectionType::TLS, { "S: * BYE Too many connections" },
        ErrorCode::ConnectionFailed, {}, "does not accept" },
    { "the server closes the connection after the greeting", ConnectionType::TLS,
        { "S: * OK ready", "C: 1 LOGIN tester s3cret-pass", "CLOSE" }, ErrorCode::ConnectionLost, {} },
    { "the server closes the connection in the middle of a reply", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: * 4 EXISTS", "CLOSE" }, ErrorCode::ConnectionLost, {} },
    { "an oversized literal", ConnectionType::TLS,
        { LOGGED_IN, "C: 2 SELECT INBOX", "S: * 1 FETCH (BODY[] {4294967296}" }, ErrorCode::ResponseTooLarge, {},
        "literal of more than" },
    { "a reply that cannot be parsed", ConnectionType::TLS, { LOGGED_IN, "C: 2 SELECT INBOX", "S: )(*&^% garbage" },
        ErrorCode::ParseFailed, {} },
    { "STARTTLS before login", ConnectionType::StartTLS,
        { "S: * OK [CAPABILITY IMAP4rev1 STARTTLS] ready", "C: 1 STARTTLS", "S: 1 OK Begin TLS negotiation now.",
            "C: 2 LOGIN tester s3cret-pass", "S: 2 OK Logged in", "C: 3 SELECT INBOX", "S: * 0 EXISTS",
            "S: * OK [UIDVALIDITY 77] ok", "S: * OK [UIDNEXT 1] ok", "S: 3 OK Selected" },
        std::nullopt, { 0, 77, 1 } },
    // A server, or someone between us and it, that keeps the connection in
    // clear text must never get the password.
    { "a server that refuses STARTTLS", ConnectionType::StartTLS,
        { "S: * OK [CAPABILITY IMAP4rev1] ready", "C: 1 STARTTLS", "S: 1 NO STARTTLS not available" },
        ErrorCode::StartTLSRefused, {}, "refused to start TLS" },
    { "a server that does not know STARTTLS", ConnectionType::StartTLS,
        { "S: * OK ready", "C: 1 STARTTLS", "S: 1 BAD Unknown command" }, ErrorCode::StartTLSRefused, {} },
    { "a server that logs us in before STARTTLS", ConnectionType::StartTLS, { "S: * PREAUTH welcome" },
        ErrorCode::StartTLSRefused, {}, "skipped STARTTLS" },
    { "clear text slipped in after the STARTTLS reply", ConnectionType::StartTLS,
        { "S: * OK ready", "C: 1 STARTTLS", "S: 1 OK Begin TLS negotiation now.",
            "S: * OK [CAPABILITY IMAP4rev1] injected" },
        ErrorCode::TLSHandshakeFailed, {}, "before TLS began" },
};

class ScriptedSession : public testing::TestWithParam<Conversation> { };

} // namespace

TEST_P(ScriptedSession, PlaysTheConversation)
{
    const Conversation &c = GetParam();
    // Scripts in this table are complete, from the greeting on, because many rows are about what
    // happens before or during the login.
    ScriptedServer server(c.script);
    Session session(sessionConfiguration({ &server }, c.type));

    const auto outcome = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(outcome.has_value()) << "no completion; left in the script: " << server.remaining();
    // A row without an error must succeed, and one with an error must fail; the outcome is not
    // read before that is asserted.
    if (!c.error) {
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        EXPECT_EQ(outcome->value(), c.info);
    } else {
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, *c.error) << outcome->error().description;
        // The category has to follow from the code, so callers may branch on either without
        // getting conflicting answers.
        EXPECT_EQ(outcome->error().category(), categoryOf(*c.error));
        EXPECT_NE(outcome->error().description.find(c.description), std::string::npos) << outcome->error().description;
        // The description may quote the server or the failed command, but the password must not
        // appear in it, whatever went wrong.
        EXPECT_EQ(outcome->error().description.find(password), std::string::npos);
    }
}

// Turns the row's name into one GoogleTest accepts, for example "wrong password" into
// "wrong_password". Names must stay distinct after that.
INSTANTIATE_TEST_SUITE_P(Conversations, ScriptedSession, testing::ValuesIn(conversations), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(ScriptedSessionLimits, ALineLongerThanTheLimitEndsTheConnection)
{
    // "* OK " and 2000 characters make a line of 2005, well above the limit of 1024 set below. No
    // tagged reply follows, so the operation has to end on the line itself.
    ScriptedServer server({ LOGGED_IN, "C: 2 SELECT INBOX", "S: * OK " + std::string(2000, 'x') });
    SessionConfiguration configuration = sessionConfiguration({ &server });
    configuration.limits.maximumLineLength = 1024;
    Session session(configuration);

    const auto outcome = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::ResponseTooLarge);
    // A response that is too large belongs to the parse errors, not to the connection errors.
    EXPECT_EQ(outcome->error().category(), ErrorCategory::Parse);
}

TEST(ScriptedSessionConnections, ARefusedCommandKeepsTheConnection)
{
    // Tags 2, 3 and 4 run on in one script, and one server is all the session has. A reconnect
    // after the refusal would need a new greeting and a login with tag 1, which are not there.
    ScriptedServer server(
        { LOGGED_IN, "C: 2 SELECT Missing", "S: 2 NO Mailbox doesn't exist", "C: 3 LIST \"\" \"Missing\"",
            "S: 3 OK done", "C: 4 SELECT INBOX", "S: * 1 EXISTS", "S: * OK [UIDVALIDITY 3] ok", "S: 4 OK Selected" });
    Session session(sessionConfiguration({ &server }));

    const auto missing = outcomeOf<FolderInfo>(session.selectOperation("Missing"));
    ASSERT_TRUE(missing && !missing->ok());
    // The server answered and said no, which is not a connection error; the next operation may go
    // on with the same connection.
    EXPECT_EQ(missing->error().category(), ErrorCategory::Server);
    const auto inbox = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(inbox && inbox->ok()) << (inbox ? inbox->error().description : "no completion");
    EXPECT_EQ(inbox->value().messageCount, 1u);
}

TEST(ScriptedSessionConnections, ARefusedFolderIsNotFoundOnlyWhenTheServerSaysSoOrDoesNotListIt)
{
    // Each refusal is checked on its own: neither a code nor a listing stays
    // with the next. LIST names are patterns; only the folder itself counts.
    ScriptedServer server({ LOGGED_IN, "C: 2 SELECT Gone", "S: 2 NO [NONEXISTENT] Mailbox doesn't exist: Gone",
        "C: 3 SELECT Broken", "S: * OK [CLOSED] Previous mailbox closed.", "S: 3 NO Internal error",
        "C: 4 LIST \"\" \"Broken\"", "S: * LIST () \"/\" Broken", "S: 4 OK done", "C: 5 SELECT \"Old%\"",
        "S: 5 NO Mailbox doesn't exist: Old%", "C: 6 LIST \"\" \"Old%\"", "S: * LIST () \"/\" Older", "S: 6 OK done" });
    Session session(sessionConfiguration({ &server }));

    // "Gone" is settled by the NONEXISTENT code, so no LIST follows. "Broken" is refused too, but
    // the listing shows it exists, so the command failed. For "Old%" the listing returns "Older",
    // which fits the pattern but is another folder. The order of the rows must match the script.
    const struct {
        const char *folder;
        ErrorCode code;
    } cases[] = { { "Gone", ErrorCode::FolderNotFound }, { "Broken", ErrorCode::CommandFailed },
        { "Old%", ErrorCode::FolderNotFound } };
    for (const auto &c : cases) {
        const auto outcome = outcomeOf<FolderInfo>(session.selectOperation(c.folder));
        ASSERT_TRUE(outcome && !outcome->ok()) << c.folder;
        EXPECT_EQ(outcome->error().code, c.code) << c.folder << ": " << outcome->error().description;
    }
    // Makes sure that the last LIST was really sent and that the answer for "Old%" was not a
    // guess.
    EXPECT_TRUE(server.finished()) << server.remaining();
}

TEST(ScriptedSessionConnections, ALostConnectionIsReopenedForTheNextOperation)
{
    // The configured servers are used in turn, one per connection. The second script starts again
    // with a greeting and tag 1, as a new connection does.
    ScriptedServer first({ LOGGED_IN, "C: 2 SELECT INBOX", "CLOSE" });
    ScriptedServer second({ LOGGED_IN, "C: 2 SELECT INBOX", "S: * 5 EXISTS", "S: 2 OK Selected" });
    Session session(sessionConfiguration({ &first, &second }));

    const auto lost = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(lost && !lost->ok());
    // The operation that was running reports the loss and is not repeated on the second server by
    // itself. Reconnecting is left to the next operation.
    EXPECT_EQ(lost->error().code, ErrorCode::ConnectionLost);
    const auto again = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(again && again->ok()) << (again ? again->error().description : "no completion");
    EXPECT_EQ(again->value().messageCount, 5u);
}

TEST(ScriptedSessionConnections, UnsafeArgumentsNeverReachTheServer)
{
    // A line break in a folder name would end the command and start another.
    ScriptedServer server({ LOGGED_IN });
    Session session(sessionConfiguration({ &server }));
    // Sent unchanged, this name would put "3 DELETE INBOX" on a line of its own. The script holds
    // nothing but the login, so not even a SELECT is expected.
    const auto outcome = outcomeOf<FolderInfo>(session.selectOperation("INBOX\r\n3 DELETE INBOX"));
    ASSERT_TRUE(outcome && !outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::FolderNotFound); // no server has such a folder
}

TEST(ScriptedSessionConnections, OperationsRunOnAtMostTheConfiguredConnectionsAtOnce)
{
    // Both servers hold their greeting until released: each connection can
    // only be waiting if the two were opened at the same time.
    ScriptedServer first({ "WAIT", LOGGED_IN, "C: 2 SELECT INBOX", "S: * 1 EXISTS", "S: 2 OK Selected" });
    // Both operations select the same folder, since which connection serves
    // which operation is up to the threads.
    ScriptedServer second({ "WAIT", LOGGED_IN, "C: 2 SELECT INBOX", "S: * 2 EXISTS", "S: 2 OK Selected" });
    SessionConfiguration configuration = sessionConfiguration({ &first, &second });
    configuration.maximumConnections = 2;
    Session session(configuration);

    // Both are declared before the operations start because the completions write to them by
    // reference.
    std::optional<Result<FolderInfo>> one, other;
    session.selectOperation("INBOX")->start([&](const Result<FolderInfo> &r) { one = r; });
    session.selectOperation("INBOX")->start([&](const Result<FolderInfo> &r) { other = r; });
    // Neither server is released before both are waiting. With connections opened one after the
    // other, the second server would not get that far and the wait would fail.
    ASSERT_TRUE(waitFor([&] { return first.waiting() && second.waiting(); }));
    first.release();
    second.release();
    ASSERT_TRUE(waitFor([&] { return one && other; }));
    ASSERT_TRUE(one->ok() && other->ok());
    // Which operation got 1 and which got 2 is open, but the sum is 3 either way. Had both been
    // answered by the same server, it would be 2 or 4.
    EXPECT_EQ(one->value().messageCount + other->value().messageCount, 3u);
}

TEST(ScriptedSessionCancel, CancellingARunningOperationInterruptsItsConnection)
{
    // The script stops where the reply to SELECT would come, so the operation is blocked in
    // reading when it is cancelled.
    ScriptedServer server({ LOGGED_IN, "C: 2 SELECT INBOX", "WAIT" });
    Session session(sessionConfiguration({ &server }));

    std::optional<Result<FolderInfo>> outcome;
    auto operation = session.selectOperation("INBOX");
    operation->start([&](const Result<FolderInfo> &r) { outcome = r; });
    // Without this wait the cancel could arrive while the operation was still queued, which is the
    // other test's subject.
    ASSERT_TRUE(waitFor([&] { return server.waiting(); }));
    operation->cancel();
    // The server is not released, so the completion can come from the cancel alone and not from a
    // late reply.
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::Cancelled);
    EXPECT_EQ(outcome->error().category(), ErrorCategory::Cancelled);
}

TEST(ScriptedSessionCancel, ACancelledQueuedOperationNeverRuns)
{
    // One connection: the second operation waits behind the first, whose
    // server holds its reply; it is cancelled there and never reaches the server.
    ScriptedServer server({ LOGGED_IN, "C: 2 SELECT INBOX", "WAIT", "S: * 1 EXISTS", "S: 2 OK Selected" });
    Session session(sessionConfiguration({ &server }));

    std::optional<Result<FolderInfo>> first, second;
    // The handle is dropped right after start, and the completion is still expected: a started
    // operation does not depend on its caller to keep it. The second one is kept in order to
    // cancel it.
    session.selectOperation("INBOX")->start([&](const Result<FolderInfo> &r) { first = r; });
    auto queued = session.selectOperation("Archive");
    queued->start([&](const Result<FolderInfo> &r) { second = r; });
    // Once the server waits, the first operation holds the connection and the second has to be
    // behind it.
    ASSERT_TRUE(waitFor([&] { return server.waiting(); }));
    queued->cancel();
    ASSERT_TRUE(waitFor([&] { return second.has_value(); }));
    EXPECT_EQ(second->error().code, ErrorCode::Cancelled);
    // Cancelling the queued operation must not disturb the one that is running. This has to be
    // checked before the release, after which the first may finish at any time.
    EXPECT_FALSE(first.has_value());
    server.release();
    ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
    // The held connection is still good: the first operation reads its reply as if nothing had
    // been cancelled.
    EXPECT_TRUE(first->ok());
}

TEST(ScriptedSessionCancel, EndingTheSessionCancelsWhatIsLeftAndCallsEveryCompletionOnce)
{
    // Of the three operations one is stopped at WAIT and two are queued, so ending the session has
    // to deal with running and waiting ones alike.
    ScriptedServer server({ LOGGED_IN, "C: 2 SELECT INBOX", "WAIT" });
    // Declared outside the inner block because completions may arrive after the session is gone.
    std::vector<ErrorCode> codes;
    {
        Session session(sessionConfiguration({ &server }));
        for (const char *folder : { "INBOX", "Archive", "Sent" })
            session.selectOperation(folder)->start([&](const Result<FolderInfo> &r) {
                // Completions must run on the application's main thread, not on the thread that
                // talks to the server.
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                // A success is recorded as well, as a default code, so the count still reaches
                // three and the comparison below shows the difference.
                codes.push_back(r.ok() ? ErrorCode {} : r.error().code);
            });
        ASSERT_TRUE(waitFor([&] { return server.waiting(); }));
    }
    // Waits after the block has destroyed the session, since the completions may still be on their
    // way then. The exact comparison that follows covers both the number of calls and their codes.
    ASSERT_TRUE(waitFor([&] { return codes.size() == 3; }));
    EXPECT_EQ(codes, std::vector<ErrorCode>(3, ErrorCode::Cancelled));
}

TEST(ScriptedSessionLimits, AMarkerInStatusTextHidesNothingFromTheLimits)
{
    // "{n}" ending the text of a status line is no literal: the bytes after
    // it are new responses and must meet every bound, or a deep body
    // structure reaches the recursive parser and a huge line the buffer.
    const std::string deepStructure
        = "* 1 FETCH (UID 1 BODYSTRUCTURE " + std::string(100000, '(') + std::string(100000, ')') + ")";
    // The smaller depth is a case of its own: it still lies far above the bound of 256, so it must
    // be caught by the bound and not because the input is extreme.
    const std::string deeperThanTheBound
        = "* 1 FETCH (UID 1 BODYSTRUCTURE " + std::string(10000, '(') + std::string(10000, ')') + ")";
    // 60 << 20 is 62,914,560 characters, more than the default line limit allows; this test leaves
    // the limits as they are.
    const std::string hugeLine = "* OK " + std::string(std::size_t(60) << 20, 'x');
    const struct {
        const char *name;
        // A reference, so that the table does not copy 60 MB. The strings are declared above it
        // and outlive it.
        const std::string &hidden;
        const char *violation;
    } cases[] = {
        { "100,000 nested lists", deepStructure, "nested deeper than 256" },
        { "10,000 nested lists", deeperThanTheBound, "nested deeper than 256" },
        { "a 60 MB line", hugeLine, "line longer than" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 stands for the line break after the hidden line. The first structure has 31 +
        // 200,000 + 1 = 200,032 characters, so its marker reads {200034}. A client that took the
        // marker for a literal would skip exactly the hidden line and notice nothing.
        const std::string marker = "S: * OK note {" + std::to_string(c.hidden.size() + 2) + "}";
        ScriptedServer server({ LOGGED_IN, "C: 2 SELECT INBOX", marker, "S: " + c.hidden });
        Session session(sessionConfiguration({ &server }));

        const auto outcome = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, ErrorCode::ResponseTooLarge) << outcome->error().description;
        // All three cases share one error code, so the text is needed to show which bound was hit:
        // the nesting or the line length.
        EXPECT_NE(outcome->error().description.find(c.violation), std::string::npos) << outcome->error().description;
    }
}

// Ends here, also when the file shares a unity batch with others.
#undef LOGGED_IN
