// Reply, reply all and forward from a message row of the reading pane (and,
// with the last row, from the keyboard and the reply control).
#include "reading/ThreadDetailViewController.h"

#include "compose/ComposeDraftWindowController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Drafts/ReplyRecipients.h"

namespace orvanta {

void ThreadDetailViewController::messageTableCellViewReplyButtonPressed(MessageTableCellView *cell, Button *)
{
    replyFrom(cell, false);
}

void ThreadDetailViewController::messageTableCellViewReplyAllButtonPressed(MessageTableCellView *cell, Button *)
{
    replyFrom(cell, true);
}

void ThreadDetailViewController::messageTableCellViewForwardButtonPressed(MessageTableCellView *cell, Button *)
{
    const std::shared_ptr<Message> forwarding = cell ? cell->message() : nullptr;
    configure(std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr), forwarding, {});
}

void ThreadDetailViewController::replyFrom(MessageTableCellView *cell, bool replyAll)
{
    // The pop-out window writing in this thread takes the reply.
    if (const std::shared_ptr<ComposeDraftWindowController> window = ComposeDraftWindowController::sharedInstance();
        window && !messages.empty()) {
        const std::optional<QString> shown = m_thread ? std::optional(m_thread->id) : std::nullopt;
        const std::optional<QString> drafted = window->draft() ? window->draft()->threadId : std::nullopt;
        if (shown == drafted) {
            if (replyAll)
                window->replyAll(*messages.back());
            else
                window->reply(*messages.back());
            return;
        }
    }

    // The inline draft, last in the table, answers the thread's last message
    // whichever row asked.
    if (auto *inlineCell = dynamic_cast<ComposeDraftTableCellView *>(lastMessageCell());
        inlineCell && !messages.empty()) {
        if (!draftMessage)
            return;
        const Message &last = *messages.back();
        ReplyRecipients recipients = replyRecipients(last, replyAll);
        draftMessage->to = std::move(recipients.to);
        draftMessage->cc = std::move(recipients.cc);
        draftMessage->history = last.gmailQuoteForReply();
        inlineCell->configure(draftMessage);
        return;
    }

    const std::shared_ptr<Message> message = cell ? cell->message() : nullptr;
    if (!message)
        return;
    // The first message of a new thread, while its send can be undone, has
    // no thread to answer in yet.
    if (std::optional(message->threadId) == message->smtpId) {
        StateStore::sharedInstance().emit(StateStoreAction::OptimisticReplyError { message });
        return;
    }
    draftMessage = std::make_shared<Draft>(
        replyAll ? MessageNewDraftOptions::replyAll(*message) : MessageNewDraftOptions::reply(*message), std::nullopt,
        nullptr);
    // Shown once the draft store reports it created.
    m_stores.draftStore().save(*draftMessage, false);
}

} // namespace orvanta
