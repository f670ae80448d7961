// The prompt's invitee grid: its fields, the contacts suggested under the
// field typed in, and the keys those fields hand the prompt first.
#include "apps/CreateTeamPromptViewController.h"

#include "controls/Button.h"
#include "controls/ViewFades.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactSuggestionParts.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Contacts/Contact.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace orvanta {

// Sorts Shift+Tab out before fieldCommandOf() is asked, as it may arrive as Backtab or as Tab with
// Shift. The keypad flag is dropped before comparing, so Tab with Shift and that flag still
// counts, while Tab with Ctrl and Shift goes on to fieldCommandOf(). Nullopt leaves the key to the
// field.
std::optional<InviteeFieldCommand> inviteeFieldCommandOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Backtab || (event.key() == Qt::Key_Tab && held == Qt::ShiftModifier))
        return InviteeFieldCommand::insertBacktab;
    const std::optional<FieldCommand> command = fieldCommandOf(event);
    if (!command)
        return std::nullopt;
    switch (*command) {
    case FieldCommand::insertTab:
        return InviteeFieldCommand::insertTab;
    case FieldCommand::insertNewline:
        return InviteeFieldCommand::insertNewline;
    case FieldCommand::cancelOperation:
        return InviteeFieldCommand::cancelOperation;
    case FieldCommand::moveUp:
        return InviteeFieldCommand::moveUp;
    case FieldCommand::moveDown:
        return InviteeFieldCommand::moveDown;
    case FieldCommand::moveLeft:
        return InviteeFieldCommand::moveLeft;
    case FieldCommand::moveRight:
        return InviteeFieldCommand::moveRight;
    case FieldCommand::deleteBackward:
        return InviteeFieldCommand::deleteBackward;
    }
    return std::nullopt;
}

int CreateTeamPromptViewController::numberOfRows(KitTableView *)
{
    // The number of rows is fixed: Invite more adds a column and leaves the rows as they are.
    return rows;
}

QWidget *CreateTeamPromptViewController::viewFor(KitTableView *table, int column, int row)
{
    QWidget *cell = table->makeView(QStringLiteral("cell"));
    auto *field = cell ? cell->findChild<QLineEdit *>() : nullptr;
    if (!field)
        return cell;
    // The mark keeps a cell that comes back from being connected twice, which would feed each edit
    // to the search twice. eventFilter() knows the invitee fields by it too.
    if (!field->property("inviteeField").toBool()) {
        field->setProperty("inviteeField", true);
        // Edits by the user only: a suggestion written in starts no search.
        connect(field, &QLineEdit::textEdited, this, [this, field] { textEdited(field); });
        field->installEventFilter(this);
    }
    // The top field of a column takes the focus as it is made (a new
    // column's, after Invite more).
    if (row == 0 && column >= 0 && column < table->columnCount()) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    return cell;
}

std::optional<bool> CreateTeamPromptViewController::shouldSelectRow(KitTableView *, int)
{
    // The grid is fields, never a selection.
    return false;
}

QLineEdit *CreateTeamPromptViewController::inviteeField(int column, int row) const
{
    if (!m_tableView)
        return nullptr;
    QWidget *cell = m_tableView->viewAt(column, row);
    return cell ? cell->findChild<QLineEdit *>() : nullptr;
}

// The table tells a view's row, but the column has to be searched for by comparing the field each
// column has in that row. A field not in the grid gives -1 for both, which doCommand() relies on.
std::pair<int, int> CreateTeamPromptViewController::placeOf(const QLineEdit *field) const
{
    if (!m_tableView || !field)
        return { -1, -1 };
    const int row = m_tableView->rowForView(field);
    for (int column = 0; row >= 0 && column < m_tableView->columnCount(); ++column) {
        if (inviteeField(column, row) == field)
            return { column, row };
    }
    return { -1, -1 };
}

void CreateTeamPromptViewController::beginEditing(int column, int row)
{
    if (QLineEdit *field = inviteeField(column, row)) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

Button *CreateTeamPromptViewController::inviteMoreButton() const
{
    return m_inviteMoreButton;
}

void CreateTeamPromptViewController::inviteMoreButtonPressed()
{
    if (!m_tableView || !m_inviteMoreButton)
        return;
    // Half the table's width: 300 in a table 600 wide.
    m_tableView->addColumn(QStringLiteral("column"), m_tableView->width() / 2);
    // Laid out now, so the new column's top field is shown to take the focus.
    m_tableView->layoutSubtreeIfNeeded();
    beginEditing(m_tableView->columnCount() - 1, 0);
    // Hidden at once because deleteLater() waits for the event loop, which matters if the button's
    // own click led here. The cleared pointer makes a further call return early, so one column can
    // be added this way.
    m_inviteMoreButton->hide();
    m_inviteMoreButton->deleteLater();
    m_inviteMoreButton = nullptr;
}

void CreateTeamPromptViewController::textEdited(QLineEdit *field)
{
    // Set before the query goes out: the list opens under this field, and a picked address is
    // written into it.
    m_activeTextField = field;
    m_searchStream.onNext(field->text());
    fadeOut(m_inviteErrorLabel, fadeSeconds);
}

void CreateTeamPromptViewController::subscribeSearchStream()
{
    contactsuggestions::searchOnPause(
        m_forever, m_searchStream, this, [this](const QString &query) { searchContacts(query); });
}

void CreateTeamPromptViewController::searchContacts(const QString &query)
{
    // As typed: no trimming, no least length.
    showSuggestions(query, contactsuggestions::matchingContacts(m_stores.contactStore(), query));
}

// Keeps one list in the popover, made when first needed and reused after, with this prompt as its
// delegate. Null without a popover or when no list could be made; showSuggestions() stops there.
ContactsSuggestionViewController *CreateTeamPromptViewController::suggestionList()
{
    if (!m_popover)
        return nullptr;
    if (ContactsSuggestionViewController *list = contactsuggestions::controllerOf(m_popover))
        return list;
    ContactsSuggestionViewController *list = contactsuggestions::makeController();
    if (!list)
        return nullptr;
    list->setDelegate(this);
    m_popover->setContentViewController(list);
    return list;
}

void CreateTeamPromptViewController::showSuggestions(const QString &query, const std::vector<Contact> &contacts)
{
    ContactsSuggestionViewController *list = suggestionList();
    if (!list)
        return;
    const int shown = contactsuggestions::fill(*list, query, contacts, {});
    if (shown == 0 || query.isEmpty()) {
        closeSuggestions();
        return;
    }
    // The top match starts highlighted, so Return takes it without an arrow key.
    if (KitTableView *table = list->tableView())
        table->selectRowIndexes({ 0 }, false);
    // The search comes after a pause in typing, so the prompt may be off the screen by now; then
    // no list opens.
    QWidget *window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || !window->isVisible() || !m_activeTextField)
        return;
    m_popover->showRelativeTo(m_activeTextField.data(), window, contactsuggestions::listHeight(shown));
}

void CreateTeamPromptViewController::closeSuggestions()
{
    if (m_popover && m_popover->isShown())
        m_popover->close();
}

void CreateTeamPromptViewController::suggestedContactSelected(const SuggestedContact &contact)
{
    // Not an edit: no search follows.
    if (m_activeTextField)
        m_activeTextField->setText(contact.email);
    closeSuggestions();
}

void CreateTeamPromptViewController::contactGroupSelected(const ContactGroup &) { }

// True swallows the key, false lets it go on to the field. Visibility, list and place are read
// once at the top, before a pick or a close can change them.
bool CreateTeamPromptViewController::doCommand(QLineEdit *field, InviteeFieldCommand command)
{
    const bool visible = m_popover && m_popover->isShown();
    ContactsSuggestionViewController *list = contactsuggestions::controllerOf(m_popover);
    KitTableView *listTable = list ? list->tableView() : nullptr;
    if (!listTable)
        list = nullptr;
    const auto highlightedOrFirst
        = [listTable] { return listTable->selectedRow() >= 0 ? listTable->selectedRow() : 0; };
    const auto [column, row] = placeOf(field);
    const auto editRow = [this, column = column](int to) {
        // A field not found has row -1, and row + 1 would be 0, a real row; the column test stops
        // that. A target above the first row or past the last moves no focus.
        if (column >= 0 && to >= 0 && to < rows)
            beginEditing(column, to);
    };
    // Picking a row calls out of this method and may end in the prompt's destruction, so self is
    // tested before members are used again.
    QPointer<CreateTeamPromptViewController> self(this);

    switch (command) {
    // The filter runs before the field deletes, so a length of 1 means the text is about to be
    // empty.
    case InviteeFieldCommand::deleteBackward:
        // The deletion itself is the field's.
        if (visible && m_activeTextField && m_activeTextField->text().size() <= 1)
            closeSuggestions();
        return false;
    case InviteeFieldCommand::cancelOperation:
        if (visible) {
            // Nothing typed: the prompt goes, without the onboarding.
            if (m_activeTextField && m_activeTextField->text().isEmpty()) {
                if (PopoverWindowController *held = popover())
                    held->close();
            }
            closeSuggestions();
        }
        return false;
    case InviteeFieldCommand::moveLeft:
    case InviteeFieldCommand::moveRight:
        // While the list shows, the key is swallowed and the caret stays where it is.
        return visible;
    case InviteeFieldCommand::moveUp:
    case InviteeFieldCommand::moveDown: {
        if (!visible || !list)
            return false;
        const int count = listTable->numberOfRows();
        if (count > 0) {
            const int selected = listTable->selectedRow();
            // Stops at the ends: of 3 rows, down from 2 stays at 2 and up from 0 stays at 0. With
            // no selection (-1) both give 0.
            const int to = command == InviteeFieldCommand::moveUp ? std::max(selected - 1, 0)
                                                                  : std::min(selected + 1, count - 1);
            contactsuggestions::highlight(*list, to, m_stores.stateStore());
        }
        return true;
    }
    case InviteeFieldCommand::insertNewline:
        if (!visible || !list || list->items().empty())
            return false;
        list->shouldSelectRow(highlightedOrFirst());
        if (!self)
            return true;
        closeSuggestions();
        editRow(row + 1);
        return true;
    case InviteeFieldCommand::insertTab:
        if (list) {
            if (!list->items().empty())
                list->shouldSelectRow(highlightedOrFirst());
            if (!self)
                return true;
            closeSuggestions();
        }
        // In the last row this moves nothing, yet the key is still swallowed, so the focus stays
        // instead of following Qt's tab order.
        editRow(row + 1);
        return true;
    case InviteeFieldCommand::insertBacktab:
        // Going back takes no suggestion; from row 0 the focus stays.
        closeSuggestions();
        editRow(row - 1);
        return true;
    }
    return false;
}

bool CreateTeamPromptViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Resize) {
        PopoverWindowController *shown = popover();
        // Shown again at the same size so that it is placed anew in the resized window. Skipped
        // when another controller holds the popover or it is hidden or closing, as showing would
        // bring it back.
        if (shown->contentViewController() == this && shown->isShown() && !shown->isClosing())
            shown->show(m_mainWindow, std::nullopt, width, height);
        return ViewController::eventFilter(watched, event);
    }
    // A filter sees the key before the field does, which is how Tab is caught before Qt moves the
    // focus.
    if (event->type() == QEvent::KeyPress) {
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (field && field->property("inviteeField").toBool()) {
            if (const std::optional<InviteeFieldCommand> command
                = inviteeFieldCommandOf(*static_cast<QKeyEvent *>(event)))
                return doCommand(field, *command);
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
