#pragma once

#include "compose/ComposeDraftView.h"
#include "kit/KitTableView.h"

#include <QPointer>

#include <memory>

namespace orvanta {

struct Draft;
struct LibraryStores;

// The inline draft row of the reading pane ("composeDraftCell"): one compose
// view, made on the first configure and kept for the cell's life, covering
// the cell exactly and shown every draft the pane gives it. Main thread.
class ComposeDraftTableCellView : public KitCellView {
public:
    // The stores go to the compose view it makes on the first configure.
    explicit ComposeDraftTableCellView(const LibraryStores &stores, QWidget *parent = nullptr);

    // Shows the draft, making the compose view first if there is none.
    void configure(const std::shared_ptr<Draft> &draft);
    // Saves the draft shown (through the draft store, not sending) unless it
    // was deleted, forgets what can be undone, and leaves the compose view
    // without a draft.
    void clearDraftWithDeleted(bool deleted);
    // The compose view lets go of its draft; nothing is saved.
    void prepareForReuse() override;

    ComposeDraftView *composeDraftView() const { return m_composeDraftView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const LibraryStores &m_stores;
    QPointer<ComposeDraftView> m_composeDraftView;
};

} // namespace orvanta
