#include "popovers/TracksViewController.h"

#include "Base/Network/AccountType.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "Track/TrackStore.h"
#include "User/Account.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "popovers/TrackTableCellView.h"
#include "state/StateStore.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

const QString unnamedReader = QStringLiteral("someone");

// Every address the message went to.
qsizetype addressCount(const Thread::Message &message)
{
    return message.to.size() + message.cc.size() + message.bcc.size();
}

bool isOffice365(const Thread &thread)
{
    const std::shared_ptr<Account> account = thread.account();
    return account && account->type() == AccountType::office365;
}

} // namespace

TracksViewController::TracksViewController(
    TrackStore &tracks, ContactStore &contacts, Analytics &analytics, StateStore &states, QObject *parent)
    : ViewController(parent)
    , m_tracks(tracks)
    , m_contacts(contacts)
    , m_analytics(analytics)
    , m_states(states)
{
}

TracksViewController::~TracksViewController()
{
    m_forever.dispose();
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

QWidget *TracksViewController::loadView()
{
    auto *root = new QWidget;
    root->setFixedWidth(width);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 10, 0, 6);
    layout->setSpacing(6);

    m_headerLabel = new QLabel;
    // The count is the thread's; nothing of it is markup.
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setWordWrap(true);
    m_headerLabel->setContentsMargins(12, 0, 12, 0);
    QFont bold = m_headerLabel->font();
    bold.setBold(true);
    m_headerLabel->setFont(bold);
    layout->addWidget(m_headerLabel);

    m_tableView = new KitTableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setRowHeight(rowHeight);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContactStore *contacts = &m_contacts;
    m_tableView->registerCell(cellIdentifier(), [contacts] { return new TrackTableCellView(*contacts); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setFixedHeight(0);
    layout->addWidget(m_tableView);

    m_outlookDisclaimerButton = new Button(QStringLiteral("Office 365 doesn't say which recipient opened a message."));
    m_outlookDisclaimerButton->setTitleTextColor(ColorPalette::blue());
    m_outlookDisclaimerButton->setFixedHeight(0);
    layout->addWidget(m_outlookDisclaimerButton);
    return root;
}

QLabel *TracksViewController::headerLabel()
{
    view();
    return m_headerLabel;
}

KitTableView *TracksViewController::tableView()
{
    view();
    return m_tableView;
}

Button *TracksViewController::outlookDisclaimerButton()
{
    view();
    return m_outlookDisclaimerButton;
}

int TracksViewController::tableViewHeight()
{
    return tableView()->maximumHeight();
}

int TracksViewController::outlookDisclaimerHeight()
{
    return outlookDisclaimerButton()->maximumHeight();
}

void TracksViewController::setTableViewHeight(int height)
{
    tableView()->setFixedHeight(height);
}

void TracksViewController::setOutlookDisclaimerHeight(int height)
{
    outlookDisclaimerButton()->setFixedHeight(height);
    outlookDisclaimerButton()->setVisible(height > 0);
}

void TracksViewController::configure(const Thread &thread)
{
    view();
    m_thread = thread;
    m_analytics.track(AnalyticsEvent::TracksViewed);
    const QString messageId = thread.lastTrackedMessageId();
    if (const std::optional<Track> stored = m_tracks.fetchCache(thread.id, messageId))
        update(*stored);
    QPointer<TracksViewController> self(this);
    m_tracks.fetch(thread.id, messageId)
        .observeOn(Scheduler::main())
        .subscribe(
            [self](const Track &track) {
                if (self)
                    self->update(track);
            },
            [](const Error &) {})
        .addTo(m_forever);

    const qint64 reads = thread.tracks();
    if (reads == 0) {
        setTableViewHeight(0);
        m_headerLabel->setText(QStringLiteral("No one's read your last email yet."));
        return;
    }
    const std::optional<Thread::Message> sent = thread.lastSentMessage();
    setOutlookDisclaimerHeight(sent && isOffice365(thread) && addressCount(*sent) >= 1 ? disclaimerShownHeight : 0);
    // In floating point, so that no count overflows past the cap.
    const double perRead = heightOfRow(m_tableView, 0).value_or(rowHeight) + 2;
    setTableViewHeight(int(std::min(perRead * double(reads), m_tableViewMaxHeight)));
    m_headerLabel->setText(QStringLiteral("Your last message has been read %1 %2")
                               .arg(reads)
                               .arg(reads == 1 ? QStringLiteral("time.") : QStringLiteral("times.")));
}

void TracksViewController::update(const Track &track)
{
    m_trackActions = track.allReads();
    if (m_tableView)
        m_tableView->reloadData();
}

int TracksViewController::numberOfRows(KitTableView *)
{
    return int(m_trackActions.size());
}

std::optional<double> TracksViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

KitRowView *TracksViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist());
}

QWidget *TracksViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= int(m_trackActions.size()))
        return nullptr;
    const auto &[readerKey, action] = m_trackActions[size_t(row)];
    QString reader = readerKey;
    const std::optional<Thread::Message> sent = m_thread ? m_thread->lastSentMessage() : std::nullopt;
    // A message that went to one address alone was read by that address,
    // whatever the service could tell.
    if (sent && !sent->to.isEmpty() && reader.toLower() == unnamedReader && addressCount(*sent) == 1)
        reader = extractEmailString(sent->to.first(), true);
    auto *cell = dynamic_cast<TrackTableCellView *>(table->makeView(cellIdentifier()));
    if (!cell)
        return nullptr;
    if (m_thread && sent && isOffice365(*m_thread) && addressCount(*sent) > 1)
        cell->configure(action);
    else
        cell->configure(reader, action);
    return cell;
}

bool TracksViewController::shouldSelectRow(int row)
{
    if (row < 0 || row >= int(m_trackActions.size()))
        return false;
    const QString &readerKey = m_trackActions[size_t(row)].first;
    QString email = readerKey;
    if (auto *cell = m_tableView ? dynamic_cast<TrackTableCellView *>(m_tableView->viewAt(0, row)) : nullptr) {
        if (!cell->contact())
            return false;
        if (readerKey == unnamedReader)
            email = cell->contact()->email;
    }
    m_states.emit(StateStoreAction::ContactEmailSelected { email, true });
    m_analytics.track(AnalyticsEvent::TrackRecipientSelected);
    return true;
}

std::optional<bool> TracksViewController::shouldSelectRow(KitTableView *, int row)
{
    return shouldSelectRow(row);
}

} // namespace orvanta
