#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace orvanta {

class PopoverWindowController;

// The panel every popover of the application's own kind is shown in: a
// frameless overlay inside a top-level window, raised above its content,
// drawing its own shadow around a content area clipped to 3-point rounded
// corners. Its geometry includes the shadow margin; contentRect() is the
// popover's frame in its window.
//
// Escape without Ctrl, Alt or Shift closes the popover through its controller
// unless the content's rules keep it open; every other key it is left goes on
// to its window.
class PopoverWindow final : public QWidget {
public:
    // borderWidth is kept for callers that name one; nothing draws it.
    explicit PopoverWindow(PopoverWindowController *controller, double borderWidth = 2.0);

    double borderWidth() const { return m_borderWidth; }
    PopoverWindowController *controller() const { return m_controller; }

    QWidget *contentView() const { return m_content; }
    // A null view keeps the current one.
    void setContentView(QWidget *view);

    // The popover's frame in its window's coordinates.
    QRect contentRect() const;
    void setContentRect(const QRect &rect);

    static constexpr int shadowMargin = 8;
    static constexpr int cornerRadius = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<PopoverWindowController> m_controller;
    QWidget *m_clip = nullptr;
    QPointer<QWidget> m_content;
    double m_borderWidth = 2.0;
};

} // namespace orvanta
