#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvanta {

// The general container view: a background, rounded corners and a border it
// paints itself, set by property name or from code, and a hover colour and a
// hover callback that follow the pointer (whether the window is active or
// not).
//
// Like a view that gains its drawing layer only once a look property is set,
// the view shows its hover colour only after one of backgroundColor,
// cornerRadius, borderColor or borderWidth was set; the callback fires
// regardless. Leaving puts back the background saved on entering. Hover is
// taken again from the pointer after the view moves or resizes, since a
// relayout under a still pointer need not send enter or leave.
class DesignableView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(bool isCircle READ isCircle WRITE setIsCircle)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)

public:
    explicit DesignableView(QWidget *parent = nullptr);

    // Invalid when there is none.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    // Setting it makes the corner radius half the current width, once; it
    // does not follow later size changes.
    bool isCircle() const { return false; }
    void setIsCircle(bool circle);
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor &color);

    // Called with true when the pointer enters, false when it leaves.
    void onHover(std::function<void(bool)> action);

    bool isHovered() const { return m_hovered; }
    // Whether a look property was set, so the view paints a look of its own.
    bool hasLook() const { return m_hasLook; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

    // Hover handling a subclass may replace (BlockingView does).
    virtual void pointerEntered();
    virtual void pointerExited();
    // Takes the hover state from where the pointer is now.
    void reevaluateHover();

private:
    void setHovered(bool hovered);

    bool m_hasLook = false;
    QColor m_backgroundColor;
    double m_cornerRadius = 0;
    QColor m_borderColor;
    double m_borderWidth = 0;
    QColor m_hoverColor;
    std::optional<QColor> m_savedBackground;
    std::function<void(bool)> m_hoverAction;
    bool m_hovered = false;
};

// A plain view laid out from the top down: every Qt widget is.
class FlippedView : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace orvanta
