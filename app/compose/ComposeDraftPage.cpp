/*
 * Turns a draft's body, history and signatures into the HTML the editor page shows, and judges
 * whether such HTML holds anything beyond a signature. A long body goes through split() first;
 * make() then parses the shown part, points its pictures at the draft's folder and wraps it with
 * the notice and the history. Fragments are parsed inside a small page of their own, and a parse
 * that fails has a fallback in each caller. The functions work on their arguments alone and keep
 * nothing between calls.
 */
#include "compose/ComposeDraftPage.h"

#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/PlainIdentifier.h"

#include <QLocale>

#include <algorithm>

namespace orvanta {

namespace {

const QString cidPrefix = QStringLiteral("cid:");
const QString signatureImageAttribute = QStringLiteral("data-ov-signature-image-id");

// What the page shows of the parsed body's sources. A base of the mail's own
// would send every relative source (the draft's files) elsewhere.
void rewriteSources(HtmlDocument &document)
{
    for (HtmlNode base : document.select(QStringLiteral("base")))
        base.removeFromParent();
    const QString src = QStringLiteral("src");
    for (HtmlNode element : document.select(QStringLiteral("[src]"))) {
        const QString value = element.attribute(src);
        // The prefix counts in any letter case: "CID:logo" becomes "logo", which the page then
        // looks for in its base folder.
        if (value.startsWith(cidPrefix, Qt::CaseInsensitive))
            element.setAttribute(src, value.mid(cidPrefix.size()));
    }
    // Runs after the pass above, so a signature picture ends with this source whatever src it came
    // with.
    for (HtmlNode picture : document.select(QStringLiteral("[data-ov-signature-image-id]"))) {
        const QString imageId = picture.attribute(signatureImageAttribute);
        if (isPlainIdentifier(imageId))
            picture.setAttribute(src, QStringLiteral("signatures/") + imageId);
        else
            picture.removeAttribute(src);
    }
}

// The fragment parsed as a page's body; none when it cannot be read whole.
std::optional<HtmlDocument> parsedFragment(const QString &html)
{
    std::optional<HtmlDocument> document
        = HtmlDocument::parse(QStringLiteral("<!DOCTYPE html><html><body>") + html + QStringLiteral("</body></html>"));
    // A parse that stopped early holds just a part of the fragment, and comparing such parts could
    // make two different texts look equal.
    if (!document || document->stoppedEarly())
        return std::nullopt;
    return document;
}

// The fragment as the parser writes it out again; none when it cannot be read whole.
std::optional<QString> normalisedFragment(const QString &html)
{
    const std::optional<HtmlDocument> document = parsedFragment(html);
    if (!document)
        return std::nullopt;
    const HtmlNode body = document->body();
    return body.isNull() ? QString() : body.innerHtml();
}

} // namespace

ComposeDraftPage::Split ComposeDraftPage::split(const QString &body)
{
    if (body.size() <= shownCharacters)
        return { body, QString() };
    // Not inside a tag (a "<" in written markup starts a tag or a comment),
    // a character reference or a surrogate pair. A tag or reference never
    // ended counts as crossing: the page would drop it with what it holds.
    const auto crosses = [&body](qsizetype from, QChar ending, qsizetype end) {
        // True when no ending character stands between the opening one and the cut, so the tag or
        // reference is still open there.
        return !QStringView(body).mid(from, end - from).contains(ending);
    };
    qsizetype end = shownCharacters;
    // The search starts at the last kept character: a "<" right at the cut already belongs to the
    // hidden part.
    const qsizetype open = body.lastIndexOf(QLatin1Char('<'), end - 1);
    if (open >= 0 && crosses(open, QLatin1Char('>'), end))
        end = open;
    const qsizetype reference = body.lastIndexOf(QLatin1Char('&'), end - 1);
    // An ampersand more than 32 characters back is taken for plain text. With "&am" as the last
    // three kept characters the distance is 3 and no ";" follows, so the cut moves in front of the
    // "&".
    if (reference >= 0 && end - reference <= 32 && crosses(reference, QLatin1Char(';'), end))
        end = reference;
    // A high surrogate in the last kept place would be parted from its low half; one step back
    // sends both to the hidden part.
    if (end > 0 && body.at(end - 1).isHighSurrogate())
        --end;
    return { body.left(end), body.mid(end) };
}

QString ComposeDraftPage::cutNotice(qsizetype hiddenCharacters)
{
    // The number is grouped in the English manner whatever the system's locale: 1234567 reads
    // 1,234,567.
    return QStringLiteral("<div id='") + cutNoticeId
        + QStringLiteral("' class=\"unselectable\" contenteditable=\"false\" style=\"color:#777;font-style:italic\">"
                         "This draft is too long to edit whole: its last %1 characters are not shown here. "
                         "They are kept, after what is shown, and saved and sent with it.</div>")
              .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(hiddenCharacters));
}

bool ComposeDraftPage::holdsOnlySignature(const QString &content, const QStringList &signatures)
{
    const std::optional<HtmlDocument> document = parsedFragment(content);
    if (!document)
        return false;
    const HtmlNode body = document->body();
    if (body.isNull())
        return content.trimmed().isEmpty();
    const QList<HtmlNode> blocks = body.select(QStringLiteral("#osignature"));
    if (blocks.size() > 1)
        return false;
    if (!blocks.isEmpty()) {
        HtmlNode block = blocks.first();
        const std::optional<QString> shown = normalisedFragment(block.innerHtml());
        const bool known = shown && std::any_of(signatures.begin(), signatures.end(), [&shown](const QString &form) {
            return normalisedFragment(form) == shown;
        });
        if (!known)
            return false;
        // Taken out once it is recognised, so that the checks below see just what stands around
        // the signature.
        block.removeFromParent();
    }
    static const QStringList blank { QStringLiteral("div"), QStringLiteral("p"), QStringLiteral("span"),
        QStringLiteral("br") };
    const QList<HtmlNode> elements = body.xpath(QStringLiteral(".//*"));
    // Another element, such as a picture or a table, counts as something written even when it has
    // no text.
    if (!std::all_of(
            elements.begin(), elements.end(), [](const HtmlNode &element) { return blank.contains(element.name()); }))
        return false;
    const QString text = body.text();
    // isSpace() accepts the no-break space too, so a line that holds nothing else is still blank.
    // Empty text passes as well.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString ComposeDraftPage::signatureHtml(const QString &rendered)
{
    std::optional<HtmlDocument> document = HtmlDocument::parse(
        QStringLiteral("<!DOCTYPE html><html><body>") + rendered + QStringLiteral("</body></html>"));
    // What cannot be parsed is shown as plain characters, not as markup.
    if (!document)
        return rendered.toHtmlEscaped();
    rewriteSources(*document);
    const HtmlNode body = document->body();
    return body.isNull() ? QString() : body.innerHtml();
}

QString ComposeDraftPage::historyBlock(const std::optional<QString> &history)
{
    if (!history)
        return {};
    return QStringLiteral("<div id='") + historyId + QStringLiteral("' contenteditable='true'>") + *history
        + QStringLiteral("</div>");
}

ComposeDraftPage ComposeDraftPage::make(const std::optional<QString> &body, const std::optional<QString> &history,
    std::optional<bool> showHistory, const QString &baseFolder, qsizetype hiddenCharacters)
{
    ComposeDraftPage page;
    page.baseFolder = baseFolder;
    QString text = body.value_or(QString());
    if (!text.isEmpty()) {
        // A parse that stopped early would drop the rest of the body.
        std::optional<HtmlDocument> document = HtmlDocument::parse(text);
        if (document && !document->stoppedEarly()) {
            rewriteSources(*document);
            const HtmlNode head = document->head();
            page.head = head.isNull() ? QString() : head.outerHtml();
            const HtmlNode bodyElement = document->body();
            if (!bodyElement.isNull())
                text = bodyElement.innerHtml();
        }
    }
    // A saved content block already begins with the empty line and the
    // style: each is put in front once.
    if (text.startsWith(emptyLine))
        text = text.mid(emptyLine.size());
    // Tested once the empty line is gone, because in a saved block the style stands right behind
    // it. Empty line, style, text comes in; style, text is left; the style is found and not added
    // again.
    if (text.contains(QLatin1String("<pre")) && !text.startsWith(preStyle))
        text = preStyle + text;
    QString content = QStringLiteral("<div focus=\"none\" contenteditable=\"true\" id='") + contentId
        + QStringLiteral("'>") + emptyLine + text + QStringLiteral("</div>");
    if (hiddenCharacters > 0)
        content += cutNotice(hiddenCharacters);
    // An optional without a value equals neither false nor true, so an unset showHistory passes
    // both tests by and adds nothing.
    if (showHistory == false && history)
        content += historyLink;
    if (showHistory == true)
        content += historyBlock(history);
    page.content = content;
    page.html = QStringLiteral("<!DOCTYPE html><html>") + page.head + QStringLiteral("<body>") + content
        + QStringLiteral("</body></html>");
    return page;
}

} // namespace orvanta
