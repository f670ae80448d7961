/*
 * Lays out a place as two stacked labels and refills them for each row. The constructor sets
 * fonts, margins and base colours once and tags the cell with identifier(), the key under which a
 * table can hand it back for reuse. configure() then replaces what differs between rows: both
 * texts and the name's colour.
 */
#include "popovers/LocationTableCellView.h"

#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"

#include <QVBoxLayout>

namespace orvanta {

namespace {

void locationLabelColour(ElidedLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    // Both text roles get the colour, so it holds whichever of the two the label paints with.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    label->setPalette(colours);
}

} // namespace

const QString &LocationTableCellView::identifier()
{
    static const QString name = QStringLiteral("locationTextTableCellView");
    return name;
}

LocationTableCellView::LocationTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(1);
    m_name = new ElidedLabel;
    m_address = new ElidedLabel;
    QFont small = m_address->font();
    // One point below the default, but at least 1, since Qt rejects a point size of zero or less.
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1));
    m_address->setFont(small);
    layout->addWidget(m_name);
    layout->addWidget(m_address);
    locationLabelColour(m_name, colorWithRgba(u"#4a4a4a"));
    locationLabelColour(m_address, ColorPalette::gray());
    KitTableView::setIdentifier(this, identifier());
}

void LocationTableCellView::configure(const QString &name, const QString &address, bool highlighted)
{
    m_name->setFullText(name);
    m_address->setFullText(address);
    // Set on every fill: a reused cell may have been the highlighted row.
    locationLabelColour(m_name, highlighted ? ColorPalette::blue() : colorWithRgba(u"#4a4a4a"));
}

} // namespace orvanta
