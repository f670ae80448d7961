#include "calendar/CreateEventRecipientsTableCellView.h"

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "controls/Alert.h"
#include "controls/ColorPalette.h"
#include "controls/TokenField.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int recipientsRowTopMargin = 6;
constexpr int recipientsRowBottomMargin = 7;

// The field's tokens, then the text being typed while there is one.
QStringList objectValue(const KitTokenField &field)
{
    QStringList list = field.tokens();
    if (!field.typedText().isEmpty())
        list.append(field.typedText());
    return list;
}

// A contact merged from an address alone carries the address as its name:
// that is no name, for the order and for the token.
bool hasOwnName(const Contact &contact)
{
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

} // namespace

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
    awakeFromNib();
}

CreateEventRecipientsTableCellView::~CreateEventRecipientsTableCellView()
{
    m_forever.dispose();
    if (m_popover)
        m_popover->closeNow();
}

void CreateEventRecipientsTableCellView::awakeFromNib()
{
    // The row's space outside its field.
    m_padding = recipientsRowTopMargin + recipientsRowBottomMargin;
    if (ControllerFactory::hasController(
            ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier())) {
        ViewController *made = ControllerFactory::instantiateViewController(
            ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier());
        if (auto *suggestions = dynamic_cast<ContactsSuggestionViewController *>(made)) {
            suggestions->setDelegate(this);
            m_popover = new PopoverWindowController(suggestions, true, 2.0, false, this);
        } else {
            delete made;
        }
    }
    QPointer<CreateEventRecipientsTableCellView> self(this);
    m_forever.add(m_searchStream.asObservable()
                      .debounce(durationFromSeconds(searchDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([self](const QString &text) {
                          if (self)
                              self->searchContacts(text);
                      }));
}

void CreateEventRecipientsTableCellView::configure(
    const QStringList &recipients, CreateEventTableCellViewDelegate *delegate)
{
    m_delegate = delegate;
    const quint64 configured = ++m_configured;
    QPointer<CreateEventRecipientsTableCellView> self(this);
    app::delay(0.1, [self, configured, recipients] {
        if (self && self->m_configured == configured)
            self->setRecipients(recipients);
    });
    m_tokenField->setTypedText(QString());
    m_tokenField->setTokens(recipients);
}

ContactsSuggestionViewController *CreateEventRecipientsTableCellView::suggestionController() const
{
    return m_popover ? dynamic_cast<ContactsSuggestionViewController *>(m_popover->contentViewController()) : nullptr;
}

QStringList CreateEventRecipientsTableCellView::completionsForSubstring(KitTokenField &, const QString &substring, int)
{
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
    std::vector<Contact> contacts = m_contactStore.fetch(text, std::nullopt);
    // Named contacts first, each part in the store's order.
    std::stable_partition(contacts.begin(), contacts.end(), hasOwnName);
    const std::vector<ContactGroup> groups = m_contactGroupStore.search(text);
    showSuggestions(text, contacts, groups);
}

void CreateEventRecipientsTableCellView::showSuggestions(
    const QString &query, const std::vector<Contact> &contacts, const std::vector<ContactGroup> &groups)
{
    ContactsSuggestionViewController *controller = suggestionController();
    if (!controller)
        return;
    std::vector<ContactItem> items;
    const std::size_t shown = std::min<std::size_t>(contacts.size(), suggestedContactsShown);
    items.reserve(groups.size() + shown);
    for (const ContactGroup &group : groups)
        items.push_back(ContactItem::groupItem(group));
    for (std::size_t i = 0; i < shown; ++i)
        items.push_back(ContactItem::contactItem(suggestionOf(contacts[i])));
    const qint64 rows = qint64(items.size());
    controller->update(std::move(items));
    controller->setQuery(query);
    if (rows == 0 || query.isEmpty()) {
        m_popover->close();
        return;
    }
    if (KitTableView *table = controller->tableView())
        table->selectRowIndexes({ 0 }, false);
    if (const SuggestedContact *first = controller->items().front().contact())
        m_states.emit(StateStoreAction::ContactEmailSelected { first->email, false });
    const int height = int(std::min<qint64>(suggestionListMaxHeight, suggestionRowHeight * rows));
    if (window()->isVisible())
        m_popover->showRelativeTo(m_tokenField, window(), height);
}

QStringList CreateEventRecipientsTableCellView::addSuggestedContact(const SuggestedContact &contact)
{
    const QString address = extractEmailString(contact.email).trimmed();
    // Its token would show nothing.
    if (address.isEmpty())
        return {};
    const QString token = contact.fullName.isEmpty()
        ? contact.email
        : contact.fullName + QStringLiteral(" <") + contact.email + QLatin1Char('>');
    // Only the same address gives way ("ann@x" leaves "joann@x" alone), then
    // the text being completed.
    QStringList kept;
    for (const QString &existing : objectValue(*m_tokenField)) {
        if (extractEmailString(existing).trimmed() != address && existing != m_substring)
            kept.append(existing);
    }
    kept.append(token);
    m_tokenField->setTypedText(QString());
    m_tokenField->setTokens(kept);
    setRecipients(m_tokenField->tokens());
    return { token };
}

QStringList CreateEventRecipientsTableCellView::shouldAddObjects(KitTokenField &, const QStringList &objects, int)
{
    // The field adds the tokens itself; the list follows once it holds them.
    QPointer<CreateEventRecipientsTableCellView> self(this);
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
    if (members.size() > std::size_t(largestGroup)) {
        Alert::show(QStringLiteral("You can't send to that many people at once!"),
            QStringLiteral("If you're sending to more than 100 people at once, try sending a Campaign instead!"),
            QStringLiteral("Ok"));
        return;
    }
    for (const Contact &member : members)
        addSuggestedContact(suggestionOf(member));
}

bool CreateEventRecipientsTableCellView::suggestionListVisible() const
{
    ContactsSuggestionViewController *controller = suggestionController();
    return controller && controller->tableView() && m_popover->window() && m_popover->window()->isVisible()
        && !m_popover->isClosing();
}

void CreateEventRecipientsTableCellView::highlightSuggestion(ContactsSuggestionViewController &controller, int row)
{
    KitTableView *table = controller.tableView();
    if (!table || row < 0)
        return;
    table->selectRowIndexes({ row }, false);
    table->scrollRowToVisible(row);
    if (row < int(controller.items().size())) {
        if (const SuggestedContact *contact = controller.items()[std::size_t(row)].contact())
            m_states.emit(StateStoreAction::ContactEmailSelected { contact->email, false });
    }
}

bool CreateEventRecipientsTableCellView::doCommand(KitTokenField &field, int key)
{
    if (!suggestionListVisible())
        return false;
    ContactsSuggestionViewController *controller = suggestionController();
    KitTableView *table = controller->tableView();
    const int rows = table->numberOfRows();
    switch (key) {
    case Qt::Key_Backspace:
        // The list goes with the last character; the deletion still happens.
        if (objectValue(field).join(u',').size() <= 1)
            m_popover->close();
        return false;
    case Qt::Key_Escape:
        m_popover->close();
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    case Qt::Key_Up:
        highlightSuggestion(*controller, std::max(0, table->selectedRow() - 1));
        return true;
    case Qt::Key_Down:
        highlightSuggestion(*controller, std::min(table->selectedRow() + 1, rows - 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        if (controller->items().empty())
            return false;
        const int row = table->selectedRow() >= 0 ? table->selectedRow() : 0;
        QPointer<CreateEventRecipientsTableCellView> self(this);
        controller->shouldSelectRow(row);
        // A group's refusal is a modal alert: the row may have gone.
        if (!self)
            return true;
        m_popover->close();
        // Tab moves the focus on after the choice.
        return key != Qt::Key_Tab;
    }
    default:
        return false;
    }
}

void CreateEventRecipientsTableCellView::setRecipients(QStringList recipients)
{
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
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace orvanta
