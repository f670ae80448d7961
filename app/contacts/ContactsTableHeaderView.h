#pragma once

#include "kit/KitTableView.h"

namespace orvanta {

// The contacts table's header strip; the kit's, unchanged.
class ContactsTableHeaderView : public KitTableHeaderView {
public:
    using KitTableHeaderView::KitTableHeaderView;
};

// A column title of the contacts table: semibold 12-pixel grey text on
// #F9FBFC without a border, dark grey while pressed.
class ContactsTableHeaderCell : public KitTableHeaderCell {
public:
    explicit ContactsTableHeaderCell(const QString &text, QWidget *parent = nullptr);

    static QColor backgroundColor();
    static QFont titleFont();

protected:
    void draw(QPainter &painter, const QRect &rect, bool highlighted) override;
};

} // namespace orvanta
