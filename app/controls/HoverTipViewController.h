#pragma once

#include "controls/HoverTip.h"
#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

class Popover;

// The one hover tip on screen: every tip shares one popover, which only
// dismiss() closes (a menu coming on screen in its window calls it). Showing
// a tip while another is up moves the popover to the new view with the new
// text; no tip shows in a window while a menu is on screen there.
class HoverTipViewController : public ViewController {
public:
    HoverTipViewController();

    QLabel *messageTextField() const { return m_message; }

    static void show(const HoverTip &tip, QWidget *view);
    static void dismiss();
    // Whether the tip is up in window (a top-level).
    static bool isShownIn(const QWidget *window);
    // The shared popover, made on first use.
    static Popover &popover();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_message = nullptr;
};

} // namespace orvanta
