// Reading: the reading pane's rows, bodies, files, participants and action
// bar over the demo's threads.
#include "EndToEndFixture.h"

#include "shell/ShellStores.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// What a message cell will be to its read-only strip: a press downloads the
// file through the message store and feeds the tile its progress; once the
// tile is done a press opens the file.
class DownloadingTiles final : public AttachmentCollectionViewItemDelegate {
public:
    explicit DownloadingTiles(bool editable)
        : m_editable(editable)
    {
    }
    ~DownloadingTiles() override { m_downloads.dispose(); }
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *) override
    {
        if (m_editable) {
            removed.push_back(item->attachment());
            return;
        }
        if (item->url()) {
            kit::openLocalFile(item->url()->toLocalFile());
            return;
        }
        const QPointer<AttachmentCollectionViewItem> tile = item;
        m_downloads.add(MessageStore::instance()
                            .fetchWithProgress(item->attachment())
                            .observeOn(Scheduler::main())
                            .subscribe(
                                [tile](const APIDownload &event) {
                                    if (!tile)
                                        return;
                                    if (event.kind() == APIDownload::Kind::progress) {
                                        tile->showDownloadProgress(event.fraction());
                                        return;
                                    }
                                    // Not written: a failure, never an older file.
                                    if (!event.url()) {
                                        tile->showDownloadProgress(std::nullopt);
                                        return;
                                    }
                                    tile->setUrl(event.url());
                                    tile->showDownloadProgress(1.0);
                                },
                                [tile](const Error &) {
                                    if (tile)
                                        tile->showDownloadProgress(std::nullopt);
                                }));
    }
    bool attachmentCollectionViewItemIsEditable() const override { return m_editable; }

    std::vector<std::shared_ptr<Attachment>> removed;

private:
    bool m_editable;
    CompositeDisposable m_downloads;
};

TEST_F(EndToEndTest, AThreadsFilesShowAsTilesAndRowsThatDownloadPreviewAndOpen)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    std::vector<QUrl> opened;
    kit::setLocalFileOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    QString google;
    for (const auto &account : user->accounts()) {
        if (account->type() == AccountType::google)
            google = account->id();
    }
    ASSERT_FALSE(google.isEmpty());

    // The demo's Gmail-style inbox threads with the brief and the plan, as
    // the service lists them page by page.
    const auto withFile = [&](const QString &name) {
        return serviceInboxThread(google, [&](const Thread &thread) {
            for (const ThreadMessage &message : thread.messages) {
                for (const ThreadMessageAttachment &file : message.attachments) {
                    if (file.filename == name)
                        return true;
                }
            }
            return false;
        });
    };
    const auto filesOf = [&](const Thread &thread, const QString &name) {
        Outcome<QList<Message>> messages;
        messages.subscribe(MessageStore::instance().fetch(thread));
        EXPECT_TRUE(messages.waitForEnd());
        QList<std::shared_ptr<Attachment>> files;
        for (const QList<Message> &list : messages.values()) {
            for (const Message &message : list) {
                for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
                    if (attachment->name == name)
                        files.append(attachment);
                }
            }
        }
        return files;
    };
    const std::optional<Thread> briefThread = withFile(QStringLiteral("project-brief.pdf"));
    const std::optional<Thread> planThread = withFile(QStringLiteral("site-plan.png"));
    ASSERT_TRUE(briefThread && planThread);
    const QList<std::shared_ptr<Attachment>> briefs = filesOf(*briefThread, QStringLiteral("project-brief.pdf"));
    const QList<std::shared_ptr<Attachment>> plans = filesOf(*planThread, QStringLiteral("site-plan.png"));
    ASSERT_EQ(briefs.size(), 1);
    ASSERT_EQ(plans.size(), 1);
    const std::shared_ptr<Attachment> brief = briefs.front();
    const std::shared_ptr<Attachment> plan = plans.front();
    // Whatever came with the message goes, so the download is the service's.
    QFile::remove(brief->expectedFilePath());
    QFile::remove(plan->expectedFilePath());

    // A window over the main window, as the reading pane and the contact's
    // files will show them: the read-only strip, the editable one and rows.
    QWidget *mainWindow = delegate.mainWindowController->window();
    QWidget files(mainWindow, Qt::Window);
    files.setWindowTitle(QStringLiteral("Files"));
    auto *column = new QVBoxLayout(&files);
    DownloadingTiles readOnly(false);
    DownloadingTiles editable(true);
    auto *strip = new AttachmentCollectionView(&files);
    strip->setAttachmentCollectionViewItemDelegate(&readOnly);
    strip->setContent({ brief, plan });
    strip->setFixedHeight(50);
    column->addWidget(strip);
    auto *composing = new AttachmentCollectionView(&files);
    composing->setAttachmentCollectionViewItemDelegate(&editable);
    composing->setContent({ brief, plan });
    composing->setFixedHeight(50);
    column->addWidget(composing);
    auto *briefRow = new AttachmentTableCellView(shellStores().messageStore(), shellStores().userStore(), &files);
    briefRow->configure(brief);
    auto *planRow = new AttachmentTableCellView(shellStores().messageStore(), shellStores().userStore(), &files);
    planRow->configure(plan);
    for (AttachmentTableCellView *row : { briefRow, planRow }) {
        row->setFixedHeight(50);
        column->addWidget(row);
    }
    column->addStretch();
    files.resize(560, 300);
    showActive(&files);
    run(200ms);
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->nameTextField()->fullText(), QStringLiteral("project-brief.pdf"));

    // Hovered, the tile says what a click does. The pointer is put there too,
    // as views take hover from it again after a relayout.
    const auto pointAt = [](QWidget *widget) {
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
        enter(widget);
    };
    pointAt(tile->backgroundView());
    run(50ms);
    EXPECT_TRUE(tile->clickToPreviewLabel()->isVisible());
    saveScreenshot(&files, QStringLiteral("attachment-tiles-read-only"));

    // Its button downloads the brief through the local service; the tile
    // offers to open it once the bar is full.
    pointAt(tile->downloadButton());
    click(tile->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return tile->downloadButton()->text() == QLatin1String("Open") && tile->url();
    }));
    EXPECT_EQ(*tile->url(), QUrl::fromLocalFile(brief->expectedFilePath()));
    run(150ms); // the bar's last step
    leave(tile->downloadButton());
    enter(tile->downloadButton());
    EXPECT_EQ(tile->clickToPreviewLabel()->text(), QStringLiteral("Click to Open"));
    QFile stored(brief->expectedFilePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("%PDF-"));
    EXPECT_EQ(stored.size(), brief->fileSize);
    saveScreenshot(&files, QStringLiteral("attachment-tiles-done"));
    click(tile->downloadButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(brief->expectedFilePath()));

    // Its preview shows the brief.
    click(tile->previewButton());
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->content(), kit::PreviewPanel::Content::pdf);
    EXPECT_EQ(panel->pdfDocument()->pageCount(), 1);
    panel->resize(520, 640);
    // The pages render on threads of their own: until the page is drawn.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        const QImage shot = panel->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4)
                dark += qGray(shot.pixel(x, y)) < 128;
        }
        return dark > 20;
    }));
    saveScreenshot(panel, QStringLiteral("attachment-preview-pdf"));
    panel->close();

    // The composer's strip removes rather than downloads.
    auto *removable = dynamic_cast<AttachmentCollectionViewItem *>(composing->itemAt(1));
    ASSERT_TRUE(removable);
    EXPECT_FALSE(removable->previewButton()->isEnabled());
    leave(tile->downloadButton());
    leave(tile->backgroundView());
    pointAt(removable->backgroundView());
    saveScreenshot(&files, QStringLiteral("attachment-tiles-editable"));
    click(removable->downloadButton());
    ASSERT_EQ(editable.removed.size(), 1u);
    EXPECT_EQ(editable.removed[0], plan);

    // A row fetches the plan into Downloads itself and opens it there.
    const QString downloads = CoreManager::sharedConfiguration()->downloadsDirectory();
    const QString saved = QDir(downloads).filePath(QStringLiteral("site-plan.png"));
    EXPECT_FALSE(QFile::exists(saved));
    click(planRow->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return planRow->completedProgressImage()->isVisible() && opened.size() == 2;
    }));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(saved));
    QImage picture(saved);
    EXPECT_EQ(picture.size(), QSize(240, 160));
    EXPECT_FALSE(planRow->progressIndicator()->isVisible());
    run(300ms);
    saveScreenshot(&files, QStringLiteral("attachment-rows"));
    kit::setLocalFileOpener({});
}

// The participants header over the demo's mail to a crowd: a Gmail-style and
// an IMAP-style thread's messages fetched through the message store, the last
// one's header in a window of the reading pane's width, as a message row will
// host it; the sender's picture from the synced contacts. Reaching it by a
// click on a thread comes with the rows that host it.
TEST_F(EndToEndTest, TheParticipantsHeaderShowsADemoCrowdAndOpensACopiedContact)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    delegate.mainWindowController->window()->resize(1000, 700);
    run(300ms);
    const int paneWidth = std::max(320, main->threadDetailViewController()->view()->width());

    // The first thread to a crowd, of each account, in the thread pane's
    // first page of the inbox.
    const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() > 1 && (*list)[list->count() - 1].kind() == ThreadsDataSourceItem::Kind::loadMore;
    }));
    const auto crowdThread = [&](const QString &account) -> std::optional<Thread> {
        for (const ThreadsDataSourceItem &item : *list) {
            const std::optional<Thread> &thread = item.threadValue();
            if (thread && thread->accountId == account && !thread->messages.isEmpty()
                && thread->messages.last().to.size() >= 3)
                return thread;
        }
        return std::nullopt;
    };
    // The thread's last message, read from its mailbox by the message store.
    const auto lastMessage = [&](const Thread &thread) -> std::optional<Message> {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(thread.messages.last()));
        EXPECT_TRUE(fetched.waitForEnd());
        EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
        if (fetched.values().empty() || !fetched.values().front())
            return std::nullopt;
        return fetched.values().front()->message;
    };
    // White, as the message row behind it.
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *header = new MessageParticipantsView(shellStores().userStore(), shellStores().contactStore());
    layout->addWidget(header);
    layout->addStretch();
    window.resize(paneWidth, MessageParticipantsView::headerHeight + 12);
    showActive(&window);
    const auto settled = [&] {
        return waitFor(
            [&] { return header->avatarLookupsPending() == 0 && ImageLoader::shared().loadsInFlight() == 0; });
    };

    // IMAP-style: the recipients as the mail server has them.
    const std::optional<Thread> imap = crowdThread(QStringLiteral("imap"));
    ASSERT_TRUE(imap);
    const std::optional<Message> imapMessage = lastMessage(*imap);
    ASSERT_TRUE(imapMessage);
    EXPECT_EQ(imapMessage->to.size(), 4);
    EXPECT_EQ(imapMessage->cc.size(), 2);
    header->configure(*imapMessage);
    EXPECT_TRUE(header->toLabel()->text().contains(QStringLiteral(", Me and 4 others")))
        << header->toLabel()->text().toStdString();
    ASSERT_TRUE(settled());

    // Gmail-style, shown collapsed and then with its participants.
    const std::optional<Thread> gmail = crowdThread(QStringLiteral("google"));
    ASSERT_TRUE(gmail);
    const std::optional<Message> message = lastMessage(*gmail);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->cc.size(), 2);
    header->prepareForReuse();
    header->configure(*message);
    header->setRecipientTokens(message->to, message->cc, message->bcc);
    const Contact sender = ContactStore::instance().computed(message->from);
    ASSERT_TRUE(sender.photoUrl);
    EXPECT_TRUE(sender.photoUrl->contains(QStringLiteral("/img/avatar/")))
        << sender.photoUrl->toStdString() << " for " << message->from.toStdString() << ", thread "
        << gmail->id.toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(header->avatarImageView()->imageUrl(), sender.photoUrl);
    EXPECT_NE(header->avatarImageView()->image().toImage(), header->avatarImageView()->placeholderImage().toImage());
    EXPECT_EQ(header->fromLabel()->text(), extractNameFromEmailString(message->from));
    EXPECT_TRUE(header->toLabel()->text().contains(QStringLiteral(", Me and 4 others")));
    run(100ms);
    saveScreenshot(&window, QStringLiteral("participants-header-collapsed"));

    // The host cell's part: its flag follows the disclosure button's clicks.
    QObject::connect(header, &MessageParticipantsView::disclosureClicked, header,
        [header] { header->showParticipants(!header->participantsShown()); });
    click(header->disclosureButton());
    ASSERT_TRUE(header->participantsShown());
    window.resize(paneWidth, header->sizeHint().height() + 12);
    run(100ms);
    EXPECT_TRUE(header->ccTokenField()->isVisible());
    EXPECT_EQ(header->ccTokenField()->tokens(), message->cc);
    EXPECT_EQ(header->height(),
        MessageParticipantsView::headerHeight + 22 + header->toTokenField()->height() + header->ccTokenField()->height()
            + header->bccTokenField()->height());
    saveScreenshot(&window, QStringLiteral("participants-header-shown"));

    // A click on a copied recipient opens that contact.
    std::vector<std::pair<QString, bool>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
            opened.emplace_back(selected->email, selected->force);
    });
    click(header->ccTokenField(), header->ccTokenField()->tokenRect(1).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::pair(message->cc[1], true));
    watching.dispose();
    run(300ms);
}

// Keeps the heights the cells report on their messages and lays the cells
// out again, as the reading pane does.
class RichThreadCells final : public MessageTableCellViewDelegate {
public:
    std::function<void()> relayout;

    void messageTableCellViewCollapseCellClicked(MessageTableCellView *) override { }
    void messageTableCellViewDidUpdateHeight(MessageTableCellView *, bool, bool) override { }
    void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent) override
    {
        Message &message = *cell->message();
        const bool first = !message.bodyContentHeight;
        (forFullContent ? message.fullContentHeight : message.bodyContentHeight) = height;
        if (first && !forFullContent)
            cell->configure(cell->message(), this, cell->shouldShowParticipants(), cell->shouldShowMessageHistory());
        else
            cell->setWebViewContainerHeight(height);
        if (relayout)
            relayout();
    }
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *, Button *) override { }
};

TEST_F(EndToEndTest, TheRichDemoThreadShowsInMessageCellsAndItsTrackerIsNeverAsked)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    const int paneWidth = std::max(480, main->threadDetailViewController()->view()->width());
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->preferences());
    EXPECT_TRUE(user->preferences()->settings().blockTrackingPixels);

    // The rich thread of an account, as the service lists the inbox, read
    // from its mailbox, oldest first.
    const auto richMessages = [&](const QString &account, const QString &id) {
        const std::optional<Thread> rich = serviceInboxThread(account, id);
        QList<Message> messages;
        EXPECT_TRUE(rich) << id.toStdString();
        if (!rich)
            return messages;
        for (const ThreadMessage &meta : rich->messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(meta));
            EXPECT_TRUE(fetched.waitForEnd());
            EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
            if (!fetched.values().empty() && fetched.values().front())
                messages += fetched.values().front()->message;
        }
        std::sort(messages.begin(), messages.end(), [](const Message &a, const Message &b) { return a.date < b.date; });
        return messages;
    };
    // The IMAP-style one as the mail server has it: the HTML part as the
    // body, the pictures and the PDF as files, the tracker taken out.
    const QList<Message> imap = richMessages(QStringLiteral("imap"), QStringLiteral("richthread00000000000002"));
    ASSERT_EQ(imap.size(), 3);
    EXPECT_TRUE(imap.last().body && imap.last().body->contains(QStringLiteral("Good catch")));
    EXPECT_TRUE(imap.last().blockedPixel);
    QStringList imapFiles;
    for (const std::shared_ptr<Attachment> &file : imap.last().attachments)
        imapFiles << file->name + QLatin1Char('/') + file->contentId.value_or(QString());
    for (const char *file :
        { "entrance.png/entrance@demo.orvanta.invalid", "entrance-plan.png/", "entrance-brief.pdf/" })
        EXPECT_TRUE(imapFiles.contains(QLatin1String(file))) << file << ": " << imapFiles.join(' ').toStdString();

    QList<Message> messages = richMessages(QStringLiteral("google"), QStringLiteral("richthread00000000000001"));
    ASSERT_EQ(messages.size(), 3);
    ASSERT_TRUE(messages.last().blockedPixel);
    EXPECT_TRUE(messages.last().history);
    // The pane's part: the files on disk before the bodies show them.
    for (const Message &message : messages) {
        Outcome<QList<std::shared_ptr<Attachment>>> files;
        files.subscribe(MessageStore::instance().fetchAttachments(message));
        ASSERT_TRUE(files.waitForEnd());
        EXPECT_FALSE(files.error());
    }

    // The three messages in cells, in a window of the pane's width.
    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf5));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    RichThreadCells cells;
    std::vector<MessageTableCellView *> rows;
    cells.relayout = [&] {
        int y = 0;
        for (MessageTableCellView *row : rows) {
            const int height = row->fittingHeight(paneWidth);
            row->setGeometry(0, y, paneWidth, height);
            y += height;
        }
        window.resize(paneWidth, std::max(y, 100));
    };
    for (qsizetype i = 0; i < messages.size(); ++i) {
        auto *row = new MessageTableCellView(
            shellStores().userStore(), shellStores().messageStore(), shellStores().contactStore(), &window);
        row->setGeometry(0, 0, paneWidth, 300);
        rows.push_back(row);
    }
    showActive(&window);
    for (int i = 0; i < int(rows.size()); ++i)
        rows[size_t(i)]->configure(std::make_shared<Message>(messages[i]), &cells, false, i == 0);
    cells.relayout();
    MessageTableCellView *last = rows.back();
    QStringList refused;
    const auto watchRefusals = [&] {
        QObject::connect(
            last->webView()->bodyPage(), &MessageBodyPage::refused, [&](const QUrl &url) { refused << url.path(); });
    };
    watchRefusals();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        for (MessageTableCellView *row : rows) {
            if (!row->message()->bodyContentHeight || !row->bodyLoaded())
                return false;
        }
        return true;
    }));
    watchRefusals();
    // Every picture of the last message has loaded or failed.
    const auto evaluate = [&](const QString &script) { return pageValue(last->webView(), script); };
    ASSERT_TRUE(waitFor([&] {
        return evaluate(QStringLiteral("Array.from(document.images).every(function(i){return i.complete;})")).toBool();
    }));
    const QString loaded = evaluate(QStringLiteral("Array.from(document.images).map(function(i){"
                                                   "return i.alt+'='+(i.naturalWidth>0);}).join(' ')"))
                               .toString();
    EXPECT_EQ(loaded.toStdString(), "entrance=true site visit=true =true");
    // The tracker's one pixel was taken out, and the CSS image with it (CSS
    // of received mail names no address but the message's own parts); what
    // names its host again never left the view (the page refused it, so no
    // request was made).
    const QString &body = *last->message()->body;
    EXPECT_FALSE(body.contains(QStringLiteral("open.gif")));
    EXPECT_FALSE(body.contains(QStringLiteral("css-beacon.png")));
    EXPECT_TRUE(waitFor([&] {
        for (const char *beacon : { "css-beacon.png", "table-beacon.png" }) {
            if (body.contains(QLatin1String(beacon))
                && !refused.contains(QStringLiteral("/service/v1/img/demo/") + QLatin1String(beacon)))
                return false;
        }
        return true;
    })) << refused.join(' ').toStdString();
    EXPECT_TRUE(last->trackingBlockedView()->isVisible());
    EXPECT_EQ(last->attachmentCollectionView()->content().size(), 2); // the plan and the brief
    // The late measure sizes each body to its whole document.
    run(1200ms);
    for (MessageTableCellView *row : rows) {
        const QVariant whole = pageValue(row->webView(), QStringLiteral("document.documentElement.offsetHeight"));
        ASSERT_TRUE(whole.isValid());
        EXPECT_TRUE(waitFor([&] { return row->webViewContainerHeight() >= whole.toDouble(); }))
            << row->webViewContainerHeight() << " " << whole.toDouble();
    }
    // The pointer away from every cell: no actions shown.
    QCursor::setPos(window.mapToGlobal(QPoint(-40, -40)));
    for (MessageTableCellView *row : rows)
        leave(row);
    run(600ms);
    for (MessageTableCellView *row : rows)
        EXPECT_FALSE(row->replyActionsContainerView()->isVisible());
    saveScreenshot(&window, QStringLiteral("message-cell-rich"));

    QCursor::setPos(last->mapToGlobal(QPoint(paneWidth / 2, 30)));
    enter(last, QPoint(paneWidth / 2, 30));
    run(500ms);
    EXPECT_TRUE(last->replyActionsContainerView()->isVisible());
    saveScreenshot(&window, QStringLiteral("message-cell-hover"));
}

class RichThreadPreviewClicks final : public MessagePreviewTableCellViewDelegate {
public:
    int clicks = 0;
    void messagePreviewCellClicked(MessagePreviewTableCellView *) override { ++clicks; }
};

TEST_F(EndToEndTest, ReadMessagesShowAsFadedRowsAndTheLastCellSharesAndDownloads)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    const int paneWidth = std::max(480, main->threadDetailViewController()->view()->width());
    QStringList opened;
    kit::setLocalFileOpener([&](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    });

    // The google rich thread as the service lists it, read from the mailbox.
    const std::optional<Thread> rich = serviceInboxThread("google", "richthread00000000000001");
    ASSERT_TRUE(rich);
    QList<Message> messages;
    for (const ThreadMessage &meta : rich->messages) {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(meta));
        ASSERT_TRUE(fetched.waitForEnd());
        if (!fetched.values().empty() && fetched.values().front())
            messages += fetched.values().front()->message;
    }
    std::sort(messages.begin(), messages.end(), [](const Message &a, const Message &b) { return a.date < b.date; });
    ASSERT_EQ(messages.size(), 3);

    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0xf2, 0xf3, 0xf5));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    RichThreadPreviewClicks previews;
    RichThreadCells cells;
    std::vector<MessagePreviewTableCellView *> collapsed;
    for (int i = 0; i < 2; ++i) {
        auto *row = new MessagePreviewTableCellView(shellStores().contactStore(), &window);
        row->setGeometry(
            0, i * MessagePreviewTableCellView::rowHeight, paneWidth, MessagePreviewTableCellView::rowHeight);
        row->configure(messages[i], &previews);
        collapsed.push_back(row);
    }
    auto *last = new MessageTableCellView(
        shellStores().userStore(), shellStores().messageStore(), shellStores().contactStore(), &window);
    const int top = 2 * MessagePreviewTableCellView::rowHeight;
    cells.relayout = [&] {
        const int height = last->fittingHeight(paneWidth);
        last->setGeometry(0, top, paneWidth, height);
        window.resize(paneWidth, top + height);
    };
    last->setGeometry(0, top, paneWidth, 300);
    showActive(&window);
    last->configure(std::make_shared<Message>(messages[2]), &cells, false, false);
    cells.relayout();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return last->message()->bodyContentHeight && last->bodyLoaded() && collapsed[0]->pendingLookups() == 0
            && collapsed[1]->pendingLookups() == 0 && ImageLoader::shared().loadsInFlight() == 0;
    }));
    run(1200ms);
    click(collapsed[0]->previewLabel());
    EXPECT_EQ(previews.clicks, 1);
    saveScreenshot(&window, QStringLiteral("message-preview-rows"));

    // A tile downloads into Downloads and opens on the next press.
    AttachmentCollectionView *strip = last->attachmentCollectionView();
    ASSERT_GT(strip->itemCount(), 0);
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(tile);
    tile->downloadButton()->click();
    ASSERT_TRUE(waitFor([&] { return tile->url().has_value(); }));
    const QString downloads = CoreManager::sharedConfiguration()->downloadsDirectory();
    EXPECT_EQ(QFileInfo(tile->url()->toLocalFile()).absolutePath().toStdString(),
        QDir(downloads).absolutePath().toStdString());
    EXPECT_TRUE(QFileInfo(tile->url()->toLocalFile()).size() > 0);
    EXPECT_TRUE(opened.isEmpty());
    tile->downloadButton()->click();
    EXPECT_EQ(opened.join(' ').toStdString(), tile->url()->toLocalFile().toStdString());

    // Share: the service's link on the clipboard and its card over the main window.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    last->shareButton()->click();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() != "before"; }));
    const QUrl link(QGuiApplication::clipboard()->text());
    EXPECT_TRUE(link.scheme() == "http" || link.scheme() == "https") << link.toString().toStdString();
    PopUpController &card = PopUpController::sharedInstance();
    ASSERT_TRUE(card.popover());
    EXPECT_EQ(card.titleLabel()->text(), "Share Link Copied!");
    run(300ms);
    saveScreenshot(main->view()->window(), QStringLiteral("message-cell-share-popup"));
    card.close();

    // The sender of a collapsed row opens its address popover.
    click(collapsed[1]->fromLabel());
    run(400ms);
    ASSERT_TRUE(collapsed[1]->fromLabel()->popover());
    EXPECT_EQ(previews.clicks, 1);
    saveScreenshot(collapsed[1]->fromLabel()->popover()->window(), QStringLiteral("address-popover"));
    kit::setLocalFileOpener({});
}

TEST_F(EndToEndTest, TheReadingPaneShowsADemoThreadsRowsAndCollapsesAndExpandsThemByClicks)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    // All Inboxes clicked in the sidebar, now that the inbox is stored.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::allInboxes(0)));
    run(800ms);

    // Right of the thread list, in its start state: nothing selected.
    QWidget *list = main->threadsViewController()->view();
    EXPECT_TRUE(pane->view()->isVisible());
    EXPECT_GE(pane->view()->mapTo(window, QPoint(0, 0)).x(), list->mapTo(window, QPoint(list->width(), 0)).x());
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_EQ(pane->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(pane->thread());
    saveScreenshot(window, QStringLiteral("reading-pane-start"));

    KitTableView *table = pane->tableView();
    const auto full = [&](int row) { return dynamic_cast<MessageTableCellView *>(table->viewAt(0, row)); };
    const auto collapsed = [&](int row) { return dynamic_cast<MessagePreviewTableCellView *>(table->viewAt(0, row)); };
    const auto measured = [&] { return paneBodiesMeasured(pane); };
    // The thread's messages one by one through the message store, oldest
    // first, their files on disk, shown as the pane shows a loaded thread.
    const auto showInPane = [&](const Thread &thread) {
        std::vector<std::shared_ptr<Message>> messages;
        for (const ThreadMessage &summary : thread.messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(summary));
            EXPECT_TRUE(fetched.waitForEnd());
            EXPECT_FALSE(fetched.error()) << (fetched.error() ? fetched.error()->description().toStdString() : "");
            const auto values = fetched.values();
            if (values.empty() || !values.front())
                continue;
            Outcome<QList<std::shared_ptr<Attachment>>> files;
            files.subscribe(MessageStore::instance().fetchAttachments(values.front()->message));
            EXPECT_TRUE(files.waitForEnd());
            messages.push_back(std::make_shared<Message>(values.front()->message));
        }
        std::sort(messages.begin(), messages.end(), [](const auto &a, const auto &b) { return a->date < b->date; });
        EXPECT_EQ(messages.size(), size_t(thread.messages.size()));
        pane->showThread(thread);
        pane->setThread(thread);
        pane->messages = std::move(messages);
        pane->showParticipantsRows.clear();
        pane->showMessageHistoryRows.clear();
        pane->identifyMessagePreviewRows();
        table->reloadData();
        run(100ms);
    };
    const auto collapseByClick = [&](int row) {
        MessageTableCellView *cell = full(row);
        ASSERT_TRUE(cell);
        const std::optional<QPoint> bare = uncoveredPoint(cell->messageParticipantsView());
        ASSERT_TRUE(bare) << "the header has no bare spot";
        click(cell->messageParticipantsView(), *bare);
        run(100ms);
    };
    const auto expandByClick = [&](int row) {
        ASSERT_TRUE(collapsed(row));
        click(collapsed(row)->previewLabel());
        run(100ms);
    };
    const auto shoot = [&](const QString &name) {
        // The late measure of each body, then the pointer away from every
        // cell: no reply actions shown.
        ASSERT_TRUE(measured());
        run(1200ms);
        QCursor::setPos(window->mapToGlobal(QPoint(-40, -40)));
        for (int row = 0; row < table->numberOfRows(); ++row) {
            if (MessageTableCellView *cell = full(row))
                leave(cell);
        }
        run(400ms);
        saveScreenshot(window, name);
    };
    const int collapsedHeight = int(ThreadDetailViewController::collapsedRowHeight);

    // The IMAP-style thread: its mailbox has every message unread, so all
    // are full; the first folds by a click on its header and opens again by
    // a click; the last stays full.
    const std::optional<Thread> imap = serviceInboxThread("imap", "richthread00000000000002");
    ASSERT_TRUE(imap);
    ASSERT_EQ(imap->messages.size(), 3);
    ASSERT_NO_FATAL_FAILURE(showInPane(*imap));
    ASSERT_EQ(table->numberOfRows(), 3);
    std::vector<int> expected;
    for (int row = 0; row < 2; ++row) {
        if (imap->messages[row].read)
            expected.push_back(row);
    }
    EXPECT_EQ(pane->showMessagePreviewRows, expected);
    if (collapsed(0)) {
        ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    }
    ASSERT_NO_FATAL_FAILURE(collapseByClick(0));
    ASSERT_TRUE(collapsed(0));
    EXPECT_EQ(table->rectOfRow(0).height(), collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    ASSERT_TRUE(full(0));
    EXPECT_GT(table->rectOfRow(0).height(), collapsedHeight);
    table->scrollRowToVisible(2);
    MessageTableCellView *last = full(2);
    ASSERT_NO_FATAL_FAILURE(collapseByClick(2));
    EXPECT_EQ(full(2), last);
    table->verticalScrollBar()->setValue(0);
    run(100ms);

    // The Gmail-style thread: its read messages but the last show collapsed.
    // Both open by clicks and the first folds again by its header; once the
    // bodies are measured the first opens at the height it kept.
    const std::optional<Thread> gmail = serviceInboxThread("google", "richthread00000000000001");
    ASSERT_TRUE(gmail);
    ASSERT_EQ(gmail->messages.size(), 3);
    ASSERT_TRUE(gmail->messages[0].read && gmail->messages[1].read);
    ASSERT_NO_FATAL_FAILURE(showInPane(*gmail));
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0, 1 }));
    ASSERT_TRUE(collapsed(0) && collapsed(1) && full(2));
    EXPECT_EQ(table->rectOfRow(1).height(), collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    ASSERT_NO_FATAL_FAILURE(expandByClick(1));
    ASSERT_TRUE(full(0) && full(1));
    EXPECT_TRUE(pane->showMessagePreviewRows.empty());
    ASSERT_TRUE(measured());
    EXPECT_TRUE(pane->messages[0]->bodyContentHeight && pane->messages[1]->bodyContentHeight);
    const int measuredHeight = table->rectOfRow(0).height();
    EXPECT_GT(measuredHeight, collapsedHeight);
    ASSERT_NO_FATAL_FAILURE(collapseByClick(0));
    ASSERT_TRUE(collapsed(0));
    EXPECT_EQ(table->rectOfRow(0).height(), collapsedHeight);
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0 }));
    ASSERT_NO_FATAL_FAILURE(shoot(QStringLiteral("reading-pane-rows")));
    ASSERT_NO_FATAL_FAILURE(expandByClick(0));
    EXPECT_EQ(table->rectOfRow(0).height(), measuredHeight);
}

// A reply typed and sent from the reading pane shows once in its thread: as
// the send's own message, after the service delivered it and the syncs ran,
// and when the thread is opened again.
TEST_F(EndToEndTest, AReplySentFromTheReadingPaneShowsOnceInItsThread)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();

    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, replyableRow(main, oneCorrespondent)));
    run(400ms);
    const Thread thread = *pane->thread();
    const std::size_t before = pane->messages.size();
    const qsizetype onServiceBefore = serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size();
    ASSERT_NO_FATAL_FAILURE(clickInPaneLastRow(pane, &MessageTableCellView::replyButton));
    ComposeDraftView *composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    const QString typed = QStringLiteral("Friday at nine suits me better.");
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(composer, typed));
    // The messages the pane shows that hold the reply.
    const auto copies = [&] {
        return std::count_if(pane->messages.begin(), pane->messages.end(),
            [&](const std::shared_ptr<Message> &shown) { return shown->body && shown->body->contains(typed); });
    };

    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !pane->draftMessage && copies() > 0;
    }));
    run(400ms);
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pane->messages.size(), before + 1);

    // The service delivers it once its undo window is over; the syncs bring
    // the thread back with it.
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            return serviceThread(thread.id).value(QStringLiteral("messages")).toArray().size() == onServiceBefore + 1;
        },
        60s));
    ASSERT_TRUE(syncsAtRest());
    run(600ms);
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pane->messages.size(), before + 1);

    // Another thread, then this one again: read back from the stores, the
    // service's copy in the place of the send's own.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, threadRowWhere(main, [&](const Thread &other) {
        return other.id != thread.id && other.accountId == QLatin1String("google");
    })));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(
        openThreadInPane(main, threadRowWhere(main, [&](const Thread &shown) { return shown.id == thread.id; })));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() > before;
    }));
    run(400ms);
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(pane->messages.size(), before + 1);
    EXPECT_TRUE(pane->messages.back()->sent);
    EXPECT_EQ(table->numberOfRows(), int(pane->messages.size()));
    EXPECT_TRUE(paneBodiesMeasured(pane));
    table->scrollToEnd();
    run(600ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-sent-once"));
}

// A click on a thread shows it in the reading pane, as the list, the
// message store and the pane hand it on: the five-message thread with its
// unread message centred, the rich thread with its bodies, pictures, files
// and blocked tracker, a list's thread with its list, a thread without
// subject; the sidebar's new message opens a draft there, and the Drafts tab
// empties the pane. The IMAP-style pictures come from the mail server as the
// parts the service lists.
TEST_F(EndToEndTest, AClickedThreadShowsInTheReadingPaneAndTheDraftsTabEmptiesIt)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ThreadsViewController *threads = main->threadsViewController();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(pane && threads && left);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    const auto full = [&](int row) { return dynamic_cast<MessageTableCellView *>(table->viewAt(0, row)); };
    const auto collapsed = [&](int row) { return dynamic_cast<MessagePreviewTableCellView *>(table->viewAt(0, row)); };

    const auto clickTab = [&](const Tab &tab) {
        ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, tab));
        run(400ms);
    };
    // The row of the first thread of the list that passes, once listed.
    const auto rowWhere = [&](const std::function<bool(const Thread &)> &wanted) {
        const int found = listedThreadRow(main, wanted);
        EXPECT_GE(found, 0);
        return found;
    };
    const auto open = [&](int row) { openThreadInPane(main, row); };
    const auto measured = [&] { return paneBodiesMeasured(pane); };
    const auto pointerAway = [&] { pointerAwayFromPane(window, pane); };

    // The inbox is full and nothing is selected: the no-selection text.
    run(600ms);
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());

    // The walk-through: its read messages but the last fold, the unread
    // third stays full and is centred at once.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.id == "readingthread00000000001"; })));
    ASSERT_EQ(table->numberOfRows(), 5);
    for (const std::shared_ptr<Message> &message : pane->messages)
        EXPECT_TRUE(message->body && message->body->contains(QStringLiteral("<p>"))) << message->id.toStdString();
    EXPECT_EQ(pane->subjectLabel()->fullText(), QStringLiteral("Site walk-through"));
    EXPECT_FALSE(pane->participantsLabel()->fullText().isEmpty());
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0, 1, 3 }));
    EXPECT_TRUE(collapsed(0) && collapsed(1) && full(2) && collapsed(3) && full(4));
    const QRect unread = table->rectOfRow(2);
    QScrollBar *bar = table->verticalScrollBar();
    EXPECT_EQ(bar->value(),
        std::clamp(unread.y() + (unread.height() - table->viewport()->height()) / 2, bar->minimum(), bar->maximum()));
    EXPECT_FALSE(pane->noSelectionLabel()->isVisible());
    EXPECT_TRUE(pane->inboxButton()->isSelected());
    EXPECT_TRUE(pane->replySegmentedControl()->isVisible());
    run(600ms);
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_EQ(pane->headerViewTopConstraint()->constant(), 0);
    EXPECT_TRUE(pane->subjectLabel()->isVisible());
    // The late measure of each body, then the pointer away from the cells.
    ASSERT_TRUE(measured());
    run(1200ms);
    pointerAway();
    saveScreenshot(window, QStringLiteral("reading-pane-thread"));

    // The rich thread from its mailbox: every body, its files on disk, the
    // pictures in the last body and its tiles, the blocked tracker.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.id == "richthread00000000000001"; })));
    ASSERT_EQ(table->numberOfRows(), 3);
    ASSERT_TRUE(measured());
    for (const std::shared_ptr<Message> &message : pane->messages) {
        EXPECT_TRUE(message->body && !message->body->isEmpty());
        for (const std::shared_ptr<Attachment> &file : message->attachments)
            EXPECT_TRUE(waitFor([&] {
                run(50ms);
                return file->saved();
            })) << file->name.toStdString();
    }
    // The last message from its header on.
    bar->setValue(table->rectOfRow(2).top());
    run(200ms);
    MessageTableCellView *last = full(2);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->trackingBlockedView()->isVisible());
    EXPECT_EQ(last->attachmentCollectionView()->content().size(), 2); // the plan and the brief
    EXPECT_FALSE(last->messageParticipantsView()->isHidden());
    EXPECT_TRUE(waitFor([&] {
        return pageValue(last->webView(),
            QStringLiteral("Array.from(document.images).every(function(i){return i.complete && i.naturalWidth>0;})"))
            .toBool();
    }));
    run(1200ms);
    pointerAway();
    saveScreenshot(window, QStringLiteral("reading-pane-rich-thread"));

    // A thread without subject.
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &t) { return t.subject.isEmpty(); })));
    EXPECT_EQ(pane->subjectLabel()->fullText(), QStringLiteral("(No Subject)"));
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), 0);

    // The sidebar's new message opens a draft alone in the pane, saved at
    // the service, the header out.
    const qsizetype draftsBefore = [] {
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        return drafts.waitForEnd() && !drafts.values().empty() && drafts.values().front()
            ? drafts.values().front()->toArray().size()
            : qsizetype(-1);
    }();
    const int paneWidth = pane->view()->width();
    click(left->newMessageButton());
    run(400ms);
    EXPECT_EQ(pane->view()->width(), paneWidth);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(table->numberOfRows(), 1);
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, 0)));
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    EXPECT_LT(pane->headerViewTopConstraint()->constant(), 0);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        Outcome<std::optional<QJsonValue>> drafts;
        drafts.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts"), std::nullopt));
        return drafts.waitForEnd() && !drafts.values().empty() && drafts.values().front()
            && drafts.values().front()->toArray().size() == draftsBefore + 1;
    }));

    // A thread of the Projects list shows the list's name under the
    // participants.
    std::shared_ptr<List> projects;
    for (const std::shared_ptr<List> &each : UserStore::sharedInstance().currentUser()->lists())
        if (each->name() == QStringLiteral("Projects"))
            projects = each;
    ASSERT_TRUE(projects);
    ASSERT_NO_FATAL_FAILURE(clickTab(Tab::list(projects, 0)));
    ASSERT_NO_FATAL_FAILURE(open(rowWhere([](const Thread &) { return true; })));
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_EQ(pane->listLabel()->fullText(), QStringLiteral("Projects"));
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), ThreadDetailViewController::listRowHeight);
    EXPECT_TRUE(pane->listButton()->isSelected());

    // The Drafts tab: nothing shown.
    ASSERT_NO_FATAL_FAILURE(clickTab(Tab::drafts(0)));
    run(800ms);
    EXPECT_FALSE(pane->thread());
    EXPECT_EQ(table->numberOfRows(), 0);
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    EXPECT_FALSE(pane->replySegmentedControl()->isVisible());
    saveScreenshot(window, QStringLiteral("reading-pane-no-selection"));

    // The IMAP-style files, asked of the mail server by the part numbers the
    // service lists, reach the disk.
    for (const char *id : { "readingthread00000000003", "richthread00000000000002" }) {
        SCOPED_TRACE(id);
        const std::optional<Thread> imap = ThreadStore::instance().fetchThread(QLatin1String(id));
        ASSERT_TRUE(imap);
        for (const ThreadMessage &summary : imap->messages) {
            Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
            fetched.subscribe(MessageStore::instance().fetch(summary));
            ASSERT_TRUE(fetched.waitForEnd());
            ASSERT_TRUE(!fetched.values().empty() && fetched.values().front());
            Outcome<QList<std::shared_ptr<Attachment>>> files;
            files.subscribe(MessageStore::instance().fetchAttachments(fetched.values().front()->message));
            ASSERT_TRUE(files.waitForEnd());
            EXPECT_FALSE(files.error()) << (files.error() ? files.error()->description().toStdString() : "");
            // The values are a copy: kept for the loop.
            const auto fetchedMessages = fetched.values();
            for (const std::shared_ptr<Attachment> &file : fetchedMessages.front()->message.attachments)
                EXPECT_TRUE(file->saved()) << file->name.toStdString();
        }
    }
}

TEST_F(EndToEndTest, ASelectedThreadsBodiesShowInTheBodyViewAndAnEditorFormatsAndLinks)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *mainWindow = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, 2));
    run(300ms);

    // A demo thread selected as a user selects it; its bodies in message
    // cells, each body through the body view, in the reading pane's place.
    std::optional<Thread> selected;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *chosen = action.payload<StateStoreAction::ThreadSelected>())
            selected = chosen->thread;
    });
    click(table->viewport(), table->rectOfRow(0).center());
    ASSERT_TRUE(waitFor([&] { return selected.has_value(); }));
    QList<Message> messages;
    for (const ThreadMessage &meta : selected->messages) {
        Outcome<std::optional<MessageStore::FetchedMessage>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(meta));
        ASSERT_TRUE(fetched.waitForEnd());
        if (!fetched.values().empty() && fetched.values().front())
            messages += fetched.values().front()->message;
    }
    ASSERT_FALSE(messages.isEmpty());
    main->threadDetailViewController()->showThread(*selected);
    QWidget *readingPane = main->threadDetailViewController()->view();
    RichThreadCells cells;
    auto *cell = new MessageTableCellView(
        shellStores().userStore(), shellStores().messageStore(), shellStores().contactStore(), readingPane);
    cells.relayout = [&] {
        cell->setGeometry(
            0, 0, readingPane->width(), std::min(readingPane->height(), cell->fittingHeight(readingPane->width())));
    };
    cell->setGeometry(0, 0, readingPane->width(), readingPane->height());
    cell->show();
    cell->raise();
    cell->configure(std::make_shared<Message>(messages.last()), &cells, false, false);
    cells.relayout();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return cell->bodyLoaded() && cell->message()->bodyContentHeight;
    }));
    ASSERT_NE(cell->webView(), nullptr);
    EXPECT_FALSE(cell->webView()->isEditingForm());
    run(600ms);
    saveScreenshot(mainWindow, QStringLiteral("body-view-reading-pane"));

    // An editor as the composer makes it, in a window over the main window.
    QWidget editorWindow;
    editorWindow.setWindowTitle(QStringLiteral("New Message"));
    editorWindow.resize(720, 360);
    QPalette white = editorWindow.palette();
    white.setColor(QPalette::Window, Qt::white);
    editorWindow.setPalette(white);
    editorWindow.setAutoFillBackground(true);
    auto *container = new QWidget(&editorWindow);
    container->setGeometry(0, 0, 720, 360);
    struct Follower : MessageWebViewEditingDelegate {
        void webViewDidFinishLoad(MessageWebView *) override { loaded = true; }
        void webViewDidChangeSelection(MessageWebView *view) override
        {
            if (auto *strip = dynamic_cast<TextFormatterViewController *>(view->formatter()))
                strip->updateSelections();
        }
        bool loaded = false;
    } follower;
    MessageWebView::Options options;
    options.html = QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" contenteditable=\"true\"></div>"
                                  "</body></html>");
    options.width = 720;
    options.container = container;
    options.padding = MessageWebView::defaultPadding;
    options.javascriptEnabled = true;
    options.textFormattingEnabled = true;
    options.editingDelegate = &follower;
    auto *editor = new MessageWebView(options);
    auto *strip = new TextFormatterViewController(shellStores().userStore(), editor);
    showActive(&editorWindow);
    ASSERT_TRUE(waitFor([&] { return follower.loaded; }));
    strip->showFormattingButton(true);
    // The demo user has not seen the strip's hint: the first click shows it.
    if (strip->formattingButton()->gem()) {
        click(strip->formattingButton());
        run(300ms);
        pressKey(&editorWindow, Key::escape);
        run(500ms);
    }
    click(strip->formattingButton());
    for (int frame = 0; frame < 60; ++frame) {
        QCoreApplication::processEvents();
        clock.advance(16ms);
    }
    ASSERT_FALSE(strip->view()->isHidden());
    editor->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return editor->focusProxy() && editor->focusProxy()->hasFocus(); }));
    const auto content = [&] {
        return pageValue(editor, QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    };
    ASSERT_TRUE(waitFor([&] { return editor->lastState() && editor->lastState()->focused; }));
    type(editor->focusProxy(), QStringLiteral("Meeting notes for Friday"));
    ASSERT_TRUE(waitFor([&] { return content().contains(QStringLiteral("Meeting notes for Friday")); }));
    pressKey(editor->focusProxy(), Key::a, { KeyModifier::command });
    // Keys and commands reach the page on separate channels: the selection first.
    ASSERT_TRUE(waitFor([&] {
        return pageValue(editor, QStringLiteral("window.getSelection().toString()")).toString()
            == u"Meeting notes for Friday";
    }));
    pressKey(editor->focusProxy(), Key::b, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return content().contains(QStringLiteral("<b>Meeting notes for Friday</b>")); }))
        << content().toStdString();
    ASSERT_TRUE(waitFor([&] { return strip->shownState() && strip->shownState()->bold; }));
    const QImage bold = strip->boldButton()->icon().pixmap(20, 20).toImage();
    bool blue = false;
    for (int y = 0; y < bold.height() && !blue; ++y)
        for (int x = 0; x < bold.width() && !blue; ++x)
            blue = bold.pixelColor(x, y).alpha() > 200 && bold.pixelColor(x, y).rgb() == ColorPalette::blue().rgb();
    EXPECT_TRUE(blue);
    run(300ms);
    saveScreenshot(&editorWindow, QStringLiteral("body-editor-formatting"));

    pressKey(editor->focusProxy(), Key::k, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return strip->editingPopover() && strip->editingPopover()->isShown(); }));
    auto *link = dynamic_cast<HyperlinkViewController *>(strip->editingPopover()->contentViewController());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->url().isEmpty());
    run(300ms);
    ASSERT_TRUE(waitFor([&] { return link->textField()->hasFocus(); }));
    type(link->textField(), QStringLiteral("orvanta.invalid/agenda"));
    run(300ms);
    saveScreenshot(&editorWindow, QStringLiteral("body-editor-link-editor"));
    pressKey(link->textField(), Key::return_);
    EXPECT_TRUE(waitFor([&] {
        return content().contains(QStringLiteral("<a href=\"http://orvanta.invalid/agenda\">"));
    })) << content().toStdString();
    run(500ms);
    EXPECT_FALSE(strip->editingPopover()->isShown());
    editor->cleanup();
    delete editor;
}

TEST_F(ReadingPaneActionsEndToEndTest, ANewsletterIsUnsubscribedAndTrashedAndAThreadFiledIntoAPickedList)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());
    Preferences::unsubscribeBehavior(UnsubscribeBehavior::trash);
    ASSERT_TRUE(waitFor(
        [] { return Preferences::sharedPreferences()->settings().unsubscribeBehavior == UnsubscribeBehavior::trash; }));
    OpenedLinks links({ "http", "https", "mailto" });

    // The Gmail-style newsletter: Unsubscribe shows in the bar.
    const QString newsletter = QStringLiteral("readingthread00000000005");
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, newsletter));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        auto *cell = dynamic_cast<MessageTableCellView *>(pane->tableView()->viewAt(0, 0));
        return pane->unsubscribeButton()->isVisible() && cell && cell->bodyLoaded();
    }));
    // The body's renderer given the real time it needs to paint.
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("reading-pane-newsletter"));

    // The button's first press shows its onboarding tip, which a click
    // elsewhere closes; the next press unsubscribes.
    ThreadActionButton *unsubscribe = pane->unsubscribeButton();
    if (unsubscribe->gem() && unsubscribe->gem()->isVisible()) {
        click(unsubscribe);
        run(300ms);
        click(pane->subjectLabel());
        run(300ms);
    }
    click(unsubscribe);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !links.opened.empty();
    })) << "unsubscribe link: "
        << pane->messages.front()->unsubscribeUrl.value_or("none").toStdString();
    EXPECT_EQ(
        links.opened.front(), QUrl(QStringLiteral("http://news.harbour.invalid/unsubscribe?list=harbour&member=demo")));
    EXPECT_TRUE(waitFor([] { return serviceEvents().contains(QStringLiteral("Unsubscribed")); }))
        << serviceEvents().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(newsletter) == QLatin1String("trash");
    })) << serviceBox(newsletter).toStdString();

    // Another thread into Projects, picked under the list button.
    const QString walk = QStringLiteral("readingthread00000000001");
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, walk));
    run(300ms);
    click(pane->listButton());
    ListsViewController *picker = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        picker = pane->popover && pane->popover->isShown()
            ? dynamic_cast<ListsViewController *>(pane->popover->contentViewController())
            : nullptr;
        return picker != nullptr;
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("reading-pane-list-picker"));
    TableView *lists = picker->tableView();
    lists->layoutSubtreeIfNeeded();
    int projectsRow = -1;
    const std::vector<std::shared_ptr<List>> shown = picker->lists();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->name() == QLatin1String("Projects"))
            projectsRow = int(i);
    }
    ASSERT_GE(projectsRow, 0);
    QTest::mouseClick(lists->viewport(), Qt::LeftButton, {}, lists->rectOfRow(projectsRow).center());
    const QString projectsId = shown[size_t(projectsRow)]->id();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(walk);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == projectsId;
    })) << QJsonDocument(serviceThread(walk)).toJson().toStdString();
    EXPECT_FALSE(pane->popover && pane->popover->isShown());
    ASSERT_TRUE(syncsAtRest());
}

// The demo's newsletter opened as a user opens it, in a narrow pane: its
// body as tall as its page lays it out, and its last line, the one with the
// link, inside the cell from the first height the cell takes and whole on
// screen.
TEST_F(EndToEndTest, AMessagesLastLineWithItsLinkShowsWholeInANarrowPane)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1240, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());
    // The thread list made wider by its edge: the pane is left narrow.
    dragThreadListWidth(main->splitView(), 480);
    run(100ms);
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("readingthread00000000005")));
    KitTableView *table = pane->tableView();
    ASSERT_EQ(table->numberOfRows(), 1);
    EXPECT_LT(table->viewport()->width(), 420);
    EXPECT_GT(table->viewport()->width(), 300);

    // The last line box of the body's last text, the page's scroll height
    // and the view's width.
    const char *lastLine = R"((function(){
var d=document.documentElement,b=document.body,n=b;while(n.lastChild)n=n.lastChild;
var w=document.createTreeWalker(b,NodeFilter.SHOW_TEXT);w.currentNode=n;
if(n.nodeType!==3||!/\S/.test(n.data)){do{n=w.previousNode();}while(n&&!/\S/.test(n.data));}
if(!n)return null;var g=document.createRange();g.selectNodeContents(n);var all=g.getClientRects(),r=all[all.length-1];
return {text:n.data.trim(),link:n.parentNode.nodeName,top:r.top+scrollY,bottom:r.bottom+scrollY,right:r.right,
 width:innerWidth,scroll:d.scrollHeight};})())";
    QVariantMap seen;
    MessageTableCellView *cell = nullptr;
    const bool whole = waitFor([&] {
        cell = dynamic_cast<MessageTableCellView *>(table->viewAt(0, 0));
        if (!cell || !cell->webView() || !cell->message()->bodyContentHeight)
            return false;
        seen = pageValue(cell->webView(), QString::fromLatin1(lastLine)).toMap();
        const int body = int(std::ceil(cell->webViewContainerHeight()));
        return !seen.isEmpty() && seen.value("scroll").toInt() == body && seen.value("top").toDouble() >= 0
            && seen.value("bottom").toDouble() <= body
            && seen.value("right").toDouble() <= seen.value("width").toDouble() + 0.5;
    });
    ASSERT_TRUE(cell);
    ASSERT_TRUE(whole) << "body " << cell->webViewContainerHeight() << ", page " << seen.value("scroll").toInt()
                       << ", last line " << seen.value("top").toDouble() << "..." << seen.value("bottom").toDouble();
    EXPECT_EQ(seen.value("text").toString(), QStringLiteral("Unsubscribe"));
    EXPECT_EQ(seen.value("link").toString(), QStringLiteral("A"));

    // Scrolled to the cell's end, the last line is on screen in the pane.
    table->scrollToEnd();
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    const QPoint top = cell->webViewContainer()->mapTo(table->viewport(), QPoint(0, 0));
    EXPECT_GE(top.y() + seen.value("top").toDouble(), 0);
    EXPECT_LE(top.y() + seen.value("bottom").toDouble(), table->viewport()->height());
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("message-cell-last-line"));
}

// The demo's forward: the forwarded message, attached whole, shows its
// header and its text in the body as the mail server's copy has them, none of
// it behind the history button.
TEST_F(EndToEndTest, AForwardedMessageShowsItsHeaderAndTextInTheBody)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());

    // In the IMAP-style account's own inbox.
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user && user->accounts().size() >= 2);
    ASSERT_EQ(user->accounts()[1]->id(), QStringLiteral("imap"));
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::inbox(user->accounts()[1], 0)));
    run(400ms);
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("readingthread00000000007")));
    MessageTableCellView *cell = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        cell = dynamic_cast<MessageTableCellView *>(pane->tableView()->viewAt(0, 0));
        return cell && cell->bodyLoaded();
    }));
    ASSERT_EQ(pane->messages.size(), 1u);
    const std::shared_ptr<Message> message = pane->messages.front();
    EXPECT_EQ(message->subject, QStringLiteral("FW: Roof inspection"));
    EXPECT_FALSE(message->history);
    EXPECT_TRUE(message->attachments.isEmpty());
    EXPECT_FALSE(cell->showMessageHistoryButton()->isVisible());

    // What the page shows, as a reader reads it.
    const QString shown = pageValue(cell->webView(), QStringLiteral("document.body.innerText")).toString();
    for (const char *text :
        { "Forwarding the inspector's report", "From: Clara Eriksen", "To: Nils Moreau", "Subject: Roof inspection",
            "The north side of the roof needs new flashing before the winter.", "the chimney cap is loose" })
        EXPECT_TRUE(shown.contains(QLatin1String(text))) << text << " in: " << shown.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Date: \\w{3}, \\d{2} \\w{3} \\d{4}")).match(shown).hasMatch())
        << shown.toStdString();
    // The body's renderer given the real time it needs to paint.
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("reading-pane-forwarded-message"));
}

// A thread of the IMAP-style account opened from the inbox while the first
// sync runs: the service lists it as read elsewhere and nothing of it is
// stored, so the reading pane reads its messages from the mail server and
// shows them all; opened again after another thread, it shows them as stored.
TEST_F(EndToEndTest, AnImapAccountThreadOpensWithItsMessagesFromTheMailServer)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *threads = main->threadsViewController();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    const auto firstRowOf = [&](const QString &account) {
        return threadRowWhere(main, [&](const Thread &thread) { return thread.accountId == account; });
    };
    const int row = listedThreadRow(main, [](const Thread &thread) { return thread.accountId == "imap"; });
    ASSERT_GE(row, 0);
    const Thread listed = *(*threads->threadsDataSource())[row].threadValue();
    ASSERT_FALSE(listed.messages.isEmpty());
    EXPECT_FALSE(MessageStore::instance().hasStoredMessages(listed.id));

    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, row));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == size_t(listed.messages.size());
    })) << pane->messages.size()
        << " of " << listed.messages.size();
    for (const std::shared_ptr<Message> &message : pane->messages) {
        EXPECT_EQ(message->threadId, listed.id);
        EXPECT_EQ(message->accountId, QStringLiteral("imap"));
        EXPECT_TRUE(message->body && !message->body->trimmed().isEmpty()) << message->id.toStdString();
    }
    EXPECT_TRUE(MessageStore::instance().hasStoredMessages(listed.id));
    run(600ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("imap-thread-in-pane"));

    // Another thread, then this one again: its messages as stored.
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, firstRowOf(QStringLiteral("google"))));
    const int again = firstRowOf(QStringLiteral("imap"));
    ASSERT_GE(again, 0);
    ASSERT_EQ((*threads->threadsDataSource())[again].threadValue()->id, listed.id);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, again));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->messages.size() == size_t(listed.messages.size());
    }));
    EXPECT_EQ(pane->thread()->id, listed.id);
}

} // namespace
} // namespace orvanta::test
