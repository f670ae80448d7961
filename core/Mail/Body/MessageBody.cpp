#include "Mail/Records/Message.h"

#include "Base/Network/ServiceBases.h"
#include "Base/Network/Session.h"
#include "Mail/Body/MimeType.h"
#include "SupportingFiles/CssText.h"
#include "SupportingFiles/HtmlNode.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Preferences.h"
#include "User/User.h"

#include <QUrl>

#include <cstring>

#include <utility>

namespace orvanta {

namespace {

// Bodies past this size are shown as their text: parsing and filtering them
// would hold the provider's pass for long, and nobody reads them as layout.
constexpr qsizetype largestParsedBody = 16 * 1024 * 1024;

struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

bool isSpace(QChar character)
{
    return character.isSpace();
}

// The characters a tag written right before "On" may hold: word characters,
// backslashes, double quotes, blanks, "=", "&" and digits.
bool isTagCharacter(QChar character)
{
    return character.isLetterOrNumber() || character.isMark() || character == QLatin1Char('_')
        || character.category() == QChar::Punctuation_Connector || character.unicode() == 0x200C
        || character.unicode() == 0x200D || character == QLatin1Char('\\') || character == QLatin1Char('"')
        || character.isSpace() || character == QLatin1Char('=') || character == QLatin1Char('&');
}

// The first match of the pattern opening + "[^~]+" + closing in one pass:
// leftmost opening whose "~"-free run reaches a closing at least one
// character on, extended to the last such closing. The regular expressions
// these stand for would rescan the rest of the text from every opening,
// which a long body full of "On " and no "wrote:" turns quadratic.
//
// Reply:   (<[\w\\\"\s\=&\d]+>){0,1}?On\s[^~]+wrote:
// Forward: From:[^~]+Subject:
std::optional<Span> findQuotation(const QString &text, bool reply)
{
    const QLatin1String closing = reply ? QLatin1String("wrote:") : QLatin1String("Subject:");
    const qsizetype openingLength = reply ? 3 : 5; // "On" and one blank, or "From:"
    // No closing, no match: most bodies end the search here, in one fast scan.
    if (!text.contains(closing))
        return std::nullopt;
    std::optional<Span> best;
    // Scanning backwards keeps the last closing of the current "~"-free run.
    qsizetype lastClosing = -1;
    const QChar *const data = text.constData();
    const char16_t closingFront = closing.front().unicode();
    const char16_t openingFront = reply ? u'O' : u'F';
    // Whether any of four characters is one of the three looked for; may
    // say yes for none, never no for one.
    const auto anyLookedFor = [&](const QChar *four) {
        quint64 word;
        std::memcpy(&word, four, sizeof word);
        constexpr quint64 ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
        const auto hasZero = [](quint64 value) { return ((value - ones) & ~value & highs) != 0; };
        return hasZero(word ^ (ones * u'~')) || hasZero(word ^ (ones * closingFront))
            || hasZero(word ^ (ones * openingFront));
    };
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        // Most of a long body holds none of them: passed four at a time.
        while (i >= 3 && !anyLookedFor(data + i - 3))
            i -= 4;
        if (i < 0)
            break;
        if (const char16_t code = data[i].unicode(); code != u'~' && code != closingFront && code != openingFront)
            continue;
        const QChar character = text.at(i);
        if (character == QLatin1Char('~')) {
            lastClosing = -1;
            continue;
        }
        if (lastClosing < 0 && character == closing.front() && QStringView(text).mid(i).startsWith(closing))
            lastClosing = i;
        const bool opens = reply
            ? (character == QLatin1Char('O') && i + 2 < text.size() && text.at(i + 1) == QLatin1Char('n')
                && isSpace(text.at(i + 2)))
            : (character == QLatin1Char('F') && QStringView(text).mid(i).startsWith(QLatin1String("From:")));
        // At least one character between the opening and the closing.
        if (!opens || lastClosing < i + openingLength + 1)
            continue;
        qsizetype start = i;
        if (reply && i > 0 && text.at(i - 1) == QLatin1Char('>')) {
            qsizetype open = i - 2;
            while (open >= 0 && isTagCharacter(text.at(open)))
                --open;
            if (open >= 0 && open < i - 2 && text.at(open) == QLatin1Char('<'))
                start = open;
        }
        if (!best || start < best->start)
            best = Span { start, lastClosing + closing.size() };
    }
    return best;
}

// Wraps the quotation from its start to the end of the text in the marker,
// unless the body already marks an earlier place.
void wrapQuotation(QString &text, const std::optional<Span> &match, std::optional<qsizetype> existingMarker)
{
    if (!match)
        return;
    if (existingMarker && match->start > *existingMarker)
        return;
    // Built once at its full length: a long body is not copied piece by piece.
    const QString marker = Message::historyMarker();
    const QLatin1String closing("</div>");
    QString wrapped;
    wrapped.reserve(text.size() + marker.size() + closing.size());
    wrapped.append(QStringView(text).left(match->start))
        .append(marker)
        .append(QStringView(text).mid(match->start))
        .append(closing);
    text = std::move(wrapped);
}

std::optional<double> digitsValue(const QString &text)
{
    QString digits;
    for (const QChar character : text) {
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            digits.append(character);
    }
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

bool isAtMostOne(const QString &text)
{
    const std::optional<double> value = digitsValue(text);
    return value && *value <= 1.0;
}

bool blocksTrackingPixels()
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        if (const std::shared_ptr<Preferences> preferences = user->preferences())
            return preferences->settings().blockTrackingPixels;
    }
    return false;
}

// The share-link host without its top-level label ("share.orvanta" of
// "share.orvanta.invalid"), as found in the service's own image addresses.
QString shareHostWithoutTopLevel()
{
    const QString host = QUrl(serviceBaseUrl(ServiceBase::Share)).host();
    const qsizetype dot = host.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? host.left(dot) : host;
}

// The service's own tracking image in a message the user sent.
class ServiceTrackingImages {
public:
    explicit ServiceTrackingImages(bool sent)
        : m_sent(sent)
    {
    }

    bool matches(const QString &address)
    {
        if (!m_sent || !address.contains(QLatin1String("v2/z/a")))
            return false;
        // Read from the settings only for a sent message that has such an image.
        if (!m_shareHost)
            m_shareHost = shareHostWithoutTopLevel();
        return address.contains(*m_shareHost);
    }

private:
    bool m_sent;
    std::optional<QString> m_shareHost;
};

// Removes active and embedded content and the service's tracking images of a
// sent message, makes nothing editable, then the allow-list with CSS images
// of the message's own parts alone.
void cleanDocument(HtmlDocument &document, HtmlSanitizer::Options options, bool sent)
{
    // One walk of the document for the three; what lies inside a removed
    // element goes with it, and is not looked at after.
    QList<QList<HtmlNode>> found = document.selectEach(
        { QStringLiteral("link, meta, script, video, audio, canvas, iframe, picture, svg, object, embed, base"),
            QStringLiteral("img"), QStringLiteral("[contenteditable]") });
    bool removed = !found[0].isEmpty();
    for (HtmlNode &element : found[0])
        element.removeFromParent();
    ServiceTrackingImages trackingImages(sent);
    for (HtmlNode &image : found[1]) {
        if (removed && !image.isInDocument())
            continue;
        if (!image.hasAttribute(QStringLiteral("src")))
            continue;
        const QString written = image.attribute(QStringLiteral("src"));
        const QString source = written.trimmed();
        if (source.size() != written.size())
            image.setAttribute(QStringLiteral("src"), source);
        if (trackingImages.matches(source)) {
            image.removeFromParent();
            removed = true;
        }
    }
    for (HtmlNode &element : found[2]) {
        if (!removed || element.isInDocument())
            element.setAttribute(QStringLiteral("contenteditable"), QStringLiteral("false"));
    }
    // CSS keeps only the message's own parts: our tracking image among every other address.
    HtmlSanitizer::sanitize(document, options, &HtmlSanitizer::isOwnPart);
}

// A declaration's number or length of at most one (pixel or any other unit).
bool isPixelValue(const CssText::Value &value)
{
    return (value.kind == CssText::Value::Kind::number || value.kind == CssText::Value::Kind::dimension)
        && value.number >= 0 && value.number <= 1;
}

// Styles that keep an element from being seen while it still loads.
bool hidesElement(const QString &style)
{
    // Most styles name none of these: not tokenized.
    if (!CssText::mayName(style, QLatin1String("display")) && !CssText::mayName(style, QLatin1String("visibility"))
        && !CssText::mayName(style, QLatin1String("opacity")))
        return false;
    for (const CssText::Declaration &declaration : CssText::declarations(style)) {
        if (declaration.values.isEmpty())
            continue;
        const CssText::Value &value = declaration.values.front();
        if (declaration.name == QLatin1String("display") && value.text == QLatin1String("none"))
            return true;
        if (declaration.name == QLatin1String("visibility")
            && (value.text == QLatin1String("hidden") || value.text == QLatin1String("collapse")))
            return true;
        if (declaration.name == QLatin1String("opacity")
            && (value.kind == CssText::Value::Kind::number || value.kind == CssText::Value::Kind::percentage)
            && value.number <= 0)
            return true;
    }
    return false;
}

bool isHidden(const HtmlNode &element)
{
    for (HtmlNode node = element; !node.isNull() && node.isElement(); node = node.parent()) {
        if (node.hasAttribute(QStringLiteral("style")) && hidesElement(node.attribute(QStringLiteral("style"))))
            return true;
    }
    return false;
}

// At most one pixel wide and high, by its attributes or its style.
bool isOnePixel(const HtmlNode &element)
{
    bool narrow
        = element.hasAttribute(QStringLiteral("width")) && isAtMostOne(element.attribute(QStringLiteral("width")));
    bool flat
        = element.hasAttribute(QStringLiteral("height")) && isAtMostOne(element.attribute(QStringLiteral("height")));
    if (element.hasAttribute(QStringLiteral("style"))) {
        const QString written = element.attribute(QStringLiteral("style"));
        QString style = written;
        style.removeIf([](QChar character) { return character.isSpace(); });
        for (const QString &declaration : style.split(QLatin1Char(';'))) {
            const QStringList pieces = declaration.split(QLatin1Char(':'));
            if (pieces.size() != 2)
                continue;
            if (pieces[0].contains(QLatin1String("width")) && isAtMostOne(pieces[1]))
                narrow = true;
            if (pieces[0].contains(QLatin1String("height")) && isAtMostOne(pieces[1]))
                flat = true;
        }
        // The same read as the view's, through comments and escapes; not
        // tokenized when no name could hold either word.
        const bool sized
            = CssText::mayName(written, QLatin1String("width")) || CssText::mayName(written, QLatin1String("height"));
        for (const CssText::Declaration &declaration :
            sized ? CssText::declarations(written) : QList<CssText::Declaration>()) {
            if (declaration.values.isEmpty() || !isPixelValue(declaration.values.front()))
                continue;
            if (declaration.name.contains(QLatin1String("width")))
                narrow = true;
            if (declaration.name.contains(QLatin1String("height")))
                flat = true;
        }
    }
    return narrow && flat;
}

// Removes tracking images: one-pixel or hidden <img>, and the CSS images of
// one-pixel or hidden elements. The last one's address, when any.
std::optional<BlockedPixel> blockPixels(HtmlDocument &document)
{
    std::optional<BlockedPixel> blocked;
    // One walk for both; the images taken out are not looked at again.
    QList<QList<HtmlNode>> found = document.selectEach({ QStringLiteral("img"), QStringLiteral("[style]") });
    bool removed = false;
    for (HtmlNode &image : found[0]) {
        const bool block = image.attribute(QStringLiteral("class")).contains(QLatin1String("cloudmagic-smart-beacon"))
            || isOnePixel(image) || isHidden(image);
        if (!block)
            continue;
        BlockedPixel pixel;
        if (image.hasAttribute(QStringLiteral("src")))
            pixel.url = image.attribute(QStringLiteral("src"));
        blocked = pixel;
        image.removeFromParent();
        removed = true;
    }
    for (HtmlNode &element : found[1]) {
        if (removed && !element.isInDocument())
            continue;
        const QString style = element.attribute(QStringLiteral("style"));
        const QStringList addresses = CssText::imageAddresses(style);
        if (addresses.isEmpty() || !(isOnePixel(element) || isHidden(element)))
            continue;
        element.setAttribute(QStringLiteral("style"), CssText::filter(style, [](const QString &) { return false; }));
        BlockedPixel pixel;
        pixel.url = addresses.back();
        blocked = pixel;
    }
    return blocked;
}

const QString headStart = QStringLiteral("<head><meta name=\"viewport\" content=\"width=device-width\">"
                                         "<style>a, pre, code, a:link, body { word-wrap: break-word !important; }"
                                         "</style>");

// The text of markup without a parser: every tag out, references decoded.
// Used where the parser would lose part of it.
QString textWithoutParsing(QString html)
{
    removeHTMLTags(html);
    return stringByDecodingHTMLEntities(html);
}

// What the parser cannot take whole becomes its text, all of it.
bool isTooLargeToParse(const QString &html)
{
    // A UTF-16 unit takes at most three bytes of UTF-8: most texts need no conversion to tell.
    return html.size() > largestParsedBody
        || (html.size() > largestParsedBody / 3 && html.toUtf8().size() > largestParsedBody);
}

// "Fwd:" and "FW:", the prefixes mail programs give a forward.
bool isForwardSubject(const QString &subject)
{
    const QString lowered = subject.trimmed().toLower();
    return lowered.startsWith(QLatin1String("fwd:")) || lowered.startsWith(QLatin1String("fw:"));
}

// Attached messages inside attached messages are shown this deep at most;
// what lies deeper stays a file.
constexpr int deepestAttachedMessage = 8;

std::optional<QString> headerValue(const QJsonObject &part, QLatin1String name)
{
    if (const std::optional<QList<QJsonObject>> headers = jsonObjectArray(part, u"headers")) {
        for (const QJsonObject &header : *headers) {
            const std::optional<QString> headerName = jsonString(header, u"name");
            if (headerName && headerName->compare(name, Qt::CaseInsensitive) == 0)
                return jsonString(header, u"value");
        }
    }
    return std::nullopt;
}

bool isMarkedAsAttachment(const QJsonObject &part)
{
    const std::optional<QString> disposition = headerValue(part, QLatin1String("Content-Disposition"));
    return disposition && disposition->trimmed().startsWith(QLatin1String("attachment"), Qt::CaseInsensitive);
}

// The header block of an attached message, as the IMAP kit renders one: its
// From, To, Cc, Date and Subject, escaped. A Gmail payload gives an attached
// message's header on its one child, else on the part itself.
QString attachedHeaderBlock(const QJsonObject &part, const QList<QJsonObject> &subparts)
{
    const QJsonObject &holder
        = subparts.size() == 1 && headerValue(subparts.first(), QLatin1String("From")) ? subparts.first() : part;
    QString fields;
    for (const char *name : { "From", "To", "Cc", "Date", "Subject" }) {
        const std::optional<QString> value = headerValue(holder, QLatin1String(name));
        if (!value || value->trimmed().isEmpty())
            continue;
        fields
            += QStringLiteral("<div><b>%1:</b> %2</div>").arg(QLatin1String(name), value->simplified().toHtmlEscaped());
    }
    return fields.isEmpty()
        ? QString()
        : QStringLiteral("<div class=\"imapkit-message-header\">") + fields + QStringLiteral("</div>");
}

} // namespace

void Message::setBodyAndHistory(const std::optional<QString> &argument, bool mixed)
{
    // An attached message or a report is the message's content, never quoted
    // history; the history runs to the end, so nothing before it folds either.
    if (argument && argument->contains(attachedMarker())) {
        body = mixed && body ? *body + *argument : *argument;
        return;
    }
    QString text = argument.value_or(QString());
    const std::optional<Span> reply = findQuotation(text, true);
    std::optional<qsizetype> existingMarker;
    if (argument) {
        const qsizetype position = argument->indexOf(QLatin1String("gmail_extra"));
        if (position >= 0)
            existingMarker = position;
        wrapQuotation(text, reply, existingMarker);
    }
    if (!isForwardSubject(subject) && argument)
        wrapQuotation(text, findQuotation(text, false), existingMarker);
    if (!argument)
        return;
    // What comes before the first marker is shown; the rest, without any
    // further marker, is the history.
    const QString marker = historyMarker();
    const qsizetype first = text.indexOf(marker);
    // An empty body stays empty, not absent (null), as splitting it gave.
    const QString shown = first >= 0 ? text.left(first) : text.isNull() ? QStringLiteral("") : text;
    body = mixed && body ? *body + shown : shown;
    if (first < 0)
        return;
    if (text.indexOf(marker, first + marker.size()) < 0) {
        // The usual case: the text from the marker on is the history as it
        // stands, taken without another copy of a long body.
        text.remove(0, first);
        history = std::move(text);
        return;
    }
    QString rest = text.mid(first + marker.size());
    rest.remove(marker);
    history = marker + rest;
}

void Message::setBodyAndAttachments(const QList<QJsonObject> &parts, bool mixed, bool alternative, int depth)
{
    const bool takePlainText = parts.size() == 1 || !alternative;
    for (const QJsonObject &part : parts) {
        const std::optional<QString> mimeType = jsonString(part, u"mimeType");
        if (!mimeType)
            continue;
        const bool attachedMessage = mimeType->startsWith(QLatin1String("message/rfc822"), Qt::CaseInsensitive);
        if (const std::optional<QList<QJsonObject>> subparts = jsonObjectArray(part, u"parts");
            subparts && !attachedMessage) {
            setBodyAndAttachments(*subparts, mimeType->startsWith(QLatin1String("multipart/mixed")),
                mimeType->startsWith(QLatin1String("multipart/alternative")), depth);
        } else if (subparts && !isMarkedAsAttachment(part) && depth < deepestAttachedMessage) {
            // Shown as the message shows it: its header block, then its own
            // body and history, none of it folded; its files are this one's.
            Message inner;
            inner.id = id;
            inner.threadId = threadId;
            inner.accountId = accountId;
            inner.date = date;
            inner.setBodyAndAttachments(*subparts, false, false, depth + 1);
            body = body.value_or(QString()) + attachedMarker() + attachedHeaderBlock(part, *subparts)
                + inner.body.value_or(QString()) + inner.history.value_or(QString()) + QStringLiteral("</div>");
            attachments += inner.attachments;
        }
        const std::optional<QJsonObject> content = jsonObject(part, u"body");
        if (!content)
            continue;
        const std::optional<QString> data = jsonString(*content, u"data");
        if (content->contains(QLatin1String("attachmentId")))
            attachments.append(std::make_shared<Attachment>(part, *this));
        // Decoded only where it is shown: the plain alternative of an HTML
        // body is tens of kilobytes read for nothing.
        const auto decoded = [&] { return data ? convertBase64ToString(*data) : std::nullopt; };
        switch (serializeMimeType(*mimeType).value_or(MimeType::multipart)) {
        case MimeType::plain:
            // Plain text is text: escaped, so "<script>" in it stays visible text.
            if (takePlainText) {
                const std::optional<QString> text = decoded();
                setBodyAndHistory(text ? std::optional<QString>(plainTextToHtml(*text)) : std::nullopt, mixed);
            }
            break;
        case MimeType::html:
            setBodyAndHistory(decoded(), mixed);
            break;
        default:
            break;
        }
    }
}

void Message::keepShownContentIds()
{
    const QString shown = body.value_or(QString()) + history.value_or(QString());
    for (const std::shared_ptr<Attachment> &attachment : attachments) {
        if (!attachment || !attachment->contentId)
            continue;
        const QString &contentId = *attachment->contentId;
        const bool named = !contentId.isEmpty()
            && (shown.contains(QStringLiteral("cid:") + contentId, Qt::CaseInsensitive)
                || shown.contains(QStringLiteral("cid:") + QString::fromLatin1(QUrl::toPercentEncoding(contentId, "@")),
                    Qt::CaseInsensitive));
        if (named)
            continue;
        // A file without a name of its own is known by its content id.
        if (attachment->name.isEmpty())
            attachment->name = contentId;
        attachment->contentId.reset();
    }
}

void Message::processBody()
{
    if (history) {
        std::optional<HtmlDocument> document;
        if (!isTooLargeToParse(*history))
            document.emplace(*history);
        if (document && !document->stoppedEarly()) {
            // The quoted history goes through the same rules as the body: trackers there load as well.
            cleanDocument(*document, {}, sent);
            if (blocksTrackingPixels()) {
                if (std::optional<BlockedPixel> pixel = blockPixels(*document))
                    blockedPixel = pixel;
            }
            const HtmlNode bodyElement = document->body();
            history = bodyElement.isNull() ? QString() : bodyElement.innerHtml();
        } else {
            history = historyMarker() + plainTextToHtml(textWithoutParsing(*history)) + QStringLiteral("</div>");
        }
        if (!history->startsWith(historyMarker()))
            history = historyMarker() + *history + QStringLiteral("</div>");
    }
    if (!body)
        return;
    std::optional<HtmlDocument> document;
    if (!isTooLargeToParse(*body))
        document = HtmlDocument::parse(*body);
    if (!document || document->stoppedEarly()) {
        qCWarning(systemLog) << "Message body of" << body->size() << "characters shown as text";
        // Taken, not copied: each step of a body this long holds another copy of it.
        const QString text = textWithoutParsing(std::exchange(*body, QString()));
        body = QStringLiteral("<!DOCTYPE html><html>") + headStart + QStringLiteral("</head><body>")
            + plainTextToHtml(text) + QStringLiteral("</body></html>");
        return;
    }
    extractUnsubscribeLinks(*document);
    sanitize(*document);
    blockTrackingPixels(*document);
    reconstructBody(*document);
}

void Message::extractUnsubscribeLinks(const HtmlDocument &document)
{
    if (!body)
        return;
    // "unsub|unsubscribe|stop\s$|preferences|turn off" as a regular expression
    // would say, without a matcher per link.
    const auto mentions = [](const QString &html) {
        if (html.contains(QLatin1String("unsub")) || html.contains(QLatin1String("preferences"))
            || html.contains(QLatin1String("turn off")))
            return true;
        // "$" also matches before one line terminator at the very end.
        QStringView rest(html);
        if (rest.endsWith(QLatin1String("\r\n")))
            rest.chop(2);
        else if (!rest.isEmpty()
            && (rest.back() == QLatin1Char('\n') || rest.back() == QLatin1Char('\r') || rest.back() == QChar(0x85)
                || rest.back() == QChar(0x2028) || rest.back() == QChar(0x2029)))
            rest.chop(1);
        const auto endsWithStop = [](QStringView text) {
            return text.size() >= 5 && text.at(text.size() - 1).isSpace()
                && text.mid(text.size() - 5, 4) == QLatin1String("stop");
        };
        return endsWithStop(html) || endsWithStop(rest);
    };
    // Only addresses a click may open; any other counts as no address.
    const auto addressOf = [](const HtmlNode &link) -> std::optional<QString> {
        if (!link.hasAttribute(QStringLiteral("href")))
            return std::nullopt;
        const QString href = link.attribute(QStringLiteral("href"));
        const QString scheme = HtmlSanitizer::schemeOf(href);
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            return href;
        return std::nullopt;
    };
    for (const HtmlNode &link : document.select(QStringLiteral("a"))) {
        const QString html = link.outerHtml().toLower();
        if (html.isEmpty())
            continue;
        if (html.contains(QLatin1String("unsub"))) {
            unsubscribeUrl = addressOf(link);
            return;
        }
        if (mentions(html))
            unsubscribeUrl = addressOf(link);
    }
}

void Message::sanitize(HtmlDocument &document, HtmlSanitizer::Options options)
{
    if (!body)
        return;
    cleanDocument(document, options, sent);
}

void Message::blockTrackingPixels(HtmlDocument &document)
{
    if (!blocksTrackingPixels())
        return;
    if (std::optional<BlockedPixel> pixel = blockPixels(document))
        blockedPixel = pixel;
}

void Message::reconstructBody(HtmlDocument &document)
{
    QString html = QStringLiteral("<!DOCTYPE html><html>") + headStart;
    HtmlNode head = document.head();
    if (!head.isNull())
        html += head.innerHtml();
    html += QStringLiteral("</head>");
    head.removeFromParent();
    const HtmlNode bodyElement = document.body();
    if (!bodyElement.isNull() && document.select(QStringLiteral("body")).size() == 1) {
        html += QStringLiteral("<body>") + bodyElement.innerHtml() + QStringLiteral("</body>");
    } else if (const HtmlNode root = document.documentElement(); !root.isNull()) {
        html += QStringLiteral("<body>") + root.outerHtml() + QStringLiteral("</body>");
    }
    html += QStringLiteral("</html>");
    body = html;
}

} // namespace orvanta
