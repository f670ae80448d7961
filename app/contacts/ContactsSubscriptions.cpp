/*
 * Narrows two broad action streams to plain callbacks. Each function follows a store, moves
 * delivery to the main scheduler, drops the actions its caller has no use for and calls back for
 * the rest. The returned Disposable belongs to the caller, who ends the subscription with it.
 */
#include "contacts/ContactsSubscriptions.h"

#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"
#include "Observables/Scheduler.h"

#include <QPointer>

namespace orvanta {

Disposable onContactGroupsChanged(ContactGroupStore &groups, QObject *owner, std::function<void()> changed)
{
    using Case = ContactGroupStore::StoreAction::Case;
    QPointer<QObject> alive(owner);
    return Observable<ContactGroupStore::StoreAction>(groups)
        .observeOn(Scheduler::main())
        .subscribeNext([alive, changed = std::move(changed)](const ContactGroupStore::StoreAction &action) {
            // Tested at delivery, not at subscription: the owner may be destroyed between the
            // store's report and its turn on the main thread.
            if (!alive)
                return;
            switch (action.kind()) {
            case Case::created:
            case Case::updated:
            case Case::deleted:
                changed();
                return;
            default:
                return;
            }
        });
}

Disposable onContactMenuItemSelected(
    StateStore &states, QObject *owner, std::function<void(const StateStoreAction::ContactMenuItemSelected &)> selected)
{
    QPointer<QObject> alive(owner);
    return Observable<StateStoreAction>(states)
        .observeOn(Scheduler::main())
        .subscribeNext([alive, selected = std::move(selected)](const StateStoreAction &action) {
            if (const auto *chosen = action.payload<StateStoreAction::ContactMenuItemSelected>(); alive && chosen)
                selected(*chosen);
        });
}

} // namespace orvanta
