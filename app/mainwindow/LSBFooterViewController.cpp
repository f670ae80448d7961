/*
 * Maps the footer's items onto a table along one axis: an item's position is its column while the
 * sidebar is expanded and its row while it is collapsed. The row count, column count, cell lookup
 * and partial reloads each read m_collapsed, so they have to agree on that mapping. State bus
 * actions change m_selectedItem or m_collapsed and reload cells, and team store actions reload the
 * whole table. Height travels separately: updateTableLayout sets a layout constant, whose callback
 * places the table and then tells whoever registered for height changes.
 */
#include "mainwindow/LSBFooterViewController.h"

#include "controls/ColorPalette.h"
#include "kit/LayoutConstant.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>

namespace orvanta {

namespace {

LSBFooterViewController::MenuOpener &installedOpener()
{
    // Built on first use, so an opener can be installed at any point of startup. One opener serves
    // every footer.
    static LSBFooterViewController::MenuOpener opener;
    return opener;
}

const std::vector<LSBFooterItem> &allItems()
{
    static const std::vector<LSBFooterItem> items { LSBFooterItem::mail, LSBFooterItem::apps, LSBFooterItem::contacts,
        LSBFooterItem::options };
    return items;
}

} // namespace

LSBFooterViewController::LSBFooterViewController(const LibraryStores &stores)
    : m_teamStore(stores.teamStore())
    , m_userStore(stores.userStore())
    , m_tableViewHeight(new kit::LayoutConstant(rowHeight, this))
{
}

LSBFooterViewController::~LSBFooterViewController()
{
    // The guarded pointers held by the subscriptions turn null only in QObject's destructor, after
    // this body, so the subscriptions have to end here first.
    m_forever.dispose();
    // The view may outlive the controller, in its container: its table lets go.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    // Tested first because view() builds a view that is not loaded yet, which must not happen
    // during destruction.
    if (QWidget *root = isViewLoaded() ? view() : nullptr)
        root->removeEventFilter(this);
}

void LSBFooterViewController::setMenuOpener(MenuOpener opener)
{
    installedOpener() = std::move(opener);
}

void LSBFooterViewController::openMenu(QWidget *anchor, QWidget *window)
{
    // Calling an empty std::function throws std::bad_function_call.
    if (installedOpener())
        installedOpener()(anchor, window);
}

KitTableView *LSBFooterViewController::tableView()
{
    // Loading the view runs viewDidLoad, which sets m_tableView.
    view();
    return m_tableView;
}

void LSBFooterViewController::setItems(std::vector<LSBFooterItem> items)
{
    // Compared before the move overwrites m_items. Only the count matters to the layout; the cells
    // are not reloaded here in either case.
    const bool recount = items.size() != m_items.size();
    m_items = std::move(items);
    if (recount)
        updateTableLayout();
}

QWidget *LSBFooterViewController::loadView()
{
    auto *root = new QWidget;
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::navy());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    // The root is a plain widget, so its resizes and layout requests are picked up by eventFilter,
    // which turns them into viewDidLayout.
    root->installEventFilter(this);
    return root;
}

void LSBFooterViewController::viewDidLoad()
{
    QWidget *root = view();
    // The interface file's table: one plain column, no header, no scrolling.
    auto *table = new KitTableView(root);
    m_tableView = table;
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    QPalette tableColors = table->viewport()->palette();
    tableColors.setColor(QPalette::Window, ColorPalette::navy());
    tableColors.setColor(QPalette::Base, ColorPalette::navy());
    table->viewport()->setPalette(tableColors);
    table->viewport()->setAutoFillBackground(true);
    table->addColumn(QString(), root->width());
    // The capture binds to the store itself and not to this controller, so the factory still works
    // if the table outlives the controller.
    table->registerCell(
        cellIdentifier(), [&userStore = m_userStore] { return new LSBFooterItemTableCellView(userStore); });
    table->setDataSource(this);
    table->setDelegate(this);
    m_tableViewHeight->setApply([this](double) {
        layoutTable();
        if (m_heightChanged)
            m_heightChanged();
    });

    // With the list still empty this goes from 0 to 4 items and adds the missing columns, so the
    // table, its delegate and the height callback have to be in place before it. The reload at the
    // end then finds a column for every item.
    updateItems();
    subscribeStateStore();
    subscribeTeamStore();
    table->reloadData();
}

bool LSBFooterViewController::eventFilter(QObject *watched, QEvent *event)
{
    // isViewLoaded comes first so that an early event does not build the view through view(). The
    // event is only observed and still goes on to the base class.
    if (isViewLoaded() && watched == view()
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        viewDidLayout();
    return ViewController::eventFilter(watched, event);
}

void LSBFooterViewController::layoutTable()
{
    if (!m_tableView || !isViewLoaded())
        return;
    // Widget geometry takes whole pixels: 49.6 becomes 50, and a negative height becomes 0.
    const int height = std::max(0, int(std::lround(m_tableViewHeight->constant())));
    m_tableView->setGeometry(0, 0, view()->width(), height);
}

void LSBFooterViewController::viewWillAppear()
{
    updateItems();
}

void LSBFooterViewController::viewDidAppear()
{
    QPointer<LSBFooterViewController> self(this);
    app::delay(tipDelaySeconds, [self] {
        if (self)
            self->offerOnboardingTip();
    });
}

void LSBFooterViewController::offerOnboardingTip()
{
    // Not over the onboarding pop-over, whose buttons are the way on.
    if (StateStore::sharedInstance().inOnboarding())
        return;
    // One tip per appearance; whether it really shows is the tooltip's call.
    const OnboardingTip apps(OnboardingTip::Kind::Vuradadu);
    // When the apps cell is gone or its tip was already shown, the Contacts tip gets its turn
    // below.
    if (m_appsItemCell && !apps.isShown()) {
        TooltipViewController::show(m_userStore, apps, m_appsItemCell);
        return;
    }
    const OnboardingTip contacts(OnboardingTip::Kind::Contacts);
    if (m_contactsCell && !contacts.isShown())
        TooltipViewController::show(m_userStore, contacts, m_contactsCell);
}

void LSBFooterViewController::viewDidLayout()
{
    updateItems();
    updateTableLayout();
    // Called directly too, so that the table follows a new width even when the height stays at 50.
    layoutTable();
    if (m_tableView)
        m_tableView->layoutSubtreeIfNeeded();
}

void LSBFooterViewController::updateItems()
{
    setItems(allItems());
}

void LSBFooterViewController::updateTableLayout()
{
    KitTableView *table = m_tableView;
    const int count = int(m_items.size());
    // An empty list also has to stop here because the width is divided by count below.
    if (!table || count == 0)
        return;
    const double row = heightOfRow(table, 0).value_or(rowHeight);
    // Four items of 50 make one column 200 high when collapsed, and four columns 50 high when
    // expanded. Columns are added and removed at the end, so the first one always stays.
    if (m_collapsed) {
        while (table->columnCount() > 1)
            table->removeColumn(table->columnCount() - 1);
        m_tableViewHeight->setConstant(row * count);
    } else {
        while (table->columnCount() != count) {
            if (table->columnCount() < count)
                table->addColumn(QString(), 0);
            else
                table->removeColumn(table->columnCount() - 1);
        }
        m_tableViewHeight->setConstant(row);
    }
    const int width = view()->width();
    const int columns = table->columnCount();
    // A single column takes the full width, though count is still 4 while collapsed. Otherwise the
    // division is in whole pixels: 203 over 4 gives 50 each and leaves 3 at the right.
    for (int column = 0; column < columns; ++column)
        table->setColumnWidth(column, columns == 1 ? width : width / count);
}

int LSBFooterViewController::numberOfRows(KitTableView *)
{
    return m_collapsed ? int(m_items.size()) : 1;
}

std::optional<double> LSBFooterViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

QWidget *LSBFooterViewController::viewFor(KitTableView *table, int column, int row)
{
    // A column the table no longer has names no item.
    if (column < 0 || column >= table->columnCount())
        return nullptr;
    // Position 2, Contacts, is row 2 when collapsed and column 2 when expanded.
    const int position = m_collapsed ? row : column;
    if (position < 0 || position >= int(m_items.size()))
        return nullptr;
    // The cast holds because viewDidLoad registers this cell type under the identifier.
    auto *cell = static_cast<LSBFooterItemTableCellView *>(table->makeView(cellIdentifier()));
    const LSBFooterItem item = m_items[size_t(position)];
    cell->configure(item, this, item == m_selectedItem);
    if (item == LSBFooterItem::apps)
        m_appsItemCell = cell;
    else if (item == LSBFooterItem::contacts)
        m_contactsCell = cell;
    return cell;
}

void LSBFooterViewController::selectItem(LSBFooterItem item)
{
    if (item == m_selectedItem)
        return;
    // Set before the reload, since viewFor compares each item with it.
    m_selectedItem = item;
    reloadItems();
}

void LSBFooterViewController::reloadItems()
{
    if (!m_tableView)
        return;
    // Named by the mode; until the next layout some of these may be missing
    // from the table, which leaves them out.
    for (int position = 0; position < int(m_items.size()); ++position) {
        // The Options cell looks the same selected or not, and configuring it again would load the
        // user's picture anew.
        if (m_items[size_t(position)] == LSBFooterItem::options)
            continue;
        // Rows come first, then columns.
        if (m_collapsed)
            m_tableView->reloadData({ position }, { 0 });
        else
            m_tableView->reloadData({ 0 }, { position });
    }
}

void LSBFooterViewController::subscribeStateStore()
{
    // Taken without a hop, as the bus delivers on the main thread at once.
    QPointer<LSBFooterViewController> self(this);
    m_forever.add(StateStore::sharedInstance().subscribe([self](const StateStoreAction &action) {
        if (self)
            self->handleStateAction(action);
    }));
}

void LSBFooterViewController::handleStateAction(const StateStoreAction &action)
{
    // The sidebar's new-message button selects Mail on the bus just before this action, in which
    // case selectItem finds nothing to change.
    if (action.payload<StateStoreAction::ComposeNewDraft>()) {
        selectItem(LSBFooterItem::mail);
    } else if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>()) {
        // Changed before the reload, because numberOfRows and viewFor read it to choose the axis.
        m_collapsed = collapsed->collapsed;
        updateItems();
        if (m_tableView) {
            m_tableView->reloadData();
            // The columns and the height follow at the next layout.
            if (isViewLoaded())
                QCoreApplication::postEvent(view(), new QEvent(QEvent::LayoutRequest));
        }
    } else if (const auto *selected = action.payload<StateStoreAction::LsbFooterItemSelected>()) {
        selectItem(selected->item);
    }
}

void LSBFooterViewController::subscribeTeamStore()
{
    QPointer<LSBFooterViewController> self(this);
    m_forever.add(m_teamStore.observeOn(Scheduler::main()).subscribe([self](const TeamStoreAction &action) {
        if (!self || action.kind() == TeamStoreAction::Case::salesforceAuthentication)
            return;
        self->updateItems();
        // A full reload, unlike reloadItems, also makes the Options cell again, so the current
        // user's picture is asked for afresh.
        if (self->m_tableView)
            self->m_tableView->reloadData();
    }));
}

} // namespace orvanta
