/*
 * Lets the user edit an event's recipients as tokens, with a pop-over of matching contacts and
 * groups. Typed text goes into a search stream, and the search it leads to fills the pop-over or
 * closes it. Picked suggestions, tokens the field adds and removals end in setRecipients(), which
 * stores the list and reports the row's height and value to the delegate. The token field holds
 * what is shown, while m_recipients holds what was last reported, and comparing the two tells
 * whether there is news.
 */
#include "calendar/CreateEventRecipientsTableCellView.h"

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "controls/ColorPalette.h"
#include "controls/TokenField.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactSuggestionParts.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int recipientsRowTopMargin = 6;
constexpr int recipientsRowBottomMargin = 7;

} // namespace

namespace suggestions = contactsuggestions;

CreateEventRecipientsTableCellView::CreateEventRecipientsTableCellView(
    ContactStore &contactStore, ContactGroupStore &contactGroupStore, StateStore &states, QWidget *parent)
    : KitCellView(parent)
    , m_contactStore(contactStore)
    , m_contactGroupStore(contactGroupStore)
    , m_states(states)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, recipientsRowTopMargin, 0, recipientsRowBottomMargin);
    layout->setSpacing(0);
    m_tokenField = new TokenField;
    m_tokenField->setEditable(true);
    m_tokenField->setFocusPolicy(Qt::StrongFocus);
    m_tokenField->setPlaceholderText(QStringLiteral("Invite people"));
    QPalette colours = m_tokenField->palette();
    colours.setColor(QPalette::PlaceholderText, ColorPalette::gray());
    m_tokenField->setPalette(colours);
    m_tokenField->setDelegate(this);
    m_tokenField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_tokenField);
    // Comes last because the height reports and the pop-over's placing use the token field made
    // above.
    awakeFromNib();
}

CreateEventRecipientsTableCellView::~CreateEventRecipientsTableCellView()
{
    // The search subscription ends before the pop-over closes, so no later search reaches a cell
    // that is going away.
    m_forever.dispose();
    if (m_popover)
        m_popover->closeNow();
}

void CreateEventRecipientsTableCellView::awakeFromNib()
{
    // The row's space outside its field.
    m_padding = recipientsRowTopMargin + recipientsRowBottomMargin;
    // The margins are 6 and 7, so a field with an intrinsic height of 25 is reported as a row of
    // 38.
    m_popover = suggestions::makePopover(this, this);
    suggestions::searchOnPause(m_forever, m_searchStream, this, [this](const QString &text) { searchContacts(text); });
}

void CreateEventRecipientsTableCellView::configure(
    const QStringList &recipients, CreateEventTableCellViewDelegate *delegate)
{
    m_delegate = delegate;
    // Numbers this call so that only the newest one reports. If the cell is configured twice
    // within 0.1 seconds, the first timer finds 2 where it kept 1 and does nothing.
    const quint64 configured = ++m_configured;
    QPointer<CreateEventRecipientsTableCellView> self(this);
    app::delay(0.1, [self, configured, recipients] {
        if (self && self->m_configured == configured)
            self->setRecipients(recipients);
    });
    // The field shows the new tokens at once, while m_recipients and the delegate follow with the
    // timer.
    m_tokenField->setTypedText(QString());
    m_tokenField->setTokens(recipients);
}

ContactsSuggestionViewController *CreateEventRecipientsTableCellView::suggestionController() const
{
    return suggestions::controllerOf(m_popover);
}

QStringList CreateEventRecipientsTableCellView::completionsForSubstring(KitTokenField &, const QString &substring, int)
{
    // Kept for addSuggestedContact(), which needs the typed part when it puts a token in its
    // place.
    m_substring = substring;
    if (substring.isEmpty()) {
        if (m_popover)
            m_popover->close();
    } else {
        m_searchStream.onNext(substring);
    }
    // The field offers nothing of its own.
    return {};
}

void CreateEventRecipientsTableCellView::searchContacts(const QString &text)
{
    showSuggestions(text, suggestions::matchingContacts(m_contactStore, text), m_contactGroupStore.search(text));
}

void CreateEventRecipientsTableCellView::showSuggestions(
    const QString &query, const std::vector<Contact> &contacts, const std::vector<ContactGroup> &groups)
{
    // The uses of m_popover below rest on this check.
    ContactsSuggestionViewController *controller = suggestionController();
    if (!controller)
        return;
    const int rows = suggestions::fill(*controller, query, contacts, groups);
    if (rows == 0 || query.isEmpty()) {
        m_popover->close();
        return;
    }
    suggestions::highlight(*controller, 0, m_states);
    if (window()->isVisible())
        m_popover->showRelativeTo(m_tokenField, window(), suggestions::listHeight(rows));
}

// Rewrites the field's whole token list with the contact's token in it and returns that token, or
// returns an empty list and changes nothing when the contact yields no address.
QStringList CreateEventRecipientsTableCellView::addSuggestedContact(const SuggestedContact &contact)
{
    const QString address = extractEmailString(contact.email).trimmed();
    // Its token would show nothing.
    if (address.isEmpty())
        return {};
    const QString token = suggestions::tokenOf(contact);
    const QStringList kept
        = suggestions::replacingAddress(suggestions::tokenList(*m_tokenField), address, m_substring, token);
    m_tokenField->setTypedText(QString());
    m_tokenField->setTokens(kept);
    // Reads the tokens back from the field, so that m_recipients equals what the field holds and
    // the delayed comparison in shouldAddObjects() finds nothing new to report.
    setRecipients(m_tokenField->tokens());
    return { token };
}

QStringList CreateEventRecipientsTableCellView::shouldAddObjects(KitTokenField &, const QStringList &objects, int)
{
    // The field adds the tokens itself; the list follows once it holds them.
    QPointer<CreateEventRecipientsTableCellView> self(this);
    // The guarded pointer covers a cell deleted during the delay. The comparison skips a second
    // report when the list was already brought up to date.
    app::delay(appendDelaySeconds, [self] {
        if (self && self->m_tokenField->tokens() != self->m_recipients)
            self->setRecipients(self->m_tokenField->tokens());
    });
    return objects;
}

void CreateEventRecipientsTableCellView::textDidChange(KitTokenField &field)
{
    // Only a removal shortens the list; typing alone changes no token.
    if (field.tokens().size() < m_recipients.size())
        setRecipients(field.tokens());
}

void CreateEventRecipientsTableCellView::suggestedContactSelected(const SuggestedContact &contact)
{
    addSuggestedContact(contact);
    if (m_popover)
        m_popover->close();
}

void CreateEventRecipientsTableCellView::contactGroupSelected(const ContactGroup &group)
{
    const std::vector<Contact> members = m_contactStore.fetch(group);
    // The member count is checked before the first token is added, so a refused group leaves the
    // field as it was.
    if (suggestions::refuseGroupOf(members.size()))
        return;
    // Each member with an address is added and reported by itself, so three such members give the
    // delegate three height and three value reports.
    for (const Contact &member : members)
        addSuggestedContact(suggestions::suggestionOf(member));
}

bool CreateEventRecipientsTableCellView::doCommand(KitTokenField &field, int key)
{
    const std::optional<suggestions::TextCommand> command = suggestions::textCommandOf(key);
    // Returns false for a key that is no list command or while no list is visible, so
    // suggestionKey() only ever acts on a visible list.
    if (!command || !suggestions::listVisible(m_popover))
        return false;
    return suggestions::suggestionKey(*m_popover, *command, &field, m_states, this);
}

void CreateEventRecipientsTableCellView::setRecipients(QStringList recipients)
{
    // The list is stored even without a delegate, since later comparisons depend on it. With one,
    // the height is reported before the value.
    m_recipients = std::move(recipients);
    if (!m_delegate)
        return;
    m_delegate->createEventTableCellViewUpdatedHeight(this, m_tokenField->intrinsicHeight() + m_padding);
    m_delegate->createEventTableCellViewUpdatedProperty(this, CreateEventProperty::recipients(m_recipients));
}

void CreateEventRecipientsTableCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(ColorPalette::paleGray());
    // The separator lies on the last pixel row inside the cell: at a height of 38 it is drawn at y
    // 37.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace orvanta
