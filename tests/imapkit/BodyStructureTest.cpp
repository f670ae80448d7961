// Body structures as servers describe them, read through libetpan's parser
// into part trees: part ids, types, names, content ids, sizes and encodings,
// and which parts a reader shows as files or inline images.
#include "imapkit/FetchMessagesOperation.h"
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

// One line per part, in tree order: "id type key=value...".
void describe(const Part &part, std::vector<std::string> &lines)
{
    // A part is written before its children, so the lines come out parents first. The root of a
    // multipart structure has no id and prints as "-". An optional field that is unset leaves
    // nothing in the line, so a field that turns up unexpectedly fails the comparison just as a
    // missing one does.
    std::string line = (part.partID.empty() ? "-" : part.partID) + " " + part.mimeType;
    if (part.filename)
        line += " name=" + *part.filename;
    if (part.contentID)
        line += " cid=" + *part.contentID;
    if (part.charset)
        line += " charset=" + *part.charset;
    if (part.description)
        line += " desc=" + *part.description;
    // Anything that is neither None nor Attachment prints as inline, so a further Disposition
    // value would pass for inline here until it gets a branch of its own.
    if (part.disposition != Part::Disposition::None)
        line += part.disposition == Part::Disposition::Attachment ? " attachment" : " inline";
    if (part.startID)
        line += " start=" + *part.startID;
    // The encoding prints as its enum number. The cases expect 0 for 7BIT and for multiparts, 1
    // for 8BIT, 2 for BINARY, 3 for BASE64, 4 for QUOTED-PRINTABLE and 5 for an encoding kept by
    // name, so renumbering the enum breaks the expected lines.
    line += " size=" + std::to_string(part.size) + " enc=" + std::to_string(int(part.encoding));
    // Set only where the number cannot tell which encoding it was: X-UUENCODE is expected as
    // "enc=5 encname=x-uuencode", in lower case.
    if (part.encodingName)
        line += " encname=" + *part.encodingName;
    // Among the cases only message/rfc822 parts carry an envelope: the header of the attached
    // message, not of the message around it.
    if (part.envelope) {
        const MessageHeader &envelope = *part.envelope;
        // Subject, sender and message id fall back to "-" when absent. The date prints only as
        // present or absent, so these cases do not compare its value.
        line += " envelope=" + envelope.subject.value_or("-") + "|"
            + (envelope.from ? envelope.from->nonEncodedRFC822String() : "-") + "|" + envelope.messageID.value_or("-")
            + (envelope.date ? "|dated" : "|undated");
    }
    lines.push_back(line);
    // The body of an attached message is a child as well. If that body is a multipart, it shares
    // the id of the message: both print as 2, and the parts below are 2.1 and 2.2. A single body
    // gets an id of its own, 1.1 below message 1.
    for (const Part &child : part.parts)
        describe(child, lines);
}

// Keeps order and repeats, so a part listed twice or out of order fails the comparison.
std::vector<std::string> idsOf(const std::vector<Part> &parts)
{
    std::vector<std::string> ids;
    for (const Part &part : parts)
        ids.push_back(part.partID);
    return ids;
}

struct StructureCase {
    const char *name;
    // Goes into the FETCH response unchanged, so its parentheses must balance. It is a std::string
    // because two cases join the shared envelope into the middle.
    std::string structure; // as the server sends it
    // The lines describe() gives for the whole tree, multiparts included.
    std::vector<std::string> parts;
    // Ids of the parts shown as files. An attachment disposition is not required: a named
    // octet-stream, an attached message, a calendar and a part of unknown type count without one,
    // while unnamed plain text marked inline does not. Parts inside an attached message are not
    // listed again; only the message is.
    std::vector<std::string> attachments;
    // Ids of the images that belong to an HTML body. Both cases that expect one have an image with
    // a content id inside a multipart/related; one of them has no disposition at all. Such an
    // image must not appear among the attachments too.
    std::vector<std::string> inlines;
};

// The ten envelope fields in IMAP order: date, subject, from, sender, reply-to, to, cc, bcc,
// in-reply-to and message id, with NIL for the four that are absent. It has to stay above
// structureCases, whose initialisers read it: objects in one source file are initialised from top
// to bottom.
const std::string envelope = "(\"Mon, 3 Jun 2024 09:00:00 +0000\" \"Fwd\" ((\"A\" NIL \"a\" \"example.org\")) "
                             "((\"A\" NIL \"a\" \"example.org\")) ((\"A\" NIL \"a\" \"example.org\")) NIL NIL NIL NIL "
                             "\"<fwd@example.org>\")";

// Types, charsets and encoding names are expected in lower case, and content ids without angle
// brackets. In the RFC 2231 case only a section whose name ends in a star is percent-decoded:
// FILENAME*0* gives "ét", FILENAME*1 stays "%C3%A9.txt", and together they make "ét%C3%A9.txt".
// The size 4294967295 is the largest 32-bit unsigned value and must not turn negative or wrap.
const StructureCase structureCases[] = {
    { "a type without a subtype, sent empty, is plain text; a description on one line",
        "(\"\" \"\" (\"CHARSET\" \"us-ascii\") NIL \"Quarterly\tfigures\" \"7BIT\" 47 NIL NIL NIL NIL)",
        { "1 text/plain charset=us-ascii desc=Quarterly figures size=47 enc=0" }, {}, {} },
    { "a plain text message", "(\"TEXT\" \"PLAIN\" (\"CHARSET\" \"US-ASCII\") NIL NIL \"7BIT\" 52 3 NIL NIL NIL NIL)",
        { "1 text/plain charset=us-ascii size=52 enc=0" }, {}, {} },
    { "alternative bodies",
        "((\"TEXT\" \"PLAIN\" (\"CHARSET\" \"utf-8\") NIL NIL \"QUOTED-PRINTABLE\" 44 1 NIL NIL NIL NIL)"
        "(\"TEXT\" \"HTML\" (\"CHARSET\" \"utf-8\") NIL NIL \"QUOTED-PRINTABLE\" 88 1 NIL NIL NIL NIL) "
        "\"ALTERNATIVE\" (\"BOUNDARY\" \"alt\") NIL NIL NIL)",
        { "- multipart/alternative size=0 enc=0", "1 text/plain charset=utf-8 size=44 enc=4",
            "2 text/html charset=utf-8 size=88 enc=4" },
        {}, {} },
    { "nested parts with attachments",
        "(((\"TEXT\" \"PLAIN\" (\"CHARSET\" \"us-ascii\") NIL NIL \"7BIT\" 20 1 NIL NIL NIL NIL)"
        "(\"TEXT\" \"HTML\" (\"CHARSET\" \"us-ascii\") NIL NIL \"7BIT\" 28 1 NIL NIL NIL NIL) \"ALTERNATIVE\" "
        "(\"BOUNDARY\" \"inner\") NIL NIL NIL)"
        "(\"APPLICATION\" \"PDF\" (\"NAME\" \"report.pdf\") NIL NIL \"BASE64\" 114 NIL (\"ATTACHMENT\" (\"FILENAME\" "
        "\"report.pdf\")) NIL NIL)"
        "(\"TEXT\" \"PLAIN\" (\"CHARSET\" \"us-ascii\" \"NAME\" \"notes.txt\") NIL NIL \"QUOTED-PRINTABLE\" 51 1 NIL "
        "(\"attachment\" (\"filename\" \"notes.txt\")) NIL NIL) \"MIXED\" (\"BOUNDARY\" \"outer\") NIL NIL NIL)",
        { "- multipart/mixed size=0 enc=0", "1 multipart/alternative size=0 enc=0",
            "1.1 text/plain charset=us-ascii size=20 enc=0", "1.2 text/html charset=us-ascii size=28 enc=0",
            "2 application/pdf name=report.pdf attachment size=114 enc=3",
            "3 text/plain name=notes.txt charset=us-ascii attachment size=51 enc=4" },
        { "2", "3" }, {} },
    { "an inline image of an HTML body",
        "((\"TEXT\" \"HTML\" (\"CHARSET\" \"us-ascii\") NIL NIL \"7BIT\" 90 1 NIL NIL NIL NIL)"
        "(\"IMAGE\" \"PNG\" (\"NAME\" \"logo.png\") \"<logo@example.org>\" NIL \"BASE64\" 96 NIL (\"INLINE\" "
        "(\"FILENAME\" \"logo.png\")) NIL NIL) \"RELATED\" (\"BOUNDARY\" \"related\" \"TYPE\" \"text/html\") NIL NIL "
        "NIL)",
        { "- multipart/related size=0 enc=0", "1 text/html charset=us-ascii size=90 enc=0",
            "2 image/png name=logo.png cid=logo@example.org inline size=96 enc=3" },
        {}, { "2" } },
    { "an attached message with a multipart body",
        "((\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 10 1 NIL NIL NIL NIL)(\"MESSAGE\" \"RFC822\" NIL NIL NIL \"7BIT\" "
        "400 "
            + envelope
            + " ((\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 5 1 NIL NIL NIL NIL)(\"IMAGE\" \"GIF\" NIL NIL NIL "
              "\"BASE64\" "
              "60 NIL NIL NIL NIL) \"MIXED\" (\"BOUNDARY\" \"x\") NIL NIL NIL) 12 NIL (\"ATTACHMENT\" (\"FILENAME\" "
              "\"fwd.eml\")) NIL NIL) \"MIXED\" NIL NIL NIL NIL)",
        { "- multipart/mixed size=0 enc=0", "1 text/plain size=10 enc=0",
            "2 message/rfc822 name=fwd.eml attachment size=400 enc=0 envelope=Fwd|A "
            "<a@example.org>|fwd@example.org|dated",
            "2 multipart/mixed size=0 enc=0", "2.1 text/plain size=5 enc=0", "2.2 image/gif size=60 enc=3" },
        { "2" }, {} },
    { "an attached message with a single body",
        "(\"MESSAGE\" \"RFC822\" NIL NIL NIL \"8BIT\" 300 " + envelope
            + " (\"TEXT\" \"PLAIN\" NIL NIL NIL \"8BIT\" 5 1 NIL NIL NIL NIL) 9 NIL NIL NIL NIL)",
        { "1 message/rfc822 size=300 enc=1 envelope=Fwd|A <a@example.org>|fwd@example.org|dated",
            "1.1 text/plain size=5 enc=1" },
        { "1" }, {} },
    { "names in RFC 2231 and RFC 2047 form",
        "((\"APPLICATION\" \"OCTET-STREAM\" (\"NAME\" \"=?UTF-8?B?csOpc3Vtw6kucGRm?=\") NIL NIL \"BASE64\" 10 NIL NIL "
        "NIL NIL)(\"APPLICATION\" \"OCTET-STREAM\" NIL NIL NIL \"BASE64\" 10 NIL (\"ATTACHMENT\" (\"FILENAME*0*\" "
        "\"utf-8''%C3%A9t\" \"FILENAME*1\" \"%C3%A9.txt\")) NIL NIL) \"MIXED\" NIL NIL NIL NIL)",
        { "- multipart/mixed size=0 enc=0", "1 application/octet-stream name=résumé.pdf size=10 enc=3",
            "2 application/octet-stream name=ét%C3%A9.txt attachment size=10 enc=3" },
        { "1", "2" }, {} },
    { "encodings libetpan does not name",
        "((\"TEXT\" \"PLAIN\" NIL NIL NIL \"X-UUENCODE\" 10 1 NIL NIL NIL NIL)(\"TEXT\" \"PLAIN\" NIL NIL NIL "
        "\"base64\" 10 1 NIL NIL NIL NIL) \"MIXED\" NIL NIL NIL NIL)",
        { "- multipart/mixed size=0 enc=0", "1 text/plain size=10 enc=5 encname=x-uuencode",
            "2 text/plain size=10 enc=3" },
        {}, {} },
    { "a related body whose start is not its first part",
        "((\"IMAGE\" \"PNG\" NIL \"<img@x>\" NIL \"BASE64\" 96 NIL NIL NIL NIL)(\"TEXT\" \"HTML\" NIL \"<root@x>\" NIL "
        "\"7BIT\" 90 1 NIL NIL NIL NIL) \"RELATED\" (\"BOUNDARY\" \"r\" \"START\" \"<root@x>\") NIL NIL NIL)",
        { "- multipart/related start=root@x size=0 enc=0", "1 image/png cid=img@x size=96 enc=3",
            "2 text/html cid=root@x size=90 enc=0" },
        {}, { "1" } },
    { "a part without extension data, of an unknown type", "(\"X-CUSTOM\" \"THING\" NIL NIL NIL \"BINARY\" 4294967295)",
        { "1 x-custom/thing size=4294967295 enc=2" }, { "1" }, {} },
    { "text parts that are files, and a calendar",
        "((\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1 NIL (\"INLINE\" NIL) NIL NIL)(\"TEXT\" \"CALENDAR\" "
        "(\"METHOD\" \"REQUEST\") NIL NIL \"7BIT\" 2 1 NIL NIL NIL NIL)(\"TEXT\" \"HTML\" NIL NIL NIL \"7BIT\" 3 1 NIL "
        "(\"ATTACHMENT\" NIL) NIL NIL) \"MIXED\" NIL NIL NIL NIL)",
        { "- multipart/mixed size=0 enc=0", "1 text/plain inline size=1 enc=0", "2 text/calendar size=2 enc=0",
            "3 text/html attachment size=3 enc=0" },
        { "2", "3" }, {} },
};

class BodyStructureTest : public testing::TestWithParam<StructureCase> { };

} // namespace

TEST_P(BodyStructureTest, ReadsThePartTree)
{
    const StructureCase &c = GetParam();
    // The dialogue in full: greeting, login, SELECT, then one UID FETCH that asks for nothing but
    // the structure. The client lines carry tags 1 to 3, so a change in the commands a session
    // sends, or in their order, has to be made here too.
    ScriptedServer server({ "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in", "C: 2 SELECT INBOX",
        "S: * 1 EXISTS", "S: 2 OK Selected", "C: 3 UID FETCH 1 (UID BODYSTRUCTURE)",
        "S: * 1 FETCH (UID 1 BODYSTRUCTURE " + c.structure + ")", "S: 3 OK done" });
    // Declared after the server whose address it receives, so the session is destroyed first.
    Session session(scriptedConfiguration({ &server }));

    const auto outcome = outcomeOf<std::vector<Message>>(
        session.fetchMessagesOperation("INBOX", MessagesRequestKind::Structure, IndexSet(1)));
    // Two different failures are told apart: no outcome at all, and an outcome that holds an
    // error. Both checks must be ASSERTs, because the lines below dereference the result.
    ASSERT_TRUE(outcome.has_value()) << server.remaining();
    ASSERT_TRUE(outcome->ok()) << outcome->error().description;
    ASSERT_EQ(outcome->value().size(), 1u);
    const Message &message = outcome->value()[0];
    // The message can come without a tree, so this has to hold before mainPart is dereferenced.
    ASSERT_TRUE(message.mainPart.has_value());
    std::vector<std::string> lines;
    describe(*message.mainPart, lines);
    // From here on the checks are EXPECTs, so one run reports the tree and both lists even if the
    // first differs.
    EXPECT_EQ(lines, c.parts);
    EXPECT_EQ(idsOf(message.attachments()), c.attachments);
    EXPECT_EQ(idsOf(message.htmlInlineAttachments()), c.inlines);
}

// Test names may hold only letters, digits and underscores, so "a plain text message" becomes
// a_plain_text_message. Names must also be unique in the suite: two cases that differ only in
// punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Structures, BodyStructureTest, testing::ValuesIn(structureCases), [](const auto &info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});
