// Members of ThreadStore, defined here because the contacts sit above the
// threads.
#include "Mail/Stores/ThreadStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/Contact.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/APIQueryStore.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

namespace {

// A stored e-mail may be "Name <address>": the threads hold the address, in
// whatever case, so both the first page and the files look for the bare one.
Predicate exchangedWith(const Contact &contact)
{
    return Predicate::format(
        QStringLiteral("participantsString CONTAINS[cd] %@"), { extractEmailString(contact.email, true) });
}

QuerySort newestFirst()
{
    return QuerySort::descending(QStringLiteral("internalDate"));
}

} // namespace

Observable<std::vector<Thread>> ThreadStore::fetch(const Contact &contact, bool nextPage)
{
    if (nextPage) {
        std::optional<QString> from;
        if (const std::optional<APIQuery> record = queries().fetch(queryId(contact.email)); record && record->from)
            from = toISO8601String(*record->from);
        return get(contact.email, from, FetchLimit);
    }
    const Query query { .entity = Thread::entityName(),
        .predicate = Predicate::andPredicate(
            { exchangedWith(contact), Predicate::format(QStringLiteral("box != %@"), { QStringLiteral("spam") }) }),
        .sort = newestFirst() };
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    background([weak, query] {
        if (const std::shared_ptr<ThreadStore> store = weak.lock())
            store->emit(StoreAction::batch(store->cache().fetchAll<Thread>(query)));
    });
    return SingleEmitObservable(std::vector<Thread> {});
}

std::vector<Attachment> ThreadStore::fetchAttachments(const Contact &contact) const
{
    const std::vector<Thread> threads = cache().fetchAll<Thread>(
        Query { .entity = Thread::entityName(), .predicate = exchangedWith(contact), .sort = newestFirst() });
    std::vector<Attachment> attachments;
    for (const Thread &thread : threads) {
        for (const Thread::Message &message : thread.messages) {
            for (const Thread::MessageAttachment &summary : message.attachments) {
                const std::shared_ptr<Attachment> attachment
                    = summary.attachment(thread.id, message.id, thread.accountId);
                // Calendar invitations are shown as events, not as files.
                if (attachment->name.isEmpty() || attachment->name.endsWith(QLatin1StringView(".ics")))
                    continue;
                attachments.push_back(*attachment);
            }
        }
    }
    // A summary knows no local file: a message read already gave each of its
    // files a name of its own, which its stored record keeps.
    QVariantList messageIds;
    for (const Attachment &attachment : attachments) {
        if (!messageIds.contains(*attachment.messageId))
            messageIds.append(*attachment.messageId);
    }
    if (messageIds.isEmpty())
        return attachments;
    QHash<std::pair<QString, QString>, QString> localFiles;
    for (const Message &message : cache().fetchAll<Message>(
             Query { .entity = Message::entityName(),
                     .predicate = Predicate::format(QStringLiteral("id IN %@"), { QVariant(messageIds) }) })) {
        for (const std::shared_ptr<Attachment> &stored : message.attachments) {
            if (stored && stored->localFile)
                localFiles.insert({ message.id, stored->id }, *stored->localFile);
        }
    }
    for (Attachment &attachment : attachments) {
        const auto found = localFiles.constFind({ *attachment.messageId, attachment.id });
        if (found != localFiles.cend())
            attachment.localFile = *found;
    }
    return attachments;
}

} // namespace orvanta
