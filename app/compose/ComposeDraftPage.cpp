#include "compose/ComposeDraftPage.h"

#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/PlainIdentifier.h"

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
        if (value.startsWith(cidPrefix, Qt::CaseInsensitive))
            element.setAttribute(src, value.mid(cidPrefix.size()));
    }
    for (HtmlNode picture : document.select(QStringLiteral("[data-ov-signature-image-id]"))) {
        const QString imageId = picture.attribute(signatureImageAttribute);
        if (isPlainIdentifier(imageId))
            picture.setAttribute(src, QStringLiteral("signatures/") + imageId);
        else
            picture.removeAttribute(src);
    }
}

} // namespace

QString ComposeDraftPage::signatureHtml(const QString &rendered)
{
    std::optional<HtmlDocument> document = HtmlDocument::parse(
        QStringLiteral("<!DOCTYPE html><html><body>") + rendered + QStringLiteral("</body></html>"));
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
    std::optional<bool> showHistory, const QString &baseFolder)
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
    if (text.contains(QLatin1String("<pre")) && !text.startsWith(preStyle))
        text = preStyle + text;
    QString content = QStringLiteral("<div focus=\"none\" contenteditable=\"true\" id='") + contentId
        + QStringLiteral("'>") + emptyLine + text + QStringLiteral("</div>");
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
