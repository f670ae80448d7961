// Sending: drafts, replies and the composer, inline and in a window, up to
// the service.
#include "EndToEndFixture.h"

#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"

#include <QScrollArea>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EndToEndTest, AReplyToADemoMessageIsSavedListedAmongTheDraftsAndReachesTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return list->count() > 1 && (*list)[0].threadValue();
    }));
    // The newest inbox thread's last message, read from its mailbox, as the
    // reading pane shows it.
    const Thread thread = *(*list)[0].threadValue();
    ASSERT_FALSE(thread.messages.isEmpty());
    Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
    fetched.subscribe(MessageStore::instance().fetch(thread.messages.last()));
    ASSERT_TRUE(fetched.waitForEnd());
    ASSERT_TRUE(!fetched.values().empty() && fetched.values().front());
    const Message message = fetched.values().front()->message;
    DraftStore &drafts = DraftStore::sharedInstance();
    ASSERT_TRUE(demoDraftsStored());
    ASSERT_TRUE(syncsAtRest());

    // The reply the reading pane makes, typed into and saved as the composer
    // will: stored at once.
    auto reply = std::make_shared<Draft>(MessageNewDraftOptions::reply(message), std::nullopt, nullptr);
    ASSERT_TRUE(reply->threadId);
    ASSERT_TRUE(reply->history);
    reply->body = QStringLiteral("<p>Thanks, Thursday works for me.</p>") + reply->body;
    drafts.save(*reply);
    ASSERT_TRUE(drafts.fetch(reply->id));
    EXPECT_EQ(drafts.count({ DraftStatus::Draft, DraftStatus::Failed }), 9);

    // A click on the Drafts tab lists it with the others, in a list made
    // wider by its edge to read the rows.
    dragThreadListWidth(main->splitView(), 420);
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ThreadsTableView *table = pane->tableView();
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < table->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == reply->id)
                row = cell;
        }
        return pane->count() == 9 && row;
    }));
    EXPECT_TRUE(row->participantsLabel()->fullText().startsWith(QStringLiteral("Draft to ")));
    EXPECT_EQ(row->subjectLabel()->fullText(), message.subject);
    EXPECT_TRUE(row->previewLabel()->fullText().startsWith(QStringLiteral("Thanks, Thursday works for me.")))
        << row->previewLabel()->fullText().toStdString();
    EXPECT_FALSE(row->previewLabel()->fullText().contains(QStringLiteral("wrote:")));
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts-reply"));

    // The worker has given it to the service: in its thread, with the quote.
    ASSERT_TRUE(draftGivenToService(reply->id));
    QJsonObject onService;
    ASSERT_NO_FATAL_FAILURE(readServiceDraft(reply->id, onService));
    EXPECT_EQ(onService.value(QStringLiteral("threadV2")).toString(), thread.id);
    EXPECT_EQ(onService.value(QStringLiteral("subject")).toString(), message.subject);
    const QString body = onService.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral("<p>Thanks, Thursday works for me.</p>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<div class=\"gmail_extra\">")));
    EXPECT_TRUE(body.contains(QStringLiteral(" wrote:")));
    EXPECT_TRUE(body.endsWith(*reply->history));
}

TEST_F(EndToEndTest, AFileAttachedToADemoDraftReachesTheServiceAndShowsOnItsRow)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    DraftStore &drafts = DraftStore::sharedInstance();
    const QList<DraftStatus> unsent { DraftStatus::Draft, DraftStatus::Failed };
    ASSERT_TRUE(demoDraftsStored());
    ASSERT_TRUE(syncsAtRest());
    // A demo draft without files yet.
    Outcome<std::vector<Draft>> listed;
    listed.subscribe(drafts.fetch(unsent));
    ASSERT_TRUE(listed.waitForEnd() && listed.values().size() == 1);
    const std::vector<Draft> demoDrafts = listed.values().front();
    std::optional<Draft> draft;
    for (const Draft &each : demoDrafts) {
        if (each.attachments.isEmpty() && !draft)
            draft = each;
    }
    ASSERT_TRUE(draft);

    // A file of the user's, attached through the queue as the composer will.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("agenda.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. Budget\n2. Hiring\n");
    }
    AttachmentCommitStore &attachments = AttachmentCommitStore::sharedInstance();
    const AttachmentCommit commit(*draft, QUrl::fromLocalFile(path).toString());
    attachments.addAttachment(commit, *draft, QUrl::fromLocalFile(path), QStringLiteral("agenda.txt"));
    EXPECT_EQ(attachments.fetchUnresolvedCommits(draft->id).size(), 1u);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const std::optional<Draft> stored = drafts.fetch(draft->id);
        return attachments.fetchUnresolvedCommits(draft->id).empty() && stored && stored->attachments.size() == 1;
    }));

    // The service's draft holds it, with the file's size.
    QJsonObject held;
    ASSERT_NO_FATAL_FAILURE(readServiceDraft(draft->id, held));
    const QJsonArray onService = held.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(onService.size(), 1);
    EXPECT_EQ(onService.at(0).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("agenda.txt"));
    EXPECT_EQ(onService.at(0).toObject().value(QStringLiteral("length")).toInt(), 20);

    // A click on the Drafts tab: its row shows the attachment icon.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < table->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == draft->id)
                row = cell;
        }
        return pane->currentMode().kind == ThreadsDataSourceMode::Kind::drafts && row;
    }));
    table->scrollRowToVisible(table->rowForView(row));
    run(300ms);
    EXPECT_TRUE(row->attachmentIcon() && row->attachmentIcon()->isVisibleTo(row));
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts-attachment"));
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a demo thread's last row opens the inline reply at the end, to the
// sender, and the local service gets it; Reply All on a crowd thread answers
// everyone but the user; a star set from the list by its key shows in the
// pane; Forward leaves one forward draft.
TEST_F(EndToEndTest, RepliesFromAThreadsLastRowOpenTheInlineReplyAndAStarFromTheListShowsInThePane)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const QString own = UserStore::sharedInstance().currentUser()->accountForId(QStringLiteral("google"))->email();

    // A listed thread opened, and the pane's look for its stored draft over.
    const auto openRow = [&](int row) {
        ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
        run(400ms);
    };
    // The first listed Google thread that passes and has no stored draft.
    const auto rowWhere = [&](const std::function<bool(const Thread &)> &wanted) { return replyableRow(main, wanted); };
    // The last message's own buttons, as the user points at it and clicks.
    const auto clickInLastRow
        = [&](Button *(MessageTableCellView::*button)() const) { clickInPaneLastRow(pane, button); };
    const auto settled = [&] {
        EXPECT_TRUE(paneBodiesMeasured(pane));
        pointerAwayFromPane(window, pane);
    };
    // The inline row, once the draft store has the new reply.
    const auto inlineRow = [&]() -> ComposeDraftView * {
        if (!waitFor([&] {
                run(50ms);
                return pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
                    && dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
            }))
            return nullptr;
        auto *cell = dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
        return cell ? cell->composeDraftView() : nullptr;
    };

    // Reply on a thread with one correspondent: the inline row comes last,
    // to the last message's sender, the reply control hidden.
    ASSERT_NO_FATAL_FAILURE(
        openRow(rowWhere([](const Thread &t) { return t.to().size() == 1 && t.cc().isEmpty() && !t.sent(); })));
    ASSERT_FALSE(pane->draftMessage);
    const QString repliedThread = pane->thread()->id;
    const std::shared_ptr<Message> answered = pane->messages.back();
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::replyButton));
    ComposeDraftView *compose = inlineRow();
    ASSERT_TRUE(compose);
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    EXPECT_EQ(reply->threadId, std::optional(repliedThread));
    EXPECT_EQ(reply->to, QStringList { answered->from });
    EXPECT_EQ(compose->recipientsView()->toTokenField()->tokens(), QStringList { answered->from });
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    settled();
    saveScreenshot(window, QStringLiteral("reading-pane-inline-reply"));

    // The local service holds the saved reply, in its thread.
    const QString replyId = reply->id;
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(replyId), {}));
        return held.waitForEnd() && !held.values().empty() && held.values().front()
            && held.values().front()->toObject().value(QStringLiteral("threadV2")).toString() == repliedThread;
    }));

    // Reply All on a crowd thread: the sender and the other To but the user
    // (written there in other letter case), its Cc.
    const int crowdRow = rowWhere([](const Thread &t) { return t.to().size() >= 3 && t.cc().size() >= 2; });
    ASSERT_NO_FATAL_FAILURE(openRow(crowdRow));
    const QString crowdThread = pane->thread()->id;
    const std::shared_ptr<Message> crowd = pane->messages.back();
    ASSERT_GE(crowd->to.size(), 3);
    QStringList expectedTo { crowd->from };
    for (const QString &address : crowd->to) {
        if (extractEmailString(address) != extractEmailString(own)
            && extractEmailString(address) != extractEmailString(crowd->from))
            expectedTo << address;
    }
    ASSERT_EQ(expectedTo.size(), crowd->to.size());
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::replyAllButton));
    compose = inlineRow();
    ASSERT_TRUE(compose);
    EXPECT_EQ(pane->draftMessage->to, expectedTo);
    EXPECT_EQ(pane->draftMessage->cc, crowd->cc);
    EXPECT_EQ(compose->recipientsView()->toTokenField()->tokens(), expectedTo);
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    settled();
    saveScreenshot(window, QStringLiteral("reading-pane-reply-all"));

    // Star the thread from the list, by its key: the pane's star follows.
    ASSERT_TRUE(threads->threadsDataSource());
    const bool wasStarred = pane->starButton()->isSelected();
    for (bool starred : { !wasStarred, true }) {
        if (starred == pane->starButton()->isSelected())
            continue;
        list->setFocus();
        pressKey(list, Key::l, { KeyModifier::command, KeyModifier::shift });
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return pane->starButton()->isSelected() == starred;
        })) << starred;
    }
    EXPECT_TRUE(pane->starButton()->isSelected());
    EXPECT_EQ(pane->thread()->id, crowdThread);
    // The inline reply all stays where it was.
    EXPECT_EQ(table->numberOfRows(), int(pane->messages.size()) + 1);

    // Forward in the last message's row: the pane holds the forward alone,
    // and the service gets one forward of it.
    const QString forwardSubject = QStringLiteral("Fwd: ") + crowd->subject;
    const auto forwardsAtTheService = [&] {
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        if (!drafts.waitForEnd() || drafts.values().empty() || !drafts.values().front())
            return -1;
        const QJsonArray all = drafts.values().front()->toArray();
        return int(std::count_if(all.begin(), all.end(), [&](const QJsonValue &draft) {
            return draft.toObject().value(QStringLiteral("subject")).toString() == forwardSubject;
        }));
    };
    ASSERT_EQ(forwardsAtTheService(), 0);
    ASSERT_NO_FATAL_FAILURE(clickInLastRow(&MessageTableCellView::forwardButton));
    run(400ms);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->subject, forwardSubject);
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_EQ(table->numberOfRows(), 1);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return forwardsAtTheService() == 1;
    }));
    run(2000ms);
    EXPECT_EQ(forwardsAtTheService(), 1);
}

// Reply All in a demo crowd thread: the inline composer's header folds into
// the sender and the names; a click opens its rows; the From list offers the
// two mailboxes and the alias. The sidebar's new message shows it open.
TEST_F(EndToEndTest, AReplysHeaderFoldsIntoOneLineOpensOnAClickAndListsTheThreeSenders)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(pane && threads && left);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // A Google crowd thread without a stored draft, opened from the list.
    int row = -1;
    {
        const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
        for (qint64 at = 0; row < 0 && listed && at < listed->count() && at < list->numberOfRows(); ++at) {
            const std::optional<Thread> &thread = (*listed)[at].threadValue();
            if (!thread || thread->accountId != QLatin1String("google") || thread->to().size() < 3
                || thread->cc().size() < 2)
                continue;
            Outcome<std::optional<Draft>> stored;
            stored.subscribe(
                DraftStore::sharedInstance().fetch(thread->id, { DraftStatus::Draft, DraftStatus::Failed }));
            if (stored.waitForEnd() && !stored.values().empty() && !stored.values().front())
                row = int(at);
        }
    }
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
    run(400ms);
    ASSERT_FALSE(pane->draftMessage);

    // Reply All from the last message's own button, as the user points at it.
    const int lastMessage = int(pane->messages.size()) - 1;
    table->scrollRowToVisible(lastMessage);
    run(200ms);
    auto *last = dynamic_cast<MessageTableCellView *>(table->viewAt(0, lastMessage));
    ASSERT_TRUE(last);
    enter(last);
    run(100ms);
    ASSERT_TRUE(last->replyAllButton() && last->replyAllButton()->isVisible());
    click(last->replyAllButton());
    ComposeDraftTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
            ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1))
            : nullptr;
        return cell && cell->composeDraftView();
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    ASSERT_TRUE(reply->threadId);
    DraftRecipientsView *header = cell->composeDraftView()->recipientsView();
    table->scrollToEnd();
    run(600ms);
    EXPECT_TRUE(paneBodiesMeasured(pane));
    pointerAwayFromPane(window, pane);

    // Folded: the sender, " to " and the names, on the one line shown.
    EXPECT_FALSE(header->expanded());
    EXPECT_TRUE(header->summaryPane()->isVisible());
    EXPECT_FALSE(header->toPane()->isVisible());
    EXPECT_FALSE(header->fromPane()->isVisible());
    // The account of the reply is known: the subject folds away too.
    EXPECT_EQ(header->draftAccountId(), std::optional(QStringLiteral("google")));
    EXPECT_FALSE(header->subjectPane()->isVisible());
    QStringList names;
    for (const QString &recipient : reply->to + reply->cc + reply->bcc)
        names << extractNameFromEmailString(recipient);
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(header->summaryLabel()->fullText(), reply->from + QStringLiteral(" to ") + orvanta::list(names, 3));
    EXPECT_TRUE(header->summaryLabel()->fullText().endsWith(QStringLiteral(" others")));
    saveScreenshot(window, QStringLiteral("composer-header-summary"));

    // A click on the line opens every row.
    click(header->summaryButton());
    run(300ms);
    EXPECT_TRUE(header->expanded());
    EXPECT_FALSE(header->summaryPane()->isVisible());
    for (QWidget *shown : { static_cast<QWidget *>(header->fromPane()), static_cast<QWidget *>(header->toPane()),
             static_cast<QWidget *>(header->ccPane()), static_cast<QWidget *>(header->subjectPane()) })
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_EQ(header->toTokenField()->tokens(), reply->to);
    EXPECT_EQ(header->ccTokenField()->tokens(), reply->cc);
    EXPECT_EQ(header->subjectTextField()->text(), reply->subject);
    EXPECT_EQ(header->fromButton()->text(), reply->from);
    EXPECT_TRUE(header->toTokenField()->hasFocus());
    EXPECT_EQ(header->ccButton()->width(), 0);
    // The Gmail-style mailbox copies what it sends to its automatic Bcc: that
    // row shows with it, and its button goes.
    EXPECT_EQ(reply->bcc, QStringList { QStringLiteral("dana.records@orvanta-demo.invalid") });
    EXPECT_TRUE(header->bccPane()->isVisible());
    EXPECT_EQ(header->bccTokenField()->tokens(), reply->bcc);
    EXPECT_EQ(header->bccButton()->width(), 0);
    table->scrollToEnd();
    run(600ms);
    saveScreenshot(window, QStringLiteral("composer-header-expanded"));

    // The From list: the two mailboxes, then the alias.
    click(header->fromButton());
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *senders = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(senders);
    const QStringList demoSenders { QStringLiteral("dana.demo@gmail.invalid"),
        QStringLiteral("dana@mail.orvanta.invalid"), QStringLiteral("dana@orvanta-demo.invalid") };
    EXPECT_EQ(header->fromEmails(), demoSenders);
    KitTableView *rows = senders->tableView();
    ASSERT_EQ(rows->numberOfRows(), 3);
    EXPECT_EQ(senders->selectedIndex(), std::optional(int(demoSenders.indexOf(reply->from))));
    saveScreenshot(window, QStringLiteral("composer-from-list"));
    // Choosing the alias sends from it.
    click(rows->viewport(), rows->rectOfRow(2).center());
    run(500ms);
    EXPECT_EQ(header->fromButton()->text(), demoSenders.at(2));
    EXPECT_FALSE(header->popover()->isShown());

    // The sidebar's new message shows the header open, without a Cc row.
    click(left->newMessageButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        cell = table->numberOfRows() == 1 ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)) : nullptr;
        return cell && cell->composeDraftView() && cell->composeDraftView()->draft()
            && !cell->composeDraftView()->draft()->threadId;
    }));
    header = cell->composeDraftView()->recipientsView();
    EXPECT_TRUE(header->expanded());
    EXPECT_FALSE(header->summaryPane()->isVisible());
    EXPECT_TRUE(header->toPane()->isVisible());
    EXPECT_TRUE(header->subjectPane()->isVisible());
    EXPECT_FALSE(header->ccPane()->isVisible());
    EXPECT_EQ(header->ccButton()->width(), 30);
    EXPECT_FALSE(header->draftAccountId());
    EXPECT_TRUE(header->fromButton()->isEnabled());
}

TEST_F(EndToEndTest, AReplyFromTheReadingPaneSentThroughTheStoreShowsInItsThreadAndASendLaterDraftIsListed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    const std::shared_ptr<ThreadsDataSource> &listed = threads->threadsDataSource();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return listed && listed->count() > 1 && (*listed)[0].threadValue();
    }));
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    DraftStore &drafts = DraftStore::sharedInstance();

    // A Google thread of one correspondent without a stored draft, in the
    // reading pane.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    const Thread thread = *pane->thread();
    const std::size_t messagesBefore = pane->messages.size();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();

    // Reply in the last message's row: the inline reply comes.
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1;
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    ASSERT_EQ(reply->threadId, thread.id);

    // Written, saved and sent through the store as the composer will.
    // Held by the subscription too, which outlives the test when it stops
    // early.
    const auto heard = std::make_shared<QStringList>();
    QStringList &events = *heard;
    const Disposable listening
        = drafts.observeOn(Scheduler::main()).subscribeNext([heard](const DraftStore::StoreAction &action) {
              QStringList &events = *heard;
              if (const DraftStoreAction *own = action.action()) {
                  if (own->kind() == DraftStoreAction::Case::sent)
                      events << QStringLiteral("sent");
                  else if (own->kind() == DraftStoreAction::Case::scheduled)
                      events << QStringLiteral("scheduled");
                  else if (own->kind() == DraftStoreAction::Case::sendingError)
                      events << QStringLiteral("sendingError ") + own->error()->description();
              }
          });
    reply->body = QStringLiteral("<p>Thanks, Thursday at ten works for me.</p>") + reply->body;
    drafts.save(*reply);
    const auto resolved = [&](const QString &id) {
        return settle(clock,
            [&] {
                const std::optional<Draft> stored = drafts.fetch(id);
                return stored && !stored->needsResolve && !drafts.isRunning();
            },
            durationFromSeconds(DraftStore::passSpacing), { Queue::Sync });
    };
    ASSERT_TRUE(resolved(reply->id));
    drafts.send(*reply, std::nullopt, false, true);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !events.isEmpty();
    }));
    EXPECT_EQ(events, QStringList { QStringLiteral("sent") });

    // The service holds it as the thread's last message, sent by the user.
    QJsonArray onService;
    ASSERT_TRUE(settle(clock,
        [&] {
            onService = serviceThread(thread.id).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        100ms, { Queue::Sync }));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(onService.last()
                    .toObject()
                    .value(QStringLiteral("snippet"))
                    .toString()
                    .startsWith(QStringLiteral("Thanks, Thursday at ten works for me.")));
    // It is no longer among the drafts.
    const std::vector<Draft> left = drafts.fetch({ DraftStatus::Draft }).blockingWait().values.front();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const Draft &draft) { return draft.id == reply->id; }));

    // The pane shows the sent message last, the inline reply gone.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == messagesBefore + 1 && pane->messages.back()->sent
            && table->numberOfRows() == int(pane->messages.size());
    })) << pane->messages.size()
        << " " << table->numberOfRows();
    EXPECT_TRUE(paneBodiesMeasured(pane));
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-sent-reply"));

    // A new message sent for tomorrow: listed in the Send later tab.
    Draft later(
        MessageNewDraftOptions::newThread(), QStringList { QStringLiteral("kira.novak@tailspin.invalid") }, nullptr);
    later.subject = QStringLiteral("Plans for the site visit");
    later.body = QStringLiteral("<p>Here are the plans for Thursday.</p>") + later.body;
    drafts.save(later);
    ASSERT_TRUE(resolved(later.id));
    Draft scheduling = *drafts.fetch(later.id);
    events.clear();
    // The local service keeps the system's time, which the day must follow.
    drafts.send(scheduling, QDateTime::currentDateTimeUtc().addDays(1));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !events.isEmpty();
    }));
    EXPECT_EQ(events, QStringList { QStringLiteral("scheduled") });
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::sendLater(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < list->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == later.id)
                row = cell;
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->subjectLabel()->fullText(), later.subject);
    const std::vector<Draft> scheduled = drafts.fetch({ DraftStatus::Scheduled }).blockingWait().values.front();
    EXPECT_TRUE(std::any_of(scheduled.begin(), scheduled.end(), [&](const Draft &draft) {
        return draft.id == later.id && draft.status == DraftStatus::Scheduled && draft.scheduledDate;
    }));
    run(600ms);
    saveScreenshot(window, QStringLiteral("thread-list-send-later-scheduled"));
    listening.dispose();
}

TEST_F(EndToEndTest, AReplysToFieldSuggestsDemoContactsAndAddsTheCustomersGroup)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    // The demo's contacts and groups, synced after sign-in.
    ASSERT_TRUE(demoContactsSynced());
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // Reply in a one-correspondent thread's last row.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = pane->draftMessage && table->numberOfRows() == int(pane->messages.size()) + 1
            ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1))
            : nullptr;
        return cell && cell->composeDraftView();
    }));
    const std::shared_ptr<Draft> reply = pane->draftMessage;
    const QStringList repliedTo = reply->to;
    ASSERT_FALSE(repliedTo.isEmpty());
    DraftRecipientsView *header = cell->composeDraftView()->recipientsView();
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);

    // The folded header opens; "kir" in To lists both Kiras.
    click(header->summaryButton());
    run(300ms);
    TokenField *to = header->toTokenField();
    ASSERT_TRUE(to->isVisible());
    click(to);
    type(to, QStringLiteral("kir"));
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *suggestions = dynamic_cast<ContactsSuggestionViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(suggestions);
    QStringList names;
    for (const ContactItem &item : suggestions->items())
        names << (item.suggestedContact() ? item.suggestedContact()->fullName : QString());
    names.sort();
    EXPECT_EQ(names, (QStringList { "Kira Murphy", "Kira Novak" }));
    EXPECT_EQ(suggestions->tableView()->selectedRow(), 0);
    const SuggestedContact first = *suggestions->items().front().suggestedContact();
    saveScreenshot(window, QStringLiteral("composer-contact-suggestions"));

    // Return adds the highlighted one as "Name <address>".
    QTest::keyClick(to, Qt::Key_Return);
    run(400ms);
    const QString kiraToken = first.fullName + QStringLiteral(" <") + first.email + QLatin1Char('>');
    EXPECT_EQ(to->tokens(), repliedTo + QStringList { kiraToken });
    EXPECT_FALSE(header->popover()->isShown());

    // "cust" offers the group Customers; its choice adds its members, folds
    // the header and focuses the subject.
    type(to, QStringLiteral("cust"));
    run(400ms);
    ASSERT_TRUE(header->popover()->isShown());
    ASSERT_FALSE(suggestions->items().empty());
    ASSERT_TRUE(suggestions->items().front().group());
    EXPECT_EQ(suggestions->items().front().group()->name, QStringLiteral("Customers"));
    const std::vector<Contact> customers = ContactStore::instance().fetch(*suggestions->items().front().group());
    ASSERT_GE(customers.size(), 5u);
    QTest::keyClick(to, Qt::Key_Return);
    run(600ms);
    const QStringList tokens = to->tokens();
    EXPECT_EQ(tokens.mid(0, repliedTo.size()), repliedTo);
    for (const Contact &member : customers) {
        const QString token = *member.fullName + QStringLiteral(" <") + member.email + QLatin1Char('>');
        EXPECT_EQ(tokens.count(token), 1) << token.toStdString();
    }
    EXPECT_EQ(tokens.size(), repliedTo.size() + qsizetype(customers.size()));
    EXPECT_FALSE(header->expanded());
    EXPECT_TRUE(header->summaryPane()->isVisible());
    EXPECT_TRUE(header->summaryLabel()->fullText().contains(QStringLiteral(" others")));
    // The subject took the focus; folded with the reply's account known, its
    // row hides and the focus moves on, out of the header.
    EXPECT_FALSE(header->subjectPane()->isVisible());
    EXPECT_FALSE(header->isAncestorOf(QApplication::focusWidget()));
    saveScreenshot(window, QStringLiteral("composer-group-added"));

    // Saved from the header's fields, the service's draft holds the tokens.
    DraftStore &drafts = DraftStore::sharedInstance();
    reply->to = to->tokens();
    drafts.save(*reply);
    ASSERT_TRUE(draftGivenToService(reply->id));
    QJsonObject onService;
    ASSERT_NO_FATAL_FAILURE(readServiceDraft(reply->id, onService));
    QStringList heldTo;
    for (const QJsonValue &value : onService.value(QStringLiteral("to")).toArray())
        heldTo << value.toString();
    EXPECT_EQ(heldTo, tokens) << QJsonDocument(onService).toJson().left(2000).toStdString();
}

TEST_F(EndToEndTest, TheComposerShowsAReplyInlineAScheduledAndAFailedDraftAndOpensInAWindow)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const auto inEditor
        = [&](ComposeDraftView *composer, const QString &script) { return pageValue(composer->webView(), script); };
    // A draft row of the list, clicked as the user does.
    const auto openDraftRow = [&](const std::function<bool(const Draft &)> &wanted) {
        int found = -1;
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            found = -1;
            for (int r = 0; r < list->numberOfRows() && found < 0; ++r) {
                auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
                if (cell && cell->item() && cell->item()->draftValue() && wanted(*cell->item()->draftValue()))
                    found = r;
            }
            return found >= 0;
        }));
        list->scrollRowToVisible(found);
        run(50ms);
        click(list->viewport(), list->rectOfRow(found).translated(0, -list->verticalScrollBar()->value()).center());
    };

    // Reply in a demo thread: the inline composer, the quoted mail behind
    // the "..." link.
    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    EXPECT_FALSE(composer->newWindow());
    EXPECT_FALSE(composer->popOutButton()->isHidden());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send"));
    ASSERT_TRUE(composer->draft()->history);
    EXPECT_EQ(
        inEditor(composer, QStringLiteral("document.querySelectorAll('a[href=\"showHistory\"]').length")).toInt(), 1);
    EXPECT_EQ(inEditor(composer, QStringLiteral("document.getElementById('ov-history') === null")).toBool(), true);
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-reply-inline"));

    // The first draft of the tab with that status, in the pane's composer.
    const auto openDraftOf = [&](const Tab &tab, DraftStatus status) {
        ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, tab));
        ASSERT_NO_FATAL_FAILURE(openDraftRow([status](const Draft &d) { return d.status == status; }));
        ASSERT_TRUE(waitFor([&] {
            composer = paneComposer(pane);
            return composer && composer->draft()->status == status;
        }));
    };

    // The Send later tab's draft in the pane: "Send Now" and its time.
    ASSERT_NO_FATAL_FAILURE(openDraftOf(Tab::sendLater(0), DraftStatus::Scheduled));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send Now"));
    EXPECT_TRUE(static_cast<ElidedLabel *>(composer->sendLaterLabel())
                    ->fullText()
                    .startsWith(QStringLiteral("Scheduled to send ")));
    EXPECT_EQ(composer->reminderViewTrailingConstraint()->priority(), 1.0f);
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-scheduled-draft"));

    // The Drafts tab's failed draft: "Retry Send", its error, locked.
    ASSERT_NO_FATAL_FAILURE(openDraftOf(Tab::drafts(0), DraftStatus::Failed));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Retry Send"));
    EXPECT_TRUE(composer->errorView()->isVisible());
    EXPECT_EQ(static_cast<ElidedLabel *>(composer->errorLabel())->fullText(),
        QStringLiteral("The recipient's server refused the message: mailbox unavailable"));
    EXPECT_FALSE(composer->attachmentButton()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        return inEditor(
                   composer, QStringLiteral("document.getElementById('ov-content').getAttribute('contentEditable')"))
                   .toString()
            == QStringLiteral("false");
    }));
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-failed-draft"));

    // Ctrl+Shift+N: the composer in a window of its own.
    list->setFocus();
    pressKey(list, Key::n, { KeyModifier::command, KeyModifier::shift });
    ComposeDraftWindowController *compose = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->composeDraftView()->webView()
            && compose->composeDraftView()->pageReport().content;
    }));
    EXPECT_TRUE(compose->window()->isVisible());
    EXPECT_TRUE(compose->composeDraftView()->newWindow());
    EXPECT_TRUE(compose->composeDraftView()->popOutButton()->isHidden());
    compose->close();
}

// The compose window: a reply in a demo thread popped out into a window of
// its own, Reply All in the pane re-addressing that window's draft, the
// template chooser from the keyboard, the demo template's placeholders walked
// with Tab and typed over, then Ctrl+Return in the body.
TEST_F(EndToEndTest, AReplyPoppedOutTakesReplyAllAndATemplatesPlaceholdersWalkedWithTab)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        for (const MessageTemplate &stored : MessageTemplateStore::sharedInstance().fetchAll())
            if (stored.name == QLatin1String("Project update"))
                return true;
        return false;
    })) << "the demo's templates never reached the store";

    // Reply in a thread whose last message has more than one recipient.
    ComposeDraftView *inlineComposer = replyInPane(main, pane, [](const Thread &t) { return !t.sent(); });
    ASSERT_TRUE(inlineComposer);
    const std::shared_ptr<Draft> reply = inlineComposer->draft();
    ASSERT_TRUE(reply->threadId);

    // Pop it out.
    click(inlineComposer->popOutButton());
    ComposeDraftWindowController *compose = nullptr;
    const auto windowShowsReply = [&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->draft() && compose->draft()->id == reply->id
            && compose->composeDraftView()->pageReport().content;
    };
    ASSERT_TRUE(waitFor(windowShowsReply));
    // The pane's composer let the draft go.
    EXPECT_FALSE(inlineComposer->draft());
    ComposeDraftView *composer = compose->composeDraftView();
    QWidget *composeWindow = compose->window();
    EXPECT_EQ(ComposeDraftWindowController::sharedInstance().get(), compose);
    EXPECT_EQ(composeWindow->windowTitle(), reply->subject);
    EXPECT_TRUE(composer->popOutButton()->isHidden());
    showActive(composeWindow);
    run(600ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-popped-out"));

    // Reply All in the pane goes into the window: To the sender (or the
    // message's To when the user sent it), Cc the rest without the user.
    const Message &last = *pane->messages.back();
    const QSet<QString> own = ownAddresses(last);
    const QStringList expectedTo = replyRecipients(last, false).to;
    QSet<QString> inTo;
    for (const QString &address : expectedTo)
        inTo.insert(extractEmailString(address));
    QStringList expectedCc;
    for (const QStringList *list : { &last.to, &last.cc }) {
        for (const QString &address : *list) {
            if (!own.contains(extractEmailString(address)) && !inTo.contains(extractEmailString(address)))
                expectedCc << address;
        }
    }
    delegate.mainWindowController->window()->activateWindow();
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyAllButton));
    run(300ms);
    EXPECT_EQ(compose->draft(), composer->draft());
    EXPECT_EQ(composer->draft()->id, reply->id);
    EXPECT_EQ(composer->draft()->to, expectedTo);
    EXPECT_EQ(composer->draft()->cc, expectedCc);
    EXPECT_EQ(composer->draft()->history, last.gmailQuoteForReply());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content.has_value();
    }));

    // Ctrl+Shift+O in the body: the chooser over the demo templates.
    showActive(composeWindow);
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    }));
    pressKey(composeWindow, Key::o, { KeyModifier::command, KeyModifier::shift });
    PopoverWindowController &chooserPopover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown() && !chooser->filteredTemplates().empty();
    }));
    run(400ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-template-chooser"));

    // The demo's "Project update": "{{project}}" in its subject, two
    // placeholders in its body.
    type(chooser->searchTextField(), QStringLiteral("Project update"));
    run(300ms);
    ASSERT_EQ(chooser->filteredTemplates().size(), 1u);
    pressKey(chooser->searchTextField(), Key::return_);
    run(300ms);
    EXPECT_FALSE(chooserPopover.isShown());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 2 && composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    })) << "placeholders "
        << composer->pageReport().variables << ", first responder " << composer->webView()->isFirstResponder()
        << ", focus "
        << (composeWindow->focusWidget() ? composeWindow->focusWidget()->metaObject()->className() : "none")
        << ", active " << composeWindow->isActiveWindow();
    EXPECT_EQ(composer->draft()->template_, std::optional(QStringLiteral("tpl-update")));
    QLineEdit *subject = composer->recipientsView()->subjectTextField();

    // Tab: the subject's placeholder when it has one (a reply keeps its own
    // subject), else the body's first; typed over; then the next.
    if (subject->text().contains(QLatin1String("{{"))) {
        pressKey(composeWindow, Key::tab);
        run(100ms);
        EXPECT_EQ(subject->selectedText(), QStringLiteral("{{project}}"));
        type(composeWindow, QStringLiteral("Orvanta"));
        composer->makeEditorFirstResponder();
        run(200ms);
    }
    pressKey(composeWindow, Key::tab);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 1;
    }));
    EXPECT_FALSE(subject->hasFocus());
    type(composeWindow, QStringLiteral("Ada"));
    // The typed keys reach the page on their own way: the next Tab after them.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content && composer->pageReport().content->contains(QLatin1String("Hi Ada"));
    })) << composer->pageReport().content.value_or(QString()).toStdString();
    pressKey(composeWindow, Key::tab);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().variables == 0;
    }));
    type(composeWindow, QStringLiteral("on track"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().content && composer->pageReport().content->contains(QLatin1String("Hi Ada"))
            && composer->pageReport().content->contains(QLatin1String("on track"));
    })) << composer->pageReport().content.value_or(QString()).toStdString();
    run(600ms);
    saveScreenshot(composeWindow, QStringLiteral("compose-window-placeholder"));

    // Ctrl+Return in the body: the window's command reaches its composer's
    // send, once.
    int sends = 0;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe([&](const HotkeyStoreAction &action) {
        if (action.kind() == HotkeyStoreAction::Kind::send)
            ++sends;
    }));
    const QString replyId = reply->id;
    const QString threadId = *reply->threadId;
    const qsizetype onServiceBefore = serviceThread(threadId).value(QStringLiteral("messages")).toArray().size();
    QPointer<QWidget> closing(composeWindow);
    pressKey(composeWindow, Key::return_, { KeyModifier::command });
    run(300ms);
    EXPECT_EQ(sends, 1);
    // The window goes once the service took the message (after its undo
    // window), and the thread on the service holds it.
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            return !closing || !closing->isVisible();
        },
        60s));
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());
    QJsonArray onService;
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            onService = serviceThread(threadId).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        60s));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(
        onService.last().toObject().value(QStringLiteral("snippet")).toString().contains(QLatin1String("on track")));
    // The chooser's preview and the window's page go before the profile.
    chooserPopover.setContentViewController(nullptr);
    delegate.composeDraftWindowController.reset();
    // What the closed window set off (the pane's look at the draft) is
    // answered before the service goes.
    run(1500ms);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run(50ms);
    }
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !DraftStore::sharedInstance().isRunning();
    }));
}

// The team's shared templates: once the team's stream has its checkpoint, a
// new message's chooser lists both; one deleted on the service reaches the
// client through the team's stream alone and leaves the chooser.
TEST_F(EndToEndTest, ANewMessagesChooserListsTheTeamsTemplatesAndLosesOneDeletedOnTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    const QString brief = QStringLiteral("Studio brief");
    const QString handover = QStringLiteral("Client handover");
    const auto storedTeamNames = [] {
        QStringList names;
        for (const MessageTemplate &stored : MessageTemplateStore::sharedInstance().fetchAll())
            if (stored.teamId == QStringLiteral("team-porthaven"))
                names << stored.name;
        names.sort();
        return names;
    };
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return KeyValueStore::sharedInstance()
            .get<APISyncHistory>(APISyncHistory::teamHistoryKey(QStringLiteral("team-porthaven")), false)
            .has_value();
    })) << "the team's stream never stored its checkpoint";
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return storedTeamNames() == QStringList { handover, brief };
    })) << storedTeamNames().join(", ").toStdString();

    // The sidebar's new message, then Ctrl+Shift+O in its body.
    click(main->leftSideBarViewController()->newMessageButton());
    KitTableView *table = pane->tableView();
    ComposeDraftView *composer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        auto *cell
            = table->numberOfRows() == 1 ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)) : nullptr;
        composer = cell ? cell->composeDraftView() : nullptr;
        return composer && composer->draft() && !composer->draft()->threadId && composer->pageReport().content;
    }));
    const auto openChooser = [&] {
        composer->makeEditorFirstResponder();
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return composer->webView()->isFirstResponder() && composer->webView()->isAncestorOf(window->focusWidget());
        }));
        pressKey(window, Key::o, { KeyModifier::command, KeyModifier::shift });
    };
    const auto chosenNames = [](const TemplateChooserViewController *chooser) {
        QStringList names;
        for (const MessageTemplate &listed : chooser->filteredTemplates())
            names << listed.name;
        return names;
    };
    PopoverWindowController &chooserPopover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = nullptr;
    openChooser();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown() && chosenNames(chooser).contains(brief)
            && chosenNames(chooser).contains(handover);
    }));
    // Beside the user's own seven.
    EXPECT_EQ(chooser->filteredTemplates().size(), 9u);
    run(400ms);
    saveScreenshot(window, QStringLiteral("template-chooser-team-templates"));

    // A plain delete of Iris's template under the demo session: a record of
    // the team's stream only.
    const auto history = [](const QJsonObject &query) {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v3/history"), query));
        EXPECT_TRUE(answer.waitForEnd());
        return answer.values().size() == 1 && answer.values().front() ? answer.values().front()->toArray()
                                                                      : QJsonArray();
    };
    const QJsonArray userNewest = history({});
    ASSERT_EQ(userNewest.size(), 1);
    Outcome<std::optional<QJsonValue>> deleted;
    deleted.subscribe(
        API::create()->request(HTTPMethod::delete_, QStringLiteral("v1/templates/tpl-team-handover"), {}));
    ASSERT_TRUE(deleted.waitForEnd());
    ASSERT_TRUE(deleted.completed());
    const QJsonArray teamNewest = history({ { QStringLiteral("team"), QStringLiteral("team-porthaven") } });
    ASSERT_EQ(teamNewest.size(), 1);
    EXPECT_EQ(teamNewest.first().toObject().value(QStringLiteral("object")).toString(), QStringLiteral("template"));
    EXPECT_EQ(teamNewest.first().toObject().value(QStringLiteral("deleted")).toArray(),
        QJsonArray { QStringLiteral("tpl-team-handover") });
    for (const QJsonValue &record :
        history({ { QStringLiteral("to"), userNewest.first().toObject().value(QStringLiteral("id")).toString() } }))
        EXPECT_NE(record.toObject().value(QStringLiteral("object")).toString(), QStringLiteral("template"));

    // Once the store drops it: Escape, Ctrl+Shift+O, and the chooser lacks it.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return storedTeamNames() == QStringList { brief };
    })) << storedTeamNames().join(", ").toStdString();
    pressKey(chooser->searchTextField(), Key::escape);
    run(300ms);
    EXPECT_FALSE(chooserPopover.isShown());
    openChooser();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown() && chosenNames(chooser).contains(brief);
    }));
    EXPECT_FALSE(chosenNames(chooser).contains(handover));
    EXPECT_EQ(chooser->filteredTemplates().size(), 8u);
    run(400ms);
    saveScreenshot(window, QStringLiteral("template-chooser-team-template-removed"));

    pressKey(chooser->searchTextField(), Key::escape);
    run(300ms);
    // The chooser's preview goes before the profile.
    chooserPopover.setContentViewController(nullptr);
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !DraftStore::sharedInstance().isRunning();
    }));
}

// A reply typed into from the reading pane: "* " starts a list, a second
// after the pause the draft is saved and the status line says so, and the
// service holds the list; another address in the From list brings its own
// signature (with its picture) and takes the Gmail-style mailbox's
// automatic Bcc away.
TEST_F(EndToEndTest, AReplyTypedIntoIsSavedWithItsListAndAnotherSenderSwapsTheSignature)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftView *composer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        auto *cell = dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, table->numberOfRows() - 1));
        composer = cell ? cell->composeDraftView() : nullptr;
        return composer && composer->webView() && composer->pageReport().content && !composer->isNew();
    }));
    // Its id; the store's events hand the composer fresh copies of the draft,
    // so its state is read from the composer each time.
    const std::shared_ptr<Draft> reply = composer->draft();
    ASSERT_TRUE(reply && reply->threadId);
    EXPECT_EQ(composer->draft()->accountId, std::optional(QStringLiteral("google")));
    const auto inEditor = [&](const QString &script) {
        QVariant value;
        bool done = false;
        composer->webView()->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant &result) {
                value = result;
                done = true;
            });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return value;
    };
    const auto signatureText = [&] {
        return inEditor(QStringLiteral("(function(){var s=document.getElementById('osignature');"
                                       "return s ? s.textContent : '';})()"))
            .toString();
    };
    // The reply's own mailbox signs it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return signatureText().contains(QStringLiteral("Product lead, Orvanta Demo"));
    }));
    table->scrollToEnd();
    run(400ms);

    // The caret is in the editor (a reply): typed as a user types.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto &state = composer->webView()->lastState();
        return state && state->focused;
    }));
    const auto typeKeys = [&](const QString &keys) {
        for (const QChar key : keys) {
            const qsizetype before = composer->pageReport().content->size();
            type(composer->webView()->focusProxy(), QString(key));
            EXPECT_TRUE(waitFor([&] { return composer->pageReport().content->size() != before; }));
        }
    };
    typeKeys(QStringLiteral("* one"));
    pressKey(composer->webView()->focusProxy(), Key::return_);
    run(100ms);
    typeKeys(QStringLiteral("two"));
    EXPECT_EQ(inEditor(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#ov-content ul li'),"
                                      " function (li) { return li.textContent; }).join('|')"))
                  .toString(),
        QStringLiteral("one|two"));
    // Nothing is saved before the pause; a second after it the draft is,
    // and the status line tells.
    QLabel *status = composer->statusLabel();
    run(900ms);
    EXPECT_EQ(static_cast<ElidedLabel *>(status)->fullText(), QStringLiteral("Saving..."));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !status->isHidden() && static_cast<ElidedLabel *>(status)->fullText() == QStringLiteral("Saved!");
    }));
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<li>one</li><li>two</li>")))
        << composer->draft()->body.toStdString();
    table->scrollToEnd();
    run(100ms);
    pointerAwayFromPane(window, pane);
    EXPECT_EQ(static_cast<ElidedLabel *>(status)->fullText(), QStringLiteral("Saved!"));
    saveScreenshot(window, QStringLiteral("composer-autosave-saved"));

    // The service's copy of the draft holds the list.
    const auto serviceBody = [&]() -> QString {
        EXPECT_TRUE(draftGivenToService(reply->id));
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(reply->id), {}));
        if (!held.waitForEnd() || held.values().empty() || !held.values().front())
            return {};
        return held.values().front()->toObject().value(QStringLiteral("body")).toString();
    };
    const QString saved = serviceBody();
    EXPECT_TRUE(saved.contains(QStringLiteral("<ul><li>one</li><li>two</li></ul>"))) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("ov-lp-close-buttons")));

    // The From list, opened from the unfolded header: the IMAP mailbox.
    DraftRecipientsView *header = composer->recipientsView();
    if (!header->expanded()) {
        click(header->summaryButton());
        run(300ms);
    }
    ASSERT_TRUE(header->expanded());
    EXPECT_EQ(composer->draft()->bcc, QStringList { QStringLiteral("dana.records@orvanta-demo.invalid") });
    click(header->fromButton());
    run(400ms);
    ASSERT_TRUE(header->popover() && header->popover()->isShown());
    auto *senders = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(senders);
    const int imapRow = int(header->fromEmails().indexOf(QStringLiteral("dana@mail.orvanta.invalid")));
    ASSERT_GE(imapRow, 0);
    KitTableView *rows = senders->tableView();
    click(rows->viewport(), rows->rectOfRow(imapRow).center());
    run(500ms);
    EXPECT_EQ(composer->draft()->accountId, std::optional(QStringLiteral("imap")));
    EXPECT_EQ(composer->draft()->from, QStringLiteral("dana@mail.orvanta.invalid"));
    // The automatic copy was the old mailbox's.
    EXPECT_TRUE(composer->draft()->bcc.isEmpty()) << composer->draft()->bcc.join(',').toStdString();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return signatureText().contains(QStringLiteral("Orvanta Demo, Porthaven"));
    }));
    EXPECT_FALSE(signatureText().contains(QStringLiteral("Product lead")));
    // Its picture from the draft's own folder, shown.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return inEditor(QStringLiteral("(function(){var i=document.querySelector('#osignature img');"
                                       "return !!i && i.getAttribute('src') === 'signatures/sig-imap-logo'"
                                       " && i.complete && i.naturalWidth > 0;})()"))
            .toBool();
    }));
    // The list stays above it.
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<li>one</li><li>two</li>")));
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-signature-swapped"));

    // Saved with the new signature at the service too.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBody().contains(QStringLiteral("Orvanta Demo, Porthaven"));
    }));
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a demo thread, drop a PDF and a picture onto the editor: the
// picture shows inline, the PDF as a tile once uploaded; then a demo page's
// address pasted becomes a filled link preview. The service's copy of the
// draft lists both files and holds the preview.
TEST_F(EndToEndTest, FilesDroppedIntoAReplyAreUploadedAndAPastedAddressBecomesAPreview)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    const QString draftId = composer->draft()->id;

    // A PDF and a picture from a folder of the user's, dropped together.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x6f, 0x9e));
    ASSERT_TRUE(picture.save(files.filePath(QStringLiteral("harbour.png")), "PNG"));
    {
        QFile pdf(files.filePath(QStringLiteral("plans.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% The entrance plans\n");
    }
    composer->makeEditorFirstResponder();
    run(200ms);
    {
        QMimeData dragged;
        dragged.setUrls({ QUrl::fromLocalFile(files.filePath(QStringLiteral("plans.pdf"))),
            QUrl::fromLocalFile(files.filePath(QStringLiteral("harbour.png"))) });
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(composer->webView()->performDragOperation(&drop));
    }
    // The tile once the PDF is uploaded; the picture inline, from the
    // service once its upload is done.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto &content = composer->attachmentCollectionView()->content();
        return content.size() == 1 && content.first()->name == QLatin1String("plans.pdf");
    })) << "no tile";
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(composer->webView(),
            QStringLiteral(
                "(function(){var i=document.querySelector('#ov-content img.ov-inline');"
                "return !!i && /^https?:/.test(i.getAttribute('src')) && i.complete && i.naturalWidth > 0;})()"))
            .toBool();
    })) << "no uploaded picture in the body";
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-attachments"));

    // A demo page's address pasted with the keys: the filled preview.
    const QString address = qEnvironmentVariable("ORVANTA_SERVICE_URL") + QStringLiteral("demo/pages/harbour-walk");
    pageValue(composer->webView(),
        QStringLiteral("(function(){var c=document.getElementById('ov-content');var r=document.createRange();"
                       "r.setStart(c,0);var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
    QGuiApplication::clipboard()->setText(address);
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == address; }));
    pressKey(composer->webView()->focusProxy(), Key::v, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(composer->webView(),
            QStringLiteral("(function(){var b=document.querySelector('[id^=\"ov-lp-id-\"] .ov-preview-div');"
                           "return !!b && b.textContent.indexOf('Harbour Walk') >= 0;})()"))
            .toBool();
    })) << "no filled preview";
    run(1500ms);
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-link-preview"));

    // The service's copy: both files, and the preview in the body.
    ASSERT_TRUE(draftGivenToService(
        draftId, [](const Draft &stored) { return stored.body.contains(QStringLiteral("ov-preview-div")); }));
    QJsonObject stored;
    ASSERT_NO_FATAL_FAILURE(readServiceDraft(draftId, stored));
    QStringList names;
    for (const QJsonValue &file : stored.value(QStringLiteral("attachments")).toArray())
        names << file.toObject().value(QStringLiteral("filename")).toString();
    names.sort();
    EXPECT_EQ(names, QStringList({ "harbour.png", "plans.pdf" }));
    const QString body = stored.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("ov-preview-div"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("ov-inline-id-"))) << body.toStdString();
    ASSERT_TRUE(syncsAtRest());
}

TEST_F(EndToEndTest, AReplyTypedAndSentFromTheComposerReachesItsThreadAndAPickedDateListsANewMessageToSendLater)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    ThreadsTableView *list = threads->tableView();
    ASSERT_TRUE(pane && threads);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    // Reply in a demo thread, typed into the editor.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    const Thread thread = *pane->thread();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftView *composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    const QString typed = QStringLiteral("Thanks, Thursday at ten works for me.");
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(composer, typed));

    // Send: the composer locks; the service holds the message for its undo
    // window, then the thread has it.
    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->sending();
    }));
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    QJsonArray onService;
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            // Each request lets the service release the sends that fell due.
            onService = serviceThread(thread.id).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        60s));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("snippet")).toString().contains(typed));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !pane->messages.empty() && pane->messages.back()->sent
            && table->numberOfRows() == int(pane->messages.size());
    }));
    ASSERT_TRUE(syncsAtRest());
    EXPECT_TRUE(paneBodiesMeasured(pane));
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-sent-reply"));

    // A new message: its send-later button opens the later pop-over.
    click(main->leftSideBarViewController()->newMessageButton());
    ComposeDraftView *fresh = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        auto *cell
            = table->numberOfRows() == 1 ? dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)) : nullptr;
        fresh = cell ? cell->composeDraftView() : nullptr;
        return fresh && fresh->draft() && !fresh->draft()->threadId && fresh->pageReport().content;
    }));
    const std::shared_ptr<Draft> later = fresh->draft();
    fresh->recipientsView()->toTokenField()->setTokens({ QStringLiteral("kira.novak@tailspin.invalid") });
    fresh->recipientsView()->subjectTextField()->setFocus();
    type(fresh->recipientsView()->subjectTextField(), QStringLiteral("Plans for the site visit"));
    run(1500ms);
    click(fresh->sendLaterButton());
    LaterViewController *picker = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        picker = fresh->sendLaterPopover()
            ? dynamic_cast<LaterViewController *>(fresh->sendLaterPopover()->contentViewController())
            : nullptr;
        return picker != nullptr;
    }));
    run(600ms);
    EXPECT_TRUE(fresh->sendLaterPopover()->isShown());
    EXPECT_EQ(picker->laterType(), LaterType::send());
    saveScreenshot(window, QStringLiteral("composer-send-later-popover"));

    // A date picked in the day-and-time panel, two days on by the service's
    // clock (the system's): the Send later tab lists the draft.
    TableView *options = picker->tableView();
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(int(picker->laterObjects().size())).center());
    run(600ms);
    ASSERT_TRUE(picker->datePickerView()->isVisible());
    picker->datePicker()->setDate(QDate::currentDate().addDays(2));
    picker->timePicker()->setTime(QTime(9, 0));
    click(picker->scheduleButton());
    run(200ms);
    EXPECT_FALSE(fresh->sendLaterPopover()->isShown());
    // The store's sending event locks the composer until the service took
    // the schedule.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return fresh->draft() && fresh->draft()->status == DraftStatus::Scheduled;
    }));
    EXPECT_TRUE(fresh->enabled());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> held;
        held.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(later->id), {}));
        return held.waitForEnd() && !held.values().empty() && held.values().front()
            && held.values().front()->toObject().value(QStringLiteral("status")) == QStringLiteral("scheduled");
    }));
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::sendLater(0)));
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = nullptr;
        for (int r = 0; r < list->numberOfRows(); ++r) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(list->viewAt(0, r));
            if (cell && cell->item() && cell->item()->draftValue() && cell->item()->draftValue()->id == later->id)
                row = cell;
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->subjectLabel()->fullText(), QStringLiteral("Plans for the site visit"));
    run(600ms);
    saveScreenshot(window, QStringLiteral("thread-list-send-later"));
    ASSERT_TRUE(syncsAtRest());
}

TEST_F(EndToEndTest, AReplyWithManyFilesAndALongBodyKeepsSendInThePaneAndSendsFromThere)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    const Thread thread = *pane->thread();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();

    // A long reply typed line by line, then forty files of the user's
    // dropped on it together.
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(composer, QStringLiteral("Point 1 of the plans")));
    for (int i = 2; i <= 40; ++i) {
        pressKey(composer->webView()->focusProxy(), Key::return_);
        type(composer->webView()->focusProxy(), QStringLiteral("Point %1 of the plans").arg(i));
    }
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QList<QUrl> dropped;
    for (int i = 1; i <= 40; ++i) {
        const QString path = files.filePath(QStringLiteral("plan-%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% A part of the plans\n");
        dropped << QUrl::fromLocalFile(path);
    }
    {
        QMimeData dragged;
        dragged.setUrls(dropped);
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(composer->webView()->performDragOperation(&drop));
    }
    ASSERT_TRUE(waitFor(
        [&] {
            run(50ms);
            return composer->attachmentCollectionView()->content().size() == 40
                && composer->pageReport().content->contains(QStringLiteral("Point 40 of the plans"));
        },
        60s))
        << "tiles " << composer->attachmentCollectionView()->content().size();
    run(800ms);

    // Without a scroll of the user's, the toolbar shows whole at the pane's
    // bottom: the composer stopped at the pane's height, its strip scrolls.
    const QRect send(composer->sendButton()->mapTo(pane->view(), QPoint()), composer->sendButton()->size());
    const QRect shown(table->viewport()->mapTo(pane->view(), QPoint()), table->viewport()->size());
    EXPECT_TRUE(shown.contains(send)) << send.bottom() << " " << shown.bottom();
    EXPECT_LE(composer->height(), table->viewport()->height());
    auto *strip = composer->findChild<QScrollArea *>(QStringLiteral("attachmentScrollArea"));
    ASSERT_TRUE(strip);
    EXPECT_GT(strip->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(window->childAt(composer->sendButton()->mapTo(window, composer->sendButton()->rect().center())),
        composer->sendButton());
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-many-attachments"));

    // Send pressed where it shows: the service has the reply once its undo
    // window passed.
    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->sending() || !pane->draftMessage;
    }));
    QJsonArray onService;
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            onService = serviceThread(thread.id).value(QStringLiteral("messages")).toArray();
            return onService.size() == onServiceBefore + 1;
        },
        60s));
    EXPECT_TRUE(onService.last().toObject().value(QStringLiteral("sent")).toBool());
    EXPECT_TRUE(onService.last()
                    .toObject()
                    .value(QStringLiteral("snippet"))
                    .toString()
                    .contains(QStringLiteral("Point 1 of the plans")));
    ASSERT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
