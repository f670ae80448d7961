/*
 * Shows the signed-in address and one line of mailbox counts, both rebuilt from the shared stores
 * by refresh(). Three things call it: the end of viewDidLoad(), thread store actions, and a
 * repeating timer that skips hidden views. The labels are made in viewDidLoad(), so refresh() must
 * not run before then.
 */
#include "shell/SessionSummaryViewController.h"

#include "state/AppGlobals.h"

#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

struct BoxRow {
    MailBox::Kind kind;
    const char *title;
};

// The order here is the order on screen.
constexpr BoxRow shownBoxes[] = {
    { MailBox::Kind::inbox, "Inbox" },
    { MailBox::Kind::readLater, "Later" },
    { MailBox::Kind::starred, "Starred" },
    { MailBox::Kind::sent, "Sent" },
    { MailBox::Kind::archive, "Archive" },
    { MailBox::Kind::spam, "Spam" },
    { MailBox::Kind::trash, "Trash" },
};

} // namespace

SessionSummaryViewController::SessionSummaryViewController() = default;

SessionSummaryViewController::~SessionSummaryViewController()
{
    m_forever.dispose();
}

void SessionSummaryViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, Qt::white);
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 30, 40, 30);
    m_address = new QLabel;
    m_address->setTextFormat(Qt::PlainText);
    QFont title = m_address->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    m_address->setFont(title);
    m_counts = new QLabel;
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setWordWrap(true);
    layout->addWidget(m_address);
    layout->addSpacing(12);
    layout->addWidget(m_counts);
    layout->addStretch();

    // Subscribed only after both labels exist, since refresh() writes to them unchecked.
    QPointer<SessionSummaryViewController> self(this);
    m_forever.add(ThreadStore::instance().observeOn(Scheduler::main()).subscribe([self](const auto &) {
        if (self)
            self->refresh();
    }));
    refresh();
    scheduleRefresh();
}

void SessionSummaryViewController::scheduleRefresh()
{
    // A one-shot delay that arms itself again, so call it once: a second call would start a second
    // chain. The chain ends at the first firing after the controller is gone.
    app::delay(refreshSeconds, [self = QPointer<SessionSummaryViewController>(this)] {
        if (!self)
            return;
        if (self->view()->isVisible())
            self->refresh();
        // Armed again even when hidden, so counting resumes once the view is visible.
        self->scheduleRefresh();
    });
}

QString SessionSummaryViewController::countsText() const
{
    // Empty until viewDidLoad() has made the label.
    return m_counts ? m_counts->text() : QString();
}

void SessionSummaryViewController::refresh()
{
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    // Falls back to the user's id when there is no email; with no user the line is blank, though
    // the counts are still written.
    m_address->setText(user ? QStringLiteral("Signed in as ") + user->email().value_or(user->id()) : QString());
    QStringList counts;
    ThreadStore &threads = ThreadStore::instance();
    // Boxes with a count of zero are listed too, giving text like "Inbox 3 · Later 0 · Starred 1".
    for (const BoxRow &row : shownBoxes)
        counts << QStringLiteral("%1 %2").arg(QLatin1String(row.title)).arg(threads.count(MailBox(row.kind)));
    m_counts->setText(counts.join(QStringLiteral(" \u00B7 ")));
}

} // namespace orvanta
