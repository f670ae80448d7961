#include "controls/LoadMoreTableCellView.h"

#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/ViewAlpha.h"

#include <QGridLayout>
#include <QLabel>

namespace orvanta {

namespace {

constexpr double fadeSeconds = 0.2;

} // namespace

LoadMoreTableCellView::LoadMoreTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QGridLayout(this);
    m_spinner = new Spinner;
    layout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    auto *label = new QLabel(QStringLiteral("Load More"));
    label->setAlignment(Qt::AlignCenter);
    setLoadMoreLabel(label);
    m_spinner->hide();
}

void LoadMoreTableCellView::setLoadMoreLabel(QLabel *label)
{
    if (m_label && m_label != label)
        delete m_label;
    m_label = label;
    if (!label)
        return;
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, ColorPalette::gray());
    label->setPalette(colors);
    static_cast<QGridLayout *>(layout())->addWidget(label, 0, 0);
}

void LoadMoreTableCellView::configure()
{
    m_label->setText(QStringLiteral("Load More"));
    fadeIn(m_label, fadeSeconds);
    m_spinner->hide();
}

void LoadMoreTableCellView::execute()
{
    fadeOut(m_label, fadeSeconds);
    m_spinner->show();
    m_spinner->startAnimation();
}

void LoadMoreTableCellView::prepareForReuse()
{
    if (m_label) {
        // A fade-out still running ends first, so it cannot hide the label
        // after this.
        kit::setAlpha(m_label, 1.0);
        m_label->setHidden(false);
    }
    // The turning goes on; configure or execute decides what shows next.
    m_spinner->hide();
}

} // namespace orvanta
