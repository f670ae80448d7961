// Both renderings of every fixture body, fetched from a real Dovecot: what
// they show, that the message stays unread, and a cancelled rendering.
#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/Charset.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/Session.h"

#include "support/imap/DovecotServer.h"
#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;

namespace {

using Text = Result<std::string>;
using Messages = Result<std::vector<Message>>;

// Used as the folder's name both when the suite adds it and when the cancel test fetches from it.
constexpr const char *largeFolder = "LargeText";

// One Dovecot serves the whole suite, while a new Session is made for each test, so no test
// inherits another's connections. What a test changes on the server does stay for the tests after
// it.
class DovecotRender : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failure here is only recorded. SetUp turns the text into a failed assertion in each
        // test, and GoogleTest then skips the test body, so no test uses the null session.
        server = std::make_unique<DovecotServer>();
        if (!server->start()) {
            startError = server->error().toStdString();
            return;
        }
        // A plain-text body of 8 MB.
        QByteArray message = "From: a@example.org\nTo: tester@example.org\nSubject: Long\n"
                             "Content-Type: text/plain; charset=us-ascii\n\n";
        for (int i = 0; i < 100000; ++i)
            message += QByteArray(78, char('a' + i % 26)) + "\n";
        if (!server->addFolder(largeFolder, { message }))
            startError = server->error().toStdString();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(startError.empty()) << startError;
        SessionConfiguration configuration = server->configuration(ConnectionType::TLS);
        configuration.callbackExecutor = mainThreadExecutor();
        session = std::make_unique<Session>(configuration);
    }

    // Fetches the structure that the rendering operations take as their input. It gives nullopt
    // when no outcome came, when the fetch failed, and when the answer was not exactly one
    // message, so callers must check it before dereferencing.
    std::optional<Message> structureOf(const char *folder, std::uint32_t uid)
    {
        const auto outcome = outcomeOf<std::vector<Message>>(
            session->fetchMessagesOperation(folder, MessagesRequestKind::Structure, IndexSet(uid)));
        if (!outcome || !outcome->ok() || outcome->value().size() != 1)
            return std::nullopt;
        return outcome->value().front();
    }
    // Reads the flags from the server again on each call, always in INBOX. It returns a value, so
    // it can't use ASSERT_; a failed fetch is reported by EXPECT_ and None is returned to let the
    // caller go on.
    MessageFlag flagsOf(std::uint32_t uid)
    {
        const auto outcome = outcomeOf<std::vector<Message>>(
            session->fetchMessagesOperation("INBOX", MessagesRequestKind::Flags, IndexSet(uid)));
        EXPECT_TRUE(outcome && outcome->ok() && outcome->value().size() == 1);
        return outcome && outcome->ok() && !outcome->value().empty() ? outcome->value().front().flags
                                                                     : MessageFlag::None;
    }

    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
    std::unique_ptr<Session> session;
};

// The plain rendering must equal its text exactly, trailing newline included. The HTML is checked
// by fragments: those in htmlHolds must all occur, those in htmlLacks must not.
struct FixtureRendering {
    std::uint32_t uid;
    std::string plain;
    std::vector<std::string> htmlHolds;
    std::vector<std::string> htmlLacks;
};

// Marks a page built around plain text. Messages 1 and 9 must have it; 2, 3 and 8, whose HTML
// comes from the message itself, must not. It has to stay above the table, which copies it during
// static initialization in order of definition.
const std::string doctype = "<!DOCTYPE html>";

// Message 11 shows the escaping: its text already holds "&amp;", which must come out as
// "&amp;amp;" so that a browser shows the five characters the sender typed. In message 4 the image
// keeps its cid: reference and no data: URL takes its place.
const FixtureRendering fixtureRenderings[] = {
    { 1, "Hello,\n\nthis message is plain text only.\n\nAlice\n",
        { doctype, "Hello,<br>\n<br>\nthis message is plain text only.<br>" }, {} },
    { 2, "The plain version, with an é in it.",
        { "<html><body><p>The <b>HTML</b> version, with an é in it.</p></body></html>" },
        { doctype, "plain version" } },
    { 3, "See the two files.", { "<p>See the two files.</p>" }, { doctype, "JVBER", "notes" } },
    { 4, "Our logo:", { "<img src=\"cid:logo@example.org\" alt=\"logo\">" }, { "iVBOR", "data:" } },
    { 5, "Bonjour, voilà un café crème à Genève.\n", { "Bonjour, voilà un café crème à Genève." }, {} },
    { 6, "Привет, мир!\n", { "Привет, мир!" }, {} },
    { 7, "Header words are encoded; the body is UTF-8: Grüße.\n", { "Grüße" }, {} },
    { 8, "Café crème & more", { "<p>Café crème &amp; more</p>" }, { doctype } },
    { 9, "First part, plain: été.\nSecond part, HTML.",
        { doctype, "First part, plain: été.<br>", "<p>Second part, <b>HTML</b>.</p>" }, { "UEsF", "archive" } },
    { 10,
        "Forwarding the minutes.\nFrom: Ivan Example <ivan@example.org>\nTo: Team <team@example.org>\n"
        "Date: Fri, 31 May 2024 16:00:00 +0000\nSubject: Minutes\n\nThe minutes of the meeting.",
        { "Forwarding the minutes.<br>", "<b>From:</b> Ivan Example &lt;ivan@example.org&gt;",
            "<b>Subject:</b> Minutes", "The minutes of the meeting.<br>" },
        {} },
    { 11, "<script>alert(\"x\")</script>\na < b & \"quoted\" &amp;\n",
        { "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;<br>", "a &lt; b &amp; &quot;quoted&quot; &amp;amp;<br>" },
        { "<script" } },
};

} // namespace

TEST_F(DovecotRender, EachFixtureInBothRenderingsLeavingItUnread)
{
    for (const FixtureRendering &f : fixtureRenderings) {
        SCOPED_TRACE("UID " + std::to_string(f.uid));
        // Taken before anything is fetched for this message and compared again after both
        // renderings. In IMAP, fetching a body section without PEEK sets \Seen, and this is where
        // such a fetch would show.
        const bool seenBefore = hasFlag(flagsOf(f.uid), MessageFlag::Seen);
        const std::optional<Message> message = structureOf("INBOX", f.uid);
        ASSERT_TRUE(message.has_value());

        const auto plain = outcomeOf<std::string>(session->plainTextBodyRenderingOperation(*message, "INBOX"));
        // There are two ways to fail: no outcome at all, or an outcome that holds an error. The
        // error may be read only in the second case, hence the conditional in the message.
        ASSERT_TRUE(plain && plain->ok()) << (plain ? plain->error().description : "no outcome");
        EXPECT_EQ(plain->value(), f.plain);

        const auto html = outcomeOf<std::string>(session->htmlBodyRenderingOperation(*message, "INBOX"));
        ASSERT_TRUE(html && html->ok()) << (html ? html->error().description : "no outcome");
        // The fixtures come in several forms, but the result has to be UTF-8 whatever the message
        // used. The fragments below are compared as bytes and count on that.
        EXPECT_TRUE(Charset::isValidUtf8(html->value()));
        for (const std::string &held : f.htmlHolds)
            EXPECT_NE(html->value().find(held), std::string::npos) << held << "\nin\n" << html->value();
        for (const std::string &lacked : f.htmlLacks)
            EXPECT_EQ(html->value().find(lacked), std::string::npos) << lacked << "\nin\n" << html->value();

        EXPECT_EQ(hasFlag(flagsOf(f.uid), MessageFlag::Seen), seenBefore);
    }
}

TEST_F(DovecotRender, ACancelledRenderingEndsCancelledAndTheSessionGoesOn)
{
    const std::optional<Message> message = structureOf(largeFolder, 1);
    ASSERT_TRUE(message.has_value());
    // The structure fetch left a connection open: the rendering runs on it at once.
    auto operation = session->plainTextBodyRenderingOperation(*message, largeFolder);
    // The callback writes here by reference, so this must outlive the operation's callback;
    // waitFor below holds the test until it has run.
    std::optional<Text> outcome;
    operation->start([&](const Text &result) { outcome = result; });
    // Called straight after start(), with no wait in between. The operation must still report
    // once, through its callback, and with an error rather than a partial text.
    operation->cancel();
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::Cancelled);

    // The session goes on with a fresh connection.
    const auto next = outcomeOf<std::string>(session->plainTextBodyRenderingOperation(*message, largeFolder));
    ASSERT_TRUE(next && next->ok()) << (next ? next->error().description : "no outcome");
    // 78 letters and one newline per line make 7,900,000 bytes. Line ends kept as CRLF would give
    // 8,000,000, and a body cut short by the earlier cancel would give less.
    EXPECT_EQ(next->value().size(), 100000u * 79);
}
