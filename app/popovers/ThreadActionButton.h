#pragma once

#include "Observables/CancelableDisposable.h"
#include "User/ThreadAction.h"
#include "popovers/GemButton.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>

class QVariantAnimation;

namespace orvanta {

// The circular button of one thread action: a thin grey ring at rest; on
// hover, while selected, and for a moment after the thread rows carried the
// action out (movedThreadWithoutSwipe), the icon tinted in the action's
// colour and a thicker ring in that colour. The ring's width and colour move
// to each new target over animationDuration on the animation driver; painting
// only draws what they hold.
//
// A press changes selected when it ends, after the owner's clicked handler
// (wherever the pointer is by then): compose releases, inbox, list,
// readLater, archive and delete select, markAsUnread and star toggle. What a
// click does is the owner's.
//
// The hover tip is the action's shortcut text as the scheme has it when the
// button is made; setThreadAction() keeps it.
class ThreadActionButton : public GemButton {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(double animationDuration READ animationDuration WRITE setAnimationDuration)
    Q_PROPERTY(double defaultBorderWidth READ defaultBorderWidth WRITE setDefaultBorderWidth)
    Q_PROPERTY(double mouseoverBorderWidth READ mouseoverBorderWidth WRITE setMouseoverBorderWidth)

public:
    explicit ThreadActionButton(
        UserStore &userStore, ThreadAction action = ThreadAction::inbox, QWidget *parent = nullptr);
    ~ThreadActionButton() override;

    static constexpr double emphasisDelay = 0.01;
    static constexpr double flashSeconds = 0.2;

    ThreadAction threadAction() const { return m_action; }
    void setThreadAction(ThreadAction action);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    double defaultBorderWidth() const { return m_defaultBorderWidth; }
    void setDefaultBorderWidth(double width) { m_defaultBorderWidth = width; }
    double mouseoverBorderWidth() const { return m_mouseoverBorderWidth; }
    void setMouseoverBorderWidth(double width) { m_mouseoverBorderWidth = width; }

    // The icon shown now.
    const QPixmap &image() const { return m_image; }
    // The ring as drawn now; borderWidth() and borderColor() are its targets.
    double presentedBorderWidth() const { return m_presentedWidth; }
    QColor presentedBorderColor() const { return m_presentedColor; }

    // Replaces the state-bus subscription that makes the button flash.
    void subscribeStateStore();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap tintedIcon() const;
    QPixmap restIcon() const;
    void setImage(const QPixmap &image);
    void emphasise();
    void rest();
    // The ring's targets; the drawn ring follows over animationDuration.
    void setRing(double width, const QColor &color);
    void applyClick();
    void flash();

    ThreadAction m_action;
    bool m_selected = false;
    double m_animationDuration = 0.2;
    double m_defaultBorderWidth = 1.5;
    double m_mouseoverBorderWidth = 2.5;
    QPixmap m_image;
    double m_presentedWidth = 0;
    QColor m_presentedColor;
    QPointer<QVariantAnimation> m_widthAnimation;
    QPointer<QVariantAnimation> m_colorAnimation;
    bool m_pressTracked = false;
    bool m_hovered = false;
    CancelableDisposable m_cancelable;
};

} // namespace orvanta
