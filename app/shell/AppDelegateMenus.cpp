// The application menu's commands. Most only emit on one of the two buses, so
// a menu item and its keyboard shortcut reach the same screen code.
#include "shell/AppDelegate.h"

#include "controls/Alert.h"
#include "shell/HotkeyStore.h"
#include "shell/StateStore.h"

namespace orvanta {

void AppDelegate::printMenuItemWasSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::print);
}

void AppDelegate::sendDraftHotkeySelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::send);
}

void AppDelegate::discardDraftHotkeySelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::discard);
}

void AppDelegate::selectNextTabMenuItemSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::selectTabBelow);
}

void AppDelegate::selectPreviousTabMenuItemSelected()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::selectTabAbove);
}

void AppDelegate::preferencesMenuItemWasSelected()
{
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
}

void AppDelegate::hotkeysReferenceMenuItemWasSelected()
{
    Alert::show(
        QStringLiteral("Keyboard Shortcuts"), HotkeyStore::sharedInstance().shortcutsGuide(), QStringLiteral("OK"));
}

} // namespace orvanta
