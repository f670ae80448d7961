#include "mainwindow/RightSideBarViewController.h"

#include "controls/ColorPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QLabel *RightSideBarViewController::emptyLabel()
{
    view();
    return m_empty;
}

void RightSideBarViewController::configureEmptyWithNoContactSelected(bool empty)
{
    emptyLabel()->setVisible(empty);
}

void RightSideBarViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::offWhite());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    m_empty = new QLabel(QStringLiteral("No contact selected"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    QPalette muted = m_empty->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_empty->setPalette(muted);
    layout->addWidget(m_empty);
}

} // namespace orvanta
