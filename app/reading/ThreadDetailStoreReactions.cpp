// The pane's side of its store updates: what each change the updates report
// does to the header, the rows and the inline draft.
#include "reading/ThreadDetailViewController.h"

#include "controls/ElidedLabel.h"
#include "controls/ViewFades.h"
#include "kit/SegmentedControl.h"
#include "kit/TableTransitions.h"
#include "popovers/ThreadActionButton.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Drafts/Draft.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Stores/ThreadStore.h"

#include <QLabel>

#include <algorithm>

namespace orvanta {

namespace {

// A new inline row fades in faster than a whole new content.
constexpr double newDraftRowFadeSeconds = 0.2;
constexpr double inboxZeroSendFadeSeconds = 0.2;

// Whether the shown message is the one the draft went out as: the same
// message id or Message-ID, or either made from the draft's id.
bool isShownCopyOfSent(const Message &shown, const QString &draftId, const Message &sent)
{
    if (!sent.id.isEmpty() && shown.id == sent.id)
        return true;
    if (sent.smtpId && !sent.smtpId->isEmpty() && shown.smtpId == sent.smtpId)
        return true;
    if (draftId.isEmpty())
        return false;
    return draftIdFromSentMessageId(shown.id) == draftId
        || (shown.smtpId && draftIdFromSentMessageId(*shown.smtpId) == draftId);
}

} // namespace

void ThreadDetailViewController::adoptThreadOfSentMessage(const Thread &thread)
{
    messages.clear();
    m_thread = thread;
    configure(thread);
}

void ThreadDetailViewController::showNewerCopy(const Thread &thread)
{
    configureThreadStream.onNext(thread);
}

void ThreadDetailViewController::showStarred(bool starred)
{
    starButton()->setSelected(starred);
}

void ThreadDetailViewController::showUnsubscribeButton()
{
    unsubscribeButton()->show();
}

void ThreadDetailViewController::showInlineDraftRow()
{
    m_replyControl->hide();
    kit::addFadeTransition(m_tableView, newDraftRowFadeSeconds);
    m_tableView->reloadData();
    m_tableView->scrollToEnd();
}

void ThreadDetailViewController::keepInlineDraft(const Draft &draft)
{
    draftMessage = std::make_shared<Draft>(draft);
}

void ThreadDetailViewController::removeDeletedInlineDraft()
{
    if (selectedTab && selectedTab->kind() == Tab::Kind::drafts) {
        m_thread.reset();
        messages.clear();
    }
    draftMessage.reset();
    clearInlineDraft(true);
    if (messages.empty()) {
        m_subject->setFullText(QString());
        if (view()->window())
            view()->setFocus();
    }
    if (m_thread) {
        const int rows = m_tableView->numberOfRows();
        if (rows == int(messages.size()) + 1 && rows != 1) {
            m_replyControl->show();
            m_tableView->removeRows(std::set<int> { rows - 1 }, TableAnimation::effectFade);
        } else {
            configure(*m_thread);
        }
    } else {
        kit::addFadeTransition(m_tableView, reloadFadeSeconds);
        m_tableView->reloadData();
    }
}

void ThreadDetailViewController::showSentMessage(const Draft &draft, const Message &message)
{
    // The thread may have been shown again since the send, with the sent
    // message among its own, or the store may tell of the send twice: the
    // first copy shown takes its place, and the others go.
    const auto shownCopy = [&draft, &message](const std::shared_ptr<Message> &shown) {
        return isShownCopyOfSent(*shown, draft.id, message);
    };
    const auto first = std::find_if(messages.begin(), messages.end(), shownCopy);
    if (first == messages.end()) {
        messages.push_back(std::make_shared<Message>(message));
    } else {
        *first = std::make_shared<Message>(message);
        messages.erase(std::remove_if(std::next(first), messages.end(), shownCopy), messages.end());
    }
    draftMessage.reset();
    clearInlineDraft(true);
    setHeaderVisible(true);
    m_replyControl->show();
    if (messages.size() == 1) {
        m_subject->setFullText(message.subject.isEmpty() ? QStringLiteral("(No Subject)") : message.subject);
        if (const std::optional<Thread> stored = m_stores.threadStore().fetchThread(message.threadId))
            m_participants->setFullText(stored->participantNamesString());
    }
    identifyMessagePreviewRows();
    m_noSelection->hide();
    if (m_inboxZeroContainer)
        fadeOut(m_inboxZeroContainer, inboxZeroSendFadeSeconds);
    m_tableView->reloadData();
    StateStore::sharedInstance().focusThreadsTable();
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    m_tableView->reloadData();
}

void ThreadDetailViewController::giveBackRefusedDraft(const Draft &draft)
{
    messages.clear();
    configure(std::make_shared<Draft>(draft));
}

void ThreadDetailViewController::giveBackUndoneDraft(const Draft &draft, const std::optional<Message> &unsent)
{
    if (unsent) {
        const QString id = unsent->id;
        std::erase_if(messages, [&id](const std::shared_ptr<Message> &shown) { return shown->id == id; });
    }
    configure(std::make_shared<Draft>(draft));
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    m_tableView->reloadData();
}

} // namespace orvanta
