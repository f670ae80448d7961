#pragma once

#include <QPoint>

namespace orvanta {

// What a popover's content decides for the popover window around it. Content
// view controllers implement it where they differ from the defaults; the
// window and its controller ask through this interface, never by class.
class PopoverContentRules {
public:
    virtual ~PopoverContentRules() = default;

    // Whether Escape reaching the window closes the popover (prompts that
    // must be answered say no).
    virtual bool escapeCloses() const { return true; }
    // Whether a click in this popover leaves the popover that opened it open
    // (lists opened from another popover).
    virtual bool keepsOpenerOpen() const { return false; }
    // A left press inside the popover, at a point of the content view, before
    // the content's widgets see it. Returns true to swallow the press (the
    // content has acted on it, e.g. picked a row on mouse-down).
    virtual bool pickOnMouseDown(QPoint /*inContent*/) { return false; }
};

} // namespace orvanta
