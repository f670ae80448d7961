// The tracking pop-over a thread row opens on hover.
#include "rows/ThreadTableCellView.h"

#include "controls/DesignableView.h"
#include "kit/ControllerFactory.h"
#include "kit/Popover.h"
#include "popovers/TracksViewController.h"

#include <memory>

namespace orvanta {

void ThreadTableCellView::showTracksPopover()
{
    if (m_popover && m_popover->isShown())
        return;
    if (!ControllerFactory::hasController(TracksViewController::storyboard(), TracksViewController::identifier()))
        return;
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(
        TracksViewController::storyboard(), TracksViewController::identifier()));
    auto *tracks = dynamic_cast<TracksViewController *>(made.get());
    if (!tracks || !m_trackView || !m_thread)
        return;
    made.release();
    auto *popover = new Popover;
    setPopover(popover);
    popover->setContentViewController(tracks);
    popover->setBehavior(Popover::Behavior::transient);
    popover->show(m_trackView, m_trackView->rect(), Popover::Edge::bottom);
    // Pointer movements over the pop-over count as over the indicator, in an
    // inactive window too.
    if (m_tracksView)
        m_tracksView->removeEventFilter(this);
    m_tracksView = tracks->view();
    m_tracksView->installEventFilter(this);
    tracks->configure(*m_thread);
}

} // namespace orvanta
