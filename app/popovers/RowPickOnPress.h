#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QWidget;

namespace orvanta {

class KitTableView;

// Picks a table row on the press itself, for the lists of a tracking popover
// window: the window hands a press inside over (pickOnMouseDown) before the
// table sees it. The press then goes on to the table, which must not pick the
// row a second time: it selects the row when the pick allowed it, without
// asking the delegate again.
class RowPickOnPress : public QObject {
public:
    explicit RowPickOnPress(KitTableView *table);

    // Picks the row under at (a point of from) through the table's delegate;
    // nothing off the rows.
    void pick(QWidget *from, QPoint at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Picked {
        int row;
        bool selectable;
    };

    QPointer<KitTableView> m_table;
    std::optional<Picked> m_picked;
};

} // namespace orvanta
