#pragma once

#include "ThreadList/ThreadsDataSourceItem.h"
#include "kit/KitTableView.h"

#include <optional>

namespace orvanta {

// The row of one file in a contact's list of files. It keeps the item it was
// configured with; it draws nothing yet.
class AttachmentTableCellView : public KitCellView {
public:
    using KitCellView::KitCellView;

    void configure(const ThreadsDataSourceItem &item) { m_item = item; }
    const std::optional<ThreadsDataSourceItem> &item() const { return m_item; }

private:
    std::optional<ThreadsDataSourceItem> m_item;
};

} // namespace orvanta
