#pragma once

#include "controls/HoverTip.h"
#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

class Popover;

// The one hover tip on screen: every tip shares one popover, which only
// dismiss() closes. Showing a tip while another is up moves the popover to the
// new view with the new text.
class HoverTipViewController : public ViewController {
public:
    HoverTipViewController();

    QLabel *messageTextField() const { return m_message; }

    static void show(const HoverTip &tip, QWidget *view);
    static void dismiss();
    // The shared popover, made on first use.
    static Popover &popover();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_message = nullptr;
};

} // namespace orvanta
