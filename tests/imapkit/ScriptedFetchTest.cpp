// Message and part fetches against scripted servers: one conversation per
// behaviour or server quirk, from ordinary replies to hostile ones.
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/Session.h"
#include "imapkit/internal/FetchResponse.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;
using namespace std::string_literals;

namespace {

// In a script, "S: " lines are what the server sends and "C: " lines what the client must send.
// The login takes tag 1, so whatever is played after it begins at tag 2. This list also serves as
// a complete script where the client must stop after logging in.
const std::vector<std::string> fetchLoggedIn
    = { "S: * OK [CAPABILITY IMAP4rev1] ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
// The select takes tag 2, so an exchange appended to these two lists has to begin with tag 3, or
// its first "C: " line will not match.
const std::vector<std::string> inboxSelected
    = { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: * OK [UIDVALIDITY 7] ok", "S: 2 OK [READ-WRITE] Selected" };

// Writes bytes as an IMAP literal: the count in braces, a line break, then the bytes themselves,
// so "abc" becomes "{3}", CRLF, "abc". The count comes from size(), which includes NUL bytes and
// line breaks. A wrong count would make the parser take the text after the literal for its
// contents, or the reverse.
std::string literal(const std::string &bytes)
{
    return "{" + std::to_string(bytes.size()) + "}\r\n" + bytes;
}

// GoogleTest does not accept spaces or punctuation in parameter names, so every character that is
// not a letter or digit becomes an underscore: "a NIL header" turns into "a_NIL_header". Two cases
// whose names differ in punctuation alone would collide.
std::string fetchCaseName(const char *text)
{
    std::string result;
    // isalnum is undefined for negative values, which a plain char can hold; hence the cast to
    // unsigned char.
    for (const char *c = text; *c; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}

using Messages = Result<std::vector<Message>>;

// One row of the table: the arguments of the fetch, the script that follows login and select, and
// the check on the outcome. Because of the two lists played before it, the exchange counts its
// tags from 3.
struct FetchCase {
    const char *name;
    MessagesRequestKind kind;
    IndexSet uids;
    std::vector<std::string> exchange; // after the login and the select
    // Returns void because the ASSERT macros leave the function with a bare return. A failed one
    // ends this check, so later lines may rely on what was asserted before them.
    std::function<void(const Messages &)> check;
};

// The sender's name is an encoded word in which =C3=BC stands for the two UTF-8 bytes of "ü". The
// blank line at the end closes the header block.
const std::string header = "From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.org>\r\nSubject: Hello\r\n"
                           "Message-ID: <m1@example.org>\r\nDate: Mon, 3 Jun 2024 09:00:00 +0000\r\n\r\n";
// A text part and a PDF marked as an attachment inside a multipart/mixed. The structure carries no
// part numbers; they follow from position, which makes the PDF part "2".
const std::string mixedStructure
    = "((\"TEXT\" \"PLAIN\" (\"CHARSET\" \"utf-8\") NIL NIL \"QUOTED-PRINTABLE\" 120 4 NIL NIL NIL NIL)"
      "(\"APPLICATION\" \"PDF\" (\"NAME\" \"report.pdf\") NIL NIL \"BASE64\" 4000 NIL (\"attachment\" "
      "(\"FILENAME\" \"report.pdf\")) NIL NIL) \"MIXED\" (\"BOUNDARY\" \"b\") NIL NIL NIL)";

// Multiparts nested depth deep around one text part.
std::string nested(int depth)
{
    // All opening parentheses come first, then the innermost text part, then one subtype and
    // closing parenthesis per level. nested(2) reads: two "(", the text part, and " "MIXED")"
    // twice. The loop must run exactly depth times to keep the list balanced.
    std::string structure(std::size_t(depth), '(');
    structure += "(\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1)";
    for (int i = 0; i < depth; ++i)
        structure += " \"MIXED\")";
    return structure;
}

// Counts levels, with a part without children as 1. One multipart around one text part gives 2, so
// nested(100) read in full would give 101.
int depthOf(const Part &part)
{
    int deepest = 0;
    for (const Part &child : part.parts)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

// The rows are built from header and mixedStructure, so both must stay defined above the table:
// objects in one file are initialised in the order of their definitions. In the row on 32 bits the
// set reaches 4294967300, but the expected command stops at 4294967295, the largest value 32 bits
// can hold.
const FetchCase fetchCases[] = {
    { "flags of one UID", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: * 2 FETCH (UID 4 FLAGS (\\Seen \\Flagged $Label1 \\Recent))",
            "S: 3 OK Fetch completed" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok()) << r.error().description;
            ASSERT_EQ(r.value().size(), 1u);
            EXPECT_EQ(r.value()[0].uid, 4u);
            // The reply also carries $Label1 and \Recent. The comparison is exact, so neither may
            // add a bit to the flags or make the fetch fail.
            EXPECT_EQ(r.value()[0].flags, MessageFlag::Seen | MessageFlag::Flagged);
            // Items that were not requested stay empty optionals, which lets a caller tell "not
            // fetched" from "fetched but blank".
            EXPECT_FALSE(r.value()[0].header.has_value());
            EXPECT_FALSE(r.value()[0].mainPart.has_value());
        } },
    { "every system flag", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: * 2 FETCH (FLAGS (\\Answered \\Draft \\Deleted) UID 4)", "S: 3 OK done" },
        [](const Messages &r) {
            // Here the UID comes after the flags in the reply, so the flags have to be kept until
            // the message they belong to is known.
            ASSERT_TRUE(r.ok() && r.value().size() == 1);
            EXPECT_EQ(r.value()[0].flags, MessageFlag::Answered | MessageFlag::Draft | MessageFlag::Deleted);
        } },
    { "a UID the folder does not hold", MessagesRequestKind::Flags, IndexSet(99),
        { "C: 3 UID FETCH 99 (UID FLAGS)", "S: 3 OK Fetch completed" },
        [](const Messages &r) {
            // An OK without a FETCH response is a success with no messages, not an error.
            ASSERT_TRUE(r.ok());
            EXPECT_TRUE(r.value().empty());
        } },
    { "responses about other messages are ignored", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: * 1 FETCH (FLAGS (\\Deleted))", "S: * 5 FETCH (UID 9 FLAGS (\\Seen))",
            "S: * 2 EXPUNGE", "S: * 2 FETCH (UID 4 FLAGS (\\Answered))", "S: 3 OK done" },
        [](const Messages &r) {
            // The server may mix in news about other messages. One response has no UID, one has
            // UID 9, which was not requested, and an EXPUNGE falls in between; the single message
            // left is UID 4 with its own flags.
            ASSERT_TRUE(r.ok());
            ASSERT_EQ(r.value().size(), 1u);
            EXPECT_EQ(r.value()[0].uid, 4u);
            EXPECT_EQ(r.value()[0].flags, MessageFlag::Answered);
        } },
    { "two responses for one UID make one message", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: * 2 FETCH (UID 4 FLAGS (\\Seen))",
            "S: * 2 FETCH (UID 4 FLAGS (\\Seen \\Flagged))", "S: 3 OK done" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok());
            ASSERT_EQ(r.value().size(), 1u);
            // The second response repeats \Seen and adds \Flagged, so the expected set is the same
            // whether later flags replace the earlier ones or are joined to them.
            EXPECT_EQ(r.value()[0].flags, MessageFlag::Seen | MessageFlag::Flagged);
        } },
    { "ranges of UIDs, in the server's order", MessagesRequestKind::Uid,
        [] {
            // The set needs a second call to add 7, so a lambda invoked on the spot builds it
            // inside the initialiser. It must come out as "1:3,7" in the command.
            IndexSet set = IndexSet::range(1, 3);
            set.addIndex(7);
            return set;
        }(),
        { "C: 3 UID FETCH 1:3,7 (UID)", "S: * 4 FETCH (UID 7)", "S: * 1 FETCH (UID 1)", "S: * 3 FETCH (UID 3)",
            "S: 3 OK done" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok());
            std::vector<std::uint32_t> uids;
            for (const Message &message : r.value())
                uids.push_back(message.uid);
            // The result keeps the order of arrival, 7 before 1 and 3, and is not sorted. UID 2
            // was requested but got no response, so it is absent rather than present as an empty
            // message.
            EXPECT_EQ(uids, (std::vector<std::uint32_t> { 7, 1, 3 }));
        } },
    { "UIDs past 32 bits are left out", MessagesRequestKind::Uid, IndexSet::range(4294967290ull, 4294967300ull),
        { "C: 3 UID FETCH 4294967290:4294967295 (UID)", "S: 3 OK done" },
        [](const Messages &r) { ASSERT_TRUE(r.ok()); } },
    { "structure and full headers", MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODYSTRUCTURE BODY.PEEK[HEADER])",
            "S: * 3 FETCH (UID 5 BODYSTRUCTURE " + mixedStructure + " BODY[HEADER] " + literal(header) + ")",
            "S: 3 OK done" },
        [](const Messages &r) {
            // The command asks for BODY.PEEK[HEADER], but the response names the section
            // BODY[HEADER]; the two must be matched up. The header travels as a literal, so its
            // line breaks do not end the response.
            ASSERT_TRUE(r.ok()) << r.error().description;
            ASSERT_EQ(r.value().size(), 1u);
            const Message &m = r.value()[0];
            ASSERT_TRUE(m.header.has_value());
            EXPECT_EQ(m.header->subject, "Hello");
            EXPECT_EQ(m.header->from, (Address { "Jürgen", "j@example.org" }));
            // The message ID is expected without the angle brackets it has in the header.
            EXPECT_EQ(m.header->messageID, "m1@example.org");
            ASSERT_TRUE(m.mainPart.has_value());
            EXPECT_EQ(m.mainPart->mimeType, "multipart/mixed");
            ASSERT_EQ(m.mainPart->parts.size(), 2u);
            EXPECT_EQ(m.mainPart->parts[1].partID, "2");
            EXPECT_EQ(m.mainPart->parts[1].filename, "report.pdf");
            EXPECT_EQ(m.mainPart->parts[1].encoding, Encoding::Base64);
            // The text part has no disposition and is not counted; the PDF is the one attachment.
            ASSERT_EQ(m.attachments().size(), 1u);
            EXPECT_EQ(m.attachments()[0].partID, "2");
            // Flags were not part of this request, so they keep their empty value.
            EXPECT_EQ(m.flags, MessageFlag::None);
        } },
    { "a header with raw NUL bytes", MessagesRequestKind::FullHeaders, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[HEADER])",
            "S: * 3 FETCH (UID 5 BODY[HEADER] " + literal("Subject: cut\0here\r\nTo: a@example.org\r\n\r\n"s) + ")",
            "S: 3 OK done" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok() && r.value().size() == 1);
            // The s suffix on the scripted header keeps the NUL in the string; without it the text
            // would end at "cut". The NUL is expected to become U+FFFD, the bytes EF BF BD, and
            // the To line after it must still be read. The escape ends before "here" because h is
            // not a hex digit.
            EXPECT_EQ(r.value()[0].header->subject, "cut\xEF\xBF\xBDhere");
            EXPECT_EQ(r.value()[0].header->to.size(), 1u);
        } },
    { "a NIL header", MessagesRequestKind::FullHeaders, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[HEADER])", "S: * 3 FETCH (UID 5 BODY[HEADER] NIL)", "S: 3 OK done" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok() && r.value().size() == 1);
            ASSERT_TRUE(r.value()[0].header.has_value());
            // NIL for a requested header gives a header that is present but equal to a default
            // one, so callers that asked for headers need not handle a missing one here.
            EXPECT_EQ(*r.value()[0].header, MessageHeader {});
        } },
    { "a structure nested past the depth read", MessagesRequestKind::Structure, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODYSTRUCTURE)", "S: * 3 FETCH (UID 5 BODYSTRUCTURE " + nested(100) + ")",
            "S: 3 OK done" },
        [](const Messages &r) {
            ASSERT_TRUE(r.ok()) << r.error().description;
            ASSERT_EQ(r.value().size(), 1u);
            // A structure that is too deep is cut, not refused: the fetch succeeds and the tree
            // ends one level below the limit. The case tests the cut as long as the limit is below
            // 100, since the uncut tree has 101 levels.
            EXPECT_EQ(depthOf(*r.value()[0].mainPart), FetchResponse::maximumPartDepth + 1);
        } },
    { "a structure nested past what libetpan may parse", MessagesRequestKind::Structure, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODYSTRUCTURE)", "S: * 3 FETCH (UID 5 BODYSTRUCTURE " + nested(100000) + ")" },
        [](const Messages &r) {
            ASSERT_FALSE(r.ok());
            // The script has no tagged reply after the structure, so the client must give up on
            // the response itself instead of waiting for the command to finish.
            EXPECT_EQ(r.error().code, ErrorCode::ResponseTooLarge) << r.error().description;
        } },
    { "the server refuses the fetch", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: 3 NO [SERVERBUG] Internal error" },
        [](const Messages &r) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().code, ErrorCode::CommandFailed);
            // The server's own words have to survive into the description, since the code alone
            // does not tell why the command failed.
            EXPECT_NE(r.error().description.find("Internal error"), std::string::npos) << r.error().description;
        } },
    { "the connection ends in the middle of a literal", MessagesRequestKind::FullHeaders, IndexSet(5),
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[HEADER])", "S: * 3 FETCH (UID 5 BODY[HEADER] {100}", "S: Subject: cut",
            "CLOSE" },
        [](const Messages &r) {
            ASSERT_FALSE(r.ok());
            // The literal announces 100 bytes and the connection closes long before that. This
            // must count as a lost connection, not as a short header.
            EXPECT_EQ(r.error().code, ErrorCode::ConnectionLost) << r.error().description;
        } },
    { "the server says BYE in the middle", MessagesRequestKind::Flags, IndexSet(4),
        { "C: 3 UID FETCH 4 (UID FLAGS)", "S: * 2 FETCH (UID 4 FLAGS ())", "S: * BYE shutting down", "CLOSE" },
        [](const Messages &r) {
            ASSERT_FALSE(r.ok());
            // A complete response for UID 4 came before the BYE. The fetch still fails as a whole,
            // since without the tagged reply nobody knows whether more was to come.
            EXPECT_EQ(r.error().code, ErrorCode::ConnectionLost);
        } },
};

class ScriptedFetch : public testing::TestWithParam<FetchCase> { };

} // namespace

TEST_P(ScriptedFetch, PlaysTheConversation)
{
    const FetchCase &c = GetParam();
    // The server is declared before the session, so the session is destroyed first and the pointer
    // in its configuration stays valid for as long as it lives.
    ScriptedServer server(script({ fetchLoggedIn, inboxSelected, c.exchange }));
    Session session(scriptedConfiguration({ &server }));
    const auto outcome = outcomeOf<std::vector<Message>>(session.fetchMessagesOperation("INBOX", c.kind, c.uids));
    // An empty optional means the completion was not called at all, which is a different failure
    // from an operation that completed with an error.
    ASSERT_TRUE(outcome.has_value()) << "no completion; left in the script: " << server.remaining();
    c.check(*outcome);
}

// Each row becomes a test of its own, such as
// Conversations/ScriptedFetch.PlaysTheConversation/a_NIL_header, and can be run alone by that
// name.
INSTANTIATE_TEST_SUITE_P(Conversations, ScriptedFetch, testing::ValuesIn(fetchCases),
    [](const auto &info) { return fetchCaseName(info.param.name); });

// The script ends with the login, so neither a SELECT nor a UID FETCH is expected from the client.
// The login itself must be played, because a script left unfinished fails the test.
TEST(ScriptedFetchArguments, AreCheckedBeforeAnythingIsSent)
{
    const struct {
        const char *name;
        std::function<std::shared_ptr<Operation>(Session &, std::optional<Error> &)> start;
    } cases[] = {
        { "no valid UID",
            [](Session &s, std::optional<Error> &e) {
                auto op = s.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(0));
                // An unexpected success stores a default Error, so the wait below ends at once and
                // the comparison of codes gets to decide.
                op->start([&e](const Messages &r) { e = r.ok() ? Error {} : r.error(); });
                return op;
            } },
        { "an empty set",
            [](Session &s, std::optional<Error> &e) {
                auto op = s.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet());
                op->start([&e](const Messages &r) { e = r.ok() ? Error {} : r.error(); });
                return op;
            } },
        { "a request kind the kit does not know",
            [](Session &s, std::optional<Error> &e) {
                auto op = s.fetchMessagesOperation("INBOX", MessagesRequestKind(2), IndexSet(1));
                op->start([&e](const Messages &r) { e = r.ok() ? Error {} : r.error(); });
                return op;
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(fetchLoggedIn);
        Session session(scriptedConfiguration({ &server }));
        std::optional<Error> error;
        c.start(session, error);
        ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
        EXPECT_EQ(error->code, ErrorCode::CommandFailed) << error->description;
    }
}

// The second fetch goes straight to tag 4. A repeated SELECT would use up that tag and stray from
// the script.
TEST(ScriptedFetchArguments, ASecondFetchInTheSameFolderSelectsItOnce)
{
    ScriptedServer server(script({ fetchLoggedIn, inboxSelected,
        { "C: 3 UID FETCH 1 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS (\\Seen))", "S: 3 OK done",
            "C: 4 UID FETCH 2 (UID FLAGS)", "S: * 2 FETCH (UID 2 FLAGS ())", "S: 4 OK done" } }));
    Session session(scriptedConfiguration({ &server }));
    for (const std::uint32_t uid : { 1u, 2u }) {
        const auto outcome = outcomeOf<std::vector<Message>>(
            session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(uid)));
        ASSERT_TRUE(outcome && outcome->ok());
        ASSERT_EQ(outcome->value().size(), 1u);
        EXPECT_EQ(outcome->value()[0].uid, uid);
    }
}

// Five responses arrive for three requested UIDs: 1, 1 again, 9, 2 and 3. The reports must rise to
// 1, 2 and 3 of 3, because the maximum is the number of UIDs requested.
TEST(ScriptedFetchProgress, CountsTheMessagesAskedForAsTheyArrive)
{
    ScriptedServer server(script({ fetchLoggedIn, inboxSelected,
        { "C: 3 UID FETCH 1:3 (UID FLAGS)", "S: * 1 FETCH (UID 1 FLAGS ())", "S: * 1 FETCH (UID 1 FLAGS (\\Seen))",
            "S: * 7 FETCH (UID 9 FLAGS ())", "S: * 2 FETCH (UID 2 FLAGS ())", "S: * 3 FETCH (UID 3 FLAGS ())",
            "S: 3 OK done" } }));
    Session session(scriptedConfiguration({ &server }));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
    std::optional<Messages> outcome;
    auto operation = session.fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet::range(1, 3));
    // Set before start so that no early report can be missed. The check inside guards the order:
    // the completion has to be the last call.
    operation->setProgress([&](std::uint32_t current, std::uint32_t maximum) {
        EXPECT_FALSE(outcome.has_value()) << "progress after the completion";
        reports.emplace_back(current, maximum);
    });
    operation->start([&](const Messages &r) { outcome = r; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->value().size(), 3u);
    // A repeated UID and one not asked for do not count.
    EXPECT_EQ(reports, (std::vector<std::pair<std::uint32_t, std::uint32_t>> { { 1, 3 }, { 2, 3 }, { 3, 3 } }));
}
