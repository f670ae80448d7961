// The pane's keys and its commands on the keyboard bus.
#include "reading/ThreadDetailViewController.h"

#include "kit/Hotkey.h"
#include "popovers/ThreadActionButton.h"
#include "reading/MessageTableCellView.h"
#include "state/HotkeyStore.h"
#include "state/LibraryStores.h"

#include "Observables/Scheduler.h"

#include <QApplication>
#include <QKeyEvent>

namespace orvanta {

bool ThreadDetailViewController::keyDown(QKeyEvent *event)
{
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (hotkey && (*hotkey == Hotkey(Key::j) || *hotkey == Hotkey(Key::k))) {
        handKeyToThreadList(event);
        return true;
    }
    const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(*event);
    if (action && action->movesThread()) {
        handKeyToThreadList(event);
        return true;
    }
    // Up to the main window, which posts the key's command.
    event->ignore();
    return false;
}

void ThreadDetailViewController::handKeyToThreadList(QKeyEvent *event)
{
    event->accept();
    QWidget *table = threadListTable ? threadListTable() : nullptr;
    if (!table)
        return;
    // The event's own device: looking the keyboard up again costs a press.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
        event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()), event->device());
    QPointer<QWidget> alive(table);
    // The press came to the pane through the application's shortcuts and
    // filters; a second dispatch of the copy would only repeat them (a press
    // cost as much again). The table handles it itself, and a key it leaves
    // goes on up its parents as a dispatch would take it.
    const bool handled = static_cast<QObject *>(table)->event(&copy);
    if (alive && !(handled && copy.isAccepted()) && !alive->isWindow() && alive->parentWidget()) {
        copy.accept();
        QCoreApplication::sendEvent(alive->parentWidget(), &copy);
    }
    // The keys that follow go straight to the list.
    if (alive && !alive->hasFocus() && QApplication::activeWindow())
        alive->setFocus(Qt::OtherFocusReason);
}

void ThreadDetailViewController::subscribeHotkeyStore()
{
    forever.add(
        HotkeyStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const HotkeyStoreAction &action) {
            handleHotkeyStoreAction(action);
        }));
}

void ThreadDetailViewController::handleHotkeyStoreAction(const HotkeyStoreAction &action)
{
    using Kind = HotkeyStoreAction::Kind;
    switch (action.kind()) {
    case Kind::reply:
    case Kind::replyAll: {
        // Without a full last row (none, out of view, or the inline draft)
        // the reply logic gets an empty cell and decides itself.
        auto *last = dynamic_cast<MessageTableCellView *>(lastMessageCell());
        std::unique_ptr<MessageTableCellView> empty;
        if (!last) {
            empty = std::make_unique<MessageTableCellView>(
                m_stores.userStore(), m_stores.messageStore(), m_stores.contactStore());
            last = empty.get();
        }
        if (action.kind() == Kind::reply)
            messageTableCellViewReplyButtonPressed(last, nullptr);
        else
            messageTableCellViewReplyAllButtonPressed(last, nullptr);
        break;
    }
    case Kind::forward:
        if (auto *last = dynamic_cast<MessageTableCellView *>(lastMessageCell()))
            messageTableCellViewForwardButtonPressed(last, nullptr);
        break;
    case Kind::listPopover:
        showListsPopover();
        break;
    case Kind::readLaterPopover:
        showLaterPopover(LaterType::read(), readLaterButton());
        break;
    case Kind::unsubscribe:
        unsubscribeButtonPressed();
        break;
    case Kind::print:
        printThread();
        break;
    default:
        break;
    }
}

} // namespace orvanta
