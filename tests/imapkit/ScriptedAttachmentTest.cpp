// Part fetches against scripted servers: decoding, progress, cancellation,
// and the life of an operation (one completion, cancel before start and
// after the end, a connection the server dropped while idle).
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/Session.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;
using namespace std::string_literals;

namespace {

using DownloadResult = Result<std::optional<std::string>>;
using Messages = Result<std::vector<Message>>;

// These use tags 1 and 2 of a connection, so the first command after them in a script carries tag
// 3. Tags start again at 1 on a new connection.
const std::vector<std::string> attachmentLoggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
const std::vector<std::string> attachmentSelected = { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: 2 OK Selected" };

std::string attachmentCaseName(const char *text)
{
    std::string result;
    for (const char *c = text; *c; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}

struct PartCase {
    const char *name;
    std::string partID;
    Encoding encoding;
    std::vector<std::string> exchange; // after the login and the select
    // No value means the server sent nothing for the message; an empty string means the part was
    // answered and holds nothing.
    std::optional<std::string> bytes;
};

// The server ends a scripted "S:" line with CRLF, and those two bytes count in a literal. For
// base64 that is 8 + 2 + 12 + 2 = 24, and decoding skips the line breaks; 8bit and binary data
// keep theirs, hence the "\r\n" in the expected bytes. In the quoted-printable case the final "="
// is a soft line break and goes, while the space before it stays. In the last case message 3
// answers for the same section, so responses have to be matched by UID as well.
const PartCase partCases[] = {
    { "base64", "2", Encoding::Base64,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", "S: * 4 FETCH (UID 5 BODY[2] {24}", "S: SGVsbG8s",
            "S: IHdvcmxkIQ==", "S: )", "S: 3 OK done" },
        "Hello, world!" },
    { "quoted-printable", "1.2", Encoding::QuotedPrintable,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2])", "S: * 4 FETCH (UID 5 BODY[1.2] \"caf=C3=A9 =\")", "S: 3 OK done" },
        "café " },
    { "8bit bytes as sent", "1", Encoding::EightBit,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 4 FETCH (UID 5 BODY[1] {4}", "S: \xE9t", "S: )",
            "S: 3 OK done" },
        "\xE9t\r\n" },
    { "binary bytes with NUL", "3", Encoding::Binary,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[3])", "S: * 4 FETCH (UID 5 BODY[3] {5}", "S: a\0b"s, "S: )",
            "S: 3 OK done" },
        "a\0b\r\n"s },
    { "an empty part", "2", Encoding::Base64,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", "S: * 4 FETCH (UID 5 BODY[2] NIL)", "S: 3 OK done" }, "" },
    { "a message that is gone", "2", Encoding::Base64, { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", "S: 3 OK done" },
        std::nullopt },
    { "other messages' responses are ignored", "2", Encoding::SevenBit,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", "S: * 1 FETCH (FLAGS (\\Seen))",
            "S: * 2 FETCH (UID 3 BODY[2] \"not this\")", "S: * 4 FETCH (UID 5 BODY[2] \"this\")", "S: 3 OK done" },
        "this" },
};

class ScriptedPart : public testing::TestWithParam<PartCase> { };

} // namespace

TEST_P(ScriptedPart, FetchesAndDecodes)
{
    const PartCase &c = GetParam();
    // The server is declared before the session, so it is destroyed after it and outlives the
    // connection.
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, c.exchange }));
    Session session(scriptedConfiguration({ &server }));
    const auto outcome = outcomeOf<std::optional<std::string>>(
        session.fetchMessageAttachmentOperation("INBOX", 5, c.partID, c.encoding));
    // With no outcome the operation did not complete; the rest of the script then shows where the
    // exchange stopped.
    ASSERT_TRUE(outcome.has_value()) << server.remaining();
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    // Compares the optionals themselves, so a missing message and an empty part stay apart.
    EXPECT_EQ(outcome->value(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Parts, ScriptedPart, testing::ValuesIn(partCases),
    [](const auto &info) { return attachmentCaseName(info.param.name); });

TEST(ScriptedPartArguments, BadPartIdsAndUidsNeverReachTheServer)
{
    // 4294967296 is 2^32, one more than a 32-bit part number can hold. "2]\r\n4 LOGOUT" would
    // close the section early and put a second command on the wire, so a part id has to be checked
    // before it is written into a command. UID 0 is not valid in IMAP.
    const std::pair<std::uint32_t, const char *> cases[] = { { 5, "" }, { 5, "0" }, { 5, "1..2" }, { 5, "1." },
        { 5, "a" }, { 5, "1.TEXT" }, { 5, "4294967296" }, { 5, "2]\r\n4 LOGOUT" }, { 0, "1" } };
    for (const auto &[uid, partID] : cases) {
        SCOPED_TRACE(partID);
        // The script ends after the login, so a FETCH or even a SELECT would find no line to
        // match.
        ScriptedServer server(attachmentLoggedIn);
        Session session(scriptedConfiguration({ &server }));
        const auto outcome = outcomeOf<std::optional<std::string>>(
            session.fetchMessageAttachmentOperation("INBOX", uid, partID, Encoding::Base64));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, ErrorCode::CommandFailed);
    }
}

namespace {

struct Progress {
    std::uint32_t current;
    std::uint32_t maximum;
};

// A literal of `size` bytes sent in two lines of CRLF-terminated text, then
// the end of its FETCH response.
std::vector<std::string> bigPartLines(std::size_t size, std::size_t firstLine)
{
    // firstLine counts its CRLF, as size does. For 307200 and 102400 the lines hold 102398 'A' and
    // 204798 'B', and with two bytes of CRLF each they add up to 307200. Both lines need room for
    // their CRLF, or the unsigned subtraction wraps. Callers index the result: 0 is the
    // announcement, 1 the first line.
    return { "S: * 4 FETCH (UID 5 BODY[2] {" + std::to_string(size) + "}", "S: " + std::string(firstLine - 2, 'A'),
        "S: " + std::string(size - firstLine - 2, 'B'), "S: )" };
}

} // namespace

TEST(ScriptedPartProgress, ReportsBytesReceivedInOrderBeforeTheCompletion)
{
    // Large enough to arrive in more than one read, which the test needs to see more than one
    // report.
    const std::size_t size = 300 * 1024;
    std::vector<std::string> exchange = { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])" };
    const auto part = bigPartLines(size, 100 * 1024);
    exchange.insert(exchange.end(), part.begin(), part.end());
    exchange.push_back("S: 3 OK done");
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, exchange }));
    Session session(scriptedConfiguration({ &server }));

    std::vector<Progress> reports;
    std::optional<DownloadResult> outcome;
    // Set inside the completion to how many reports had come by then; comparing it with the final
    // count shows that none came later.
    std::size_t reportsAtCompletion = 0;
    auto operation = session.fetchMessageAttachmentOperation("INBOX", 5, "2", Encoding::SevenBit);
    operation->setProgress([&](std::uint32_t current, std::uint32_t maximum) {
        EXPECT_FALSE(outcome.has_value()) << "progress after the completion";
        reports.push_back({ current, maximum });
    });
    operation->start([&](const DownloadResult &r) {
        reportsAtCompletion = reports.size();
        outcome = r;
    });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    ASSERT_TRUE(outcome->value().has_value());
    EXPECT_EQ(outcome->value()->size(), size);

    // A single report could come from the end of the transfer alone; two show that bytes were told
    // while they arrived.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reportsAtCompletion, reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].maximum, size);
        if (i > 0) {
            // Strictly rising: a report that repeats the last figure fails as well.
            EXPECT_GT(reports[i].current, reports[i - 1].current);
        }
    }
    EXPECT_EQ(reports.back().current, size);
}

TEST(ScriptedPartProgress, CancellingDuringTheTransferEndsItWithoutMoreReports)
{
    const std::size_t size = 300 * 1024;
    const auto part = bigPartLines(size, 100 * 1024);
    // part[0] and part[1] announce 307200 bytes and send 102400 of them; the server then holds, so
    // the transfer can end only through the cancel.
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])", part[0], part[1], "WAIT" } }));
    Session session(scriptedConfiguration({ &server }));

    int reports = 0;
    int completions = 0;
    std::optional<DownloadResult> outcome;
    auto operation = session.fetchMessageAttachmentOperation("INBOX", 5, "2", Encoding::SevenBit);
    operation->setProgress([&](std::uint32_t current, std::uint32_t maximum) {
        EXPECT_FALSE(outcome.has_value()) << "progress after the completion";
        EXPECT_LT(current, maximum);
        ++reports;
    });
    operation->start([&](const DownloadResult &r) {
        ++completions;
        outcome = r;
    });
    // Waiting for both makes sure that progress has begun and that the server has nothing more to
    // send by itself.
    ASSERT_TRUE(waitFor([&] { return reports > 0 && server.waiting(); }));
    operation->cancel();
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::Cancelled);
    operation->cancel(); // after the end: nothing happens
    // Whatever was posted before this marker has arrived when it does.
    bool marked = false;
    mainThreadExecutor()([&] { marked = true; });
    ASSERT_TRUE(waitFor([&] { return marked; }));
    // Would also count a second completion that the later cancel() had posted ahead of the marker.
    EXPECT_EQ(completions, 1);
}

TEST(ScriptedOperationLife, CancelledBeforeStartItCompletesCancelledWithoutConnecting)
{
    ScriptedServer server({}); // a connection would be a fault
    Session session(scriptedConfiguration({ &server }));
    // Kept as the base type so that one loop can cancel both kinds. start() takes a callback of
    // the kind's own result type, which is why they are cast back below.
    const std::vector<std::shared_ptr<Operation>> operations
        = { session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(1)),
              session.fetchMessageAttachmentOperation("INBOX", 1, "1", Encoding::Base64) };
    std::vector<ErrorCode> codes;
    for (const auto &operation : operations)
        operation->cancel();
    std::static_pointer_cast<FetchMessagesOperation>(operations[0])->start([&](const Messages &r) {
        codes.push_back(r.ok() ? ErrorCode {} : r.error().code);
    });
    std::static_pointer_cast<FetchMessageAttachmentOperation>(operations[1])->start([&](const DownloadResult &r) {
        codes.push_back(r.ok() ? ErrorCode {} : r.error().code);
    });
    // start() on a cancelled operation still owes its one completion; a silent return would leave
    // the caller waiting.
    ASSERT_TRUE(waitFor([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, std::vector<ErrorCode>(2, ErrorCode::Cancelled));
}

TEST(ScriptedOperationLife, CancelAfterTheCompletionChangesNothing)
{
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 1 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS (\\Seen))", "S: 3 OK done" } }));
    Session session(scriptedConfiguration({ &server }));
    auto operation = session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(1));
    std::vector<Messages> outcomes;
    // Captures the operation by reference; a copied shared pointer held in its own callback would
    // keep the operation alive.
    operation->start([&](const Messages &r) {
        outcomes.push_back(r);
        operation->cancel(); // from inside the completion, too
    });
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    operation->cancel();
    operation->start([&](const Messages &r) { outcomes.push_back(r); }); // a second start does nothing
    // The operation had already ended as a success, so the late cancel() calls must not mark it.
    EXPECT_FALSE(operation->isCancelled());
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].ok());
    EXPECT_EQ(outcomes[0].value().size(), 1u);
}

namespace {

struct StaleCase {
    const char *name;
    std::vector<std::string> whileIdle; // what the first server does after the first fetch
};

// The two differ in what the client finds at its next use: the end of the stream, or a BYE line
// ahead of it.
const StaleCase staleCases[] = {
    { "the server closed it", { "CLOSE" } },
    { "the server said BYE and closed it", { "S: * BYE Disconnected for inactivity", "CLOSE" } },
};

class StaleConnection : public testing::TestWithParam<StaleCase> { };

} // namespace

TEST_P(StaleConnection, IsReopenedOnceForTheNextOperation)
{
    const StaleCase &c = GetParam();
    // The BYE goes out with the first fetch's reply and waits, unread, in
    // the client's buffer: as when a server times out an idle connection.
    std::vector<std::string> firstScript = script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 1 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS ())", "S: 3 OK done" } });
    // In the BYE case the server sends that line behind the reply, reads the second fetch under
    // tag 4 and only then closes, so the client does send its command on the old connection. In
    // the plain case the connection ends right after the first reply. The final "CLOSE" of
    // whileIdle is left off here because it is added for both below.
    if (c.whileIdle.front() != "CLOSE") {
        firstScript.insert(firstScript.end(), c.whileIdle.begin(), c.whileIdle.end() - 1);
        firstScript.push_back("C: 4 UID FETCH 2 (UID FLAGS)");
    }
    firstScript.push_back("CLOSE");
    ScriptedServer first(firstScript);
    // The repeated fetch has tag 3 and follows a login and a SELECT of its own, since a new
    // connection has no mailbox selected.
    ScriptedServer second(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 2 (UID FLAGS)", "S: * 2 FETCH (UID 2 FLAGS (\\Seen))", "S: 3 OK done" } }));
    Session session(scriptedConfiguration({ &first, &second }));

    for (const std::uint32_t uid : { 1u, 2u }) {
        const auto outcome = outcomeOf<std::vector<Message>>(
            session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(uid)));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        ASSERT_EQ(outcome->value().size(), 1u);
        EXPECT_EQ(outcome->value()[0].uid, uid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleConnection, testing::ValuesIn(staleCases),
    [](const auto &info) { return attachmentCaseName(info.param.name); });

TEST(StaleConnectionLimits, AFreshConnectionThatIsLostIsNotTriedAgain)
{
    // The first connection closes after serving one fetch, so the next operation finds it stale
    // and may open another.
    ScriptedServer first(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 1 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS ())", "S: 3 OK done", "CLOSE" } }));
    // This connection ends during its own first operation. There is no third server: one reopening
    // is all the operation gets, and the loss then goes to the caller.
    ScriptedServer second(script({ attachmentLoggedIn, { "C: 2 SELECT INBOX", "CLOSE" } }));
    Session session(scriptedConfiguration({ &first, &second }));
    ASSERT_TRUE(outcomeOf<std::vector<Message>>(
        session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(1)))
                    ->ok());
    const auto lost = outcomeOf<std::vector<Message>>(
        session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(1)));
    ASSERT_TRUE(lost.has_value());
    ASSERT_FALSE(lost->ok());
    EXPECT_EQ(lost->error().code, ErrorCode::ConnectionLost);
}

TEST(StaleConnectionLimits, ATransferThatReportedProgressIsNotStartedAgain)
{
    // A reader that saw progress would see it start over; the failure goes
    // to the caller instead (and a second connection would be a fault).
    const auto part = bigPartLines(300 * 1024, 100 * 1024);
    // The flags fetch comes first so that the connection has served an operation before it is
    // lost. A fresh connection is not tried again in any case, so without this fetch the test
    // would prove nothing about progress.
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 1 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS ())", "S: 3 OK done",
            "C: 4 UID FETCH 5 (UID BODY.PEEK[2])", part[0], part[1], "CLOSE" } }));
    Session session(scriptedConfiguration({ &server }));
    ASSERT_TRUE(outcomeOf<std::vector<Message>>(
        session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(1)))
                    ->ok());

    int reports = 0;
    auto operation = session.fetchMessageAttachmentOperation("INBOX", 5, "2", Encoding::SevenBit);
    operation->setProgress([&](std::uint32_t, std::uint32_t) { ++reports; });
    std::optional<DownloadResult> outcome;
    operation->start([&](const DownloadResult &r) { outcome = r; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::ConnectionLost);
    // Confirms the premise: with no report before the loss, the operation could have been started
    // again.
    EXPECT_GT(reports, 0);
}

namespace {

// Parts started while the only connection is held by a first fetch, so that
// they wait in the queue together.
struct HeldQueue {
    // Held by reference: the server must outlive this object. The callbacks set in add() capture
    // this, so the object must also stay where it is.
    ScriptedServer &server;
    Session session;
    // outcomes, operations and reports share one index, the one add() returns. Index 0 is the held
    // fetch, so the parts queued after it start at 1.
    std::vector<std::optional<DownloadResult>> outcomes;
    std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
    // Of each operation with progress, in order; and whether one came after
    // its completion.
    std::vector<std::vector<Progress>> reports;
    // Sticky: one late report for one part is enough to set it for the whole queue.
    bool reportAfterCompletion = false;

    // The held server is the first connection; any others are the next ones.
    explicit HeldQueue(ScriptedServer &held, std::vector<ScriptedServer *> later = {})
        : server(held)
        , session(scriptedConfiguration(withFirst(held, std::move(later))))
    {
    }
    static std::vector<ScriptedServer *> withFirst(ScriptedServer &held, std::vector<ScriptedServer *> later)
    {
        // Connections take the servers in list order, so the held one has to be at the front.
        later.insert(later.begin(), &held);
        return later;
    }

    std::size_t add(std::uint32_t uid, const std::string &partID, Encoding encoding, bool withProgress = false)
    {
        // Taken before anything is appended. The slots must exist before start(), since the
        // callbacks write into them by index; a reference into the vectors would dangle once a
        // later add() makes them grow.
        const std::size_t index = operations.size();
        outcomes.emplace_back();
        reports.emplace_back();
        auto operation = session.fetchMessageAttachmentOperation("INBOX", uid, partID, encoding);
        if (withProgress) {
            operation->setProgress([this, index](std::uint32_t current, std::uint32_t maximum) {
                reportAfterCompletion = reportAfterCompletion || outcomes[index].has_value();
                reports[index].push_back({ current, maximum });
            });
        }
        operation->start([this, index](const DownloadResult &r) { outcomes[index] = r; });
        operations.push_back(operation);
        return index;
    }
    // The first fetch (UID 4, part 1), held by the server's WAIT.
    bool holdFirst()
    {
        // Must be the first add() on the queue: the scripts expect this fetch under tag 3, and the
        // tests read its outcome at index 0.
        add(4, "1", Encoding::SevenBit);
        // Only when the server has reached its WAIT is the connection known to be taken; parts
        // added sooner might not queue up together.
        return waitFor([&] { return server.waiting(); });
    }
    // Lets the server go on past its WAIT and waits for every completion.
    bool releaseUntilDone()
    {
        // Lets go of one WAIT, so a script with two needs a server.release() of its own before
        // this call.
        server.release();
        return waitFor([&] { return allDone(); });
    }
    bool allDone() const
    {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); });
    }
};

// Has no answer until the WAIT is released; what is started meanwhile gathers in the queue, and
// the scripts go on at tag 4.
const std::vector<std::string> firstFetchHeld
    = { "C: 3 UID FETCH 4 (UID BODY.PEEK[1])", "WAIT", "S: * 1 FETCH (UID 4 BODY[1] \"first\")", "S: 3 OK done" };

} // namespace

namespace {

struct QueuedPart {
    std::uint32_t uid;
    std::string partID;
    Encoding encoding;
    bool withProgress;
    std::optional<std::string> bytes;
};

struct GroupCase {
    const char *name;
    std::vector<std::string> exchange; // after the held first fetch
    std::vector<QueuedPart> parts; // queued behind it
};

// Untagged FETCH responses name no command, so bytes are matched by UID and section. In the second
// case message 7 is in both commands and gets a response for each. In the third, part 1 of message
// 8 arrives after "6 OK", so the completion of a command does not prove that its parts are in; the
// answers to the other commands may still bring them. Decoding goes part by part: "dHdv" is base64
// for "two" and sits beside plain text in one response. Part "01.2" is asked for as 1.2.
const GroupCase groupCases[] = {
    { "parts of one message go out in one command",
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[2] BODY.PEEK[1.2] BODY.PEEK[3])",
            // A part whose progress is followed goes along; another message
            // asked for other parts goes in a command of its own, sent
            // before the first answer.
            "C: 5 UID FETCH 6 (UID BODY.PEEK[1])",
            "S: * 2 FETCH (UID 5 BODY[1] \"one\" BODY[2] \"dHdv\" BODY[1.2] \"caf=C3=A9\" BODY[3] \"three\")",
            "S: 4 OK done", "S: * 3 FETCH (UID 6 BODY[1] \"six\")", "S: 5 OK done" },
        { { 5, "1", Encoding::SevenBit, false, "one" }, { 5, "2", Encoding::Base64, false, "two" },
            { 5, "01.2", Encoding::QuotedPrintable, false, "café" }, { 5, "3", Encoding::SevenBit, true, "three" },
            { 6, "1", Encoding::SevenBit, false, "six" } } },
    { "messages asked for the same sections share one command",
        { "C: 4 UID FETCH 5,6,7 (UID BODY.PEEK[1])",
            // Message 7 is asked for one more section: that one goes with 8's.
            "C: 5 UID FETCH 7,8 (UID BODY.PEEK[2])", "S: * 2 FETCH (UID 5 BODY[1] \"five\")",
            "S: * 3 FETCH (UID 6 BODY[1] \"six\")", "S: * 4 FETCH (UID 7 BODY[1] \"seven\")", "S: 4 OK done",
            "S: * 5 FETCH (UID 8 BODY[2] \"eight\")", "S: * 4 FETCH (UID 7 BODY[2] \"seven two\")", "S: 5 OK done" },
        { { 5, "1", Encoding::SevenBit, false, "five" }, { 6, "1", Encoding::SevenBit, false, "six" },
            { 7, "1", Encoding::SevenBit, false, "seven" }, { 7, "2", Encoding::SevenBit, false, "seven two" },
            { 8, "2", Encoding::SevenBit, false, "eight" } } },
    { "commands sent together are answered in another order, their responses mixed",
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "C: 5 UID FETCH 6,7 (UID BODY.PEEK[2])",
            "C: 6 UID FETCH 8 (UID BODY.PEEK[1] BODY.PEEK[2])", "S: * 3 FETCH (UID 6 BODY[2] \"six\")",
            "S: * 5 FETCH (UID 8 BODY[2] \"eight two\")", "S: * 2 FETCH (UID 5 BODY[1] \"five\")",
            "S: * 4 FETCH (UID 7 BODY[2] \"c2V2ZW4=\")", "S: 5 OK done", "S: 6 OK done",
            "S: * 5 FETCH (UID 8 BODY[1] \"eight one\")", "S: 4 OK done" },
        { { 5, "1", Encoding::SevenBit, false, "five" }, { 6, "2", Encoding::SevenBit, true, "six" },
            { 7, "2", Encoding::Base64, false, "seven" }, { 8, "1", Encoding::SevenBit, false, "eight one" },
            { 8, "2", Encoding::SevenBit, true, "eight two" } } },
};

class ScriptedPartGroup : public testing::TestWithParam<GroupCase> { };

} // namespace

TEST_P(ScriptedPartGroup, EachPartGetsItsOwnBytes)
{
    const GroupCase &c = GetParam();
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld, c.exchange }));
    HeldQueue queue(server);
    ASSERT_TRUE(queue.holdFirst());
    // The order matters: UIDs and sections appear in the expected commands as the parts were
    // queued.
    for (const QueuedPart &part : c.parts)
        queue.add(part.uid, part.partID, part.encoding, part.withProgress);
    ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

    ASSERT_TRUE(queue.outcomes[0]->ok()) << queue.outcomes[0]->error().description;
    EXPECT_EQ(queue.outcomes[0]->value(), "first");
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        SCOPED_TRACE(c.parts[i].partID);
        // The held fetch takes index 0, so part i is at i + 1.
        const auto &outcome = queue.outcomes[i + 1];
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        EXPECT_EQ(outcome->value(), c.parts[i].bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ScriptedPartGroup, testing::ValuesIn(groupCases),
    [](const auto &info) { return attachmentCaseName(info.param.name); });

TEST(ScriptedPartGroups, AGroupTheServerRefusesRunsPartByPart)
{
    for (const bool withProgress : { false, true }) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        // NO to the joined command does not say which section it was for, so the three parts are
        // asked for again, one at a time, under tags 5 to 7. Only part 9 may get the error; part
        // 2, answered with OK but no FETCH, completes with no value.
        ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld,
            { "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[9] BODY.PEEK[2])", "S: 4 NO No such part",
                "C: 5 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 2 FETCH (UID 5 BODY[1] \"one\")", "S: 5 OK done",
                "C: 6 UID FETCH 5 (UID BODY.PEEK[9])", "S: 6 NO No such part",
                // Gone by now: no value, as when asked alone.
                "C: 7 UID FETCH 5 (UID BODY.PEEK[2])", "S: 7 OK done" } }));
        HeldQueue queue(server);
        ASSERT_TRUE(queue.holdFirst());
        queue.add(5, "1", Encoding::SevenBit, withProgress);
        queue.add(5, "9", Encoding::SevenBit, withProgress);
        queue.add(5, "2", Encoding::SevenBit, withProgress);
        ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

        ASSERT_TRUE(queue.outcomes[1]->ok()) << queue.outcomes[1]->error().description;
        EXPECT_EQ(queue.outcomes[1]->value(), "one");
        ASSERT_FALSE(queue.outcomes[2]->ok());
        EXPECT_EQ(queue.outcomes[2]->error().code, ErrorCode::CommandFailed);
        ASSERT_TRUE(queue.outcomes[3]->ok()) << queue.outcomes[3]->error().description;
        EXPECT_EQ(queue.outcomes[3]->value(), std::nullopt);
    }
}

TEST(ScriptedPartGroups, CancellingOneOfAGroupEndsOnlyIt)
{
    // The second WAIT comes after the joined command is on the wire and before its answer, so the
    // cancel below strikes a part already asked for.
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[2])", "WAIT",
            "S: * 2 FETCH (UID 5 BODY[1] \"one\" BODY[2] \"two\")", "S: 4 OK done" } }));
    HeldQueue queue(server);
    ASSERT_TRUE(queue.holdFirst());
    queue.add(5, "1", Encoding::SevenBit);
    queue.add(5, "2", Encoding::SevenBit);
    server.release();
    // The outcome of the first fetch shows that the first WAIT is past, so a waiting server is at
    // the second one.
    ASSERT_TRUE(waitFor([&] { return queue.outcomes[0].has_value() && server.waiting(); }));
    // Index 2 is part 2. The server still sends its bytes in the same response as part 1, which
    // must get its own all the same.
    queue.operations[2]->cancel();
    ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

    ASSERT_TRUE(queue.outcomes[1]->ok()) << queue.outcomes[1]->error().description;
    EXPECT_EQ(queue.outcomes[1]->value(), "one");
    ASSERT_FALSE(queue.outcomes[2]->ok());
    EXPECT_EQ(queue.outcomes[2]->error().code, ErrorCode::Cancelled);
}

namespace {

// A part sent as a literal of `size` bytes of `fill`, CRLF-terminated.
struct BigPart {
    std::uint32_t uid;
    std::string partID;
    // Counts the closing CRLF, so it must be at least 2 or bytes() wraps below zero.
    std::size_t size;
    char fill;

    std::string bytes() const { return std::string(size - 2, fill) + "\r\n"; }
};

// One FETCH response carrying the given parts of one message, the UID
// before them or after them.
std::vector<std::string> fetchResponse(std::uint32_t sequence, const std::vector<BigPart> &parts, bool uidFirst)
{
    // The first part's UID stands for the whole response, so parts must not be empty and must
    // belong to one message.
    const std::string uid = "UID " + std::to_string(parts.front().uid);
    std::vector<std::string> lines;
    // line holds the text before the next announcement. For parts 1 and 2 with the UID last, the
    // server sends "* 2 FETCH (BODY[1] {102400}", the bytes, " BODY[2] {204800}", the bytes and "
    // UID 5)". The bytes lose their CRLF below because the end of the scripted line supplies it.
    std::string line = "S: * " + std::to_string(sequence) + " FETCH (" + (uidFirst ? uid + " " : "");
    for (const BigPart &part : parts) {
        lines.push_back(line + "BODY[" + part.partID + "] {" + std::to_string(part.size) + "}");
        lines.push_back("S: " + part.bytes().substr(0, part.size - 2));
        line = "S:  ";
    }
    lines.push_back(uidFirst ? "S: )" : line + uid + ")");
    return lines;
}

// Every report of one part, in order: its own size each time, rising, the
// last at its size.
void expectOwnProgress(const std::vector<Progress> &reports, std::size_t size)
{
    // Ends only this helper, not the calling test; back() below needs at least one report.
    ASSERT_FALSE(reports.empty());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].maximum, size) << i;
        if (i > 0) {
            EXPECT_GT(reports[i].current, reports[i - 1].current) << i;
        }
    }
    EXPECT_EQ(reports.back().current, size);
}

struct ProgressGroupCase {
    const char *name;
    std::vector<BigPart> parts; // queued in this order, each with progress
    std::string command;
    // The FETCH responses, each the parts (indices) of one message.
    std::vector<std::vector<std::size_t>> answers;
    bool uidFirst;
    // Whether each part's bytes are told to it while they arrive, or only
    // once the answer is in (the server named no UID before them, and the
    // part ids alone do not tell the messages apart).
    bool whileArriving;

    friend void PrintTo(const ProgressGroupCase &c, std::ostream *out) { *out << c.name; }
};

const std::size_t k = 1024;

// In the first case the answers come as messages 6, 5 and 7, so progress cannot go by queue order.
// With the UID last, a literal being read has only its section to go by: for parts 1 and 2 of
// message 5 that is enough, but with messages 5 and 6 both asked for part 2 it is not, and
// whileArriving is false. The sizes differ within a case, so a report sent to the wrong part shows
// in its maximum.
const ProgressGroupCase progressGroupCases[] = {
    { "messages asked for the same part, answered in another order",
        { { 5, "2", 200 * k, 'a' }, { 6, "2", 150 * k, 'b' }, { 7, "2", 100 * k, 'c' } },
        "C: 4 UID FETCH 5,6,7 (UID BODY.PEEK[2])", { { 1 }, { 0 }, { 2 } }, true, true },
    { "parts of one message", { { 5, "1", 100 * k, 'a' }, { 5, "2", 200 * k, 'b' }, { 5, "1.2", 90 * k, 'c' } },
        "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[2] BODY.PEEK[1.2])", { { 2, 0, 1 } }, true, true },
    { "parts of one message, the UID after them", { { 5, "1", 100 * k, 'a' }, { 5, "2", 200 * k, 'b' } },
        "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[2])", { { 0, 1 } }, false, true },
    { "messages that name their UID after the part", { { 5, "2", 200 * k, 'a' }, { 6, "2", 150 * k, 'b' } },
        "C: 4 UID FETCH 5,6 (UID BODY.PEEK[2])", { { 0 }, { 1 } }, false, false },
};

class ScriptedPartGroupProgress : public testing::TestWithParam<ProgressGroupCase> { };

} // namespace

TEST_P(ScriptedPartGroupProgress, EachPartGetsItsOwnProgressAndBytes)
{
    const ProgressGroupCase &c = GetParam();
    std::vector<std::string> exchange = { c.command };
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        std::vector<BigPart> parts;
        for (const std::size_t index : c.answers[i])
            parts.push_back(c.parts[index]);
        // Sequence numbers start at 2, since the held fetch's message has 1.
        const auto lines = fetchResponse(std::uint32_t(i + 2), parts, c.uidFirst);
        exchange.insert(exchange.end(), lines.begin(), lines.end());
    }
    exchange.push_back("S: 4 OK done");
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld, exchange }));
    HeldQueue queue(server);
    ASSERT_TRUE(queue.holdFirst());
    for (const BigPart &part : c.parts)
        queue.add(part.uid, part.partID, Encoding::SevenBit, true);
    ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

    EXPECT_FALSE(queue.reportAfterCompletion);
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const BigPart &part = c.parts[i];
        SCOPED_TRACE(std::to_string(part.uid) + " " + part.partID);
        const auto &outcome = queue.outcomes[i + 1];
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        EXPECT_EQ(outcome->value(), part.bytes());
        // Required even when nothing is told during the transfer: the last report has to reach the
        // size once the answer is in.
        expectOwnProgress(queue.reports[i + 1], part.size);
        if (c.whileArriving) {
            EXPECT_GE(queue.reports[i + 1].size(), 2u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, ScriptedPartGroupProgress, testing::ValuesIn(progressGroupCases),
    [](const auto &info) { return attachmentCaseName(info.param.name); });

TEST(ScriptedPartGroups, AGroupCutShortRunsPartByPartAndItsProgressNeverGoesBack)
{
    const BigPart five { 5, "2", 200 * k, 'a' };
    const BigPart six { 6, "2", 150 * k, 'b' };
    // The connection ends in the middle of the first part.
    ScriptedServer first(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld,
        { "C: 4 UID FETCH 5,6 (UID BODY.PEEK[2])", "S: * 2 FETCH (UID 5 BODY[2] {" + std::to_string(five.size) + "}",
            "S: " + std::string(100 * k, five.fill), "CLOSE" } }));
    // On the new connection the parts are no longer joined: each has a command of its own, with
    // tags from 3 again.
    std::vector<std::string> alone
        = script({ attachmentLoggedIn, attachmentSelected, { "C: 3 UID FETCH 5 (UID BODY.PEEK[2])" },
            fetchResponse(2, { five }, true), { "S: 3 OK done", "C: 4 UID FETCH 6 (UID BODY.PEEK[2])" },
            fetchResponse(3, { six }, true), { "S: 4 OK done" } });
    ScriptedServer second(alone);
    HeldQueue queue(first, { &second });
    ASSERT_TRUE(queue.holdFirst());
    queue.add(five.uid, five.partID, Encoding::SevenBit, true);
    queue.add(six.uid, six.partID, Encoding::SevenBit, true);
    ASSERT_TRUE(queue.releaseUntilDone()) << first.remaining() << second.remaining();

    for (const auto &[index, part] : { std::pair { 1, five }, std::pair { 2, six } }) {
        SCOPED_TRACE(part.uid);
        ASSERT_TRUE(queue.outcomes[index]->ok()) << queue.outcomes[index]->error().description;
        EXPECT_EQ(queue.outcomes[index]->value(), part.bytes());
        // The reports of both attempts are in one list. Up to 102402 of the first part's 204800
        // bytes arrived before the cut, so the second run has to keep quiet until it passes the
        // last figure told, or the strict rise would fail.
        expectOwnProgress(queue.reports[index], part.size);
    }
    // The first part had told of its bytes before the cut.
    EXPECT_GE(queue.reports[1].size(), 3u);
}

TEST(ScriptedPartGroups, CancellingOneOfAGroupWithProgressEndsOnlyIt)
{
    const BigPart five { 5, "2", 200 * k, 'a' };
    const BigPart six { 6, "2", 200 * k, 'b' };
    const BigPart seven { 7, "2", 100 * k, 'c' };
    std::vector<std::string> exchange = { "C: 4 UID FETCH 5,6,7 (UID BODY.PEEK[2])" };
    for (const auto &line : fetchResponse(2, { five }, true))
        exchange.push_back(line);
    // Six's bytes stop half-way until the test has cancelled it.
    exchange.push_back("S: * 3 FETCH (UID 6 BODY[2] {" + std::to_string(six.size) + "}");
    // This line and the one after the WAIT make up the announced 204800 bytes: 102398 and a CRLF,
    // twice.
    exchange.push_back("S: " + std::string(100 * k - 2, six.fill));
    exchange.push_back("WAIT");
    exchange.push_back("S: " + std::string(six.size - 100 * k - 2, six.fill));
    exchange.push_back("S: )");
    for (const auto &line : fetchResponse(4, { seven }, true))
        exchange.push_back(line);
    exchange.push_back("S: 4 OK done");
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld, exchange }));
    HeldQueue queue(server);
    ASSERT_TRUE(queue.holdFirst());
    for (const BigPart &part : { five, six, seven })
        queue.add(part.uid, part.partID, Encoding::SevenBit, true);
    server.release();
    // Reports for six can only come after the first WAIT, so the server is then at the second,
    // with half of the literal sent.
    ASSERT_TRUE(waitFor([&] { return !queue.reports[2].empty() && server.waiting(); })) << server.remaining();
    queue.operations[2]->cancel();
    // Read right after the cancel; the other half of six still arrives once the server is released
    // and must add no report.
    const std::size_t reportsAtCancel = queue.reports[2].size();
    ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

    ASSERT_FALSE(queue.outcomes[2]->ok());
    EXPECT_EQ(queue.outcomes[2]->error().code, ErrorCode::Cancelled);
    EXPECT_EQ(queue.reports[2].size(), reportsAtCancel);
    // Seven comes after the cancelled literal in the stream, so its bytes show that the rest of
    // six was read to its end.
    for (const auto &[index, part] : { std::pair { 1, five }, std::pair { 3, seven } }) {
        SCOPED_TRACE(part.uid);
        ASSERT_TRUE(queue.outcomes[index]->ok()) << queue.outcomes[index]->error().description;
        EXPECT_EQ(queue.outcomes[index]->value(), part.bytes());
        expectOwnProgress(queue.reports[index], part.size);
    }
}

TEST(ScriptedPartPipeline, ARefusalAmongCommandsSentTogetherIsTheRefusedPartsAloneAndTheTagsGoOn)
{
    // Three commands at once; the second is refused first. Every answer is
    // read, then each part runs alone, under the tags after the last sent.
    ScriptedServer server(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "C: 5 UID FETCH 6 (UID BODY.PEEK[9])",
            "C: 6 UID FETCH 7 (UID BODY.PEEK[1])", "S: 5 NO No such part", "S: * 2 FETCH (UID 5 BODY[1] \"five\")",
            "S: 4 OK done", "S: * 4 FETCH (UID 7 BODY[1] \"seven\")", "S: 6 OK done",
            "C: 7 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 2 FETCH (UID 5 BODY[1] \"five\")", "S: 7 OK done",
            "C: 8 UID FETCH 6 (UID BODY.PEEK[9])", "S: 8 NO No such part", "C: 9 UID FETCH 7 (UID BODY.PEEK[1])",
            "S: * 4 FETCH (UID 7 BODY[1] \"seven\")", "S: 9 OK done" } }));
    HeldQueue queue(server);
    ASSERT_TRUE(queue.holdFirst());
    // Messages 5 and 7 ask for the same section, but with 6 queued between them they go in
    // separate commands. The refusal of 6 also sends 5 and 7 out again, although the server had
    // answered both.
    queue.add(5, "1", Encoding::SevenBit);
    queue.add(6, "9", Encoding::SevenBit);
    queue.add(7, "1", Encoding::SevenBit, true);
    ASSERT_TRUE(queue.releaseUntilDone()) << server.remaining();

    ASSERT_TRUE(queue.outcomes[1]->ok()) << queue.outcomes[1]->error().description;
    EXPECT_EQ(queue.outcomes[1]->value(), "five");
    ASSERT_FALSE(queue.outcomes[2]->ok());
    EXPECT_EQ(queue.outcomes[2]->error().code, ErrorCode::CommandFailed);
    // The server's own text has to reach the caller of the refused part.
    EXPECT_NE(queue.outcomes[2]->error().description.find("No such part"), std::string::npos)
        << queue.outcomes[2]->error().description;
    ASSERT_TRUE(queue.outcomes[3]->ok()) << queue.outcomes[3]->error().description;
    EXPECT_EQ(queue.outcomes[3]->value(), "seven");
    EXPECT_FALSE(queue.reportAfterCompletion);
}

TEST(ScriptedPartPipeline, AConnectionLostBetweenAnswersLosesNoPart)
{
    const BigPart six { 6, "2", 150 * k, 'b' };
    // The first answer is in; the connection ends in the middle of the second.
    ScriptedServer first(script({ attachmentLoggedIn, attachmentSelected, firstFetchHeld,
        { "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "C: 5 UID FETCH 6 (UID BODY.PEEK[2])",
            "S: * 2 FETCH (UID 5 BODY[1] \"five\")", "S: 4 OK done",
            "S: * 3 FETCH (UID 6 BODY[2] {" + std::to_string(six.size) + "}", "S: " + std::string(100 * k, six.fill),
            "CLOSE" } }));
    // Five is fetched again although the first connection had answered it in full: when the
    // connection ends before the last answer, the commands sent together are all repeated, one
    // part at a time.
    ScriptedServer second(script({ attachmentLoggedIn, attachmentSelected,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 2 FETCH (UID 5 BODY[1] \"five\")", "S: 3 OK done",
            "C: 4 UID FETCH 6 (UID BODY.PEEK[2])" },
        fetchResponse(3, { six }, true), { "S: 4 OK done" } }));
    HeldQueue queue(first, { &second });
    ASSERT_TRUE(queue.holdFirst());
    queue.add(5, "1", Encoding::SevenBit);
    queue.add(six.uid, six.partID, Encoding::SevenBit, true);
    ASSERT_TRUE(queue.releaseUntilDone()) << first.remaining() << second.remaining();

    ASSERT_TRUE(queue.outcomes[1]->ok()) << queue.outcomes[1]->error().description;
    EXPECT_EQ(queue.outcomes[1]->value(), "five");
    ASSERT_TRUE(queue.outcomes[2]->ok()) << queue.outcomes[2]->error().description;
    EXPECT_EQ(queue.outcomes[2]->value(), six.bytes());
    // Includes what was told on the first connection, so the figures may not start over on the
    // second.
    expectOwnProgress(queue.reports[2], six.size);
}
