// The preview of a contact's file: the space bar over the resource table and
// the shared preview panel, of which the sidebar is the controller and data
// source while it has control.
#include "mainwindow/RightSideBarViewController.h"

#include "Mail/Records/Attachment.h"
#include "controls/TableView.h"
#include "state/LibraryStores.h"

#include <QKeyEvent>

namespace orvanta {

bool RightSideBarViewController::previewsInMode(ResourceDataSourceMode mode)
{
    return mode == ResourceDataSourceMode::all || mode == ResourceDataSourceMode::attachments;
}

bool RightSideBarViewController::tableKeyEvent(QKeyEvent *event)
{
    if (!previewsInMode(lookupMode()))
        return false;
    // The space bar is the preview's; of the other keys only the releases
    // are taken, so the table still moves its selection.
    const bool space = event->key() == Qt::Key_Space;
    if (event->type() == QEvent::KeyPress)
        return space;
    if (!space || event->isAutoRepeat() || !m_bottomTableView)
        return true;
    if (count() > 0 && m_bottomTableView->selectedRow() > -1)
        m_stores.previewPanel().makeKeyAndOrderFront(this);
    return true;
}

bool RightSideBarViewController::acceptsPreviewPanelControl(kit::PreviewPanel *)
{
    return true;
}

void RightSideBarViewController::beginPreviewPanelControl(kit::PreviewPanel *panel)
{
    panel->setDataSource(this);
}

void RightSideBarViewController::endPreviewPanelControl(kit::PreviewPanel *panel)
{
    if (panel->dataSource() == this)
        panel->setDataSource(nullptr);
}

int RightSideBarViewController::numberOfPreviewItems(kit::PreviewPanel *)
{
    return 1;
}

QUrl RightSideBarViewController::previewItemAt(kit::PreviewPanel *, int index)
{
    // The selection as it is now; nothing is kept.
    if (!previewsInMode(lookupMode()) || !m_bottomTableView)
        return QUrl();
    const int row = m_bottomTableView->selectedRow();
    if (row < 0 || row >= count() || index != 0)
        return QUrl();
    const ResourceDataSourceItem item = lookup(row);
    const Attachment *attachment = item.attachmentValue();
    if (!attachment || !attachment->messageId)
        return QUrl();
    const QString path = attachment->expectedFilePath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

} // namespace orvanta
