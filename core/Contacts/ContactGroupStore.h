#pragma once

#include "Base/Sync/MultiStore.h"
#include "Contacts/ContactGroup.h"

#include <memory>

namespace orvanta {

class ContactDispatcher;

// The group store's own events: none; its stream carries created, updated,
// deleted and cleared only.
enum class ContactGroupAction {};

// The user's contact groups and those shared with the team: the service's
// collection v1/contactGroups through the base store. Besides its own writes,
// the history sync publishes here: created for each group a history record
// brings, deleted for each group the service deleted (a record holding only
// the id).
class ContactGroupStore : public MultiStore<ContactGroup, ContactGroupAction> {
public:
    // Over the shared local store and the shared contact bus; made on first
    // use, never released.
    static ContactGroupStore &instance();
    static std::shared_ptr<ContactGroupStore> create(Dependencies dependencies, ContactDispatcher &dispatcher);

    QString resourceName() const override { return QStringLiteral("contactGroups"); }
    ContactDispatcher &dispatcher() const { return m_dispatcher; }

    ContactGroupStore(Dependencies dependencies, ContactDispatcher &dispatcher);

private:
    ContactDispatcher &m_dispatcher;
};

} // namespace orvanta
