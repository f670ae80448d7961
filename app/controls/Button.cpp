/*
 * Draws a flat push button and tracks whether the pointer is over it. Enter and leave events and
 * every move or resize lead to pointerEntered() or pointerExited(), which set m_mouseInBounds,
 * start the dimming and call the hover action. That flag keeps the two in alternation, and the
 * delayed tip check reads it again before it shows anything. The colour and border setters only
 * store a value and ask for a repaint; paintEvent() does the rest.
 */
#include "controls/Button.h"

#include "controls/HoverTipViewController.h"
#include "kit/ViewAlpha.h"
#include "state/AppGlobals.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvanta {

namespace {

// The animator's default duration.
constexpr double dimSeconds = 0.25;

} // namespace

Button::Button(QWidget *parent)
    : Button(QString(), parent)
{
}

Button::Button(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void Button::setHoverTip(const std::optional<QString> &tip)
{
    m_hoverTip = tip;
    // Without this Qt would show its own tooltip as well as the hover tip.
    setToolTip(QString());
}

void Button::setHoverTipText(const QString &tip)
{
    // Only a null string means no tip; an empty but non-null one is stored as a tip with empty
    // text.
    setHoverTip(tip.isNull() ? std::nullopt : std::optional(tip));
}

void Button::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void Button::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void Button::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void Button::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void Button::setHighlightColor(const QColor &color)
{
    m_highlightColor = color;
    update();
}

void Button::setMouseInBounds(bool inBounds)
{
    m_mouseInBounds = inBounds;
    HoverTipViewController::dismiss();
}

void Button::setTitleTextColor(const QColor &color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::ButtonText, color);
    setPalette(colors);
}

void Button::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledAlpha);
    // A pen is centred on its path, so the path moves in by half the width to keep the whole
    // border inside the widget: a border of 1.5 insets it by 0.75 on each side.
    const double inset = m_borderWidth / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_cornerRadius, m_cornerRadius);
    QColor fill = m_backgroundColor;
    if (isDown() && m_highlightColor.isValid())
        fill = m_highlightColor;
    painter.fillPath(path, fill);
    if (m_borderWidth > 0)
        painter.strokePath(path, QPen(m_borderColor, m_borderWidth));

    // The style draws the label alone, never its bevel, which would cover the fill above. The
    // option carries the text, icon and palette, and so the colour from setTitleTextColor().
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // The flat colour stands for the pressed look when there is one.
    if (m_highlightColor.isValid())
        option.state &= ~QStyle::State_Sunken;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

void Button::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // reevaluateHover() may have noted the pointer already; a second entry would call the hover
    // action again and queue another tip check.
    if (!m_mouseInBounds)
        pointerEntered();
}

void Button::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (m_mouseInBounds)
        pointerExited();
}

void Button::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    reevaluateHover();
}

void Button::moveEvent(QMoveEvent *event)
{
    QPushButton::moveEvent(event);
    reevaluateHover();
}

void Button::reevaluateHover()
{
    if (!isVisible())
        return;
    // Move and resize events carry no pointer position, so it is asked for and mapped into the
    // button's coordinates.
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside && !m_mouseInBounds)
        pointerEntered();
    else if (!inside && m_mouseInBounds)
        pointerExited();
}

void Button::pointerEntered()
{
    // Set before the hover action runs, so the action already reads the new state from
    // mouseInBounds().
    setMouseInBounds(true);
    if (m_showHover)
        kit::animateAlpha(this, hoverAlpha, dimSeconds);
    if (m_hoverAction)
        m_hoverAction(true);
    // Each entry checks once; a button gone or moved out meanwhile shows
    // nothing, and the tip text is read when the check runs.
    app::delay(hoverTipDelay, [button = QPointer<Button>(this)] {
        if (!button || !button->m_hoverTip || !button->m_mouseInBounds)
            return;
        if (button->isWindow() || !button->isVisible())
            return;
        HoverTipViewController::show(HoverTip { *button->m_hoverTip }, button);
    });
}

void Button::pointerExited()
{
    setMouseInBounds(false);
    if (m_showHover)
        kit::animateAlpha(this, 1.0, dimSeconds);
    if (m_hoverAction)
        m_hoverAction(false);
}

} // namespace orvanta
