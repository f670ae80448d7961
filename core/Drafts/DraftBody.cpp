// The operations that rewrite a draft's body or derive something from it.
#include "Drafts/Draft.h"

#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "User/Account.h"
#include "User/SignatureFolders.h"

#include <algorithm>
#include <functional>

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

const QString inviteSelector = QStringLiteral("#ov-calendar-invite");
const QString availabilitySelector = QStringLiteral("#ov-calendar-availability");
const QString spacerSelector = QStringLiteral(".ov-spacer");
const QString spacerLine = QStringLiteral("<div class=\"ov-spacer\"><br></div>");

// The first element the selector matches, or a null node.
HtmlNode firstOf(const HtmlDocument &document, const QString &selector)
{
    const QList<HtmlNode> found = document.select(selector);
    return found.isEmpty() ? HtmlNode() : found.first();
}

void removeSpacers(const HtmlDocument &document)
{
    for (HtmlNode spacer : document.select(spacerSelector))
        spacer.removeFromParent();
}

QString headPart(const HtmlDocument &document)
{
    const HtmlNode head = document.head();
    return head.isNull() ? QString() : head.outerHtml();
}

// What the body element holds; text itself when there is no body element.
QString bodyPart(const HtmlDocument &document, const QString &text)
{
    const HtmlNode body = document.body();
    return body.isNull() ? text : body.innerHtml();
}

// text with the block the selector names moved just before the signature
// and one spacer line put before the block; none when text does not parse
// whole. beforePlacing changes the document first.
std::optional<QString> placedBlock(
    const QString &text, const QString &selector, const std::function<void(const HtmlDocument &)> &beforePlacing)
{
    const std::optional<HtmlDocument> document = wholeDocument(text);
    if (!document)
        return std::nullopt;
    if (beforePlacing)
        beforePlacing(*document);
    HtmlNode block = firstOf(*document, selector);
    const HtmlNode signature = firstOf(*document, signatureSelector);
    if (!block.isNull() && !signature.isNull())
        block.insertBefore(signature);
    const QString head = headPart(*document);
    QString content = bodyPart(*document, text);
    if (!block.isNull() && block.isInDocument()) {
        const qsizetype at = content.indexOf(block.outerHtml());
        if (at >= 0)
            content.insert(at, spacerLine);
    }
    return head + content;
}

} // namespace

void Draft::injectCalendarInvite(const DraftCalendarInvite &invite)
{
    calendarInvite = invite;
    if (const std::optional<HtmlDocument> document = wholeDocument(body)) {
        firstOf(*document, inviteSelector).removeFromParent();
        firstOf(*document, availabilitySelector).removeFromParent();
        removeSpacers(*document);
        body = headPart(*document) + bodyPart(*document, body);
    }
    body += QStringLiteral("<div id=\"ov-calendar-invite\">") + invite.toHTML() + QStringLiteral("</div>");
    if (const std::optional<QString> placed = placedBlock(body, inviteSelector, {}))
        body = *placed;
}

void Draft::injectCalendarAvailabilities(const QString &html)
{
    // Offered times replace a fixed meeting: its card goes, and with it the
    // invitation.
    const auto removeInvite = [this](const HtmlDocument &document) {
        HtmlNode card = firstOf(document, inviteSelector);
        if (card.isNull())
            return;
        card.removeFromParent();
        calendarInvite.reset();
    };
    if (const std::optional<HtmlDocument> document = wholeDocument(body)) {
        removeSpacers(*document);
        firstOf(*document, availabilitySelector).removeFromParent();
        removeInvite(*document);
        body = headPart(*document) + bodyPart(*document, body);
    }
    body += QStringLiteral("<div id=\"ov-calendar-availability\">") + html + QStringLiteral("</div>");
    if (const std::optional<QString> placed = placedBlock(body, availabilitySelector, removeInvite))
        body = *placed;
}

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

namespace {

const QString closeBarClass = QStringLiteral("ov-lp-close-buttons");

// Whether a class attribute names the class, as a CSS class selector reads it.
bool hasClass(const QString &classes, const QString &name)
{
    qsizetype at = 0;
    while (at < classes.size()) {
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
        while (at < classes.size() && blank(classes.at(at)))
            ++at;
        qsizetype end = at;
        while (end < classes.size() && !blank(classes.at(end)))
            ++end;
        if (end > at && QStringView(classes).mid(at, end - at) == name)
            return true;
        at = end;
    }
    return false;
}

// The close bars among the elements taken out; whether there were any.
bool removeCloseBars(const QList<HtmlNode> &bars)
{
    // Only from a parent element: the root element has none.
    for (HtmlNode bar : bars) {
        if (bar.parent().isElement())
            bar.removeFromParent();
    }
    return !bars.isEmpty();
}

// Inline images and the draft's signature images still in the document
// given their saved sources; whether any changed.
bool giveImagesSavedSources(
    const QList<HtmlNode> &images, const QList<HtmlNode> &signatureImages, const QString &draftId)
{
    bool changed = false;
    for (HtmlNode image : images) {
        if (!image.hasAttribute(QStringLiteral("id")) || !image.hasAttribute(QStringLiteral("src"))
            || !image.hasAttribute(QStringLiteral("class")) || !image.isInDocument())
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
    for (HtmlNode image : signatureImages) {
        if (!image.hasAttribute(draftIdAttribute) || image.attribute(draftIdAttribute) != draftId
            || !image.isInDocument())
            continue;
        image.setAttribute(QStringLiteral("src"), image.attribute(signatureImageAttribute));
        changed = true;
    }
    return changed;
}

} // namespace

void Draft::removeLinkPreviewAccessory(HtmlDocument &document)
{
    if (removeCloseBars(document.select(QLatin1Char('.') + closeBarClass)))
        writeBodyBack(document);
}

void Draft::checkForCalendarInvite(HtmlDocument &document)
{
    if (document.select(QStringLiteral("#ov-calendar-invite")).isEmpty())
        calendarInvite.reset();
}

void Draft::updateInlineImages(HtmlDocument &document)
{
    if (giveImagesSavedSources(document.select(QStringLiteral("img")), document.select(signatureImageSelector), id))
        writeBodyBack(document);
}

bool Draft::cleanUpBody()
{
    std::optional<HtmlDocument> document = wholeDocument(body);
    if (!document)
        return false;
    // The three clean-ups in one walk of the tree, as each would see it after
    // the ones before: what the close bars took out no longer counts. The
    // body is written back once; each write would replace the one before.
    const QList<QList<HtmlNode>> found = document->selectEach(
        { QStringLiteral("[class]"), QStringLiteral("[id]"), QStringLiteral("img"), signatureImageSelector });
    QList<HtmlNode> bars;
    for (const HtmlNode &element : found[0]) {
        if (hasClass(element.attribute(QStringLiteral("class")), closeBarClass))
            bars.append(element);
    }
    bool changed = removeCloseBars(bars);
    const bool card = std::any_of(found[1].begin(), found[1].end(), [](const HtmlNode &element) {
        return element.attribute(QStringLiteral("id")) == QLatin1String("ov-calendar-invite") && element.isInDocument();
    });
    if (!card)
        calendarInvite.reset();
    changed = giveImagesSavedSources(found[2], found[3], id) || changed;
    if (changed)
        writeBodyBack(*document);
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
