/*
 * Stores the user's templates, saves and shares them through the service, and cleans their bodies
 * on the way in. Templates arriving from the sync engine pass through cleanFromService() before
 * the base class stores them, and the answer to a save takes the same step before it reaches the
 * subscriber. Saving reports its progress as store actions next to the returned observable: first
 * saving, then saved or error. Callbacks hold the store weakly, so a pending request does not keep
 * it alive. Instances have to come from make(), which also sets up the subscriptions.
 */
#include "Templates/Store/MessageTemplateStore.h"

#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/Zip.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/StringHelpers.h"

#include <QSet>

namespace orvanta {

namespace {

const QString warningPrefix = QStringLiteral("\u26A0\uFE0F ");

void logUnparsed(const QString &message, const MessageTemplate &messageTemplate)
{
    // The id only: a body is the user's mail.
    Logger::instance().log(
        LogLevel::Error, message, QJsonObject { { QStringLiteral("templateId"), messageTemplate.id } }, false);
}

// Elements sharing an id give one entry, which is enough for the membership tests in
// resolveDeletedAttachments().
QSet<QString> elementIds(const HtmlDocument &document)
{
    QSet<QString> ids;
    for (const HtmlNode &element : document.xpath(QStringLiteral("//*[@id]")))
        ids.insert(element.attribute(QStringLiteral("id")));
    return ids;
}

} // namespace

std::shared_ptr<MessageTemplateStore> MessageTemplateStore::make(
    std::shared_ptr<APISync<MessageTemplate>> syncInstance, Dependencies dependencies)
{
    std::shared_ptr<MessageTemplateStore> store
        = create<MessageTemplateStore>(std::move(syncInstance), std::move(dependencies));
    // Kept out of the constructor because start() calls weak_from_this(), which yields an empty
    // pointer until a shared_ptr owns the object.
    store->start();
    return store;
}

// The base class is initialised first and copies the API and the cache; only then are the
// dependencies moved into the member, so nothing is read after the move.
MessageTemplateStore::MessageTemplateStore(
    std::shared_ptr<APISync<MessageTemplate>> syncInstance, Dependencies dependencies)
    : APIStore(std::move(syncInstance),
        ModelStoreDependencies { .api = dependencies.api, .cache = dependencies.cache, .currentTeam = {} })
    , m_dependencies(std::move(dependencies))
{
}

void MessageTemplateStore::start()
{
    if (m_dependencies.teamSync)
        subscribeTeamSync(*m_dependencies.teamSync);
    // Both dependencies in this method are optional; without attachments no removal is relayed.
    // The subscription lives in the store's own forever(), so capturing a strong pointer would
    // make the store keep itself alive.
    if (m_dependencies.attachments) {
        const std::weak_ptr<APIStore> weak = weak_from_this();
        m_dependencies.attachments
            ->subscribeNext([weak](const AttachmentCommitAction &action) {
                const std::shared_ptr<APIStore> store = weak.lock();
                if (store && action.kind == AttachmentCommitAction::Case::templateAttachmentRemoved)
                    store->emit(StoreAction::updated(action.messageTemplate));
            })
            .addTo(forever());
    }
}

bool MessageTemplateStore::cleanFromService(MessageTemplate &messageTemplate)
{
    std::optional<HtmlDocument> document = HtmlDocument::parse(messageTemplate.body);
    if (!document) {
        logUnparsed(QStringLiteral("Failed to update placeholders using doc structure"), messageTemplate);
        return false;
    }
    const QString before = messageTemplate.body;
    // Sanitising comes first and the placeholders are completed afterwards on the same document,
    // so a body taken in the second step also contains the sanitiser's changes. A document left
    // without a body element gives an empty text here, not the unsanitised one.
    if (HtmlSanitizer::sanitize(*document, HtmlSanitizer::Options { .keepPlaceholderClicks = true })) {
        const HtmlNode body = document->body();
        messageTemplate.body = body.isNull() ? QString() : body.innerHtml();
    }
    messageTemplate.updateTemplatePlaceholders(*document, true);
    return messageTemplate.body != before;
}

void MessageTemplateStore::handleSave(const MessageTemplate &model)
{
    // The model is const, so a copy is cleaned and the caller's object stays as it was.
    MessageTemplate cleaned = model;
    cleanFromService(cleaned);
    APIStore::handleSave(cleaned);
}

void MessageTemplateStore::handleSaveBatchNew(const QList<MessageTemplate> &models, bool skipDelete)
{
    Q_UNUSED(skipDelete);
    QList<MessageTemplate> cleaned = models;
    for (MessageTemplate &model : cleaned)
        cleanFromService(model);
    // Every page replaces the stored copies, whatever the engine asked.
    APIStore::handleSaveBatchNew(cleaned, false);
}

Query MessageTemplateStore::fullSyncScope(const std::optional<QString> &team) const
{
    // Personal templates are those without a teamId, so they need a NULL test of their own. With a
    // team, the id is passed as an argument and is not pasted into the predicate's text.
    if (!team)
        return Query { .entity = MessageTemplate::entityName(), .predicate = Predicate::format("teamId == NULL") };
    return Query { .entity = MessageTemplate::entityName(),
        .predicate = Predicate::format(QStringLiteral("teamId == %@"), { *team }) };
}

Observable<MessageTemplate> MessageTemplateStore::save(MessageTemplate &messageTemplate)
{
    // Tracked before the request, whatever its outcome. An empty id is the test, so a template
    // with isNew set and an id already given is not counted as created.
    if (messageTemplate.id.isEmpty() && m_dependencies.track)
        m_dependencies.track(AnalyticsEvent::TemplateCreated);
    if (std::optional<HtmlDocument> document = HtmlDocument::parse(messageTemplate.body)) {
        messageTemplate.updateTemplatePlaceholders(*document, false);
        const bool linked = std::any_of(messageTemplate.attachments.cbegin(), messageTemplate.attachments.cend(),
            [](const Attachment &attachment) { return attachment.inline_ || attachment.cloud; });
        // One inline or cloud attachment is enough to start the step, which then looks at the
        // elements of all the template's attachments.
        if (linked)
            messageTemplate.updateTemplateAttachments(*document);
    } else {
        logUnparsed(QStringLiteral("Failed to sanitize template using doc structure"), messageTemplate);
    }
    // A snapshot taken after the body was updated: the request and the status actions all use it,
    // so later changes to the caller's object do not reach them. The caller's object is not
    // updated with the answer either; the saved template comes only through the observable.
    const MessageTemplate handedIn = messageTemplate;
    emit(StoreAction::completed(MessageTemplateStoreAction::saveStatus(handedIn, TemplateSaveStatus::saving())));

    const std::weak_ptr<APIStore> weak = weak_from_this();
    // The error handler announces the failure and then passes the same error on, so the subscriber
    // sees it too. Standing before map, it handles failures of the engine's save, and the mapping
    // runs for successful answers only.
    return syncInstance()
        ->save(handedIn)
        .catch_([weak, handedIn](const Error &error) {
            const APIError *cause = error.as<APIError>();
            const QString message = cause ? warningPrefix + cause->displayMessage()
                                          : warningPrefix + QStringLiteral("Error saving. Please try again.");
            if (const std::shared_ptr<APIStore> store = weak.lock())
                store->emit(StoreAction::completed(
                    MessageTemplateStoreAction::saveStatus(handedIn, TemplateSaveStatus::error(message))));
            return ImmediateErrorObservable<MessageTemplate>(error);
        })
        .map([weak](const MessageTemplate &returned) {
            // As the store keeps it: the placeholders have their handlers again.
            MessageTemplate saved = returned;
            cleanFromService(saved);
            if (const std::shared_ptr<APIStore> store = weak.lock())
                store->emit(
                    StoreAction::completed(MessageTemplateStoreAction::saveStatus(saved, TemplateSaveStatus::saved())));
            return saved;
        });
}

Observable<MessageTemplate> MessageTemplateStore::save(const Draft &draft)
{
    // The name doubles as the keyword. A draft with an empty subject becomes a template named "(No
    // Subject)" with that keyword, while its own subject stays empty.
    const QString name = draft.subject.isEmpty() ? QStringLiteral("(No Subject)") : draft.subject;
    QString body = draft.body;
    if (std::optional<HtmlDocument> document = HtmlDocument::parse(draft.body)) {
        const QList<HtmlNode> signatures = document->select(QStringLiteral("#osignature"));
        // Only the first match is removed, and only when it has a parent to be removed from.
        if (!signatures.isEmpty() && !signatures.first().parent().isNull()) {
            HtmlNode signature = signatures.first();
            signature.removeFromParent();
        }
        const HtmlNode element = document->body();
        body = element.isNull() ? QString() : element.innerHtml();
    }
    // Tags are stripped before entities are decoded. The other way round, a body of "&lt;b&gt;"
    // would turn into a tag, be stripped and look empty although it shows text. A refused draft
    // ends here, before any tracking or status action.
    if (trim(stringByDecodingHTMLEntities(stripHTML(body))).isEmpty())
        return ImmediateErrorObservable<MessageTemplate>(APIError::edgeCase(QStringLiteral("no-content")));
    MessageTemplate made(name, name, body, draft.subject, std::nullopt);
    // The local is passed by reference, but save() copies it before building the observable, so
    // the result may outlive this call.
    return save(made);
}

Observable<MessageTemplate> MessageTemplateStore::share(const MessageTemplate &messageTemplate, const QString &teamId)
{
    if (m_dependencies.track)
        m_dependencies.track(AnalyticsEvent::TemplateShared);
    const QString url
        = QStringLiteral("v1/templates/") + API::pathSegment(messageTemplate.id) + QStringLiteral("/share");
    return m_dependencies.api->requestObject<MessageTemplate>(
        HTTPMethod::post, url, QJsonObject { { QStringLiteral("team"), teamId } }, Scheduler::main());
}

std::vector<MessageTemplate> MessageTemplateStore::fetchAll() const
{
    // No predicate, so personal and team templates come together, the latest change first.
    return cache().fetchAll<MessageTemplate>(Query {
        .entity = MessageTemplate::entityName(), .sort = QuerySort::descending(QStringLiteral("updatedDate")) });
}

QList<Attachment> MessageTemplateStore::resolveDeletedAttachments(
    MessageTemplate &messageTemplate, const HtmlDocument &document)
{
    QList<Attachment> deleted;
    if (messageTemplate.attachments.isEmpty())
        return deleted;
    // Ids compared as text: an attachment id is the service's, never a selector.
    const QSet<QString> ids = elementIds(document);
    // One pass per kind, chosen by a pointer to the flag. A cloud attachment "a1" stays if the
    // document has an element with id "data-ov-attachment-id-a1" and is removed otherwise. An
    // attachment with neither flag is never removed.
    const auto pass = [&](bool Attachment::*kind, const QString &prefix) {
        // The loop runs over a copy because the template's own list shrinks inside it. The second
        // pass copies the shortened list, so what the first one removed is not reported twice.
        const QList<Attachment> current = messageTemplate.attachments;
        for (const Attachment &attachment : current) {
            if (!(attachment.*kind) || ids.contains(prefix + attachment.id))
                continue;
            deleted.append(attachment);
            messageTemplate.attachments.removeIf([&](const Attachment &kept) { return kept.id == attachment.id; });
        }
    };
    pass(&Attachment::cloud, QStringLiteral("data-ov-attachment-id-"));
    pass(&Attachment::inline_, QStringLiteral("ov-inline-id-"));
    // Every removal stores the template without all of them, whichever ends last.
    std::vector<Observable<MessageTemplate>> removals;
    for (const Attachment &attachment : deleted) {
        if (m_dependencies.attachments)
            removals.push_back(m_dependencies.attachments->removeAttachment(attachment, messageTemplate));
    }
    // The removals run in the background until the store goes, and their errors are ignored here.
    // The returned list therefore tells what left the template, not what the service has
    // confirmed.
    if (!removals.empty())
        zip(std::move(removals))
            .subscribe([](const std::vector<MessageTemplate> &) {}, [](const Error &) {})
            .addTo(forever());
    return deleted;
}

} // namespace orvanta
