// Fetches against a real Dovecot on loopback, with the calls a mail client
// makes: the flags of one UID; the structure and full headers of one UID;
// one part by id with its transfer encoding; the 10 MB attachment with
// progress and cancellation; hostile headers; a connection the server ends
// while it is idle.
#include "imapkit/Charset.h"
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/LoginOperation.h"
#include "imapkit/Session.h"
#include "imapkit/internal/FetchResponse.h"
#include "imapkit/internal/HeaderParser.h"

#include "support/imap/DovecotServer.h"
#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;
using namespace std::chrono;

namespace {

using Messages = Result<std::vector<Message>>;
using Bytes = Result<std::optional<std::string>>;

// One server serves the whole suite, since starting it is the costly part, while each test gets
// its own session and so starts with no connection left over from another test. The tests share
// the server's mailboxes: a test that changed flags or messages would change what later tests see.
class DovecotFetch : public testing::Test {
protected:
    // Runs once, before the first test. A failure is kept in startError, which SetUp turns into a
    // failure of each test. The chain of || stops at the first addFlags that fails, so the error
    // read afterwards is that call's. FlagsOfOneUid expects exactly these flags, and the last test
    // relies on UID 2 being seen.
    static void SetUpTestSuite()
    {
        server = std::make_unique<DovecotServer>();
        if (!server->start())
            startError = server->error().toStdString();
        // Flags on some fixtures, as another client would have set them.
        else if (!server->addFlags("INBOX", 2, "\\Seen") || !server->addFlags("INBOX", 3, "\\Flagged")
            || !server->addFlags("INBOX", 4, "\\Seen \\Flagged") || !server->addFlags("INBOX", 5, "\\Answered \\Draft"))
            startError = server->error().toStdString();
    }
    // Ends the server when the last test is done; a static pointer would otherwise keep it until
    // the program exits.
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // to use a null session.
        ASSERT_TRUE(startError.empty()) << startError;
        SessionConfiguration configuration = server->configuration(ConnectionType::TLS);
        configuration.callbackExecutor = mainThreadExecutor();
        session = std::make_unique<Session>(configuration);
    }

    // Starts the operation and returns its outcome in layers: the optional tells whether an
    // outcome came at all, the Result whether the fetch succeeded. Tests assert the two in that
    // order before they touch the messages.
    std::optional<Messages> fetch(const char *folder, MessagesRequestKind kind, IndexSet uids)
    {
        return outcomeOf<std::vector<Message>>(session->fetchMessagesOperation(folder, kind, std::move(uids)));
    }
    // Like fetch, with one layer more: inside a successful Result, an empty optional means that
    // there is no such part, which is different from a part with no bytes.
    std::optional<Bytes> fetchPart(const char *folder, std::uint32_t uid, const std::string &partID, Encoding encoding)
    {
        return outcomeOf<std::optional<std::string>>(
            session->fetchMessageAttachmentOperation(folder, uid, partID, encoding));
    }

    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
    // Made anew in SetUp and destroyed with the fixture object of each test, so it is gone before
    // TearDownTestSuite ends the server.
    std::unique_ptr<Session> session;
};

// Flattens a part tree into one line per part, parent before children, so that a whole structure
// can be compared as a list of strings. A part that has no name, content ID or charset gets no
// such field: the PDF of the third fixture gives "2 application/pdf name=report.pdf enc=3". The
// order of the fields is fixed by the expected lines in the fixtures.
void describe(const Part &part, std::vector<std::string> &lines)
{
    // The main multipart has no id of its own and is written as "-".
    std::string line = (part.partID.empty() ? "-" : part.partID) + " " + part.mimeType;
    if (part.filename)
        line += " name=" + *part.filename;
    if (part.contentID)
        line += " cid=" + *part.contentID;
    if (part.charset)
        line += " charset=" + *part.charset;
    // The number is the enumerator's value, so renumbering Encoding would break the expected
    // lines: the base64 PDF is enc=3, the quoted-printable notes are enc=4.
    line += " enc=" + std::to_string(int(part.encoding));
    lines.push_back(line);
    for (const Part &child : part.parts)
        describe(child, lines);
}

// Keeps the order of the parts, so a comparison with the fixtures also checks the order in which
// attachments are listed.
std::vector<std::string> idsOf(const std::vector<Part> &parts)
{
    std::vector<std::string> ids;
    for (const Part &part : parts)
        ids.push_back(part.partID);
    return ids;
}

// Searches depth first and returns a pointer into the given tree, valid only as long as that tree
// lives, or null when nothing matches. A part that has the id but is not a single one is passed
// over, and the search goes on among its children.
const Part *findPart(const Part &part, const std::string &partID)
{
    if (part.partID == partID && part.kind == Part::Kind::Single)
        return &part;
    for (const Part &child : part.parts) {
        if (const Part *found = findPart(child, partID))
            return found;
    }
    return nullptr;
}

// A time in UTC on the day the fixtures share: june3(9, 5) is 09:05.
sys_seconds june3(int hour, int minute)
{
    return sys_days(2024y / June / 3) + hours(hour) + minutes(minute);
}

// Must stay above fixtures, which copies it: within one source file, such objects are initialized
// in the order they are defined.
const Address tester { "Tester", "tester@example.org" };

// What the server should report for one message of INBOX. The expected part lines have the form
// that describe writes, and the last two lists hold part ids in the order that idsOf gives.
struct Fixture {
    std::uint32_t uid;
    MessageHeader header;
    std::vector<std::string> parts;
    std::vector<std::string> attachments;
    std::vector<std::string> inlines;
};

// The third and fourth messages show how parts are sorted: the two files in multipart/mixed are
// attachments "2" and "3", while the image with a content ID in multipart/related is an inline
// part of the HTML and no attachment. The seventh expects encoded words in names and subject to be
// decoded to UTF-8 already.
const Fixture fixtures[] = {
    { 1,
        { "plain@example.org", {}, june3(9, 0), Address { "Alice Example", "alice@example.org" }, { tester }, {}, {},
            {}, "Plain text" },
        { "1 text/plain charset=us-ascii enc=0" }, {}, {} },
    { 2,
        { "alternative@example.org", {}, june3(9, 5), Address { "Bob Example", "bob@example.org" }, { tester },
            { { "Carol", "carol@example.org" } }, {}, {}, "Alternative bodies" },
        { "- multipart/alternative enc=0", "1 text/plain charset=utf-8 enc=4", "2 text/html charset=utf-8 enc=4" }, {},
        {} },
    { 3,
        { "nested@example.org", {}, june3(9, 10), Address { "Dave Example", "dave@example.org" }, { tester }, {}, {},
            {}, "Nested parts with attachments" },
        { "- multipart/mixed enc=0", "1 multipart/alternative enc=0", "1.1 text/plain charset=us-ascii enc=0",
            "1.2 text/html charset=us-ascii enc=0", "2 application/pdf name=report.pdf enc=3",
            "3 text/plain name=notes.txt charset=us-ascii enc=4" },
        { "2", "3" }, {} },
    { 4,
        { "inline-image@example.org", {}, june3(9, 15), Address { "Erin Example", "erin@example.org" }, { tester }, {},
            {}, {}, "Inline image" },
        { "- multipart/related enc=0", "1 text/html charset=us-ascii enc=0",
            "2 image/png name=logo.png cid=logo@example.org enc=3" },
        {}, { "2" } },
    { 5,
        { "latin1@example.org", {}, june3(9, 20), Address { "François Example", "francois@example.org" }, { tester },
            {}, {}, {}, "Latin-1 body" },
        { "1 text/plain charset=iso-8859-1 enc=1" }, {}, {} },
    { 6,
        { "koi8r@example.org", {}, june3(9, 25), Address { "Ivan Example", "ivan@example.org" }, { tester }, {}, {}, {},
            "KOI8-R body" },
        { "1 text/plain charset=koi8-r enc=4" }, {}, {} },
    { 7,
        { "encoded-words@example.org", {}, june3(9, 30), Address { "Jürgen Müller", "juergen@example.org" },
            { { "Renée", "renee@example.org" }, tester }, {}, {}, {}, "Grüße aus Köln und Zürich" },
        { "1 text/plain charset=utf-8 enc=1" }, {}, {} },
};

} // namespace

TEST_F(DovecotFetch, FlagsOfOneUid)
{
    // UIDs 2 to 5 carry what SetUpTestSuite added, so the two places must change together. UIDs 1
    // and 7 were left alone and expect no flags, which is not the same as nullopt, an absent
    // message.
    const struct {
        std::uint32_t uid;
        std::optional<MessageFlag> flags; // nothing: the folder holds no such UID
    } cases[] = {
        { 1, MessageFlag::None },
        { 2, MessageFlag::Seen },
        { 3, MessageFlag::Flagged },
        { 4, MessageFlag::Seen | MessageFlag::Flagged },
        { 5, MessageFlag::Answered | MessageFlag::Draft },
        { 7, MessageFlag::None },
        { 99, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid);
        const auto outcome = fetch("INBOX", MessagesRequestKind::Flags, IndexSet(c.uid));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        // A UID the folder does not hold is no error: the fetch succeeds with an empty list.
        if (!c.flags) {
            EXPECT_TRUE(outcome->value().empty());
            continue;
        }
        ASSERT_EQ(outcome->value().size(), 1u);
        EXPECT_EQ(outcome->value()[0].uid, c.uid);
        EXPECT_EQ(outcome->value()[0].flags, *c.flags);
    }
}

TEST_F(DovecotFetch, StructureAndFullHeadersOfOneUid)
{
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.uid);
        // Both kinds are asked for in one request, so header and main part must arrive in the same
        // Message.
        const auto outcome
            = fetch("INBOX", MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders, IndexSet(f.uid));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        ASSERT_EQ(outcome->value().size(), 1u);
        const Message &message = outcome->value()[0];
        EXPECT_EQ(message.uid, f.uid);
        // Fatal, because the lines below dereference the header; the same goes for the main part
        // further down.
        ASSERT_TRUE(message.header.has_value());
        EXPECT_EQ(message.header->messageID, f.header.messageID);
        EXPECT_EQ(message.header->date, f.header.date);
        EXPECT_EQ(message.header->from, f.header.from);
        EXPECT_EQ(message.header->to, f.header.to);
        EXPECT_EQ(message.header->cc, f.header.cc);
        EXPECT_EQ(message.header->subject, f.header.subject);
        ASSERT_TRUE(message.mainPart.has_value());
        // A new list for each message, since describe only appends.
        std::vector<std::string> lines;
        describe(*message.mainPart, lines);
        EXPECT_EQ(lines, f.parts);
        EXPECT_EQ(idsOf(message.attachments()), f.attachments);
        EXPECT_EQ(idsOf(message.htmlInlineAttachments()), f.inlines);
    }
}

namespace {

// One part to fetch, with the result expected at two stages: after the transfer encoding is
// undone, and after the charset is converted as well.
struct PartCase {
    std::uint32_t uid;
    const char *partID;
    Encoding encoding;
    std::string bytes; // decoded, before any charset conversion
    // When empty, the conversion to UTF-8 is not checked for this part.
    std::string text; // in UTF-8, with the part's charset
};

// Bytes outside ASCII are written as escapes because they are in the part's own charset: é is
// \xC3\xA9 in the UTF-8 message but \xE9 in the Latin-1 one. A hex escape goes on for as long as
// hex digits follow, so a letter from a to f straight after one would be swallowed; split the
// literal there. The two files are built through QByteArray, whose toStdString copies by length
// and so keeps zero bytes.
std::vector<PartCase> partCases()
{
    return {
        { 1, "1", Encoding::SevenBit, "Hello,\r\n\r\nthis message is plain text only.\r\n\r\nAlice\r\n", "" },
        { 2, "1", Encoding::QuotedPrintable, "The plain version, with an \xC3\xA9 in it.",
            "The plain version, with an é in it." },
        { 2, "2", Encoding::QuotedPrintable,
            "<html><body><p>The <b>HTML</b> version, with an \xC3\xA9 in it.</p></body></html>", "" },
        { 3, "1.1", Encoding::SevenBit, "See the two files.", "" },
        { 3, "2", Encoding::Base64,
            QByteArray::fromBase64("JVBERi0xLjQKJcOkw7zDtsOfCjEgMCBvYmoKPDwvVHlwZS9DYXRhbG9nPj4KZW5kb2JqCnRyYWls"
                                   "ZXIKPDwvUm9vdCAxIDAgUj4+CiUlRU9GCg==")
                .toStdString(),
            "" },
        { 3, "3", Encoding::QuotedPrintable, "Line one of the notes.\r\nLine two of the notes.", "" },
        { 4, "2", Encoding::Base64,
            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPj/HwADAgH/p+Fg"
                                   "kAAAAABJRU5ErkJggg==")
                .toStdString(),
            "" },
        { 5, "1", Encoding::EightBit, "Bonjour, voil\xE0 un caf\xE9 cr\xE8me \xE0 Gen\xE8ve.\r\n",
            "Bonjour, voilà un café crème à Genève.\r\n" },
        { 6, "1", Encoding::QuotedPrintable, "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!\r\n", "Привет, мир!\r\n" },
        { 7, "1", Encoding::EightBit, "Header words are encoded; the body is UTF-8: Grüße.\r\n",
            "Header words are encoded; the body is UTF-8: Grüße.\r\n" },
    };
}

} // namespace

// Fetches each part by itself. Where a text is given, it then follows the path a client takes:
// read the charset from the structure and convert the fetched bytes with it.
TEST_F(DovecotFetch, APartByIdWithItsEncoding)
{
    for (const PartCase &c : partCases()) {
        SCOPED_TRACE(std::to_string(c.uid) + " part " + c.partID);
        const auto outcome = fetchPart("INBOX", c.uid, c.partID, c.encoding);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->ok()) << outcome->error().description;
        ASSERT_TRUE(outcome->value().has_value());
        EXPECT_EQ(*outcome->value(), c.bytes);
        if (c.text.empty())
            continue;
        // The part's charset comes from its structure.
        const auto structure = fetch("INBOX", MessagesRequestKind::Structure, IndexSet(c.uid));
        ASSERT_TRUE(structure && structure->ok() && structure->value().size() == 1);
        // The pointer leads into the structure held by the outcome above, which therefore has to
        // stay in scope until the checks on the part are done.
        const Part *part = findPart(*structure->value()[0].mainPart, c.partID);
        ASSERT_NE(part, nullptr);
        ASSERT_TRUE(part->charset.has_value());
        EXPECT_EQ(Charset::toUtf8(*outcome->value(), *part->charset), c.text);
        // These encodings leave the bytes as they are, so the size in the structure equals the
        // number of bytes fetched. With quoted-printable the structure counts the encoded form, in
        // which an é alone takes six characters.
        if (c.encoding == Encoding::EightBit || c.encoding == Encoding::SevenBit) {
            EXPECT_EQ(part->size, c.bytes.size()); // the size the structure gave is what came
        }
    }
    // A message that is not there.
    const auto gone = fetchPart("INBOX", 99, "1", Encoding::Base64);
    // A missing message is a success without a value, not an error, so a caller has to look at
    // both.
    ASSERT_TRUE(gone && gone->ok());
    EXPECT_FALSE(gone->value().has_value());
}

TEST_F(DovecotFetch, PartsOfManyShapesStartedTogetherEachGetTheirOwnBytes)
{
    // Behind the first, the others go out as several commands at once (the
    // messages are asked for different sections), each twice in a row.
    std::vector<PartCase> cases;
    // Adding each case twice in a row puts two requests for the same section next to each other,
    // and both must get the full bytes.
    for (const PartCase &c : partCases()) {
        cases.push_back(c);
        cases.push_back(c);
    }
    // Sized before the first start and not resized afterwards, because the callbacks write into it
    // by index.
    std::vector<std::optional<Bytes>> outcomes(cases.size());
    std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        operations.push_back(
            session->fetchMessageAttachmentOperation("INBOX", cases[i].uid, cases[i].partID, cases[i].encoding));
        // The index is captured by value: each callback needs its own, and the loop variable is
        // gone by the time the outcomes arrive.
        operations.back()->start([&outcomes, i](const Bytes &r) { outcomes[i] = r; });
    }
    // A message that is not there, among them.
    std::optional<Bytes> gone;
    // The shared_ptr returned here is a temporary that goes at the end of the statement, so the
    // test also counts on a started operation completing without its caller holding it.
    session->fetchMessageAttachmentOperation("INBOX", 99, "1", Encoding::Base64)->start([&](const Bytes &r) {
        gone = r;
    });
    // Waits for all the outcomes before looking at one, so the dereferences below are sound
    // whatever order they arrived in.
    ASSERT_TRUE(waitFor([&] {
        return gone && std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); });
    }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].uid) + " part " + cases[i].partID);
        ASSERT_TRUE(outcomes[i]->ok()) << outcomes[i]->error().description;
        ASSERT_TRUE(outcomes[i]->value().has_value());
        EXPECT_EQ(*outcomes[i]->value(), cases[i].bytes);
    }
    ASSERT_TRUE(gone->ok()) << gone->error().description;
    EXPECT_FALSE(gone->value().has_value());
}

// Uses the fetches made one at a time as the reference for the same fetches made together. For a
// section that a message lacks, the test does not say whether the server's answer is an error or
// an empty value, only that both ways must agree.
TEST_F(DovecotFetch, PartsStartedTogetherOnTwoConnectionsGetWhatEachAloneGets)
{
    // With two connections the one that is free takes what the busy one
    // cannot: the same parts, however they are split between the two and
    // among commands, get the bytes each gets fetched alone. Among them
    // sections a message does not have, and a message that is not there.
    struct Case {
        std::uint32_t uid;
        std::string partID;
        Encoding encoding;
        // nullopt means that no bytes are known in advance, not that the result must be empty;
        // such a case is compared with its lone fetch only.
        std::optional<std::string> bytes; // when known to be there
    };
    std::vector<Case> cases;
    for (int round = 0; round < 2; ++round) {
        for (const PartCase &c : partCases())
            cases.push_back({ c.uid, c.partID, c.encoding, c.bytes });
        // Three sections that do not exist, each in its own way: a fifth part of a message with
        // one, a part below a PDF, and a third part of an alternative that has two.
        cases.push_back({ 1, "5", Encoding::Base64, std::nullopt });
        cases.push_back({ 3, "2.1", Encoding::Base64, std::nullopt });
        cases.push_back({ 3, "1.3", Encoding::SevenBit, std::nullopt });
        // Has to be the last case added, since the checks at the end of the test take
        // together.back() to be the missing message.
        cases.push_back({ 99, "1", Encoding::Base64, std::nullopt });
    }
    std::vector<std::optional<Bytes>> alone;
    // fetchPart waits for its outcome, so these run strictly one after another on the fixture's
    // session, before the second session exists.
    for (const Case &c : cases)
        alone.push_back(fetchPart("INBOX", c.uid, c.partID, c.encoding));

    SessionConfiguration configuration = server->configuration(ConnectionType::TLS);
    configuration.callbackExecutor = mainThreadExecutor();
    configuration.maximumConnections = 2;
    Session twoConnections(configuration);
    std::vector<std::optional<Bytes>> together(cases.size());
    std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        operations.push_back(
            twoConnections.fetchMessageAttachmentOperation("INBOX", cases[i].uid, cases[i].partID, cases[i].encoding));
        operations.back()->start([&together, i](const Bytes &r) { together[i] = r; });
    }
    ASSERT_TRUE(
        waitFor([&] { return std::all_of(together.begin(), together.end(), [](const auto &o) { return o; }); }));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].uid) + " part " + cases[i].partID);
        ASSERT_TRUE(alone[i].has_value());
        // Success must match success and error match error. The message printed is that of
        // whichever side failed.
        ASSERT_EQ(together[i]->ok(), alone[i]->ok())
            << (together[i]->ok() ? alone[i]->error().description : together[i]->error().description);
        // Both failed, so there is no value to compare.
        if (!alone[i]->ok())
            continue;
        // Compares the optionals, so two missing parts are equal, but a missing part and an empty
        // one are not.
        EXPECT_EQ(together[i]->value(), alone[i]->value());
        // Agreement alone would not show a mistake common to both ways, so known bytes are checked
        // as well.
        if (cases[i].bytes) {
            ASSERT_TRUE(together[i]->value().has_value());
            EXPECT_EQ(*together[i]->value(), *cases[i].bytes);
        }
    }
    // The message that is not there has no part.
    ASSERT_TRUE(together.back()->ok()) << together.back()->error().description;
    EXPECT_FALSE(together.back()->value().has_value());
}

TEST_F(DovecotFetch, TheTenMegabyteAttachmentArrivesWithProgress)
{
    struct Report {
        std::uint32_t current, maximum;
    };
    std::vector<Report> reports;
    std::optional<Bytes> outcome;
    auto operation = session->fetchMessageAttachmentOperation(DovecotServer::bigFolder, 1, "2", Encoding::Base64);
    // Set before start, so that no report can be missed. Both callbacks refer to outcome, which is
    // how a report that comes after the completion is noticed.
    operation->setProgress([&](std::uint32_t current, std::uint32_t maximum) {
        EXPECT_FALSE(outcome.has_value()) << "progress after the completion";
        reports.push_back({ current, maximum });
    });
    operation->start([&](const Bytes &r) { outcome = r; });
    // A longer wait than the default, given the size of the attachment.
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, seconds(120)));
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    ASSERT_TRUE(outcome->value().has_value());
    const QByteArray expected = DovecotServer::bigAttachment();
    ASSERT_EQ(outcome->value()->size(), std::size_t(expected.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data; the size
    // was checked just before.
    EXPECT_TRUE(*outcome->value() == expected.toStdString());

    // The encoded part: 76 characters and CRLF per line, but for the last
    // CRLF, which belongs to the boundary after it.
    const std::size_t encodedSize = (std::size_t(expected.size()) + 2) / 3 * 4;
    // Progress counts the bytes as sent, not the decoded ones. For 100 bytes, base64 gives 34
    // groups of 4, or 136 characters; these fill 2 lines, and the total is 136 + 4 - 2 = 138.
    // Adding 75 before the division rounds up, so a last line that is not full still counts.
    const std::size_t lines = (encodedSize + 75) / 76;
    ASSERT_GE(reports.size(), 10u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].maximum, encodedSize + 2 * lines - 2);
        // Strictly greater: a report that repeats the same count is a failure too.
        if (i > 0) {
            EXPECT_GT(reports[i].current, reports[i - 1].current);
        }
    }
    // The last report must reach the total, so that a progress bar ends full.
    EXPECT_EQ(reports.back().current, reports.back().maximum);
}

TEST_F(DovecotFetch, PartsStartedTogetherEachGetTheirOwnProgressAndBytes)
{
    // The first part takes the session's one connection; the others queue
    // behind it and go out together, those of one message with it.
    struct Download {
        std::uint32_t uid;
        int part;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
        std::optional<Bytes> outcome;
        // Set when a report finds the outcome already there. It is only ever combined with |=, so
        // a single late report is remembered until the checks.
        bool reportAfterCompletion = false;
    };
    std::vector<Download> downloads;
    // Part 2 of each message, then part 3 of the last one as well, so that one message has two
    // downloads whose reports could be mixed up. The list is complete before the first start,
    // because the callbacks refer to its elements by index.
    for (std::uint32_t uid = 1; uid <= DovecotServer::attachmentsMessageCount; ++uid)
        downloads.push_back({ uid, 2, {}, std::nullopt });
    downloads.push_back({ DovecotServer::attachmentsMessageCount, 3, {}, std::nullopt });
    std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        auto operation = session->fetchMessageAttachmentOperation(
            DovecotServer::attachmentsFolder, downloads[i].uid, std::to_string(downloads[i].part), Encoding::Base64);
        operation->setProgress([&downloads, i](std::uint32_t current, std::uint32_t maximum) {
            downloads[i].reportAfterCompletion |= downloads[i].outcome.has_value();
            downloads[i].reports.emplace_back(current, maximum);
        });
        operation->start([&downloads, i](const Bytes &r) { downloads[i].outcome = r; });
        operations.push_back(operation);
    }
    ASSERT_TRUE(waitFor(
        [&] { return std::all_of(downloads.begin(), downloads.end(), [](const auto &d) { return d.outcome; }); }));

    for (const Download &download : downloads) {
        SCOPED_TRACE(std::to_string(download.uid) + "/" + std::to_string(download.part));
        ASSERT_TRUE(download.outcome->ok()) << download.outcome->error().description;
        const QByteArray expected = DovecotServer::attachment(download.uid, download.part);
        ASSERT_TRUE(download.outcome->value().has_value());
        EXPECT_TRUE(*download.outcome->value() == expected.toStdString());
        // As sent: 76 characters and CRLF a line, but for the last CRLF.
        const std::size_t encodedSize = (std::size_t(expected.size()) + 2) / 3 * 4;
        // The same sum as for the big attachment: 114 bytes make 152 characters on 2 full lines,
        // so 152 + 4 - 2 = 154.
        const std::size_t sent = encodedSize + 2 * ((encodedSize + 75) / 76) - 2;
        ASSERT_GE(download.reports.size(), 2u);
        for (std::size_t i = 0; i < download.reports.size(); ++i) {
            // The parts of one message must each report their own total, not the sum for a shared
            // command.
            EXPECT_EQ(download.reports[i].second, sent) << i;
            if (i > 0) {
                EXPECT_GT(download.reports[i].first, download.reports[i - 1].first) << i;
            }
        }
        EXPECT_EQ(download.reports.back().first, sent);
        EXPECT_FALSE(download.reportAfterCompletion);
    }
}

TEST_F(DovecotFetch, CancellingTheTenMegabyteAttachmentStopsItAndTheSessionGoesOn)
{
    int reports = 0;
    int completions = 0;
    std::optional<Bytes> outcome;
    auto operation = session->fetchMessageAttachmentOperation(DovecotServer::bigFolder, 1, "2", Encoding::Base64);
    // Captures operation by reference. A copy of the shared_ptr, kept in the operation's own
    // callback, would make the operation own itself.
    operation->setProgress([&](std::uint32_t current, std::uint32_t maximum) {
        EXPECT_FALSE(outcome.has_value()) << "progress after the completion";
        EXPECT_LT(current, maximum);
        // Cancels once but goes on counting, so a report delivered after the cancellation shows up
        // in the check that expects exactly one.
        if (++reports == 1)
            operation->cancel(); // from the first report, on the executor
    });
    operation->start([&](const Bytes &r) {
        ++completions;
        outcome = r;
    });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, seconds(120)));
    // Cancelling still completes the operation: the callback gets an error with the code
    // Cancelled, and a caller waiting for an outcome is not left hanging.
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::Cancelled);
    EXPECT_EQ(reports, 1);

    // The same session must still work after the cancelled download. This round trip also leaves
    // time for a wrong second completion to arrive, which is why completions is checked only after
    // it.
    const auto next = fetch(DovecotServer::bigFolder, MessagesRequestKind::Structure, IndexSet(1));
    ASSERT_TRUE(next.has_value());
    ASSERT_TRUE(next->ok()) << next->error().description;
    ASSERT_EQ(next->value().size(), 1u);
    EXPECT_EQ(next->value()[0].attachments().size(), 1u);
    EXPECT_EQ(completions, 1);
}

TEST_F(DovecotFetch, HostileHeadersAndStructures)
{
    // The range includes both ends, so three messages are expected; they are then taken by
    // position, in the order of their UIDs.
    const auto outcome = fetch(DovecotServer::hostileFolder,
        MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders, IndexSet::range(1, 3));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    ASSERT_EQ(outcome->value().size(), 3u);
    // U+FFFD in UTF-8, expected in place of the NUL byte in the subject and in the sender's name,
    // with the text after it kept.
    const std::string replacement = "\xEF\xBF\xBD";

    const MessageHeader &nul = *outcome->value()[0].header;
    EXPECT_EQ(nul.subject, "before" + replacement + "after");
    EXPECT_EQ(nul.from, (Address { "Eve" + replacement + "Evil", "eve@example.org" }));

    const MessageHeader &overlong = *outcome->value()[1].header;
    EXPECT_EQ(overlong.from, (Address { "Long Lines", "long@example.org" }));
    ASSERT_TRUE(overlong.subject.has_value());
    // An overlong subject is cut, not dropped: one byte less than the parser's limit for a field
    // remains.
    EXPECT_EQ(overlong.subject->size(), HeaderParser::maximumFieldSize - 1);
    // The long list of recipients must survive in bulk and in order. The assertion in the loop is
    // fatal, so one early slip does not bring a thousand failures with it.
    EXPECT_GT(overlong.to.size(), 1000u);
    for (std::size_t i = 0; i < overlong.to.size(); ++i)
        ASSERT_EQ(
            overlong.to[i], (Address { "Person " + std::to_string(i), "p" + std::to_string(i) + "@example.org" }));
    // An overlong field must not cost the message its other fields.
    EXPECT_EQ(overlong.messageID, "overlong@example.org");

    const Message &deep = outcome->value()[2];
    EXPECT_EQ(deep.header->subject, "Deep nesting");
    ASSERT_TRUE(deep.mainPart.has_value());
    int depth = 0;
    // Goes down through the first child at each level until a part has none, counting the main
    // part as 1.
    for (const Part *part = &*deep.mainPart; part; part = part->parts.empty() ? nullptr : &part->parts.front()) {
        ++depth;
        EXPECT_NE(part->mimeType.find('/'), std::string::npos);
    }
    // The nesting must be reported to some depth, yet within the limit. As the main part counts as
    // 1, the upper bound allows maximumPartDepth levels below it.
    EXPECT_GT(depth, 10);
    EXPECT_LE(depth, FetchResponse::maximumPartDepth + 1);
}

TEST_F(DovecotFetch, AConnectionTheServerEndedWhileIdleIsReopened)
{
    ASSERT_TRUE(outcomeOf<void>(session->loginOperation())->ok());
    // The server must have the connection before it can end it.
    ASSERT_TRUE(waitFor([&] { return connectionsTo(server->port(ConnectionType::TLS)) == 1; }));
    // Only what the log gains from here on is searched, so the login above is not counted at the
    // end.
    const qsizetype logMark = server->log().size();
    ASSERT_TRUE(server->kick()) << server->error().toStdString();
    // Makes sure that the server has ended the connection before the next fetch. Without this wait
    // the fetch could still go out on the old connection, and no reopening would be tested.
    ASSERT_TRUE(waitFor([&] { return server->log().mid(logMark).contains("Disconnected"); }))
        << server->log().mid(logMark).toStdString();
    // The next operation finds the connection dead and opens another.
    const auto outcome = fetch("INBOX", MessagesRequestKind::Flags, IndexSet(2));
    ASSERT_TRUE(outcome.has_value());
    // The lost connection must not reach the caller as an error.
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    ASSERT_EQ(outcome->value().size(), 1u);
    EXPECT_EQ(outcome->value()[0].flags, MessageFlag::Seen);
    // One connection in all: the dead one is gone and a single new one has taken its place. The
    // log must likewise show exactly one new login, so a second attempt would fail the test.
    EXPECT_EQ(connectionsTo(server->port(ConnectionType::TLS)), 1);
    EXPECT_EQ(server->log().mid(logMark).count("Login: user=<tester>"), 1);
}
