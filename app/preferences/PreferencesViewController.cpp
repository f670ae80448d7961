#include "preferences/PreferencesViewController.h"

#include "controls/ColorPalette.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

QWidget *PreferencesViewController::paneArea()
{
    view();
    return m_paneArea;
}

void PreferencesViewController::show(double width)
{
    QWidget *area = paneArea();
    const double shown = std::isfinite(width) ? std::clamp(width - marginWidth, 0.0, 1e6) : 0.0;
    area->setGeometry(marginWidth, 0, int(std::lround(shown)), view()->height());
}

void PreferencesViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::offWhite());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    m_paneArea = new QWidget(root);
}

} // namespace orvanta
