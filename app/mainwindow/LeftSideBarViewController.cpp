/*
 * Builds the left sidebar and keeps it in step with the app's stores: compose buttons, a status
 * line, the tab table with two menus beneath it, and a footer. Loading the view creates the
 * widgets first, then the subscriptions, then the tab list, whose reports come back through a
 * small shared helper. Actions on the state bus change the layout, section or tab, and hotkeys
 * either emit such actions or select a tab directly. Draft and thread events feed a queue whose
 * last entry decides the status line. Geometry is computed by hand in one method, run again on
 * resizes, animated constants and footer height changes.
 */
#include "mainwindow/LeftSideBarViewController.h"

#include "apps/AppsMenuViewController.h"
#include "contacts/ContactsMenuViewController.h"
#include "controls/Alert.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "kit/Popover.h"
#include "mainwindow/LSBFooterViewController.h"
#include "popovers/ThreadActionButton.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"
#include "threads/ThreadsDataSourceDelegate.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Lists/DataSourceDelegate.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Tabs/TabsDataSource.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int sectionLabelHeight = 24;
constexpr double activityLineHeight = 30;
constexpr int newMessageSide = 36;

// The tab table asks about a clicked row once, selected or not: a click on the
// "Lists" row toggles the lists exactly once.
class TabTableView final : public TableView {
public:
    using TableView::TableView;

protected:
    // The qualified call goes past TableView straight to KitTableView, so the press handling of
    // the class in between doesn't run for this table.
    void mousePressEvent(QMouseEvent *event) override { KitTableView::mousePressEvent(event); }
};

} // namespace

// The tab list holds its delegate weakly, as a shared object: this one hands
// the reports on to the controller while it lives.
class LeftSideBarViewController::Reports : public DataSourceDelegate {
public:
    explicit Reports(LeftSideBarViewController *controller)
        : m_controller(controller)
    {
    }
    void dataSourceWithInserted(const std::vector<qint64> &positions) override
    {
        if (m_controller)
            m_controller->dataSourceWithInserted(positions);
    }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override
    {
        if (m_controller)
            m_controller->dataSourceWithUpdated(positions);
    }
    void dataSourceWithRemoved(const std::vector<qint64> &positions) override
    {
        if (m_controller)
            m_controller->dataSourceWithRemoved(positions);
    }

private:
    // Becomes null when the controller is destroyed, so a report that arrives through a surviving
    // reference is dropped.
    QPointer<LeftSideBarViewController> m_controller;
};

// Makes no widgets of its own. The constants start with the values of the expanded layout and a
// status line of height 0; they move nothing until viewDidLoad() gives them a function to apply.
LeftSideBarViewController::LeftSideBarViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_popover(new Popover(this))
    , m_footer(new LSBFooterViewController(stores))
    , m_headerHeight(new kit::LayoutConstant(100, this))
    , m_stopLightLeading(new kit::LayoutConstant(20, this))
    , m_progressCenterX(new kit::LayoutConstant(-72, this))
    , m_activityHeight(new kit::LayoutConstant(0, this))
{
    // The footer was built without a parent; this ties its lifetime to the controller.
    m_footer->setParent(this);
}

LeftSideBarViewController::~LeftSideBarViewController()
{
    // Subscriptions end first, so no store event reaches a controller that is being taken apart.
    // The handler for the view's destruction goes too, since it would write to members that may be
    // gone by then.
    m_forever.dispose();
    if (m_dataSource)
        m_dataSource->setDelegate({});
    // The view may outlive this part of the controller: its table lets go.
    disconnect(m_viewGone);
    // Null if the view went first. Otherwise the table would keep this controller as its data
    // source and delegate and ask it for rows later.
    if (m_tableView) {
        m_tableView->disconnect(this);
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

kit::WidthConstraint &LeftSideBarViewController::tableViewWidthConstraint()
{
    // The constraint gets its target in viewDidLoad(), so the view is loaded before it is handed
    // out.
    view();
    return m_widthConstraint;
}

DesignableView *LeftSideBarViewController::footerView() const
{
    // Unlike tableView(), this doesn't load the view.
    return m_footerView;
}

TableView *LeftSideBarViewController::tableView()
{
    view();
    return m_tableView;
}

QWidget *LeftSideBarViewController::loadView()
{
    auto *root = new QWidget;
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::navy());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    // Resizes of the root reach layoutViews() through eventFilter().
    root->installEventFilter(this);
    // The view may go first (with its window): nothing of it is touched then.
    m_viewGone = connect(root, &QObject::destroyed, this, [this] {
        // The null pointers serve as the sign that the view is gone: layoutViews(), the two layout
        // methods and showSection() test m_tableView, and updateActivity() tests
        // m_activityContainerView.
        m_headerView = nullptr;
        m_tableView = nullptr;
        m_collapsedNewMessageButton = nullptr;
        m_newMessageButton = nullptr;
        m_activityContainerView = nullptr;
        m_progressIndicator = nullptr;
        m_activityMessageLabel = nullptr;
        m_sectionHeaderLabel = nullptr;
    });
    return root;
}

// The order counts. layoutViews() does nothing until m_tableView is set, and from then on it uses
// the header, status line, menus and footer container without checking them, so these must exist
// before a constant or an event can trigger it.
void LeftSideBarViewController::viewDidLoad()
{
    QWidget *root = view();
    m_widthConstraint.setTarget(root);

    // The outlets, as the interface file connects them.
    m_headerView = new DesignableView(root);
    m_headerView->setBackgroundColor(ColorPalette::navy());
    m_newMessageButton = new ThreadActionButton(m_stores.userStore(), ThreadAction::compose, m_headerView);
    m_newMessageButton->setThreadAction(ThreadAction::compose);
    m_collapsedNewMessageButton = new ThreadActionButton(m_stores.userStore(), ThreadAction::compose, m_headerView);
    m_collapsedNewMessageButton->setThreadAction(ThreadAction::compose);
    // Matches the expanded layout the sidebar starts in; configureCollapsed() swaps the two
    // buttons.
    m_collapsedNewMessageButton->hide();
    for (ThreadActionButton *button : { m_newMessageButton, m_collapsedNewMessageButton })
        connect(button, &QPushButton::clicked, this, [this] { newMessageButtonPressed(); });

    m_sectionHeaderLabel = new QLabel(QStringLiteral("MAIL"), root);
    QFont sectionFont = m_sectionHeaderLabel->font();
    sectionFont.setPixelSize(11);
    sectionFont.setBold(true);
    sectionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_sectionHeaderLabel->setFont(sectionFont);
    QPalette sectionColors = m_sectionHeaderLabel->palette();
    sectionColors.setColor(QPalette::WindowText, ColorPalette::translucentOffWhite());
    m_sectionHeaderLabel->setPalette(sectionColors);

    m_activityContainerView = new DesignableView(root);
    m_activityContainerView->setBackgroundColor(ColorPalette::navy());
    m_progressIndicator = new Spinner(m_activityContainerView);
    m_progressIndicator->hide();
    m_activityMessageLabel = new QLabel(m_activityContainerView);
    QPalette activityColors = m_activityMessageLabel->palette();
    activityColors.setColor(QPalette::WindowText, ColorPalette::offWhite());
    m_activityMessageLabel->setPalette(activityColors);

    // The menus lie under the tab table, which covers them with its navy.
    m_appsMenu = new AppsMenuViewController(m_stores);
    m_appsMenu->setParent(this);
    m_appsMenu->view()->setParent(root);
    // Stays hidden until showSection() first shows it.
    m_appsMenu->view()->hide();
    m_contactsMenu = new ContactsMenuViewController(m_stores);
    m_contactsMenu->setParent(this);
    m_contactsMenu->view()->setParent(root);
    m_contactsMenu->view()->hide();

    m_tableView = new TabTableView(root);
    m_tableView->setFrameShape(QFrame::NoFrame);
    // Scrolled by wheel and keys; a bar would take the narrow layout's room.
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette tableColors = m_tableView->viewport()->palette();
    tableColors.setColor(QPalette::Window, ColorPalette::navy());
    tableColors.setColor(QPalette::Base, ColorPalette::navy());
    m_tableView->viewport()->setPalette(tableColors);
    m_tableView->viewport()->setAutoFillBackground(true);
    // The cell factories hold a reference to the list store and not to the controller, so they
    // don't depend on the controller's life, but the store has to outlive the table.
    m_tableView->registerCell(LeftSideBarTableCellView::expandedIdentifier(), [&lists = m_stores.listStore()] {
        return new LeftSideBarTableCellView(lists, LeftSideBarTableCellView::Layout::expanded);
    });
    m_tableView->registerCell(LeftSideBarTableCellView::collapsedIdentifier(), [&lists = m_stores.listStore()] {
        return new LeftSideBarTableCellView(lists, LeftSideBarTableCellView::Layout::collapsed);
    });
    // The footer row is an empty cell; only its height and row view matter.
    m_tableView->registerCell(footerCellIdentifier(), [] { return new KitCellView; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->raise();
    // Every selection change is checked, so a table left without a selected row gets the last tab
    // back.
    connect(m_tableView, &KitTableView::selectionDidChange, this, [this] { tableViewSelectionIsChanging(); });

    m_footerView = new DesignableView(root);
    m_footerView->setBackgroundColor(ColorPalette::navy());

    // Set only now that the widgets exist, because each step of an animated constant runs the
    // whole layout.
    for (kit::LayoutConstant *constant : { m_headerHeight, m_stopLightLeading, m_progressCenterX, m_activityHeight })
        constant->setApply([this](double) { layoutViews(); });

    subscribeStateStore();
    subscribeDraftStore();
    subscribeListStore();
    // Drafts that failed before the subscription was made send no new event, so they are counted
    // once here.
    if (m_stores.draftStore().count({ DraftStatus::Failed }) >= 1) {
        m_activityQueue.push_back(LeftSideBarActivity::sendDraftFailed);
        updateActivity();
    }
    // This member is the strong reference that keeps the helper alive. The tab list holds it
    // weakly, and without the member the reports would stop at once.
    m_reports = std::make_shared<Reports>(this);
    m_dataSource = TabsDataSource::create(TabsDataSourceMode::expanded, m_reports);
    bindDataSource();
    subscribeHotkeyStore();
    subscribeThreadStore();
    m_tableView->registerForDraggedTypes({ ThreadsDataSourceDelegate::threadType() });
    // The table got its data source while m_dataSource was still unset and could then only count
    // the footer row; now it reads the real tabs.
    m_tableView->reloadData();

    // The footer fills its container, which is as high as the footer's table.
    QPointer<LeftSideBarViewController> self(this);
    // The footer keeps this function, so it holds the controller weakly and does nothing once the
    // controller is gone.
    m_footer->setHeightChanged([self] {
        if (self)
            self->layoutViews();
    });
    constrainInContainer(m_footer->view(), m_footerView, 0);
    layoutViews();
}

void LeftSideBarViewController::viewDidAppear()
{
    // The footer's appearance calls are passed on by hand, and only if its view has been loaded.
    if (m_footer->isViewLoaded() && m_footer->view()) {
        m_footer->viewWillAppear();
        m_footer->viewDidAppear();
    }
    // Appearing again keeps the tab the user had selected; only a table without a selection gets
    // the default.
    if (!m_tableView || m_tableView->selectedRow() != -1)
        return;
    selectTab(Tab::allInboxes(0), false);
    // selectTab() stays silent if m_lastSelectedTab already equals this tab, so the first
    // selection is announced here in any case.
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::allInboxes(0) });
}

bool LeftSideBarViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    // The resize isn't consumed: the root still handles it as usual.
    return ViewController::eventFilter(watched, event);
}

// Stacks the parts from the top while y grows, puts the footer at the bottom and gives the rest to
// the table. With a height of 700, a header of 100, the label's 24, a status line of 30 and a
// footer of 50, the table starts at 154 and is 700 - 50 - 154 = 496 high.
void LeftSideBarViewController::layoutViews()
{
    QWidget *root = view();
    if (!m_tableView || !root)
        return;
    const int w = root->width();
    const int h = root->height();
    const int header = int(std::lround(m_headerHeight->constant()));
    m_headerView->setGeometry(0, 0, w, header);
    // Leaves 20 below the button: a header of 100 puts its top at 100 - 36 - 20 = 44. A header
    // under 56 would give a negative top, hence the lower bound.
    const int buttonTop = std::max(0, header - newMessageSide - 20);
    m_newMessageButton->setGeometry(
        int(std::lround(m_stopLightLeading->constant())), buttonTop, newMessageSide, newMessageSide);
    m_collapsedNewMessageButton->setGeometry((w - newMessageSide) / 2, buttonTop, newMessageSide, newMessageSide);

    int y = header;
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the window isn't shown yet, and the label would lose its room.
    if (!m_sectionHeaderLabel->isHidden()) {
        m_sectionHeaderLabel->setGeometry(20, y, std::max(0, w - 40), sectionLabelHeight);
        y += sectionLabelHeight;
    }
    const int activity = std::max(0, int(std::lround(m_activityHeight->constant())));
    m_activityContainerView->setGeometry(0, y, w, activity);
    const int spinnerSide = m_progressIndicator->sizeHint().width();
    // For a width of 240, a constant of -72 and a spinner of 16, this gives 120 - 72 - 8 = 40. The
    // text then starts at 40 + 16 + 8 = 64 and is 168 wide, which leaves 8 at the right edge.
    const int spinnerX = w / 2 + int(std::lround(m_progressCenterX->constant())) - spinnerSide / 2;
    m_progressIndicator->setGeometry(spinnerX, (activity - spinnerSide) / 2, spinnerSide, spinnerSide);
    m_activityMessageLabel->setGeometry(
        spinnerX + spinnerSide + 8, 0, std::max(0, w - spinnerX - spinnerSide - 16), activity);
    y += activity;

    const int footerHeight = std::max(0, int(std::lround(m_footer->tableViewHeightConstraint()->constant())));
    m_footerView->setGeometry(0, h - footerHeight, w, footerHeight);
    // A window too short for all parts gives height 0 instead of a negative one. The table and
    // both menus share this rectangle, so the table can cover them completely.
    const QRect body(0, y, w, std::max(0, h - footerHeight - y));
    m_tableView->setGeometry(body);
    m_appsMenu->tableView()->setGeometry(body);
    m_contactsMenu->tableView()->setGeometry(body);
}

void LeftSideBarViewController::bindDataSource()
{
    if (m_dataSource)
        m_dataSource->setDelegate(m_reports);
}

void LeftSideBarViewController::subscribeStateStore()
{
    // The bus is the main thread's and delivers at once: taken without a
    // hop, so an emitted collapse has been applied when emit() returns (the
    // "Lists" row relies on it).
    QPointer<LeftSideBarViewController> self(this);
    // The subscription lasts until the destructor disposes of m_forever.
    m_forever.add(StateStore::sharedInstance().subscribe([self](const StateStoreAction &action) {
        if (self)
            self->handleStateAction(action);
    }));
}

void LeftSideBarViewController::handleStateAction(const StateStoreAction &action)
{
    if (const auto *notification = action.payload<StateStoreAction::NotificationSelected>()) {
        if (!m_dataSource)
            return;
        const QString code = notification->thread.mailbox().compareCode(false);
        // The tabs are collected before any is selected, because selectTab() can emit and change
        // the tab list, which would break a loop still running over it.
        std::vector<Tab> matching;
        for (const TabsDataSourceItem &item : *m_dataSource) {
            const std::optional<MailBox> box = item.tab.mailbox();
            if (box && box->compareCode(true) == code)
                matching.push_back(item.tab);
        }
        // If several tabs match, each is selected in turn and the last one stays.
        for (const Tab &tab : matching)
            selectTab(tab, false);
    } else if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>()) {
        // The shared flag is set before the layout runs, so code that reads it during configure()
        // sees the new value.
        StateStore::sharedInstance().setLeftSideBarCollapsed(collapsed->collapsed);
        configure(collapsed->collapsed);
    } else if (const auto *footer = action.payload<StateStoreAction::LsbFooterItemSelected>()) {
        showSection(footer->item);
    }
}

void LeftSideBarViewController::subscribeDraftStore()
{
    QPointer<LeftSideBarViewController> self(this);
    using Event = DraftStore::StoreAction;
    m_forever.add(m_stores.draftStore()
                      .filter([](const Event &event) {
                          // Reads nothing but the status, on the emitting thread.
                          const std::optional<Draft> draft = event.model();
                          if (!draft)
                              return false;
                          // An update back to plain draft status matters as well: it may be a
                          // failed draft that no longer counts. If one of two failed drafts goes
                          // back, the line changes from 2 drafts to 1.
                          if (event.kind() == Event::Case::updated)
                              return draft->status == DraftStatus::Failed || draft->status == DraftStatus::Draft;
                          // Deleting a draft affects the warning only if that draft had failed.
                          if (event.kind() == Event::Case::deleted)
                              return draft->status == DraftStatus::Failed;
                          return false;
                      })
                      .observeOn(Scheduler::main())
                      .subscribe([self](const Event &) {
                          if (!self)
                              return;
                          // Removing and adding again moves the entry to the end, where
                          // updateActivity() looks, and keeps it single. If no failed draft is
                          // left, updateActivity() takes the entry out again.
                          self->removeActivity(LeftSideBarActivity::sendDraftFailed);
                          self->m_activityQueue.push_back(LeftSideBarActivity::sendDraftFailed);
                          self->updateActivity();
                      }));
}

void LeftSideBarViewController::subscribeThreadStore()
{
    QPointer<LeftSideBarViewController> self(this);
    using Event = LazyStoreAction<Thread, ThreadStoreAction>;
    // Here the hop to the main thread comes before the filter, because the filter itself changes
    // the queue and the widgets. The draft subscription can filter first, since its filter only
    // reads the event.
    m_forever.add(
        m_stores.threadStore()
            .observeOn(Scheduler::main())
            .filter([self](const Event &event) {
                if (event.kind() != Event::Case::completed || !event.action())
                    return false;
                // The start of a sync is shown from inside the filter, at once, while its end has
                // to wait for the debounce below.
                if (*event.action() == ThreadStoreAction::syncBegan) {
                    if (self) {
                        std::vector<LeftSideBarActivity> &queue = self->m_activityQueue;
                        // Several syncs may begin before one ends; a single entry stands for them
                        // all.
                        if (std::find(queue.begin(), queue.end(), LeftSideBarActivity::syncing) == queue.end()) {
                            queue.push_back(LeftSideBarActivity::syncing);
                            self->updateActivity();
                        }
                    }
                    // Starts go no further, so they don't restart the wait that follows a finished
                    // sync.
                    return false;
                }
                return *event.action() == ThreadStoreAction::syncFinished;
            })
            .debounce(durationFromSeconds(syncEndDebounceSeconds), Scheduler::main())
            .subscribe([self](const Event &) {
                // Another sync may have begun during the wait. The entry then stays, and the end
                // of that sync comes through here later.
                if (!self || self->m_stores.threadStore().isSyncing())
                    return;
                self->removeActivity(LeftSideBarActivity::syncing);
                self->updateActivity();
            }));
}

void LeftSideBarViewController::subscribeHotkeyStore()
{
    QPointer<LeftSideBarViewController> self(this);
    m_forever.add(
        HotkeyStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const HotkeyStoreAction &action) {
            if (self)
                self->handleHotkey(action);
        }));
}

// Compose and toggle keys go out as bus actions, so other subscribers see them too, while tab keys
// go straight to selectTab().
void LeftSideBarViewController::handleHotkey(const HotkeyStoreAction &action)
{
    using K = HotkeyStoreAction::Kind;
    StateStore &states = StateStore::sharedInstance();
    switch (action.kind()) {
    case K::newDraft:
        states.emit(StateStoreAction::ComposeNewDraft {
            std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr) });
        return;
    case K::newDraftWindow:
        states.emit(StateStoreAction::DraftPoppedOut {
            std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr) });
        return;
    case K::toggleLeftSideBar:
        // The apps section is shown in the expanded layout, so the toggle is ignored while it is
        // open.
        if (states.selectedLeftSideBarSection() == LSBFooterItem::apps)
            return;
        // The action carries the wanted state, not a flip: an expanded sidebar sends true and a
        // collapsed one false.
        states.emit(StateStoreAction::LeftSideBarCollapsed { m_state == LeftSideBarState::expanded });
        return;
    case K::selectTabAbove:
    case K::selectTabBelow: {
        if (!m_tableView || !m_dataSource)
            return;
        const int step = action.kind() == K::selectTabAbove ? -1 : 1;
        // The footer and the ends of the list stop the move. With nothing selected the row is -1,
        // so "below" leads to row 0 and "above" to -2, which is refused.
        const std::optional<qint64> index = validIndex(m_tableView->selectedRow() + step);
        if (!index)
            return;
        const Tab tab = (*m_dataSource)[*index].tab;
        // Moving down stops in front of the "Lists" row. Moving up onto it is let through, and
        // selectTab() then toggles the lists.
        if (step > 0 && tab.kind() == Tab::Kind::allLists)
            return;
        selectTab(tab, false);
        return;
    }
    case K::openAllMail:
        // The openers below pass force, so that the key still announces its tab when a search
        // covers the tab that is already selected.
        selectTab(Tab::allInboxes(0), true);
        return;
    case K::openReadLater:
        selectTab(Tab::readLater(0), true);
        return;
    case K::openStarred:
        selectTab(Tab::starred(0), true);
        return;
    case K::openAllLists:
        selectTab(Tab::allLists(), true);
        return;
    case K::openArchive:
        selectTab(Tab::archive(), true);
        return;
    case K::openSent:
        selectTab(Tab::sent(), true);
        return;
    case K::openTrash:
        selectTab(Tab::trash(), true);
        return;
    case K::openSendLater:
        selectTab(Tab::sendLater(0), true);
        return;
    case K::openFollowUp:
        selectTab(Tab::followUp(0), true);
        return;
    case K::openDrafts:
        selectTab(Tab::drafts(0), true);
        return;
    default:
        return;
    }
}

void LeftSideBarViewController::removeActivity(LeftSideBarActivity activity)
{
    // Takes out every equal entry and does nothing if there is none, so callers needn't check
    // first.
    std::erase(m_activityQueue, activity);
}

// Shows the newest activity only; older entries wait in the queue and reappear when the newer ones
// are removed. It can be called again at any time, as it works from the queue, the layout and the
// stores as they are now.
void LeftSideBarViewController::updateActivity()
{
    // No status line exists before the view is loaded or after it is destroyed. The queue keeps
    // its entries meanwhile.
    if (!m_activityContainerView)
        return;
    const auto setColor = [this](const QColor &color) {
        QPalette colors = m_activityMessageLabel->palette();
        colors.setColor(QPalette::WindowText, color);
        m_activityMessageLabel->setPalette(colors);
    };
    const auto animateSpinner = [this](bool animating) {
        if (animating) {
            m_progressIndicator->show();
            m_progressIndicator->startAnimation();
        } else {
            m_progressIndicator->stopAnimation();
            m_progressIndicator->hide();
        }
    };
    // With nothing to report, the line shrinks to height 0 and the table takes up its room.
    if (m_activityQueue.empty()) {
        m_activityHeight->animateConstant(0);
        m_activityMessageLabel->setText(QString());
        animateSpinner(false);
        return;
    }
    const bool collapsed = m_state == LeftSideBarState::collapsed;
    const auto queued = [this](LeftSideBarActivity activity) {
        return std::find(m_activityQueue.begin(), m_activityQueue.end(), activity) != m_activityQueue.end();
    };
    m_activityHeight->animateConstant(activityLineHeight);
    switch (m_activityQueue.back()) {
    case LeftSideBarActivity::syncing:
    case LeftSideBarActivity::syncingImap:
        animateSpinner(true);
        setColor(ColorPalette::gray());
        // The collapsed layout has no room for words, so the centered spinner stands alone.
        if (collapsed) {
            m_activityMessageLabel->setText(QString());
        } else if (queued(LeftSideBarActivity::syncing)) {
            const std::shared_ptr<User> user = m_stores.userStore().currentUser();
            // Without a current user, the singular text is used.
            const bool several = user && user->accounts().size() > 1;
            m_activityMessageLabel->setText(
                several ? QStringLiteral("Syncing Accounts") : QStringLiteral("Syncing Account"));
        }
        return;
    case LeftSideBarActivity::sendDraftFailed: {
        animateSpinner(false);
        setColor(ColorPalette::red());
        // Counted afresh on each call, since the queue only says that drafts failed and not how
        // many.
        const qint64 failed = m_stores.draftStore().count({ DraftStatus::Failed });
        if (failed <= 0) {
            // Sent or deleted meanwhile: the entry goes, never a count of 0.
            removeActivity(LeftSideBarActivity::sendDraftFailed);
            // Shows whatever is next: a queue of syncing and then sendDraftFailed falls back to
            // the spinner. The call can't repeat endlessly, because the entry that led here has
            // just been removed.
            updateActivity();
            return;
        }
        const QString warning = QStringLiteral("⚠️ ");
        // The short text leaves out the number. configure() calls this method after a layout
        // change to swap the two forms.
        if (collapsed)
            m_activityMessageLabel->setText(QStringLiteral("Send Failed"));
        else
            m_activityMessageLabel->setText(warning + QString::number(failed)
                + (failed == 1 ? QStringLiteral(" draft failed to send") : QStringLiteral(" drafts failed to send")));
        return;
    }
    case LeftSideBarActivity::noConnectivity:
        animateSpinner(false);
        setColor(ColorPalette::red());
        m_activityMessageLabel->setText(QStringLiteral("⚠️ Offline Mode"));
        return;
    }
}

void LeftSideBarViewController::subscribeListStore()
{
    QPointer<LeftSideBarViewController> self(this);
    m_forever.add(m_stores.listStore()
                      .filter([](const ListStoreAction &action) {
                          // Only failed changes to a list lead to an alert. The filter runs before
                          // the hop to the main thread, so other list actions cause no work there.
                          return action.kind() == ListStoreAction::Case::updateError
                              || action.kind() == ListStoreAction::Case::deleteError;
                      })
                      .observeOn(Scheduler::main())
                      .subscribe([self](const ListStoreAction &action) {
                          if (self)
                              self->showListAlert(action);
                      }));
}

void LeftSideBarViewController::showListAlert(const ListStoreAction &action)
{
    // The list may be null. The title then shows an empty name between the quotes, and the status
    // below counts as ok.
    const std::shared_ptr<List> &list = action.list();
    const QString name = list ? list->displayName() : QString();
    // For a list called Work this gives: Couldn't rename the List "Work".
    const QString title
        = (action.kind() == ListStoreAction::Case::updateError ? QStringLiteral("Couldn't rename the List ")
                                                               : QStringLiteral("Couldn't delete the List "))
        + u'"' + name + u'"';
    // The error's own text is used if it has any, otherwise a general request to try again.
    QString message = action.error() ? action.error()->displayMessage() : QString();
    if (message.isEmpty())
        message = QStringLiteral("Sorry, please try again!");
    // A list that is being deleted or updated replaces the text chosen above, because that state
    // says more about why the change was refused and whether trying again makes sense.
    switch (list ? list->status() : ListStatus::ok) {
    case ListStatus::deleting:
        message = QStringLiteral("This List is being deleted and can't be edited. It should be removed shortly!");
        break;
    case ListStatus::updating:
        message = QStringLiteral("This List is being updated and can't be edited right now. Please try again shortly!");
        break;
    case ListStatus::ok:
        break;
    }
    Alert::show(title, message, QStringLiteral("OK"));
}

} // namespace orvanta
