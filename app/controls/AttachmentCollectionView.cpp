#include "controls/AttachmentCollectionView.h"

#include "controls/AttachmentCollectionViewItem.h"
#include "controls/CollectionViewFlowLayout.h"
#include "kit/ControllerFactory.h"

#include "Mail/Records/Attachment.h"

#include <algorithm>

namespace orvanta {

namespace {

const QString storyboard = QStringLiteral("ThreadDetail");
const QString identifier = QStringLiteral("attachmentCollectionCell");
constexpr int spacing = 10;

} // namespace

void AttachmentCollectionView::registerItem()
{
    static const bool registered = [] {
        ControllerFactory::registerViewController(
            storyboard, identifier, [] { return new AttachmentCollectionViewItem; });
        return true;
    }();
    (void)registered;
}

AttachmentCollectionView::AttachmentCollectionView(QWidget *parent)
    : QWidget(parent)
{
    registerItem();
    m_layout = new CollectionViewFlowLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setMinimumInteritemSpacing(spacing);
    m_layout->setMinimumLineSpacing(spacing);
    m_maxItemSize = QSize(0, 0);
    m_minItemSize
        = QSize(int(AttachmentCollectionViewItem::MinCellWidth), int(AttachmentCollectionViewItem::CellHeight));
}

AttachmentCollectionView::~AttachmentCollectionView()
{
    clearItems();
}

ViewController *AttachmentCollectionView::itemAt(int index) const
{
    return index >= 0 && index < itemCount() ? m_items[size_t(index)].get() : nullptr;
}

void AttachmentCollectionView::setContent(const QList<std::shared_ptr<Attachment>> &content)
{
    clearItems();
    m_content = content;
    for (const std::shared_ptr<Attachment> &element : content) {
        ViewController *item = newItemForRepresentedObject(element);
        m_items.emplace_back(item);
        m_layout->addWidget(item->view());
        item->view()->show();
    }
    sizeItems();
    updateGeometry();
}

ViewController *AttachmentCollectionView::newItemForRepresentedObject(const std::shared_ptr<Attachment> &object)
{
    ViewController *made = ControllerFactory::instantiateViewController(storyboard, identifier);
    if (auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(made); tile && m_delegate && object) {
        tile->configure(object, m_delegate);
        return tile;
    }
    delete made;
    return new ViewController;
}

void AttachmentCollectionView::clearItems()
{
    for (std::unique_ptr<ViewController> &item : m_items) {
        if (item->isViewLoaded())
            delete item->view();
    }
    m_items.clear();
}

int AttachmentCollectionView::columnsAt(int width)
{
    // As many columns of the minimum width as fit (there is no maximum).
    const int minimum = int(AttachmentCollectionViewItem::MinCellWidth);
    return std::max(1, (width + spacing) / (minimum + spacing));
}

int AttachmentCollectionView::itemWidth(int width) const
{
    // The columns share the row.
    const int columns = columnsAt(width);
    return std::max(m_minItemSize.width(), (width - (columns - 1) * spacing) / columns);
}

int AttachmentCollectionView::heightForItems(int count, int width)
{
    if (count <= 0)
        return 0;
    const int columns = columnsAt(width);
    const int rows = (count + columns - 1) / columns;
    return rows * int(AttachmentCollectionViewItem::CellHeight) + (rows - 1) * spacing;
}

void AttachmentCollectionView::sizeItems()
{
    const int width = itemWidth(contentsRect().width());
    for (const std::unique_ptr<ViewController> &item : m_items) {
        QWidget *view = item->view();
        if (dynamic_cast<AttachmentCollectionViewItem *>(item.get()))
            view->setFixedWidth(width);
        else
            view->setFixedSize(width, m_minItemSize.height());
    }
}

int AttachmentCollectionView::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

void AttachmentCollectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeItems();
}

} // namespace orvanta
