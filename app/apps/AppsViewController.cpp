#include "apps/AppsViewController.h"

#include "controls/ColorPalette.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

void AppsViewController::configure(AppsMenuItem item)
{
    m_item = item;
}

QWidget *AppsViewController::appArea()
{
    view();
    return m_appArea;
}

void AppsViewController::showWithWidth(double width)
{
    QWidget *area = appArea();
    const double shown = std::isfinite(width) ? std::clamp(width - marginWidth, 0.0, 1e6) : 0.0;
    area->resize(int(std::lround(shown)), view()->height());
}

void AppsViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    m_appArea = new QWidget(root);
}

} // namespace orvanta
