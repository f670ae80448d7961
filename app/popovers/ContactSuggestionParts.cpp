/*
 * Serves recipients fields that own their text and popover: the functions here keep no state of
 * their own and act on what they are given. Typed text passes through searchOnPause to the
 * caller's search, matchingContacts orders what the store returns, and fill turns groups and
 * contacts into rows. While the list shows, textCommandOf translates a key and suggestionKey moves
 * the highlight, chooses a row or closes the popover. For a chosen contact, tokenOf and
 * replacingAddress work out the field's new tokens.
 */
#include "popovers/ContactSuggestionParts.h"

#include "controls/Alert.h"
#include "kit/ControllerFactory.h"
#include "kit/KitTableView.h"
#include "kit/KitTokenField.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "state/StateStore.h"

#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QPointer>

#include <algorithm>

namespace orvanta::contactsuggestions {

std::optional<TextCommand> textCommandOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TextCommand::insertNewline;
    case Qt::Key_Tab:
        return TextCommand::insertTab;
    case Qt::Key_Escape:
        return TextCommand::cancelOperation;
    case Qt::Key_Up:
        return TextCommand::moveUp;
    case Qt::Key_Down:
        return TextCommand::moveDown;
    case Qt::Key_Left:
        return TextCommand::moveLeft;
    case Qt::Key_Right:
        return TextCommand::moveRight;
    case Qt::Key_Backspace:
        return TextCommand::deleteBackward;
    default:
        return std::nullopt;
    }
}

bool hasOwnName(const Contact &contact)
{
    // Case is ignored, so the name "Ann@x" on the address "ann@x" counts as no name.
    return contact.fullName && !contact.fullName->isEmpty()
        && contact.fullName->compare(contact.email, Qt::CaseInsensitive) != 0;
}

SuggestedContact suggestionOf(const Contact &contact)
{
    SuggestedContact suggested(contact);
    if (!hasOwnName(contact))
        suggested.fullName.clear();
    return suggested;
}

std::vector<Contact> matchingContacts(ContactStore &store, const QString &text)
{
    std::vector<Contact> contacts = store.fetch(text, std::nullopt);
    // The order decides who is seen, since fill shows only the first five. Stability keeps the
    // store's order in each part: unnamed a, named B, unnamed c, named D become B, D, a, c.
    std::stable_partition(contacts.begin(), contacts.end(), hasOwnName);
    return contacts;
}

QStringList tokenList(const KitTokenField &field)
{
    QStringList list = field.tokens();
    if (!field.typedText().isEmpty())
        list.append(field.typedText());
    return list;
}

ContactsSuggestionViewController *makeController()
{
    if (!ControllerFactory::hasController(
            ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier()))
        return nullptr;
    ViewController *made = ControllerFactory::instantiateViewController(
        ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier());
    // The factory hands back the base type. If the object is of another kind the cast gives null,
    // and it is deleted here because nothing else holds it.
    auto *controller = dynamic_cast<ContactsSuggestionViewController *>(made);
    if (!controller)
        delete made;
    return controller;
}

PopoverWindowController *makePopover(ContactsSuggestionViewControllerDelegate *delegate, QWidget *parent)
{
    ContactsSuggestionViewController *controller = makeController();
    if (!controller)
        return nullptr;
    controller->setDelegate(delegate);
    return new PopoverWindowController(controller, true, 2.0, false, parent);
}

void searchOnPause(const CompositeDisposable &forever, const PublishSubject<QString> &texts, QObject *owner,
    std::function<void(const QString &)> search)
{
    // The subscription belongs to forever and may outlast owner, so the guarded pointer is tested
    // when a text arrives, not when subscribing. Typing "a" and then "an" within 0.2 seconds gives
    // one search, for "an".
    QPointer<QObject> self(owner);
    forever.add(texts.asObservable()
                    .debounce(durationFromSeconds(searchDebounceSeconds), Scheduler::main())
                    .observeOn(Scheduler::main())
                    .subscribe([self, search = std::move(search)](const QString &text) {
                        if (self)
                            search(text);
                    }));
}

ContactsSuggestionViewController *controllerOf(const PopoverWindowController *popover)
{
    // Null both without a popover and for one with other content, so callers need a single test.
    return popover ? dynamic_cast<ContactsSuggestionViewController *>(popover->contentViewController()) : nullptr;
}

bool listVisible(const PopoverWindowController *popover)
{
    ContactsSuggestionViewController *controller = controllerOf(popover);
    return controller && controller->tableView() && popover->window() && popover->window()->isVisible()
        && !popover->isClosing();
}

int fill(ContactsSuggestionViewController &controller, const QString &query, const std::vector<Contact> &contacts,
    const std::vector<ContactGroup> &groups)
{
    std::vector<ContactItem> items;
    // Only contacts are capped: 2 groups and 8 contacts give 2 + 5 = 7 rows.
    const std::size_t shown = std::min<std::size_t>(contacts.size(), contactsShown);
    items.reserve(groups.size() + shown);
    for (const ContactGroup &group : groups)
        items.push_back(ContactItem::groupItem(group));
    for (std::size_t i = 0; i < shown; ++i)
        items.push_back(ContactItem::contactItem(suggestionOf(contacts[i])));
    // Counted before the vector is moved into the controller, after which its size can no longer
    // be relied on.
    const int rows = int(items.size());
    controller.setQuery(query);
    controller.update(std::move(items));
    return rows;
}

int listHeight(int rows)
{
    // Multiplied in 64 bits so that a huge row count cannot overflow before the cap. Three rows
    // give 126; five or more give 210.
    return int(std::min<qint64>(listMaxHeight, qint64(rowHeight) * rows));
}

void highlight(ContactsSuggestionViewController &controller, int row, StateStore &states)
{
    KitTableView *table = controller.tableView();
    // Moving down in an empty list arrives here with row -1, from min(-1 + 1, 0 - 1).
    if (!table || row < 0)
        return;
    table->selectRowIndexes({ row }, false);
    table->scrollRowToVisible(row);
    // Moving up in an empty list passes row 0, which has no item to read.
    if (row < int(controller.items().size())) {
        if (const SuggestedContact *contact = controller.items()[std::size_t(row)].suggestedContact())
            states.emit(StateStoreAction::ContactEmailSelected { contact->email, false });
    }
}

QString tokenOf(const SuggestedContact &contact)
{
    return contact.fullName.isEmpty() ? contact.email
                                      : contact.fullName + QStringLiteral(" <") + contact.email + QLatin1Char('>');
}

QStringList replacingAddress(
    const QStringList &tokens, const QString &address, const QString &substring, const QString &token)
{
    QStringList kept;
    for (const QString &existing : tokens) {
        // Both tests compare whole strings. With address "ann@x" and substring "an", the tokens
        // "ann@x", "an", "bob@x" keep only "bob@x"; the new token then goes last, not where the
        // old one stood.
        if (extractEmailString(existing).trimmed() != address && existing != substring)
            kept.append(existing);
    }
    kept.append(token);
    return kept;
}

bool refuseGroupOf(std::size_t members)
{
    // 100 members pass and 101 are refused.
    if (members <= std::size_t(largestGroup))
        return false;
    Alert::show(QStringLiteral("You can't send to that many people at once!"),
        QStringLiteral("If you're sending to more than 100 people at once, try sending a Campaign instead!"),
        QStringLiteral("Ok"));
    return true;
}

bool suggestionKey(PopoverWindowController &popover, TextCommand command, const KitTokenField *field,
    StateStore &states, QObject *owner)
{
    ContactsSuggestionViewController *controller = controllerOf(&popover);
    KitTableView *table = controller ? controller->tableView() : nullptr;
    if (!table)
        return false;
    const int rows = table->numberOfRows();
    switch (command) {
    // Measured before the field deletes, hence a limit of 1 and not 0: a typed "a" closes the
    // list, "ab" leaves it open. Without a field the list stays.
    case TextCommand::deleteBackward:
        // The list goes with the last character; the deletion still happens.
        if (field && tokenList(*field).join(u',').size() <= 1)
            popover.close();
        return false;
    // Closes the list yet reports the key as not taken, so the caller can still act on Escape.
    case TextCommand::cancelOperation:
        popover.close();
        return false;
    case TextCommand::moveLeft:
    case TextCommand::moveRight:
        // Taken without doing anything, which keeps the keys from the field while the list shows.
        return true;
    case TextCommand::moveUp:
        // With no selection the row is -1, so Up gives max(0, -2) = 0 and Down also starts at row
        // 0. Neither wraps around at the ends.
        highlight(*controller, std::max(0, table->selectedRow() - 1), states);
        return true;
    case TextCommand::moveDown:
        highlight(*controller, std::min(table->selectedRow() + 1, rows - 1), states);
        return true;
    case TextCommand::insertNewline:
    case TextCommand::insertTab: {
        if (controller->items().empty())
            return false;
        const int row = table->selectedRow() >= 0 ? table->selectedRow() : 0;
        QPointer<QObject> self(owner);
        // Called for the choice it makes; its answer is not needed. The controller and table are
        // not used again afterwards.
        controller->shouldSelectRow(row);
        // A group's refusal is a modal alert: the owner may have gone.
        if (!self)
            return true;
        // The popover is held by owner, so it may be touched only once self is known to be alive.
        popover.close();
        // Tab moves the focus on after the choice.
        return command == TextCommand::insertNewline;
    }
    }
    return false;
}

} // namespace orvanta::contactsuggestions
