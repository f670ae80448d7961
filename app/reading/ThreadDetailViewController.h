#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "popovers/LaterViewController.h"
#include "popovers/ListsViewController.h"
#include "popovers/UndoPopUpController.h"
#include "reading/MessagePreviewTableCellViewDelegate.h"
#include "reading/MessageTableCellViewDelegate.h"
#include "reading/ThreadDetailPrinter.h"
#include "reading/ThreadDetailStoreUpdates.h"

#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "Tabs/Tab.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QPrinter;

namespace orvanta {

class Button;
class CalendarInviteViewController;
class ComposeDraftTableCellView;
class DesignableView;
class ElidedLabel;
class InboxZeroView;
class HotkeyStoreAction;
class InitialSyncViewController;
class MessageTableCellView;
class MessageWebView;
class Popover;
class SegmentedControl;
class StateStoreAction;
class ThreadActionButton;
class UserStoreAction;
struct Draft;
struct LibraryStores;

namespace kit {
class LayoutConstant;
}

// The reading pane of the main window ("ThreadDetail"): a header (the action
// bar, the reply control, the subject, participants and list), the message
// table, the invitation card and the empty states in the table's place.
//
// The table has one row per message of messages, in order, and one more, the
// inline draft, while draftMessage is set. Read messages other than the last
// show collapsed (showMessagePreviewRows); a click collapses a full row or
// expands a collapsed one, and the last message always stays full. Heights a
// cell measures are kept on its shared message (bodyContentHeight,
// fullContentHeight), so a row measured once is never measured again while
// the same messages are shown; an unmeasured full row is measured by one
// sizing cell that lives in no window. Callbacks from a cell in no row, or
// for a row past messages, change nothing.
//
// The table shows no selection and never takes the keyboard focus, so keys
// reach the pane. Its stored state is public under its names; the outlets
// are read through accessors, which load the view. Main thread only.
class ThreadDetailViewController : public ViewController,
                                   public TableDataSource,
                                   public TableDelegate,
                                   public MessageTableCellViewDelegate,
                                   public MessagePreviewTableCellViewDelegate,
                                   public ListsViewControllerDelegate,
                                   public LaterViewControllerDelegate,
                                   public ThreadDetailStoreUpdatesDelegate {
public:
    explicit ThreadDetailViewController(const LibraryStores &stores);
    ~ThreadDetailViewController() override;

    static constexpr double zeroInboxAnimationDuration = 0.5;
    static constexpr double defaultDraftHeight = 480;
    // The least a reported draft height keeps of its row.
    static constexpr double minimumDraftHeight = 280;
    static constexpr double collapsedRowHeight = 54;
    // The least a measured full row has above its content.
    static constexpr double minimumHeaderHeight = 108;
    // Content heights counted: finite ones, clamped to this.
    static constexpr double maxContentHeight = 200000;
    // The inline draft scrolls into view this long after its row appears.
    static constexpr double draftScrollDelay = 0.1;
    // What stays of the header when it is out.
    static constexpr int headerRemainder = 20;
    static constexpr int listRowHeight = 20;

    // Stored state, in declaration order.
    std::vector<std::shared_ptr<Message>> messages;
    // The inline draft, shown as the last row.
    std::shared_ptr<Draft> draftMessage;
    // The inline draft row's height; none: defaultDraftHeight.
    std::optional<double> draftHeight;
    // Rows of messages, by index: participants shown, history shown, shown
    // collapsed. An index is in a list when it occurs at least once.
    std::vector<int> showParticipantsRows;
    std::vector<int> showMessageHistoryRows;
    std::vector<int> showMessagePreviewRows;
    QPointer<LaterViewController> laterViewController;
    // Threads to show, debounced before the pane is configured.
    PublishSubject<Thread> configureThreadStream;
    // The lists or read-later pop-over while it is open.
    QPointer<Popover> popover;
    // The first-sync screen, shown in the empty state while the user's first
    // sync runs; it starts no web engine until it appears.
    std::unique_ptr<InitialSyncViewController> initialSyncViewController;
    // The tab last selected on the state bus.
    std::optional<Tab> selectedTab;
    // The pane's subscriptions for its life, and those of the thread shown.
    CompositeDisposable forever;
    CancelableDisposable cancelable;
    // The inline draft cell, kept once made (the table owns the widget).
    QPointer<ComposeDraftTableCellView> composeDraftTableCellView;
    // The sizing cell: measures unmeasured full rows; in no window, no row.
    std::unique_ptr<MessageTableCellView> messageCell;
    // Printing the thread: the off-screen views and the print panel; a
    // laid-out view that settles asks printMemoryWebView().
    ThreadDetailPrinter printer { [this] { printMemoryWebView(); } };
    // The off-screen view of the last print's document (the printer's);
    // none before the first print.
    QPointer<MessageWebView> &memoryWebView = printer.memoryWebView;
    // The thread list's table, which takes the keys meant for the list; set
    // by the main window. None (or null): those keys are dropped.
    std::function<QWidget *()> threadListTable;

    // The thread shown, or none.
    const std::optional<Thread> &thread() const { return m_thread; }
    void setThread(std::optional<Thread> thread) { m_thread = std::move(thread); }
    // The empty-inbox view in its container, once it was shown.
    InboxZeroView *inboxZeroView() const;
    // The toast of a sent message over the pane; owned by its pop-over window
    // controller, which the pane's view holds.
    UndoPopUpController *undoPopUpController() const { return m_undoPopUp; }

    // Outlets.
    QWidget *threadActionButtonsContainerView();
    kit::LayoutConstant *threadActionButtonsContainerHeightConstraint();
    ThreadActionButton *inboxButton();
    ThreadActionButton *listButton();
    ThreadActionButton *readLaterButton();
    ThreadActionButton *archiveButton();
    ThreadActionButton *deleteButton();
    ThreadActionButton *unsubscribeButton();
    ThreadActionButton *markAsUnreadButton();
    ThreadActionButton *starButton();
    // The eight, in the bar's order.
    std::vector<ThreadActionButton *> threadActionButtons();
    DesignableView *headerView();
    // The header's top in the pane: 0 in, headerRemainder less its height out.
    kit::LayoutConstant *headerViewTopConstraint();
    DesignableView *headerViewBottomBorder();
    // Plain text, cut at the right.
    ElidedLabel *subjectLabel();
    ElidedLabel *participantsLabel();
    ElidedLabel *listLabel();
    kit::LayoutConstant *listLabelContainerViewHeightConstraint();
    // Shows the contact sidebar; visible while that sidebar is hidden.
    Button *contactButton();
    KitTableView *tableView();
    // Holds the empty-inbox view or the first-sync screen; hidden unless the
    // inbox is empty.
    QWidget *inboxZeroContainerView();
    QLabel *noSelectionLabel();
    // Reply, Reply All, Forward; momentary.
    SegmentedControl *replySegmentedControl();
    CalendarInviteViewController *calendarInviteViewController();
    // The header's height as laid out now.
    int headerHeight();

    // Empties the pane and shows its empty state: the first-sync screen while
    // the signed-in user's first sync runs, else the empty-inbox view (true)
    // or the no-selection text (false), fading over
    // zeroInboxAnimationDuration. Changes nothing while a draft is open.
    virtual void configureWithIsInboxZero(bool isInboxZero);
    // Opens a new message to the addresses in the pane.
    virtual void composeNewMessageToRecipients(const QStringList &recipients);
    // Shows the thread (configure(thread)); completion runs once its
    // messages are asked for.
    virtual void showThread(const Thread &thread, std::function<void()> completion = {});

    // Hides the empty-inbox view and asks the message store for the
    // thread's messages (debounced by messageLoadDebounce), which
    // showMessages() then shows; until they come the pane shows what it
    // showed, a pane that showed nothing the no-selection text. A load that
    // brings nothing is asked again when the thread store announces the
    // thread with messages stored. Another thread first clears the inline
    // draft, saving it. Work still pending for an earlier configuration ends.
    virtual void configure(const Thread &thread);
    // Opens a stored draft: one that answers another thread shows that thread
    // (from the local store, else from the service) and its stored draft;
    // one of its own thread shows alone, the header out.
    void configure(const std::shared_ptr<Draft> &draft);
    // Opens a new draft in the pane, alone, the header out: a new message, or
    // a forward of forwarding with its files, to recipients (else to the
    // given draft's), from the selected inbox's account; saved at once.
    void configure(const std::shared_ptr<Draft> &newDraft, const std::shared_ptr<Message> &forwarding,
        const QStringList &recipients);
    // Fills the pane with the thread's loaded messages, the empty states
    // hidden: buttons, header, rows, scroll position, the undo toast of a
    // message just sent, the files, the invitation card and the thread's
    // stored draft. Nothing
    // changes for no messages, or for the thread shown again with no more
    // messages than it shows.
    void showMessages(const QList<Message> &loaded, const Thread &thread);
    // Empties the inline draft cell, saving its draft unless deleted.
    void clearInlineDraft(bool deleted);
    // Slides the header in or out (headerSlideSeconds); once out, hiding
    // again only collapses the list row and the card.
    void setHeaderVisible(bool show);

    static constexpr double messageLoadDebounce = 0.3;
    static constexpr double threadSelectionDebounce = 0.05;
    static constexpr double undoShowDelay = 0.4;
    static constexpr double headerSlideSeconds = 0.2;
    static constexpr double reloadFadeSeconds = 0.3;
    // An inline draft row: the editor's content height and this much more,
    // at least minimumDraftHeight; a new message's no taller than its window
    // less draftWindowMargin. The row shows no more of it than the table.
    static constexpr double draftChrome = 180;
    static constexpr double draftWindowMargin = 200;

    // Which rows show collapsed: every read message (by the thread's summary
    // at the same position) but the last; the list is made anew, so hand
    // expansions are undone. The caller reloads the table.
    void identifyMessagePreviewRows();
    // The cell of the table's last row while the table holds it: the inline
    // draft's, else the last message's; none for an empty table.
    KitCellView *lastMessageCell();
    // The cell of a row: inline draft, collapsed or full message.
    QWidget *cellView(int row);

    // Table.
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;
    void didAddRowView(KitTableView *table, KitRowView *rowView, int row) override;

    // Cells.
    void messagePreviewCellClicked(MessagePreviewTableCellView *cell) override;
    void messageTableCellViewCollapseCellClicked(MessageTableCellView *cell) override;
    void messageTableCellViewDidUpdateHeight(
        MessageTableCellView *cell, bool showAllParticipants, bool showMessageHistory) override;
    void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent) override;
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *cell, Button *button) override;
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *cell, Button *button) override;
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *cell, Button *button) override;

    // The action bar. Thread commands go to the keyboard bus, where the
    // thread list carries them out on its selection; star and unread only
    // while a thread is shown.
    void inboxButtonPressed();
    void listButtonPressed();
    void readLaterButtonPressed();
    void archiveButtonPressed();
    void deleteButtonPressed();
    // Opens the first loaded message's unsubscribe link (http, https or
    // mailto only) after recording "Unsubscribed", then archives or trashes
    // the thread as the user's preference says, whether or not it opened.
    void unsubscribeButtonPressed();
    void markAsUnreadButtonPressed();
    void starButtonPressed();
    // Shows the contact sidebar, at once.
    void contactButtonPressed();
    // 0 reply, 1 reply all, 2 forward; anything else nothing.
    void replySegmentedControlPressed(int selectedSegment);

    // The pickers, in a transient popover under their button; the popover
    // replaces any earlier one. None when the storyboard has no picker.
    void showLaterPopover(const LaterType &laterType, QWidget *anchor);
    ListsViewController *showListsPopover();
    void listWasSelected(const std::shared_ptr<List> &list) override;
    // Saves the list on the service first; the saved list is selected.
    void newListWasEnteredWithName(const QString &name) override;
    void listsViewControllerWillDisappear() override;
    // A date before now is refused with an alert, the picker left open.
    void readLaterDateWasSelected(const QDateTime &date) override;
    void laterViewControllerWillDisappear() override;

    // A key the pane's views left: j, k and the keys that move a thread go to
    // the thread list (which then takes the focus); true when taken, false
    // to pass it up to the main window's shortcuts.
    bool keyDown(QKeyEvent *event);
    void handleHotkeyStoreAction(const HotkeyStoreAction &action);

    // Prints the whole thread: every message's header block and body, laid
    // out off-screen as wide as the last row's body and printed once its
    // loads settle (printDebounce). Nothing without a full last row in view.
    void printThread();
    // The print panel over sharedPrinter(); accepted, prints memoryWebView
    // and closes it when done; cancelled, closes it.
    virtual void printMemoryWebView();
    // The print document: each message's header block, then its body.
    static QString printDocument(const std::vector<std::shared_ptr<Message>> &messages)
    {
        return ThreadDetailPrinter::document(messages);
    }
    // The application's one printer, left in portrait after each print.
    static QPrinter &sharedPrinter() { return ThreadDetailPrinter::sharedPrinter(); }
    static constexpr double printDebounce = ThreadDetailPrinter::settleDebounce;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

    void subscribeUserStore();
    void handleUserStoreAction(const UserStoreAction &action);
    void subscribeStateStore();
    void subscribeHotkeyStore();
    void subscribeConfigureThreadStream();
    void handleStateStoreAction(const StateStoreAction &action);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row of a message cell in the table, or -1: a cell in no row, the
    // sizing cell, or one whose row is past messages.
    int messageRowOf(const QWidget *cell) const;
    double fittingHeightOfSizingCell() const;
    void layoutPane();
    // The inline draft row's height: its draft's, no taller than the table
    // shows, so that the composer's toolbar stays in view.
    double draftRowHeight() const;
    // The table told of a new draft row height; nothing without a draft row
    // or when its height stays.
    void fitDraftRow();
    // The table told of the rows' new heights; while the inline draft row
    // shows, a table at its end stays there, the composer's toolbar in view.
    void noteRowHeightsChanged(const std::vector<int> &rows);
    // Steps of showing a thread.
    void hideOwnUnsubscribeGem(const std::vector<std::shared_ptr<Message>> &unsubscribable);
    void reloadImageRows(const QStringList &messageIds);
    void showSavedDraft(const std::optional<Draft> &draft);
    // What the store updates read and ask (ThreadDetailStoreReactions.cpp).
    const std::optional<Thread> &shownThread() const override { return m_thread; }
    const std::vector<std::shared_ptr<Message>> &shownMessages() const override { return messages; }
    const std::shared_ptr<Draft> &inlineDraft() const override { return draftMessage; }
    const std::optional<QString> &awaitedThread() const override { return m_awaitedThreadId; }
    void adoptThreadOfSentMessage(const Thread &thread) override;
    // Loaded again now, or once the load still running has ended.
    void awaitedThreadStored(const Thread &thread) override;
    void showNewerCopy(const Thread &thread) override;
    void showStarred(bool starred) override;
    void showUnsubscribeButton() override;
    void showInlineDraftRow() override;
    void keepInlineDraft(const Draft &draft) override;
    void removeDeletedInlineDraft() override;
    void showSentMessage(const Draft &draft, const Message &message) override;
    void giveBackRefusedDraft(const Draft &draft) override;
    void giveBackUndoneDraft(const Draft &draft, const std::optional<Message> &unsent) override;
    void loadAgainWhenStored();
    void scrollToFirstUnread();
    void loadAttachments();
    // Reply or reply all from a message cell (or one carrying only a
    // command): to the compose window when it holds a draft of this thread,
    // else the inline draft re-addressed to the last message, else a new
    // reply draft saved and shown once the draft store has it.
    void replyFrom(MessageTableCellView *cell, bool replyAll);
    // Reactions to the state bus.
    void draftPoppedOut(const std::shared_ptr<Draft> &draft);
    void draftHeightChanged(const std::shared_ptr<Draft> &draft, double height);
    // Puts the action bar's shown buttons and the reply control in a row,
    // or the reply control on a row of its own when the row cannot hold
    // both; true when it wrapped.
    bool layoutActionBar(int width, int top, int contactSpace);
    int replyRowHeight() const;
    static constexpr int replyRowGap = 6;
    void handKeyToThreadList(QKeyEvent *event);
    void wireActionBar();
    // A new popover in popover's place; the earlier one closes unheard.
    Popover *replacePopover();
    // Lets the popover go, its picker unheard from here on: now, or on the
    // next turn (it may be closing from inside its own event).
    void dropPopover(bool now);
    void showPicker(ViewController *picker, QWidget *anchor);

    const LibraryStores &m_stores;
    // The thread, message and draft stores followed, from viewDidLoad.
    std::unique_ptr<ThreadDetailStoreUpdates> m_storeUpdates;
    std::optional<Thread> m_thread;
    // The thread configured whose messages have not shown yet. An empty
    // state shown meanwhile (the inbox check, the first sync's end) keeps
    // it; a new tab, an emptied selection and signing out drop it.
    std::optional<QString> m_awaitedThreadId;
    // Its load runs; the copy the thread store announced with messages
    // stored meanwhile, to load once it ends with nothing.
    bool m_awaitedLoading = false;
    std::optional<Thread> m_storedWhileLoading;
    QPointer<UndoPopUpController> m_undoPopUp;
    QPointer<QWidget> m_inboxZeroView;
    // Counts header slides, so a slide's end shows the labels only when no
    // later slide began.
    quint64 m_headerSlide = 0;
    // The reply control sits on a row of its own under the buttons.
    bool m_replyWrapped = false;

    QWidget *m_actionBar = nullptr;
    kit::LayoutConstant *m_actionBarHeight = nullptr;
    std::vector<ThreadActionButton *> m_actionButtons;
    DesignableView *m_headerView = nullptr;
    kit::LayoutConstant *m_headerTop = nullptr;
    DesignableView *m_headerBottomBorder = nullptr;
    ElidedLabel *m_subject = nullptr;
    ElidedLabel *m_participants = nullptr;
    QWidget *m_listContainer = nullptr;
    ElidedLabel *m_list = nullptr;
    kit::LayoutConstant *m_listHeight = nullptr;
    Button *m_contactButton = nullptr;
    KitTableView *m_tableView = nullptr;
    // The table's viewport, watched for the inline draft row's height.
    QPointer<QWidget> m_tableViewport;
    QWidget *m_inboxZeroContainer = nullptr;
    QLabel *m_noSelection = nullptr;
    SegmentedControl *m_replyControl = nullptr;
    std::unique_ptr<CalendarInviteViewController> m_calendarInvite;
};

} // namespace orvanta
