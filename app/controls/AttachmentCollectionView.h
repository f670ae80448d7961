#pragma once

#include <QList>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

namespace orvanta {

struct Attachment;
class AttachmentCollectionViewItemDelegate;
class CollectionViewFlowLayout;
class ViewController;

// The strip of attachment tiles under a message body, in the composer and in
// the template editor. Its owner sets the delegate, then the content; each new
// content makes new tiles ("ThreadDetail"/"attachmentCollectionCell"), one per
// element, configured with the delegate. Without a delegate, or for an element
// that is no attachment (a null one), the item is a plain empty one. Tiles are
// at least MinCellWidth x CellHeight and share the row's width; the owner sets
// the strip's own height.
class AttachmentCollectionView : public QWidget {
public:
    explicit AttachmentCollectionView(QWidget *parent = nullptr);
    ~AttachmentCollectionView() override;

    // Not owned: the owner holds the strip.
    AttachmentCollectionViewItemDelegate *attachmentCollectionViewItemDelegate() const { return m_delegate; }
    void setAttachmentCollectionViewItemDelegate(AttachmentCollectionViewItemDelegate *delegate)
    {
        m_delegate = delegate;
    }

    const QList<std::shared_ptr<Attachment>> &content() const { return m_content; }
    void setContent(const QList<std::shared_ptr<Attachment>> &content);

    // The items made for the content, in its order.
    int itemCount() const { return int(m_items.size()); }
    ViewController *itemAt(int index) const;

    QSize minItemSize() const { return m_minItemSize; }
    // The zero size: no maximum.
    QSize maxItemSize() const { return m_maxItemSize; }
    CollectionViewFlowLayout *flowLayout() const { return m_layout; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The height count tiles take at width: as many rows as the columns of
    // itemWidth() leave, each a tile high, the line spacing between them.
    static int heightForItems(int count, int width);

    // Registers the tile's maker under its storyboard name, once.
    static void registerItem();

protected:
    void resizeEvent(QResizeEvent *event) override;

    ViewController *newItemForRepresentedObject(const std::shared_ptr<Attachment> &object);

private:
    static int columnsAt(int width);
    int itemWidth(int width) const;
    void sizeItems();
    void clearItems();

    AttachmentCollectionViewItemDelegate *m_delegate = nullptr;
    QList<std::shared_ptr<Attachment>> m_content;
    std::vector<std::unique_ptr<ViewController>> m_items;
    CollectionViewFlowLayout *m_layout = nullptr;
    QSize m_minItemSize;
    QSize m_maxItemSize;
};

} // namespace orvanta
