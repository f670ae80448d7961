#pragma once

#include "Base/Sync/APIStore.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStoreAction.h"

#include <functional>
#include <memory>

namespace orvanta {

class HtmlDocument;

// What the template store works with. standard() gives the process-wide
// collaborators; tests build their own.
struct MessageTemplateStoreDependencies {
    // The store's own client (share), 35 s per request.
    std::shared_ptr<APIProtocol> api;
    Cache *cache = nullptr;
    // The engine of the team's shared templates; none: personal ones only.
    std::shared_ptr<APISync<MessageTemplate>> teamSync;
    // Removes the attachments a body no longer shows; its removals are
    // announced as updated templates.
    std::shared_ptr<AttachmentCommitStore> attachments;
    // Usage events.
    std::function<void(AnalyticsEvent)> track;

    static MessageTemplateStoreDependencies standard();
};

// The user's message templates, personal and the team's, kept in the local
// store in step with both template engines, saved and shared through the
// service.
//
// Events (APIStoreAction, on the thread of the change):
// | event                          | when                                                        |
// |--------------------------------|-------------------------------------------------------------|
// | created / updated              | an engine brought a template (updated: one was stored)      |
// | deleted                        | an engine's deletion, or the end of a full pass without it  |
// | updated                        | an attachment was removed from the template on the service  |
// | completed(saveStatus(saving))  | save(): on the caller's thread, before the service is asked |
// | completed(saveStatus(saved))   | the service returned the template, after its created/updated |
// | completed(saveStatus(error))   | the service step failed; "⚠️ " and the text to show         |
//
// A full pass removes nothing when it starts: at its end the templates of its
// scope it did not bring go (personal: no team; a team's pass: that team).
//
// Bodies from the service are hostile (a teammate's HTML loads into the
// editors): they pass the allow-list filter, which keeps only placeholders'
// own click handler, and placeholders get their attributes back. A body the
// filter and the placeholder step leave alone keeps its exact text.
class MessageTemplateStore : public APIStore<MessageTemplate, MessageTemplateStoreAction> {
public:
    using Dependencies = MessageTemplateStoreDependencies;

    // Made on first use over the shared engines; never released.
    static MessageTemplateStore &sharedInstance();

    // A store subscribed to the engine, the team engine and the attachment
    // removals.
    static std::shared_ptr<MessageTemplateStore> make(
        std::shared_ptr<APISync<MessageTemplate>> syncInstance, Dependencies dependencies);

    // Cleans the body (placeholders without click handlers, attachment
    // elements pointing at the cloud), publishes saving, then saves through
    // the engine: the template the service returns, cleaned as every body
    // from the service, or the failure. The clean-up shows in messageTemplate.
    Observable<MessageTemplate> save(MessageTemplate &messageTemplate);
    using APIStore::save;
    // A new personal template from the draft's subject and body (the
    // signature block left out); fails at once with edgeCase "no-content"
    // when the body holds no text.
    Observable<MessageTemplate> save(const Draft &draft);
    // Shares the template with the team; the service's answer, on the main
    // queue. Publishes and stores nothing.
    Observable<MessageTemplate> share(const MessageTemplate &messageTemplate, const QString &teamId);
    // Every stored template, most recently updated first.
    std::vector<MessageTemplate> fetchAll() const;
    // The cloud attachments whose card and the inline ones whose image the
    // document (the template's body) no longer holds: they leave the
    // template and are removed on the service (failures ignored).
    QList<Attachment> resolveDeletedAttachments(MessageTemplate &messageTemplate, const HtmlDocument &document);

    // The clean-up of a body from the service; whether the text changed.
    static bool cleanFromService(MessageTemplate &messageTemplate);

    MessageTemplateStore(std::shared_ptr<APISync<MessageTemplate>> syncInstance, Dependencies dependencies);

protected:
    void handleSave(const MessageTemplate &model) override;
    void handleSaveBatchNew(const QList<MessageTemplate> &models, bool skipDelete) override;
    Query fullSyncScope(const std::optional<QString> &team) const override;

private:
    void start();

    const Dependencies m_dependencies;
};

} // namespace orvanta
