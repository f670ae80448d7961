// The draft store's forwards: the forwarded message's files carried into the
// draft as attachment commits, inline images kept in place.
#include "Drafts/DraftStore.h"

#include "Drafts/AttachmentCommit.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"

namespace orvanta {

namespace {

// An img shows the attachment when its source names the content id itself,
// as "cid:" + id or bare; a source that merely contains it ("image10" for
// "image1") is another picture's.
bool showsContent(const QString &source, const QString &contentId)
{
    return source == QStringLiteral("cid:") + contentId || source == contentId;
}

} // namespace

void DraftStore::addAttachmentsForForward(Draft &draft, const Message &message)
{
    QList<std::shared_ptr<Attachment>> images;
    QList<std::shared_ptr<Attachment>> others;
    for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
        if (!attachment)
            continue;
        (attachment->fileFormat() == FileFormat::image ? images : others).append(attachment);
    }
    if (!others.isEmpty())
        addAttachmentsForForward(draft, others);
    if (!images.isEmpty())
        addImageAttachmentsForForward(draft, images);
}

void DraftStore::addAttachmentsForForward(Draft &draft, const QList<std::shared_ptr<Attachment>> &attachments)
{
    AttachmentCommitStore *queue = attachmentQueue();
    if (!queue)
        return;
    for (const std::shared_ptr<Attachment> &attachment : attachments)
        queue->saveCommit(AttachmentCommit(*attachment, draft.id));
}

void DraftStore::addImageAttachmentsForForward(Draft &draft, const QList<std::shared_ptr<Attachment>> &attachments)
{
    AttachmentCommitStore *queue = attachmentQueue();
    std::optional<HtmlDocument> document = HtmlDocument::parse(draft.body);
    if (!queue || !document)
        return;
    bool changed = false;
    const QList<HtmlNode> images = document->select(QStringLiteral("img"));
    for (const std::shared_ptr<Attachment> &attachment : attachments) {
        AttachmentCommit commit(*attachment, draft.id);
        if (attachment->contentId && !attachment->contentId->isEmpty()) {
            for (HtmlNode image : images) {
                if (!image.hasAttribute(QStringLiteral("src"))
                    || !showsContent(image.attribute(QStringLiteral("src")), *attachment->contentId))
                    continue;
                changed = true;
                commit.inline_ = true;
                image.setAttribute(QStringLiteral("id"), QStringLiteral("ov-inline-id-") + commit.id);
                image.setAttribute(QStringLiteral("class"), QStringLiteral("ov-inline"));
                image.setAttribute(QStringLiteral("src"), commit.id);
            }
        }
        queue->saveCommit(commit);
    }
    if (changed) {
        const HtmlNode body = document->body();
        if (!body.isNull())
            draft.body = body.innerHtml();
    }
}

} // namespace orvanta
