#include "reading/MessageBodyDocument.h"

#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"

#include <QLocale>
#include <QUrl>

namespace orvanta {

namespace {

// The draft a scheduled message comes from: its id without "<" and without
// the service's own mail domain suffix.
QString scheduledDraftId(const QString &messageId)
{
    if (const std::optional<QString> draftId = draftIdFromSentMessageId(messageId))
        return *draftId;
    QString id = messageId;
    id.remove(QLatin1Char('<'));
    id.remove(QLatin1Char('@') + mailDomain() + QLatin1Char('>'));
    return id;
}

// The first characters of html up to limit, not inside a tag (a "<" in
// written markup starts a tag or a comment: text and attributes carry it
// escaped), a character reference or a surrogate pair; adds to cut what goes.
QString cutAt(const QString &html, qsizetype limit, qsizetype &cut)
{
    if (html.size() <= limit)
        return html;
    qsizetype end = limit;
    const qsizetype open = html.lastIndexOf(QLatin1Char('<'), end - 1);
    if (open >= 0 && html.indexOf(QLatin1Char('>'), open) >= end)
        end = open;
    const qsizetype reference = html.lastIndexOf(QLatin1Char('&'), end - 1);
    if (reference >= 0 && end - reference <= 32 && html.indexOf(QLatin1Char(';'), reference) >= end)
        end = reference;
    if (end > 0 && html.at(end - 1).isHighSurrogate())
        --end;
    cut += html.size() - end;
    return html.left(end);
}

} // namespace

MessageBodyDocument MessageBodyDocument::make(const Message &message, bool showHistory)
{
    qsizetype cut = 0;
    QString html = cutAt(message.body.value_or(QString()), shownCharacters, cut);
    QString head;
    // A parse cut short (too deep, a text too large) would lose the rest:
    // such a body is used as it is.
    if (std::optional<HtmlDocument> parsed = HtmlDocument::parse(html); parsed && !parsed->stoppedEarly()) {
        const HtmlNode headNode = parsed->head();
        head = headNode.isNull() ? QString() : headNode.outerHtml();
        const HtmlNode bodyNode = parsed->body();
        if (!bodyNode.isNull())
            html = bodyNode.innerHtml();
    }
    if (showHistory && message.history) {
        if (cut == 0 && html.size() < shownCharacters)
            html += cutAt(*message.history, shownCharacters - html.size(), cut);
        else
            cut += message.history->size();
    }
    if (cut > 0)
        html += QStringLiteral("<p style=\"color:#777;font-style:italic\">This message is too long to show whole: "
                               "its last %1 characters are not shown.</p>")
                    .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(cut));

    MessageBodyDocument made;
    made.cutCharacters = cut;
    made.folder = message.cancelBy ? attachmentsDirectory(std::nullopt, scheduledDraftId(message.id))
                                   : attachmentsDirectory(message.id, std::nullopt);
    html.remove(QStringLiteral("cid:"));
    if (html.contains(QLatin1String("<pre")))
        // Wrapping, but keeping every blank: preformatted text is indented
        // with them.
        html.prepend(QStringLiteral("<style>pre {font-family: sans-serif;white-space: pre-wrap !important;}</style>"));
    if (!message.cancelBy) {
        QString appended;
        for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
            if (!attachment || !attachment->fileType.startsWith(QLatin1String("im")))
                continue;
            std::optional<QString> source;
            if (!attachment->contentId)
                source = attachment->name;
            else if (!html.contains(*attachment->contentId))
                source = attachment->contentId;
            // Percent-encoded: a name is a path here, never markup.
            if (source)
                appended += QStringLiteral("<img style=\"max-width: 100%;\" src=\"")
                    + QString::fromLatin1(QUrl::toPercentEncoding(*source)) + QStringLiteral("\">");
        }
        html += appended;
    }
    made.document = QStringLiteral("<!DOCTYPE html><html>") + head + QStringLiteral("<body>") + html
        + QStringLiteral("</body></html>");
    if (std::optional<HtmlDocument> shown = HtmlDocument::parse(made.document)) {
        for (const HtmlNode &image : shown->select(QStringLiteral("img[src]")))
            made.keptImageSources.append(image.attribute(QStringLiteral("src")));
    }
    return made;
}

} // namespace orvanta
