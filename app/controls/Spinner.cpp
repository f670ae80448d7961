/*
 * Draws a three-quarter circle that turns while a looping animation runs. The animation takes the
 * angle from 0 to 360 once a second and asks for a repaint at each step; stopped, the arc rests at
 * the angle it reached.
 */
#include "controls/Spinner.h"

#include "controls/ColorPalette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvanta {

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Painting negates the angle: at 90 the arc starts at six o'clock, so the spinner turns
        // clockwise.
        m_angle = value.toDouble();
        update();
    });
}

void Spinner::startAnimation()
{
    if (m_turn->state() != QAbstractAnimation::Running)
        m_turn->start();
}

void Spinner::stopAnimation()
{
    m_turn->stop();
}

bool Spinner::isAnimating() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the pen, 2 wide and centred on the circle: a 16 pixel widget gives a side of
    // 13.
    const double side = std::min(width(), height()) - 3.0;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(ColorPalette::gray(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counter-clockwise.
    painter.drawArc(circle, int(-m_angle * 16), 270 * 16);
}

} // namespace orvanta
