#include "popovers/ThreadActionButton.h"

#include "controls/ColorPalette.h"
#include "controls/ThreadActionPresentation.h"
#include "kit/ImageTint.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/ThreadActionHotkey.h"

#include "Observables/Scheduler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace orvanta {

ThreadActionButton::ThreadActionButton(UserStore &userStore, ThreadAction action, QWidget *parent)
    : GemButton(userStore, parent)
    , m_action(action)
{
    setMinimumSize(20, 20);
    // At rest from the start; nothing animates into the first look.
    m_image = restIcon();
    Button::setBorderWidth(m_defaultBorderWidth);
    Button::setBorderColor(ColorPalette::silver());
    m_presentedWidth = m_defaultBorderWidth;
    m_presentedColor = ColorPalette::silver();
    subscribeStateStore();
    setHoverTip(hotkeyString(m_action));
}

ThreadActionButton::~ThreadActionButton()
{
    m_cancelable.dispose();
}

void ThreadActionButton::setThreadAction(ThreadAction action)
{
    m_action = action;
    setToolTip(QString());
    // Made in code, the button has no other image to show until its first
    // restyling: the new action's icon stands in at once.
    setImage(m_selected ? tintedIcon() : restIcon());
}

void ThreadActionButton::setSelected(bool selected)
{
    m_selected = selected;
    setImage(selected ? tintedIcon() : restIcon());
    if (selected)
        setRing(m_mouseoverBorderWidth, ThreadActionPresentation::color(m_action));
    else
        setRing(m_defaultBorderWidth, ColorPalette::silver());
}

void ThreadActionButton::subscribeStateStore()
{
    m_cancelable.dispose();
    QPointer<ThreadActionButton> self(this);
    m_cancelable.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            const auto *moved = action.payload<StateStoreAction::MovedThreadWithoutSwipe>();
            if (self && moved && moved->action == self->m_action)
                self->flash();
        }));
}

QPixmap ThreadActionButton::tintedIcon() const
{
    return kit::imageWithColor(
        ThreadActionPresentation::icon(m_action, true), ThreadActionPresentation::color(m_action));
}

QPixmap ThreadActionButton::restIcon() const
{
    return ThreadActionPresentation::icon(m_action, true);
}

void ThreadActionButton::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void ThreadActionButton::emphasise()
{
    setRing(m_mouseoverBorderWidth, ThreadActionPresentation::color(m_action));
}

void ThreadActionButton::rest()
{
    setImage(restIcon());
    setRing(m_defaultBorderWidth, ColorPalette::silver());
}

void ThreadActionButton::setRing(double width, const QColor &color)
{
    Button::setBorderWidth(width);
    Button::setBorderColor(color);
    const int duration = qMax(0, qRound(m_animationDuration * 1000));
    // The running ones go without reporting their end.
    for (QVariantAnimation *running : { m_widthAnimation.data(), m_colorAnimation.data() }) {
        if (running)
            running->disconnect(this);
        delete running;
    }
    if (duration == 0) {
        m_presentedWidth = width;
        m_presentedColor = color;
        update();
        return;
    }
    auto *widthAnimation = new QVariantAnimation(this);
    widthAnimation->setDuration(duration);
    widthAnimation->setStartValue(m_presentedWidth);
    widthAnimation->setEndValue(width);
    connect(widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_presentedWidth = value.toDouble();
        update();
    });
    auto *colorAnimation = new QVariantAnimation(this);
    colorAnimation->setDuration(duration);
    colorAnimation->setStartValue(m_presentedColor.isValid() ? m_presentedColor : color);
    colorAnimation->setEndValue(color);
    connect(colorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_presentedColor = value.value<QColor>();
        update();
    });
    // The interpolation may round; the ring ends exactly on its targets.
    connect(colorAnimation, &QAbstractAnimation::finished, this, [this, width, color] {
        m_presentedWidth = width;
        m_presentedColor = color;
        update();
    });
    m_widthAnimation = widthAnimation;
    m_colorAnimation = colorAnimation;
    widthAnimation->start(QAbstractAnimation::DeleteWhenStopped);
    colorAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ThreadActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A circle of the button's width (centred when the button is taller),
    // the ring inside its edge, on a clear background.
    const double diameter = qMin(width(), height());
    const double inset = m_presentedWidth / 2.0;
    const QRectF circle((width() - diameter) / 2.0 + inset, (height() - diameter) / 2.0 + inset, diameter - 2 * inset,
        diameter - 2 * inset);
    if (m_presentedWidth > 0) {
        painter.setPen(QPen(m_presentedColor, m_presentedWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    if (!m_image.isNull()) {
        const QSizeF size = m_image.deviceIndependentSize();
        const QPointF at((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
        painter.drawPixmap(at, m_image);
    }
}

void ThreadActionButton::mousePressEvent(QMouseEvent *event)
{
    const bool gemShown = gem() != nullptr;
    GemButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (gemShown) {
        // The onboarding tip took the press; no release ends it.
        applyClick();
        return;
    }
    m_pressTracked = true;
}

void ThreadActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<ThreadActionButton> self(this);
    const bool tracked = m_pressTracked && event->button() == Qt::LeftButton;
    if (tracked)
        m_pressTracked = false;
    GemButton::mouseReleaseEvent(event);
    // The owner's handler may have let the button go.
    if (self && tracked)
        applyClick();
}

void ThreadActionButton::applyClick()
{
    switch (m_action) {
    case ThreadAction::compose:
        if (m_selected)
            setSelected(false);
        return;
    case ThreadAction::inbox:
    case ThreadAction::list:
    case ThreadAction::readLater:
    case ThreadAction::archive:
    case ThreadAction::delete_:
        if (!m_selected)
            setSelected(true);
        return;
    case ThreadAction::markAsUnread:
    case ThreadAction::star:
        setSelected(!m_selected);
        return;
    case ThreadAction::unsubscribe:
    case ThreadAction::markAsSpam:
    case ThreadAction::none:
        return;
    }
}

void ThreadActionButton::enterEvent(QEnterEvent *event)
{
    GemButton::enterEvent(event);
    m_hovered = true;
    setImage(tintedIcon());
    app::delay(emphasisDelay, [self = QPointer<ThreadActionButton>(this)] {
        // Left again meanwhile (and not selected), the rest look stays.
        if (self && (self->m_hovered || self->m_selected))
            self->emphasise();
    });
}

void ThreadActionButton::leaveEvent(QEvent *event)
{
    GemButton::leaveEvent(event);
    m_hovered = false;
    if (!m_selected)
        rest();
}

void ThreadActionButton::flash()
{
    setImage(tintedIcon());
    QPointer<ThreadActionButton> self(this);
    app::delay(emphasisDelay, [self] {
        if (self)
            self->emphasise();
    });
    app::delay(flashSeconds, [self] {
        if (self && !self->m_selected)
            self->rest();
    });
}

} // namespace orvanta
