#pragma once

#include "Observables/CompositeDisposable.h"
#include "Tabs/Tab.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "kit/WidthConstraint.h"
#include "popovers/LaterViewController.h"
#include "rows/LeftSideBarTableCellView.h"
#include "state/LSBFooterItem.h"
#include "state/LibraryStores.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace orvanta {

class AppsMenuViewController;
class ContactsMenuViewController;
class DesignableView;
class HotkeyStoreAction;
class ListStoreAction;
class LSBFooterViewController;
class Popover;
class Spinner;
class StateStoreAction;
class TableView;
class TabsDataSource;
class ThreadActionButton;
struct Thread;

namespace kit {
class LayoutConstant;
}

// The layout the left sidebar last applied.
enum class LeftSideBarState { collapsed, expanded };

// One entry of the sidebar's activity queue; the status line shows the last.
enum class LeftSideBarActivity { syncing, syncingImap, sendDraftFailed, noConnectivity };

// The main window's left column: the user's tabs and lists with their counts
// in a table mirroring a TabsDataSource (one row per item and a last, empty
// footer row), a status line, the section label, the footer and the two
// new-message buttons (one per layout), on navy.
//
// A chosen row becomes lastSelectedTab() and is announced as tabSelected on
// the state bus; the "Lists" row instead shows or hides the lists (expanding
// a collapsed sidebar first). The selection is never left empty: every report
// of the list and every layout change selects lastSelectedTab() again. The
// layouts (collapsed: 50-high rows of icons; expanded: 30-high rows) follow
// leftSideBarCollapsed on the bus, the sections (mail tabs, apps menu,
// contacts menu) lsbFooterItemSelected; the keyboard bus opens tabs and moves
// the selection. The activity queue takes sync starts at once and sync ends
// a second after the last, and holds a failed send once; the status line
// shows its last entry. A failed rename or deletion of a list is reported in
// an alert.
//
// Thread rows dragged from this process's thread list drop on the inbox of
// all accounts, a list, Trash, Spam or Archive: each thread moves there in its
// own account, one commit each. A drop on Read Later holds the threads and
// opens the later chooser under the row; a date not in the past files them
// there, the chooser going away lets them go. Only items of the thread type,
// each a JSON object with an "id" and an "account", count; a drag from
// elsewhere, one without such an item or one of more than maxDroppedThreads
// threads is refused. The new-message buttons switch to the Mail section,
// then hand a new draft to the bus.
//
// Subscriptions live in forever(), disposed when the controller goes. Main
// thread only.
class LeftSideBarViewController : public ViewController,
                                  public TableDataSource,
                                  public TableDelegate,
                                  public LeftSideBarTableCellViewDelegate,
                                  public LaterViewControllerDelegate {
public:
    explicit LeftSideBarViewController(const LibraryStores &stores);
    ~LeftSideBarViewController() override;

    static constexpr double footerRowHeight = 120;
    static constexpr double collapsedRowHeight = 50;
    static constexpr double expandedRowHeight = 30;
    static constexpr double reloadFadeSeconds = 0.2;
    static constexpr double sectionFadeSeconds = 0.3;
    static constexpr double syncEndDebounceSeconds = 1.0;
    static constexpr int maxDroppedThreads = 1000;
    static QString footerCellIdentifier() { return QStringLiteral("footerCell"); }

    LeftSideBarState state() const { return m_state; }
    // The tab last chosen in the table; the inbox of all accounts at first.
    const Tab &lastSelectedTab() const { return m_lastSelectedTab; }
    void setLastSelectedTab(const Tab &tab) { m_lastSelectedTab = tab; }
    const std::vector<LeftSideBarActivity> &activityQueue() const { return m_activityQueue; }
    // The width rule of the sidebar's view, active while it is collapsed.
    kit::WidthConstraint &tableViewWidthConstraint();
    const CompositeDisposable &forever() const { return m_forever; }
    LSBFooterViewController *lsbFooterViewController() const { return m_footer; }

    // Made with the view.
    const std::shared_ptr<TabsDataSource> &dataSource() const { return m_dataSource; }
    TableView *tableView();
    DesignableView *headerView() const { return m_headerView; }
    DesignableView *footerView() const;
    DesignableView *activityContainerView() const { return m_activityContainerView; }
    Spinner *progressIndicator() const { return m_progressIndicator; }
    QLabel *activityMessageLabel() const { return m_activityMessageLabel; }
    QLabel *sectionHeaderLabel() const { return m_sectionHeaderLabel; }
    ThreadActionButton *newMessageButton() const { return m_newMessageButton; }
    ThreadActionButton *collapsedNewMessageButton() const { return m_collapsedNewMessageButton; }
    AppsMenuViewController *appsMenuViewController() const { return m_appsMenu; }
    ContactsMenuViewController *contactsMenuViewController() const { return m_contactsMenu; }
    Popover *popover() const { return m_popover; }
    kit::LayoutConstant *headerViewHeightConstraint() const { return m_headerHeight; }
    kit::LayoutConstant *stopLightViewLeadingConstraint() const { return m_stopLightLeading; }
    kit::LayoutConstant *progressIndicatorCenterXConstraint() const { return m_progressCenterX; }
    kit::LayoutConstant *activityContainerViewHeightConstraint() const { return m_activityHeight; }

    // Selects the tab's row by program; force applies it again while the
    // thread list shows a search. A tab without a row changes nothing.
    virtual void selectTab(const Tab &tab, bool force = false);
    // The row as an index into the tab list, when it is one.
    virtual std::optional<qint64> validIndex(int row) const;
    // Applies the collapsed (true) or expanded layout.
    void configure(bool collapsed);
    void configureCollapsed();
    void configureExpanded();
    virtual void showSection(LSBFooterItem item);
    // Makes the controller the tab list's delegate.
    virtual void bindDataSource();

    // The tab list's reports.
    virtual void dataSourceWithInserted(const std::vector<qint64> &positions);
    virtual void dataSourceWithUpdated(const std::vector<qint64> &positions);
    virtual void dataSourceWithRemoved(const std::vector<qint64> &positions);

    // Renders the status line from the last entry of the queue (its height
    // animated, text, colour and spinner at once); a failed send with no
    // failed draft left drops out of the queue first.
    virtual void updateActivity();
    // The alerts for a failed rename or deletion of a list.
    virtual void subscribeListStore();

    // TableDataSource
    int numberOfRows(KitTableView *table) override;
    bool validateDrop(KitTableView *table, const DraggingInfo &info, int row, TableDropOperation operation) override;
    bool acceptDrop(KitTableView *table, const DraggingInfo &info, int row, TableDropOperation operation) override;
    // TableDelegate
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;
    QString typeSelectString(KitTableView *, int, int) override { return {}; }

    // LeftSideBarTableCellViewDelegate: a row no longer in the table is
    // passed over.
    void leftSideBarTableCellViewToggledSublists(LeftSideBarTableCellView *cell) override;

    // LaterViewControllerDelegate
    void readLaterDateWasSelected(const QDateTime &date) override;
    void laterViewControllerWillDisappear() override;

    virtual void newMessageButtonPressed();

    // The threads of a drop on Read Later, until a date is taken or the
    // chooser goes.
    const std::vector<Thread> &draggingThreads() const { return m_draggingThreads; }
    // The dragged threads, in order, once each; none when the drag holds
    // none or too many.
    static std::vector<Thread> decodeDraggedThreads(const DraggingInfo &info);

    void viewDidAppear() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void subscribeThreadStore();
    virtual void subscribeStateStore();
    virtual void subscribeDraftStore();
    virtual void subscribeHotkeyStore();

private:
    class Reports;

    void handleStateAction(const StateStoreAction &action);
    void handleHotkey(const HotkeyStoreAction &action);
    void tableViewSelectionIsChanging();
    void layoutViews();
    void removeActivity(LeftSideBarActivity activity);
    void showListAlert(const ListStoreAction &action);
    bool showLaterChooser(int row, std::vector<Thread> threads);

    const LibraryStores &m_stores;
    LeftSideBarState m_state = LeftSideBarState::expanded;
    std::shared_ptr<TabsDataSource> m_dataSource;
    std::shared_ptr<Reports> m_reports;
    Tab m_lastSelectedTab = Tab::allInboxes(0);
    std::vector<LeftSideBarActivity> m_activityQueue;
    std::vector<Thread> m_draggingThreads;
    kit::WidthConstraint m_widthConstraint;
    CompositeDisposable m_forever;

    Popover *m_popover;
    LSBFooterViewController *m_footer;
    AppsMenuViewController *m_appsMenu = nullptr;
    ContactsMenuViewController *m_contactsMenu = nullptr;
    DesignableView *m_headerView = nullptr;
    TableView *m_tableView = nullptr;
    ThreadActionButton *m_collapsedNewMessageButton = nullptr;
    ThreadActionButton *m_newMessageButton = nullptr;
    QPointer<DesignableView> m_footerView;
    DesignableView *m_activityContainerView = nullptr;
    Spinner *m_progressIndicator = nullptr;
    QLabel *m_activityMessageLabel = nullptr;
    QLabel *m_sectionHeaderLabel = nullptr;
    kit::LayoutConstant *m_headerHeight;
    kit::LayoutConstant *m_stopLightLeading;
    kit::LayoutConstant *m_progressCenterX;
    kit::LayoutConstant *m_activityHeight;
    QMetaObject::Connection m_viewGone;
};

} // namespace orvanta
