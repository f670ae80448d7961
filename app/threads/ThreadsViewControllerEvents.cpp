// The thread list's answers to the state bus.
#include "threads/ThreadsViewController.h"

#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/MailBox.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"

#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace orvanta {

void ThreadsViewController::subscribeStateStore()
{
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &action) {
            handleStateAction(action);
        }));
}

bool ThreadsViewController::isInWindow()
{
    QWidget *root = view();
    QWidget *top = root->window();
    return top != root && top->isVisible();
}

void ThreadsViewController::focusTable()
{
    if (isInWindow())
        m_tableView->setFocus(Qt::OtherFocusReason);
}

void ThreadsViewController::hideActivityIndicator()
{
    if (!m_activityIndicator)
        return;
    m_activityIndicator->stopAnimation();
    fadeOut(m_activityIndicator, fadeSeconds);
}

void ThreadsViewController::handleStateAction(const StateStoreAction &action)
{
    using Kind = StateStoreAction::Kind;
    // Actions may come before anything asked for the view.
    view();
    switch (action.kind()) {
    case Kind::loadUIFromLoginState:
        showTab(m_tab);
        return;
    case Kind::notificationSelected: {
        const Thread thread = action.payload<StateStoreAction::NotificationSelected>()->thread;
        QPointer<ThreadsViewController> self(this);
        app::delay(notificationSelectSeconds, [self, thread] {
            if (self)
                self->selectThreadRow(thread);
        });
        return;
    }
    case Kind::tabSelected:
        handleTabSelected(action.payload<StateStoreAction::TabSelected>()->tab);
        return;
    case Kind::composeNewDraft:
        m_tableView->deselectAll();
        return;
    case Kind::threadSelected:
        scheduleReadMarking(action.payload<StateStoreAction::ThreadSelected>()->thread);
        if (m_activityIndicator)
            fadeOut(m_activityIndicator, fadeSeconds);
        return;
    case Kind::searchTextChanged:
        handleSearchTextChanged(action.payload<StateStoreAction::SearchTextChanged>()->text);
        return;
    case Kind::searchCellSelected: {
        const QString &text = action.payload<StateStoreAction::SearchCellSelected>()->query;
        // This screen's own choice, applied when it was made: handled again
        // now it would put back a text the user has changed since.
        if (!m_appliedChoices.empty() && m_appliedChoices.front() == text) {
            m_appliedChoices.pop_front();
            return;
        }
        handleSearchCellSelected(text);
        return;
    }
    case Kind::searchBegan:
        setMode(ThreadsDataSourceMode::search(QString(), StateStore::sharedInstance().selectedTab().mailbox()));
        if (m_activityIndicator)
            m_activityIndicator->show();
        return;
    case Kind::searchEnded: {
        QPointer<ThreadsViewController> self(this);
        app::delay(indicatorHideSeconds, [self] {
            if (self)
                self->hideActivityIndicator();
        });
        return;
    }
    case Kind::focusThreadsTable:
        focusTable();
        return;
    default:
        // Everything else, network reachability included, is another
        // screen's business.
        return;
    }
}

void ThreadsViewController::handleTabSelected(const Tab &tab)
{
    // The sidebar selects its first tab as the window appears. When that is
    // the tab the list opened with, its rows are loaded (or on their way)
    // and loading the box again would only empty the list and read the same
    // rows once more: at the start, the whole of a big box a second time.
    const ThreadsDataSourceMode mode = currentMode();
    const bool loaded = std::exchange(m_openedTabUnselected, false) && tab == m_tab
        && mode.kind == ThreadsDataSourceMode::Kind::mail && mode.filters.isEmpty() && mode.mailbox
        && mode.mailbox == tab.mailbox() && m_searchField->text().isEmpty();
    StateStore::sharedInstance().setSelectedTab(tab);
    m_filterButton->setText(QStringLiteral("ALL"));
    m_filterButton->setTitleTextColor(ColorPalette::gray());
    if (loaded)
        setMailboxTitle(tab.displayName());
    else
        showTab(tab);
    focusTable();
}

void ThreadsViewController::handleSearchTextChanged(const QString &text)
{
    if (const std::optional<MailBox> mailbox = m_tab.mailbox()) {
        if (text.isEmpty()) {
            setMailboxTitle(mailbox->displayName());
        } else {
            const QString suffix = mailbox->accountId() ? QStringLiteral(" (%1)").arg(m_tab.displayName()) : QString();
            setMailboxTitle(QStringLiteral("Search") + suffix + QStringLiteral(": ") + text);
        }
    }
    if (m_dataSource)
        m_dataSource->clearFetches();
    m_searchRequestStream.onNext(text);
    hideActivityIndicator();
    if (text.isEmpty())
        showTab(m_tab);
    m_cancelable.dispose();

    std::vector<Contact> found = m_stores.contactStore().fetch(text, std::nullopt, ContactSort::lastSent);
    // A merged contact without a name carries its address as its full name:
    // that is no name to put first.
    std::stable_partition(found.begin(), found.end(), [](const Contact &contact) {
        return contact.fullName && !contact.fullName->isEmpty()
            && contact.fullName->compare(contact.email, Qt::CaseInsensitive) != 0;
    });
    showSuggestions(text, found);
}

void ThreadsViewController::handleSearchCellSelected(const QString &text)
{
    if (text.isEmpty()) {
        showTab(m_tab);
        hideActivityIndicator();
        return;
    }
    const ThreadsDataSourceMode mode = currentMode();
    if (mode.kind == ThreadsDataSourceMode::Kind::search && mode.query == text)
        return;
    setMode(ThreadsDataSourceMode::search(text, StateStore::sharedInstance().selectedTab().mailbox()));
    setMailboxTitle(QStringLiteral("Search: ") + text);
    // The same text put back would only move the caret to the end.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    if (m_activityIndicator) {
        fadeIn(m_activityIndicator, fadeSeconds);
        m_activityIndicator->startAnimation();
    }
}

void ThreadsViewController::selectThreadRow(const Thread &thread)
{
    if (!m_dataSource)
        return;
    // By identifier: items compare by their sort dates alone, and another
    // thread of the same date is not this one.
    const QString identifier = ThreadsDataSourceItem::thread(thread, currentMode().sort()).identifier();
    if (const std::optional<qint64> row = m_dataSource->position(identifier))
        m_tableView->selectRow(int(*row), true);
}

} // namespace orvanta
