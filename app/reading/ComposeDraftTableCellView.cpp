/*
 * Shows a draft in a table cell through one editor view, made at the first configure and kept
 * while drafts are swapped in and out.
 */
#include "reading/ComposeDraftTableCellView.h"

#include "compose/ComposeDraftView.h"
#include "state/LibraryStores.h"

#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"

namespace orvanta {

ComposeDraftTableCellView::ComposeDraftTableCellView(const LibraryStores &stores, QWidget *parent)
    : KitCellView(parent)
    , m_stores(stores)
{
    setObjectName(QStringLiteral("composeDraftCell"));
}

void ComposeDraftTableCellView::configure(const std::shared_ptr<Draft> &draft)
{
    if (!m_composeDraftView)
        m_composeDraftView = ComposeDraftView::create(m_stores);
    m_composeDraftView->load(draft, false);
    // setParent hides a widget, so the show below is needed as well.
    if (m_composeDraftView->parentWidget() != this)
        m_composeDraftView->setParent(this);
    m_composeDraftView->setGeometry(rect());
    m_composeDraftView->show();
}

void ComposeDraftTableCellView::clearDraftWithDeleted(bool deleted)
{
    if (!m_composeDraftView)
        return;
    // A deleted draft is not saved, as that would hand it to the store again.
    if (!deleted) {
        if (const std::shared_ptr<Draft> draft = m_composeDraftView->draft())
            m_stores.draftStore().save(*draft);
    }
    m_composeDraftView->clearUndoHistory();
    m_composeDraftView->setDraft(nullptr);
}

void ComposeDraftTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    // Nothing is saved here; clearDraftWithDeleted does that and needs the draft still set, so it
    // has to run first.
    if (m_composeDraftView)
        m_composeDraftView->setDraft(nullptr);
}

void ComposeDraftTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    if (m_composeDraftView)
        m_composeDraftView->setGeometry(rect());
}

} // namespace orvanta
