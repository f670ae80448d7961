// How an Office 365 batch answer joins the batch's threads.
#include "Mail/Providers/Office365Provider.h"

#include "Base/Store/Cache.h"
#include "Mail/Records/Office365Header.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/Logger.h"

#include <QHash>
#include <QSet>

namespace orvanta {

namespace {

QString textOr(const QJsonObject &object, const char16_t *key)
{
    return jsonString(object, QStringView(key)).value_or(QString());
}

} // namespace

void Office365Provider::resolve(const QList<QJsonObject> &objects, const std::vector<Thread> &threads, bool answerWhole)
{
    const QString value = QStringLiteral("value");
    const QString conversation = rawValue(Office365Header::ConversationId);
    // Thread id to the answer that matched it; a later answer replaces one.
    QHash<QString, QJsonObject> matches;
    QStringList order;
    for (const QJsonObject &object : objects) {
        const std::optional<QList<QJsonObject>> resources = jsonObjectArray(object, value);
        if (resources && !resources->isEmpty()) {
            if (const std::optional<QString> id = jsonString(resources->first(), conversation)) {
                const auto thread = std::find_if(threads.begin(), threads.end(),
                    [&](const Thread &candidate) { return candidate.apiId && *candidate.apiId == *id; });
                if (thread != threads.end()) {
                    if (!matches.contains(thread->id))
                        order.append(thread->id);
                    matches.insert(thread->id, object);
                }
            }
        }
        if (const std::optional<QJsonObject> error = jsonObject(object, u"error")) {
            Logger::instance().log(LogLevel::Error,
                QStringLiteral("Failed to retrieve API provider response for thread"),
                QJsonObject { { QStringLiteral("type"), providerName() }, { QStringLiteral("account"), accountId() },
                    { QStringLiteral("code"), textOr(*error, u"code") },
                    { QStringLiteral("error"), textOr(*error, u"message") } });
        }
    }

    QSet<QString> matched;
    {
        // Joined and written in one hold: nothing written between is lost.
        const std::unique_lock lock = writeLock(threadStore());
        Resolution all;
        for (const QString &id : order) {
            const auto thread = std::find_if(
                threads.begin(), threads.end(), [&](const Thread &candidate) { return candidate.id == id; });
            matched.insert(id);
            Resolution one = resolve(*thread, matches.value(id));
            all.threads.insert(all.threads.end(), one.threads.begin(), one.threads.end());
            all.messages.append(one.messages);
        }
        batchSave(all);
    }

    const std::shared_ptr<ThreadStore> store = threadStore();
    for (const Thread &thread : threads) {
        if (matched.contains(thread.id))
            continue;
        // Not heard about because the answer broke off: asked again later.
        if (!answerWhole && thread.apiId) {
            if (store)
                store->removeOngoingFetch(thread.id);
            continue;
        }
        MessageStore::instance().repair(thread.id);
        const std::unique_lock lock = writeLock(store);
        cache().delete_(Query {
            .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), thread.id } } });
    }
}

MailProvider::Resolution Office365Provider::resolve(const Thread &thread, const QJsonObject &office365Response)
{
    const std::optional<QList<QJsonObject>> resources = jsonObjectArray(office365Response, u"value");
    if (!resources)
        return {};
    const QString idKey = rawValue(Office365Header::Id);
    QList<Message> messages;
    for (const QJsonObject &resource : *resources) {
        const std::optional<QString> id = jsonString(resource, idKey);
        if (!id)
            continue;
        const auto meta = std::find_if(thread.messages.begin(), thread.messages.end(),
            [&](const ThreadMessage &summary) { return summary.id == *id; });
        if (meta == thread.messages.end())
            continue;
        messages.append(Message::fromOffice365Response(resource, *meta));
    }
    return resolve(thread, messages);
}

} // namespace orvanta
