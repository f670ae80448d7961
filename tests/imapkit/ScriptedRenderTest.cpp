// Body renderings against scripted servers: the one fetch of BODY.PEEK
// sections they send, and the failures that must never pass for a body.
#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/Session.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;

namespace {

// The greeting lists no capabilities here, which the login has to cope with. Login and select use
// tags 1 and 2, so fetches start at 3.
const std::vector<std::string> renderLoggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
const std::vector<std::string> renderSelected = { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: 2 OK Selected" };

// Builds a part without children. The part's kind is left at its default; the multiparts below set
// theirs explicitly.
Part scriptedLeaf(std::string partID, std::string mimeType, Encoding encoding = Encoding::SevenBit)
{
    Part part;
    part.partID = std::move(partID);
    part.mimeType = std::move(mimeType);
    part.charset = "utf-8";
    part.encoding = encoding;
    return part;
}

// multipart/mixed of an alternative (plain 1.1, HTML 1.2), a text file
// marked as an attachment and an HTML part.
Message mixedMessage()
{
    Part alternative;
    alternative.kind = Part::Kind::Multipart;
    alternative.partID = "1";
    alternative.mimeType = "multipart/alternative";
    alternative.parts
        = { scriptedLeaf("1.1", "text/plain"), scriptedLeaf("1.2", "text/html", Encoding::QuotedPrintable) };
    Part file = scriptedLeaf("2", "text/plain");
    file.filename = "notes.txt";
    // This mark is what sets part 2 apart from the other text parts: neither rendering asks for it
    // in the scripts below, although its type is text/plain.
    file.disposition = Part::Disposition::Attachment;
    // The outermost multipart gets no part ID; its children are numbered 1, 2 and 3 by position.
    Part mixed;
    mixed.kind = Part::Kind::Multipart;
    mixed.mimeType = "multipart/mixed";
    mixed.parts = { alternative, file, scriptedLeaf("3", "text/html", Encoding::Base64) };
    Message message;
    message.uid = 5;
    message.mainPart = mixed;
    return message;
}

// Starts the operation for the rendering and waits for it. The result is empty when no completion
// came, so callers check that before they look at the outcome.
std::optional<Result<std::string>> render(Session &session, BodyRendering rendering, Message message)
{
    return outcomeOf<std::string>(rendering == BodyRendering::HTML
            ? session.htmlBodyRenderingOperation(std::move(message), "INBOX")
            : session.plainTextBodyRenderingOperation(std::move(message), "INBOX"));
}

} // namespace

// From the alternative, HTML takes 1.2 and plain text takes 1.1; both take part 3. Each rendering
// sends one command, and the second reuses the selected folder, so it goes out as tag 4.
TEST(ScriptedRender, FetchesEveryShownPartInOnePeek)
{
    ScriptedServer server(script({ renderLoggedIn, renderSelected,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])",
            "S: * 4 FETCH (UID 5 BODY[1.2] \"<p>caf=C3=A9</p>\" BODY[3] \"PHA+dHdvPC9wPg==\")", "S: 3 OK done",
            "C: 4 UID FETCH 5 (UID BODY.PEEK[1.1] BODY.PEEK[3])", "S: * 4 FETCH (UID 5 BODY[3] {16}",
            "S: PHA+dHdvPC9wPg==)", "S: * 4 FETCH (UID 5 BODY[1.1] \"one\")", "S: 4 OK done" } }));
    Session session(scriptedConfiguration({ &server }));
    const auto html = render(session, BodyRendering::HTML, mixedMessage());
    ASSERT_TRUE(html && html->ok()) << server.remaining();
    // The parts are decoded from their transfer encodings and joined by a line break. The search
    // allows for other markup around them.
    EXPECT_NE(html->value().find("<p>café</p>\n<p>two</p>"), std::string::npos) << html->value();
    const auto plain = render(session, BodyRendering::PlainText, mixedMessage());
    ASSERT_TRUE(plain && plain->ok()) << server.remaining();
    // Part 3 arrived first and in a separate response, yet "one" comes first: the order follows
    // the message's structure, not the arrival. The HTML part gives its text without the tags.
    EXPECT_EQ(plain->value(), "one\ntwo");
}

TEST(ScriptedRender, FailsRatherThanShowPartOfABody)
{
    // In each row the caller must get an error and no text. An OK from the server is not enough:
    // in the second row no message came with it, and in the third part 3 is absent although 1.2
    // arrived in full.
    const struct {
        const char *name;
        std::vector<std::string> exchange;
        ErrorCode code;
    } cases[] = {
        { "a server error", { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])", "S: 3 NO Message is broken" },
            ErrorCode::CommandFailed },
        { "the message is gone", { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])", "S: 3 OK done" },
            ErrorCode::CommandFailed },
        { "a part did not come",
            { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])", "S: * 4 FETCH (UID 5 BODY[1.2] \"<p>x</p>\")",
                "S: 3 OK done" },
            ErrorCode::CommandFailed },
        { "the server closes the connection mid-body",
            { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])", "S: * 4 FETCH (UID 5 BODY[1.2] {100}", "S: <p>cut",
                "CLOSE" },
            ErrorCode::ConnectionLost },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(script({ renderLoggedIn, renderSelected, c.exchange }));
        Session session(scriptedConfiguration({ &server }));
        const auto outcome = render(session, BodyRendering::HTML, mixedMessage());
        ASSERT_TRUE(outcome.has_value()) << server.remaining();
        // On a wrong success the rendered text is printed, which shows what would have passed for
        // the body.
        ASSERT_FALSE(outcome->ok()) << outcome->value();
        EXPECT_EQ(outcome->error().code, c.code) << outcome->error().description;
    }
}

TEST(ScriptedRender, APartBeyondTheResponseLimitsFails)
{
    ScriptedServer server(script({ renderLoggedIn, renderSelected,
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1.2] BODY.PEEK[3])", "S: * 4 FETCH (UID 5 BODY[1.2] {5000}" } }));
    SessionConfiguration configuration = scriptedConfiguration({ &server });
    // The limit is below the 5000 bytes the server announces. None of those bytes are in the
    // script, so the size in braces alone must make the operation fail.
    configuration.limits.maximumLiteralSize = 4096;
    Session session(configuration);
    const auto outcome = render(session, BodyRendering::HTML, mixedMessage());
    ASSERT_TRUE(outcome.has_value()) << server.remaining();
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::ResponseTooLarge);
}

TEST(ScriptedRender, BadMessagesNeverReachTheServer)
{
    // Three ways a message can be unfit for a fetch: no structure to choose parts from, the UID 0,
    // which IMAP does not use, and a malformed part ID.
    Message withoutStructure;
    withoutStructure.uid = 5;
    Message uidZero = mixedMessage();
    uidZero.uid = 0;
    Message badPartID = mixedMessage();
    // Put into the command as it is, this ID would close the section bracket, end the line and add
    // a second command with tag 4.
    badPartID.mainPart->parts[2].partID = "3]\r\n4 LOGOUT";
    for (const Message &message : { withoutStructure, uidZero, badPartID }) {
        // The script stops after the login, so the message has to be refused before the folder is
        // selected.
        ScriptedServer server(renderLoggedIn);
        Session session(scriptedConfiguration({ &server }));
        const auto outcome = render(session, BodyRendering::HTML, message);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().code, ErrorCode::CommandFailed);
    }
}
