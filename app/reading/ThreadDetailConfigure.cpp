// What the reading pane is configured to show: a thread and its loaded
// messages, a stored draft, a new draft; and the two steps the empty states
// share, the inline draft's clearing and the header's slide.
#include "reading/ThreadDetailViewController.h"

#include "controls/CalendarInviteViewController.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "kit/SegmentedControl.h"
#include "kit/TableTransitions.h"
#include "popovers/ThreadActionButton.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/TimeSource.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Observables/Zip.h"
#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

// Fills the pane in steps that share its state. A thread starts a debounced message load; its
// result replaces the rows, header and buttons, then starts the attachment loads and the search
// for a stored draft. A stored draft that belongs to a thread takes the same way through that
// thread, while other drafts are shown alone. The streams of what is shown sit in cancelable,
// which is disposed before a new thread load so that late results of the last one cannot land.
// m_awaitedThreadId names the thread whose messages have not come yet, and draftMessage holds the
// inline draft.
Q_LOGGING_CATEGORY(readingPaneLog, "orvanta.readingpane", QtWarningMsg)

namespace orvanta {

namespace {

const QString noSubject = QStringLiteral("(No Subject)");
const QString icsSuffix = QStringLiteral(".ics");

// A stream of the pane's that failed: the pane keeps what it shows. Nothing
// of the thread or its people goes into the line.
void readingPaneStreamFailed(const char *stream, const Error &error)
{
    qCDebug(readingPaneLog).noquote() << "reading pane:" << stream << "failed:" << error.description();
}

} // namespace

void ThreadDetailViewController::configure(const Thread &thread)
{
    // The thread already shown may be configured again, and its inline draft must survive that.
    // For a different thread the cell is cleared even when the view is not loaded yet.
    if (!m_thread || m_thread->id != thread.id)
        clearInlineDraft(false);
    if (!isViewLoaded())
        return;
    fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
    // A pane that shows nothing keeps its text until showMessages() fills
    // it: messages not stored yet would otherwise leave it blank.
    if (messages.empty() && !draftMessage)
        fadeIn(m_noSelection, zeroInboxAnimationDuration);
    else
        m_noSelection->hide();
    m_calendarInvite->hide();
    if (thread.accountId.isEmpty())
        return;
    // The state is set before the subscription, since its callbacks read it. An announcement kept
    // for the thread before is dropped, and disposing ends that thread's message, attachment and
    // draft streams together.
    m_awaitedThreadId = thread.id;
    m_awaitedLoading = true;
    m_storedWhileLoading.reset();
    cancelable.dispose();
    // Results that follow each other faster than messageLoadDebounce reach showMessages() as the
    // last one alone.
    cancelable.add(m_stores.messageStore()
                       .fetch(thread)
                       .debounce(durationFromSeconds(messageLoadDebounce), Scheduler::main())
                       .observeOn(Scheduler::main())
                       .subscribe(
                           [this, thread](const QList<Message> &loaded) {
                               // The flag goes down first, and the stored announcement is looked
                               // at after showMessages(). If that filled the pane, the thread is
                               // no longer awaited and no second load starts; if the load was
                               // empty, it is still awaited and is loaded again. The call comes
                               // last because it may enter configure(), which disposes the
                               // subscription this lambda runs in.
                               m_awaitedLoading = false;
                               showMessages(loaded, thread);
                               loadAgainWhenStored();
                           },
                           [this](const Error &error) {
                               // m_awaitedThreadId stays set after a failure, so the thread's next
                               // announcement, or one that came during the load, tries again.
                               readingPaneStreamFailed("message load", error);
                               m_awaitedLoading = false;
                               loadAgainWhenStored();
                           }));
}

// Loads the awaited thread again once it has been stored. Just the latest announcement is kept,
// and whether it is about the awaited thread is decided in loadAgainWhenStored().
void ThreadDetailViewController::awaitedThreadStored(const Thread &thread)
{
    // A load still running is left to end: asked again on every announcement
    // of a thread the sync keeps saving, it would never end.
    m_storedWhileLoading = thread;
    if (!m_awaitedLoading)
        loadAgainWhenStored();
}

void ThreadDetailViewController::loadAgainWhenStored()
{
    if (!m_storedWhileLoading)
        return;
    // The copy is needed: configure() takes its thread by reference and resets
    // m_storedWhileLoading on its way, which would destroy the value it is reading.
    const Thread stored = *m_storedWhileLoading;
    m_storedWhileLoading.reset();
    // An announcement for another thread, or one that comes when nothing is awaited, ends here
    // without a load.
    if (m_awaitedThreadId == stored.id)
        configure(stored);
}

void ThreadDetailViewController::showMessages(const QList<Message> &loaded, const Thread &thread)
{
    // An empty load leaves the pane and m_awaitedThreadId as they are, so the thread can still be
    // filled when its messages are stored.
    if (loaded.isEmpty())
        return;
    // The wait ends before the next test, because a load that brings nothing new has answered it
    // too.
    if (m_awaitedThreadId == thread.id)
        m_awaitedThreadId.reset();
    // With 3 messages of this thread shown, a load of 3 or 2 stops here and leaves the rows, the
    // scroll offset and the inline draft alone; a load of 4 rebuilds the pane.
    if (m_thread && m_thread->id == thread.id && messages.size() >= size_t(loaded.size()))
        return;
    view();
    m_noSelection->hide();
    fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
    draftMessage.reset();
    messages.clear();
    messages.reserve(size_t(loaded.size()));
    for (const Message &message : loaded)
        messages.push_back(std::make_shared<Message>(message));

    // The toast of a message whose send can still be taken back.
    const auto sending = std::find_if(
        messages.rbegin(), messages.rend(), [](const std::shared_ptr<Message> &m) { return m->cancelBy.has_value(); });
    if (sending != messages.rend() && *(*sending)->cancelBy > TimeSource::instance().currentDateTime()) {
        const std::shared_ptr<Message> sent = *sending;
        // The lambda holds the message itself and not the pane, so the toast still has its message
        // if messages has been replaced by then.
        app::delay(undoShowDelay, [sent] { StateStore::sharedInstance().emit(StateStoreAction::UndoShow { sent }); });
    }

    std::vector<std::shared_ptr<Message>> unsubscribable;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(unsubscribable),
        [](const std::shared_ptr<Message> &m) { return m->unsubscribeUrl.has_value(); });
    unsubscribeButton()->setVisible(!unsubscribable.empty());
    // This follows setVisible() because the gem is taken off only while the button is not hidden.
    hideOwnUnsubscribeGem(unsubscribable);

    inboxButton()->setSelected(thread.box == Box::inbox);
    listButton()->setSelected(thread.box == Box::list);
    readLaterButton()->setSelected(thread.box == Box::later);
    archiveButton()->setSelected(thread.box == Box::archive);
    deleteButton()->setSelected(thread.box == Box::trash);
    markAsUnreadButton()->setSelected(false);
    starButton()->setSelected(thread.starred());

    m_replyControl->show();
    // This must come before the list row and the invitation card are filled: setHeaderVisible()
    // sets the list height to 0 and hides the card whichever way it is called.
    setHeaderVisible(true);
    // Read before m_thread is overwritten; afterwards the two ids would be equal.
    const bool anotherThread = !m_thread || m_thread->id != thread.id;
    m_thread = thread;
    m_subject->setFullText(thread.subject.isEmpty() ? noSubject : thread.subject);
    showParticipantsRows.clear();
    showMessageHistoryRows.clear();
    identifyMessagePreviewRows();
    m_participants->setFullText(thread.participantNamesString());
    const MailBox mailbox = thread.mailbox();
    // The list row gets a height only when the mailbox is a list and the list itself is there.
    // Otherwise it closes to 0 and its text is emptied, so the name from the thread before does
    // not stay behind.
    if (mailbox.kind() == MailBox::Kind::list && mailbox.list()) {
        m_listHeight->setConstant(listRowHeight);
        m_list->setFullText(mailbox.list()->name());
    } else {
        m_listHeight->setConstant(0);
        m_list->setFullText(QString());
    }
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    m_tableView->reloadData();
    // Another thread starts from its own top: the offset read in the one
    // before means nothing in it, and the scroll to the end starts there.
    if (anotherThread)
        m_tableView->verticalScrollBar()->setValue(0);
    scrollToFirstUnread();
    loadAttachments();

    // The invitation card is offered for the last message's first calendar
    // file alone.
    for (const std::shared_ptr<Attachment> &attachment : messages.back()->attachments) {
        if (attachment && attachment->name.endsWith(icsSuffix, Qt::CaseSensitive)) {
            m_calendarInvite->configure(attachment);
            break;
        }
    }

    const QString threadId = thread.id;
    // The first draft with this thread id is taken; a draft without a thread never matches. The
    // map step works on a copied id and leaves the pane alone, which is touched only after the
    // move to the main scheduler.
    cancelable.add(m_stores.draftStore()
                       .fetch(QList { DraftStatus::Scheduled, DraftStatus::Draft, DraftStatus::Failed })
                       .map([threadId](const std::vector<Draft> &drafts) {
                           const auto found = std::find_if(drafts.begin(), drafts.end(),
                               [&threadId](const Draft &draft) { return draft.threadId == threadId; });
                           return found == drafts.end() ? std::optional<Draft>() : std::optional<Draft>(*found);
                       })
                       .observeOn(Scheduler::main())
                       .subscribe([this](const std::optional<Draft> &draft) { showSavedDraft(draft); },
                           [](const Error &error) { readingPaneStreamFailed("stored draft", error); }));
}

// Uses a summary's position in m_thread as its row number, so m_thread must be set and the table
// reloaded before the call. With no unread message it goes to the end.
void ThreadDetailViewController::scrollToFirstUnread()
{
    QScrollBar *bar = m_tableView->verticalScrollBar();
    const auto unread = std::find_if(
        m_thread->messages.begin(), m_thread->messages.end(), [](const ThreadMessage &m) { return !m.read; });
    const int row = int(unread - m_thread->messages.begin());
    // A summary past the rows counts as read.
    if (unread == m_thread->messages.end() || row >= m_tableView->numberOfRows()) {
        m_tableView->scrollToEnd();
        return;
    }
    const QRect rect = m_tableView->rectOfRow(row);
    const int viewport = m_tableView->viewport()->height();
    // A message taller than the pane is read from its start, not its middle.
    const int top = rect.height() > viewport ? rect.y() : rect.y() + (rect.height() - viewport) / 2;
    bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
}

// Gathers the attachment loads of all rows into one stream, so the image rows are reloaded after
// the loads have delivered and not one by one as they arrive.
void ThreadDetailViewController::loadAttachments()
{
    std::vector<Observable<std::shared_ptr<Attachment>>> loads;
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    if (user) {
        for (const std::shared_ptr<Message> &message : messages) {
            // A message whose account the user does not have ends the gathering; loads collected
            // from earlier messages still run.
            if (!user->accountForId(message->accountId))
                break;
            for (const std::shared_ptr<Attachment> &attachment : message->attachments) {
                if (attachment)
                    loads.push_back(m_stores.messageStore().fetch(attachment));
            }
        }
    }
    if (loads.empty())
        return;
    cancelable.add(zip(std::move(loads))
                       .map([](const std::vector<std::shared_ptr<Attachment>> &loaded) {
                           QStringList ids;
                           for (const std::shared_ptr<Attachment> &attachment : loaded) {
                               // An image names its message's row for reloading. A message with
                               // two images is named twice, and an attachment without a message id
                               // names none.
                               if (attachment && attachment->fileFormat() == FileFormat::image && attachment->messageId)
                                   ids << *attachment->messageId;
                           }
                           return ids;
                       })
                       .observeOn(Scheduler::main())
                       .subscribe([this](const QStringList &ids) { reloadImageRows(ids); },
                           [](const Error &error) { readingPaneStreamFailed("attachment load", error); }));
}

void ThreadDetailViewController::hideOwnUnsubscribeGem(const std::vector<std::shared_ptr<Message>> &unsubscribable)
{
    if (unsubscribable.empty())
        return;
    // Read on the background queue from a copy: the shared message stays the
    // main thread's.
    const QString from = unsubscribable.back()->from;
    // The button may be destroyed while the background work runs. The guarded pointer is just
    // carried there and is tested on the main thread, where widgets belong.
    QPointer<ThreadActionButton> button(unsubscribeButton());
    background([from, button] {
        if (!from.contains(QStringLiteral("orvanta"), Qt::CaseSensitive))
            return;
        app::main([button] {
            if (button && !button->isHidden())
                button->toggleGem(false);
        });
    });
}

void ThreadDetailViewController::reloadImageRows(const QStringList &messageIds)
{
    QPointer<KitTableView> table(m_tableView);
    for (const QString &id : messageIds) {
        const auto found = std::find_if(
            messages.begin(), messages.end(), [&id](const std::shared_ptr<Message> &m) { return m->id == id; });
        // The rows may belong to another load by now; an id no longer among them is passed over.
        if (found == messages.end())
            continue;
        const int row = int(found - messages.begin());
        // The row number is worked out now but used later, when the table may have fewer rows,
        // hence the second test. The height is announced along with the reload because a loaded
        // image can change it.
        app::main([table, row] {
            if (!table || row >= table->numberOfRows())
                return;
            table->reloadRow(row);
            table->noteHeightOfRowsChanged({ row });
        });
    }
}

// Puts the stored draft under the thread's messages, where the reply control gives way to it. No
// draft means no change.
void ThreadDetailViewController::showSavedDraft(const std::optional<Draft> &draft)
{
    if (!draft)
        return;
    draftMessage = std::make_shared<Draft>(*draft);
    m_tableView->reloadData();
    m_replyControl->hide();
}

// Shows a stored draft in its thread when it has one, otherwise alone with the header hidden. The
// wait for a thread is given up first, so that a later announcement cannot take the pane from the
// draft.
void ThreadDetailViewController::configure(const std::shared_ptr<Draft> &draft)
{
    if (!draft)
        return;
    view();
    m_awaitedThreadId.reset();
    clearInlineDraft(false);
    // Set before configure(thread) is reached, which would otherwise fade in the no-selection text
    // over a pane without messages.
    draftMessage = draft;
    fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
    m_noSelection->hide();
    m_replyControl->hide();
    // A thread id equal to the draft's own smtpId is handled like no thread at all. For a real
    // thread, a copy in the store is used at once; failing that, get() delivers it later.
    if (draft->threadId && draft->threadId != draft->smtpId) {
        cancelable.dispose();
        const QString threadId = *draft->threadId;
        if (const std::optional<Thread> stored = m_stores.threadStore().fetchThread(threadId)) {
            configure(*stored);
            return;
        }
        cancelable.add(m_stores.threadStore()
                           .get(threadId)
                           .observeOn(Scheduler::main())
                           .subscribe([this](const Thread &thread) { configure(thread); },
                               [](const Error &error) { readingPaneStreamFailed("thread read", error); }));
        return;
    }
    unsubscribeButton()->hide();
    setHeaderVisible(false);
    messages.clear();
    draftMessage = draft;
    m_tableView->reloadData();
}

// Starts a new message or a forward. The draft shown and saved is built here with the selected
// account; newDraft gives it no more than its recipients.
void ThreadDetailViewController::configure(
    const std::shared_ptr<Draft> &newDraft, const std::shared_ptr<Message> &forwarding, const QStringList &recipients)
{
    view();
    m_awaitedThreadId.reset();
    clearInlineDraft(false);
    draftMessage = newDraft;
    // The height belonged to the draft before; the new one reports its own.
    draftHeight.reset();
    unsubscribeButton()->hide();
    m_noSelection->hide();
    m_replyControl->hide();
    fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
    messages.clear();
    setHeaderVisible(false);

    const std::shared_ptr<Account> account = StateStore::sharedInstance().selectedAccount();
    const MessageNewDraftOptions options
        = forwarding ? MessageNewDraftOptions::forward(*forwarding) : MessageNewDraftOptions::newThread();
    auto draft = std::make_shared<Draft>(options, std::nullopt, account);
    draftMessage = draft;
    // Recipients passed in win over those of newDraft. With neither, the draft keeps what its
    // options gave it.
    if (!recipients.isEmpty())
        draft->to = recipients;
    else if (newDraft)
        draft->to = newDraft->to;
    if (forwarding && !forwarding->attachments.isEmpty())
        m_stores.draftStore().addAttachmentsForForward(*draft, *forwarding);
    // Saved after the recipients are set, so that the stored draft has them.
    m_stores.draftStore().save(*draft);
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    m_tableView->reloadData();
}

void ThreadDetailViewController::clearInlineDraft(bool deleted)
{
    if (composeDraftTableCellView)
        composeDraftTableCellView->clearDraftWithDeleted(deleted);
}

void ThreadDetailViewController::setHeaderVisible(bool show)
{
    view();
    if (!show) {
        fadeOut(m_subject, headerSlideSeconds);
        fadeOut(m_participants, headerSlideSeconds);
    }
    // The list row is closed and the layout run before headerHeight() is read below, so the slide
    // is measured without that row.
    m_listHeight->setConstant(0);
    m_calendarInvite->hide();
    layoutPane();
    // The header's value is where it is heading, as a constraint set through
    // its animator reads.
    if (!show && m_headerTop->target() < 0)
        return;
    // The number marks the latest slide. If a show takes 5 and a hide follows before its delay
    // ends, the hide takes 6; the delayed step then finds 6 instead of 5 and leaves the labels
    // faded out.
    const quint64 slide = ++m_headerSlide;
    // With a headerHeight() of 90 and a headerRemainder of 10, hiding would head for -80, which
    // leaves 10 in view.
    m_headerTop->animateConstant(show ? 0.0 : double(headerRemainder - headerHeight()), headerSlideSeconds);
    if (show)
        fadeIn(m_headerBottomBorder, headerSlideSeconds);
    else
        fadeOut(m_headerBottomBorder, headerSlideSeconds);
    if (!show)
        return;
    QPointer<QWidget> root(view());
    app::delay(headerSlideSeconds, [this, root, slide] {
        // root is tested first, because m_headerSlide is read through this, which the lambda does
        // not keep alive.
        if (!root || slide != m_headerSlide)
            return;
        fadeIn(m_subject, headerSlideSeconds);
        fadeIn(m_participants, headerSlideSeconds);
    });
}

} // namespace orvanta
