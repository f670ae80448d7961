#pragma once

#include <QWidget>

class QVariantAnimation;

namespace orvanta {

// A small spinning activity indicator of ours: an arc that turns once a
// second while animating, on the application's animation driver.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    // The arc's angle, in degrees.
    double angle() const { return m_angle; }

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
};

} // namespace orvanta
