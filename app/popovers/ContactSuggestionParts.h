#pragma once

#include "controls/FieldCommand.h"
#include "popovers/ContactsSuggestionViewController.h"

#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace orvanta {

class ContactStore;
class KitTokenField;
class PopoverWindowController;
class StateStore;
struct Contact;

// What every recipients field that suggests contacts under itself shares:
// the search, the list's rows and height, its keys and the tokens a chosen
// contact gives. Main thread only.
namespace contactsuggestions {

// The quiet time after the last completion request before the search.
constexpr double searchDebounceSeconds = 0.2;
// Typed tokens reach a field's list this much later, once the field holds them.
constexpr double appendDelaySeconds = 0.01;
constexpr int contactsShown = 5;
constexpr int rowHeight = 42;
constexpr int listMaxHeight = 210;
// The most members a group may add at once.
constexpr int largestGroup = 100;

// The editing keys of a field while its list shows.
using TextCommand = FieldCommand;

// The command of a key; none for a key the list leaves alone.
std::optional<TextCommand> textCommandOf(int key);

// A contact merged from an address alone carries the address as its name:
// that is no name, for the order and for the token.
bool hasOwnName(const Contact &contact);
SuggestedContact suggestionOf(const Contact &contact);
// The store's contacts for a text, named ones first, each part in the
// store's order.
std::vector<Contact> matchingContacts(ContactStore &store, const QString &text);

// A field's tokens, then the text being typed while there is one.
QStringList tokenList(const KitTokenField &field);

// A fresh suggestion list from the controller factory; none when none is
// registered.
ContactsSuggestionViewController *makeController();
// A popover over a fresh suggestion list telling the delegate; none when no
// list could be made.
PopoverWindowController *makePopover(ContactsSuggestionViewControllerDelegate *delegate, QWidget *parent);
// Searches each text once typing has paused for searchDebounceSeconds, while
// owner lives.
void searchOnPause(const CompositeDisposable &forever, const PublishSubject<QString> &texts, QObject *owner,
    std::function<void(const QString &)> search);
ContactsSuggestionViewController *controllerOf(const PopoverWindowController *popover);
// The popover shows a suggestion list and is not on its way out.
bool listVisible(const PopoverWindowController *popover);

// Gives the list the groups, then the first contactsShown contacts; returns
// the number of rows.
int fill(ContactsSuggestionViewController &controller, const QString &query, const std::vector<Contact> &contacts,
    const std::vector<ContactGroup> &groups);
// The list's height for its rows.
int listHeight(int rows);
// Moves the highlight to row alone and announces a contact row's address.
void highlight(ContactsSuggestionViewController &controller, int row, StateStore &states);

// "Full Name <address>", or the address alone without a name.
QString tokenOf(const SuggestedContact &contact);
// The tokens with the chosen one in place of those of the same address
// ("ann@x" leaves "joann@x" alone) and of the text being completed.
QStringList replacingAddress(
    const QStringList &tokens, const QString &address, const QString &substring, const QString &token);

// Tells the user a group is too large to add; true when it is.
bool refuseGroupOf(std::size_t members);

// A key while the list shows; true when it took the key. The field's text is
// what a deletion measures; owner is the view holding the popover, which a
// group's modal refusal may take away.
bool suggestionKey(PopoverWindowController &popover, TextCommand command, const KitTokenField *field,
    StateStore &states, QObject *owner);

} // namespace contactsuggestions

} // namespace orvanta
