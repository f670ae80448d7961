#include "Contacts/ContactStore.h"

#include "Base/Store/Cache.h"

#include <algorithm>

namespace orvanta {

ContactStore::ContactStore(Cache &cache)
    : m_cache(cache)
{
}

Contact ContactStore::compute(const QString &email, const QList<Contact> &contacts) const
{
    const auto computed = std::find_if(
        contacts.begin(), contacts.end(), [](const Contact &c) { return c.type == ContactType::computed; });
    if (computed != contacts.end())
        return *computed;
    Contact result = Contact::withEmail(email);
    if (contacts.isEmpty()) {
        m_cache.save(result);
        return result;
    }
    QList<Contact> ordered = contacts;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Contact &a, const Contact &b) { return patchLevel(a.type).rawValue < patchLevel(b.type).rawValue; });
    for (const Contact &contact : ordered)
        result = patch(std::move(result), contact);
    return result;
}

Contact ContactStore::patch(Contact old, const Contact &next)
{
    old.id = next.id;
    if (next.team)
        old.team = next.team;
    const ContactPatchLevel current = old.patchLevel.isEmpty() ? patchLevel(old.type) : old.patchLevel;
    old.patchLevel = current.united(patchLevel(next.type));
    old.type = ContactType::computed;
    return old;
}

} // namespace orvanta
