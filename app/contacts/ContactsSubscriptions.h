#pragma once

#include "state/StateStoreAction.h"

#include "Observables/Disposable.h"

#include <functional>

class QObject;

namespace orvanta {

class ContactGroupStore;
class StateStore;

// The store and bus reports the contacts screen and its menu both follow,
// delivered on the main thread while owner lives.

// Each group the store creates, updates or deletes.
Disposable onContactGroupsChanged(ContactGroupStore &groups, QObject *owner, std::function<void()> changed);
// Each contacts menu item chosen on the state bus.
Disposable onContactMenuItemSelected(StateStore &states, QObject *owner,
    std::function<void(const StateStoreAction::ContactMenuItemSelected &)> selected);

} // namespace orvanta
