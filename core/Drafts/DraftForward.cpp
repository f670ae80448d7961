#include "Drafts/DraftStore.h"

#include "Mail/Records/Message.h"

namespace orvanta {

void DraftStore::addAttachmentsForForward(Draft &draft, const Message &message) const
{
    for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
        if (attachment && !draft.attachments.contains(attachment))
            draft.attachments.append(attachment);
    }
}

} // namespace orvanta
