#include "Contacts/InitialContactSync.h"

#include "Base/Store/Predicate.h"
#include "Contacts/ContactStore.h"

#include <QHash>

namespace orvanta {

QString InitialContactSync::url(
    const std::optional<QString> &id, const std::optional<QString> &action, std::optional<int> version) const
{
    return InitialAPISync::url(id, action, version.value_or(2));
}

void InitialContactSync::handleSave(const QList<Contact> &models)
{
    const ContactType type = contactType();
    std::vector<Contact> page(models.begin(), models.end());
    QStringList emails;
    for (Contact &contact : page) {
        contact.type = type;
        contact.patchLevel = patchLevel(type);
        emails << contact.email;
    }
    ContactStore &store = ContactStore::instance();
    std::vector<Contact> computed;
    {
        // No computed contact of these addresses may be stored between the
        // deletion and the rebuild, or the rebuild would keep it as it is.
        const std::lock_guard lock(ContactStore::computeMutex());
        rebuild(page, emails, store, computed);
    }
    for (const Contact &contact : computed)
        store.emit(APIStoreAction<Contact, ContactStoreAction>::updated(contact));
}

void InitialContactSync::rebuild(
    const std::vector<Contact> &page, const QStringList &emails, ContactStore &store, std::vector<Contact> &computed)
{
    const ContactType type = contactType();
    const Predicate addresses = Predicate::format(QStringLiteral("email IN %@"), { emails });
    const Predicate kinds = Predicate::format(
        QStringLiteral("type IN %@"), { QStringList { rawValue(type), rawValue(ContactType::computed) } });
    // The page replaces every record of its kind at these addresses, whatever
    // its id or team, and the computed records, which are rebuilt below.
    cache().delete_(
        Query { .entity = Contact::entityName(), .predicate = Predicate::andPredicate({ kinds, addresses }) });
    cache().saveBatch(page, false);

    QStringList order;
    QHash<QString, QList<Contact>> byEmail;
    for (const Contact &contact :
        cache().fetchAll<Contact>(Query { .entity = Contact::entityName(), .predicate = addresses })) {
        if (!byEmail.contains(contact.email))
            order << contact.email;
        byEmail[contact.email].append(contact);
    }
    computed.reserve(size_t(order.size()));
    for (const QString &email : order)
        computed.push_back(store.compute(email, byEmail.value(email)));
    cache().saveBatch(computed, false);
}

} // namespace orvanta
