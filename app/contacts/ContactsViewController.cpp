#include "contacts/ContactsViewController.h"

#include "controls/ColorPalette.h"

namespace orvanta {

void ContactsViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
}

} // namespace orvanta
