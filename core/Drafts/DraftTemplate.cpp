// The draft store's template insertion: a message template's subject, body
// and files put into a draft.
#include "Drafts/DraftStore.h"

#include "Drafts/AttachmentCommit.h"
#include "Drafts/AttachmentCommitStore.h"
#include "SupportingFiles/HtmlDocument.h"
#include "User/Account.h"

#include <algorithm>

namespace orvanta {

void DraftStore::injectTemplate(Draft &draft, MessageTemplate &messageTemplate)
{
    // A subject already in the draft wins; the template's fills only an empty one.
    if (messageTemplate.subject && draft.subject.isEmpty())
        draft.subject = *messageTemplate.subject;

    QList<Attachment> missing;
    // The body has to be parsed to learn which attachments it lost. With no attachments, no
    // resolver or a body that does not parse, missing stays empty and the template's files are all
    // kept.
    if (!messageTemplate.attachments.isEmpty() && m_dependencies.resolveDeletedTemplateAttachments) {
        if (const std::optional<HtmlDocument> document = HtmlDocument::parse(messageTemplate.body))
            missing = m_dependencies.resolveDeletedTemplateAttachments(messageTemplate, *document);
    }

    // A second template replaces the files the first one brought.
    AttachmentCommitStore *queue = attachmentQueue();
    QList<std::shared_ptr<Attachment>> kept;
    for (const std::shared_ptr<Attachment> &attachment : draft.attachments) {
        if (attachment && attachment->template_) {
            // The file leaves the draft whether or not a queue exists or the removal succeeds; the
            // queue is given the draft while its list still holds the file.
            if (queue)
                cancelable().add(queue->removeAttachment(*attachment, draft).subscribe([](const Draft &) {}));
            continue;
        }
        kept.append(attachment);
    }
    draft.attachments = kept;

    // Matched by id, and done before the commits are saved so that a lost file gets none.
    messageTemplate.attachments.removeIf([&missing](const Attachment &attachment) {
        return std::any_of(
            missing.begin(), missing.end(), [&attachment](const Attachment &gone) { return gone.id == attachment.id; });
    });
    if (queue) {
        for (const Attachment &attachment : messageTemplate.attachments) {
            if (!attachment.cloud)
                queue->saveCommit(AttachmentCommit(attachment, draft.id));
        }
    }

    QString signature;
    if (const std::shared_ptr<Account> account = draft.account())
        signature = account->signature(draft.id, RenderType::api).value_or(QString());
    // The mark and the body are replaced outright: earlier body text is not merged in, and without
    // an account or a signature the signature div is simply empty.
    draft.template_ = messageTemplate.id;
    draft.body = QStringLiteral("<body><div class=\"ov-mt\">") + messageTemplate.body
        + QStringLiteral("<br></div><div id = \"osignature\">") + signature + QStringLiteral("</div></body>");
}

} // namespace orvanta
