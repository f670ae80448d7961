#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>
#include <optional>

namespace orvanta {

// The application's push button. It paints its own background, rounded
// corners and border, a flat highlight colour while pressed (where one is
// set), dims to 0.75 while the pointer is over it when showHover is on, and
// shows its hoverTip once the pointer has rested on it for half a second of
// the time source (a button gone or left by then shows nothing). Hover
// follows enter and leave, and is taken again from the pointer after the
// button moves or resizes. It never takes the keyboard focus.
class Button : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool showHover READ showHover WRITE setShowHover)
    Q_PROPERTY(QString hoverTip READ hoverTipText WRITE setHoverTipText)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor)

public:
    explicit Button(QWidget *parent = nullptr);
    explicit Button(const QString &title, QWidget *parent = nullptr);

    static constexpr double hoverAlpha = 0.75;

    // A disabled button is drawn this faded: its colours alone would look pressable.

    static constexpr double disabledAlpha = 0.45;
    static constexpr double hoverTipDelay = 0.5;

    bool showHover() const { return m_showHover; }
    void setShowHover(bool show) { m_showHover = show; }
    // None: no tip. Setting it, to anything, clears the plain tooltip.
    const std::optional<QString> &hoverTip() const { return m_hoverTip; }
    void setHoverTip(const std::optional<QString> &tip);
    // The property form: a null text is none.
    QString hoverTipText() const { return m_hoverTip.value_or(QString()); }
    void setHoverTipText(const QString &tip);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    // Shown while pressed instead of the usual pressed look; invalid: none.
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);

    bool mouseInBounds() const { return m_mouseInBounds; }
    // Every assignment closes the hover tip on screen.
    void setMouseInBounds(bool inBounds);

    // Called with true when the pointer enters, false when it leaves.
    void onHover(std::function<void(bool)> action) { m_hoverAction = std::move(action); }
    void setTitleTextColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

    void pointerEntered();
    void pointerExited();

private:
    void reevaluateHover();

    bool m_showHover = false;
    std::optional<QString> m_hoverTip;
    QColor m_backgroundColor = Qt::transparent;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;
    QColor m_highlightColor;
    bool m_mouseInBounds = false;
    std::function<void(bool)> m_hoverAction;
};

} // namespace orvanta
