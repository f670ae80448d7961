/*
 * Shows a subclass's items in a flow layout and pools them for reuse. Loading the view builds the
 * grid, then resize() gives it a layout and reloadData() fills it. reloadData() frees the slots
 * and calls itemAt() for each index, which claims them again through makeItem(). m_slots owns the
 * items, while m_visible only points at those on show. A change of the grid's width asks for the
 * sizes again without a reload.
 */
#include "controls/CollectionViewController.h"

#include "controls/CollectionViewFlowLayout.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvanta {

CollectionViewController::CollectionViewController() = default;

CollectionViewController::~CollectionViewController()
{
    // The items' views live in the grid, and their hover handlers reach the
    // items: the views go first.
    m_visible.clear();
    for (Slot &slot : m_slots)
        delete slot.item->view();
    m_slots.clear();
}

QWidget *CollectionViewController::collectionView()
{
    // Called for its effect: loadView() is what sets m_grid.
    view();
    return m_grid;
}

QWidget *CollectionViewController::loadView()
{
    auto *root = new QWidget;
    auto *box = new QVBoxLayout(root);
    box->setContentsMargins(0, 0, 0, 0);
    m_grid = new QWidget(root);
    m_grid->setObjectName(QStringLiteral("collectionView"));
    box->addWidget(m_grid);
    m_grid->installEventFilter(this);
    return root;
}

void CollectionViewController::viewDidLoad()
{
    // The first load thus already asks the subclass for its items, so their makers must be
    // registered by then.
    resize();
}

void CollectionViewController::resize()
{
    view();
    for (CollectionViewItem *item : m_visible)
        m_layout->removeWidget(item->view());
    // A widget holds one layout at a time, so the old one goes before the new one is made on
    // m_grid.
    delete m_layout;
    m_layout = new CollectionViewFlowLayout(m_grid);
    m_layout->setSectionInset(QMargins());
    m_layout->setMinimumInteritemSpacing(interitemSpacing);
    m_layout->setMinimumLineSpacing(lineSpacing);
    m_visible.clear();
    reloadData();
}

void CollectionViewController::reloadData()
{
    view();
    for (CollectionViewItem *item : m_visible) {
        m_layout->removeWidget(item->view());
        item->view()->hide();
    }
    m_visible.clear();
    // Freed before itemAt() runs, or makeItem() would find no free slot and the pool would grow at
    // each reload.
    for (Slot &slot : m_slots)
        slot.inUse = false;
    m_layout->setMinimumLineSpacing(minimumLineSpacingForSection());
    const int count = numberOfItems();
    for (int index = 0; index < count; ++index) {
        CollectionViewItem *item = itemAt(index);
        if (!item)
            continue;
        QWidget *itemView = item->view();
        if (const QSize size = sizeForItemAt(index); size.isValid() && !size.isEmpty())
            itemView->setFixedSize(size);
        m_layout->addWidget(itemView);
        // A reused view was hidden before and a new one by setParent(), and the layout gives a
        // hidden widget no room.
        itemView->show();
        m_visible.push_back(item);
    }
    m_layout->invalidate();
    m_grid->updateGeometry();
}

void CollectionViewController::sizeItems()
{
    for (int index = 0; index < int(m_visible.size()); ++index) {
        if (const QSize size = sizeForItemAt(index); size.isValid() && !size.isEmpty())
            m_visible[size_t(index)]->view()->setFixedSize(size);
    }
    m_layout->invalidate();
    m_grid->updateGeometry();
}

int CollectionViewController::gridWidth() const
{
    return m_grid ? m_grid->width() : 0;
}

bool CollectionViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Sizes may depend on the grid's width (a token no wider than its strip).
    if (event->type() == QEvent::Resize && watched == m_grid && m_layout) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Only a new width counts. Sizing the items can change the grid's height, and reacting to
        // that would run sizeItems() again for nothing.
        if (resize->oldSize().width() != resize->size().width())
            sizeItems();
    }
    return ViewController::eventFilter(watched, event);
}

CollectionViewItem *CollectionViewController::visibleItem(int index) const
{
    return index >= 0 && index < int(m_visible.size()) ? m_visible[size_t(index)] : nullptr;
}

void CollectionViewController::registerItem(
    const QString &identifier, std::function<std::unique_ptr<CollectionViewItem>()> maker)
{
    // Replaces an earlier maker of the same identifier; items it already made stay in the pool.
    m_makers.insert(identifier, std::move(maker));
}

CollectionViewItem *CollectionViewController::makeItem(const QString &identifier)
{
    for (Slot &slot : m_slots) {
        if (!slot.inUse && slot.identifier == identifier) {
            slot.inUse = true;
            slot.item->prepareForReuse();
            return slot.item.get();
        }
    }
    const auto maker = m_makers.constFind(identifier);
    Q_ASSERT_X(maker != m_makers.constEnd(), "CollectionViewController", "no item registered under the identifier");
    if (maker == m_makers.constEnd())
        return nullptr;
    std::unique_ptr<CollectionViewItem> item = (*maker)();
    item->view()->setParent(m_grid);
    // Slots may move as the vector grows, but each item has its own heap allocation, so the
    // pointers in m_visible stay valid.
    m_slots.push_back(Slot { identifier, std::move(item), true });
    return m_slots.back().item.get();
}

} // namespace orvanta
