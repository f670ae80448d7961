// The document a message cell shows for a message, and what following a link
// in it does, over the real parser, the core's folders and the mail domain.
#include "reading/MessageBodyDocument.h"
#include "kit/MessageBodyProfile.h"
#include "reading/MessageLinkPolicy.h"

#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlNode.h"

#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace orvanta::test {
namespace {

// Only the name, type and content id are set; the rest of the attachment keeps its defaults. The
// content id decides how the cases below expect an image to be addressed: without one the src is
// the encoded name, with one it is the encoded content id.
std::shared_ptr<Attachment> bodyDocumentFile(
    const QString &name, const QString &type, std::optional<QString> contentId = std::nullopt)
{
    auto file = std::make_shared<Attachment>();
    file->name = name;
    file->fileType = type;
    file->contentId = std::move(contentId);
    return file;
}

// The documents are compared character by character, so a change to the style that make() writes
// has to be repeated here. It is expected inside the body, right before the pre element.
const QString bodyDocumentStyle
    = QStringLiteral("<style>pre {font-family: sans-serif;white-space: pre-wrap !important;}</style>");

// Each case gives the complete document, so an added space or a changed attribute order fails too.
// The folder is checked along with the document because the relative image sources only mean
// something inside it.
TEST(MessageBodyDocument, AssemblesTheBodyHistoryAndImagesIntoOneFrame)
{
    auto configuration = TestCoreConfiguration::configure();
    // The scheduled case expects the folder to be found from the part between the bracket and the
    // at sign: an id of <d42@ plus the mail domain leads to the folder of d42.
    const QString scheduledId = QStringLiteral("<d42@") + mailDomain() + QStringLiteral(">");
    // A body or history of std::nullopt is a message that has none, which is not the same input as
    // an empty string.
    struct Case {
        const char *name;
        std::optional<QString> body;
        std::optional<QString> history;
        bool showHistory;
        bool scheduled;
        QList<std::shared_ptr<Attachment>> files;
        QString expected;
    };
    // Two spellings of a content id occur here. A cid reference in the body just loses its prefix,
    // so cid:logo@x becomes logo@x, while an appended image is percent-encoded, so c@x becomes
    // c%40x. The encoding also keeps a file name made of markup inside the src attribute. The body
    // element is written anew, which is why class=x is gone from the first case.
    const QList<Case> cases {
        { "a whole page keeps its head and its body's inside",
            QStringLiteral("<html><head><title>T</title></head><body class=x><p>Hi</p></body></html>"), {}, false,
            false, {},
            QStringLiteral("<!DOCTYPE html><html><head><title>T</title></head><body><p>Hi</p></body></html>") },
        { "a fragment has no head", QStringLiteral("<p>Hi</p>"), {}, false, false, {},
            QStringLiteral("<!DOCTYPE html><html><body><p>Hi</p></body></html>") },
        { "no body at all", std::nullopt, {}, false, false, {},
            QStringLiteral("<!DOCTYPE html><html><body></body></html>") },
        { "history shown", QStringLiteral("<p>Now</p>"), QStringLiteral("<div class=\"gmail_extra\">Then</div>"), true,
            false, {},
            QStringLiteral(
                "<!DOCTYPE html><html><body><p>Now</p><div class=\"gmail_extra\">Then</div></body></html>") },
        { "history not asked for", QStringLiteral("<p>Now</p>"), QStringLiteral("<div>Then</div>"), false, false, {},
            QStringLiteral("<!DOCTYPE html><html><body><p>Now</p></body></html>") },
        { "cid references become relative, an inline image shown is not repeated",
            QStringLiteral("<img src=\"cid:logo@x\">"), {}, false, false,
            { bodyDocumentFile(QStringLiteral("logo.png"), QStringLiteral("image/png"), QStringLiteral("logo@x")) },
            QStringLiteral("<!DOCTYPE html><html><body><img src=\"logo@x\"></body></html>") },
        { "plain text gets the pre style", QStringLiteral("<pre>a\nb</pre>"), {}, false, false, {},
            QStringLiteral("<!DOCTYPE html><html><body>") + bodyDocumentStyle
                + QStringLiteral("<pre>a\nb</pre></body></html>") },
        { "images the body does not show are appended, other files are not", QStringLiteral("<p>x</p>"), {}, false,
            false,
            { bodyDocumentFile(QStringLiteral("a b.png"), QStringLiteral("image/png")),
                bodyDocumentFile(QStringLiteral("c.png"), QStringLiteral("image/png"), QStringLiteral("c@x")),
                bodyDocumentFile(QStringLiteral("doc.pdf"), QStringLiteral("application/pdf")),
                bodyDocumentFile(QStringLiteral("\"><script>x</script>.png"), QStringLiteral("image/png")) },
            QStringLiteral("<!DOCTYPE html><html><body><p>x</p>"
                           "<img style=\"max-width: 100%;\" src=\"a%20b.png\">"
                           "<img style=\"max-width: 100%;\" src=\"c%40x\">"
                           "<img style=\"max-width: 100%;\" src=\"%22%3E%3Cscript%3Ex%3C%2Fscript%3E.png\">"
                           "</body></html>") },
        { "a scheduled message appends nothing", QStringLiteral("<p>x</p>"), {}, false, true,
            { bodyDocumentFile(QStringLiteral("a.png"), QStringLiteral("image/png")) },
            QStringLiteral("<!DOCTYPE html><html><body><p>x</p></body></html>") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message message;
        message.id = c.scheduled ? scheduledId : QStringLiteral("m1");
        message.body = c.body;
        message.history = c.history;
        message.attachments = c.files;
        // The scheduled case differs from the others in both its id and this time. Thirty seconds
        // ahead leaves the time still to come when make() runs.
        if (c.scheduled)
            message.cancelBy = QDateTime::currentDateTimeUtc().addSecs(30);
        const MessageBodyDocument made = MessageBodyDocument::make(message, c.showHistory);
        // Compared as std::string so that a failure prints readable text; googletest has no
        // printer of its own for QString.
        EXPECT_EQ(made.document.toStdString(), c.expected.toStdString());
        // The ordinary message passes its id as the first argument, the scheduled one passes d42
        // as the second, and the other argument stays empty in both.
        const QString folder = c.scheduled ? attachmentsDirectory(std::nullopt, QStringLiteral("d42"))
                                           : attachmentsDirectory(QStringLiteral("m1"), std::nullopt);
        EXPECT_EQ(made.folder.toStdString(), folder.toStdString());
    }
}

// The list is what a page may later be told to let through, so its content and its order are both
// fixed here: images of the body first, then the appended attachments.
TEST(MessageBodyDocument, KeepsTheSourcesOfTheImagesItShows)
{
    auto configuration = TestCoreConfiguration::configure();
    Message message;
    message.id = QStringLiteral("m1");
    // The paragraph's CSS background is there to be left out: its source x must not turn up among
    // the kept ones.
    message.body = QStringLiteral("<img src=\"https://t.example/p.gif\"><p style=\"background:url(x)\">a</p>");
    message.attachments = { bodyDocumentFile(QStringLiteral("b.png"), QStringLiteral("image/png")) };
    EXPECT_EQ(MessageBodyDocument::make(message, false).keptImageSources,
        QStringList({ QStringLiteral("https://t.example/p.gif"), QStringLiteral("b.png") }));
}

// The first half checks that make() closes its frame around whatever it is given; the second half
// checks what a path such as ../x, which a body can ask for, comes to when files are looked up by
// token.
TEST(MessageBodyDocument, HostileBodiesAreFramedWholeAndNameNothingOutsideTheFolder)
{
    auto configuration = TestCoreConfiguration::configure();
    struct Case {
        const char *name;
        QString body;
        QString mustContain;
    };
    // None of these elements is closed, so the parser has to build a tree 10,000 levels deep and
    // anything that walks it recursively goes as deep. The case asks only for the frame, not for
    // the innermost text.
    QString deep;
    for (int i = 0; i < 10000; ++i)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("bottom");
    // With its tags this body has 3 + 20,971,520 + 14 = 20,971,537 characters. The note expected
    // below leaves out 18,874,385 of them, so 2,097,152 are shown. Changing this text or the limit
    // changes the number in the note.
    QString huge = QStringLiteral("<p>");
    huge += QString(20 * 1024 * 1024, u'a');
    huge += QStringLiteral("</p><p>end</p>");
    // Half of a surrogate pair is not valid UTF-16. What counts is that the text after it
    // survives, hence the search for the b that follows.
    const QString surrogate = QStringLiteral("<p>a") + QChar(0xd800) + QStringLiteral("b</p>");
    const Case cases[] = {
        { "20 MB, too large to show whole, is cut and framed", huge,
            QStringLiteral("too long to show whole: its last 18,874,385 characters are not shown.</p></body></html>") },
        { "10,000 deep", deep, QStringLiteral("<!DOCTYPE html><html>") },
        { "a lone surrogate", surrogate, QStringLiteral("b</p>") },
        { "a base and a script stay text for the locked view",
            QStringLiteral("<base href=\"file:///\"><script>x()</script>"), QStringLiteral("<script>x()</script>") },
        { "cid:../x is a relative path", QStringLiteral("<img src=\"cid:../x\">"), QStringLiteral("src=\"../x\"") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message message;
        message.id = QStringLiteral("m1");
        message.body = c.body;
        const MessageBodyDocument made = MessageBodyDocument::make(message, false);
        EXPECT_TRUE(made.document.startsWith(QStringLiteral("<!DOCTYPE html><html>")));
        EXPECT_TRUE(made.document.endsWith(QStringLiteral("</body></html>")));
        // Prints just the end on failure, since the document can be millions of characters long.
        EXPECT_TRUE(made.document.contains(c.mustContain)) << made.document.right(200).toStdString();
    }
    // Whatever a path says, the files served are the folder's own.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The lookup works on a token rather than on a path: the token stands for one registered
    // folder, and a request path is resolved inside it.
    const QString token = MessageBodyProfile::registerFolder(folder.path(), QByteArray());
    // The single file is named x so that the escaping paths below end in a name that does exist in
    // the folder; a lookup that merely dropped the dots would find it.
    QFile inside(folder.path() + QStringLiteral("/x"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    // No slash, one slash and two slashes before the name all lead to the same file.
    for (const char *path : { "/x", "x", "//x" })
        EXPECT_EQ(MessageBodyProfile::filePath(token, QString::fromLatin1(path)), folder.path() + QStringLiteral("/x"))
            << path;
    // The folder itself, a missing file and every way up give no path at all. The encoded dots are
    // refused like the plain ones, even though /../x ends in an existing name.
    for (const char *path : { "/", "/nothing", "/../x", "/%2e%2e/x", "/../../etc/passwd", "/.." })
        EXPECT_EQ(MessageBodyProfile::filePath(token, QString::fromLatin1(path)), std::nullopt) << path;
    EXPECT_EQ(MessageBodyProfile::filePath(QStringLiteral("unknown"), QStringLiteral("/x")), std::nullopt);
    // The registration was made by hand and is taken back by hand, before the temporary folder is
    // deleted at the end of the test.
    MessageBodyProfile::unregisterToken(token);
}

// A body longer than the engine is given ends before the limit, never
// inside a tag, a character reference or a character, and says what it left.
TEST(MessageBodyDocument, AVeryLongBodyIsCutWhereItCanBeAndSaysSo)
{
    auto configuration = TestCoreConfiguration::configure();
    // Taken from the class, so the bodies below move with the limit. It counts QChars, that is
    // UTF-16 units, as QString::size() does.
    const qsizetype limit = MessageBodyDocument::shownCharacters;
    struct Case {
        const char *name;
        QString tail; // written so that the limit falls inside it
        const char *last; // the text the shown body ends with, before the note
    };
    // Four bytes in UTF-8 but two QChars in a QString, so a cut by length alone can fall between
    // the two halves.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        { "inside a tag", QStringLiteral("<b class=\"x\">bold</b>"), "a" },
        { "inside a reference", QStringLiteral("&amp;&amp;&amp;&amp;"), "a" },
        { "inside a character", smile + smile + smile, "a" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The opening tag and the letters take up limit - into characters, so the limit falls that
        // many characters into the tail. With 1 to 3 it stays inside the b tag and inside the
        // first reference, which is five long. For the two-unit characters, 1 and 3 fall in the
        // middle of one and 2 falls between two.
        for (qsizetype into = 1; into < 4; ++into) {
            Message message;
            QString body = QStringLiteral("<p>") + QString(limit - 3 - into, u'a');
            body += test.tail + QStringLiteral("</p><p id=after>after</p>");
            message.body = body;
            const MessageBodyDocument made = MessageBodyDocument::make(message, false);
            EXPECT_GT(made.cutCharacters, 0);
            // At most, not exactly, the limit: the cut moves back to before the tag, reference or
            // character that it would have split.
            EXPECT_LE(body.size() - made.cutCharacters, limit);
            // The result is parsed again, so that the checks see elements and text as a reader of
            // the document would, not a piece of markup that happens to match.
            const HtmlDocument shown(made.document);
            EXPECT_TRUE(shown.select(QStringLiteral("#after")).isEmpty());
            EXPECT_TRUE(shown.select(QStringLiteral("b")).isEmpty());
            const QString text = shown.body().text();
            EXPECT_TRUE(text.contains(QStringLiteral("too long to show whole"))) << text.right(120).toStdString();
            // The note itself starts with these words, so what comes before them is the message's
            // own text.
            const QString before = text.left(text.indexOf(QStringLiteral("This message")));
            // A split pair would show up as the replacement character, and a split reference as a
            // bare ampersand left in the text.
            EXPECT_FALSE(before.contains(QChar(0xFFFD)));
            EXPECT_FALSE(before.contains(u'&'));
        }
    }

    // Under the limit nothing is cut; the history shown counts too, and goes
    // whole when the body already filled it.
    Message whole;
    whole.body = QStringLiteral("<p>short</p>");
    whole.history = QStringLiteral("<div>") + QString(limit, u'h') + QStringLiteral("</div>");
    // The history alone is longer than the limit, yet nothing counts as cut while it is not asked
    // for.
    EXPECT_EQ(MessageBodyDocument::make(whole, false).cutCharacters, 0);
    const MessageBodyDocument withHistory = MessageBodyDocument::make(whole, true);
    EXPECT_GT(withHistory.cutCharacters, 0);
    EXPECT_TRUE(withHistory.document.contains(QStringLiteral("<p>short</p>")));
    Message full;
    full.body = QStringLiteral("<p>") + QString(limit + 10, u'b') + QStringLiteral("</p>");
    full.history = QStringLiteral("<div>then</div>");
    const MessageBodyDocument noHistory = MessageBodyDocument::make(full, true);
    EXPECT_FALSE(noHistory.document.contains(QStringLiteral("then")));
    // The body is limit + 17 characters long: 3 for the opening tag, limit + 10 letters and 4 for
    // the closing tag. It fills the limit and loses 17. The history's 15 characters, 5 + 4 + 6,
    // then go entirely, which makes 32.
    EXPECT_EQ(noHistory.cutCharacters, 17 + 15);
}

// The decision depends on the resolved address, on how the link was followed and on the token of
// the message's own document. The same link can end differently for a click and for a new window.
TEST(MessageLinkPolicy, LinksBecomeDraftsOpenedAddressesOrNothing)
{
    using Kind = MessageLinkDecision::Kind;
    const QString own = QStringLiteral("owntoken");
    // The document's address has the token as its host, so a relative link resolves to a path
    // under the token, while a scheme-relative one replaces the token by its own host.
    const QString base = QStringLiteral("ov-message://owntoken/");
    struct Case {
        const char *link;
        MessageLinkRequest request;
        Kind kind;
        const char *result; // the draft's link or the opened address
    };
    const MessageLinkRequest clicked = MessageLinkRequest::clicked;
    const MessageLinkRequest newWindow = MessageLinkRequest::newWindow;
    const Case cases[] = {
        { "mailto:ann@x.org?subject=Hi", clicked, Kind::newDraft, "mailto:ann@x.org?subject=Hi" },
        { "mailto:ann@x.org", newWindow, Kind::newDraft, "mailto:ann@x.org" },
        { "https://x.org/go?to=mailto:bo@x.org", clicked, Kind::newDraft, "mailto:bo@x.org" },
        { "javascript:alert(1)", clicked, Kind::nothing, "" },
        { "JavaScript:alert(1)", newWindow, Kind::nothing, "" },
        { "https://x.org/a?b=c", clicked, Kind::open, "https://x.org/a?b=c" },
        { "https://x.org/a", newWindow, Kind::open, "https://x.org/a" },
        // A host written without scheme resolves inside the document.
        { "www.example.org", clicked, Kind::open, "http://www.example.org" },
        { "www.example.org", newWindow, Kind::open, "ov-message://owntoken/www.example.org" },
        { "http://www.example.org/x", clicked, Kind::open, "http://www.example.org/x" },
        // A scheme-relative link comes with another host.
        { "//cdn.example.org/p/q.html?a=1&b=2", newWindow, Kind::open, "https://cdn.example.org/p/q.html?a=1&b=2" },
        { "//cdn.example.org/p", clicked, Kind::open, "ov-message://cdn.example.org/p" },
        // Relative and local links stay what they are; the opener refuses them.
        { "report.pdf", clicked, Kind::open, "ov-message://owntoken/report.pdf" },
        { "report.pdf", newWindow, Kind::open, "ov-message://owntoken/report.pdf" },
        { "file:///etc/passwd", newWindow, Kind::open, "file:///etc/passwd" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // The policy is given an absolute address, so the link is first resolved against the
        // document as a web view does.
        const QUrl url = QUrl(base).resolved(QUrl(QString::fromUtf8(c.link)));
        const MessageLinkDecision decision = decideMessageLink(url, c.request, own);
        EXPECT_EQ(decision.kind, c.kind);
        // Just one of the two fields is compared, the one that belongs to the expected kind; for
        // nothing the result is empty. The fully encoded form keeps the comparison to one
        // spelling.
        const QString result = c.kind == Kind::newDraft ? decision.mailTo
            : c.kind == Kind::open                      ? decision.url.toString(QUrl::FullyEncoded)
                                                        : QString();
        EXPECT_EQ(result.toStdString(), c.result);
    }
}

} // namespace
} // namespace orvanta::test
