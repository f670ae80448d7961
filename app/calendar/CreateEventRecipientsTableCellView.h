#pragma once

#include "kit/KitTableView.h"
#include "kit/KitTokenField.h"
#include "popovers/ContactSuggestionParts.h"
#include "popovers/ContactsSuggestionViewController.h"

#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

class ContactGroupStore;
class StateStore;
class ContactStore;
class CreateEventTableCellViewDelegate;
class PopoverWindowController;
class TokenField;
struct Contact;

// The event form's recipients row: an editable token field, one token per
// recipient. Text ended by "," or Return becomes a token, Backspace deletes
// one; every change of the tokens is reported to the form, the row's height
// (the field's height for its tokens plus padding()) first, then the list,
// which is always the field's tokens. configure() shows the list at once and
// reports it 0.1 s later on the time source.
//
// While the user types, a pause of searchDebounceSeconds searches the
// contact and group stores and lists the matching groups, then the first
// contactsuggestions::contactsShown contacts (named ones first) under the field; the
// arrows move the highlight, Return or Tab chooses it. A chosen contact
// becomes "Full Name <address>" (the address alone without a name) in place
// of the typed text and of a token of the same address; a chosen group adds
// each of its members so, none when it has more than
// contactsuggestions::largestGroup. Main thread only.
class CreateEventRecipientsTableCellView : public KitCellView,
                                           public KitTokenFieldDelegate,
                                           public ContactsSuggestionViewControllerDelegate {
public:
    static constexpr double searchDebounceSeconds = contactsuggestions::searchDebounceSeconds;
    static constexpr double appendDelaySeconds = contactsuggestions::appendDelaySeconds;
    static constexpr int suggestionRowHeight = contactsuggestions::rowHeight;
    static constexpr int suggestionListMaxHeight = contactsuggestions::listMaxHeight;

    CreateEventRecipientsTableCellView(ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states, QWidget *parent = nullptr);
    ~CreateEventRecipientsTableCellView() override;

    void configure(const QStringList &recipients, CreateEventTableCellViewDelegate *delegate);

    TokenField *tokenField() const { return m_tokenField; }
    const QStringList &recipients() const { return m_recipients; }
    double padding() const { return m_padding; }
    // The suggestion list's pop-over; none when no list could be made.
    PopoverWindowController *popover() const { return m_popover; }
    ContactsSuggestionViewController *suggestionController() const;
    const PublishSubject<QString> &searchStream() const { return m_searchStream; }
    const QString &substring() const { return m_substring; }

    // The contact in place of the text being typed and of the tokens of its
    // address; returns its token (none for a contact without an address).
    QStringList addSuggestedContact(const SuggestedContact &contact);
    // The contact search for one text: named contacts first, then the list.
    void searchContacts(const QString &text);
    void showSuggestions(
        const QString &query, const std::vector<Contact> &contacts, const std::vector<ContactGroup> &groups);

    // KitTokenFieldDelegate
    QStringList shouldAddObjects(KitTokenField &field, const QStringList &objects, int index) override;
    QStringList completionsForSubstring(KitTokenField &field, const QString &substring, int tokenIndex) override;
    void textDidChange(KitTokenField &field) override;
    bool doCommand(KitTokenField &field, int key) override;

    // ContactsSuggestionViewControllerDelegate
    void suggestedContactSelected(const SuggestedContact &contact) override;
    void contactGroupSelected(const ContactGroup &group) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void awakeFromNib();
    void setRecipients(QStringList recipients);

    ContactStore &m_contactStore;
    ContactGroupStore &m_contactGroupStore;
    StateStore &m_states;
    QStringList m_recipients;
    CreateEventTableCellViewDelegate *m_delegate = nullptr;
    double m_padding = 13.0;
    PopoverWindowController *m_popover = nullptr;
    PublishSubject<QString> m_searchStream;
    QString m_substring;
    CompositeDisposable m_forever;
    // Which configure the delayed report belongs to.
    quint64 m_configured = 0;
    TokenField *m_tokenField = nullptr;
};

} // namespace orvanta
