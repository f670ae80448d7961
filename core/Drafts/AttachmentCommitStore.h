#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Drafts/AttachmentCommitAction.h"
#include "Observables/Observable.h"
#include "Templates/MessageTemplate.h"

#include <memory>

namespace orvanta {

class Cache;

// The library's worker for the files of drafts and templates. For now the
// removal of a template's attachment; uploads and the queue of prepared
// commits come with the drafts.
class AttachmentCommitStore : public Store<AttachmentCommitAction>,
                              public std::enable_shared_from_this<AttachmentCommitStore> {
public:
    // Made on first use with a new API (35 s per request) and the shared
    // local store; never released.
    static AttachmentCommitStore &sharedInstance();

    // Owned by a shared_ptr: its streams hold it weakly.
    AttachmentCommitStore(std::shared_ptr<APIProtocol> api, Cache &cache);

    // DELETE of the attachment on the service (a 404 counts as done); then
    // every attachment of that id leaves the template, the template is
    // stored, templateAttachmentRemoved is published, and the stream yields
    // the template. Any other failure changes nothing and is the stream's.
    // Answers on the sync queue.
    Observable<MessageTemplate> removeAttachment(const Attachment &attachment, const MessageTemplate &fromTemplate);

private:
    const std::shared_ptr<APIProtocol> m_api;
    Cache &m_cache;
};

} // namespace orvanta
