#pragma once

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "Tabs/Tab.h"
#include "User/ThreadAction.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"
#include "popovers/SearchViewController.h"
#include "state/LibraryStores.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class DesignableView;
class Spinner;
class StateStoreAction;
struct Thread;
class ThreadsDataSource;
class ThreadsDataSourceDelegate;
class ThreadsDataSourceItem;
class ThreadsTableView;
class HotkeyStoreAction;
class DraftStoreAction;
enum class ThreadStoreAction;
template<class T, class Action> class APIStoreAction;
template<class Model, class Action> class LazyStoreAction;
class List;
struct Contact;
struct Draft;

// Kept with the screen; nothing reads it.
enum class ThreadsViewControllerConfigurationSource { mailbox, account };

// The keys the search field treats as commands, before the field sees them.
enum class SearchFieldCommand {
    cancelOperation, // Escape
    moveUp,
    moveDown,
    insertNewline, // Return, Enter
    deleteBackward, // Backspace
    deleteForward, // Delete
    moveLeft,
    moveRight,
    moveToBeginning, // Home
    moveToEnd, // End
    insertTab, // Tab, Backtab
};

// The middle column of the main window: a white header (the title of what is
// shown, the search field, the ALL/UNREAD filter button and the activity
// indicator) over the thread table, bound through the thread list adaptor to
// one list model made with the view and never replaced. Every change of tab,
// filter or search is a mode set on that model.
//
// The screen follows the state bus: a selected tab is shown (its title, its
// mode, the filter back to "ALL"); a typed text titles the list ("Search: x",
// or "Search (account): x" on one account's inbox), fills the drop-down of
// matching contacts (named ones first) and, 0.1 s after the last change,
// switches the list to the search; a chosen suggestion searches for it; an
// emptied field, Escape or a chosen empty text shows the sidebar's tab again.
// A notified thread's row is selected 0.5 s later, found by its identifier.
//
// The search field reports the user's own edits only (the clear button
// included); a text put in by the screen reports nothing. Its editing session
// runs from the first edit after it takes the focus to the focus-out or
// Escape, and begins with searchBegan on the bus. Keys that are commands
// (Escape, arrows, Return, Backspace, Delete, Home, End, Tab) are handled by
// the screen first; what it does not consume goes on to the field.
//
// Delayed steps hold the screen weakly and do nothing once it has gone. Main
// thread only.
class ThreadsViewController : public ViewController, public SearchViewControllerDelegate {
    Q_OBJECT
    Q_PROPERTY(QString mailboxTitle READ mailboxTitle WRITE setMailboxTitle NOTIFY mailboxTitleChanged)

public:
    static constexpr double popoverSetUpSeconds = 0.3;
    static constexpr double searchDebounceSeconds = 0.1;
    static constexpr double notificationSelectSeconds = 0.5;
    static constexpr double indicatorHideSeconds = 3.0;
    static constexpr double fadeSeconds = 0.2;
    // The drop-down's height: 98 and 40 a suggestion, counting at most 8.
    static int popoverHeight(std::size_t suggestions);

    explicit ThreadsViewController(const LibraryStores &stores);
    ~ThreadsViewController() override;

    // The outlets, made with the view.
    ThreadsTableView *tableView();
    DesignableView *headerView();
    QLabel *titleLabel();
    QLineEdit *searchField();
    Button *filterButton();
    Spinner *activityIndicator();
    // The drop-down, made 0.3 s after the view; null before, or for good
    // when no suggestion view is registered.
    PopoverWindowController *popover() const { return m_popover; }

    const Tab &tab() const { return m_tab; }
    QString mailboxTitle() const { return m_mailboxTitle; }
    void setMailboxTitle(const QString &title);
    ThreadsViewControllerConfigurationSource configurationSource() const { return m_configurationSource; }
    void setConfigurationSource(ThreadsViewControllerConfigurationSource source) { m_configurationSource = source; }

    // The adaptor's lookups. Before the list model exists: no rows, a search
    // for "" with no mailbox, no model.
    qint64 count() const;
    ThreadsDataSourceItem item(qint64 row) const;
    ThreadsDataSourceMode currentMode() const;
    std::shared_ptr<ThreadsDataSource> listDataSource() const { return m_dataSource; }

    // The list model and its adaptor; null before the view is made.
    const std::shared_ptr<ThreadsDataSource> &threadsDataSource() const { return m_dataSource; }
    const std::shared_ptr<ThreadsDataSourceDelegate> &dataSourceDelegate() const { return m_dataSourceDelegate; }
    // The fewest rows a mail load puts in at once on screen.
    static constexpr int minimumFirstBatch = 8;

    // Empties the search field, titles the list after the tab, keeps it and
    // sets its mode (none for all lists); the filter button reads "ALL".
    void showTab(const Tab &tab);
    // Flips a mail list between all and unread threads (the sent mailbox
    // stays unfiltered); other modes only recolour the button.
    void filterButtonPressed();

    void handleStateAction(const StateStoreAction &action);
    // Selects, as a click does, the row of the thread in the list shown;
    // nothing when the list does not hold it.
    void selectThreadRow(const Thread &thread);
    void hideActivityIndicator();

    // Search.
    void configurePopover();
    void handleSearchRequest(const QString &query);
    void showSuggestions(const QString &query, const std::vector<Contact> &contacts);
    void searchCellWasSelected(const QString &text) override;
    // The field's reactions, as its events call them; command returns
    // whether the key was consumed.
    bool searchFieldShouldBeginEditing();
    void searchFieldTextDidChange();
    void searchFieldDidEndEditing();
    bool searchFieldCommand(SearchFieldCommand command);

    // Moves the selected threads (rows on screen slide out, others move at
    // once) and selects the row after them; false with nothing selected and
    // in the lists that hold no threads to move.
    bool performActionOnSelectedThreads(ThreadAction action, const std::optional<QDateTime> &date = std::nullopt,
        const std::shared_ptr<List> &list = nullptr);
    // Gives the table the focus after a draft was dealt with: always without
    // one, else only when the draft belongs to the selected thread.
    void restoreListFocus();
    void restoreListFocus(const Draft &draft);
    // The threads of the selected thread rows, in row order.
    std::vector<Thread> selectedThreads() const;
    // Marks the thread read when its row is still the selected one 0.7 s on.
    void scheduleReadMarking(const Thread &thread);
    void toggleReadStatusForThreads();
    void handleHotkeyAction(const HotkeyStoreAction &action);
    void handleDraftStoreAction(const APIStoreAction<Draft, DraftStoreAction> &action);
    void handleThreadStoreAction(const LazyStoreAction<Thread, ThreadStoreAction> &action);

    static constexpr double readMarkingSeconds = 0.7;
    static constexpr double announceSeconds = 0.3;

public Q_SLOTS:
    // Each asks first, in an application-modal alert; "OK" acts on exactly
    // the rows selected when it was asked.
    void deleteSelectedThreads();
    void performDiscardOperationOnSelectedDrafts();

Q_SIGNALS:
    void mailboxTitleChanged(const QString &title);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildView();
    void subscribeStateStore();
    void subscribeHotkeyStore();
    void subscribeDraftStore();
    void subscribeThreadStore();
    void subscribeSearchStream();
    void handleTabSelected(const Tab &tab);
    void handleSearchTextChanged(const QString &text);
    void handleSearchCellSelected(const QString &text);
    // Sets the list's mode; a mail load first puts in the rows the table
    // shows (at least minimumFirstBatch), the rest after.
    void setMode(const ThreadsDataSourceMode &mode);
    // The view's top-level is a shown window other than the view itself.
    bool isInWindow();
    void focusTable();
    SearchViewController *suggestionView() const;
    void closePopover();
    // The sidebar's last tab shown again through the main window's content;
    // nothing outside the main window.
    void showSidebarTab();
    void afterHandedOnChanges(std::function<void()> action);
    // One row of a move; returns the action the later rows get.
    void performAction(ThreadAction action, int row, const MailBox &mailbox, const std::optional<QDateTime> &date,
        const std::shared_ptr<List> &list);
    void selectAfterMove(const std::set<int> &acted);
    // Whether the row holds a thread a move command has acted on that has
    // not yet left the list (its slide running, its commit not applied).
    bool isLeaving(int row) const;
    void forgetLeftThreads();
    void announceSelectedRow();
    void quickSwipeSelectedRow(bool right);
    void toggleStarOfSelectedThreads();
    void deleteForMode();
    // Shows the confirmation, and on "OK" runs confirmed; nothing while
    // another confirmation is up.
    void confirm(const QString &message, const QString &informative, const std::function<void()> &confirmed);

    const LibraryStores &m_stores;
    QPointer<PopoverWindowController> m_popover;
    PublishSubject<QString> m_searchRequestStream;
    Tab m_tab = Tab::allInboxes(0);
    // Until the first tab is selected after the view loaded: the sidebar's
    // first choice, as the window appears, finds the rows of its tab loaded.
    bool m_openedTabUnselected = false;
    std::shared_ptr<ThreadsDataSource> m_dataSource;
    std::shared_ptr<ThreadsDataSourceDelegate> m_dataSourceDelegate;
    QString m_mailboxTitle = QStringLiteral("All Inboxes");
    ThreadsViewControllerConfigurationSource m_configurationSource = ThreadsViewControllerConfigurationSource::mailbox;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;

    QPointer<Spinner> m_activityIndicator;
    DesignableView *m_headerView = nullptr;
    QLabel *m_titleLabel = nullptr;
    ThreadsTableView *m_tableView = nullptr;
    QLineEdit *m_searchField = nullptr;
    Button *m_filterButton = nullptr;
    // The field's editing session: begun at its first edit after focus-in.
    bool m_editing = false;
    // Choices made here and applied at once, whose copies on the bus are
    // still to come, oldest first.
    std::deque<QString> m_appliedChoices;
    // The threads moved by a command and still listed: a later command (a
    // held key, a burst) leaves them alone rather than moving them again,
    // and no row is selected onto them. An id goes once the thread store
    // reports the thread changed or gone, or the list no longer holds it.
    std::set<QString> m_leaving;
    // A confirmation is up: commands the bus delivers inside its event loop
    // (keys pressed before it came) ask nothing more.
    bool m_confirming = false;
};

// "Threads" (this screen) and "Main"/"searchViewController" (its drop-down).
void registerThreadsControllers(const LibraryStoresSource &stores);

} // namespace orvanta
