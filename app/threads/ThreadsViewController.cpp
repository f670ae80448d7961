#include "threads/ThreadsViewController.h"

#include "Base/Dispatch/TimeSource.h"
#include "Drafts/Draft.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/ColorPalette.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

ThreadsViewController::ThreadsViewController() = default;

// The list goes first: its last reports must not reach a half-torn adaptor.
ThreadsViewController::~ThreadsViewController()
{
    m_forever.dispose();
    m_dataSource.reset();
    m_delegate.reset();
}

ThreadsTableView *ThreadsViewController::tableView()
{
    view();
    return m_tableView;
}

ThreadsDataSourceMode ThreadsViewController::currentMode() const
{
    return m_dataSource ? m_dataSource->mode() : ThreadsDataSourceMode::search(QString());
}

qint64 ThreadsViewController::rowCount() const
{
    return m_dataSource ? m_dataSource->count() : 0;
}

ThreadsDataSourceItem ThreadsViewController::itemAt(qint64 row) const
{
    if (m_dataSource && row >= 0 && row < m_dataSource->count())
        return (*m_dataSource)[row];
    return ThreadsDataSourceItem::draft(std::make_shared<Draft>(QJsonObject()));
}

ThreadsDataSourceMode ThreadsViewController::listMode() const
{
    return currentMode();
}

std::shared_ptr<ThreadsDataSource> ThreadsViewController::listModel()
{
    if (!m_dataSource)
        return ThreadsDataSource::create(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), {}, false);
    return m_dataSource;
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
    m_tableView->setAllowsMultipleSelection(true);
    ThreadsDataSourceDelegate::registerCells(m_tableView);
    layout->addWidget(m_tableView);

    m_delegate = std::make_shared<ThreadsDataSourceDelegate>(
        m_tableView, ThreadsDataSourceDelegateType::Default, [this](qint64 row) { return itemAt(row); },
        [this] { return listMode(); }, [this] { return listModel(); }, [this] { return rowCount(); });
    // Made empty and then set, so its first reports find the list in place.
    m_dataSource
        = ThreadsDataSource::create(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), m_delegate, true);
    m_dataSource->set(ThreadsDataSourceMode::mail(MailBox(MailBox::Kind::inbox)));
}

} // namespace orvanta
