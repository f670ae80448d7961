// The left sidebar's drops of thread rows, its sublist toggles and its
// new-message buttons.
#include "mainwindow/LeftSideBarViewController.h"

#include "controls/Alert.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "kit/Popover.h"
#include "state/StateStore.h"
#include "threads/ThreadsDataSourceDelegate.h"

#include "Base/Dispatch/TimeSource.h"
#include "Drafts/Draft.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "SupportingFiles/SystemLog.h"
#include "Tabs/TabsDataSource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvanta {

namespace {

// A dragged item's thread: strict JSON, an object naming its thread and its
// account. Anything else is no thread.
std::optional<QJsonObject> draggedThreadObject(const PasteboardItem &item)
{
    const auto found = item.find(ThreadsDataSourceDelegate::threadType());
    if (found == item.end())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(found.value(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue account = object.value(QLatin1String("account"));
    // A missing key gives an undefined value and a numeric id such as 17 is not a string, so both
    // are refused here.
    if (!id.isString() || id.toString().isEmpty() || !account.isString() || account.toString().isEmpty())
        return std::nullopt;
    // The whole object goes back, not just the two checked fields, because the Thread is built
    // from it.
    return object;
}

} // namespace

// Unreadable items and repeats are skipped one by one, while too many threads refuse the whole
// drop. Items A, broken, A, B give the threads A and B, in drag order.
std::vector<Thread> LeftSideBarViewController::decodeDraggedThreads(const DraggingInfo &info)
{
    // Only drags this process started; the table refuses others before they
    // get here, and a forged info without a source stops here too.
    if (!info.source)
        return {};
    std::vector<Thread> threads;
    QSet<QString> seen;
    for (const PasteboardItem &item : info.items) {
        const std::optional<QJsonObject> object = draggedThreadObject(item);
        if (!object)
            continue;
        const QString id = object->value(QLatin1String("id")).toString();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // Tested after the repeats are skipped and before the thread is added, so exactly
        // maxDroppedThreads distinct threads still pass and one more empties the result.
        // acceptDrop takes that empty result as a refusal, so no part of an oversized drop is
        // moved.
        if (int(threads.size()) == maxDroppedThreads) {
            qCWarning(systemLog) << "A drop of more than" << maxDroppedThreads << "threads on the sidebar was refused";
            return {};
        }
        threads.emplace_back(*object);
    }
    return threads;
}

// Returns true once the drop is taken. For most tabs that means the moves were handed to the
// dispatcher; for Read Later it means only that the chooser is open.
bool LeftSideBarViewController::acceptDrop(KitTableView *, const DraggingInfo &info, int row, TableDropOperation)
{
    if (info.items.empty())
        return false;
    const std::optional<qint64> index = validIndex(row);
    if (!index || !m_dataSource)
        return false;
    std::vector<Thread> threads = decodeDraggedThreads(info);
    if (threads.empty())
        return false;

    // A copy, so the loop below does not depend on the data source while the moves go out.
    const Tab tab = (*m_dataSource)[*index].tab;
    // Each case either fills this or returns, so it holds a value whenever the loop is reached.
    std::optional<MailBox::Kind> kind;
    switch (tab.kind()) {
    case Tab::Kind::allInboxes:
        kind = MailBox::Kind::inbox;
        break;
    case Tab::Kind::readLater:
        return showLaterChooser(row, std::move(threads));
    case Tab::Kind::list:
        // The loop builds its target from this list, so a list tab without one takes no drop.
        if (!tab.list())
            return false;
        kind = MailBox::Kind::list;
        break;
    case Tab::Kind::trash:
        kind = MailBox::Kind::trash;
        break;
    case Tab::Kind::spam:
        kind = MailBox::Kind::spam;
        break;
    case Tab::Kind::archive:
        kind = MailBox::Kind::archive;
        break;
    default:
        return false;
    }
    MailDispatcher &dispatcher = m_stores.mailDispatcher();
    for (const Thread &thread : threads) {
        // The target is worked out per thread from the thread's own account: threads of accounts A
        // and B dropped on the trash go to A's trash and B's trash respectively.
        const MailBox target = *kind == MailBox::Kind::list ? MailBox::list(tab.list(), thread.accountId)
                                                            : MailBox(*kind, thread.accountId);
        dispatcher.handleMove(thread, target);
    }
    return true;
}

bool LeftSideBarViewController::showLaterChooser(int row, std::vector<Thread> threads)
{
    // Without a chooser or a row to show it at nothing moves: a Read Later
    // drop never files threads anywhere else.
    const QString storyboard = QStringLiteral("ThreadDetail");
    const QString identifier = QStringLiteral("laterViewController");
    QWidget *anchor = m_tableView ? m_tableView->viewAt(0, row) : nullptr;
    if (!anchor || !ControllerFactory::hasController(storyboard, identifier))
        return false;
    ViewController *made = ControllerFactory::instantiateViewController(storyboard, identifier);
    // The factory hands back the base type. A controller of another type has no owner yet, so it
    // is deleted here.
    auto *chooser = dynamic_cast<LaterViewController *>(made);
    if (!chooser) {
        delete made;
        return false;
    }
    // Kept only while the chooser is open: readLaterDateWasSelected takes the threads, or
    // laterViewControllerWillDisappear drops them. They are stored after the checks above, so a
    // refused drop leaves the member as it was.
    m_draggingThreads = std::move(threads);
    chooser->setDelegate(this);
    chooser->setLaterType(LaterType::read());
    m_popover->setContentViewController(chooser);
    m_popover->setBehavior(Popover::Behavior::transient);
    m_popover->show(anchor, anchor->rect(), Popover::Edge::bottom);
    return true;
}

void LeftSideBarViewController::readLaterDateWasSelected(const QDateTime &date)
{
    // Only a strictly earlier time is refused; the present moment passes. The threads stay in
    // m_draggingThreads on this path, ready for the next choice.
    if (date < TimeSource::instance().currentDateTime()) {
        // The alert takes the window's activation, which would close the
        // transient chooser and let the threads go: it stays for another date.
        const Popover::Behavior behavior = m_popover->behavior();
        m_popover->setBehavior(Popover::Behavior::applicationDefined);
        Alert::show(QStringLiteral("Oops!"), QStringLiteral("You can't schedule this to be read in the past!"),
            QStringLiteral("Ok"));
        m_popover->setBehavior(behavior);
        return;
    }
    // The threads are taken first: closing the chooser lets them go.
    const std::vector<Thread> threads = std::move(m_draggingThreads);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
    m_draggingThreads.clear();
    MailDispatcher &dispatcher = m_stores.mailDispatcher();
    for (const Thread &thread : threads)
        dispatcher.handleLater(thread, date);
    m_popover->close();
}

void LeftSideBarViewController::laterViewControllerWillDisappear()
{
    // Closing the chooser without a date is a cancel. The threads have not been touched by then,
    // so forgetting them is enough.
    m_draggingThreads.clear();
}

void LeftSideBarViewController::leftSideBarTableCellViewToggledSublists(LeftSideBarTableCellView *cell)
{
    if (!m_tableView || !m_dataSource)
        return;
    const std::optional<qint64> index = validIndex(m_tableView->rowForView(cell));
    // A cell whose row names no item toggles nothing.
    if (!index)
        return;
    m_dataSource->toggleSublists((*m_dataSource)[*index]);
}

void LeftSideBarViewController::newMessageButtonPressed()
{
    StateStore &states = StateStore::sharedInstance();
    // Mail is announced before the draft, so listeners such as the footer have already moved to
    // Mail when the draft arrives.
    states.emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    // Each press makes a new draft, shared with whoever receives the action.
    states.emit(StateStoreAction::ComposeNewDraft {
        std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr) });
}

} // namespace orvanta
