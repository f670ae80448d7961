#pragma once

#include "Base/Sync/InitialAPISync.h"
#include "Contacts/Contact.h"

#include <vector>

namespace orvanta {

class ContactStore;

// The initial full sync of contacts (v2/contacts), on the Contact queue.
// Every contact of a page becomes of kind contactType() with that kind's
// level; the stored records of that kind and the computed records of the
// page's addresses are replaced by the page, and each address's computed
// contact is built afresh from all its records, stored and announced as
// updated on the contact store.
class InitialContactSync : public InitialAPISync<Contact> {
public:
    using InitialAPISync::InitialAPISync;

    Queue syncQueue() const override { return Queue::Contact; }
    QString resourceName() const override { return QStringLiteral("contacts"); }
    // Version 2 unless another is given.
    QString url(const std::optional<QString> &id = std::nullopt, const std::optional<QString> &action = std::nullopt,
        std::optional<int> version = std::nullopt) const override;

    virtual ContactType contactType() const { return ContactType::personal; }

protected:
    void handleSave(const QList<Contact> &models) override;

private:
    // Replaces the records and gives the addresses' new computed contacts.
    void rebuild(const std::vector<Contact> &page, const QStringList &emails, ContactStore &store,
        std::vector<Contact> &computed);
};

} // namespace orvanta
