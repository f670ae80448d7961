// The space bar over the contact sidebar's resource table: the shared
// preview panel on the selected file of the person, in the sections that
// list files, the keys the other sections leave to the table, and the
// panel's control ending with the panel or the sidebar. Real files in the
// program's folders, the person's threads on the store file.
#include "ContactCardFixture.h"

#include "Mail/Records/Attachment.h"
#include "contacts/RSBSegmentedControlCollectionViewItem.h"
#include "contacts/SegmentStripView.h"
#include "controls/TableView.h"
#include "kit/PreviewPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace orvanta::test {
namespace {

const QString fileSender = QStringLiteral("Kira Novak <kira.novak@tailspin.invalid>");

// A thread from her with one file.
Thread threadWithOneFile(const QString &id, const QString &fileName)
{
    const QString when = QStringLiteral("2026-11-30T10:00:00.000Z");
    const QJsonArray files { QJsonObject { { "id", id + "-f" }, { "filename", fileName }, { "mime", "text/plain" },
        { "length", 12 }, { "updated", when } } };
    return Thread(QJsonObject { { "id", id }, { "account", "google" }, { "box", "inbox" }, { "status", "resolved" },
        { "internal", when }, { "sort", when }, { "subject", "Plans" },
        { "messages",
            QJsonArray { QJsonObject { { "id", id + "-m" }, { "from", fileSender }, { "to", QJsonArray { danaGmail } },
                { "internal", when }, { "subject", "Plans" }, { "attachments", files } } } } });
}

class SidebarPreviewTest : public ContactCardFixture {
protected:
    void SetUp() override
    {
        ContactCardFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(storeQuietly(threadWithOneFile("t-file", "plans.txt")));
    }
    void TearDown() override
    {
        if (kit::PreviewPanel::sharedPreviewPanelExists())
            kit::PreviewPanel::shared()->close();
        ContactCardFixture::TearDown();
    }
    TableView *table() { return sidebar->bottomTableView(); }
    static kit::PreviewPanel *panel() { return kit::PreviewPanel::shared(); }
    static bool panelShown() { return kit::PreviewPanel::sharedPreviewPanelExists() && panel()->isVisible(); }

    // Kira on the card, her list in the section's mode, with a row of the
    // kind when one is named (threads come after the rest).
    void showSection(int segment, std::optional<ResourceDataSourceItem::Case> holding = std::nullopt)
    {
        if (!sidebar->contact() || sidebar->contact()->email != kiraEmail) {
            ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
        }
        click(sidebar->segmentedControlCollectionView()->item(segment));
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return sidebar->count() > 0 && table()->numberOfRows() == sidebar->count()
                && (!holding || rowOf(*holding) >= 0);
        }));
    }
    int rowOf(ResourceDataSourceItem::Case kind)
    {
        for (int row = 0; row < int(sidebar->count()); ++row) {
            if (sidebar->lookup(row).kind() == kind)
                return row;
        }
        return -1;
    }
    // A key sent as the window sends it; whether the sidebar took it.
    bool key(QEvent::Type type, int code, bool autoRepeat = false)
    {
        QKeyEvent event(
            type, code, Qt::NoModifier, code == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QCoreApplication::sendEvent(table(), &event);
        run(16ms);
        return event.isAccepted();
    }
    void pressSpace()
    {
        key(QEvent::KeyPress, Qt::Key_Space);
        key(QEvent::KeyRelease, Qt::Key_Space);
    }
    Attachment fileOfRow(int row) { return *sidebar->lookup(row).attachmentValue(); }
};

TEST_F(SidebarPreviewTest, SpaceOnAFileShowsItAndANonFileShowsNoPreview)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showSection(4, ResourceDataSourceItem::Case::attachment));
    const int fileRow = rowOf(ResourceDataSourceItem::Case::attachment);
    table()->selectRowIndexes({ fileRow }, false);
    const QString path = fileOfRow(fileRow).expectedFilePath();
    ASSERT_FALSE(path.isEmpty());

    struct Row {
        const char *name;
        // What lies at the file's path.
        enum { nothing, file, folder, link } laid;
        kit::PreviewPanel::Content shown;
    };
    const std::vector<Row> rows {
        { "not fetched", Row::nothing, kit::PreviewPanel::Content::noPreview },
        { "fetched", Row::file, kit::PreviewPanel::Content::text },
        { "a folder at its path", Row::folder, kit::PreviewPanel::Content::noPreview },
        { "a link at its path", Row::link, kit::PreviewPanel::Content::noPreview },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (row.laid == Row::file) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Harbour plan");
        } else if (row.laid == Row::folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (row.laid == Row::link) {
            const QString elsewhere = QFileInfo(path).absolutePath() + QStringLiteral("/../elsewhere.txt");
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.write("not hers");
            target.close();
            ASSERT_TRUE(QFile::link(elsewhere, path));
        }
        pressSpace();
        ASSERT_TRUE(panelShown());
        EXPECT_EQ(panel()->controller(), sidebar.get());
        EXPECT_EQ(panel()->dataSource(), sidebar.get());
        EXPECT_EQ(panel()->currentItem(), QUrl::fromLocalFile(path));
        EXPECT_EQ(panel()->content(), row.shown);
        if (row.shown == kit::PreviewPanel::Content::text) {
            EXPECT_EQ(panel()->textView()->toPlainText(), "Harbour plan");
        }
        panel()->close();
        run(16ms);
        EXPECT_FALSE(panel()->controller()) << "closing ends the control";
        EXPECT_FALSE(panel()->dataSource());
    }
}

TEST_F(SidebarPreviewTest, TheSpaceBarFollowsTheSectionTheSelectionAndTheRow)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    struct Row {
        const char *name;
        int segment;
        // The row kind selected; none for no selection.
        std::optional<ResourceDataSourceItem::Case> selected;
        int keyCode;
        bool taken;
        bool opens;
    };
    using Case = ResourceDataSourceItem::Case;
    const std::vector<Row> rows {
        { "All, a thread: the panel without an item", 0, Case::thread, Qt::Key_Space, true, true },
        { "Files, nothing selected", 4, std::nullopt, Qt::Key_Space, true, false },
        { "Files, another key", 4, Case::attachment, Qt::Key_A, true, false },
        { "Messages: the table's", 1, Case::thread, Qt::Key_Space, false, false },
        { "Files, a file", 4, Case::attachment, Qt::Key_Space, true, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(showSection(row.segment, row.selected));
        table()->deselectAll();
        if (row.selected) {
            const int selected = rowOf(*row.selected);
            ASSERT_GE(selected, 0);
            table()->selectRowIndexes({ selected }, false);
        }
        EXPECT_EQ(key(QEvent::KeyRelease, row.keyCode), row.taken)
            << "a key passed on is the table's, which ignores it";
        EXPECT_EQ(panelShown(), row.opens);
        if (row.opens && row.selected != Case::attachment) {
            EXPECT_TRUE(panel()->currentItem().isEmpty());
            EXPECT_EQ(panel()->content(), kit::PreviewPanel::Content::noPreview);
        }
        if (panelShown())
            panel()->close();
        run(16ms);
    }

    // A repeated release, while the key is held, opens nothing.
    ASSERT_NO_FATAL_FAILURE(showSection(4, ResourceDataSourceItem::Case::attachment));
    table()->selectRowIndexes({ rowOf(Case::attachment) }, false);
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Space, true));
    EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_Space, true));
    EXPECT_FALSE(panelShown());
}

TEST_F(SidebarPreviewTest, AnEmptyListOpensNothingAndThePanelsItemFollowsTheListItAsksOf)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    // Nobody on the card: an empty list.
    sidebar->configureEmptyWithNoContactSelected(true);
    sidebar->dataSource()->configure(
        Contact::withEmail(QStringLiteral("nobody@tailspin.invalid")), ResourceDataSourceMode::attachments);
    run(100ms);
    ASSERT_EQ(sidebar->count(), 0);
    EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_Space));
    EXPECT_FALSE(panelShown());

    ASSERT_NO_FATAL_FAILURE(showSection(4, ResourceDataSourceItem::Case::attachment));
    const int fileRow = rowOf(ResourceDataSourceItem::Case::attachment);
    table()->selectRowIndexes({ fileRow }, false);
    pressSpace();
    ASSERT_TRUE(panelShown());
    EXPECT_FALSE(sidebar->previewItemAt(panel(), 0).isEmpty());
    EXPECT_TRUE(sidebar->previewItemAt(panel(), 1).isEmpty()) << "one item";
    // The item follows the list as it is when the panel asks.
    click(sidebar->segmentedControlCollectionView()->item(2));
    run(100ms);
    EXPECT_TRUE(sidebar->previewItemAt(panel(), 0).isEmpty()) << "Notes lists no file";
}

TEST_F(SidebarPreviewTest, ASidebarGoneWhileInControlLeavesThePanelNeitherControllerNorDataSource)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showSection(4, ResourceDataSourceItem::Case::attachment));
    table()->selectRowIndexes({ rowOf(ResourceDataSourceItem::Case::attachment) }, false);
    pressSpace();
    ASSERT_TRUE(panelShown());
    ASSERT_EQ(panel()->controller(), sidebar.get());
    sidebar.reset();
    EXPECT_FALSE(panel()->controller());
    EXPECT_FALSE(panel()->dataSource());
    panel()->reloadData();
    EXPECT_EQ(panel()->content(), kit::PreviewPanel::Content::noPreview);
}

} // namespace
} // namespace orvanta::test
