#pragma once

#include "Mail/Records/Attachment.h"
#include "Templates/MessageTemplate.h"

namespace orvanta {

// What the attachment queue tells its own subscribers. For now one case:
// templateAttachmentRemoved, an attachment removed from a template on the
// service, with the template as now stored (without it). The upload cases
// come with the uploads.
struct AttachmentCommitAction {
    enum class Case { templateAttachmentRemoved };

    static AttachmentCommitAction templateAttachmentRemoved(Attachment attachment, MessageTemplate messageTemplate)
    {
        return AttachmentCommitAction { Case::templateAttachmentRemoved, std::move(attachment),
            std::move(messageTemplate) };
    }

    Case kind;
    Attachment attachment;
    MessageTemplate messageTemplate;
};

} // namespace orvanta
