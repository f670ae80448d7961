// The inline composer in a reading pane 600 high: it grows with its body and
// its files up to the pane's height and then scrolls its body, and its
// toolbar stays inside the pane with any number of attachment tiles, Send
// pressed where it shows sending the reply.
#include "compose/ComposeDraftView.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"
#include "reading/ComposeDraftTableCellView.h"

#include "Drafts/DraftStoreAction.h"
#include "Mail/Records/Attachment.h"

#include "app/reading/ReadingPaneRoad.h"
#include "support/widgets/UserInput.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using DraftEvent = DraftStore::StoreAction;

class InlineComposerReachTest : public ReadingPaneRoadTest {
protected:
    void SetUp() override
    {
        ReadingPaneRoadTest::SetUp();
        makePane(QSize(700, 600));
    }

    // A reply in the pane's last row, as its reply button makes it, then
    // shown again with this body and that many files of the user's.
    // With a long last message, its body is measured while the reply comes.
    ComposeDraftView *replyWith(const QString &body, int files, bool longLastMessage = false)
    {
        // A thread of its own: what an earlier case sent is not among its rows.
        const Thread thread = roadThread(QStringLiteral("reach-%1").arg(++m_threads), { true, false });
        EXPECT_NE(Cache::sharedInstance().write(thread), Cache::SaveResult::failed);
        QList<Message> rows;
        const QString last = longLastMessage ? linesOfBody(300) : QStringLiteral("<p>Body 1</p>");
        for (const std::shared_ptr<Message> &message :
            storedMessages(thread, { QStringLiteral("<p>Body 0</p>"), last }))
            rows.append(*message);
        pane->showMessages(rows, thread);
        run(100ms);
        if (!fullCell(1))
            return nullptr;
        fullCell(1)->replyButton()->click();
        if (!waitFor([&] {
                run(50ms);
                return composer() && composer()->pageReport().content;
            }))
            return nullptr;
        const std::shared_ptr<Draft> draft = pane->draftMessage;
        draft->body = body;
        draft->attachments.clear();
        for (int i = 0; i < files; ++i) {
            auto file = std::make_shared<Attachment>();
            file->id = QStringLiteral("file-%1").arg(i);
            file->name = QStringLiteral("plan-%1.pdf").arg(i);
            file->draftId = draft->id;
            draft->attachments.append(file);
        }
        pane->composeDraftTableCellView->configure(draft);
        const bool shown = waitFor([&] {
            run(50ms);
            return composer()->pageReport().content && composer()->pageReport().bodyHeight > 0
                && composer()->attachmentCollectionView()->content().size() == files;
        });
        // The row's new height and the scroll to its end.
        run(600ms);
        return shown ? composer() : nullptr;
    }
    ComposeDraftView *composer()
    {
        ComposeDraftTableCellView *cell = pane->composeDraftTableCellView;
        return cell ? cell->composeDraftView() : nullptr;
    }
    // A widget's rectangle in the pane's coordinates.
    QRect inPane(const QWidget *widget) const { return QRect(widget->mapTo(pane->view(), QPoint()), widget->size()); }
    int draftRowHeight() { return rowHeight(table()->numberOfRows() - 1); }

    int m_threads = 0;

    // How far the editor's document scrolls down.
    static int scrolledBody(QWebEngineView *view)
    {
        auto top = std::make_shared<std::optional<int>>();
        view->page()->runJavaScript(
            QStringLiteral("(function(){var s=document.scrollingElement;s.scrollTop=100000;return s.scrollTop;})()"),
            QWebEngineScript::ApplicationWorld, [top](const QVariant &value) { *top = value.toInt(); });
        waitFor([&] { return top->has_value(); });
        return top->value_or(-1);
    }

    static QString linesOfBody(int lines)
    {
        QString body;
        for (int i = 0; i < lines; ++i)
            body += QStringLiteral("<div>Line %1 of the plans</div>").arg(i + 1);
        return body;
    }
};

TEST_F(InlineComposerReachTest, SendStaysInsideThePaneWithAnyCountOfFilesAndSends)
{
    const struct {
        const char *name;
        int files;
        bool longLastMessage;
    } cases[] = {
        { "one file", 1, false },
        { "twenty files", 20, false },
        { "two hundred files", 200, false },
        { "twenty files under a long message", 20, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComposeDraftView *view = replyWith(linesOfBody(300), c.files, c.longLastMessage);
        ASSERT_TRUE(view);
        const QString draftId = view->draft()->id;
        Button *send = view->sendButton();
        const QRect pane = this->pane->view()->rect();
        const QRect shown = inPane(table()->viewport());
        const QRect button = inPane(send);
        EXPECT_TRUE(pane.contains(button));
        EXPECT_TRUE(shown.contains(button));
        EXPECT_LE(draftRowHeight(), shown.height());
        // Nothing above it in the way: a press there reaches it.
        EXPECT_EQ(this->pane->view()->childAt(button.center()), send);

        // The strip keeps a bounded height and scrolls to its last tiles.
        auto *strip = qobject_cast<QScrollArea *>(view->attachmentCollectionView()->parentWidget()->parentWidget());
        EXPECT_TRUE(strip);
        if (strip) {
            EXPECT_LE(strip->height(), 3 * int(AttachmentCollectionViewItem::CellHeight) + 20);
            EXPECT_EQ(strip->verticalScrollBar()->maximum() > 0, c.files > 3);
        }

        // The body scrolls inside the editor.
        EXPECT_GT(view->pageReport().bodyHeight, view->webView()->height());
        EXPECT_GT(scrolledBody(view->webView()), 0);

        auto sent = std::make_shared<std::atomic<int>>(0);
        Disposable recorded = DraftStore::sharedInstance().subscribe([sent, draftId](const DraftEvent &event) {
            const DraftStoreAction *action = event.action();
            if (action && action->kind() == DraftStoreAction::Case::sent && action->draft()
                && action->draft()->id == draftId)
                ++*sent;
        });
        click(send);
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return *sent == 1 && !this->pane->draftMessage;
        }));
        run(2000ms);
    }
}

TEST_F(InlineComposerReachTest, TheRowGrowsWithTheBodyAndFilesUpToThePanesHeight)
{
    const struct {
        const char *name;
        int lines;
        int files;
        bool atPane;
    } cases[] = {
        { "a short body", 2, 0, false },
        { "a short body with files", 2, 8, false },
        { "a long body", 300, 0, true },
        { "a long body with files", 300, 20, true },
    };
    int shortRow = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComposeDraftView *view = replyWith(linesOfBody(c.lines), c.files);
        ASSERT_TRUE(view);
        const int shown = table()->viewport()->height();
        if (c.atPane) {
            EXPECT_EQ(draftRowHeight(), shown);
        } else {
            EXPECT_LT(draftRowHeight(), shown);
            // The files make it taller.
            if (c.files)
                EXPECT_GT(draftRowHeight(), shortRow);
            else
                shortRow = draftRowHeight();
        }
        // The composer covers its row, the toolbar at its bottom in view.
        EXPECT_EQ(view->height(), draftRowHeight());
        EXPECT_TRUE(inPane(table()->viewport()).contains(inPane(view->sendButton())));
        pane->draftMessage.reset();
        pane->clearInlineDraft(true);
        table()->reloadData();
        run(100ms);
    }
}

TEST_F(InlineComposerReachTest, TypingInATallPaneGrowsTheRowWithTheBody)
{
    // A pane with room below the reply: each typed line makes the row
    // taller, as far as the pane, and the body does not scroll before that.
    makePane(QSize(700, 1000));
    ComposeDraftView *view = replyWith(QStringLiteral("<div>Start</div>"), 0);
    ASSERT_TRUE(view);
    const int shown = table()->viewport()->height();
    const int before = draftRowHeight();
    ASSERT_LT(before, shown);
    view->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        const auto &state = view->webView()->lastState();
        return state && state->focused;
    }));
    int grown = before;
    for (int line = 0; line < 30 && grown < shown; ++line) {
        const int size = view->pageReport().content->size();
        pressKey(view->webView()->focusProxy(), Key::return_);
        type(view->webView()->focusProxy(), QStringLiteral("Line %1").arg(line));
        ASSERT_TRUE(waitFor([&] {
            run(20ms);
            return view->pageReport().content->size() > size;
        }));
        run(100ms);
        const int row = draftRowHeight();
        EXPECT_GE(row, grown) << "line " << line;
        grown = row;
        if (row < shown) {
            // Not at the pane's height yet: the whole body shows.
            EXPECT_LE(view->pageReport().bodyHeight, view->webView()->height() + 1) << "line " << line;
        }
    }
    EXPECT_GT(grown, before + 200);
    EXPECT_EQ(view->height(), draftRowHeight());
    EXPECT_TRUE(inPane(table()->viewport()).contains(inPane(view->sendButton())));
}

} // namespace
} // namespace orvanta::test
