/*
 * Builds a rounded count label and floats it near the bottom right corner of a host widget. Store
 * actions change the count through setCount(), which resizes the view and ends in place(); the
 * host's resize events reach place() through an event filter. Without a host the count still
 * changes, but nothing is moved.
 */
#include "mainwindow/ActivityNotificationViewController.h"

#include "state/StateStore.h"

#include "Activity/ActivityStore.h"
#include "Observables/Scheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

ActivityNotificationViewController::ActivityNotificationViewController(ActivityStore &activityStore, QObject *parent)
    : ViewController(parent)
    , m_store(activityStore)
{
}

ActivityNotificationViewController::~ActivityNotificationViewController()
{
    m_forever.dispose();
    if (m_host)
        m_host->removeEventFilter(this);
}

QWidget *ActivityNotificationViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("activityNotification"));
    // Clicks pass through to whatever lies beneath.
    root->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textField = new QLabel(root);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setAlignment(Qt::AlignCenter);
    m_textField->setTextFormat(Qt::PlainText);
    // The 18px corner radius is half of 36, so a short count appears as a circle and a longer one
    // as a pill.
    m_textField->setMinimumSize(36, 36);
    m_textField->setStyleSheet(
        QStringLiteral("QLabel#textField { background: #00aaff; color: white; border-radius: 18px;"
                       " padding: 0 10px; font-weight: bold; }"));
    layout->addWidget(m_textField);
    root->resize(36, 36);
    return root;
}

void ActivityNotificationViewController::viewDidLoad()
{
    view()->hide();
    // Actions are delivered through the main scheduler, so the callbacks check a guarded pointer
    // in case the controller has gone by then.
    QPointer<ActivityNotificationViewController> self(this);
    m_forever.add(m_store.observeOn(Scheduler::main()).subscribe([self](const ActivityStoreAction &action) {
        if (self && action.kind() == ActivityStoreAction::Case::created)
            self->setCount(self->m_count + 1);
    }));
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            const auto *section = action.payload<StateStoreAction::RightSideBarSectionSelected>();
            if (self && section && section->section == RSBSection::activityFeed)
                self->setCount(0);
        }));
}

void ActivityNotificationViewController::setCount(int count)
{
    m_count = count;
    // loadView() makes the label, so the view is asked for before m_textField is used.
    QWidget *root = view();
    m_textField->setText(QString::number(count));
    root->resize(root->sizeHint().expandedTo(QSize(36, 36)));
    root->setHidden(count == 0);
    // The new width moves the left edge, not the right one: in a host 400 wide with a right offset
    // of 18, a width of 36 gives x 346 and a width of 52 gives x 330, both ending at 382.
    place();
}

ActivityNotificationViewController::Offsets ActivityNotificationViewController::showOnView(QWidget *host)
{
    QWidget *root = view();
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = host;
    if (!host)
        return {};
    // setParent() hides a widget, so the state set by the count is read first and put back
    // afterwards.
    const bool hidden = root->isHidden();
    root->setParent(host);
    root->setHidden(hidden);
    // Taken once per call: later growth of the view leaves these distances as they are.
    m_offsets = { root->height() / 2, root->width() / 2 };
    host->installEventFilter(this);
    place();
    root->raise();
    return m_offsets;
}

void ActivityNotificationViewController::place()
{
    // m_host turns null by itself when the host is destroyed.
    if (!m_host || !isViewLoaded())
        return;
    QWidget *root = view();
    root->move(m_host->width() - m_offsets.right - root->width(), m_host->height() - m_offsets.bottom - root->height());
}

bool ActivityNotificationViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    // The event is only observed here; the base class decides whether it goes on to the host.
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
