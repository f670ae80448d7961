#pragma once

#include "controls/DesignableView.h"

namespace orvanta {

// An overlay that makes what lies beneath it inert to the mouse while shown:
// left-button clicks, drags, pointer movement and wheel turns over it stop
// here, and the cursor stays the overlay's. Keys pass; the overlay never
// takes the focus. It keeps DesignableView's look, but no hover colour or
// callback.
class BlockingView : public DesignableView {
public:
    explicit BlockingView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void pointerEntered() override { }
    void pointerExited() override { }
};

} // namespace orvanta
