/*
 * Fills a table with the contact and group items its owner passes to update, and turns a chosen
 * row into an announcement. The controller is both data source and delegate of the table, so rows,
 * cells, heights and clicks are all answered from m_items. Clicks and the owner's own calls meet
 * in shouldSelectRow(int), which tells the state bus about a contact before the delegate hears of
 * it. The accessors for the table and its background call view() first, because loadView creates
 * both.
 */
#include "popovers/ContactsSuggestionViewController.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "kit/ControllerFactory.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/RowPickOnPress.h"
#include "state/StateStore.h"

#include "Contacts/ContactStore.h"

#include <QVBoxLayout>

namespace orvanta {

ContactsSuggestionViewController::ContactsSuggestionViewController(
    ContactStore &contactStore, StateStore &states, QObject *parent)
    : ViewController(parent)
    , m_contactStore(contactStore)
    , m_states(states)
{
}

ContactsSuggestionViewController::~ContactsSuggestionViewController()
{
    // The table can go before or after the controller. Its QPointer is null in the first case; in
    // the second the table must forget this object, or it would call into a destroyed data source
    // and delegate.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void ContactsSuggestionViewController::registerController(const LibraryStoresSource &stores)
{
    // The source is copied into the maker and asked for its stores only when a controller is made,
    // not at registration.
    ControllerFactory::registerViewController(storyboard(), identifier(), [stores] {
        const LibraryStores &library = stores();
        return new ContactsSuggestionViewController(library.contactStore(), library.stateStore());
    });
}

QWidget *ContactsSuggestionViewController::loadView()
{
    auto *background = new DesignableView;
    setBackgroundView(background);
    m_table = new KitTableView(background);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setRowHeight(rowHeight);
    // The cell maker captures the store's address and not the controller, so it depends only on
    // the store staying alive.
    ContactStore *contacts = &m_contactStore;
    m_table->registerCell(cellIdentifier(), [contacts] { return new ContactTableCellView(*contacts); });
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_pressPicks = new RowPickOnPress(m_table);
    auto *layout = new QVBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    return background;
}

void ContactsSuggestionViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The owner's field keeps the keys and drives the selection itself.
    m_table->setFocusPolicy(Qt::NoFocus);
    // The viewport is a widget of its own with its own focus policy, so setting the table's alone
    // would not cover it.
    m_table->viewport()->setFocusPolicy(Qt::NoFocus);
    if (m_table->hasFocus())
        m_table->clearFocus();
}

DesignableView *ContactsSuggestionViewController::backgroundView()
{
    view();
    return m_backgroundView;
}

void ContactsSuggestionViewController::setBackgroundView(DesignableView *view)
{
    m_backgroundView = view;
    if (view)
        view->setBackgroundColor(ColorPalette::magenta());
}

KitTableView *ContactsSuggestionViewController::tableView()
{
    view();
    return m_table;
}

void ContactsSuggestionViewController::update(std::vector<ContactItem> items)
{
    // The items are in place before the reload, since the table's questions about rows are
    // answered from m_items.
    m_items = std::move(items);
    if (KitTableView *table = tableView())
        table->reloadData();
}

bool ContactsSuggestionViewController::shouldSelectRow(int row)
{
    // A row of -1 or one left over from a longer list ends here, before anything is announced.
    if (row < 0 || row >= int(m_items.size()))
        return false;
    // A copy: the delegate may hand the list new items.
    const ContactItem item = m_items[size_t(row)];
    if (const SuggestedContact *contact = item.suggestedContact()) {
        m_states.emit(StateStoreAction::ContactEmailSelected { contact->email, false });
        if (m_delegate)
            m_delegate->suggestedContactSelected(*contact);
    } else if (const ContactGroup *group = item.group()) {
        if (m_delegate)
            m_delegate->contactGroupSelected(*group);
    }
    // True means that the row exists, even when no delegate is set to hear of the choice.
    return true;
}

QString ContactsSuggestionViewController::rowText(const ContactItem &item)
{
    if (const ContactGroup *group = item.group())
        return group->name;
    const SuggestedContact &contact = *item.suggestedContact();
    return contact.fullName.isEmpty() ? contact.email : contact.fullName + QStringLiteral("  ") + contact.email;
}

bool ContactsSuggestionViewController::pickOnMouseDown(QPoint inContent)
{
    // m_pressPicks is a plain pointer to a child of the table, so it may be used only while
    // m_table is still set.
    if (m_pressPicks && m_table)
        m_pressPicks->pick(view(), inContent);
    return false;
}

int ContactsSuggestionViewController::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *ContactsSuggestionViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    QWidget *made = table->makeView(cellIdentifier());
    auto *cell = dynamic_cast<ContactTableCellView *>(made);
    if (!cell) {
        // Another kind of view under the name: the row goes without one.
        if (made)
            table->recycleView(made);
        // The view goes back to the table before null is returned, so that it is not left without
        // an owner.
        return nullptr;
    }
    cell->configure(m_items[size_t(row)]);
    return cell;
}

KitRowView *ContactsSuggestionViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5f);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist(), ColorPalette::clear());
}

std::optional<double> ContactsSuggestionViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> ContactsSuggestionViewController::shouldSelectRow(KitTableView *, int row)
{
    // The table's question is itself the act of choosing: answering it announces the contact or
    // group through the public overload.
    return shouldSelectRow(row);
}

} // namespace orvanta
