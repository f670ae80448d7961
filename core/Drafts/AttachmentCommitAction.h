#pragma once

#include "Drafts/Draft.h"
#include "Mail/Records/Attachment.h"
#include "Templates/MessageTemplate.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// What the attachment queue tells its own subscribers (the template editor);
// draft events go to the draft store's bus instead.
//
// | case                       | payload                   | when                                            |
// |----------------------------|---------------------------|-------------------------------------------------|
// | attachmentPrepared         | attachment, url, draft    | declared for subscribers; the queue emits none  |
// | templateAttachment         | attachment, template      | the service took an upload, the template has it |
// | templateAttachmentRemoved  | attachment, template      | an attachment left a template (template as now) |
// | templateAttachmentProgress | templateId, fraction      | each progress step of a template upload, 0 to 1 |
struct AttachmentCommitAction {
    enum class Case { attachmentPrepared, templateAttachment, templateAttachmentRemoved, templateAttachmentProgress };

    static AttachmentCommitAction attachmentPrepared(Attachment attachment, QUrl url, Draft draft)
    {
        AttachmentCommitAction action;
        action.kind = Case::attachmentPrepared;
        action.attachment = std::move(attachment);
        action.url = std::move(url);
        action.draft = std::move(draft);
        return action;
    }
    static AttachmentCommitAction templateAttachment(Attachment attachment, MessageTemplate messageTemplate)
    {
        return withTemplate(Case::templateAttachment, std::move(attachment), std::move(messageTemplate));
    }
    static AttachmentCommitAction templateAttachmentRemoved(Attachment attachment, MessageTemplate messageTemplate)
    {
        return withTemplate(Case::templateAttachmentRemoved, std::move(attachment), std::move(messageTemplate));
    }
    static AttachmentCommitAction templateAttachmentProgress(QString templateId, double fraction)
    {
        AttachmentCommitAction action;
        action.kind = Case::templateAttachmentProgress;
        action.templateId = std::move(templateId);
        action.fraction = fraction;
        return action;
    }

    Case kind = Case::attachmentPrepared;
    Attachment attachment;
    MessageTemplate messageTemplate;
    QUrl url;
    std::optional<Draft> draft;
    QString templateId;
    double fraction = 0;

private:
    static AttachmentCommitAction withTemplate(Case kind, Attachment attachment, MessageTemplate messageTemplate)
    {
        AttachmentCommitAction action;
        action.kind = kind;
        action.attachment = std::move(attachment);
        action.messageTemplate = std::move(messageTemplate);
        return action;
    }
};

} // namespace orvanta
