/*
 * Builds the reading pane's widgets, places them by hand and connects them to the stores.
 * loadView() creates the header, invitation card, table and empty states; viewDidLoad() then
 * subscribes, wires the action bar and chooses the first empty state. Later changes in size or
 * visibility reach layoutPane() through the three layout constants or through eventFilter().
 * layoutPane() stacks header, card and table from the top down, with headerHeight() adding up the
 * same rows. Outlet pointers are null until the view loads, so their accessors call view() first.
 * The destructor ends the subscriptions before it deletes the widgets their handlers use.
 */
#include "reading/ThreadDetailViewController.h"

#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/InitialSyncViewController.h"
#include "controls/MessageWebView.h"
#include "controls/ViewFades.h"
#include "kit/ControllerFactory.h"
#include "kit/LayoutConstant.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "popovers/LaterViewController.h"
#include "popovers/ThreadActionButton.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "reading/InboxZeroView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "state/HotkeyStoreAction.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Drafts/Draft.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"
#include "User/Session/UserStoreAction.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

namespace orvanta {

namespace {

constexpr int paneSideMargin = 16;
constexpr int headerTopMargin = 10;
constexpr int actionBarDefaultHeight = 32;
constexpr int actionButtonSide = 32;
constexpr int headerGap = 10;
constexpr int subjectHeight = 24;
constexpr int participantsHeight = 18;
// Clear of the window's menu button in the top right corner.
constexpr int menuButtonMargin = 48;

// Makes a header label whose parent owns it. Plain text format keeps markup in a subject or a
// sender's name from being rendered, and the font and palette are changed as copies because Qt's
// getters don't give write access to the label's own.
ElidedLabel *paneText(QWidget *parent, int pixelSize, bool bold, const QColor &colour)
{
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// Keeps only a reference to stores, so they must outlive the controller. The store updates receive
// *this while it is still being constructed, but are first subscribed in viewDidLoad().
ThreadDetailViewController::ThreadDetailViewController(const LibraryStores &stores)
    : initialSyncViewController(std::make_unique<InitialSyncViewController>())
    , m_stores(stores)
    , m_storeUpdates(std::make_unique<ThreadDetailStoreUpdates>(
          stores.threadStore(), stores.messageStore(), stores.draftStore(), *this))
    , m_calendarInvite(std::make_unique<CalendarInviteViewController>(stores.messageStore(), stores.calendarStore()))
{
}

// Teardown runs from the sources of callbacks to their targets: store updates, subscriptions,
// popover, then widgets. The view is deleted here in the body, while the members are still alive,
// because cells and event filters can call back until they are gone.
ThreadDetailViewController::~ThreadDetailViewController()
{
    m_storeUpdates.reset();
    forever.dispose();
    cancelable.dispose();
    // A picker still open tells the pane nothing more.
    dropPopover(true);
    // An empty-inbox view the first-sync screen took out of its container.
    if (m_inboxZeroView && !m_inboxZeroView->parent())
        delete m_inboxZeroView.data();
    // The pane's cells and table call back into the controller: they go
    // with it, wherever the view was put.
    if (isViewLoaded())
        delete view();
}

// The static cast is unchecked, so m_inboxZeroView may hold nothing but an InboxZeroView. Once
// that widget is destroyed the QPointer is null, and so is the result.
InboxZeroView *ThreadDetailViewController::inboxZeroView() const
{
    return static_cast<InboxZeroView *>(m_inboxZeroView.data());
}

QWidget *ThreadDetailViewController::threadActionButtonsContainerView()
{
    view();
    return m_actionBar;
}

kit::LayoutConstant *ThreadDetailViewController::threadActionButtonsContainerHeightConstraint()
{
    view();
    return m_actionBarHeight;
}

// This and the next seven accessors pick a button by its position in the action list in
// loadView(): inbox is 0, delete 4, star 7. Inserting or reordering an action there shifts these
// indices without any compile error.
ThreadActionButton *ThreadDetailViewController::inboxButton()
{
    return threadActionButtons()[0];
}

ThreadActionButton *ThreadDetailViewController::listButton()
{
    return threadActionButtons()[1];
}

ThreadActionButton *ThreadDetailViewController::readLaterButton()
{
    return threadActionButtons()[2];
}

ThreadActionButton *ThreadDetailViewController::archiveButton()
{
    return threadActionButtons()[3];
}

ThreadActionButton *ThreadDetailViewController::deleteButton()
{
    return threadActionButtons()[4];
}

ThreadActionButton *ThreadDetailViewController::unsubscribeButton()
{
    return threadActionButtons()[5];
}

ThreadActionButton *ThreadDetailViewController::markAsUnreadButton()
{
    return threadActionButtons()[6];
}

ThreadActionButton *ThreadDetailViewController::starButton()
{
    return threadActionButtons()[7];
}

// Returns a copy of the list; the buttons themselves belong to the action bar and die with the
// view.
std::vector<ThreadActionButton *> ThreadDetailViewController::threadActionButtons()
{
    view();
    return m_actionButtons;
}

DesignableView *ThreadDetailViewController::headerView()
{
    view();
    return m_headerView;
}

kit::LayoutConstant *ThreadDetailViewController::headerViewTopConstraint()
{
    view();
    return m_headerTop;
}

DesignableView *ThreadDetailViewController::headerViewBottomBorder()
{
    view();
    return m_headerBottomBorder;
}

ElidedLabel *ThreadDetailViewController::subjectLabel()
{
    view();
    return m_subject;
}

ElidedLabel *ThreadDetailViewController::participantsLabel()
{
    view();
    return m_participants;
}

ElidedLabel *ThreadDetailViewController::listLabel()
{
    view();
    return m_list;
}

kit::LayoutConstant *ThreadDetailViewController::listLabelContainerViewHeightConstraint()
{
    view();
    return m_listHeight;
}

Button *ThreadDetailViewController::contactButton()
{
    view();
    return m_contactButton;
}

KitTableView *ThreadDetailViewController::tableView()
{
    view();
    return m_tableView;
}

QWidget *ThreadDetailViewController::inboxZeroContainerView()
{
    view();
    return m_inboxZeroContainer;
}

QLabel *ThreadDetailViewController::noSelectionLabel()
{
    view();
    return m_noSelection;
}

SegmentedControl *ThreadDetailViewController::replySegmentedControl()
{
    view();
    return m_replyControl;
}

// The controller exists from construction on; loading the view first makes sure its card already
// sits in the pane.
CalendarInviteViewController *ThreadDetailViewController::calendarInviteViewController()
{
    view();
    return m_calendarInvite.get();
}

// Adds up the rows that layoutPane() places, so the two must change together. With no reply row
// and no list row: 10 + 32 + 0 + 10 + 24 + 2 + 18 + 0 + 20 = 116. The last 20 is the strip that
// stays in view when the header is out.
int ThreadDetailViewController::headerHeight()
{
    view();
    return headerTopMargin + int(std::lround(m_actionBarHeight->constant())) + replyRowHeight() + headerGap
        + subjectHeight + 2 + participantsHeight + int(std::lround(m_listHeight->constant())) + headerRemainder;
}

QWidget *ThreadDetailViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("threadDetail"));
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::whiteSmoke());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    // A click in the pane gives it the keys its views leave.
    root->setFocusPolicy(Qt::ClickFocus);
    // The new value is ignored because layoutPane() reads all the constants itself. The guard
    // covers a constant that changes while there is no view to lay out.
    const auto relayout = [this](double) {
        if (isViewLoaded() && view())
            layoutPane();
    };

    // The header, its outlets set as they are connected.
    m_headerView = new DesignableView(root);
    m_headerView->setBackgroundColor(ColorPalette::clear());
    m_headerTop = new kit::LayoutConstant(0, this);
    m_actionBar = new QWidget(m_headerView);
    m_actionBarHeight = new kit::LayoutConstant(actionBarDefaultHeight, this);
    // This order is both the order of m_actionButtons and what inboxButton() to starButton() index
    // into.
    for (ThreadAction action :
        { ThreadAction::inbox, ThreadAction::list, ThreadAction::readLater, ThreadAction::archive,
            ThreadAction::delete_, ThreadAction::unsubscribe, ThreadAction::markAsUnread, ThreadAction::star }) {
        auto *button = new ThreadActionButton(m_stores.userStore(), action, m_actionBar);
        button->setThreadAction(action);
        button->setFixedSize(actionButtonSide, actionButtonSide);
        // Half of the 32 pixel side gives a radius of 16, which makes the button a circle.
        button->setCornerRadius(actionButtonSide / 2.0);
        m_actionButtons.push_back(button);
    }
    m_replyControl = new SegmentedControl(3, m_headerView);
    m_replyControl->setTrackingMode(SegmentedControl::TrackingMode::momentary);
    // The order fixes the segment numbers that replySegmentedControlPressed() takes: 0 reply, 1
    // reply all, 2 forward.
    const std::pair<const char *, HotkeyStoreAction::Kind> replies[] = {
        { "Reply", HotkeyStoreAction::Kind::reply },
        { "Reply All", HotkeyStoreAction::Kind::replyAll },
        { "Forward", HotkeyStoreAction::Kind::forward },
    };
    for (int segment = 0; segment < 3; ++segment) {
        m_replyControl->setLabel(segment, QString::fromLatin1(replies[segment].first));
        m_replyControl->setToolTip(segment, HotkeyStoreAction(replies[segment].second).hoverText());
    }
    m_replyControl->hide();
    m_subject = paneText(m_headerView, 17, true, ColorPalette::navy());
    m_participants = paneText(m_headerView, 13, false, ColorPalette::steelBlue());
    m_listContainer = new QWidget(m_headerView);
    m_list = paneText(m_listContainer, 12, true, ColorPalette::magenta());
    // Starts at 0, which gives the list label no height and adds nothing to the header until a
    // list is to be shown.
    m_listHeight = new kit::LayoutConstant(0, this);
    m_headerBottomBorder = new DesignableView(m_headerView);
    m_headerBottomBorder->setBackgroundColor(ColorPalette::lightGray());

    m_calendarInvite->view()->setParent(root);
    // The card opens once its event is known: the table moves down then.
    m_calendarInvite->view()->installEventFilter(this);

    m_tableView = new KitTableView(root);
    m_tableView->setObjectName(QStringLiteral("messageTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    // With the viewport unfilled and the palette clear, the root's background shows through behind
    // the rows.
    m_tableView->viewport()->setAutoFillBackground(false);
    QPalette clear = m_tableView->palette();
    clear.setColor(QPalette::Window, ColorPalette::clear());
    clear.setColor(QPalette::Base, ColorPalette::clear());
    m_tableView->setPalette(clear);
    const LibraryStores &stores = m_stores;
    // The factories outlive this function, yet capturing the local reference is valid: it refers
    // to the LibraryStores object itself, which has to outlive the table.
    m_tableView->registerCell(QStringLiteral("messageCell"), [&stores] {
        return new MessageTableCellView(stores.userStore(), stores.messageStore(), stores.contactStore());
    });
    m_tableView->registerCell(QStringLiteral("messagePreviewCell"),
        [&contacts = stores.contactStore()] { return new MessagePreviewTableCellView(contacts); });
    m_tableView->registerCell(
        QStringLiteral("composeDraftCell"), [&stores] { return new ComposeDraftTableCellView(stores); });
    // Set after the cells are registered, so a table that asks for rows at once can already make
    // them.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    // The empty states share the table's place.
    m_noSelection = new QLabel(QStringLiteral("No conversation selected"), root);
    m_noSelection->setTextFormat(Qt::PlainText);
    m_noSelection->setAlignment(Qt::AlignCenter);
    QPalette muted = m_noSelection->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_noSelection->setPalette(muted);
    m_inboxZeroContainer = new DesignableView(root);
    m_inboxZeroContainer->hide();

    // A child of the root and not of the header, so it stays in place when the header slides out.
    m_contactButton = new Button(QStringLiteral("Open Sidebar"), root);
    m_contactButton->setCornerRadius(3);
    m_contactButton->setBackgroundColor(ColorPalette::lightGray());
    m_contactButton->setShowHover(true);
    m_contactButton->hide();
    // The button is the connection's context, so the connection ends with the button, which the
    // destructor deletes while the controller is still whole.
    QObject::connect(m_contactButton, &QPushButton::clicked, m_contactButton, [this] { contactButtonPressed(); });

    // The header starts out, with only its last strip in view.
    m_headerTop->setConstant(headerRemainder - headerHeight());
    m_subject->hide();
    m_participants->hide();
    // The border lies on the header's last pixel row, inside the strip that stays in view, so
    // moving the header out would not hide it. The labels lie above the strip: participants end at
    // 96 of 116.
    m_headerBottomBorder->hide();
    // Attached only after the starting top is set, so that assignment cannot trigger a layout of
    // the half-built pane.
    for (kit::LayoutConstant *constant : { m_headerTop, m_actionBarHeight, m_listHeight })
        constant->setApply(relayout);
    root->installEventFilter(this);
    m_contactButton->installEventFilter(this);
    // The inline draft row is no taller than the table shows.
    m_tableViewport = m_tableView->viewport();
    m_tableViewport->installEventFilter(this);
    return root;
}

// Qt calls this before the watched widget sees the event. Layout events are only observed and go
// on to the base class; a key press on the root is the exception, where keyDown() decides: true
// ends the event, false lets the root handle it and pass it to its parent.
bool ThreadDetailViewController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && isViewLoaded() && watched == view())
        return keyDown(static_cast<QKeyEvent *>(event));
    const bool shownOrHidden = type == QEvent::Show || type == QEvent::Hide;
    // Showing or hiding a button or the reply control changes how much the row must hold, and with
    // it whether the reply control still fits beside the buttons.
    const bool inBar = watched == m_replyControl
        || std::find(m_actionButtons.begin(), m_actionButtons.end(), watched) != m_actionButtons.end();
    if ((watched == m_contactButton && shownOrHidden) || (inBar && shownOrHidden)
        || (isViewLoaded() && (watched == view() || watched == m_calendarInvite->view()) && type == QEvent::Resize))
        layoutPane();
    // A lower viewport leaves less room for the inline draft row, whose height is capped by what
    // the table shows.
    if (type == QEvent::Resize && m_tableViewport && watched == m_tableViewport)
        fitDraftRow();
    return ViewController::eventFilter(watched, event);
}

// Places everything from the current sizes and constants and keeps no state but m_replyWrapped, so
// it can be run again at any time. The order matters: the action bar settles the wrapping, that
// settles the header's height, and the card and table follow below.
void ThreadDetailViewController::layoutPane()
{
    QWidget *root = view();
    const int width = root->width();
    const int height = root->height();
    // Clamped because a very narrow pane would go negative: a width of 20 gives 20 - 32 = -12,
    // taken as 0.
    const int inner = std::max(0, width - 2 * paneSideMargin);
    const QSize contact = m_contactButton->sizeHint();
    // isHidden() reads the button's own flag, so the result is right even before the window is
    // shown. A button 100 wide reserves 48 + 100 + 8 = 156 at the right; a hidden one leaves just
    // the 48 of the menu button.
    const int contactSpace = m_contactButton->isHidden() ? menuButtonMargin : menuButtonMargin + contact.width() + 8;
    m_contactButton->setGeometry(width - menuButtonMargin - contact.width(), 8, contact.width(), contact.height());
    m_contactButton->raise();

    // Must come before headerHeight(), so that a reply control wrapped at this width is counted in
    // the height.
    m_replyWrapped = layoutActionBar(width, headerTopMargin, contactSpace);
    const int header = headerHeight();
    m_headerView->setGeometry(0, int(std::lround(m_headerTop->constant())), width, header);
    // With no reply row the subject starts at 10 + 32 + 0 + 10 = 52, the participants at 78 and
    // the list at 96. Coordinates are relative to the header, so they hold wherever it has slid
    // to.
    int y = headerTopMargin + int(std::lround(m_actionBarHeight->constant())) + replyRowHeight() + headerGap;
    m_subject->setGeometry(paneSideMargin, y, inner, subjectHeight);
    y += subjectHeight + 2;
    m_participants->setGeometry(paneSideMargin, y, inner, participantsHeight);
    y += participantsHeight;
    const int list = int(std::lround(m_listHeight->constant()));
    m_listContainer->setGeometry(paneSideMargin, y, inner, list);
    m_list->setGeometry(0, 0, inner, list);
    m_headerBottomBorder->setGeometry(0, header - 1, width, 1);

    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A header 116 high at
    // top -96 has bottom() 19, so the card starts at 20.
    const int headerBottom = m_headerView->geometry().bottom() + 1;
    QWidget *card = m_calendarInvite->view();
    // The card keeps its own height; only its place and width are set. A new width sends a resize
    // event that eventFilter() answers with another layout, which ends there because the size no
    // longer changes.
    card->setGeometry(0, headerBottom, width, card->height());
    const int tableTop = headerBottom + card->height();
    const QRect table(0, tableTop, width, std::max(0, height - tableTop));
    m_tableView->setGeometry(table);
    m_noSelection->setGeometry(table);
    m_inboxZeroContainer->setGeometry(table);
    // The empty-inbox container goes above the table and label sharing its rectangle, and the
    // contact button is then raised again so the container cannot cover it.
    m_inboxZeroContainer->raise();
    m_contactButton->raise();
}

void ThreadDetailViewController::viewDidLoad()
{
    QWidget *root = view();
    m_participants->setFullText(QString());
    m_subject->setFullText(QString());

    // The toast of a sent message floats over the pane.
    const QString storyboard = QStringLiteral("Main");
    const QString identifier = QStringLiteral("undoPopUpController");
    // Without the controller in the storyboard the pane works on with m_undoPopUp null. One of
    // another type is deleted here, as nothing else has taken it.
    if (ControllerFactory::hasController(storyboard, identifier)) {
        ViewController *made = ControllerFactory::instantiateViewController(storyboard, identifier);
        m_undoPopUp = dynamic_cast<UndoPopUpController *>(made);
        if (m_undoPopUp)
            m_undoPopUp->configure(UndoType::send, root);
        else
            delete made;
    }

    m_storeUpdates->subscribe();
    subscribeStateStore();
    subscribeHotkeyStore();
    subscribeConfigureThreadStream();
    subscribeUserStore();
    wireActionBar();
    // Starts without the empty-inbox view, since nothing yet says the inbox is empty;
    // handleUserStoreAction() chooses again when the user has synced.
    configureWithIsInboxZero(false);
    m_contactButton->setHoverTip(HotkeyStoreAction(HotkeyStoreAction::Kind::toggleRightSideBar).hoverText());
    layoutPane();
}

void ThreadDetailViewController::subscribeUserStore()
{
    // Delivery on the main scheduler is needed because the handler touches widgets. Holding the
    // subscription in forever, which the destructor disposes, bounds the use of the captured this.
    forever.add(m_stores.userStore().observeOn(Scheduler::main()).subscribe([this](const UserStoreAction &action) {
        handleUserStoreAction(action);
    }));
}

// Chooses the empty state again after a sync, but only for a pane that shows no messages and a
// selected tab that has a mailbox; otherwise it leaves everything as it is.
void ThreadDetailViewController::handleUserStoreAction(const UserStoreAction &action)
{
    if (action.kind() != UserStoreAction::Case::userSynced)
        return;
    // A thread on screen stays.
    if (!messages.empty())
        return;
    const std::optional<MailBox> mailbox = StateStore::sharedInstance().selectedTab().mailbox();
    if (!mailbox)
        return;
    bool isInboxZero = false;
    // The store is asked only for mailboxes the inbox contains. Any other mailbox, even an empty
    // one, keeps false and so never gets the empty-inbox view.
    if (MailBox(MailBox::Kind::inbox).contains(*mailbox))
        isInboxZero = m_stores.threadStore().isEmpty(*mailbox);
    configureWithIsInboxZero(isInboxZero);
}

void ThreadDetailViewController::printThread()
{
    // The last row can also be a collapsed message or the inline draft, and an empty table has no
    // cell. In each of these cases the cast gives null and the printer gets no web view to take
    // its width from.
    auto *last = dynamic_cast<MessageTableCellView *>(lastMessageCell());
    printer.layOut(messages, last ? last->webView() : nullptr);
}

// Reached through the callback given to printer once the laid-out document has settled. The pane's
// window is passed along when there is one; without a loaded view the printer gets null.
void ThreadDetailViewController::printMemoryWebView()
{
    printer.print(isViewLoaded() ? view()->window() : nullptr);
}

} // namespace orvanta
