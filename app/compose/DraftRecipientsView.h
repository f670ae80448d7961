#pragma once

#include "controls/SplitView.h"
#include "controls/TokenField.h"
#include "kit/KitTokenField.h"
#include "popovers/ContactSuggestionParts.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"

#include "Base/Dispatch/CancelHandle.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace orvanta {

class Button;
class ContactGroupStore;
class ContactStore;
class DesignableView;
class ElidedLabel;
class PopoverWindowController;
class StateStore;
class UserStore;
struct Contact;
struct Draft;

namespace kit {
class LayoutConstant;
}

// What the recipients header tells the composer that owns it.
class DraftRecipientsViewDelegate {
public:
    virtual ~DraftRecipientsViewDelegate() = default;
    // The sender address was set (also to the same address again).
    virtual void fromEmailSelected(const QString &email) = 0;
    // A recipient list or the subject changed by the user's hand.
    virtual void recipientsOrSubjectChanged() = 0;
};

// The header above the composer's editor: a summary row standing in for the
// others while folded, then the From, To, Cc, Bcc and Subject rows, stacked
// as the panes of a vertical split view whose dividers cannot be moved.
//
// Each row has a fixed height (its height constraint); a recipient row holds
// its token field with fixed margins above and below, so a row's height is
// the field's height for all its tokens plus the To row's margin. Rows are
// measured when a recipient list is assigned (an equal one too) and, for the
// rows shown, once a resize has paused for liveResizeSeconds. The header's
// own height is the sum of the rows shown.
//
// While the header shows, its window's key presses with Ctrl pass it before
// any other view: Ctrl+Shift+O asks for the templates on the keyboard bus and
// the user's Cc and Bcc shortcuts open those rows.
//
// Names and addresses from mail are shown as plain text only. Main thread.
class DraftRecipientsView : public SplitView,
                            private SplitViewDelegate,
                            public KitTokenFieldDelegate,
                            public PopoverTableViewControllerDelegate,
                            public ContactsSuggestionViewControllerDelegate {
    Q_OBJECT

public:
    // The commands of a field's editing keys.
    using TextCommand = contactsuggestions::TextCommand;

    static constexpr double liveResizeSeconds = 0.2;
    static constexpr double revealButtonWidth = 30;
    static constexpr double searchDebounceSeconds = contactsuggestions::searchDebounceSeconds;
    static constexpr double appendDelaySeconds = contactsuggestions::appendDelaySeconds;
    static constexpr int suggestionRowHeight = contactsuggestions::rowHeight;
    static constexpr int suggestionListMaxHeight = contactsuggestions::listMaxHeight;

    // A header laid out and set up (the signed-in user's default sender),
    // over the user (the senders), contact and group stores (the suggestions)
    // and the state bus it tells of chosen addresses and keys.
    static DraftRecipientsView *create(UserStore &userStore, ContactStore &contactStore,
        ContactGroupStore &contactGroupStore, StateStore &states, QWidget *parent = nullptr);
    ~DraftRecipientsView() override;

    bool expanded() const { return m_expanded; }
    const QStringList &toRecipients() const { return m_toRecipients; }
    void setToRecipients(const QStringList &recipients);
    const QStringList &ccRecipients() const { return m_ccRecipients; }
    void setCcRecipients(const QStringList &recipients);
    const QStringList &bccRecipients() const { return m_bccRecipients; }
    void setBccRecipients(const QStringList &recipients);
    DraftRecipientsViewDelegate *recipientsViewDelegate() const { return m_delegate; }
    void setRecipientsViewDelegate(DraftRecipientsViewDelegate *delegate) { m_delegate = delegate; }
    // The one popover of the header (the From list, the suggestions); none
    // when no suggestion list could be made.
    PopoverWindowController *popover() const { return m_popover; }
    // Texts typed in the recipient fields on their way to the contact search.
    const PublishSubject<QString> &searchStream() const { return m_searchStream; }
    TokenField *activeTokenField() const { return m_activeTokenField; }
    const QString &substring() const { return m_substring; }
    // The To row's height less its field's.
    double tokenFieldMargin() const;
    // For a reply or forward, the id of its sending account (an alias's
    // owner); none for a new message.
    const std::optional<QString> &draftAccountId() const { return m_draftAccountId; }
    // The addresses of the signed-in user's accounts, then of the aliases.
    QStringList fromEmails() const;
    const QString &selectedFromEmail() const { return m_selectedFromEmail; }
    // Shows the address on the From button and tells the delegate.
    void setSelectedFromEmail(const QString &email);

    DesignableView *summaryPane() const { return m_summaryPane; }
    ElidedLabel *summaryLabel() const { return m_summaryLabel; }
    QPushButton *summaryButton() const { return m_summaryButton; }
    DesignableView *toPane() const { return m_toPane; }
    TokenField *toTokenField() const { return m_toTokenField; }
    Button *ccButton() const { return m_ccButton; }
    kit::LayoutConstant *ccButtonWidthConstraint() const { return m_ccButtonWidth; }
    Button *bccButton() const { return m_bccButton; }
    kit::LayoutConstant *bccButtonWidthConstraint() const { return m_bccButtonWidth; }
    kit::LayoutConstant *toPaneHeightConstraint() const { return m_toPaneHeight; }
    DesignableView *ccPane() const { return m_ccPane; }
    TokenField *ccTokenField() const { return m_ccTokenField; }
    kit::LayoutConstant *ccPaneHeightConstraint() const { return m_ccPaneHeight; }
    DesignableView *bccPane() const { return m_bccPane; }
    TokenField *bccTokenField() const { return m_bccTokenField; }
    kit::LayoutConstant *bccPaneHeightConstraint() const { return m_bccPaneHeight; }
    DesignableView *fromPane() const { return m_fromPane; }
    Button *fromButton() const { return m_fromButton; }
    DesignableView *subjectPane() const { return m_subjectPane; }
    QLineEdit *subjectTextField() const { return m_subjectTextField; }

    // Fills every row from the draft, tells the delegate held until now the
    // draft's sender, then holds the new delegate; folds a reply or forward.
    void configure(Draft &draft, DraftRecipientsViewDelegate *delegate);
    // The full rows (true) or the summary alone (false).
    void showExpanded(bool expanded);
    void summaryButtonPressed();
    void ccButtonPressed();
    void bccButtonPressed();
    void fromButtonPressed();

    // Key equivalents: true when the header took the event (and, for a key
    // press, acted on it).
    bool performKeyEquivalent(QKeyEvent *event);
    // An editing key of a field of the header; true when handled, so the
    // field does nothing more.
    bool doCommandBySelector(QWidget *control, TextCommand command);
    // The user changed a field's text; the end of editing of a field.
    void controlTextDidChange();
    void controlTextDidEndEditing();
    // Rows shown are measured again; called when a resize has paused.
    void viewDidEndLiveResize();

    // What a recipient field inserts for the texts it finished (typed or
    // pasted): each text's addresses as clean tokens ("Name <address>", or the
    // address alone), none already in this field; an address added here
    // leaves the other two fields. The lists are refreshed and the delegate
    // told. The index has no effect.
    QStringList shouldAddObjects(KitTokenField &field, const QStringList &objects, int index) override;
    // A chosen suggestion in place of the text being typed: the field's
    // tokens of the same address and the typed text give way to the
    // contact's token ("Full Name <email>", or the address alone). Returns
    // the token. The index has no effect.
    QStringList addSuggestedContact(KitTokenField &field, const SuggestedContact &contact, int index);
    // The tokens one added text gives: its one address with the text's name,
    // or every address alone when it holds none or several.
    static QStringList emailTokens(const QString &text);
    // "name <email>", or "email " when the name is the address itself; the
    // address alone for no name.
    static QString tokenString(const QString &email, const QString &name);
    // Appends to the list of the field (To, Cc or Bcc); any other field
    // changes nothing.
    void appendRecipient(const QString &recipient, KitTokenField &field);
    // The contact search for one text, as a pause in typing brings it: the
    // matching contacts (named ones first) and groups, then their suggestions.
    void searchContacts(const QString &text);
    // Shows the groups, then the first contacts, under the active field;
    // closes the list when there is nothing to show.
    void showSuggestions(
        const QString &query, const std::vector<Contact> &contacts, const std::vector<ContactGroup> &groups);

    // KitTokenFieldDelegate
    QStringList completionsForSubstring(KitTokenField &field, const QString &substring, int tokenIndex) override;
    void textDidChange(KitTokenField &field) override;
    bool doCommand(KitTokenField &field, int key) override;

    // PopoverTableViewControllerDelegate: the From list.
    void popoverTableViewControllerIndexSelected(int index) override;
    void popoverTableViewControllerShouldDismiss() override;

    // ContactsSuggestionViewControllerDelegate: a contact goes into the active
    // field in place of the typed text; a group adds each of its members
    // (none when it has more than contactsuggestions::largestGroup), then the
    // subject takes the focus and the header folds.
    void suggestedContactSelected(const SuggestedContact &contact) override;
    void contactGroupSelected(const ContactGroup &group) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class KeyEquivalent { none, templates, cc, bcc };

    DraftRecipientsView(UserStore &userStore, ContactStore &contactStore, ContactGroupStore &contactGroupStore,
        StateStore &states, QWidget *parent);
    void buildRows();
    void awakeFromNib();
    void splitViewDidFinishDraggingDivider(SplitView *) override { }
    bool canDragDivider(SplitView *splitView, int divider) override;
    void measureRow(DesignableView *pane, TokenField *field, kit::LayoutConstant *height);
    void setRowHidden(QWidget *pane, bool hidden);
    // Opens the Cc or Bcc row (expanding first) and moves the focus into it.
    void revealRow(DesignableView *pane, kit::LayoutConstant *buttonWidth, TokenField *field);
    void setRevealButtonWidths();
    void updateHeight();
    QString summaryText() const;
    bool suggestionListVisible() const;
    ContactsSuggestionViewController *suggestionController() const;
    bool suggestionKey(TextCommand command);
    // The list of the field (To, Cc, Bcc), or none for another field.
    const QStringList *recipientsOf(const KitTokenField &field) const;
    void setRecipientsOf(const KitTokenField &field, const QStringList &recipients);
    // Appends the texts to the field's list, measuring the row once.
    void appendRecipients(const QStringList &recipients, KitTokenField &field);
    KeyEquivalent keyEquivalentOf(const QKeyEvent &event) const;
    bool subjectKey(QKeyEvent *event);

    UserStore &m_userStore;
    ContactStore &m_contactStore;
    ContactGroupStore &m_contactGroupStore;
    StateStore &m_states;
    bool m_expanded = true;
    QStringList m_toRecipients;
    QStringList m_ccRecipients;
    QStringList m_bccRecipients;
    DraftRecipientsViewDelegate *m_delegate = nullptr;
    PopoverWindowController *m_popover = nullptr;
    PublishSubject<QString> m_searchStream;
    QPointer<TokenField> m_activeTokenField;
    QString m_substring;
    CompositeDisposable m_forever;
    std::optional<QString> m_draftAccountId;
    QString m_selectedFromEmail;
    CancelHandle m_liveResizeEnd;

    DesignableView *m_summaryPane = nullptr;
    ElidedLabel *m_summaryLabel = nullptr;
    QPushButton *m_summaryButton = nullptr;
    DesignableView *m_toPane = nullptr;
    TokenField *m_toTokenField = nullptr;
    Button *m_ccButton = nullptr;
    kit::LayoutConstant *m_ccButtonWidth = nullptr;
    Button *m_bccButton = nullptr;
    kit::LayoutConstant *m_bccButtonWidth = nullptr;
    kit::LayoutConstant *m_toPaneHeight = nullptr;
    DesignableView *m_ccPane = nullptr;
    TokenField *m_ccTokenField = nullptr;
    kit::LayoutConstant *m_ccPaneHeight = nullptr;
    DesignableView *m_bccPane = nullptr;
    TokenField *m_bccTokenField = nullptr;
    kit::LayoutConstant *m_bccPaneHeight = nullptr;
    DesignableView *m_fromPane = nullptr;
    Button *m_fromButton = nullptr;
    DesignableView *m_subjectPane = nullptr;
    QLineEdit *m_subjectTextField = nullptr;
};

} // namespace orvanta
