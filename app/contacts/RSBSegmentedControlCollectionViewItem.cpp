/*
 * Draws one segment of a strip as a title over a thin bar, and shows selection by the title's
 * colour and by fading the bar in or out. The constructor sets the unselected look directly, and
 * setSelected() takes over from there.
 */
#include "contacts/RSBSegmentedControlCollectionViewItem.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ViewFades.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QSize RSBSegmentedControlCollectionViewItem::itemSize(const QString &title)
{
    // An estimate from the number of characters, not from the font: "Notes" has 5, so 7 * 5 + 19
    // gives 54 by 30.
    return QSize(7 * int(title.size()) + 19, itemHeight);
}

RSBSegmentedControlCollectionViewItem::RSBSegmentedControlCollectionViewItem(QWidget *parent)
    : SegmentStripItem(parent)
{
    setObjectName(identifier());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label, 1);
    m_highlightView = new DesignableView(this);
    m_highlightView->setObjectName(QStringLiteral("highlightView"));
    m_highlightView->setFixedHeight(highlightHeight);
    m_highlightView->setBackgroundColor(ColorPalette::blue());
    // The title stays put while the bar comes and goes.
    QSizePolicy kept = m_highlightView->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_highlightView->setSizePolicy(kept);
    m_highlightView->hide();
    layout->addWidget(m_highlightView);
    // Set by hand rather than through setSelected(false), which would also start a fade on the
    // hidden bar.
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, ColorPalette::gray());
    m_label->setPalette(colors);
    // Clear, so that the hover colour has a background to stand in for.
    setBackgroundColor(ColorPalette::clear());
    // Called by the constructor itself, after the clear background is in place.
    viewDidLoad();
}

void RSBSegmentedControlCollectionViewItem::viewDidLoad()
{
    setHoverColor(ColorPalette::translucentMist());
}

void RSBSegmentedControlCollectionViewItem::setTitle(const QString &title)
{
    m_label->setText(title);
    // Each new title resizes the segment, so the strip's layout follows the text.
    setFixedSize(itemSize(title));
}

void RSBSegmentedControlCollectionViewItem::setSelected(bool selected)
{
    SegmentStripItem::setSelected(selected);
    QPalette colors = m_label->palette();
    colors.setColor(QPalette::WindowText, selected ? ColorPalette::blue() : ColorPalette::gray());
    m_label->setPalette(colors);
    if (selected)
        fadeIn(m_highlightView, highlightFadeSeconds);
    else
        fadeOut(m_highlightView, highlightFadeSeconds);
}

} // namespace orvanta
