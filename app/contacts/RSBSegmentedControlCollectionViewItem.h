#pragma once

#include "contacts/SegmentStripView.h"

#include <QPointer>
#include <QSize>
#include <QString>

class QLabel;

namespace orvanta {

class DesignableView;

// One segment of the contact sidebar's section bar (All, Messages, Notes,
// Tracking, Files): its title over a 2-pixel blue bar. Every write of the
// selection sets the look, also one that changes nothing: blue title and the
// bar fading in over 0.2 s when selected, gray title and the bar fading out
// otherwise. Before the first write the title is gray and the bar hidden. The
// segment turns translucent mist under the pointer. Main thread only.
class RSBSegmentedControlCollectionViewItem : public SegmentStripItem {
public:
    static QString identifier() { return QStringLiteral("RSBSegmentedControlCollectionViewItem"); }
    static constexpr int itemHeight = 30;
    static constexpr int highlightHeight = 2;
    static constexpr double highlightFadeSeconds = 0.2;
    // A segment of this title: 7 per character and 19 wide, itemHeight high.
    static QSize itemSize(const QString &title);

    explicit RSBSegmentedControlCollectionViewItem(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    DesignableView *highlightView() const { return m_highlightView; }

    // The label's text (plain), the item fixed at itemSize(title).
    void setTitle(const QString &title);
    void setSelected(bool selected) override;

private:
    // The hover colour.
    void viewDidLoad();

    QPointer<QLabel> m_label;
    QPointer<DesignableView> m_highlightView;
};

} // namespace orvanta
