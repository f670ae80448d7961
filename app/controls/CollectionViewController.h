#pragma once

#include "kit/ViewController.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

class CollectionViewFlowLayout;

// One item of a CollectionViewController's grid. viewDidLoad() runs once when
// the grid first makes it; prepareForReuse() runs each time the grid takes it
// back for another index.
class CollectionViewItem : public ViewController {
public:
    using ViewController::ViewController;
    virtual void prepareForReuse() { }
};

// A grid of items in one section over the left-aligned flow layout: no
// inset, items 5 apart, rows minimumLineSpacingForSection() apart. A subclass
// answers numberOfItems() and itemAt(), making each item with makeItem() from
// a maker registered under an identifier; reloadData() hands every shown item
// back for reuse before asking again. Main thread only.
class CollectionViewController : public ViewController {
public:
    static constexpr int interitemSpacing = 5;
    static constexpr int lineSpacing = 2;

    CollectionViewController();
    ~CollectionViewController() override;

    // The widget that holds the items.
    QWidget *collectionView();
    CollectionViewFlowLayout *flowLayout() const { return m_layout; }
    // The grid's width; 0 before its view is made.
    int gridWidth() const;

    // Puts a fresh layout on the grid and reloads it.
    void resize();
    void reloadData();

    // The items on show, in index order.
    int visibleItemCount() const { return int(m_visible.size()); }
    CollectionViewItem *visibleItem(int index) const;

    virtual int numberOfItems() const = 0;
    virtual CollectionViewItem *itemAt(int index) = 0;
    // The selection has no effect here.
    virtual void didSelectItemAt(int) { }
    virtual int minimumLineSpacingForSection() const { return lineSpacing; }
    // The zero size leaves the item at its own size hint.
    virtual QSize sizeForItemAt(int) const { return QSize(); }

    void registerItem(const QString &identifier, std::function<std::unique_ptr<CollectionViewItem>()> maker);
    // A free item of that identifier, prepared for reuse, or a new one.
    CollectionViewItem *makeItem(const QString &identifier);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sizeItems();

    struct Slot {
        QString identifier;
        std::unique_ptr<CollectionViewItem> item;
        bool inUse = false;
    };

    QPointer<QWidget> m_grid;
    CollectionViewFlowLayout *m_layout = nullptr;
    QHash<QString, std::function<std::unique_ptr<CollectionViewItem>()>> m_makers;
    std::vector<Slot> m_slots;
    std::vector<CollectionViewItem *> m_visible;
};

} // namespace orvanta
