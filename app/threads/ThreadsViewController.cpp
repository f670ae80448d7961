#include "threads/ThreadsViewController.h"

#include "controls/ColorPalette.h"
#include "threads/ThreadsTableView.h"

#include <QVBoxLayout>

namespace orvanta {

ThreadsTableView *ThreadsViewController::tableView()
{
    view();
    return m_tableView;
}

ThreadsDataSourceMode ThreadsViewController::currentMode() const
{
    return ThreadsDataSourceMode::search(QString());
}

bool ThreadsViewController::performActionOnSelectedThreads(ThreadAction /*action*/)
{
    return false;
}

void ThreadsViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new ThreadsTableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_tableView);
}

} // namespace orvanta
