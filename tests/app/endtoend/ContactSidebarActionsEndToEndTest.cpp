// The contact card's buttons and rows after a demo sign-in by typing, as a
// user reaches them from a thread of Kira Novak's: "Add to Group" and the
// team's Board, her notes opened (her own in HTML, a colleague's the team
// administrator may delete), a file fetched in the reading pane previewed
// with the space bar, a private contact's lock, and "New Message".
#include "EndToEndFixture.h"

#include "contacts/NoteTableCellView.h"
#include "contacts/SegmentStripView.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/MessageWebView.h"
#include "controls/ViewFades.h"
#include "popovers/ContactGroupPopoverViewController.h"

#include "Team/TeamStore.h"

#include "support/widgets/ModalDialogs.h"

#include <QElapsedTimer>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Reads just the tokens the card shows at the moment, in their order, so a result can be compared
// whole against an expected list or searched for one name. The labels are read from the views, not
// from the contact's record, so a change appears here once the card has been refilled.
QStringList groupTokens(RightSideBarViewController *sidebar)
{
    ContactGroupCollectionViewController *groups = sidebar->collectionViewController();
    QStringList tokens;
    for (int i = 0; i < groups->visibleItemCount(); ++i)
        tokens << groups->token(i)->groupLabel()->fullText();
    return tokens;
}

// The web views in the widget given the real time their renderer needs to
// paint: once two looks a moment apart agree.
void letPaint(QWidget *widget)
{
    QImage shown = widget->grab().toImage();
    QElapsedTimer painting;
    painting.start();
    // Counts consecutive looks that match the one before; a differing look sets it back to 0.
    // Matches going equal, different, equal, equal give 1, 0, 1, 2. A still page thus takes about
    // half a second, and one that keeps changing ends the loop after about five seconds without
    // failing the test.
    int agreeing = 0;
    while (agreeing < 2 && painting.elapsed() < 5000) {
        QElapsedTimer moment;
        moment.start();
        // A pause rather than a check: the condition turns true by itself after 250 ms of real
        // time. Grabbing twice without it could compare the same unpainted page with itself.
        waitFor([&] { return moment.elapsed() >= 250; });
        const QImage now = widget->grab().toImage();
        agreeing = now == shown ? agreeing + 1 : 0;
        shown = now;
    }
}

TEST_F(EndToEndTest, TheContactCardsButtonsAndNoteRowsActForTheUser)
{
    BaseViewController *main = nullptr;
    // Fills main by reference. A fatal failure inside a helper returns from the helper alone, so
    // the wrapper is what stops the test before main is used while still null.
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    ASSERT_TRUE(demoContactsSynced());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return TeamStore::sharedInstance().currentTeam().has_value();
    }));
    QWidget *window = delegate.mainWindowController->window();
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    // The divider's position counts from the left, so the sidebar's width is taken off the whole,
    // with one pixel more. With a split 1400 wide and a sidebar of 300 it would stand at 1099.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    SegmentStripView *sections = sidebar->segmentedControlCollectionView();
    TableView *table = sidebar->bottomTableView();
    const QString kira = QStringLiteral("kira.novak@tailspin.invalid");
    const QString maya = QStringLiteral("maya.okafor@northwind.invalid");
    // Looked up afresh at each use, because opening, deleting or reloading moves rows. An
    // identifier that is not listed gives -1, which the waits below use both for "not yet here"
    // and for "gone".
    const auto rowOf
        = [&](const QString &identifier) { return int(sidebar->dataSource()->position(identifier).value_or(-1)); };
    // Row rectangles are in the table's whole content, clicks in its viewport, so the scrolled
    // distance is subtracted: a row starting at 900 with the bar at 700 starts 200 below the
    // viewport's top.
    const auto centreOf
        = [&](int row) { return table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center(); };

    // Kira's card from her thread; "Add to Group" opens the picker.
    ASSERT_NO_FATAL_FAILURE(showResourcesOf(main, kira));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->bio.has_value();
    }));
    // The starting state matters: with Customers alone here, Board appearing later can be put down
    // to the click in the picker.
    EXPECT_EQ(groupTokens(sidebar), QStringList { "Customers" });
    click(sidebar->addToGroupButton());
    run(300ms);
    ASSERT_TRUE(sidebar->popover() && sidebar->popover()->isShown());
    auto *picker = dynamic_cast<ContactGroupPopoverViewController *>(sidebar->popover()->contentViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return picker->tableView()->numberOfRows() >= 4;
    }));
    // Holds the item's index, which is used below as the table's row. It stays -1 if the name is
    // not offered, and the assertion then stops the test before a click on a row that does not
    // exist.
    int board = -1;
    for (int i = 0; i < int(picker->items().size()); ++i) {
        if (picker->items()[size_t(i)].name == QLatin1String("Board"))
            board = i;
    }
    ASSERT_GE(board, 0);
    saveScreenshot(window, QStringLiteral("contact-sidebar-group-picker"));

    // The team's Board: her record for the team, then the group; the card
    // learns of it from the store.
    KitTableView *groups = picker->tableView();
    click(groups->viewport(), groups->rectOfRow(board).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return groupTokens(sidebar).contains(QStringLiteral("Board"));
    })) << groupTokens(sidebar).join(", ").toStdString();
    // Choosing a row closes the picker without a further click, and the group is added to those
    // she had instead of replacing them.
    EXPECT_FALSE(sidebar->popover()->isShown());
    EXPECT_TRUE(groupTokens(sidebar).contains(QStringLiteral("Customers")));

    // Notes: hers, written in HTML, and a colleague's shared with the team.
    click(sections->item(2));
    // The data source can be ahead of the table, so the row counts must agree as well; otherwise a
    // row number taken from the source could point at another row on screen.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return rowOf(QStringLiteral("contactNote-n1")) >= 0 && rowOf(QStringLiteral("contactNote-n7")) >= 0
            && table->numberOfRows() == int(sidebar->count());
    }));
    // Opens a note by clicking its row and returns its cell once the page has been measured, or
    // null if that does not happen in time. Measured means that the web view's container has a
    // height and the row is exactly 40 taller: a container of 120 needs a row of 160.
    const auto open = [&](const QString &identifier) -> NoteTableCellView * {
        const int row = rowOf(identifier);
        // Scrolling comes before the centre is worked out, since that reads the scroll bar's value
        // at the time of the click.
        table->scrollRowToVisible(row);
        run(100ms);
        click(table->viewport(), centreOf(row));
        NoteTableCellView *opened = nullptr;
        const bool measured = waitFor([&] {
            run(50ms);
            // Both the row and its view are fetched again on each round, as a reload during the
            // wait may have put another cell in place.
            opened = dynamic_cast<NoteTableCellView *>(table->viewAt(0, rowOf(identifier)));
            return opened && opened->webView() && opened->webViewContainerHeightConstraint()->constant() > 0
                && table->rectOfRow(rowOf(identifier)).height()
                == int(opened->webViewContainerHeightConstraint()->constant()) + 40;
        });
        return measured ? opened : nullptr;
    };
    NoteTableCellView *own = open(QStringLiteral("contactNote-n1"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->nameLabel()->fullText(), "You added a private note");
    EXPECT_TRUE(own->deleteButton()->isVisible());
    // Finding a b element in the loaded page shows that the note's HTML was rendered as markup and
    // not as plain text.
    EXPECT_EQ(pageValue(own->webView(), QStringLiteral("document.querySelector('b').textContent")).toString(), "calls");
    EXPECT_TRUE(pageValue(own->webView(), QStringLiteral("document.querySelector('a').href"))
                    .toString()
                    .endsWith(QStringLiteral("/service/demo/pages/harbour-walk")));
    NoteTableCellView *colleague = open(QStringLiteral("contactNote-n7"));
    ASSERT_TRUE(colleague);
    EXPECT_EQ(colleague->nameLabel()->fullText(), "Iris Marlow");
    EXPECT_TRUE(colleague->deleteButton()->isVisible()) << "the user administers the team";
    EXPECT_TRUE(colleague->webView()->isVisible());
    // Opening the second note leaves the first one open.
    EXPECT_TRUE(own->webView()->isVisible());
    run(500ms);
    letPaint(window);
    saveScreenshot(window, QStringLiteral("contact-sidebar-note-expanded"));

    // The colleague's note deleted, after Ok: the list drops it.
    clickInNextModal(QStringLiteral("Ok"));
    // The answer to the dialog is arranged before this click, because the click is what brings the
    // dialog up.
    click(colleague->deleteButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return rowOf(QStringLiteral("contactNote-n7")) < 0;
    }));
    EXPECT_GE(rowOf(QStringLiteral("contactNote-n1")), 0);

    // Files: a picture of hers fetched in the reading pane, its row
    // selected, Space.
    click(sections->item(4));
    std::optional<Attachment> picture;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        if (sidebar->count() == 0 || table->numberOfRows() != int(sidebar->count()))
            return false;
        // Takes the first PNG that belongs to a thread, since the thread is needed to reach the
        // file in the reading pane. The attachment is copied because the item it is read from ends
        // with the round.
        for (int row = 0; row < int(sidebar->count()) && !picture; ++row) {
            const ResourceDataSourceItem item = sidebar->lookup(row);
            const Attachment *file = item.attachmentValue();
            if (file && file->name.endsWith(QLatin1String(".png")) && file->threadId)
                picture = *file;
        }
        return picture.has_value();
    }));
    const Attachment listed = *picture;
    ASSERT_TRUE(listed.threadId);
    // Removes a copy saved earlier, so that the file found after the click below must come from
    // this download. Having nothing to remove is fine.
    QFile::remove(listed.expectedFilePath());
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, *listed.threadId));
    ThreadDetailViewController *pane = main->threadDetailViewController();
    AttachmentCollectionViewItem *tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // Rows without a message cell, and cells without attachments, are passed over by the null
        // checks. The tile is matched by attachment id, as file names may repeat, and the search
        // is repeated until the thread's messages are laid out.
        for (int row = 0; row < pane->tableView()->numberOfRows() && !tile; ++row) {
            auto *cell = dynamic_cast<MessageTableCellView *>(pane->tableView()->viewAt(0, row));
            AttachmentCollectionView *strip = cell ? cell->attachmentCollectionView() : nullptr;
            for (int i = 0; strip && strip->itemAt(i) && !tile; ++i) {
                auto *item = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(i));
                if (item && item->attachment() && item->attachment()->id == listed.id)
                    tile = item;
            }
        }
        return tile != nullptr;
    }));
    click(tile->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return listed.saved();
    })) << listed.expectedFilePath().toStdString();
    // Opening the thread could have changed the person on the card; the row looked up next means
    // something only while the list is still Kira's.
    ASSERT_EQ(sidebar->contact()->email, kira);
    const int fileRow = rowOf(ResourceDataSourceItem::attachment(listed).identifier());
    ASSERT_GE(fileRow, 0);
    click(table->viewport(), centreOf(fileRow));
    run(500ms);
    ASSERT_EQ(table->selectedRow(), fileRow);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Space);
    run(300ms);
    kit::PreviewPanel *preview = kit::PreviewPanel::shared();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->controller(), sidebar);
    EXPECT_EQ(preview->currentItem(), QUrl::fromLocalFile(listed.expectedFilePath()));
    EXPECT_EQ(preview->content(), kit::PreviewPanel::Content::image);
    saveScreenshot(preview, QStringLiteral("contact-sidebar-file-preview"));
    // The panel is one shared instance, so it is closed before the next steps use the window.
    preview->close();
    run(100ms);

    // Maya, private to the user: her lock shares her with the team.
    const int mayaRow
        = listedThreadRow(main, [&](const Thread &thread) { return extractEmailString(thread.from()) == maya; });
    ASSERT_GE(mayaRow, 0);
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(main, mayaRow));
    // The address is compared because Kira's card, which already has a biography, would otherwise
    // satisfy the wait at once.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // Her enrichment in, which refills the card.
        return sidebar->contact() && sidebar->contact()->email == maya && sidebar->contact()->bio.has_value()
            && sidebar->shareButton()->isVisible();
    }));
    run(500ms);
    click(sidebar->shareButton());
    // A poll may land during the fade or after it, so either state counts as shared; the check
    // after the pause then requires the button to be gone.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return isFadingOut(sidebar->shareButton()) || !sidebar->shareButton()->isVisible();
    })) << "shared";
    run(500ms);
    EXPECT_FALSE(sidebar->shareButton()->isVisible());

    // "New Message": a composer addressed to her.
    click(sidebar->newMessageButton());
    ComposeDraftView *composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(composer->draft());
    EXPECT_EQ(composer->draft()->to, QStringList { "Maya Okafor <maya.okafor@northwind.invalid>" });
    run(500ms);
    saveScreenshot(window, QStringLiteral("contact-sidebar-new-message"));
}

} // namespace
} // namespace orvanta::test
