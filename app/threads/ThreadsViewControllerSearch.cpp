// The search field, its debounced stream and the drop-down of suggestions.
#include "threads/ThreadsViewController.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/SuggestedContact.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindowController.h"
#include "state/MainWindowContent.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace orvanta {

namespace {

// The command a key names in the field; none for text and everything else.
std::optional<SearchFieldCommand> commandOf(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Escape:
        return SearchFieldCommand::cancelOperation;
    case Qt::Key_Up:
        return SearchFieldCommand::moveUp;
    case Qt::Key_Down:
        return SearchFieldCommand::moveDown;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return SearchFieldCommand::insertNewline;
    case Qt::Key_Backspace:
        return SearchFieldCommand::deleteBackward;
    case Qt::Key_Delete:
        return SearchFieldCommand::deleteForward;
    case Qt::Key_Left:
        return SearchFieldCommand::moveLeft;
    case Qt::Key_Right:
        return SearchFieldCommand::moveRight;
    case Qt::Key_Home:
        return SearchFieldCommand::moveToBeginning;
    case Qt::Key_End:
        return SearchFieldCommand::moveToEnd;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return SearchFieldCommand::insertTab;
    default:
        return std::nullopt;
    }
}

} // namespace

void ThreadsViewController::configurePopover()
{
    if (m_popover)
        return;
    ViewController *made
        = ControllerFactory::instantiateViewController(QStringLiteral("Main"), QStringLiteral("searchViewController"));
    auto *suggestions = dynamic_cast<SearchViewController *>(made);
    if (!suggestions) {
        delete made;
        return;
    }
    suggestions->setDelegate(this);
    m_popover = new PopoverWindowController(suggestions, true, 2.0, false, this);
}

SearchViewController *ThreadsViewController::suggestionView() const
{
    return m_popover ? dynamic_cast<SearchViewController *>(m_popover->contentViewController()) : nullptr;
}

// Only a shown drop-down is closed: a close asked of a hidden one would still
// fall due 0.3 s later and take away a showing made in between.
void ThreadsViewController::closePopover()
{
    if (m_popover && m_popover->isShown())
        m_popover->close();
}

void ThreadsViewController::subscribeSearchStream()
{
    m_forever.add(m_searchRequestStream.asObservable()
                      .debounce(durationFromSeconds(searchDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([this](const QString &query) { handleSearchRequest(query); }));
}

void ThreadsViewController::handleSearchRequest(const QString &query)
{
    if (query.isEmpty())
        return;
    // The pop-over's window is made at its first show: no pop-over, no
    // window; and without either no search switches the list.
    if (!m_popover)
        return;
    if (!m_popover->isShown())
        searchCellWasSelected(query);
    const ThreadsDataSourceMode target
        = ThreadsDataSourceMode::search(query, StateStore::sharedInstance().selectedTab().mailbox());
    const ThreadsDataSourceMode mode = currentMode();
    // The choice just made may have switched to this very search: once per
    // pause is enough.
    if (mode.kind == target.kind && mode.query == target.query && mode.mailbox == target.mailbox)
        return;
    setMode(target);
}

void ThreadsViewController::showSuggestions(const QString &query, const std::vector<Contact> &contacts)
{
    SearchViewController *suggestions = suggestionView();
    if (!suggestions || !isInWindow())
        return;
    std::vector<SuggestedContact> suggested;
    suggested.reserve(contacts.size());
    for (const Contact &contact : contacts)
        suggested.emplace_back(contact);
    const int height = popoverHeight(suggested.size());
    const bool none = suggested.empty();
    suggestions->setContacts(std::move(suggested));
    suggestions->setQuery(query);
    if (none || query.isEmpty()) {
        closePopover();
        return;
    }
    suggestions->tableView()->selectRowIndexes({ SearchViewController::queryRow }, false);
    m_popover->showRelativeTo(m_searchField, view()->window(), height);
}

void ThreadsViewController::searchCellWasSelected(const QString &text)
{
    // A key on a hidden drop-down confirms the text before the field performs
    // the key. The bus reaches this screen later whenever the main queue
    // holds other work, and the text it would put back into the field would
    // undo the key; so the choice applies here at once and the bus's copy is
    // passed over when it comes.
    handleSearchCellSelected(text);
    m_appliedChoices.push_back(text);
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::SearchCellSelected { text }));
    closePopover();
}

bool ThreadsViewController::searchFieldShouldBeginEditing()
{
    m_editing = true;
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::searchBegan>());
    return true;
}

void ThreadsViewController::searchFieldTextDidChange()
{
    const QString text = m_searchField->text();
    if (text.isEmpty()) {
        afterHandedOnChanges([this] {
            closePopover();
            showSidebarTab();
        });
        return;
    }
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::SearchTextChanged { text }));
}

void ThreadsViewController::searchFieldDidEndEditing()
{
    m_editing = false;
    if (m_searchField->text().isEmpty() && m_activityIndicator) {
        m_activityIndicator->stopAnimation();
        fadeOut(m_activityIndicator, fadeSeconds);
    }
}

// The field's changes reach this screen over the state bus, which hands them
// on later whenever the main queue holds other work. Leaving the search runs
// behind them: a change handed on after it would bring the suggestions and the
// search back over an empty field.
void ThreadsViewController::afterHandedOnChanges(std::function<void()> action)
{
    QPointer<ThreadsViewController> self(this);
    Scheduler::main().schedule([self, action = std::move(action)] {
        if (self)
            action();
    });
}

void ThreadsViewController::showSidebarTab()
{
    BaseWindowController *window = BaseWindowController::of(view());
    if (auto *content = window ? dynamic_cast<MainWindowContent *>(window->contentViewController()) : nullptr)
        content->showSidebarTabInThreadList();
}

bool ThreadsViewController::searchFieldCommand(SearchFieldCommand command)
{
    view();
    if (command == SearchFieldCommand::cancelOperation) {
        m_editing = false;
        if (isInWindow())
            m_tableView->setFocus(Qt::OtherFocusReason);
        afterHandedOnChanges([this] {
            closePopover();
            showSidebarTab();
        });
        return true;
    }
    SearchViewController *suggestions = suggestionView();
    if (suggestions && m_popover->isShown()) {
        KitTableView *table = suggestions->tableView();
        const int rows = table ? table->numberOfRows() : 0;
        switch (command) {
        case SearchFieldCommand::moveUp: {
            int row = table->selectedRow() - 1;
            if (row == SearchViewController::headerRow)
                row = SearchViewController::queryRow;
            // Above the query row there is nothing to go to.
            if (row >= 0 && row < rows)
                table->selectRowIndexes({ row }, false);
            return true;
        }
        case SearchFieldCommand::moveDown: {
            int row = table->selectedRow() + 1;
            if (row == SearchViewController::headerRow)
                row = SearchViewController::firstContactRow;
            // Below the last suggestion there is nothing to go to.
            if (row >= 0 && row < rows)
                table->selectRowIndexes({ row }, false);
            return false;
        }
        case SearchFieldCommand::insertNewline:
            if (table) {
                const int selected = table->selectedRow();
                suggestions->shouldSelectRow(table, selected < 0 ? SearchViewController::queryRow : selected);
                closePopover();
                StateStore::sharedInstance().focusThreadsTable();
                return false;
            }
            StateStore::sharedInstance().emit(
                StateStoreAction(StateStoreAction::SearchCellSelected { m_searchField->text() }));
            StateStore::sharedInstance().focusThreadsTable();
            return true;
        default:
            return false;
        }
    }
    const QString text = m_searchField->text();
    if (command == SearchFieldCommand::insertNewline) {
        StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::SearchCellSelected { text }));
        StateStore::sharedInstance().focusThreadsTable();
    }
    searchCellWasSelected(text);
    return false;
}

bool ThreadsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_searchField)
        return ViewController::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_editing = false;
        break;
    case QEvent::FocusOut:
        // The drop-down's own window takes no focus; a focus that moves to
        // a popup menu of the field comes back.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            searchFieldDidEndEditing();
        break;
    case QEvent::KeyPress:
        if (const std::optional<SearchFieldCommand> command = commandOf(*static_cast<QKeyEvent *>(event)))
            return searchFieldCommand(*command);
        break;
    default:
        break;
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
