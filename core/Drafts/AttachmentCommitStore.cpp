#include "Drafts/AttachmentCommitStore.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"

namespace orvanta {

AttachmentCommitStore::AttachmentCommitStore(std::shared_ptr<APIProtocol> api, Cache &cache)
    : m_api(std::move(api))
    , m_cache(cache)
{
}

Observable<MessageTemplate> AttachmentCommitStore::removeAttachment(
    const Attachment &attachment, const MessageTemplate &fromTemplate)
{
    const QString url = QStringLiteral("v1/templates/") + API::pathSegment(fromTemplate.id)
        + QStringLiteral("/attachments/") + API::pathSegment(attachment.id);
    const std::weak_ptr<AttachmentCommitStore> weak = weak_from_this();
    const auto removed = [weak, attachment, fromTemplate](const Empty &) {
        MessageTemplate changed = fromTemplate;
        changed.attachments.removeIf([&](const Attachment &kept) { return kept.id == attachment.id; });
        const std::shared_ptr<AttachmentCommitStore> store = weak.lock();
        if (!store)
            return Observable<MessageTemplate>(SingleEmitObservable(changed));
        store->m_cache.save(changed);
        store->emit(AttachmentCommitAction::templateAttachmentRemoved(attachment, changed));
        return Observable<MessageTemplate>(SingleEmitObservable(changed));
    };
    return m_api->requestEmpty(HTTPMethod::delete_, url, std::nullopt, Scheduler::serial(Queue::Sync))
        .catch_([](const Error &error) {
            const APIError *cause = error.as<APIError>();
            if (cause && cause->kind() == APIError::Case::notFound)
                return Observable<Empty>(SingleEmitObservable(Empty()));
            return Observable<Empty>(ImmediateErrorObservable<Empty>(error));
        })
        .flatMap(removed);
}

} // namespace orvanta
