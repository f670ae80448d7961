#include "rows/ThreadTableCellView.h"

#include "controls/DesignableView.h"

#include <QVBoxLayout>

namespace orvanta {

ThreadTableCellView::ThreadTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_backgroundView(new DesignableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backgroundView);
}

} // namespace orvanta
