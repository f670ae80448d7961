/*
 * Builds a demo user's whole state from JSON files: mail threads, raw IMAP messages, drafts,
 * contacts, a team, calendar events and reading activity. seed() reads and checks its input first,
 * fills a local record, draws the bulk of the mail from one seeded generator, adds threads with
 * fixed ids, and moves the result into the state. The same seed, start and files reproduce the
 * same records, so the order of the draws matters. placeImapMail() runs after seed(): it hands the
 * raw messages to the mail server and writes the server's login and UIDVALIDITY values back into
 * the records.
 */
#include "localservice/DemoSeed.h"

#include "localservice/PrivateDovecot.h"
#include "localservice/routes/PngImage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// The demo files are a resource of a static library, which the linker keeps
// only when something names it.
static void initialiseDemoResource()
{
    // The macro declares the resource's initialiser function, so it has to be expanded outside a
    // namespace. That is why this function stands above the namespace and not beside the other
    // helpers.
    Q_INIT_RESOURCE(demo);
}

namespace orvanta::localservice {

namespace {

// How many threads each view of the demo holds.
struct Plan {
    // The view's name. It is stored as the thread's box except for "sent", whose threads are
    // stored under "archive".
    const char *box;
    int count;
};
// The order and the counts are part of the result: the thread number runs on from view to view and
// decides account, attachment and draws. Sent starts at number 120 + 80 = 200, which puts its
// first thread in the IMAP account and its second, the one with three opens, in the Gmail-style
// account, where DemoOpen looks for it.
constexpr Plan boxes[] = { { "inbox", 120 }, { "archive", 80 }, { "sent", 40 }, { "later", 15 }, { "trash", 12 },
    { "spam", 8 }, { "list", 10 } };
// Every third inbox thread is unread until this many are used up. With 120 inbox threads that is
// 40, so the limit and the pattern run out together.
constexpr int unreadInInbox = 40;
// Taken by every fifth thread of the inbox and then of the archive. The inbox's 120 threads offer
// 24 places, so with these numbers thread 95 takes the last one and the archive gets none.
constexpr int starredThreads = 20;
constexpr int followUps = 4; // of the sent threads
constexpr int drafts = 8;
// The times of the scheduled drafts come from a small permutation of three values, so a larger
// number here would repeat times.
constexpr int sendLater = 3;

// The text form of the times in the records. The quoted Z is a literal, so the date is converted
// to UTC first: 14:30:00.250 at +02:00 becomes 12:30:00.250Z.
QString wireText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// An empty demoDir reads the resource compiled into the library, otherwise the folder on disk. On
// failure it returns nothing and sets *error; on success *error is left alone. A valid document
// whose top level is an array counts as a failure too, since callers look up values by name.
std::optional<QJsonObject> readJson(const QString &demoDir, const QString &name, QString *error)
{
    const QString path = demoDir.isEmpty() ? QStringLiteral(":/localservice/demo/") + name : demoDir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parse.errorString());
        return std::nullopt;
    }
    return document.object();
}

// Follows the same rule for the path as readJson. An empty file is a success with no bytes, which
// differs from the empty optional of a file that could not be opened.
std::optional<QByteArray> readFile(const QString &demoDir, const QString &name, QString *error)
{
    const QString path = demoDir.isEmpty() ? QStringLiteral(":/localservice/demo/") + name : demoDir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

// A part's bytes as Gmail serves them, a body's as a file's: base64url with
// its padding, which the client's decoder requires.
QString paddedBase64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// The source of the drawn ids and choices. Each draw moves the one engine on, so an added, removed
// or reordered call changes every record drawn after it. Code that must not disturb the others
// either draws nothing or uses a Generator of its own.
class Generator {
public:
    explicit Generator(unsigned seed)
        : m_random(seed)
    {
    }
    // Gives 0 to bound - 1. The bound must be at least 1, as the distribution needs its lower end
    // not to exceed its upper one; callers check their lists and ranges before they come here.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    QString hexId(int digits)
    {
        QString id;
        // One draw for each digit, so hexId(24) moves the generator by 24 calls of below(). A
        // change in an id's length shifts the later records as much as an extra choice would.
        for (int i = 0; i < digits; ++i)
            id += QLatin1Char("0123456789abcdef"[below(16)]);
        return id;
    }
    // The list must not be empty; seed() refuses a corpus with empty lists for this reason. The
    // reference points into the list and lives no longer than it does.
    template<class T> const T &pick(const QList<T> &values) { return values.at(below(int(values.size()))); }

private:
    std::mt19937 m_random;
};

// The recipient headers of a message: To, Cc and Bcc, each only when it
// lists someone.
std::vector<std::pair<const char *, QString>> recipientHeaders(
    const QStringList &to, const QStringList &cc, const QStringList &bcc)
{
    std::vector<std::pair<const char *, QString>> headers;
    // The order here is the order of the headers. Both the raw IMAP text and the Gmail-style
    // header list of drawn mail are built from this result, so the two kinds of mailbox name their
    // recipients alike.
    for (const auto &[name, list] : { std::pair { "To", &to }, std::pair { "Cc", &cc }, std::pair { "Bcc", &bcc } }) {
        if (!list->isEmpty())
            headers.emplace_back(name, list->join(QStringLiteral(", ")));
    }
    return headers;
}

// A file of a demo message: its type, name, content id (inline) and bytes.
struct RichPart {
    QString mime;
    QString name;
    // Empty for an attached file. Otherwise it is the bare id without angle brackets, it must
    // equal the one after "cid:" in the HTML, and richMime marks the part inline because of it.
    QString contentId;
    QByteArray bytes;
};

// A plain-text message as an IMAP server stores it; with a file, the text is
// part 1 and the file part 2.
QByteArray rfc5322(const QString &from, const QStringList &to, const QStringList &cc, const QStringList &bcc,
    const QString &subject, const QDateTime &date, const QString &messageId, const QString &text,
    const std::optional<RichPart> &file = std::nullopt)
{
    QByteArray message = "From: " + from.toUtf8() + "\r\n";
    for (const auto &[name, value] : recipientHeaders(to, cc, bcc))
        message += QByteArray(name) + ": " + value.toUtf8() + "\r\n";
    message += "Subject: " + subject.toUtf8() + "\r\nDate: " + date.toString(Qt::RFC2822Date).toUtf8()
        + "\r\nMessage-ID: " + messageId.toUtf8() + "\r\nMIME-Version: 1.0\r\n";
    // The content headers stand with the text and not with the message's other headers, because
    // the block is used in two places. The text must use bare line feeds: each becomes CR LF, and
    // one that already had a CR would get a second.
    const QByteArray textPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + text.toUtf8().replace("\n", "\r\n") + "\r\n";
    // Without a file the block's headers simply continue the message's own, and its blank line
    // ends them. With a file the same bytes follow a boundary line and become part 1.
    if (!file)
        return message + textPart;
    // The hex form of the id's first 12 bytes, which keeps characters such as < and @ out of the
    // quoted parameter. The file's base64 text has no hyphen, so the delimiter line cannot turn up
    // inside it.
    const QByteArray boundary = "file-" + messageId.toUtf8().toHex().left(24);
    message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary + "\r\n" + textPart;
    message += "--" + boundary + "\r\nContent-Type: " + file->mime.toUtf8() + "; name=\"" + file->name.toUtf8()
        + "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\""
        + file->name.toUtf8() + "\"\r\n\r\n" + file->bytes.toBase64() + "\r\n--" + boundary + "--\r\n";
    return message;
}

// 64-bit FNV-1a of the text's UTF-8 bytes, 16 lower-case hex digits.
QString fnv1aHex(const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char byte : text.toUtf8()) {
        // The cast matters for text outside ASCII. Where char is signed, the byte 0xC3 is -61 and
        // would be widened with ones, flipping the upper 56 bits of the hash as well. The
        // multiplication wraps modulo 2^64, as the algorithm expects.
        hash ^= quint8(byte);
        hash *= 0x100000001b3ull;
    }
    // Padded with zeros to a fixed width, so a hash of 0xab gives fourteen zeros and "ab". The
    // contact keys join two of these without a separator and rely on the equal lengths.
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString address(const QJsonObject &person)
{
    return QStringLiteral("%1 <%2>").arg(
        person.value(QLatin1String("name")).toString(), person.value(QLatin1String("email")).toString());
}

// The address written as people sometimes write it, each part capitalised
// ("Dana.Demo@Gmail.Invalid"): still the same mailbox.
QString otherCase(const QString &email)
{
    QString written = email;
    // Works in place although it looks back at a character it may just have changed: upper-casing
    // leaves the dot and the at sign as they are, so the test for the start of a part still holds.
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (i == 0 || written.at(i - 1) == u'.' || written.at(i - 1) == u'@')
            written[i] = written.at(i).toUpper();
    }
    return written;
}

QJsonArray jsonStrings(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

// The two rich threads of the demo, in both accounts: three HTML messages
// each, with an inline picture named by content id, a picture and a PDF
// attached, quoted history, a tracking pixel whose host the message's style
// and a table's background name again, a picture of the service's, and the
// links and the form a received message may carry. Their ids are fixed and
// they take no draws, so every other record stays as it was. A Gmail-style
// message names the service as {{origin}} and the tracker's host (the same
// port as "localhost") as {{tracker}}, filled in when it is served; an IMAP
// message, stored once, names the tracker without a port.
QString richBody(int step, const QString &sender, const QString &tracker, const QString &origin)
{
    const QString greeting = QStringLiteral("<div style=\"font-family:sans-serif;font-size:14px\">");
    // Step 0 opens the thread, step 1 is the user's reply, and what follows is the correspondent's
    // last message. The greeting leaves its div open, so each branch has to close it. The
    // signature is the sender's text up to the first space, the first name of "First Last
    // <address>".
    if (step == 0)
        return greeting
            + QStringLiteral("<p>Hi,</p><p>The site plan and the brief for the new entrance are attached. "
                             "Could you look at the drawing before Thursday?</p><p>%1</p></div>")
                  .arg(sender.section(u' ', 0, 0));
    // The cid in this text and the one in the last message must match the content ids that
    // addRichThreads gives to its parts for the same step, or the picture in the message has
    // nothing to show.
    if (step == 1)
        return greeting
            + QStringLiteral("<p>Thanks, that looks right. One question about the ramp: here is the detail "
                             "I mean.</p><p><img src=\"cid:ramp@demo.orvanta.invalid\" alt=\"ramp\" width=\"200\"></p>"
                             "<p>Demo</p></div>");
    QString body = greeting
        + QStringLiteral("<p>Hi Demo,</p><p>Good catch. The ramp as drawn now:</p>"
                         "<p><img src=\"cid:entrance@demo.orvanta.invalid\" alt=\"entrance\" width=\"240\"></p>");
    // The IMAP copy passes an empty origin and goes without this picture: its raw text is stored
    // once and no host is filled in later.
    if (!origin.isEmpty())
        body += QStringLiteral(
            "<p>And the picture from the visit:<br>"
            "<img src=\"%1/service/v1/img/demo/site-visit.png\" alt=\"site visit\" width=\"240\"></p>")
                    .arg(origin);
    // arg() replaces every %1, so the one tracker value reaches the style's background picture,
    // the table's background, the form's target and the one-pixel image at the end. The closing
    // div of that last line also ends the greeting's div.
    body += QStringLiteral(
        "<div style=\"padding:8px;border:1px solid #dde;background-image:url(%1/service/v1/img/demo/css-beacon.png)\">"
        "Quarterly numbers are in the brief.</div>"
        "<table background=\"%1/service/v1/img/demo/table-beacon.png\" cellpadding=\"6\"><tr><td>Room booked for "
        "Thursday 10:00.</td></tr></table>"
        "<p>Write to <a href=\"mailto:kira.novak@tailspin.invalid?subject=Entrance\">me</a>, see "
        "<a href=\"www.tailspin.invalid\">www.tailspin.invalid</a>, the plan "
        "<a href=\"//cdn.tailspin.invalid/plans/entrance.html?rev=3\" target=\"_blank\">online</a>, or "
        "<a href=\"javascript:alert('hi')\">run this</a>.</p>"
        "<form action=\"%1/service/v1/form\" method=\"post\"><input name=\"attend\" value=\"yes\">"
        "<input type=\"submit\" value=\"Confirm\"></form>"
        "<p>Kira</p><img src=\"%1/service/v1/img/demo/open.gif\" width=\"1\" height=\"1\"></div>")
                .arg(tracker);
    // Added after the greeting's div is closed, so the quoted history is a sibling of the
    // message's own text and not nested in it.
    body += QStringLiteral("<div class=\"gmail_extra\"><br><div class=\"gmail_quote\">On Tue, Demo wrote:"
                           "<blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex;border-left:1px #ccc solid;"
                           "padding-left:1ex\">Thanks, that looks right. One question about the ramp.</blockquote>"
                           "</div></div>");
    return body;
}

// Writes an HTML message as multipart/mixed: the HTML is part 1 and the files follow from part 2
// in the order of the list. The attachment ids given to IMAP messages are these part numbers, so a
// part put before the HTML or a reordered list would make the ids name the wrong files.
QByteArray richMime(const QString &from, const QStringList &to, const QString &subject, const QDateTime &date,
    const QString &messageId, const QString &html, const QList<RichPart> &parts)
{
    const QByteArray boundary = "rich-" + messageId.toUtf8().toHex().left(24);
    QByteArray message = "From: " + from.toUtf8() + "\r\nTo: " + to.join(QStringLiteral(", ")).toUtf8()
        + "\r\nSubject: " + subject.toUtf8() + "\r\nDate: " + date.toString(Qt::RFC2822Date).toUtf8()
        + "\r\nMessage-ID: " + messageId.toUtf8()
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    message += "--" + boundary
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + html.toUtf8().toBase64() + "\r\n";
    for (const RichPart &part : parts) {
        message += "--" + boundary + "\r\nContent-Type: " + part.mime.toUtf8() + "; name=\"" + part.name.toUtf8()
            + "\"\r\nContent-Transfer-Encoding: base64\r\n";
        // The content id decides between the two forms: an inline part that the HTML can refer to,
        // or an attachment. Both carry a file name.
        if (!part.contentId.isEmpty())
            message += "Content-ID: <" + part.contentId.toUtf8() + ">\r\nContent-Disposition: inline; filename=\""
                + part.name.toUtf8() + "\"\r\n";
        else
            message += "Content-Disposition: attachment; filename=\"" + part.name.toUtf8() + "\"\r\n";
        message += "\r\n" + part.bytes.toBase64() + "\r\n";
    }
    message += "--" + boundary + "--\r\n";
    return message;
}

// Adds one three-message thread to each of the two accounts: the thread record with its messages,
// and the content as Gmail-style records or as raw messages appended to the IMAP folders. Nothing
// here draws, so the call does not disturb the drawn records.
void addRichThreads(UserRecords &records, const QJsonObject &google, const QJsonObject &imap,
    const QJsonObject &correspondent, const QDateTime &start, const std::map<QString, QByteArray> &files)
{
    // A demo folder may lack this file; the parts are then still listed, with no bytes and a
    // length of 0, and the threads are made all the same.
    const QByteArray picture
        = files.count(QStringLiteral("site-plan.png")) ? files.at(QStringLiteral("site-plan.png")) : QByteArray();
    const QByteArray pdf = files.count(QStringLiteral("project-brief.pdf"))
        ? files.at(QStringLiteral("project-brief.pdf"))
        : QByteArray();
    const QString sender = address(correspondent);
    for (const QJsonObject *account : { &google, &imap }) {
        // The kind of mailbox is told by the object's address, not its content. The loop therefore
        // has to run over pointers to the parameters themselves; with copies the test would be
        // false for both.
        const bool gmail = account == &google;
        const QString accountId = account->value(QLatin1String("id")).toString();
        const QString own = QStringLiteral("%1 <%2>").arg(
            account->value(QLatin1String("name")).toString(), account->value(QLatin1String("email")).toString());
        const QString threadId
            = gmail ? QStringLiteral("richthread00000000000001") : QStringLiteral("richthread00000000000002");
        const QString apiId = QStringLiteral("a1c0ffee00000001");
        const QString subject = QStringLiteral("Entrance drawings");
        QJsonArray messages;
        QDateTime last;
        for (int step = 0; step < 3; ++step) {
            // The three messages fall 26, 24 and 22 hours before the start. The IMAP copies are
            // five minutes earlier, so the two threads have different sort times.
            const QDateTime date = start.addSecs(-qint64(26 - 2 * step) * 3600 - (gmail ? 0 : 300));
            last = date;
            const bool fromUser = step == 1;
            const QString from = fromUser ? own : sender;
            const QStringList to { fromUser ? sender : own };
            // The Gmail-style ids run from richmessage00001 to richmessage00003, 16 characters
            // like the drawn ones. An IMAP message is named after its thread with its number
            // behind a hyphen, the form the drawn IMAP mail has too.
            const QString messageId = gmail ? QStringLiteral("richmessage0000%1").arg(step + 1)
                                            : threadId + QStringLiteral("-%1").arg(step + 1);
            const QString rfcId = QStringLiteral("<%1@demo.orvanta.invalid>").arg(messageId);
            const QString shownSubject = step == 0 ? subject : QStringLiteral("Re: ") + subject;
            QList<RichPart> parts;
            if (step == 0)
                parts = { { QStringLiteral("image/png"), QStringLiteral("entrance-plan.png"), {}, picture },
                    { QStringLiteral("application/pdf"), QStringLiteral("entrance-brief.pdf"), {}, pdf } };
            else if (step == 1)
                parts = { { QStringLiteral("image/png"), QStringLiteral("ramp.png"),
                    QStringLiteral("ramp@demo.orvanta.invalid"), picture } };
            else
                parts = { { QStringLiteral("image/png"), QStringLiteral("entrance.png"),
                              QStringLiteral("entrance@demo.orvanta.invalid"), picture },
                    { QStringLiteral("image/png"), QStringLiteral("entrance-plan.png"), {}, picture },
                    { QStringLiteral("application/pdf"), QStringLiteral("entrance-brief.pdf"), {}, pdf } };
            const QString html = gmail
                ? richBody(step, sender, QStringLiteral("{{tracker}}"), QStringLiteral("{{origin}}"))
                : richBody(step, sender, QStringLiteral("http://localhost"), QString());
            const QString snippet = step == 2 ? QStringLiteral("Good catch. The ramp as drawn now")
                                              : QStringLiteral("The site plan and the brief for the new entrance");
            QJsonArray attachments;
            QJsonArray gmailParts { QJsonObject { { QStringLiteral("partId"), QStringLiteral("0") },
                { QStringLiteral("mimeType"), QStringLiteral("text/html") },
                { QStringLiteral("body"),
                    QJsonObject { { QStringLiteral("size"), int(html.toUtf8().size()) },
                        { QStringLiteral("data"), paddedBase64Url(html.toUtf8()) } } } } };
            // Counts the files from 1, since the HTML has partId 0 in the Gmail-style payload.
            // IMAP numbers the HTML as 1, hence the added one: the third file of step 2 is
            // "richpart123" in one mailbox and part "4" in the other.
            int partNumber = 1;
            for (const RichPart &part : parts) {
                // An IMAP mailbox's files are listed under their part numbers
                // (the HTML is part 1), as the server names them.
                const QString attachmentId = gmail ? QStringLiteral("richpart1%1%2").arg(step).arg(partNumber)
                                                   : QString::number(partNumber + 1);
                attachments.append(
                    QJsonObject { { QStringLiteral("id"), attachmentId }, { QStringLiteral("filename"), part.name },
                        { QStringLiteral("mime"), part.mime }, { QStringLiteral("length"), int(part.bytes.size()) } });
                QJsonArray headers;
                if (!part.contentId.isEmpty())
                    headers.append(QJsonObject { { QStringLiteral("name"), QStringLiteral("Content-Id") },
                        { QStringLiteral("value"), QStringLiteral("<%1>").arg(part.contentId) } });
                // The number moves on inside this expression, after attachmentId was built from
                // the old value. The file's bytes travel in the part itself, next to the id under
                // which the thread record lists them.
                gmailParts.append(QJsonObject { { QStringLiteral("partId"), QString::number(partNumber++) },
                    { QStringLiteral("mimeType"), part.mime }, { QStringLiteral("filename"), part.name },
                    { QStringLiteral("headers"), headers },
                    { QStringLiteral("body"),
                        QJsonObject { { QStringLiteral("size"), int(part.bytes.size()) },
                            { QStringLiteral("attachmentId"), attachmentId },
                            { QStringLiteral("data"), paddedBase64Url(part.bytes) } } } });
            }
            // The attachments listed here include the inline picture, not just the attached files.
            // The message from the user is marked as sent, and all three are read.
            QJsonObject message { { QStringLiteral("id"), messageId }, { QStringLiteral("subject"), shownSubject },
                { QStringLiteral("from"), from }, { QStringLiteral("to"), jsonStrings(to) },
                { QStringLiteral("cc"), QJsonArray() }, { QStringLiteral("bcc"), QJsonArray() },
                { QStringLiteral("snippet"), snippet }, { QStringLiteral("internal"), wireText(date) },
                { QStringLiteral("sent"), fromUser }, { QStringLiteral("read"), true },
                { QStringLiteral("starred"), false }, { QStringLiteral("status"), QStringLiteral("resolved") },
                { QStringLiteral("rfcId"), rfcId }, { QStringLiteral("attachments"), attachments } };
            if (gmail) {
                QJsonArray headers;
                for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>> {
                         { "From", from }, { "To", to.join(QStringLiteral(", ")) }, { "Subject", shownSubject },
                         { "Message-ID", rfcId }, { "Date", date.toString(Qt::RFC2822Date) } })
                    headers.append(QJsonObject {
                        { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("value"), value } });
                // withOrigin is set on these records and on no others in the seed: their HTML is
                // the Gmail-style content that holds the two host placeholders. As elsewhere,
                // threadId is the apiId and not the key of the thread record.
                records.gmailMessages[messageId] = QJsonObject { { QStringLiteral("id"), messageId },
                    { QStringLiteral("threadId"), apiId }, { QStringLiteral("snippet"), snippet },
                    { QStringLiteral("internalDate"), QString::number(date.toMSecsSinceEpoch()) },
                    { QStringLiteral("withOrigin"), true },
                    { QStringLiteral("payload"),
                        QJsonObject { { QStringLiteral("partId"), QString() },
                            { QStringLiteral("mimeType"), QStringLiteral("multipart/mixed") },
                            { QStringLiteral("headers"), headers }, { QStringLiteral("parts"), gmailParts } } } };
            } else {
                const QString folder = fromUser ? QStringLiteral("Sent") : QStringLiteral("INBOX");
                std::vector<QByteArray> &stored = records.imapFolders[folder];
                stored.push_back(richMime(from, to, shownSubject, date, rfcId, html, parts));
                // The UID is the message's place in the folder counted from 1, so it is taken
                // after the push: the first message of an empty folder gets 1. The uidValidity of
                // 1 holds the place until placeImapMail writes the server's value.
                message.insert(QStringLiteral("imap"),
                    QJsonArray { QJsonObject { { QStringLiteral("folder"), folder },
                        { QStringLiteral("uid"), qint64(stored.size()) }, { QStringLiteral("uidValidity"), 1 } } });
            }
            messages.append(message);
        }
        // lastSent is two hours before the last message, which is the time of step 1, the one the
        // user wrote. A change to the spacing above has to be followed here.
        QJsonObject thread { { QStringLiteral("id"), threadId }, { QStringLiteral("account"), accountId },
            { QStringLiteral("subject"), subject }, { QStringLiteral("box"), QStringLiteral("inbox") },
            { QStringLiteral("messages"), messages }, { QStringLiteral("status"), QStringLiteral("resolved") },
            { QStringLiteral("internal"), wireText(last) }, { QStringLiteral("sort"), wireText(last) },
            { QStringLiteral("lastSent"), wireText(last.addSecs(-7200)) } };
        if (gmail)
            thread.insert(QStringLiteral("apiId"), apiId);
        records.threads[threadId] = thread;
    }
}

// One HTML message of a demo thread with its files: the thread record's
// entry, and its content where the account's mailbox keeps it (the Gmail
// interface's record, or the IMAP folder, whose part numbers then name the
// files).
struct DemoMessage {
    // Also the key of the Gmail-style record and the local part of the Message-ID, so it must be
    // unique among the user's messages.
    QString id;
    QString from;
    QStringList to;
    QString subject;
    QDateTime date;
    QString html;
    // The order counts: the files' ids are derived from their places in this list.
    QList<RichPart> parts;
    bool read = true;
    // Besides the mark in the record, this chooses the IMAP folder (Sent or INBOX) and lets the
    // thread's lastSent follow the message's date.
    bool sent = false;
};

// The text of the demo's own markup, as a list row's excerpt.
QString plainSnippet(const QString &html)
{
    // A block's edge reads as a space ("timetable" and "From" of a heading
    // and its paragraph stay two words); inline tags join what they wrap.
    static const QRegularExpression blocks(
        QStringLiteral("</?(?:p|div|br|li|ul|ol|tr|td|th|table|blockquote|h[1-6])\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches from an opening bracket to the next closing one, so markup passed here must not have
    // a ">" inside an attribute's value: the tag would end there and its rest would show in the
    // excerpt.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    // The block tags go first. The second pattern matches them too and removes without leaving a
    // space, so in the other order a heading's last word would run into the first word of its
    // paragraph.
    text.replace(blocks, QStringLiteral(" "));
    text.remove(tags);
    // Runs of spaces left by neighbouring block tags are collapsed and the ends trimmed before the
    // cut, so the 120 characters are spent on text.
    return text.simplified().left(120);
}

// Returns the entry for the thread's message list and, on the way, stores the content in the
// user's records. The caller still has to put the entry into a thread. For IMAP the order of the
// calls fixes the UIDs in a folder, and apiId is not used.
QJsonObject addDemoMessage(UserRecords &records, bool gmail, const QString &apiId, const DemoMessage &m)
{
    const QString rfcId = QStringLiteral("<%1@demo.orvanta.invalid>").arg(m.id);
    QJsonArray attachments;
    QJsonArray gmailParts { QJsonObject { { QStringLiteral("partId"), QStringLiteral("0") },
        { QStringLiteral("mimeType"), QStringLiteral("text/html") },
        { QStringLiteral("body"),
            QJsonObject { { QStringLiteral("size"), int(m.html.toUtf8().size()) },
                { QStringLiteral("data"), paddedBase64Url(m.html.toUtf8()) } } } } };
    for (qsizetype i = 0; i < m.parts.size(); ++i) {
        const RichPart &part = m.parts.at(i);
        // The first file is "badgemessage0001part1" in the Gmail-style mailbox and "2" in the IMAP
        // one, where the HTML is part 1.
        const QString attachmentId = gmail ? QStringLiteral("%1part%2").arg(m.id).arg(i + 1) : QString::number(i + 2);
        attachments.append(
            QJsonObject { { QStringLiteral("id"), attachmentId }, { QStringLiteral("filename"), part.name },
                { QStringLiteral("mime"), part.mime }, { QStringLiteral("length"), int(part.bytes.size()) } });
        gmailParts.append(QJsonObject { { QStringLiteral("partId"), QString::number(i + 1) },
            { QStringLiteral("mimeType"), part.mime }, { QStringLiteral("filename"), part.name },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("size"), int(part.bytes.size()) },
                    { QStringLiteral("attachmentId"), attachmentId },
                    { QStringLiteral("data"), paddedBase64Url(part.bytes) } } } });
    }
    const QString snippet = plainSnippet(m.html);
    QJsonObject message { { QStringLiteral("id"), m.id }, { QStringLiteral("subject"), m.subject },
        { QStringLiteral("from"), m.from }, { QStringLiteral("to"), jsonStrings(m.to) },
        { QStringLiteral("cc"), QJsonArray() }, { QStringLiteral("bcc"), QJsonArray() },
        { QStringLiteral("snippet"), snippet }, { QStringLiteral("internal"), wireText(m.date) },
        { QStringLiteral("sent"), m.sent }, { QStringLiteral("read"), m.read }, { QStringLiteral("starred"), false },
        { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("rfcId"), rfcId },
        { QStringLiteral("attachments"), attachments } };
    if (gmail) {
        QJsonArray headers;
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>> { { "From", m.from },
                 { "To", m.to.join(QStringLiteral(", ")) }, { "Subject", m.subject }, { "Message-ID", rfcId },
                 { "Date", m.date.toString(Qt::RFC2822Date) } })
            headers.append(
                QJsonObject { { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("value"), value } });
        records.gmailMessages[m.id] = QJsonObject { { QStringLiteral("id"), m.id },
            { QStringLiteral("threadId"), apiId }, { QStringLiteral("snippet"), snippet },
            { QStringLiteral("internalDate"), QString::number(m.date.toMSecsSinceEpoch()) },
            { QStringLiteral("payload"),
                QJsonObject { { QStringLiteral("partId"), QString() },
                    { QStringLiteral("mimeType"), QStringLiteral("multipart/mixed") },
                    { QStringLiteral("headers"), headers }, { QStringLiteral("parts"), gmailParts } } } };
    } else {
        const QString folder = m.sent ? QStringLiteral("Sent") : QStringLiteral("INBOX");
        std::vector<QByteArray> &stored = records.imapFolders[folder];
        // Pushed before the UID below is read from the folder's size. The files' part numbers
        // given above match the order in which richMime writes m.parts.
        stored.push_back(richMime(m.from, m.to, m.subject, m.date, rfcId, m.html, m.parts));
        message.insert(QStringLiteral("imap"),
            QJsonArray { QJsonObject { { QStringLiteral("folder"), folder },
                { QStringLiteral("uid"), qint64(stored.size()) }, { QStringLiteral("uidValidity"), 1 } } });
    }
    return message;
}

// The reading pane's threads, with fixed ids and no draws, so every other
// record stays as it was; just below the inbox's marked threads: five
// messages whose third is unread, a picture sent in each kind of mailbox,
// a meeting whose last message carries its calendar file, and a newsletter
// in each kind of mailbox.
void addReadingPaneThreads(UserRecords &records, const QJsonObject &google, const QJsonObject &imap,
    const QList<QJsonObject> &senders, const QDateTime &start, const std::map<QString, QByteArray> &files)
{
    // The user's own address in the header form, made for the account in question because the two
    // accounts may differ in name and address.
    const auto own = [](const QJsonObject &account) {
        return QStringLiteral("%1 <%2>").arg(
            account.value(QLatin1String("name")).toString(), account.value(QLatin1String("email")).toString());
    };
    const QByteArray picture
        = files.count(QStringLiteral("site-plan.png")) ? files.at(QStringLiteral("site-plan.png")) : QByteArray();
    // The text goes into the markup as it is, so it has to be valid HTML already; an ampersand or
    // an angle bracket would need escaping by the caller.
    const auto paragraph = [](const QString &text) {
        return QStringLiteral("<div style=\"font-family:sans-serif;font-size:14px\"><p>%1</p></div>").arg(text);
    };
    // A thread prepared in memory. The blocks below just fill the list, and the loop at the end
    // writes the records, so IMAP messages get their UIDs in the order of this list.
    struct Planned {
        QString id;
        // Must point at one of the two account parameters: the loop at the end compares this
        // address to learn the kind of mailbox.
        const QJsonObject *account;
        QString apiId;
        QString subject;
        std::vector<DemoMessage> messages;
    };
    std::vector<Planned> planned;

    // Five messages about the walk-through, the third one unread.
    {
        // The remainder lets a corpus with few senders work: with two of them index 2 becomes 0.
        // The list must not be empty, which seed() has checked.
        const QString them = address(senders.at(2 % senders.size()));
        const QString me = own(google);
        const QStringList texts { QStringLiteral("Shall we walk the site on Friday? I can bring the drawings."),
            QStringLiteral("Friday works. Ten at the gate?"),
            QStringLiteral("Ten at the gate it is. The contractor asks whether we want to see the roof as well; "
                           "it needs a harness and an hour more."),
            QStringLiteral("Yes to the roof. I will bring two harnesses."),
            QStringLiteral("Great, see you there. Bring boots: it rained all week.") };
        Planned walk { QStringLiteral("readingthread00000000001"), &google, QStringLiteral("b2c0ffee00000001"),
            QStringLiteral("Site walk-through"), {} };
        for (int m = 0; m < 5; ++m) {
            // The user writes the second and the fourth message; this one flag sets the sender,
            // the recipient and the sent mark.
            const bool mine = m % 2 == 1;
            // The newest message is 6000 seconds before the start and each earlier one three hours
            // older, so the first lies 6000 + 4 * 10800 = 49200 seconds back. The test on m leaves
            // the third message unread although the two after it are read.
            walk.messages.push_back(DemoMessage { QStringLiteral("walkmessage000%1").arg(m + 1), mine ? me : them,
                { mine ? them : me }, m == 0 ? walk.subject : QStringLiteral("Re: ") + walk.subject,
                start.addSecs(-6000 - qint64(4 - m) * 3 * 3600), paragraph(texts.at(m)), {}, m != 2, mine });
        }
        planned.push_back(walk);
    }
    // A small picture in a message of each kind of mailbox.
    for (const QJsonObject *account : { &google, &imap }) {
        // The two copies differ in ids, in the recipient's address and by five minutes in time.
        // The IMAP copy has no apiId, as the Gmail interface does not serve it.
        const bool gmail = account == &google;
        const QString them = address(senders.at(3 % senders.size()));
        const QString subject = QStringLiteral("Badge photo");
        Planned badge { gmail ? QStringLiteral("readingthread00000000002") : QStringLiteral("readingthread00000000003"),
            account, gmail ? QStringLiteral("b2c0ffee00000002") : QString(), subject, {} };
        badge.messages.push_back(
            DemoMessage { gmail ? QStringLiteral("badgemessage0001") : QStringLiteral("readingthread00000000003-1"),
                them, { own(*account) }, subject, start.addSecs(gmail ? -6600 : -6900),
                paragraph(QStringLiteral("Here is the photo for the new badge, as small as the form asks.")),
                { { QStringLiteral("image/png"), QStringLiteral("badge.png"), {}, picture } }, true, false });
        planned.push_back(badge);
    }
    // A meeting agreed on, the invitation's file on its last message.
    {
        const QString them = address(senders.at(4 % senders.size()));
        const QString me = own(google);
        const QDateTime meeting = start.addDays(2);
        // The times are formatted without a conversion, which is right because the start reaches
        // this function in UTC from DemoSeed's constructor. The lines end in CR LF, as the
        // iCalendar format requires.
        const QByteArray calendar
            = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta Demo//EN\r\n"
                             "METHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:planning@demo.orvanta.invalid\r\n"
                             "DTSTAMP:%1\r\nDTSTART:%2\r\nDTEND:%3\r\nSUMMARY:Planning\r\n"
                             "LOCATION:Room 4\r\nORGANIZER:mailto:%4\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n")
                  .arg(start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                      meeting.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                      meeting.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                      senders.at(4 % senders.size()).value(QLatin1String("email")).toString())
                  .toUtf8();
        Planned plan { QStringLiteral("readingthread00000000004"), &google, QStringLiteral("b2c0ffee00000004"),
            QStringLiteral("Planning meeting"), {} };
        // The user's question comes first and the answer ten minutes later. The thread's lastSent
        // is therefore the time of the first message, while its sort time is that of the second.
        plan.messages.push_back(
            DemoMessage { QStringLiteral("planmessage00001"), me, { them }, plan.subject, start.addSecs(-7800),
                paragraph(QStringLiteral("Could we meet on Thursday to plan the next quarter?")), {}, true, true });
        plan.messages.push_back(
            DemoMessage { QStringLiteral("planmessage00002"), them, { me }, QStringLiteral("Re: ") + plan.subject,
                start.addSecs(-7200), paragraph(QStringLiteral("Thursday at ten, room 4. The invitation is attached.")),
                { { QStringLiteral("text/calendar"), QStringLiteral("planning.ics"), {}, calendar } }, true, false });
        planned.push_back(plan);
    }

    // A newsletter in each kind of mailbox, its footer linking to a page that
    // unsubscribes.
    for (const QJsonObject *account : { &google, &imap }) {
        const bool gmail = account == &google;
        const QString subject
            = gmail ? QStringLiteral("Harbour Weekly: the new ferry timetable") : QStringLiteral("Trail Club news");
        const QString list = gmail ? QStringLiteral("harbour") : QStringLiteral("trails");
        // The form of arg() with several values fills all markers in one pass, so a percent sign
        // in a value is not taken for a marker. %3 is used twice, in the host name and in the
        // query, and both become "harbour" for the Gmail-style letter.
        const QString html = QStringLiteral(
            "<div style=\"font-family:sans-serif;font-size:14px\"><h2>%1</h2>"
            "<p>%2</p><p style=\"font-size:12px;color:#777;border-top:1px solid #ddd;padding-top:8px\">"
            "You receive this because you signed up. "
            "<a href=\"http://news.%3.invalid/unsubscribe?list=%3&amp;member=demo\">Unsubscribe</a></p></div>")
                                 .arg(subject,
                                     gmail ? QStringLiteral("From Monday the ferry leaves every twenty minutes.")
                                           : QStringLiteral("Saturday's walk starts at the north gate at nine."),
                                     list);
        Planned news { gmail ? QStringLiteral("readingthread00000000005") : QStringLiteral("readingthread00000000006"),
            account, gmail ? QStringLiteral("b2c0ffee00000005") : QString(), subject, {} };
        // The sender is written here and not taken from the corpus. At 5400 and 5700 seconds
        // before the start these are the newest threads of this function, though they are added
        // after others.
        news.messages.push_back(
            DemoMessage { gmail ? QStringLiteral("newsmessage00001") : QStringLiteral("readingthread00000000006-1"),
                QStringLiteral("%1 <news@%2.invalid>")
                    .arg(gmail ? QStringLiteral("Harbour Weekly") : QStringLiteral("Trail Club"), list),
                { own(*account) }, subject, start.addSecs(gmail ? -5400 : -5700), html, {}, true, false });
        planned.push_back(news);
    }

    // Two invitations to the Gmail-style mailbox, one to an event of the
    // demo calendar folder and one to an event only its Google Calendar
    // holds, and the reply of an invitee to a meeting the user organizes.
    {
        const QString me = own(google);
        const QString myAddress = google.value(QLatin1String("email")).toString();
        const QString organizer = QStringLiteral("Maya Lindqvist <maya.lindqvist@orvanta.invalid>");
        // Converts to UTC itself, unlike the formatting of the planning meeting above, so it can
        // take a date in another time zone.
        const auto stamp
            = [](const QDateTime &date) { return date.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); };
        // Builds one calendar file with a single event. DTSTAMP is the demo's start, the end is
        // computed from the length in minutes, and the method tells an invitation from an answer
        // to one.
        const auto file = [&](const QString &method, const QString &uid, const QString &summary, const QDateTime &from,
                              int minutes, const QString &organizerAddress, const QString &attendee) {
            return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvanta Demo//EN\r\nMETHOD:%1\r\n"
                                  "BEGIN:VEVENT\r\nUID:%2\r\nDTSTAMP:%3\r\nDTSTART:%4\r\nDTEND:%5\r\n"
                                  "SUMMARY:%6\r\nORGANIZER:mailto:%7\r\nATTENDEE;RSVP=TRUE:mailto:%8\r\n"
                                  "END:VEVENT\r\nEND:VCALENDAR\r\n")
                .arg(method, uid, stamp(start), stamp(from), stamp(from.addSecs(qint64(minutes) * 60)), summary,
                    organizerAddress, attendee)
                .toUtf8();
        };
        // A fixed day, independent of the demo's start, unlike the other meetings in this
        // function.
        const QDateTime review(QDate(2025, 3, 3), QTime(13, 0), Qt::UTC);
        // Three days after the start's date at 15:00 UTC, whatever the time of day at which the
        // demo starts.
        const QDateTime budget = QDateTime(start.date().addDays(3), QTime(15, 0), Qt::UTC);
        const struct {
            const char *thread;
            const char *apiId;
            const char *message;
            QString from;
            QString subject;
            QString text;
            QString fileName;
            QByteArray calendar;
            // Seconds before the demo's start at which the message arrived.
            qint64 ago;
        } invitations[] = {
            { "invitethread000000000001", "b2c0ffee0000aa01", "invitemessage001", organizer,
                QStringLiteral("Invitation: Quarterly review"),
                QStringLiteral("You are invited to the quarterly review at the Harbour Conference Centre."),
                QStringLiteral("invite.ics"),
                file(QStringLiteral("REQUEST"), QStringLiteral("demo-invitation-quarterly-review@orvanta.invalid"),
                    QStringLiteral("Quarterly review"), review, 90, QStringLiteral("maya.lindqvist@orvanta.invalid"),
                    myAddress),
                8100 },
            { "invitethread000000000002", "b2c0ffee0000aa02", "invitemessage002", organizer,
                QStringLiteral("Invitation: Budget check-in"),
                QStringLiteral("Can you join a short budget check-in before the board meets?"),
                QStringLiteral("invite.ics"),
                file(QStringLiteral("REQUEST"), QStringLiteral("demo-invitation-budget-check-in@orvanta.invalid"),
                    QStringLiteral("Budget check-in"), budget, 45, QStringLiteral("maya.lindqvist@orvanta.invalid"),
                    myAddress),
                8400 },
            { "invitethread000000000003", "b2c0ffee0000aa03", "invitemessage003",
                QStringLiteral("Tomás Ferreira <tomas.ferreira@orvanta.invalid>"),
                QStringLiteral("Accepted: Design review"),
                QStringLiteral("Tomás Ferreira has accepted this invitation."), QStringLiteral("reply.ics"),
                file(QStringLiteral("REPLY"), QStringLiteral("demo-design-review@orvanta.invalid"),
                    QStringLiteral("Design review"), budget.addDays(1), 60, myAddress,
                    QStringLiteral("tomas.ferreira@orvanta.invalid")),
                8700 },
        };
        // The three threads are alike in form: a single unread message to the user with the
        // calendar file attached. In the answer the roles are the other way round: the user's
        // address is the organizer's and the sender's is the attendee's.
        for (const auto &invitation : invitations) {
            Planned plan { QString::fromLatin1(invitation.thread), &google, QString::fromLatin1(invitation.apiId),
                invitation.subject, {} };
            plan.messages.push_back(DemoMessage { QString::fromLatin1(invitation.message), invitation.from, { me },
                invitation.subject, start.addSecs(-invitation.ago), paragraph(invitation.text),
                { { QStringLiteral("text/calendar"), invitation.fileName, {}, invitation.calendar } }, false, false });
            planned.push_back(plan);
        }
    }

    for (const Planned &plan : planned) {
        const bool gmail = plan.account == &google;
        QJsonArray messages;
        // Stays invalid for a thread without a message of the user's, such as the newsletters and
        // invitations, and the field is then left out. In the walk-through it ends as the fourth
        // message's date, three hours before the last.
        QDateTime lastSent;
        for (const DemoMessage &message : plan.messages) {
            // Keeps the planned order, and for IMAP mail this call also settles the UID. A message
            // listed later must be the newer one, because the last entry gives the thread its
            // time.
            messages.append(addDemoMessage(records, gmail, plan.apiId, message));
            if (message.sent)
                lastSent = message.date;
        }
        const QString last = wireText(plan.messages.back().date);
        QJsonObject thread { { QStringLiteral("id"), plan.id },
            { QStringLiteral("account"), plan.account->value(QLatin1String("id")).toString() },
            { QStringLiteral("subject"), plan.subject }, { QStringLiteral("box"), QStringLiteral("inbox") },
            { QStringLiteral("messages"), messages }, { QStringLiteral("status"), QStringLiteral("resolved") },
            { QStringLiteral("internal"), last }, { QStringLiteral("sort"), last } };
        if (gmail)
            thread.insert(QStringLiteral("apiId"), plan.apiId);
        if (lastSent.isValid())
            thread.insert(QStringLiteral("lastSent"), wireText(lastSent));
        // The fixed id is the key, so a second thread planned under the same id would replace the
        // first without notice.
        records.threads[plan.id] = thread;
    }
}
// A forward in the IMAP-style mailbox, the way a desktop mail program sends
// one: a line of its own, then the forwarded message attached whole
// (message/rfc822), its header and its text shown in the reading pane.
void addForwardThread(
    UserRecords &records, const QJsonObject &imap, const QList<QJsonObject> &senders, const QDateTime &start)
{
    const QString own = QStringLiteral("%1 <%2>").arg(
        imap.value(QLatin1String("name")).toString(), imap.value(QLatin1String("email")).toString());
    // The forwarder and the author of the forwarded report come from neighbouring places in the
    // corpus. The remainder keeps the index in range, and with a single sender both are the same
    // person.
    const QString forwarder = address(senders.at(8 % senders.size()));
    const QString author = address(senders.at(7 % senders.size()));
    const QString threadId = QStringLiteral("readingthread00000000007");
    const QString subject = QStringLiteral("FW: Roof inspection");
    // Older than every thread the first page of all inboxes lists, so that
    // page stays as it was; it is on the first page of its own inbox.
    const QDateTime date = start.addSecs(-23 * 3600);
    // The forwarded message is 20 hours older than the forward, 43 hours before the start.
    const QDateTime written = date.addSecs(-20 * 3600);
    const QString rfcId = QStringLiteral("<%1-1@demo.orvanta.invalid>").arg(threadId);
    const QString note = QStringLiteral("Forwarding the inspector's report; the scaffold is booked for Friday.");
    const QString report = QStringLiteral("The north side of the roof needs new flashing before the winter.\n"
                                          "The gutters are sound; the chimney cap is loose and should be fixed "
                                          "while the scaffold is up.");
    // Fixed text from the thread's id. It must not occur in the note or the report, which go into
    // the message unencoded.
    const QByteArray boundary = "forward-" + threadId.toUtf8();
    QByteArray mail = "From: " + forwarder.toUtf8() + "\r\nTo: " + own.toUtf8() + "\r\nSubject: " + subject.toUtf8()
        + "\r\nDate: " + date.toString(Qt::RFC2822Date).toUtf8() + "\r\nMessage-ID: " + rfcId.toUtf8()
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // Two line ends close the note: the CR LF right before a boundary line belongs to the
    // delimiter, so the first one is what remains as the end of the text.
    mail += "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + note.toUtf8() + "\r\n\r\n";
    // The empty line ends this part's headers, and what follows is a complete message with
    // headers, an empty line and a body of its own. Without it the forwarded From and Subject
    // would be read as headers of the part.
    mail += "--" + boundary + "\r\nContent-Type: message/rfc822\r\n\r\n";
    mail += "From: " + author.toUtf8() + "\r\nTo: " + forwarder.toUtf8() + "\r\nSubject: Roof inspection\r\nDate: "
        + written.toString(Qt::RFC2822Date).toUtf8() + "\r\nMessage-ID: <inspection-" + threadId.toUtf8()
        + "@demo.orvanta.invalid>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
          "Content-Transfer-Encoding: 8bit\r\n\r\n"
        + report.toUtf8().replace("\n", "\r\n") + "\r\n\r\n--" + boundary + "--\r\n";
    std::vector<QByteArray> &stored = records.imapFolders[QStringLiteral("INBOX")];
    // Stored before the record below is built, which takes its UID from the folder's new size.
    stored.push_back(mail);
    // The list of attachments stays empty although the mail has a second part: the forwarded
    // message is content to show, not a file to list.
    const QJsonObject message { { QStringLiteral("id"), threadId + QStringLiteral("-1") },
        { QStringLiteral("subject"), subject }, { QStringLiteral("from"), forwarder },
        { QStringLiteral("to"), jsonStrings({ own }) }, { QStringLiteral("cc"), QJsonArray() },
        { QStringLiteral("bcc"), QJsonArray() }, { QStringLiteral("snippet"), note },
        { QStringLiteral("internal"), wireText(date) }, { QStringLiteral("sent"), false },
        { QStringLiteral("read"), true }, { QStringLiteral("starred"), false },
        { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("rfcId"), rfcId },
        { QStringLiteral("attachments"), QJsonArray() },
        { QStringLiteral("imap"),
            QJsonArray { QJsonObject { { QStringLiteral("folder"), QStringLiteral("INBOX") },
                { QStringLiteral("uid"), qint64(stored.size()) }, { QStringLiteral("uidValidity"), 1 } } } } };
    records.threads[threadId] = QJsonObject { { QStringLiteral("id"), threadId },
        { QStringLiteral("account"), imap.value(QLatin1String("id")).toString() },
        { QStringLiteral("subject"), subject }, { QStringLiteral("box"), QStringLiteral("inbox") },
        { QStringLiteral("messages"), QJsonArray { message } },
        { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("internal"), wireText(date) },
        { QStringLiteral("sort"), wireText(date) } };
}

// The picture of a signature: a white envelope on a blue disc. Drawn here,
// not stored.
QByteArray signaturePicture()
{
    const int size = 96;
    const routes::Rgba blue { 0x3b, 0x6e, 0xa8 };
    const routes::Rgba white { 0xff, 0xff, 0xff };
    return routes::pngImage(size, [&](int x, int y) {
        // Measured from the pixel's centre, hence the half. The picture's middle lies between
        // pixels 47 and 48, and both sides come out symmetric.
        const double cx = x + 0.5 - size / 2.0;
        const double cy = y + 0.5 - size / 2.0;
        // Outside the circle of radius 48 the picture is fully transparent. The corner pixel has
        // cx = cy = -47.5, whose squares add up to 4512.5, more than 96 * 96 / 4 = 2304; the pixel
        // at (48, 0) comes to 2256.5 and belongs to the disc.
        if (cx * cx + cy * cy > size * size / 4.0)
            return routes::Rgba { 0, 0, 0, 0 };
        // The envelope is 48 by 32 pixels around the middle, and its outline is the outermost
        // three pixels on each side.
        const bool inside = x >= 24 && x < 72 && y >= 32 && y < 64;
        const bool edge = inside && (x < 27 || x >= 69 || y < 35 || y >= 61);
        // The flap: two lines from the top corners to the middle.
        const bool flap = inside && y < 52 && std::abs(std::abs(x + 0.5 - 48.0) - (52.0 - y) * 24.0 / 20.0) < 2.0;
        return edge || flap ? white : blue;
    });
}

// The files of the accounts' signature pictures, by cloud file name: each
// picture the user file names gets one, its length set to the file's.
std::map<QString, QByteArray> addSignaturePictures(QJsonObject &user)
{
    // The bytes are returned and not stored, as this function sees just the user object; seed()
    // adds them to the uploads under the same names.
    std::map<QString, QByteArray> files;
    QJsonArray accounts = user.value(QLatin1String("accounts")).toArray();
    for (qsizetype a = 0; a < accounts.size(); ++a) {
        QJsonObject account = accounts.at(a).toObject();
        QJsonArray images = account.value(QLatin1String("signatureImages")).toArray();
        for (qsizetype i = 0; i < images.size(); ++i) {
            QJsonObject image = images.at(i).toObject();
            // An image entry without a cloud file has nothing to serve, so it is passed over and
            // keeps the length it came with.
            const QString cloudFile = image.value(QLatin1String("cloudFile")).toString();
            if (cloudFile.isEmpty())
                continue;
            const QByteArray bytes = signaturePicture();
            // The length comes from the encoded picture and replaces the one in the file, so the
            // record and the served bytes agree.
            image.insert(QStringLiteral("length"), bytes.size());
            files[cloudFile] = bytes;
            images.replace(i, image);
        }
        account.insert(QStringLiteral("signatureImages"), images);
        accounts.replace(a, account);
    }
    // The arrays and objects above are copies, so the changes go back level by level: image,
    // account and finally the user.
    user.insert(QStringLiteral("accounts"), accounts);
    return files;
}

// The Gmail-style mailbox's Google Calendar: the events of
// calendar-events.json, by id. An event without "start" begins
// "daysFromStart" days after the demo's start at "startHourUtc" and lasts
// "minutes".
// A sent thread of the demo, as its tracking activity names it.
struct SentThread {
    QString threadId;
    QString messageId; // the user's last message, the tracked one
    QString accountId;
    QString subject;
    QString recipient; // "Name <address>", as the service names readers
    // The time of the user's last message; the activities of an untracked thread are placed after
    // it.
    QDateTime sent;
    int tracks = -1; // the opens its mark counts; -1: not tracked
};

// About 130 opens, clicks and downloads over the 30 days before the start,
// drawn apart from the mail's draws so every other record stays as it was:
// each tracked message has its track's actions; the rest fall on the other
// sent threads (some beyond Sent's first page), mostly by their recipients,
// some by "someone", some by Kira Novak, with runs of agreeing opens and two
// of no kind.
void addActivities(UserRecords &records, std::vector<SentThread> sent, unsigned seed, const QDateTime &start,
    const QList<QJsonObject> &attachmentFiles)
{
    // Newest first, so the front of the list stands for the top of the Sent view. The stable sort
    // keeps threads of equal time in the order they were made, which keeps the result
    // reproducible.
    std::stable_sort(sent.begin(), sent.end(), [](const auto &a, const auto &b) { return a.sent > b.sent; });
    // An engine of its own, seeded from the demo's seed: the activities change with the seed, but
    // the number of draws made here has no effect on the mail.
    Generator random(seed ^ 0xac71u);
    // Stores one activity under a new id. The id takes 24 draws, so even an activity copied from a
    // track moves this generator on. An argument left empty leaves its field out of the record.
    const auto add = [&](const SentThread &thread, const QString &type, const QString &recipient, const QDateTime &date,
                         const QString &url = {}, const QString &filename = {}) {
        const QString id = random.hexId(24);
        QJsonObject activity { { QStringLiteral("id"), id }, { QStringLiteral("date"), wireText(date) },
            { QStringLiteral("updated"), wireText(date) }, { QStringLiteral("recipient"), recipient },
            { QStringLiteral("thread"), thread.threadId }, { QStringLiteral("message"), thread.messageId },
            { QStringLiteral("account"), thread.accountId }, { QStringLiteral("subject"), thread.subject } };
        // Two activities are made without a type on purpose; the field must then be missing and
        // not present with an empty value.
        if (!type.isEmpty())
            activity.insert(QStringLiteral("type"), type);
        if (!url.isEmpty())
            activity.insert(QStringLiteral("url"), url);
        if (!filename.isEmpty())
            activity.insert(QStringLiteral("filename"), filename);
        records.activities[id] = activity;
    };
    const QString page = QStringLiteral("{{origin}}/service/demo/pages/");
    std::vector<const SentThread *> others;
    for (const SentThread &thread : sent) {
        // There are three cases: a message with opens copies them from its track, an untracked one
        // joins the pool for the drawn activities, and one tracked without opens gets nothing, so
        // its empty record stays true.
        if (thread.tracks > 0) {
            // Its track's actions, each as the feed lists it.
            const auto track = records.tracks.find(thread.threadId + u'/' + thread.messageId);
            if (track == records.tracks.end())
                continue;
            const QJsonObject readers = track->second.value(QLatin1String("actions")).toObject();
            for (auto reader = readers.begin(); reader != readers.end(); ++reader) {
                for (const QJsonValue &value : reader.value().toArray()) {
                    const QJsonObject action = value.toObject();
                    // A track's action without a type is an open. The track made by demoTrack thus
                    // gives five activities: three reads, one link and one attachment.
                    const QString type = action.value(QLatin1String("type")).toString(QStringLiteral("read"));
                    add(thread, type, reader.key(),
                        QDateTime::fromString(action.value(QLatin1String("date")).toString(), Qt::ISODateWithMs),
                        action.value(QLatin1String("url")).toString(),
                        action.value(QLatin1String("filename")).toString());
                }
            }
        } else if (thread.tracks < 0) {
            // Pointers into sent, which is neither sorted nor changed in size from here on.
            others.push_back(&thread);
        }
    }
    // With two threads firstPage is 1 and one thread remains beyond it, so both ranges drawn from
    // below have at least one entry. With fewer, one of them would be empty.
    if (others.size() < 2)
        return;
    const QStringList pages { QStringLiteral("harbour-walk"), QStringLiteral("entrance-plans"),
        QStringLiteral("spring-workshop") };
    const qint64 window = qint64(30) * 24 * 3600;
    // Of the 40 sent threads two are tracked, so 38 are left: the 18 newest count as the first
    // page and 20 lie beyond it. A shorter list keeps at least one thread beyond.
    const int firstPage = std::min<int>(18, int(others.size()) - 1);
    // Counts the activities already copied from tracks as well. Each pass adds at least one, so
    // the loop ends; a pass that adds repeated opens can go past 130 by up to two.
    for (int n = 0; records.activities.size() < 130; ++n) {
        // One in nine beyond the threads of Sent's first page.
        const SentThread &thread = n % 9 == 4 ? *others.at(firstPage + random.below(int(others.size()) - firstPage))
                                              : *others.at(random.below(firstPage));
        // Chosen from the pass number and not drawn, so the mix of readers is the same for every
        // seed. The rarer case is tested first and would win if both matched.
        const QString recipient = n % 23 == 5 ? QStringLiteral("Kira Novak <kira.novak@tailspin.invalid>")
            : n % 7 == 3                      ? QStringLiteral("someone")
                                              : thread.recipient;
        // After the message went and within the window, a minute or more before the start.
        const QDateTime earliest = std::max(thread.sent, start.addSecs(-window));
        // With 3600 seconds between the earliest time and the start, the draw gives 0 to 3479 and
        // the date falls 60 to 3539 seconds after the earliest, thus at least 61 before the start.
        // The inner maximum keeps the bound at 1 or more for a very short span.
        const QDateTime date
            = earliest.addSecs(60 + random.below(int(std::max<qint64>(earliest.secsTo(start) - 120, 1))));
        // Drawn before the special passes are tested, so those use as many draws up to here as the
        // others. Values 0 to 5 are opens, 6 and 7 links, 8 and 9 downloads.
        const int kind = random.below(10);
        if (n == 17 || n == 61) {
            add(thread, QString(), recipient, date);
        } else if (kind < 6) {
            add(thread, "read", recipient, date);
            // Now and then the same reader opens it again within minutes.
            if (n % 11 == 7) {
                // One or two more opens, two and four minutes before the first.
                const int runLength = 1 + random.below(2);
                for (int again = 1; again <= runLength; ++again) {
                    // A repeated open must not come before the message was sent or before the
                    // window begins; one that would is dropped.
                    if (date.addSecs(-120 * again) > earliest)
                        add(thread, "read", recipient, date.addSecs(-120 * again));
                }
            }
        } else if (kind < 8) {
            add(thread, "link", recipient, date, page + random.pick(pages));
        } else {
            // An empty file list gives an activity without a file name and does not call pick(),
            // which needs an entry.
            const QJsonObject file = attachmentFiles.isEmpty() ? QJsonObject() : random.pick(attachmentFiles);
            add(thread, "attachment", recipient, date, {}, file.value(QLatin1String("filename")).toString());
        }
    }
}

void addCalendarEvents(UserRecords &records, const QJsonObject &google, const QDateTime &start, const QJsonObject &file)
{
    // Creates the account's calendar even when the file lists no events, so the account has an
    // empty calendar and not a missing one.
    std::map<QString, QJsonObject> &events = records.calendarEvents[google.value(QLatin1String("id")).toString()];
    for (const QJsonValue &value : file.value(QLatin1String("events")).toArray()) {
        QJsonObject event = value.toObject();
        // An event with a start of its own keeps it, and its end, as the file has them; the others
        // are placed relative to the demo.
        if (!event.contains(QLatin1String("start"))) {
            // take() reads a helper field and removes it, so the stored event has just calendar
            // fields. With 2 days, hour 9 and 45 minutes the event runs from 09:00 to 09:45 UTC on
            // the second day after the start's date.
            const QDateTime from(start.date().addDays(event.take(QLatin1String("daysFromStart")).toInt()),
                QTime(event.take(QLatin1String("startHourUtc")).toInt(), 0), Qt::UTC);
            const QDateTime to = from.addSecs(qint64(event.take(QLatin1String("minutes")).toInt()) * 60);
            event.insert(QStringLiteral("start"), QJsonObject { { QStringLiteral("dateTime"), wireText(from) } });
            event.insert(QStringLiteral("end"), QJsonObject { { QStringLiteral("dateTime"), wireText(to) } });
        }
        event.insert(QStringLiteral("kind"), QStringLiteral("calendar#event"));
        event.insert(QStringLiteral("status"), QStringLiteral("confirmed"));
        // Keyed by the event's id; of two events with the same id the later one in the file stays.
        events[event.value(QLatin1String("id")).toString()] = event;
    }
}

// The service's track of a sent message read three times in the hour after
// it went: twice by its recipient (named as the service names readers), who
// also clicked a link to a demo page (pages.json; the origin is the host the
// track is asked of), and once by a reader the service cannot name, who
// downloaded a file.
QJsonObject demoTrack(const QString &threadId, const QString &messageId, const QString &reader, const QDateTime &sent,
    const QString &file)
{
    const auto at = [&](int minutes) { return wireText(sent.addSecs(60 * minutes)); };
    // Entries without a type are plain opens, which addActivities reads the same way. The
    // recipient opens at 4 and 47 minutes and the unnamed reader at 21, which makes the three that
    // the message's "tracks" counts; the click and the download are not among them.
    const QJsonArray named { QJsonObject { { QStringLiteral("date"), at(4) } },
        QJsonObject { { QStringLiteral("date"), at(9) }, { QStringLiteral("type"), QStringLiteral("link") },
            { QStringLiteral("url"), QStringLiteral("{{origin}}/service/demo/pages/harbour-walk") } },
        QJsonObject { { QStringLiteral("date"), at(47) } } };
    const QJsonArray someone { QJsonObject { { QStringLiteral("date"), at(21) } },
        QJsonObject { { QStringLiteral("date"), at(23) }, { QStringLiteral("type"), QStringLiteral("attachment") },
            { QStringLiteral("filename"), file } } };
    return QJsonObject { { QStringLiteral("thread"), threadId }, { QStringLiteral("message"), messageId },
        { QStringLiteral("actions"), QJsonObject { { reader, named }, { QStringLiteral("someone"), someone } } } };
}

} // namespace

// 16 hex digits for the user, 16 for the address and the letter give 33 characters. The address is
// hashed as written, so another letter case gives another key.
QString DemoSeed::contactKey(const QString &userId, const QString &email)
{
    return fnv1aHex(userId) + fnv1aHex(email) + QLatin1Char('U');
}

// The letter at the end keeps the team's copy of a contact apart from the user's own in the same
// container.
QString DemoSeed::teamContactKey(const QString &teamId, const QString &email)
{
    return fnv1aHex(teamId) + fnv1aHex(email) + QLatin1Char('T');
}

// The start is converted to UTC once, here; the calendar days and some of the time stamps made
// from it count on that.
DemoSeed::DemoSeed(unsigned seed, QDateTime start, QString demoDir)
    : m_seed(seed)
    , m_start(start.toUTC())
    , m_demoDir(std::move(demoDir))
{
    // Needed before seed() runs with an empty demoDir, whose paths lead into this resource.
    initialiseDemoResource();
}

// Returns nothing on success and an error text otherwise. The errors are found before the first
// write to the state, so a failed call leaves it unchanged. Unlike placeImapMail this method does
// not take the state's mutex, so the caller must keep other threads out.
std::optional<QString> DemoSeed::seed(LocalServiceState &state) const
{
    QString error;
    // The files are read in a chain: each one is tried just when the one before it succeeded. The
    // error text is therefore that of the first failure and is not overwritten by a later one.
    const std::optional<QJsonObject> userFile = readJson(m_demoDir, QStringLiteral("user.json"), &error);
    const std::optional<QJsonObject> contactFile
        = userFile ? readJson(m_demoDir, QStringLiteral("contacts.json"), &error) : std::nullopt;
    const std::optional<QJsonObject> corpus
        = contactFile ? readJson(m_demoDir, QStringLiteral("corpus.json"), &error) : std::nullopt;
    const std::optional<QJsonObject> calendarEvents
        = corpus ? readJson(m_demoDir, QStringLiteral("calendar-events.json"), &error) : std::nullopt;
    // A folder of demo files without team.json seeds a user of no team.
    const bool teamless = !m_demoDir.isEmpty() && !QFileInfo::exists(m_demoDir + QStringLiteral("/team.json"));
    // An empty object stands for the missing team file. Lookups in it give empty values, so the
    // loops over members, templates and history below do nothing and need no test of their own.
    const std::optional<QJsonObject> teamFile = !calendarEvents ? std::nullopt
        : teamless                                              ? std::optional<QJsonObject>(QJsonObject())
                   : readJson(m_demoDir, QStringLiteral("team.json"), &error);
    // Because of the chain this one test covers all five files.
    if (!teamFile)
        return error;

    UserRecords records;
    records.user = userFile->value(QLatin1String("user")).toObject();
    // Without a team the accounts must not name one either, so the mark is taken off a copy of the
    // list and the list put back.
    if (teamless) {
        QJsonArray ownAccounts;
        for (const QJsonValue &account : records.user.value(QLatin1String("accounts")).toArray()) {
            QJsonObject own = account.toObject();
            own.remove(QStringLiteral("team"));
            ownAccounts.append(own);
        }
        records.user.insert(QStringLiteral("accounts"), ownAccounts);
    }
    records.id = records.user.value(QLatin1String("id")).toString();
    records.password = userFile->value(QLatin1String("password")).toString();
    records.onboarding = userFile->value(QLatin1String("onboarding")).toObject();
    const QJsonArray accounts = records.user.value(QLatin1String("accounts")).toArray();
    QJsonObject google;
    QJsonObject imap;
    // If the user has two accounts of one kind, the last in the list is used for the mail.
    for (const QJsonValue &account : accounts) {
        // The mailboxes the demo's mail is written for; aliases have none.
        const QString type = account.toObject().value(QLatin1String("type")).toString();
        if (type == QLatin1String("google"))
            google = account.toObject();
        else if (type == QLatin1String("imap"))
            imap = account.toObject();
    }
    QList<QJsonObject> senders;
    for (const QJsonValue &sender : corpus->value(QLatin1String("senders")).toArray())
        senders.append(sender.toObject());
    QStringList subjects;
    for (const QJsonValue &subject : corpus->value(QLatin1String("subjects")).toArray())
        subjects.append(subject.toString());
    QStringList paragraphs;
    for (const QJsonValue &paragraph : corpus->value(QLatin1String("paragraphs")).toArray())
        paragraphs.append(paragraph.toString());
    QList<QJsonObject> attachmentFiles;
    for (const QJsonValue &file : corpus->value(QLatin1String("attachments")).toArray())
        attachmentFiles.append(file.toObject());
    // Both accounts are required because the mail below is dealt out to the two of them, and the
    // id is the key of the user in the state.
    if (records.id.isEmpty() || records.user.value(QLatin1String("email")).toString().isEmpty()
        || records.password.isEmpty() || google.isEmpty() || imap.isEmpty())
        return QStringLiteral("user.json needs a user with an id, e-mail address, password, a \"google\" and an "
                              "\"imap\" account");
    // pick(), front() and the remainders by list size used below all need at least one entry.
    if (senders.isEmpty() || subjects.isEmpty() || paragraphs.isEmpty() || attachmentFiles.isEmpty())
        return QStringLiteral("corpus.json needs senders, subjects, paragraphs and attachments");
    // Read once and completely before anything is made, so a missing file is reported here. The
    // later lookups by name then find an entry for every file of the corpus.
    std::map<QString, QByteArray> attachmentBytes;
    for (const QJsonObject &file : attachmentFiles) {
        const QString name = file.value(QLatin1String("filename")).toString();
        const std::optional<QByteArray> bytes = readFile(m_demoDir, QStringLiteral("attachments/") + name, &error);
        if (!bytes)
            return error;
        attachmentBytes[name] = *bytes;
    }

    // The one generator behind the drawn threads and drafts. To vary a record without moving the
    // others, set it apart after its draws, as the code below does for the marked threads.
    Generator random(m_seed);
    std::vector<SentThread> sent;
    const qint64 window = qint64(60) * 24 * 3600; // seconds
    int unreadLeft = unreadInInbox;
    int starredLeft = starredThreads;
    int followUpsLeft = followUps;
    int threadNumber = 0;
    for (const Plan &plan : boxes) {
        const QString view = QLatin1String(plan.box);
        for (int i = 0; i < plan.count; ++i, ++threadNumber) {
            // Two thirds of the mail is in the Gmail-style account.
            const QJsonObject &account = threadNumber % 3 == 2 ? imap : google;
            const bool gmail = &account == &google;
            const QString accountId = account.value(QLatin1String("id")).toString();
            const QString own = QStringLiteral("%1 <%2>").arg(
                account.value(QLatin1String("name")).toString(), account.value(QLatin1String("email")).toString());
            const QString threadId = random.hexId(24);
            // A Gmail-style thread draws 16 digits more than an IMAP one, so moving a thread to
            // the other account shifts the records after it.
            const QString apiId = gmail ? random.hexId(16) : QString();
            const QString subject = random.pick(subjects);
            const QJsonObject picked = random.pick(senders);
            // A third of the inbox, in both accounts, is mail to a crowd: four To
            // (the user among them, written in other letter case) and two Cc,
            // from a sender with a picture (the first eight of the corpus). The
            // generator's draws stay as they were, so every other record does too.
            const bool crowd = view == QLatin1String("inbox") && (i % 6 == 1 || i % 6 == 2) && senders.size() >= 13;
            const QJsonObject correspondent = crowd ? senders.at((i / 6) % 8) : picked;
            QStringList crowdTo;
            QStringList crowdCc;
            if (crowd) {
                const qsizetype others = senders.size() - 8;
                // Each group of six moves on by five people and wraps round. With 15 senders there
                // are 7 others, and the group of i 7 and 8 takes indexes 13, 14, 8, 9 and 10.
                const auto other = [&](int n) { return address(senders.at(8 + (5 * (i / 6) + n) % others)); };
                crowdTo = { other(0), other(1),
                    QStringLiteral("%1 <%2>").arg(account.value(QLatin1String("name")).toString(),
                        otherCase(account.value(QLatin1String("email")).toString())),
                    other(2) };
                crowdCc = { other(3), other(4) };
            }
            // Some of the user's sent messages went to one blind copy alone.
            const bool blindOnly = view == QLatin1String("sent") && i % 8 == 3;
            // A few inbox threads near the top show the rows' marks: one from
            // read later (i 3), one to the user with two copies (i 4), one
            // whose follow-up time has passed (i 5), one without subject
            // (i 7); the first two sent ones are tracked, with no opens and
            // with three. They are set apart after the draws, so every other
            // record stays as it was.
            const bool inboxView = view == QLatin1String("inbox");
            const bool backFromLater = inboxView && i == 3;
            const bool copied = inboxView && i == 4;
            const bool overdue = inboxView && i == 5;
            const bool noSubject = inboxView && i == 7;
            // Gathers the threads whose time is set by hand so that they stand near the top. The
            // first inbox thread is among them without a mark of its own.
            const bool shownMark = inboxView && (i == 0 || backFromLater || copied || overdue || noSubject);
            const bool trackedSent = view == QLatin1String("sent") && i < 2;
            const int messageCount = 1 + random.below(6);
            // From one hour to just under 60 days before the start. It is drawn even where the
            // time is then set by hand, so those threads use as many draws as the others.
            const QDateTime drawn = m_start.addSecs(-(3600 + random.below(int(window - 3600))));
            // The first crowd of each account is the newest mail of the inbox.
            // The threads with marks come just after it, the tracked sent ones first in Sent.
            const QDateTime last = crowd && i < 6 ? m_start.addSecs(-600 * i)
                : shownMark                       ? m_start.addSecs(-900 - 600 * i)
                : trackedSent                     ? m_start.addSecs(-1800 - 1800 * i)
                                                  : drawn;
            const bool sentView = view == QLatin1String("sent");
            const bool unread = view == QLatin1String("inbox") && unreadLeft > 0 && i % 3 == 0;
            if (unread)
                --unreadLeft;
            const bool starred
                = (view == QLatin1String("inbox") || view == QLatin1String("archive")) && starredLeft > 0 && i % 5 == 0;
            if (starred)
                --starredLeft;
            // One thread in ten carries a file, counted over all views and not anew in each.
            const bool withAttachment = threadNumber % 10 == 3;

            QJsonArray messages;
            QDateTime lastSent;
            for (int m = 0; m < messageCount; ++m) {
                // For the last message the factor is 0, so it falls exactly on the thread's time.
                // The number is drawn for it all the same, which keeps the count of draws equal
                // for every message.
                const QDateTime date = last.addSecs(-qint64(messageCount - 1 - m) * (1800 + random.below(20000)));
                // The user writes the last message of a sent thread and every other one before it;
                // the other views hold mail the user has not answered.
                const bool fromUser = sentView && (messageCount - 1 - m) % 2 == 0;
                const QString from = fromUser ? own : address(correspondent);
                QStringList to { fromUser ? address(correspondent) : own };
                QStringList cc;
                QStringList bcc;
                if (crowd) {
                    to = crowdTo;
                    cc = crowdCc;
                } else if (blindOnly && m == messageCount - 1) {
                    // The list moves to Bcc before To is cleared. The message then has no To
                    // header, as recipientHeaders leaves out empty lists.
                    bcc = to;
                    to.clear();
                } else if (copied && m == messageCount - 1) {
                    cc = { address(senders.at(8)), address(senders.at(9)) };
                }
                // An IMAP message is named after its thread and takes no draw; a Gmail-style one
                // draws 16 digits.
                const QString messageId = gmail ? random.hexId(16) : threadId + QStringLiteral("-%1").arg(m + 1);
                QString text = random.pick(paragraphs);
                // About half of the messages get a second paragraph. The test takes a draw in
                // either case, the second paragraph one more.
                if (random.below(2) == 0)
                    text += QStringLiteral("\n\n") + random.pick(paragraphs);
                const QString shownSubject = noSubject ? QString() : subject;
                // Just the last message of a thread can be unread or starred, so one thread uses
                // up one of the counted places. A "Re:" is put before the subject from the second
                // message on, unless the thread has no subject at all.
                QJsonObject message { { QStringLiteral("id"), messageId },
                    { QStringLiteral("subject"),
                        m == 0 || noSubject ? shownSubject : QStringLiteral("Re: ") + subject },
                    { QStringLiteral("from"), from }, { QStringLiteral("to"), jsonStrings(to) },
                    { QStringLiteral("cc"), jsonStrings(cc) }, { QStringLiteral("bcc"), jsonStrings(bcc) },
                    { QStringLiteral("snippet"), text.left(120) }, { QStringLiteral("internal"), wireText(date) },
                    { QStringLiteral("sent"), fromUser },
                    { QStringLiteral("read"), !(unread && m == messageCount - 1) },
                    { QStringLiteral("starred"), starred && m == messageCount - 1 },
                    { QStringLiteral("status"), QStringLiteral("resolved") },
                    { QStringLiteral("rfcId"), QStringLiteral("<%1@demo.orvanta.invalid>").arg(messageId) } };
                if (fromUser)
                    lastSent = date;
                // The last message of a sent thread is the user's own, which is the one that can
                // be tracked. The counts 0 and 3 have to agree with the track records made after
                // this loop.
                if (trackedSent && m == messageCount - 1) {
                    message.insert(QStringLiteral("tracked"), true);
                    message.insert(QStringLiteral("tracks"), i == 0 ? 0 : 3);
                }
                QJsonArray attachments;
                QJsonArray gmailParts { QJsonObject { { QStringLiteral("partId"), QStringLiteral("0") },
                    { QStringLiteral("mimeType"), QStringLiteral("text/plain") },
                    { QStringLiteral("body"),
                        QJsonObject { { QStringLiteral("size"), int(text.toUtf8().size()) },
                            { QStringLiteral("data"), paddedBase64Url(text.toUtf8()) } } } } };
                // Carries the file from the shared block to the IMAP branch below, where it
                // becomes part 2 of the raw message; without a file the raw message is plain text.
                std::optional<RichPart> filed;
                if (withAttachment && m == 0) {
                    // Threads 3, 13, 23 and so on take the corpus files in turn and start again
                    // when the list ends.
                    const QJsonObject &file = attachmentFiles.at(threadNumber / 10 % attachmentFiles.size());
                    const QString name = file.value(QLatin1String("filename")).toString();
                    const QByteArray &bytes = attachmentBytes[name];
                    // Drawn for every mailbox, so the draws stay as they were;
                    // an IMAP mailbox lists the file under its part number.
                    const QString drawnId = random.hexId(20);
                    const QString attachmentId = gmail ? drawnId : QStringLiteral("2");
                    filed = RichPart { file.value(QLatin1String("mime")).toString(), name, {}, bytes };
                    attachments.append(
                        QJsonObject { { QStringLiteral("id"), attachmentId }, { QStringLiteral("filename"), name },
                            { QStringLiteral("mime"), file.value(QLatin1String("mime")) },
                            { QStringLiteral("length"), int(bytes.size()) } });
                    gmailParts.append(QJsonObject { { QStringLiteral("partId"), QStringLiteral("1") },
                        { QStringLiteral("mimeType"), file.value(QLatin1String("mime")) },
                        { QStringLiteral("filename"), name },
                        { QStringLiteral("body"),
                            QJsonObject { { QStringLiteral("size"), int(bytes.size()) },
                                { QStringLiteral("attachmentId"), attachmentId },
                                { QStringLiteral("data"), paddedBase64Url(bytes) } } } });
                }
                message.insert(QStringLiteral("attachments"), attachments);
                if (!gmail) {
                    static const QMap<QString, QString> folders
                        = { { QStringLiteral("inbox"), QStringLiteral("INBOX") },
                              { QStringLiteral("sent"), QStringLiteral("Sent") },
                              { QStringLiteral("trash"), QStringLiteral("Trash") },
                              { QStringLiteral("spam"), QStringLiteral("Junk") } };
                    const QString folder
                        = fromUser ? QStringLiteral("Sent") : folders.value(view, QStringLiteral("Archive"));
                    std::vector<QByteArray> &stored = records.imapFolders[folder];
                    // The subject and the Message-ID are read back from the record, so the raw
                    // message has exactly what the list shows, "Re:" and an empty subject
                    // included. The UID below comes from the folder's size after this push.
                    stored.push_back(rfc5322(from, to, cc, bcc, message.value(QLatin1String("subject")).toString(),
                        date, message.value(QLatin1String("rfcId")).toString(), text, filed));
                    message.insert(QStringLiteral("imap"),
                        QJsonArray { QJsonObject { { QStringLiteral("folder"), folder },
                            { QStringLiteral("uid"), qint64(stored.size()) }, { QStringLiteral("uidValidity"), 1 } } });
                } else {
                    // Starts with From, then the recipients that exist, then the rest. The strings
                    // hold the same values as the raw IMAP form, so both kinds of mailbox describe
                    // a message alike.
                    std::vector<std::pair<const char *, QString>> fields { { "From", from } };
                    for (const auto &field : recipientHeaders(to, cc, bcc))
                        fields.push_back(field);
                    fields.insert(fields.end(),
                        { { "Subject", message.value(QLatin1String("subject")).toString() },
                            { "Message-ID", message.value(QLatin1String("rfcId")).toString() },
                            { "Date", date.toString(Qt::RFC2822Date) } });
                    QJsonArray headers;
                    for (const auto &[name, value] : fields)
                        headers.append(QJsonObject {
                            { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("value"), value } });
                    records.gmailMessages[messageId] = QJsonObject { { QStringLiteral("id"), messageId },
                        { QStringLiteral("threadId"), apiId },
                        { QStringLiteral("snippet"), message.value(QLatin1String("snippet")) },
                        { QStringLiteral("internalDate"), QString::number(date.toMSecsSinceEpoch()) },
                        { QStringLiteral("payload"),
                            QJsonObject { { QStringLiteral("partId"), QString() },
                                { QStringLiteral("mimeType"), QStringLiteral("multipart/mixed") },
                                { QStringLiteral("headers"), headers }, { QStringLiteral("parts"), gmailParts } } } };
                }
                messages.append(message);
            }

            // The tracked message's record of opens: none yet, or the three
            // its mark counts, with a click and a download beside them.
            if (trackedSent) {
                // The key is the thread's id, a slash and the message's id, the same form in which
                // addActivities and DemoOpen look the track up.
                const QString trackedId = messages.last().toObject().value(QLatin1String("id")).toString();
                // The second thread was sent an hour before the start, so the last open of its
                // track, 47 minutes later, is still in the past.
                records.tracks[threadId + u'/' + trackedId] = i == 0
                    ? QJsonObject { { QStringLiteral("thread"), threadId }, { QStringLiteral("message"), trackedId },
                          { QStringLiteral("actions"), QJsonObject() } }
                    : demoTrack(threadId, trackedId, address(correspondent), last,
                        attachmentFiles.front().value(QLatin1String("filename")).toString());
            }
            // There is no box for sent mail: such a thread is stored in the archive, and its
            // lastSent field shows that the user wrote in it.
            QJsonObject thread { { QStringLiteral("id"), threadId }, { QStringLiteral("account"), accountId },
                { QStringLiteral("subject"), noSubject ? QString() : subject },
                { QStringLiteral("box"), sentView ? QStringLiteral("archive") : view },
                { QStringLiteral("messages"), messages }, { QStringLiteral("status"), QStringLiteral("resolved") },
                { QStringLiteral("internal"), wireText(last) }, { QStringLiteral("sort"), wireText(last) } };
            if (gmail)
                thread.insert(QStringLiteral("apiId"), apiId);
            if (lastSent.isValid())
                thread.insert(QStringLiteral("lastSent"), wireText(lastSent));
            if (view == QLatin1String("list"))
                thread.insert(QStringLiteral("list"), QStringLiteral("projects"));
            // Two to 337 hours after the start, so the thread is still waiting when the demo
            // begins. The draw happens for this view alone.
            if (view == QLatin1String("later"))
                thread.insert(QStringLiteral("when"), wireText(m_start.addSecs(3600 * (2 + random.below(24 * 14)))));
            // The thread's own time is 45 minutes before the start, so a time ten minutes after it
            // has already passed and the thread counts as come back.
            if (backFromLater)
                thread.insert(QStringLiteral("when"), wireText(last.addSecs(600)));
            if (overdue)
                thread.insert(QStringLiteral("waiting"),
                    QJsonObject { { QStringLiteral("type"), QStringLiteral("noReply") },
                        { QStringLiteral("when"), wireText(m_start.addSecs(-300)) } });
            // The first four sent threads wait one to five days for a reply. The overdue inbox
            // thread above is set by hand and does not use up one of these places.
            if (sentView && followUpsLeft > 0) {
                --followUpsLeft;
                thread.insert(QStringLiteral("waiting"),
                    QJsonObject { { QStringLiteral("type"), QStringLiteral("noReply") },
                        { QStringLiteral("when"), wireText(m_start.addSecs(3600 * 24 * (1 + random.below(5)))) } });
            }
            records.threads[threadId] = thread;
            if (sentView) {
                // The tracks value repeats the choice made for the message: 0 or 3 for the two
                // tracked ones, -1 for the others. addActivities sorts the threads into its cases
                // by it.
                sent.push_back(SentThread { threadId, messages.last().toObject().value(QLatin1String("id")).toString(),
                    accountId, subject, address(correspondent), lastSent, trackedSent ? (i == 0 ? 0 : 3) : -1 });
            }
        }
    }

    const QString updated = wireText(m_start.addSecs(-3600));
    // Indexes 0 to 7 become drafts and 8 to 10 scheduled messages; the special cases below are
    // tied to single indexes among the drafts.
    for (int i = 0; i < drafts + sendLater; ++i) {
        const QString id = random.hexId(24);
        const QJsonObject to = random.pick(senders);
        // A braced list is evaluated from left to right, so the subject is drawn before the
        // paragraph. The arguments of an ordinary call have no such fixed order, and the records
        // could then differ between compilers.
        QJsonObject draft { { QStringLiteral("id"), id },
            { QStringLiteral("account"), (i % 3 == 2 ? imap : google).value(QLatin1String("id")) },
            { QStringLiteral("subject"), random.pick(subjects) }, { QStringLiteral("to"), QJsonArray { address(to) } },
            { QStringLiteral("body"), QStringLiteral("<p>%1</p>").arg(random.pick(paragraphs)) },
            { QStringLiteral("created"), updated },
            { QStringLiteral("updated"), wireText(m_start.addSecs(-600 * (i + 1))) } };
        // The send-later ones in an order of their own: the list shows the
        // soonest first.
        if (i >= drafts) {
            draft.insert(QStringLiteral("status"), QStringLiteral("scheduled"));
            // The remainder turns the places 0, 1 and 2 into 0, 2 and 1, so the three messages go
            // out 3, 61 and 32 hours after the start.
            draft.insert(
                QStringLiteral("scheduled"), wireText(m_start.addSecs(3600 * (3 + 29 * ((i - drafts) * 2 % 3)))));
        } else {
            // One the service could not send, for the sidebar's status line.
            draft.insert(QStringLiteral("status"), i == 0 ? QStringLiteral("failed") : QStringLiteral("draft"));
            // What the service said when it could not send it.
            if (i == 0)
                draft.insert(QStringLiteral("error"),
                    QStringLiteral("The recipient's server refused the message: mailbox unavailable"));
        }
        // A reply, quoting the message it answers.
        if (i == 1 && !records.threads.empty()) {
            // Just the drawn threads are stored at this point, so the first one is among them. If
            // the threads with fixed ids were added earlier, the reply could come to answer one of
            // those.
            draft.insert(QStringLiteral("threadV2"), records.threads.begin()->first);
            draft.insert(QStringLiteral("body"),
                draft.value(QLatin1String("body")).toString()
                    + QStringLiteral("<div class=\"gmail_extra\"><br><div class=\"gmail_quote\">On Monday, %1 "
                                     "wrote:<blockquote>%2</blockquote></div></div>")
                          .arg(to.value(QLatin1String("name")).toString(), paragraphs.first()));
        }
        // One with a file attached.
        if (i == 2 && !attachmentFiles.empty()) {
            const QJsonObject &file = attachmentFiles.front();
            const QString name = file.value(QLatin1String("filename")).toString();
            // The attachment's id is cut from the draft's own, which saves a draw.
            draft.insert(QStringLiteral("attachments"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), id.left(20) }, { QStringLiteral("filename"), name },
                    { QStringLiteral("type"), file.value(QLatin1String("mime")) },
                    { QStringLiteral("length"), int(attachmentBytes[name].size()) } } });
        }
        // One inviting to a meeting, with its card in the body.
        if (i == 3) {
            // Ids of their own without drawing: later records keep theirs.
            const QString inviteId = id.right(12) + id.left(12);
            // The same id stands in this record and as the id attribute of the card in the body
            // below, which ties the two together. The meeting lasts from 26 to 27 hours after the
            // start.
            draft.insert(QStringLiteral("calendarInvite"),
                QJsonObject { { QStringLiteral("id"), inviteId },
                    { QStringLiteral("name"), QStringLiteral("Planning") },
                    { QStringLiteral("recipients"), QJsonArray { address(to) } },
                    { QStringLiteral("start"), wireText(m_start.addSecs(3600 * 26)) },
                    { QStringLiteral("end"), wireText(m_start.addSecs(3600 * 27)) },
                    { QStringLiteral("location"), QStringLiteral("Room 4") } });
            draft.insert(QStringLiteral("body"),
                draft.value(QLatin1String("body")).toString()
                    + QStringLiteral("<div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite\" id=\"%1\">"
                                     " Invitation: Planning</div></div>")
                          .arg(inviteId));
        }
        // Stored last, after the special cases have changed the local copy.
        records.drafts[id] = draft;
    }
    for (const QJsonValue &value : corpus->value(QLatin1String("templates")).toArray()) {
        QJsonObject messageTemplate = value.toObject();
        messageTemplate.insert(QStringLiteral("created"), updated);
        messageTemplate.insert(QStringLiteral("updated"), updated);
        records.templates[messageTemplate.value(QLatin1String("id")).toString()] = messageTemplate;
    }
    // "Project update" carries the brief as a file of its own, a tile in the
    // template editor; its id and upload are fixed, so no draw moves the
    // records after it.
    const QString briefName = QStringLiteral("project-brief.pdf");
    const QString briefUpload = QStringLiteral("demo-template-project-brief");
    // Skipped when the template or the file is missing, as it may be in another demo folder; the
    // attachment would otherwise have no bytes behind it.
    if (auto update = records.templates.find(QStringLiteral("tpl-update"));
        update != records.templates.end() && attachmentBytes.count(briefName)) {
        update->second.insert(QStringLiteral("attachments"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("0d3e5a7c9b1f2e4d6a8c0b2d") },
                { QStringLiteral("filename"), briefName },
                { QStringLiteral("type"), QStringLiteral("application/pdf") },
                { QStringLiteral("length"), int(attachmentBytes[briefName].size()) },
                { QStringLiteral("cloudFile"), briefUpload }, { QStringLiteral("template"), update->first },
                { QStringLiteral("created"), updated }, { QStringLiteral("updated"), updated } } });
        // Goes straight into the shared state and not into the user's records, under the name that
        // the attachment gives as its cloudFile.
        state.uploads[briefUpload] = attachmentBytes[briefName];
    }
    // The team's: the service keeps what a team shares with the user who
    // reads it, marked with the team.
    TeamRecords team;
    team.team = teamFile->value(QLatin1String("team")).toObject();
    // Empty for a user without a team. The block at the end that stores the team tests this.
    const QString teamId = team.team.value(QLatin1String("id")).toString();
    for (const QJsonValue &member : teamFile->value(QLatin1String("members")).toArray())
        team.members.push_back(member.toObject());
    for (const QJsonValue &value : teamFile->value(QLatin1String("templates")).toArray()) {
        QJsonObject messageTemplate = value.toObject();
        messageTemplate.insert(QStringLiteral("team"), teamId);
        messageTemplate.insert(QStringLiteral("created"), updated);
        messageTemplate.insert(QStringLiteral("updated"), updated);
        // The team's templates share the container with the user's own, so an id used by both
        // would leave just the team's version.
        records.templates[messageTemplate.value(QLatin1String("id")).toString()] = messageTemplate;
    }
    // A contact is kept under the key the client computes for it (the user's
    // hash, the address's, "U"); the file's ids only tie notes to contacts.
    QHash<QString, QString> contactKeys;
    for (const QJsonValue &value : contactFile->value(QLatin1String("contacts")).toArray()) {
        QJsonObject contact = value.toObject();
        // Made from the user's id and the address, so the same file seeded for another user gives
        // other keys. The old id is remembered in contactKeys before it is replaced.
        const QString key = contactKey(records.id, contact.value(QLatin1String("email")).toString());
        contactKeys.insert(contact.value(QLatin1String("id")).toString(), key);
        contact.insert(QStringLiteral("id"), key);
        records.contacts[key] = contact;
    }
    for (const QJsonValue &value : contactFile->value(QLatin1String("enriched")).toArray()) {
        const QJsonObject enriched = value.toObject();
        // Keyed by the lower-case address, so a lookup has to lower the case first; the record
        // inside keeps the spelling of the file.
        records.enrichedContacts[enriched.value(QLatin1String("email")).toString().toLower()] = enriched;
    }
    // The team's records of the contacts it shares, beside the user's own,
    // in the team's groups alone.
    const QJsonObject teamContacts = contactFile->value(QLatin1String("teamContacts")).toObject();
    // Without a team nothing is shared with the user.
    const QString sharingTeam = teamless ? QString() : teamContacts.value(QLatin1String("team")).toString();
    QJsonArray teamGroups;
    for (const QJsonValue &group : contactFile->value(QLatin1String("groups")).toArray()) {
        if (group.toObject().value(QLatin1String("team")).toString() == sharingTeam)
            teamGroups.append(group.toObject().value(QLatin1String("id")));
    }
    for (const QJsonValue &id : teamContacts.value(QLatin1String("contacts")).toArray()) {
        // An id that the file does not define gives an empty key, finds no contact and is skipped,
        // so a stale entry in the team's list does no more than that.
        const auto own = records.contacts.find(contactKeys.value(id.toString()));
        if (sharingTeam.isEmpty() || own == records.contacts.end())
            continue;
        // A copy: the user's own contact stays as it is, and the team's version is stored beside
        // it under its own key.
        QJsonObject shared = own->second;
        const QString key = teamContactKey(sharingTeam, shared.value(QLatin1String("email")).toString());
        shared.insert(QStringLiteral("id"), key);
        shared.insert(QStringLiteral("team"), sharingTeam);
        QJsonArray groups;
        for (const QJsonValue &group : shared.value(QLatin1String("groups")).toArray()) {
            // A contact in one of the team's groups and one of the user's own keeps just the first
            // in the shared record, so the user's private grouping is not shown as the team's.
            if (teamGroups.contains(group))
                groups.append(group);
        }
        shared.insert(QStringLiteral("groups"), groups);
        records.contacts[key] = shared;
    }
    for (const QJsonValue &value : contactFile->value(QLatin1String("groups")).toArray())
        records.contactGroups[value.toObject().value(QLatin1String("id")).toString()] = value.toObject();
    for (const QJsonValue &value : contactFile->value(QLatin1String("notes")).toArray()) {
        QJsonObject note = value.toObject();
        const QString contact = note.value(QLatin1String("contact")).toString();
        // A note whose contact is not in the file keeps the id it came with.
        note.insert(QStringLiteral("contact"), contactKeys.value(contact, contact));
        records.contactNotes[note.value(QLatin1String("id")).toString()] = note;
    }

    // The order of the next three calls sets the UIDs, since each appends to the IMAP folders
    // after the drawn mail. None of them draws.
    addRichThreads(records, google, imap, senders.first(), m_start, attachmentBytes);
    addReadingPaneThreads(records, google, imap, senders, m_start, attachmentBytes);
    addForwardThread(records, imap, senders, m_start);
    addCalendarEvents(records, google, m_start, *calendarEvents);
    // Comes after the tracks are made, because it copies their actions. The list of sent threads
    // is moved in, as nothing below needs it.
    addActivities(records, std::move(sent), m_seed, m_start, attachmentFiles);

    // Changes the accounts inside the user object, so it has to run before the records are moved
    // away.
    const std::map<QString, QByteArray> signatureFiles = addSignaturePictures(records.user);

    // Copied first: after the move on the next line the local records, their id included, must not
    // be relied on.
    const QString userId = records.id;
    state.users[userId] = std::move(records);
    for (const auto &[name, bytes] : signatureFiles)
        state.uploads[name] = bytes;
    // Where a client's history starts.
    state.appendHistory(userId, QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") } });
    if (!teamId.isEmpty()) {
        for (const QJsonValue &value : teamFile->value(QLatin1String("integrations")).toArray()) {
            QJsonObject integration = value.toObject();
            integration.insert(QStringLiteral("team"), teamId);
            // One integration of each type for a team; a second of the same type replaces the
            // first.
            state.integrations[teamId][integration.value(QLatin1String("type")).toString()] = integration;
        }
        // Where the team's history starts.
        for (const QJsonValue &record : teamFile->value(QLatin1String("history")).toArray())
            state.appendTeamHistory(teamId, record.toObject());
        state.teams[teamId] = std::move(team);
    }
    return std::nullopt;
}

// Run after seed(), once the server can take mail. Returns nothing on success and the server's
// error otherwise. It holds the state's mutex throughout, the calls to the server included, so
// other users of the state wait until the mail is in place.
std::optional<QString> DemoSeed::placeImapMail(LocalServiceState &state, PrivateDovecot &dovecot)
{
    std::lock_guard lock(state.mutex);
    for (auto &[userId, records] : state.users) {
        if (records.imapFolders.empty())
            continue;
        std::map<QString, quint32> validity;
        for (const auto &[folder, messages] : records.imapFolders) {
            // The records already name each message by its place in this list, counted from 1.
            // That fits just when the server numbers them from 1 in the same order, so a folder
            // has to start out empty.
            if (!dovecot.addFolder(folder, messages))
                return dovecot.error();
            validity[folder] = dovecot.uidValidity(folder); // also gives the messages their UIDs
            // 0 is not a valid UIDVALIDITY in IMAP and stands for failure here. This return comes
            // before the user's accounts and threads are touched, so they keep their earlier
            // values.
            if (validity[folder] == 0)
                return QStringLiteral("no UIDVALIDITY for %1: %2").arg(folder, dovecot.error());
        }
        QJsonArray accounts = records.user.value(QLatin1String("accounts")).toArray();
        QStringList imapAccounts;
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            QJsonObject account = accounts.at(i).toObject();
            // Other kinds of account are left alone. If a user has several IMAP accounts, they all
            // get the same server and login.
            if (account.value(QLatin1String("type")).toString() != QLatin1String("imap"))
                continue;
            imapAccounts.append(account.value(QLatin1String("id")).toString());
            QJsonObject imap = account.value(QLatin1String("imap")).toObject();
            // The private server runs on this machine, so the loopback address replaces whatever
            // host the user file gave, and the port is the one for TLS, as the ssl flag below
            // says.
            imap.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
            imap.insert(QStringLiteral("port"), int(dovecot.tlsPort()));
            imap.insert(QStringLiteral("ssl"), true);
            imap.insert(QStringLiteral("username"), dovecot.username());
            imap.insert(QStringLiteral("password"), dovecot.password());
            account.insert(QStringLiteral("imap"), imap);
            accounts.replace(i, account);
        }
        records.user.insert(QStringLiteral("accounts"), accounts);
        for (auto &[id, thread] : records.threads) {
            // Messages of the other accounts have no IMAP location to correct.
            if (!imapAccounts.contains(thread.value(QLatin1String("account")).toString()))
                continue;
            QJsonArray messages = thread.value(QLatin1String("messages")).toArray();
            for (qsizetype m = 0; m < messages.size(); ++m) {
                QJsonObject message = messages.at(m).toObject();
                QJsonArray locations = message.value(QLatin1String("imap")).toArray();
                for (qsizetype l = 0; l < locations.size(); ++l) {
                    QJsonObject location = locations.at(l).toObject();
                    // Replaces the 1 that was written while the mail was made; folder and UID
                    // stay. Every folder named here got its value in the loop above, as locations
                    // are made just where a message is pushed into that folder.
                    location.insert(QStringLiteral("uidValidity"),
                        qint64(validity[location.value(QLatin1String("folder")).toString()]));
                    locations.replace(l, location);
                }
                message.insert(QStringLiteral("imap"), locations);
                messages.replace(m, message);
            }
            // Location, message and thread were changed as copies, so each level is put back into
            // the one above, ending with the stored thread.
            thread.insert(QStringLiteral("messages"), messages);
        }
    }
    return std::nullopt;
}

} // namespace orvanta::localservice
