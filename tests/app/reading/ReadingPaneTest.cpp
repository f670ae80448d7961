// The reading pane as the main window makes it, from the factory, offscreen:
// its message table over the real full and collapsed cells (real body
// views), messages stored and read back through the real message store, the
// inline draft cell saving through the real draft store to the service double
// serving the demo state, the real buses and the virtual clock.
#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/InitialSyncViewController.h"
#include "controls/MessageWebView.h"
#include "controls/TokenField.h"
#include "kit/ControllerFactory.h"
#include "kit/LayoutConstant.h"
#include "kit/SegmentedControl.h"
#include "popovers/ThreadActionButton.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "reading/ThreadDetailViewController.h"

#include "Base/Store/Cache.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MessageStore.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"

#include "app/reading/ReadingPaneFixture.h"
#include "support/DemoService.h"
#include "support/Fixtures.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ReadingPaneTest, AfterLoadingThePaneIsEmptyAndItsOutletsCarryTheirSettings)
{
    EXPECT_TRUE(pane->subjectLabel()->text().isEmpty());
    EXPECT_TRUE(pane->participantsLabel()->text().isEmpty());
    EXPECT_FALSE(pane->thread());
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    EXPECT_EQ(pane->noSelectionLabel()->text(), QStringLiteral("No conversation selected"));
    EXPECT_FALSE(pane->inboxZeroContainerView()->isVisible());
    // The header is out: only its last strip shows, the table right under it.
    EXPECT_EQ(pane->headerViewTopConstraint()->constant(),
        ThreadDetailViewController::headerRemainder - pane->headerHeight());
    EXPECT_EQ(table()->geometry().top(), ThreadDetailViewController::headerRemainder);

    const std::vector<ThreadAction> actions
        = { ThreadAction::inbox, ThreadAction::list, ThreadAction::readLater, ThreadAction::archive,
              ThreadAction::delete_, ThreadAction::unsubscribe, ThreadAction::markAsUnread, ThreadAction::star };
    const std::vector<ThreadActionButton *> buttons
        = { pane->inboxButton(), pane->listButton(), pane->readLaterButton(), pane->archiveButton(),
              pane->deleteButton(), pane->unsubscribeButton(), pane->markAsUnreadButton(), pane->starButton() };
    ASSERT_EQ(pane->threadActionButtons(), buttons);
    for (size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(buttons[i]->threadAction(), actions[i]) << i;

    EXPECT_EQ(pane->contactButton()->cornerRadius(), 3);
    EXPECT_EQ(pane->contactButton()->backgroundColor(), ColorPalette::lightGray());
    EXPECT_EQ(pane->headerView()->backgroundColor(), ColorPalette::clear());
    EXPECT_EQ(pane->replySegmentedControl()->segmentCount(), 3);
    EXPECT_EQ(pane->replySegmentedControl()->selectedSegment(), -1);
    EXPECT_EQ(pane->calendarInviteViewController()->view()->height(), 0);
    EXPECT_TRUE(pane->initialSyncViewController);
    EXPECT_FALSE(pane->initialSyncViewController->webView());

    // The table shows no selection and takes no focus: keys stay with the pane.
    EXPECT_EQ(table()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(table()->selectionHighlightStyle(), KitTableView::HighlightStyle::none);

    // The toast of a sent message floats over the pane.
    ASSERT_TRUE(pane->undoPopUpController());
    EXPECT_EQ(pane->undoPopUpController()->undoType(), UndoType::send);
    EXPECT_EQ(pane->undoPopUpController()->containerView(), pane->view());
}

TEST_F(ReadingPaneTest, TheContactButtonsTipNamesTheShortcutsOfTheSchemeAtLoading)
{
    const QString standard = pane->contactButton()->hoverTipText();
    Preferences::sharedPreferences()->update(
        [](Preferences::Settings &s) { s.hotkeyPreference = HotkeyPreference::gmail; });
    // A pane already loaded keeps its tip.
    EXPECT_EQ(pane->contactButton()->hoverTipText(), standard);
    makePane();
    const QString gmail = pane->contactButton()->hoverTipText();
    for (const QString &tip : { standard, gmail }) {
        EXPECT_TRUE(tip.startsWith(QStringLiteral("Open Sidebar ("))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QLatin1Char(')'))) << tip.toStdString();
    }
    // The standard scheme binds one key to the sidebar, the other two.
    EXPECT_FALSE(standard.contains(QStringLiteral(" or "))) << standard.toStdString();
    EXPECT_TRUE(gmail.contains(QStringLiteral(" or "))) << gmail.toStdString();
}

TEST_F(ReadingPaneTest, ReadMessagesButTheLastShowCollapsed)
{
    struct Case {
        const char *name;
        std::vector<bool> read; // the thread's summaries
        int loaded; // messages in the pane
        bool threadShown;
        std::vector<int> collapsed;
    };
    const std::vector<Case> cases = {
        { "no messages", { true, true }, 0, true, {} },
        { "one message", { true }, 1, true, {} },
        { "all read", { true, true, true, true, true }, 5, true, { 0, 1, 2, 3 } },
        { "read, unread, read, read", { true, false, true, true }, 4, true, { 0, 2 } },
        { "no thread shown", { true, true, true }, 3, false, {} },
        { "fewer summaries than messages", { true, true }, 4, true, { 0, 1 } },
        { "all unread", { false, false, false }, 3, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setThread(
            c.threadShown ? std::optional(readingPaneThread(QStringLiteral("collapse"), c.read)) : std::nullopt);
        pane->messages.clear();
        for (int i = 0; i < c.loaded; ++i)
            pane->messages.push_back(std::make_shared<Message>());
        pane->showMessagePreviewRows = { 7, 7 };
        pane->identifyMessagePreviewRows();
        EXPECT_EQ(pane->showMessagePreviewRows, c.collapsed);
    }

    // A row expanded by hand collapses again when the rule runs again.
    const Thread thread = readingPaneThread(QStringLiteral("again"), { true, true, true });
    show(thread, storedMessages(thread));
    ASSERT_TRUE(collapsedCell(1));
    click(collapsedCell(1)->previewLabel());
    EXPECT_TRUE(fullCell(1));
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0 }));
    pane->identifyMessagePreviewRows();
    table()->reloadData();
    EXPECT_TRUE(collapsedCell(1));
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0, 1 }));
}

TEST_F(ReadingPaneTest, RowHeightsComeFromTheKindOfRowAndTheHeightsKeptOnTheMessages)
{
    const Thread thread = readingPaneThread(QStringLiteral("heights"), { true, false, false, false, false });
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread);
    // Row 0 collapsed with heights kept; 1 measured with its history shown;
    // 2 full content kept but no toggle; 3 body measured; 4 never measured.
    messages[0]->bodyContentHeight = 300;
    messages[0]->fullContentHeight = 900;
    messages[1]->bodyContentHeight = 200;
    messages[1]->fullContentHeight = 640;
    messages[2]->bodyContentHeight = 150;
    messages[2]->fullContentHeight = 700;
    messages[3]->bodyContentHeight = 90;
    show(thread, messages);
    pane->showMessageHistoryRows = { 1 };

    const double width = table()->viewport()->width();
    // The unmeasured row first: it alone configures the sizing cell.
    const double unmeasured = *pane->heightOfRow(table(), 4);
    ASSERT_TRUE(pane->messageCell);
    EXPECT_EQ(pane->messageCell->message(), messages[4]);
    EXPECT_EQ(table()->rowForView(pane->messageCell.get()), -1);
    EXPECT_FALSE(pane->messageCell->window()->isVisible());
    const double fitting = pane->messageCell->fittingHeight(int(width));
    EXPECT_EQ(unmeasured, fitting);
    // The sizing cell's fitting height is below the floor, which measured
    // rows keep and the unmeasured one does not.
    ASSERT_LT(fitting, ThreadDetailViewController::minimumHeaderHeight);
    EXPECT_FALSE(pane->messageCell->webView());

    const int cells = table()->cellCount();
    struct Case {
        const char *name;
        int row;
        double height;
    };
    const double floor = ThreadDetailViewController::minimumHeaderHeight;
    for (const Case &c : std::vector<Case> {
             { "collapsed, whatever is kept", 0, ThreadDetailViewController::collapsedRowHeight },
             { "full content with the history shown", 1, 640 + floor },
             { "full content kept without a toggle", 2, 150 + floor },
             { "body measured", 3, 90 + floor },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*pane->heightOfRow(table(), c.row), c.height);
    }
    // Measured rows configured no cell.
    EXPECT_EQ(pane->messageCell->message(), messages[4]);
    EXPECT_EQ(table()->cellCount(), cells);

    // The inline draft row: 480 until its height is known.
    pane->draftMessage = readingPaneDraft(QStringLiteral("heights"));
    EXPECT_EQ(*pane->heightOfRow(table(), 5), ThreadDetailViewController::defaultDraftHeight);
    pane->draftHeight = 320;
    EXPECT_EQ(*pane->heightOfRow(table(), 5), 320);
    pane->draftMessage.reset();
    pane->draftHeight.reset();
}

TEST_F(ReadingPaneTest, ClicksCollapseAFullRowAndExpandItAtItsKeptHeight)
{
    const Thread thread = readingPaneThread(QStringLiteral("clicks"), { false, false, false });
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread);
    // Measured before: the rows take their kept heights at once.
    for (const std::shared_ptr<Message> &message : messages)
        message->bodyContentHeight = 120;
    show(thread, messages);
    ASSERT_TRUE(fullCell(0) && fullCell(2));
    const double kept = *pane->messages[0]->bodyContentHeight;
    const int fullHeight = rowHeight(0);
    EXPECT_EQ(fullHeight, int(kept + ThreadDetailViewController::minimumHeaderHeight));

    // A click on the first message's header collapses it.
    ASSERT_NO_FATAL_FAILURE(clickHeader(fullCell(0)));
    EXPECT_EQ(pane->showMessagePreviewRows, (std::vector<int> { 0 }));
    ASSERT_TRUE(collapsedCell(0));
    EXPECT_EQ(rowHeight(0), int(ThreadDetailViewController::collapsedRowHeight));
    EXPECT_EQ(table()->rectOfRow(1).top(), int(ThreadDetailViewController::collapsedRowHeight));

    // A click on the collapsed row brings it back at its kept height, before
    // anything is measured again.
    click(collapsedCell(0)->previewLabel());
    EXPECT_TRUE(pane->showMessagePreviewRows.empty());
    ASSERT_TRUE(fullCell(0));
    EXPECT_EQ(rowHeight(0), fullHeight);
    EXPECT_EQ(*pane->messages[0]->bodyContentHeight, kept);

    // The last message stays full.
    MessageTableCellView *last = fullCell(2);
    ASSERT_NO_FATAL_FAILURE(clickHeader(last));
    EXPECT_TRUE(pane->showMessagePreviewRows.empty());
    EXPECT_EQ(fullCell(2), last);
}

TEST_F(ReadingPaneTest, ContentReportsSizeTheirRowAndStaleOnesChangeNothing)
{
    const Thread thread = readingPaneThread(QStringLiteral("reports"), { false, false, false });
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread);
    show(thread, messages);
    pane->showParticipantsRows = { 0 };
    table()->reloadData();
    MessageTableCellView *cell = fullCell(0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->shouldShowParticipants());
    const double floor = std::max(double(pane->messageCell->fittingHeight(table()->viewport()->width())),
        ThreadDetailViewController::minimumHeaderHeight);

    // The first body height sets the body's container height and keeps the
    // view it measured (a new one would fetch the body's images again).
    messages[0]->bodyContentHeight.reset();
    MessageWebView *measured = cell->webView();
    ASSERT_TRUE(measured);
    pane->messageTableCellViewDidGetMessageContentHeight(cell, 240, false);
    EXPECT_EQ(*messages[0]->bodyContentHeight, 240);
    EXPECT_EQ(cell->webView(), measured);
    EXPECT_EQ(cell->webViewContainerHeight(), 240);
    EXPECT_TRUE(cell->shouldShowParticipants());
    EXPECT_EQ(rowHeight(0), int(std::lround(240 + floor)));
    // Later ones set the body's container height only.
    pane->showParticipantsRows = { 0 };
    cell->configure(messages[0], pane.get(), true, false);
    pane->messageTableCellViewDidGetMessageContentHeight(cell, 260, false);
    EXPECT_EQ(cell->webViewContainerHeight(), 260);
    EXPECT_TRUE(cell->shouldShowParticipants());
    EXPECT_EQ(rowHeight(0), int(std::lround(260 + floor)));
    // A full-content report is kept apart from the body's.
    pane->messageTableCellViewDidGetMessageContentHeight(cell, 500, true);
    EXPECT_EQ(*messages[0]->fullContentHeight, 500);
    EXPECT_EQ(*messages[0]->bodyContentHeight, 260);

    // Heights that count only when finite, clamped.
    struct Case {
        const char *name;
        double reported;
        double kept;
    };
    for (const Case &c : std::vector<Case> {
             { "not a number", std::nan(""), 260 },
             { "infinite", std::numeric_limits<double>::infinity(), 260 },
             { "negative", -40, 0 },
             { "huge", 1e12, ThreadDetailViewController::maxContentHeight },
         }) {
        SCOPED_TRACE(c.name);
        messages[0]->bodyContentHeight = 260;
        pane->messageTableCellViewDidGetMessageContentHeight(cell, c.reported, false);
        EXPECT_EQ(*messages[0]->bodyContentHeight, c.kept);
    }
    messages[0]->bodyContentHeight = 260;
    table()->noteHeightOfRowsChanged({ 0 });

    // The participants toggle keeps the cell's whole height as the full
    // content and reloads every row.
    MessageTableCellView *second = fullCell(1);
    ASSERT_TRUE(second);
    const double whole = second->fittingHeight(second->width());
    pane->messageTableCellViewDidUpdateHeight(second, true, false);
    EXPECT_EQ(pane->showParticipantsRows, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(*messages[1]->fullContentHeight, whole);
    ASSERT_TRUE(fullCell(1));
    EXPECT_TRUE(fullCell(1)->shouldShowParticipants());
    pane->messageTableCellViewDidUpdateHeight(fullCell(1), false, true);
    EXPECT_EQ(pane->showParticipantsRows, (std::vector<int> { 0 }));
    EXPECT_EQ(pane->showMessageHistoryRows, (std::vector<int> { 1 }));

    // Stale callbacks: a cell in no row, the sizing cell, and a row past the
    // messages once they shrank.
    const std::vector<int> collapsedBefore = pane->showMessagePreviewRows;
    const std::vector<int> participantsBefore = pane->showParticipantsRows;
    MessageTableCellView stray(stores->userStore(), stores->messageStore(), stores->contactStore());
    stray.configure(messages[2], pane.get(), false, false);
    const std::optional<double> bodyBefore = messages[2]->bodyContentHeight;
    for (MessageTableCellView *stale : { &stray, pane->messageCell.get() }) {
        pane->messageTableCellViewCollapseCellClicked(stale);
        pane->messageTableCellViewDidUpdateHeight(stale, true, true);
        pane->messageTableCellViewDidGetMessageContentHeight(stale, 999, false);
    }
    MessagePreviewTableCellView strayRow(stores->contactStore());
    pane->messagePreviewCellClicked(&strayRow);
    table()->scrollRowToVisible(2);
    MessageTableCellView *third = fullCell(2);
    ASSERT_TRUE(third);
    pane->messages.resize(2);
    pane->messageTableCellViewDidGetMessageContentHeight(third, 999, false);
    pane->messageTableCellViewCollapseCellClicked(third);
    pane->messageTableCellViewDidUpdateHeight(third, true, true);
    EXPECT_EQ(messages[2]->bodyContentHeight, bodyBefore);
    EXPECT_EQ(pane->showMessagePreviewRows, collapsedBefore);
    EXPECT_EQ(pane->showParticipantsRows, participantsBefore);
    EXPECT_EQ(pane->showMessageHistoryRows, (std::vector<int> { 1 }));
    pane->messages = messages;
    table()->reloadData();
}

TEST_F(ReadingPaneTest, TheInlineDraftIsTheLastRowAndScrollsIntoViewOnceAdded)
{
    // A draft alone: one row, the inline cell, 480 high.
    EXPECT_FALSE(pane->lastMessageCell());
    pane->draftMessage = readingPaneDraft(QStringLiteral("alone"));
    table()->reloadData();
    ASSERT_EQ(table()->numberOfRows(), 1);
    auto *draftCell = dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 0));
    ASSERT_TRUE(draftCell);
    EXPECT_EQ(draftCell, pane->composeDraftTableCellView);
    EXPECT_EQ(rowHeight(0), int(ThreadDetailViewController::defaultDraftHeight));
    EXPECT_EQ(pane->lastMessageCell(), draftCell);
    ASSERT_TRUE(draftCell->composeDraftView());
    EXPECT_EQ(draftCell->composeDraftView()->draft(), pane->draftMessage);
    EXPECT_EQ(draftCell->composeDraftView()->geometry(), draftCell->rect());
    // Its scroll to the end comes and goes (the row fits in view).
    run(500ms);

    // Messages below the view's end and the draft after them: the draft's row
    // is added only once scrolled to, and each reload without it stays put.
    const Thread thread = readingPaneThread(QStringLiteral("long"), { false, false, false, false, false, false });
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread);
    for (const std::shared_ptr<Message> &message : messages)
        message->bodyContentHeight = 400;
    pane->draftMessage.reset();
    show(thread, messages);
    EXPECT_EQ(pane->lastMessageCell(), nullptr); // the last row is out of view
    QScrollBar *bar = table()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    run(500ms);
    EXPECT_EQ(bar->value(), 0);

    // With the draft appended the table ends with it; scrolling to it adds
    // its row, which scrolls to the end 0.1 s later.
    pane->draftMessage = readingPaneDraft(QStringLiteral("reply"));
    table()->reloadData();
    EXPECT_EQ(table()->numberOfRows(), 7);
    EXPECT_FALSE(table()->isScrollingToEnd());
    bar->setValue(bar->maximum() - 300);
    QCoreApplication::processEvents();
    ASSERT_TRUE(table()->viewAt(0, 6));
    EXPECT_EQ(pane->lastMessageCell(), table()->viewAt(0, 6));
    EXPECT_EQ(pane->lastMessageCell(), pane->composeDraftTableCellView);
    const int before = bar->value();
    run(64ms);
    EXPECT_EQ(bar->value(), before);
    run(100ms);
    EXPECT_TRUE(table()->isScrollingToEnd() || bar->value() == bar->maximum());
    run(400ms);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The draft row keeps its one cell.
    EXPECT_EQ(table()->viewAt(0, 6), draftCell);

    // Without the draft the last message's full cell is the last one.
    pane->draftMessage.reset();
    table()->reloadData();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->lastMessageCell(), fullCell(5));
    run(300ms);
    EXPECT_FALSE(table()->isScrollingToEnd());
}

TEST_F(ReadingPaneTest, TheInlineCellKeepsOneComposeViewAndSavesTheShownDraftOnce)
{
    auto events = std::make_shared<DraftEvents>();
    const Disposable recording = recordDrafts(events);
    QWidget holder;
    holder.resize(600, 480);
    auto *cell = new ComposeDraftTableCellView(*stores, &holder);
    cell->setGeometry(0, 0, 600, 480);
    showActive(&holder);

    const std::shared_ptr<Draft> first = readingPaneDraft(QStringLiteral("first"));
    const std::shared_ptr<Draft> second = readingPaneDraft(QStringLiteral("second"));
    second->body = QStringLiteral("<div>Second <script>alert(1)</script>&amp; more</div>");
    cell->configure(first);
    ComposeDraftView *view = cell->composeDraftView();
    ASSERT_TRUE(view);
    cell->configure(second);
    EXPECT_EQ(cell->composeDraftView(), view);
    EXPECT_EQ(view->draft(), second);
    EXPECT_EQ(view->recipientsView()->subjectTextField()->text(), QStringLiteral("second"));
    EXPECT_EQ(view->recipientsView()->toTokenField()->tokens(), QStringList { QStringLiteral("kira@example.invalid") });
    // The second draft's page, in the one editor of the container.
    ASSERT_TRUE(view->webView());
    EXPECT_EQ(
        view->webViewContainer()->findChildren<MessageWebView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(waitFor([&] {
        const std::optional<QString> &content = view->pageReport().content;
        return content && content->contains(QStringLiteral("Second"))
            && content->contains(QStringLiteral("&amp; more"));
    }));
    // One covering view, also after a resize.
    cell->setGeometry(0, 0, 500, 300);
    EXPECT_EQ(cell->findChildren<ComposeDraftView *>().size(), 1);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 500, 300));

    // Reuse lets the draft go and saves nothing; deleted saves nothing.
    cell->prepareForReuse();
    EXPECT_FALSE(view->draft());
    cell->configure(first);
    cell->clearDraftWithDeleted(true);
    EXPECT_FALSE(view->draft());
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(draftWrites(), 0);
    EXPECT_FALSE(DraftStore::sharedInstance().fetch(first->id));

    // Not deleted: the shown draft is saved, and a second clearing finds no
    // draft to save again.
    cell->configure(second);
    cell->clearDraftWithDeleted(false);
    EXPECT_FALSE(view->draft());
    cell->clearDraftWithDeleted(false);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(events->mutex);
        return events->ids.contains(second->id);
    }));
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(DraftStore::sharedInstance().fetch(second->id));
    EXPECT_LE(draftWrites(), 1);
    std::lock_guard lock(events->mutex);
    EXPECT_FALSE(events->ids.contains(first->id));
}

TEST_F(ReadingPaneTest, AThreadOfFiveHundredMessagesWithAHugeBodyAndEmptyOnesShows)
{
    std::vector<bool> read(500, true);
    read[250] = false;
    const Thread thread = readingPaneThread(QStringLiteral("crowd"), read);
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread);
    // One huge body, one without body or recipients.
    messages[250]->body = QStringLiteral("<p>") + QString(16 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("</p>");
    messages[498]->body.reset();
    messages[498]->to.clear();
    messages[498]->from.clear();
    show(thread, messages);
    EXPECT_EQ(table()->numberOfRows(), 500);
    EXPECT_EQ(pane->showMessagePreviewRows.size(), 498u);
    QScrollBar *bar = table()->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->maximum() / 10)) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(fullCell(499));
    EXPECT_TRUE(collapsedCell(498));
    // The collapsed row without sender or text expands into a full cell.
    click(collapsedCell(498));
    EXPECT_TRUE(fullCell(498));
}

} // namespace
} // namespace orvanta::test
