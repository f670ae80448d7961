#pragma once

#include "kit/KitTableView.h"

namespace orvanta {

class DesignableView;

// The cell of one thread row. Its background view fills the cell and carries
// the row's look (a white card while the row is dragged).
class ThreadTableCellView : public KitCellView {
public:
    explicit ThreadTableCellView(QWidget *parent = nullptr);

    DesignableView *backgroundView() const { return m_backgroundView; }

private:
    DesignableView *m_backgroundView;
};

} // namespace orvanta
