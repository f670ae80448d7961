// The operations that rewrite a draft's body or derive something from it.
#include "Drafts/Draft.h"

#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "User/Account.h"
#include "User/SignatureFolders.h"

namespace orvanta {

namespace {

const QString signatureSelector = QStringLiteral("#osignature");
const QString signatureImageAttribute = QStringLiteral("data-ov-signature-image-id");
const QString signatureImageSelector = QStringLiteral("[data-ov-signature-image-id]");
const QString draftIdAttribute = QStringLiteral("data-ov-draft-id");
const QString inlineIdPrefix = QStringLiteral("ov-inline-id-");

// A document to write a body back from: none when the parser gave none or
// stopped before the end, since writing back would lose the rest.
std::optional<HtmlDocument> wholeDocument(const QString &html)
{
    std::optional<HtmlDocument> document = HtmlDocument::parse(html);
    if (!document || document->stoppedEarly())
        return std::nullopt;
    return document;
}

} // namespace

void Draft::writeBodyBack(const HtmlDocument &document)
{
    const HtmlNode element = document.body();
    if (!element.isNull())
        body = element.innerHtml();
}

void Draft::replaceSignature(const Account &account)
{
    const std::optional<QString> signature = account.signature(id, RenderType::client);
    if (!signature)
        return;
    body += QStringLiteral("<div id=\"osignature\">") + stripNewLineCharacters(*signature, QStringLiteral(" "))
        + QStringLiteral("</div>");
    const std::optional<HtmlDocument> document = wholeDocument(body);
    if (!document)
        return;
    // The block just appended is the last: it takes the first one's place,
    // and every other goes.
    const QList<HtmlNode> blocks = document->select(signatureSelector);
    if (blocks.size() < 2)
        return;
    HtmlNode previous = blocks.first();
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        HtmlNode block = blocks.at(i);
        block.insertBefore(previous);
        previous.removeFromParent();
        previous = block;
    }
    writeBodyBack(*document);
}

void Draft::removeLinkPreviewAccessory(HtmlDocument &document)
{
    const QList<HtmlNode> bars = document.select(QStringLiteral(".ov-lp-close-buttons"));
    // Only from a parent element: the root element has none.
    for (HtmlNode bar : bars) {
        if (bar.parent().isElement())
            bar.removeFromParent();
    }
    if (!bars.isEmpty())
        writeBodyBack(document);
}

void Draft::checkForCalendarInvite(HtmlDocument &document)
{
    if (document.select(QStringLiteral("#ov-calendar-invite")).isEmpty())
        calendarInvite.reset();
}

void Draft::updateInlineImages(HtmlDocument &document)
{
    bool changed = false;
    for (HtmlNode image : document.select(QStringLiteral("img"))) {
        if (!image.hasAttribute(QStringLiteral("id")) || !image.hasAttribute(QStringLiteral("src"))
            || !image.hasAttribute(QStringLiteral("class")))
            continue;
        const QString source = image.attribute(QStringLiteral("src"));
        if (source.startsWith(QLatin1String("cid:"))
            || !image.attribute(QStringLiteral("class")).startsWith(QLatin1String("ov-inline"))
            || image.hasAttribute(QStringLiteral("data-ov-template-id")))
            continue;
        const QString imageId = image.attribute(QStringLiteral("id"));
        const qsizetype at = imageId.lastIndexOf(inlineIdPrefix);
        const QString contentId = at < 0 ? imageId : imageId.mid(at + inlineIdPrefix.size());
        image.setAttribute(QStringLiteral("src"), QStringLiteral("cid:") + contentId);
        changed = true;
    }
    for (HtmlNode image : document.select(signatureImageSelector)) {
        if (!image.hasAttribute(draftIdAttribute) || image.attribute(draftIdAttribute) != id)
            continue;
        image.setAttribute(QStringLiteral("src"), image.attribute(signatureImageAttribute));
        changed = true;
    }
    if (changed)
        writeBodyBack(document);
}

bool Draft::cleanUpBody()
{
    std::optional<HtmlDocument> document = wholeDocument(body);
    if (!document)
        return false;
    removeLinkPreviewAccessory(*document);
    checkForCalendarInvite(*document);
    updateInlineImages(*document);
    return true;
}

void Draft::splitBodyAndHistory()
{
    if (!threadId && !threadApiId)
        return;
    const qsizetype at = body.indexOf(Message::historyMarker());
    if (at < 0)
        return;
    history = body.mid(at);
    body.truncate(at);
}

Message Draft::toMessage()
{
    Message message(*this);
    const std::shared_ptr<Account> sender = account();
    if (sender) {
        if (const std::optional<QString> alias = sender->aliasAccountId())
            message.accountId = *alias;
    }
    if (!threadId)
        message.threadId = message.id;
    if (!message.body || message.body->isEmpty())
        return message;
    std::optional<HtmlDocument> document = wholeDocument(*message.body);
    if (!document)
        return message;
    // Without an account there is no folder to show the pictures from.
    const std::optional<QString> folder = sender ? signaturesDirectory(sender->id()) : std::nullopt;
    if (folder) {
        for (HtmlNode image : document->select(signatureImageSelector)) {
            if (!image.hasAttribute(draftIdAttribute) || image.attribute(draftIdAttribute) != id)
                continue;
            image.setAttribute(QStringLiteral("src"), *folder + image.attribute(signatureImageAttribute));
        }
    }
    message.sanitize(*document);
    message.reconstructBody(*document);
    return message;
}

} // namespace orvanta
