#pragma once

#include "kit/ViewController.h"

#include <memory>

namespace orvanta {

struct Attachment;

// The invitation card of the reading pane, for a thread's ".ics" file. For
// now it keeps the file it is given and shows nothing: the card stays
// collapsed at height 0 until the calendar views read the invitation.
class CalendarInviteViewController : public ViewController {
public:
    // Keeps the attachment as the card's.
    void configure(const std::shared_ptr<Attachment> &attachment);
    // Collapses the card; the attachment is kept.
    void hide();

    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }

protected:
    QWidget *loadView() override;

private:
    std::shared_ptr<Attachment> m_attachment;
};

} // namespace orvanta
