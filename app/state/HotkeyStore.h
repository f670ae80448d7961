#pragma once

#include "Base/Runtime/Store.h"
#include "state/HotkeyStoreAction.h"

#include <QString>

namespace orvanta {

// The bus of keyboard commands. A view turns a key-down event it does not
// handle itself into a command (HotkeyStoreAction::fromEvent) and emits it
// here; the screens that can carry the command out subscribe.
//
// emit() never delivers at once: each command reaches the subscribers of the
// moment of delivery on a later turn of the main thread, in the order
// emitted, whichever thread emitted it. Nothing is replayed. Use the bus as a
// HotkeyStore: Publisher::emit is not virtual.
class HotkeyStore : public Store<HotkeyStoreAction> {
public:
    static HotkeyStore &sharedInstance();

    void emit(const HotkeyStoreAction &action);

    // The keyboard shortcuts guide of the user's current scheme.
    QString shortcutsGuide() const;
    QString standardShortcutsGuide() const;
    QString gmailShortcutsGuide() const;

private:
    HotkeyStore() = default;
};

} // namespace orvanta
