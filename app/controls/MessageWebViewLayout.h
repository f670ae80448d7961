#pragma once

#include <QLayout>
#include <QPointer>

namespace orvanta {

// The container layout of an editing MessageWebView: the view inset by the
// padding on every side; with a strip, the strip at the top (inset by the
// padding on the top, left and right, its height as given) and the view's top
// a gap under the strip's bottom (the gap may be negative: the view then
// reaches under the strip), and a corner widget at the container's top-right
// corner with no inset. Sizes of the items are not asked: the container's
// owner decides its size.
class MessageWebViewLayout : public QLayout {
public:
    MessageWebViewLayout(QWidget *container, QWidget *view, double padding);
    ~MessageWebViewLayout() override;

    void setStrip(QWidget *strip, QWidget *corner);
    QWidget *strip() const { return m_strip; }
    QWidget *corner() const { return m_corner; }

    double padding() const { return m_padding; }
    double gap() const { return m_gap; }
    void setGap(double gap);
    double stripHeight() const { return m_stripHeight; }
    void setStripHeight(double height);

    static constexpr int cornerSide = 25;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    void change(double &field, double value);

    QList<QLayoutItem *> m_items;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_strip;
    QPointer<QWidget> m_corner;
    double m_padding;
    double m_gap = 0;
    double m_stripHeight = 0;
};

} // namespace orvanta
