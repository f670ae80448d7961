#include "controls/ProgressIndicator.h"

#include "controls/Spinner.h"

#include <QHBoxLayout>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace orvanta {

ProgressIndicator::ProgressIndicator(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(this))
    , m_bar(new QProgressBar(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner);
    layout->addWidget(m_bar, 1);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(6);
    m_spinner->hide();
}

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    m_spinner->setVisible(indeterminate);
    m_bar->setVisible(!indeterminate);
    if (indeterminate)
        m_spinner->startAnimation();
    else
        m_spinner->stopAnimation();
}

void ProgressIndicator::setDoubleValue(double value)
{
    m_value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    m_bar->setValue(int(std::lround(m_value * 1000)));
}

} // namespace orvanta
