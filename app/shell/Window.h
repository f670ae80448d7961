#pragma once

#include <QWidget>

namespace orvanta {

class StoplightButtonView;

// The main window: frameless (the application draws its own title-bar
// buttons in the content), resizable and minimisable. A press on its
// background moves it through the window system, within 6 px of an edge
// resizes it. A close request hides it; it stays loaded and comes back as it
// was. Its own title-bar buttons, in a strip at the top, show only while
// the window is in full screen, where the content's own set hides.
class Window : public QWidget {
public:
    static constexpr int resizeMargin = 6;

    explicit Window(QWidget *parent = nullptr);

    // Hides or shows the window's own title-bar buttons.
    void toggleStoplightIcons(bool hide);
    StoplightButtonView *stoplightButtons() const { return m_stoplights; }
    QWidget *stoplightStrip() const { return m_strip; }

    // The edges within the resize margin of a point, none in the middle.
    Qt::Edges edgesAt(const QPoint &point) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_strip;
    StoplightButtonView *m_stoplights;
};

} // namespace orvanta
