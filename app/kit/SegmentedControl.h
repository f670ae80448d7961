#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

namespace orvanta {

// A row of segments in one rounded frame, each a label or an image, of equal
// width. A press highlights its segment while the pointer stays on it; the
// release there makes it the selected segment and emits segmentClicked.
//
// momentary: nothing stays highlighted; selectedSegment() is -1 until the
// first click and then the segment last clicked (so during the handler, the
// one clicked). selectOne: the selected segment stays highlighted; a click
// on it again changes nothing but is reported.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    enum class TrackingMode { momentary, selectOne };

    explicit SegmentedControl(int segmentCount = 0, QWidget *parent = nullptr);

    int segmentCount() const { return int(m_segments.size()); }
    // Segments added come empty; removed ones take the selection with them.
    void setSegmentCount(int count);
    TrackingMode trackingMode() const { return m_mode; }
    void setTrackingMode(TrackingMode mode);

    // Segments outside the control are ignored.
    QString label(int segment) const;
    void setLabel(int segment, const QString &label);
    QPixmap image(int segment) const;
    void setImage(int segment, const QPixmap &image);
    QString toolTip(int segment) const;
    void setToolTip(int segment, const QString &toolTip);

    int selectedSegment() const { return m_selected; }
    // -1, or a segment outside the control, selects none.
    void setSelectedSegment(int segment);
    // The segment under a point, or -1.
    int segmentAt(QPoint point) const;
    QRect segmentRect(int segment) const;

    QSize sizeHint() const override;

    static constexpr int segmentPadding = 10;
    static constexpr int frameRadius = 4;

Q_SIGNALS:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Segment {
        QString label;
        QPixmap image;
        QString toolTip;
    };
    bool valid(int segment) const { return segment >= 0 && segment < segmentCount(); }

    std::vector<Segment> m_segments;
    TrackingMode m_mode = TrackingMode::momentary;
    int m_selected = -1;
    int m_pressed = -1;
    bool m_pressedInside = false;
    int m_hovered = -1;
};

} // namespace orvanta
