// The thread list: its rows, search, pages, tabs, swipes, selections and
// the undo of what they did.
#include "EndToEndFixture.h"

#include "Base/Network/SessionToken.h"

#include <QTcpServer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The demo's new mail lands a second after a realtime link of the user opens,
// and the program's own link leads nowhere: the mail can reach it only
// through the history stream.
class HistoryArrivalEndToEndTest : public EndToEndFixture {
protected:
    HistoryArrivalEndToEndTest() { serviceArguments = { "--demo-arrival", "1" }; }
    void SetUp() override
    {
        EndToEndFixture::SetUp();
        realtimeUrl = qEnvironmentVariable("ORVANTA_REALTIME_URL");
        ASSERT_FALSE(realtimeUrl.isEmpty());
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("ORVANTA_REALTIME_URL", QStringLiteral("ws://127.0.0.1:%1/realtime/").arg(port).toUtf8());
    }

    // The service's own realtime address, which the program does not use.
    QString realtimeUrl;
};

TEST_F(EndToEndTest, TheThreadPaneListsTheInboxOpensAClickedThreadAndPagesOn)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    ASSERT_TRUE(list);
    // The first page is in, ending with the row that loads the next.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() > 1 && (*list)[list->count() - 1].kind() == ThreadsDataSourceItem::Kind::loadMore;
    }));
    delegate.mainWindowController->window()->resize(1000, 700);
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    auto *first = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->thread());
    EXPECT_EQ(first->thread()->id, (*list)[0].threadValue()->id);
    EXPECT_FALSE(first->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-inbox"));

    // A click opens the thread, the pane's adaptor its sender.
    std::vector<std::pair<QString, const QObject *>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
            opened.emplace_back(selected->thread.id, selected->sender);
    });
    click(table->viewport(), table->rectOfRow(1).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (*list)[1].threadValue()->id);
    EXPECT_EQ(opened[0].second, static_cast<const QObject *>(pane->dataSourceDelegate().get()));
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });

    // Scrolled to the end, the load-more row pages on: the spinner turns
    // and the inbox's paging record moves past the page asked for.
    const auto record
        = [] { return APIQueryStore::instance().fetch(ThreadStore::queryId(MailBox(MailBox::Kind::inbox))); };
    const std::optional<APIQuery> before = record();
    ASSERT_TRUE(before && before->from);
    const int last = table->numberOfRows() - 1;
    QStringList firstPage;
    for (const ThreadsDataSourceItem &item : *list) {
        if (item.threadValue())
            firstPage << item.threadValue()->id;
    }
    ASSERT_EQ(firstPage.size(), last);
    table->scrollRowToVisible(last);
    run(100ms);
    auto *more = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(more);
    const QRect rect = table->rectOfRow(last).translated(0, -table->verticalScrollBar()->value());
    click(table->viewport(), rect.center());
    EXPECT_TRUE(more->activityIndicator()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        const std::optional<APIQuery> now = record();
        return now && now->from && *now->from < *before->from;
    }));
    // The list grows by the next page, older than the first, under it; the
    // inbox holds more, so the load-more row stays last.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() == qint64(firstPage.size() + ThreadStore::FetchLimit + 1);
    })) << list->count();
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    for (qint64 row = 0; row < list->count() - 1; ++row) {
        const std::optional<Thread> &thread = (*list)[row].threadValue();
        ASSERT_TRUE(thread) << row;
        if (row < firstPage.size())
            EXPECT_EQ(thread->id, firstPage[row]) << row;
        else
            EXPECT_LT(thread->sortDate, *before->from) << row;
    }
    EXPECT_EQ((*list)[list->count() - 1].kind(), ThreadsDataSourceItem::Kind::loadMore);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    table->scrollRowToVisible(last);
    run(100ms);
    auto *paged = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(paged);
    ASSERT_TRUE(paged->thread());
    EXPECT_EQ(paged->thread()->id, (*list)[last].threadValue()->id);
    EXPECT_FALSE(paged->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-next-page"));
    watching.dispose();
}

// The thread list's header after sign-in: all inboxes with their rows, a
// search typed with its contact suggestions, its results, Escape back to the
// tab, and another tab chosen in the sidebar.
TEST_F(EndToEndTest, TheThreadListSearchesAsTypedAndFollowsTheSidebar)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, ThreadStore::FetchLimit / 2));
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(pane->filterButton()->text(), QStringLiteral("ALL"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::inbox));
    saveScreenshot(window, QStringLiteral("thread-list-inbox"));

    // The demo's contacts are stored by the first contact sync.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return !ContactStore::instance().fetch(QStringLiteral("kira"), std::nullopt).empty();
    }));
    ASSERT_TRUE(pane->popover());
    click(pane->searchField());
    for (const QChar c : QStringLiteral("kira")) {
        type(pane->searchField(), QString(c));
        run(50ms);
    }
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    ASSERT_TRUE(pane->popover()->isShown());
    auto *suggestions = dynamic_cast<SearchViewController *>(pane->popover()->contentViewController());
    ASSERT_TRUE(suggestions);
    QStringList offered;
    for (const SuggestedContact &contact : suggestions->contacts())
        offered << contact.email;
    EXPECT_TRUE(offered.contains(QStringLiteral("kira.novak@tailspin.invalid"))) << offered.join(' ').toStdString();
    EXPECT_EQ(suggestions->tableView()->selectedRowIndexes(), std::set<int> { SearchViewController::queryRow });
    saveScreenshot(window, QStringLiteral("thread-list-search-suggestions"));

    // Return takes the query row: the list shows what the search finds.
    pressKey(pane->searchField(), Key::return_);
    run(400ms);
    EXPECT_FALSE(pane->popover()->isShown());
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::search);
    EXPECT_EQ(pane->currentMode().query, QStringLiteral("kira"));
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return pane->count() > 0 && table->numberOfRows() == int(pane->count());
    }));
    // The service's results come 0.5 s after the text, as realtime frames.
    run(2000ms);
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return table->numberOfRows() == int(pane->count());
    }));
    for (qint64 row = 0; row < pane->count(); ++row) {
        const ThreadsDataSourceItem item = pane->item(row);
        const std::optional<Thread> &thread = item.threadValue();
        ASSERT_TRUE(thread) << row;
        bool mentionsKira = thread->subject.contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        for (const Thread::Message &message : thread->messages)
            mentionsKira = mentionsKira
                || (QStringList { message.from, message.snippet } + message.to + message.cc)
                       .join(' ')
                       .contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        EXPECT_TRUE(mentionsKira) << thread->id.toStdString();
    }
    saveScreenshot(window, QStringLiteral("thread-list-search-results"));

    // Escape in the field goes back to the sidebar's tab.
    click(pane->searchField());
    pressKey(pane->searchField(), Key::escape);
    run(400ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::mail);
    EXPECT_TRUE(table->hasFocus());

    // A click on the sidebar's Archive tab.
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    TableView *sidebar = left->tableView();
    int archive = -1;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        archive = int(tabs->position(Tab::archive().identifier()).value_or(-1));
        return archive >= 0 && archive < sidebar->numberOfRows();
    }));
    click(sidebar->viewport(), sidebar->rectOfRow(archive).center());
    run(300ms);
    EXPECT_EQ(left->lastSelectedTab(), Tab::archive());
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::archive));
}

TEST_F(EndToEndTest, AnArchiveIsReportedOverTheThreadListAndItsUndoReachesTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    UndoPopUpController *toast = main->undoPopUpController();
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->containerView(), main->threadsViewController()->view());

    // The first syncs over: a change they dispatch right after the move
    // would take its report's place, as it does for a user.
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    // The thread list archives its first thread, as its rows will.
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread thread = inbox.front();
    ThreadActionPresentation::perform(MailDispatcher::sharedInstance(), ThreadAction::archive, thread);
    run(600ms); // reported after 0.25 s, faded in over 0.2 s
    ASSERT_TRUE(toast->popover()->isShown());
    EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("Moved to Archive"));
    saveScreenshot(window, QStringLiteral("undo-toast-archive"));

    // The move reaches the service; Undo, pressed while the toast shows,
    // brings the thread back to the inbox there.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("archive");
    })) << serviceBox(thread.id).toStdString();
    ASSERT_TRUE(toast->popover()->isShown());
    click(toast->undoButton());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("inbox");
    })) << serviceBox(thread.id).toStdString();
    EXPECT_FALSE(toast->popover()->isShown());

    // A sent message is reported over the reading pane.
    UndoPopUpController *sent = main->threadDetailViewController()->undoPopUpController();
    ASSERT_TRUE(sent);
    auto message = std::make_shared<Message>();
    message->id = QStringLiteral("sent-1");
    message->to = QStringList { QStringLiteral("\"Ann Lee\" <ann@example.invalid>"),
        QStringLiteral("Bob Stone <bob@example.invalid>") };
    message->cancelBy = TimeSource::instance().currentDateTime().addSecs(20);
    StateStore::sharedInstance().emit(StateStoreAction::UndoShow { message });
    run(400ms);
    ASSERT_TRUE(sent->popover()->isShown());
    EXPECT_EQ(sent->messageLabel()->text(), QStringLiteral("Your message to Ann Lee & Bob Stone has been sent!"));
    saveScreenshot(window, QStringLiteral("undo-toast-send"));
    run(20000ms);
    EXPECT_FALSE(sent->popover()->isShown());
}

// What the Sent list holds, for a failure: each thread's account, tracking and stored state.
std::string sentListDescription(ThreadsViewController *pane, ThreadsTableView *table)
{
    const MailBox sent(MailBox::Kind::sent);
    ThreadStore &store = ThreadStore::instance();
    const std::optional<APIQuery> record = store.queries().fetch(ThreadStore::queryId(sent));
    QStringList lines { QStringLiteral("rows %1 of %2; sent threads stored %3, with those waiting for content %4; "
                                       "paging record %5 from %6 done %7; resolved in the cache %8")
                            .arg(table->numberOfRows())
                            .arg(pane->count())
                            .arg(store.count(sent))
                            .arg(store.count(sent, std::nullopt, true))
                            .arg(record ? record->id : QStringLiteral("none"))
                            .arg(record && record->from ? record->from->toString(Qt::ISODateWithMs) : QString())
                            .arg(record && record->done)
                            .arg(store.fetchCache(sent).size()) };
    Outcome<std::vector<Thread>> fetched;
    fetched.subscribe(store.fetch(sent));
    fetched.waitForEnd();
    for (const std::vector<Thread> &threads : fetched.values()) {
        lines.append(QStringLiteral("fetch gives %1").arg(threads.size()));
        for (const Thread &thread : threads)
            lines.append(QStringLiteral("  %1 lastSent %2 sortDate %3 box %4 belongs %5")
                             .arg(thread.id, thread.lastSent ? thread.lastSent->toString(Qt::ISODate) : QString(),
                                 thread.sortDate.toString(Qt::ISODate), QString::number(int(thread.box)))
                             .arg(thread.belongs(pane->currentMode())));
    }
    for (qint64 at = 0; at < pane->count(); ++at) {
        const std::optional<Thread> thread = pane->item(at).threadValue();
        if (!thread) {
            lines.append(pane->item(at).identifier());
            continue;
        }
        const std::optional<Thread> stored = ThreadStore::instance().fetchThread(thread->id);
        lines.append(QStringLiteral("%1 %2 tracked %3 tracks %4 status %5 stored tracks %6")
                         .arg(thread->id, thread->accountId)
                         .arg(thread->tracked())
                         .arg(thread->tracks())
                         .arg(int(thread->status))
                         .arg(stored ? QString::number(stored->tracks()) : QStringLiteral("none")));
    }
    return lines.join(u'\n').toStdString();
}

// The thread list's rows after the demo sign-in, as a user sees them: the
// inbox's first rows with their texts, an unread one in DemiBold with its dot
// and a starred one; the Sent tab's rows naming the recipients and a tracked
// row with its opens; the inbox again in compact rows.
TEST_F(EndToEndTest, TheThreadListRowsShowTheirTextsAndMarksInBothLayouts)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    run(200ms);
    // The thread list made wider by its edge, as a user does to read the rows.
    SplitView *split = main->splitView();
    dragThreadListWidth(split, 400);
    run(100ms);
    EXPECT_EQ(split->position(1) - split->position(0), 400);
    const auto rowsShown = [&] { return threadListShows(pane, 3, true); };
    const auto visibleRows = [&] {
        std::vector<ThreadTableCellView *> cells;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
            if (cell && cell->isVisible() && cell->geometry().bottom() <= table->viewport()->height() + 110)
                cells.push_back(cell);
        }
        return cells;
    };
    // The rows' avatar lookups answered, their pictures loaded, and the rows
    // of the last batch faded in.
    const auto picturesIn = [&] {
        return waitFor([&] {
            run(50ms);
            for (ThreadTableCellView *cell : visibleRows())
                if (cell->avatarLookupsPending() > 0 || kit::alpha(cell->parentWidget()) < 1)
                    return false;
            return ImageLoader::shared().loadsInFlight() == 0;
        });
    };
    ASSERT_TRUE(rowsShown());
    run(300ms);
    ASSERT_TRUE(picturesIn());

    std::vector<ThreadTableCellView *> shown = visibleRows();
    ASSERT_GE(shown.size(), 5u);
    ThreadTableCellView *unread = nullptr;
    ThreadTableCellView *starred = nullptr;
    bool noSubject = false;
    for (ThreadTableCellView *cell : shown) {
        ASSERT_TRUE(cell->thread());
        EXPECT_EQ(KitTableView::identifier(cell), ThreadTableCellView::normalIdentifier());
        EXPECT_FALSE(cell->participantsLabel()->text().isEmpty());
        EXPECT_FALSE(cell->subjectLabel()->text().isEmpty());
        EXPECT_FALSE(cell->timestampLabel()->text().isEmpty());
        if (!cell->thread()->read() && !cell->unreadIcon()->isHidden() && !unread)
            unread = cell;
        if (!cell->starView()->isHidden() && !starred)
            starred = cell;
        noSubject = noSubject || cell->subjectText() == QStringLiteral("(No Subject)");
    }
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->subjectLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(unread->participantsLabel()->font().weight(), QFont::DemiBold);
    ASSERT_TRUE(starred);
    EXPECT_TRUE(starred->thread()->starred());
    EXPECT_TRUE(noSubject);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-rows"));

    // The Sent tab, from the sidebar.
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    const auto clickTab = [&](const Tab &tab) {
        clickSidebarTab(main, tab);
        run(300ms);
    };
    clickTab(Tab::sent());
    ASSERT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::sent));
    // The service's page holds the tracked threads.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        if (table->numberOfRows() != int(pane->count()))
            return false;
        for (qint64 at = 0; at < pane->count(); ++at) {
            const std::optional<Thread> thread = pane->item(at).threadValue();
            if (thread && thread->tracked() && thread->tracks() == 3)
                return true;
        }
        return false;
    })) << sentListDescription(pane, table);
    run(300ms);
    ASSERT_TRUE(picturesIn());
    ThreadTableCellView *threeOpens = nullptr;
    int toSomeone = 0;
    for (ThreadTableCellView *cell : visibleRows()) {
        toSomeone += cell->participantsLabel()->fullText().startsWith(QStringLiteral("Me to "));
        if (!cell->trackView()->isHidden() && cell->trackLabel()->text() == QStringLiteral("3"))
            threeOpens = cell;
    }
    EXPECT_GE(toSomeone, 2);
    ASSERT_TRUE(threeOpens);
    EXPECT_EQ(
        threeOpens->trackIcon()->pixmap().cacheKey(), kit::namedImage(QStringLiteral("TrackIcon-Blue")).cacheKey());
    saveScreenshot(pane->view(), QStringLiteral("thread-list-sent"));

    // Compact rows, back in the inbox.
    Preferences::setDisplayMode(DisplayMode::Compact);
    clickTab(Tab::allInboxes(0));
    ASSERT_TRUE(rowsShown());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        const std::vector<ThreadTableCellView *> cells = visibleRows();
        return !cells.empty() && cells.front()->isCompact()
            && cells.front()->height() == ThreadTableCellView::compactHeight;
    }));
    run(500ms);
    ASSERT_TRUE(picturesIn());
    for (ThreadTableCellView *cell : visibleRows()) {
        EXPECT_TRUE(cell->isCompact());
        EXPECT_EQ(cell->avatarImageView(), nullptr);
        EXPECT_FALSE(cell->subjectLabel()->text().isEmpty());
    }
    saveScreenshot(pane->view(), QStringLiteral("thread-list-rows-compact"));
    Preferences::setDisplayMode(DisplayMode::Expanded);
    run(300ms);
}

// Two fingers sideways over an inbox row, as a touchpad sends it: the strip
// the content leaves shows the action a release would perform, and the
// release carries it out through the commit queue to the service.
TEST_F(EndToEndTest, AnInboxRowSwipedLeftIsArchivedAndSwipedFurtherIsTrashed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    UndoPopUpController *toast = main->undoPopUpController();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(threadListShows(pane, 3, true));
    // The first syncs over: a change they dispatch would take the move's report.
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    qint64 timestamp = 100000;
    const auto wheel
        = [&](ThreadTableCellView *cell, Qt::ScrollPhase phase, int dx) { swipeWheel(cell, phase, dx, timestamp); };
    // Fingers down, then moving left until the content has gone far enough.
    const auto swipeLeftTo = [&](ThreadTableCellView *cell, int atLeast) {
        wheel(cell, Qt::ScrollBegin, 0);
        for (int step = 0; step < 60 && cell->scrollView()->contentX() < atLeast; ++step)
            wheel(cell, Qt::ScrollUpdate, -24);
    };
    const auto firstRow = [&] { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0)); };

    ThreadTableCellView *row = firstRow();
    ASSERT_TRUE(row && row->thread());
    const QString archived = row->thread()->id;
    swipeLeftTo(row, 100);
    ASSERT_GE(row->scrollView()->contentX(), 100);
    ASSERT_LT(row->scrollView()->contentX(), 160);
    EXPECT_TRUE(row->rightSwipeBackgroundView()->isVisible());
    EXPECT_EQ(row->rightSwipeBackgroundView()->backgroundColor(), ColorPalette::mint());
    EXPECT_EQ(
        row->rightThreadActionIcon()->pixmap().cacheKey(), kit::namedImage(QStringLiteral("ArchiveIcon")).cacheKey());
    saveScreenshot(window, QStringLiteral("thread-list-swipe-archive"));

    // Let go: the row slides out, leaves the list, and the move is reported.
    wheel(row, Qt::ScrollEnd, 0);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (qint64 at = 0; at < pane->count(); ++at) {
            const std::optional<Thread> thread = pane->item(at).threadValue();
            if (thread && thread->id == archived)
                return false;
        }
        return true;
    })) << "the archived thread stayed on the list";
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return toast->popover()->isShown() && toast->messageLabel()->text() == QStringLiteral("Moved to Archive");
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("thread-list-swipe-archived"));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(archived) == QLatin1String("archive");
    })) << serviceBox(archived).toStdString();

    // Further on the next row: into the trash.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        ThreadTableCellView *next = firstRow();
        return next && next->thread() && next->thread()->id != archived && !next->isSliding()
            && next->scrollView()->contentX() == 0;
    }));
    row = firstRow();
    const QString trashed = row->thread()->id;
    swipeLeftTo(row, 170);
    ASSERT_GE(row->scrollView()->contentX(), 170);
    EXPECT_EQ(row->rightSwipeBackgroundView()->backgroundColor(), ColorPalette::coral());
    wheel(row, Qt::ScrollEnd, 0);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(trashed) == QLatin1String("trash");
    })) << serviceBox(trashed).toStdString();
}

// The Drafts and Send later tabs after the demo sign-in, as a user opens
// them: the demo's drafts with their snippets (a reply's without its quote,
// the failed one marked), an edit made at the service brought in by its
// frame; then the send-later drafts, soonest first, with their "Send at"
// texts.
TEST_F(EndToEndTest, TheDraftsAndSendLaterTabsListTheDemosDrafts)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    ASSERT_TRUE(left);
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    // The thread list made wider by its edge, to read the rows.
    dragThreadListWidth(main->splitView(), 420);
    run(100ms);
    const auto clickDraftTab = [&](const Tab &tab) {
        clickSidebarTab(main, tab);
        run(300ms);
    };
    const auto draftCells = [&] {
        std::vector<ThreadTableCellView *> cells;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
            if (cell && cell->item() && cell->item()->draftValue())
                cells.push_back(cell);
        }
        return cells;
    };
    const auto rowsOfDrafts = [&](int count) {
        const bool shown = waitFor([&] {
            run(50ms);
            if (pane->count() != count || table->numberOfRows() != count)
                return false;
            for (qint64 at = 0; at < count; ++at) {
                if (!pane->item(at).draftValue())
                    return false;
            }
            // Rows below the pane's bottom have no cell yet.
            return int(draftCells().size()) >= std::min(count, 5);
        });
        if (!shown)
            ADD_FAILURE() << "rows: " << pane->count() << " in the list, " << table->numberOfRows() << " in the table, "
                          << draftCells().size() << " of drafts";
        return shown;
    };
    // The demo's drafts come with the first syncs.
    ASSERT_TRUE(demoDraftsStored(true));
    ASSERT_TRUE(syncsAtRest());

    clickDraftTab(Tab::drafts(0));
    ASSERT_TRUE(rowsOfDrafts(8));
    bool reply = false;
    int failed = 0;
    for (ThreadTableCellView *cell : draftCells()) {
        const Draft &draft = *cell->item()->draftValue();
        EXPECT_FALSE(draft.snippet().isEmpty()) << draft.id.toStdString();
        EXPECT_EQ(cell->previewLabel()->fullText(), draft.snippet());
        EXPECT_TRUE(cell->participantsLabel()->fullText().startsWith(QStringLiteral("Draft to ")));
        if (draft.threadId) {
            reply = true;
            ASSERT_TRUE(draft.history);
            EXPECT_FALSE(draft.snippet().contains(QStringLiteral("wrote:")));
        }
        failed += cell->readLaterLabel()->fullText() == QStringLiteral("Failed To Send");
    }
    EXPECT_TRUE(reply);
    EXPECT_EQ(failed, 1);

    // An edit made at the service: its frame brings it to the row.
    const Draft edited = *draftCells().at(1)->item()->draftValue();
    Outcome<std::optional<QJsonValue>> patched;
    patched.subscribe(
        API::create()->request(HTTPMethod::patch, QStringLiteral("v1/drafts/") + API::pathSegment(edited.id),
            QJsonObject { { "subject", "Edited at the service" } }));
    ASSERT_TRUE(patched.waitForEnd());
    ASSERT_TRUE(settle(clock,
        [&] {
            for (ThreadTableCellView *cell : draftCells()) {
                if (cell->item()->draftValue()->id == edited.id)
                    return cell->subjectLabel()->fullText() == QStringLiteral("Edited at the service");
            }
            return false;
        },
        100ms, { Queue::Sync }));
    ASSERT_TRUE(rowsOfDrafts(8));
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-drafts"));

    clickDraftTab(Tab::sendLater(0));
    ASSERT_TRUE(rowsOfDrafts(3));
    std::optional<QDateTime> previous;
    for (ThreadTableCellView *cell : draftCells()) {
        const Draft &draft = *cell->item()->draftValue();
        EXPECT_EQ(draft.status, DraftStatus::Scheduled);
        ASSERT_TRUE(draft.scheduledDate);
        if (previous) {
            EXPECT_LT(*previous, *draft.scheduledDate) << "soonest first";
        }
        previous = draft.scheduledDate;
        EXPECT_TRUE(cell->readLaterLabel()->fullText().startsWith(QStringLiteral("🕒 Send at ")))
            << cell->readLaterLabel()->fullText().toStdString();
    }
    run(300ms);
    saveScreenshot(pane->view(), QStringLiteral("thread-list-send-later"));
}

TEST_F(EndToEndTest, SelectedThreadsAreArchivedByKeyUndoneAndDeletedForGoodFromTheTrash)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, 6));
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    const auto cellOf = [&](int row) { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)); };
    ASSERT_TRUE(cellOf(1) && cellOf(3));
    QStringList archived;
    for (int row = 1; row <= 3; ++row)
        archived << pane->item(row).threadValue()->id;
    const QString next = pane->item(4).threadValue()->id;

    // A click and a Shift-click select three rows; Return archives them.
    click(cellOf(1));
    run(100ms);
    click(cellOf(3), QPoint(-1, -1), Qt::LeftButton, Qt::ShiftModifier);
    run(100ms);
    ASSERT_EQ(table->selectedRowIndexes(), (std::set<int> { 1, 2, 3 }));
    pressKey(table, Key::return_);
    run(100ms);
    EXPECT_TRUE(cellOf(1) && cellOf(1)->isSliding());
    QStringList selectedThreads;
    const Disposable openedThreads = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
            selectedThreads << selected->thread.id;
    });
    run(500ms);
    EXPECT_EQ(pane->item(table->selectedRow()).threadValue()->id, next);
    EXPECT_TRUE(selectedThreads.contains(next));
    for (const QString &id : archived) {
        EXPECT_TRUE(waitFor([&] {
            run(100ms);
            return serviceBox(id) == QLatin1String("archive");
        })) << id.toStdString()
            << " " << serviceBox(id).toStdString();
    }
    // The rows have left; the next thread is selected and open.
    ASSERT_TRUE(syncsAtRest());
    run(1000ms);
    EXPECT_EQ(pane->item(table->selectedRow()).threadValue()->id, next);
    saveScreenshot(window, QStringLiteral("thread-list-after-archive"));

    // Ctrl+Z on the table brings the last moved thread back.
    ASSERT_TRUE(syncsAtRest());
    table->setFocus();
    pressKey(table, Key::z, { KeyModifier::command });
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return std::ranges::count_if(archived, [](const QString &id) { return serviceBox(id) == "inbox"; }) == 1;
    }));

    // In the trash, Delete asks first; "OK" deletes the thread at the service.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::trash()));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->currentMode().mailbox == MailBox(MailBox::Kind::trash) && pane->count() > 0
            && table->numberOfRows() == int(pane->count()) && cellOf(0);
    }));
    ASSERT_TRUE(syncsAtRest());
    run(300ms);
    const QString doomed = pane->item(0).threadValue()->id;
    click(cellOf(0));
    run(1000ms);
    QString asked;
    answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) {
        asked = box->text();
        saveScreenshot(window, QStringLiteral("thread-list-delete-confirm"));
        saveScreenshot(box, QStringLiteral("thread-list-delete-confirm-alert"));
    });
    pressKey(table, Key::extendedDelete);
    // The key reaches the list on a later turn, and the alert with it.
    EXPECT_TRUE(waitFor([&] {
        run(20ms);
        return !asked.isEmpty();
    }));
    EXPECT_EQ(asked, QStringLiteral("Permanently delete this thread?"));
    // Gone: the service answers the read with 404, which its client logs.
    const ExpectLog notFound(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceThread(doomed).isEmpty();
    })) << serviceBox(doomed).toStdString();
}

TEST_F(EndToEndTest, ADemoDraftSelectedInDraftsIsDiscardedByKeyOnceConfirmed)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    const auto cellOf = [&](int row) { return dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)); };
    // The demo's drafts come with the first syncs.
    DraftStore &drafts = DraftStore::sharedInstance();
    const QList<DraftStatus> unsent { DraftStatus::Draft, DraftStatus::Failed };
    ASSERT_TRUE(demoDraftsStored());
    ASSERT_TRUE(syncsAtRest());
    // What the service holds of a draft; empty once it has none (its client
    // logs the 404).
    const auto serviceDraft = [](const QString &id) {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v1/drafts/") + API::pathSegment(id), {}));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonObject();
        return answer.values().front()->toObject();
    };

    // Drafts, through the sidebar.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::drafts(0)));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->currentMode().kind == ThreadsDataSourceMode::Kind::drafts && pane->count() == 8
            && table->numberOfRows() == 8 && cellOf(1);
    }));
    run(300ms);
    const Draft doomed = *pane->item(1).draftValue();
    ASSERT_FALSE(serviceDraft(doomed.id).isEmpty());

    // A click selects the draft; Delete asks, and "OK" discards it.
    click(cellOf(1));
    run(300ms);
    ASSERT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    QStringList asked;
    answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) {
        asked << box->text() << box->informativeText();
        saveScreenshot(window, QStringLiteral("thread-list-discard-confirm"));
        saveScreenshot(box, QStringLiteral("thread-list-discard-confirm-alert"));
    });
    pressKey(table, Key::extendedDelete);
    EXPECT_TRUE(waitFor([&] {
        run(20ms);
        return !asked.isEmpty();
    }));
    EXPECT_EQ(asked,
        (QStringList { QStringLiteral("Delete This Draft"),
            QStringLiteral(
                "This will remove the selected draft. This action is not reversible. Is this ok with you?") }));

    // Gone from the list, from the store and at the service.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return pane->count() == 7 && table->numberOfRows() == 7;
    }));
    for (qint64 row = 0; row < pane->count(); ++row) {
        ASSERT_TRUE(pane->item(row).draftValue());
        EXPECT_NE(pane->item(row).draftValue()->id, doomed.id);
    }
    EXPECT_EQ(drafts.count(unsent), 7);
    const ExpectLog notFound(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    EXPECT_TRUE(serviceDraft(doomed.id).isEmpty());
    ASSERT_TRUE(syncsAtRest());
}

TEST_F(EndToEndTest, AMailboxOpenedInTheThreadListPutsInFirstTheRowsItsTableShows)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, ThreadStore::FetchLimit / 2));
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    const auto screenful = [&] {
        const double row = pane->dataSourceDelegate()->rowHeight(pane->currentMode());
        return std::max(int(std::ceil(table->viewport()->height() / row)), ThreadsViewController::minimumFirstBatch);
    };

    // The filter sets the inbox again, at the table's height; a taller
    // window shows more rows and puts in more at once.
    for (const QSize size : { QSize(1200, 760), QSize(1200, 1400) }) {
        window->resize(size);
        run(300ms);
        click(pane->filterButton());
        run(300ms);
        ASSERT_GT(table->viewport()->height(), 0);
        EXPECT_EQ(list->firstBatch(), screenful()) << size.height();
        EXPECT_NE(list->firstBatch(), ThreadsDataSource::defaultFirstBatch) << size.height();
    }
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {
namespace {

TEST_F(HistoryArrivalEndToEndTest, ANewMailThatComesThroughHistoryJoinsTheOpenListWithoutAReload)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ASSERT_FALSE(RealTime::sharedInstance().isConnected());
    ThreadsViewController *pane = main->threadsViewController();
    ASSERT_TRUE(threadListShows(pane, 1));

    // Another link of the user's, as a second device holds: the mail lands
    // and is announced there.
    QWebSocket link;
    QString arrivedId;
    QObject::connect(&link, &QWebSocket::binaryMessageReceived, [&](const QByteArray &message) {
        const QJsonObject frame = QJsonDocument::fromJson(message).object();
        if (frame.value("name").toString() == "Notification")
            arrivedId = frame.value("data").toObject().value("thread").toString();
    });
    const std::optional<QString> token = SessionToken::read();
    ASSERT_TRUE(token);
    link.open(
        QUrl(realtimeUrl + "v1/realtime/websocket?token=" + QString::fromLatin1(QUrl::toPercentEncoding(*token))));
    ASSERT_TRUE(waitFor([&] { return !arrivedId.isEmpty(); }));
    link.close();
    run(200ms);
    const auto listed
        = [&] { return threadRowWhere(main, [&](const Thread &thread) { return thread.id == arrivedId; }); };
    EXPECT_EQ(listed(), -1);
    EXPECT_FALSE(ThreadStore::instance().fetchThread(arrivedId));

    // The window comes forward: the history stream is read, and the new mail
    // takes its row at the top of the open inbox.
    delegate.applicationDidBecomeActive();
    const int row = listedThreadRow(main, [&](const Thread &thread) { return thread.id == arrivedId; });
    ASSERT_EQ(row, 0);
    const std::optional<Thread> stored = ThreadStore::instance().fetchThread(arrivedId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->subject, QString(localservice::DemoArrival::subject));
    run(300ms);
    auto *cell = dynamic_cast<ThreadTableCellView *>(pane->tableView()->viewAt(0, row));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subjectLabel()->text(), QString(localservice::DemoArrival::subject));
    EXPECT_TRUE(syncsAtRest());
    run(300ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-list-history-arrival"));
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {
namespace {

// The service looks at the demo's IMAP folders every second, and says how to
// reach them in the test's folder, as the demo's home holds it.
class DroppedMailEndToEndTest : public EndToEndFixture {
protected:
    DroppedMailEndToEndTest()
    {
        serviceArguments = { "--imap-file", folder.filePath(QStringLiteral("imap.env")), "--imap-poll", "1" };
    }
};

TEST_F(DroppedMailEndToEndTest, AMessageDroppedIntoTheDemosInboxTakesTheTopRowOfTheOpenList)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ASSERT_TRUE(threadListShows(pane, 1));

    const QString subject = QStringLiteral("Dropped into the demo");
    const QString message = folder.filePath(QStringLiteral("dropped.eml"));
    {
        QFile file(message);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("From: Ada Lovelace <ada@example.invalid>\nTo: demo@orvanta.invalid\nSubject: " + subject.toUtf8()
            + "\n\nThe engine notes are on their way.\n");
    }
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_DEMO_HOME"), folder.path());
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_DROP_MAIL_SCRIPT), message });
    ASSERT_TRUE(waitFor([&] { return script.state() == QProcess::NotRunning; }));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    // The service's realtime word of it brings the history stream in: the
    // new mail takes its row at the top of the open inbox.
    const int row = listedThreadRow(main, [&](const Thread &thread) { return thread.subject == subject; });
    ASSERT_EQ(row, 0);
    run(300ms);
    auto *cell = dynamic_cast<ThreadTableCellView *>(pane->tableView()->viewAt(0, row));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subjectLabel()->text(), subject);
    EXPECT_TRUE(syncsAtRest());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-list-dropped-mail"));
}

} // namespace
} // namespace orvanta::test
