#pragma once

#include "controls/DesignableView.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace orvanta {

// One item of a SegmentStripView; the strip sets its selection.
class SegmentStripItem : public DesignableView {
public:
    using DesignableView::DesignableView;

    bool isSelected() const { return m_selected; }
    // Subclasses restyle after calling this.
    virtual void setSelected(bool selected) { m_selected = selected; }

private:
    bool m_selected = false;
};

// A strip of items in one row, side by side without spacing, each given an
// equal share of the strip's width as it resizes. The items are made by the
// maker at reloadData(); a maker that gives none gets a plain item there.
//
// A press and its release over the same item select that item alone and then
// call didSelectItem; the selecting calls below never do. Main thread only.
class SegmentStripView : public QWidget {
public:
    using ItemMaker = std::function<SegmentStripItem *(int index)>;

    explicit SegmentStripView(QWidget *parent = nullptr);

    void setItemMaker(ItemMaker maker) { m_maker = std::move(maker); }
    // Drops every item (and so the selection) and makes count new ones.
    void reloadData(int count);

    int numberOfItems() const { return int(m_items.size()); }
    // Null outside the strip.
    SegmentStripItem *item(int index) const;
    // In the order of the items.
    std::vector<int> selectedIndexes() const;
    std::optional<int> firstSelectedIndex() const;
    // Marks an item selected, leaving the others; nothing outside the strip.
    void selectItem(int index);
    void deselectAll();

    std::function<void(int index)> didSelectItem;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int indexAt(const QPoint &point) const;

    ItemMaker m_maker;
    std::vector<SegmentStripItem *> m_items;
    QHBoxLayout *m_layout = nullptr;
    int m_pressed = -1;
};

} // namespace orvanta
