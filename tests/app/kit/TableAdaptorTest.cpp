// The kit table's batches, registered cells and drags, and the generic adaptor
// that replays a list model's reports on it, over real tables offscreen and a
// real list model.
#include "kit/KitTableView.h"
#include "kit/TableViewDataSourceDelegate.h"
#include "kit/ViewAlpha.h"

#include "Base/Lists/DataSource.h"

#include "support/LogCapture.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <random>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Checks that a table's rows, fades and drag data follow the calls made on it. The fixture tests
// change a list first and report positions second, because the adaptor reads counts and texts from
// the list while it replays a report. Time moves only when a test advances the clock, so a fade
// can be finished or caught half way. The drag tests swap the platform's drag loop for a callback,
// which reads the drag's data or sends drop events to another table while the drag still counts as
// running.
struct Row {
    QString id;
    int order = 0;
    QString text;
    QString identifier() const { return id; }
    friend bool operator<(const Row &a, const Row &b) { return a.order < b.order; }
    // Equality looks at order alone, as the ordering does, so two rows with the same order and
    // different texts compare equal. The random run derives the id from the order, which keeps the
    // two in step.
    friend bool operator==(const Row &a, const Row &b) { return a.order == b.order; }
};

// The adaptor over a vector of texts standing for the owner's list, showing
// each row's text in a label per column (column 1 reads "second").
class LabelAdaptor final : public TableViewDataSourceDelegate<Row> {
public:
    // The list is borrowed and must outlive the adaptor. The count lambda captures the pointer,
    // not a size, so a later change of the list shows the next time the count is asked.
    LabelAdaptor(KitTableView *table, const QStringList *list)
        : TableViewDataSourceDelegate(table, [list] { return qint64(list->size()); })
        , m_list(list)
    {
    }
    // Takes a waiting label before building one. The cast holds because the "label" identifier is
    // put on QLabel objects only.
    QWidget *viewFor(KitTableView *table, int column, int row) override
    {
        // Counts requests for a view, reused labels included, not labels constructed.
        ++made[column];
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        // A row past the end of the list gets an empty text, since at() must not be called with an
        // index out of range.
        label->setText(row < m_list->size() ? (column == 0 ? m_list->at(row) : QStringLiteral("second")) : QString());
        return label;
    }
    // At 10 a row, at most 40 rows fit the fixture's 400 high table. shown() needs its rows in
    // view, so longer lists would need another height.
    std::optional<double> heightOfRow(KitTableView *, int) override { return 10; }
    std::map<int, int> made;

private:
    const QStringList *m_list;
};

// What the table shows: the text of column 0 of each row (all rows are in
// view).
QStringList shown(const KitTableView &table)
{
    QStringList texts;
    for (int row = 0; row < table.numberOfRows(); ++row) {
        auto *label = qobject_cast<QLabel *>(table.viewAt(0, row));
        // A missing label gets a text of its own, so it can't pass for an empty label and the
        // result still has one entry per row.
        texts << (label ? label->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// Member order matters: the adaptor is given the addresses of the table and the list, so it is
// declared after them and destroyed before them.
class TableAdaptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.resize(200, 400);
        showActive(&table);
    }
    void settle()
    {
        // Twenty steps of 16 ms move the clock by 320 ms. A longer animation would still be
        // running afterwards and fail the checks that nothing animates. Events run before each
        // step and once after the last, so work queued by a step is done too.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    VirtualClock &clock = VirtualClock::install();
    KitTableView table;
    QStringList list { "a", "b", "c", "d", "e" };
    std::shared_ptr<LabelAdaptor> adaptor = std::make_shared<LabelAdaptor>(&table, &list);
};

// Each report as a list model makes it, after its change: the rows shown
// follow, and a removal of every row takes the clear animation.
TEST_F(TableAdaptorTest, ReportsReplayAsBatches)
{
    enum Kind { inserted, updated, removed };
    struct Case {
        const char *name;
        QStringList after;
        Kind kind;
        // Insertions and updates give positions in the new list, removals in the old one.
        // Inserting { 1, 4 } puts x and y at those places of a x b c y d e, while removing { 0, 2,
        // 4 } from a b c d e leaves b d. A repeated position counts once.
        std::vector<qint64> positions;
        bool removeAnimation; // else the clear one, for removals
    };
    const Case cases[] = {
        { "insert at the top", { "x", "a", "b", "c", "d", "e" }, inserted, { 0 }, false },
        { "insert apart", { "a", "x", "b", "c", "y", "d", "e" }, inserted, { 1, 4 }, false },
        { "insert repeated and unsorted", { "a", "x", "y", "b", "c", "d", "e" }, inserted, { 2, 1, 2 }, false },
        { "insert at the end", { "a", "b", "c", "d", "e", "x", "y" }, inserted, { 5, 6 }, false },
        { "update some", { "a", "B", "c", "D", "e" }, updated, { 3, 1 }, false },
        { "empty update", { "a", "b", "c", "d", "e" }, updated, {}, false },
        { "remove contiguous", { "a", "d", "e" }, removed, { 1, 2 }, true },
        { "remove apart", { "b", "d" }, removed, { 0, 2, 4 }, true },
        { "remove repeated", { "a", "b", "d", "e" }, removed, { 2, 2 }, true },
        { "remove all", {}, removed, { 0, 1, 2, 3, 4 }, false },
    };
    // The clear animation draws nothing, the other fades: which one ran shows.
    adaptor->setClearAnimation(TableAnimation::none);
    adaptor->setRemoveAnimation(TableAnimation::effectFade);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list = { "a", "b", "c", "d", "e" };
        // Each case starts again from five settled rows, so an animation left by the case before
        // can't be taken for its own.
        table.reloadData();
        settle();
        list = c.after;
        if (c.kind == inserted)
            adaptor->dataSourceWithInserted(c.positions);
        else if (c.kind == updated)
            adaptor->dataSourceWithUpdated(c.positions);
        else
            adaptor->dataSourceWithRemoved(c.positions);
        // Checked before time moves: the new rows must show at once, not when the animation ends.
        EXPECT_EQ(shown(table), c.after);
        // Right after a removal, a running animation means the fade was chosen and none means the
        // clear one was. "remove contiguous" keeps three rows and must animate; "remove all" must
        // not.
        if (c.kind == removed) {
            EXPECT_EQ(table.isAnimatingUpdates(), c.removeAnimation);
        }
        settle();
        EXPECT_FALSE(table.isAnimatingUpdates());
    }
    // An empty removal on an empty table takes the clear animation too.
    adaptor->setClearAnimation(TableAnimation::effectFade);
    // Relies on the last case having emptied both list and table; a case added after it that
    // leaves rows would break this step.
    adaptor->dataSourceWithRemoved({});
    EXPECT_EQ(table.numberOfRows(), 0);
}

// A batch that comes while the last one's rows still fade in: every row ends
// opaque, those of the batch cut short too.
TEST_F(TableAdaptorTest, RowsOfABatchCutShortEndOpaque)
{
    adaptor->setInsertAnimation(TableAnimation::effectFade);
    table.reloadData();
    settle();
    list = { "x", "a", "b", "c", "d", "e" };
    adaptor->dataSourceWithInserted({ 0 });
    // Events, 50 ms and events again leave the fade of x under way.
    QCoreApplication::processEvents();
    clock.advance(50ms);
    QCoreApplication::processEvents();
    // Without this the test could pass with no batch cut short, for instance if the fade had
    // already ended.
    ASSERT_LT(kit::alpha(table.rowViewAt(0)), 1.0);
    list = { "x", "y", "a", "b", "c", "d", "e" };
    // Inserts y at 1 while x, at 0, is still partly transparent. The loop below then covers both
    // the interrupted row and the new one.
    adaptor->dataSourceWithInserted({ 1 });
    settle();
    EXPECT_FALSE(table.isAnimatingUpdates());
    for (int row = 0; row < table.numberOfRows(); ++row)
        EXPECT_EQ(kit::alpha(table.rowViewAt(row)), 1.0) << row;
}

// Feeds in positions that match no row, and expects the table to show the list after each report
// with a single logged message for the two.
TEST_F(TableAdaptorTest, PositionsNoTableHasEndInOneLoggedReload)
{
    table.reloadData();
    ExpectLog warning(QString(), QStringLiteral("reloading all rows"));
    // The list grew by two but reports one position outside the table.
    list = { "a", "b", "c", "d", "e", "f", "g" };
    // Position 5 is the only usable one: five rows and one more make six, but the list has seven,
    // so the report can't be replayed as it stands.
    adaptor->dataSourceWithInserted({ 5, 99 });
    EXPECT_EQ(shown(table), list);
    list = { "a" };
    // Leaving out -1 and the second 4, the positions are 1 to 6. Taking those from seven rows
    // leaves the one row the list has, so the counts agree and no second message is expected.
    adaptor->dataSourceWithRemoved({ -1, 4, 4, 2, 3, 1, 5, 6 });
    EXPECT_EQ(shown(table), list);
    EXPECT_EQ(warning.matched(), 1);
}

TEST_F(TableAdaptorTest, UpdatesReloadColumnZeroOnly)
{
    KitTableView wide;
    wide.addColumn(QStringLiteral("first"), 100);
    wide.addColumn(QStringLiteral("second"), 100);
    wide.resize(200, 200);
    LabelAdaptor two(&wide, &list);
    wide.reloadData();
    showActive(&wide);
    // A copy taken once the table is built and shown, so that the checks measure only what the
    // update adds. Reading it with at() throws if a column was never asked for, so both columns
    // must have been built.
    const std::map<int, int> before = two.made;
    list[1] = QStringLiteral("B");
    two.dataSourceWithUpdated({ 1 });
    // One changed row costs one request in column 0 and none in column 1.
    EXPECT_EQ(two.made[0], before.at(0) + 1);
    EXPECT_EQ(two.made[1], before.at(1));
    EXPECT_EQ(qobject_cast<QLabel *>(wide.viewAt(0, 1))->text(), QStringLiteral("B"));
}

TEST_F(TableAdaptorTest, AReplacedTableLeavesTheOldOnePointingBackUntilTheAdaptorGoes)
{
    KitTableView other;
    // Redirects the reports only. The new table isn't given the adaptor as delegate or data
    // source, and the old table keeps both pointers.
    adaptor->setTableView(&other);
    EXPECT_EQ(table.delegate(), adaptor.get());
    EXPECT_EQ(table.dataSource(), adaptor.get());
    EXPECT_EQ(other.delegate(), nullptr);
    EXPECT_EQ(other.dataSource(), nullptr);
    // Reports go to the new table.
    other.setDataSource(adaptor.get());
    other.reloadData();
    list << QStringLiteral("f");
    adaptor->dataSourceWithInserted({ 5 });
    EXPECT_EQ(other.numberOfRows(), 6);
    // This table was never reloaded here, so it still counts no rows; the report went to the other
    // one. The reload below gets six because its data source is still the adaptor.
    EXPECT_EQ(table.numberOfRows(), 0);
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 6);

    // Drops the only owner. The adaptor's end must clear the pointers in both tables, the one it
    // was moved away from included, or they would dangle.
    adaptor.reset();
    EXPECT_EQ(table.delegate(), nullptr);
    EXPECT_EQ(table.dataSource(), nullptr);
    EXPECT_EQ(other.dataSource(), nullptr);
}

TEST_F(TableAdaptorTest, TheCountIsAskedEveryTime)
{
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 5);
    list.removeLast();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 4);
    // The count returned is the number of times it was asked. Two reloads ending at 2 rows show
    // that each asked once and that numberOfRows() didn't ask again; two questions per reload
    // would give 4.
    int asked = 0;
    adaptor->setCount([&asked] { return qint64(++asked); });
    table.reloadData();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 2);
}

// A real list model and its reports, in a seeded random run: after every
// change the table shows exactly the list.
TEST_F(TableAdaptorTest, ARandomRunOverAListModelShowsTheListAfterEveryReport)
{
    // The owner's side: its texts follow the list before the table asks.
    struct Mirror final : DataSourceDelegate {
        // Must run before the report is passed on: the adaptor takes its texts from the mirrored
        // list, which would otherwise still hold the state before the change.
        std::function<void()> refresh;
        std::shared_ptr<LabelAdaptor> target;
        int reports = 0;
        void dataSourceWithInserted(const std::vector<qint64> &p) override
        {
            refresh();
            target->dataSourceWithInserted(p);
            ++reports;
        }
        void dataSourceWithUpdated(const std::vector<qint64> &p) override
        {
            refresh();
            target->dataSourceWithUpdated(p);
            ++reports;
        }
        void dataSourceWithRemoved(const std::vector<qint64> &p) override
        {
            refresh();
            target->dataSourceWithRemoved(p);
            ++reports;
        }
    };
    // The list's changes are its own; a test list opens them.
    struct List final : DataSource<Row, int> {
        // The model holds its delegate weakly, so the test has to keep the mirror alive for as
        // long as it wants reports.
        explicit List(std::weak_ptr<DataSourceDelegate> delegate)
            : DataSource(0, std::move(delegate))
        {
        }
        using DataSource::clear;
        using DataSource::remove;
        using DataSource::update;
    };
    auto mirror = std::make_shared<Mirror>();
    auto model = std::make_shared<List>(mirror);
    // The owner's count and texts read the model.
    auto texts = [&model] {
        QStringList out;
        for (qint64 i = 0; i < model->count(); ++i)
            out << (*model)[i].text;
        return out;
    };
    list.clear();
    mirror->target = adaptor;
    mirror->refresh = [&] { list = texts(); };
    // Replaces the count taken from the list. From here the count comes from the model and the
    // texts from the mirrored list, which agree only after a refresh.
    adaptor->setCount([&] { return model->count(); });
    // Brings the table to the model's starting count, so that the first report is applied to
    // matching rows.
    table.reloadData();

    // A fixed seed gives the same steps in each run, so a failing step number can be reached
    // again.
    std::mt19937 random(76);
    // Gives each row written a text not used before, so updating an order already in the list
    // changes what is shown.
    int serial = 0;
    for (int step = 0; step < 300; ++step) {
        const int action = int(random() % 10);
        // Half of the draws write one row, four in ten remove one and one in ten writes a batch.
        // Below three rows the step writes a single row whatever was drawn, so the list fills up
        // again after a clear.
        if (action < 5 || model->count() < 3) {
            const int order = int(random() % 40);
            model->update(Row { QStringLiteral("r%1").arg(order), order, QStringLiteral("t%1").arg(++serial) });
        } else if (action < 9) {
            // The id may not be in the list. Batch rows use orders 40 to 49, out of reach of this
            // draw, so single removals never take them.
            model->remove(QStringLiteral("r%1").arg(random() % 40));
        } else {
            std::vector<Row> batch;
            for (int i = 0; i < 4; ++i) {
                // Ten possible orders for four rows let the same id occur twice in one batch.
                // These rows sort after the single ones, whose orders stop at 39.
                const int order = 40 + int(random() % 10);
                batch.push_back(Row { QStringLiteral("r%1").arg(order), order, QStringLiteral("t%1").arg(++serial) });
            }
            model->update(batch, random() % 2 == 0);
            if (random() % 4 == 0)
                model->clear();
        }
        // A batch reports its insertions and updates after making both.
        ASSERT_EQ(shown(table), texts()) << "after step " << step;
    }
    // Guards against a run that passes on steps which changed nothing, such as removals of absent
    // ids.
    EXPECT_GT(mirror->reports, 200);
}

TEST_F(TableAdaptorTest, RegisteredCellsAreMadeByTheirFactoryWhenNoneWaits)
{
    int made = 0;
    table.registerCell(QStringLiteral("made"), [&made] {
        ++made;
        return new QLabel;
    });
    QWidget *first = table.makeView(QStringLiteral("made"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(made, 1);
    // An identifier with no factory and no waiting view gives null, which is what makes
    // LabelAdaptor::viewFor build its own label.
    EXPECT_EQ(table.makeView(QStringLiteral("unknown")), nullptr);
    // Handed back, it is reused before the factory runs again.
    table.recycleView(first);
    EXPECT_EQ(table.makeView(QStringLiteral("made")), first);
    EXPECT_EQ(made, 1);
    // The view was handed out again and placed in no cell, so the test deletes it.
    delete first;

    table.reloadData();
    QWidget *cell = table.viewAt(0, 2);
    ASSERT_NE(cell, nullptr);
    // A child of the cell, to show that the row is found from a widget nested inside it. The cell
    // owns it. A row's own view works as well, while the table itself and null belong to no row
    // and give -1.
    auto *inside = new QWidget(cell);
    EXPECT_EQ(table.rowForView(inside), 2);
    EXPECT_EQ(table.rowForView(table.rowViewAt(4)), 4);
    EXPECT_EQ(table.rowForView(&table), -1);
    EXPECT_EQ(table.rowForView(nullptr), -1);
}

// Rows dragged out: one item per written row, packed under the kit's type.
class Writer final : public TableDataSource, public TableDelegate {
public:
    int numberOfRows(KitTableView *) override { return 6; }
    QWidget *viewFor(KitTableView *, int, int) override { return nullptr; }
    std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *, int row) override
    {
        // Recorded before row 3 is refused, so asked lists the rows the table tried and not just
        // those that gave an item.
        asked.push_back(row);
        if (row == 3)
            return std::nullopt;
        return PasteboardItem { { QStringLiteral("text/x-row"), QByteArray::number(row) } };
    }
    // Notes each question the table puts and refuses row 0 only, which lets a test see both
    // outcomes.
    bool validateDrop(KitTableView *, const DraggingInfo &info, int row, TableDropOperation operation) override
    {
        drops.push_back({ row, operation, info.items.size(), info.source != nullptr });
        return row != 0;
    }
    bool acceptDrop(KitTableView *, const DraggingInfo &, int row, TableDropOperation) override
    {
        accepted.push_back(row);
        return true;
    }
    struct Drop {
        int row;
        TableDropOperation operation;
        std::size_t items;
        bool fromHere;
        bool operator==(const Drop &) const = default;
    };
    std::vector<int> asked;
    std::vector<Drop> drops;
    std::vector<int> accepted;
};

// A table that runs its drag without the platform's loop: the drops arrive
// as the window system would send them while the drag is on.
class DraggingTable final : public KitTableView {
public:
    // Runs in place of the drag loop and may stay empty, in which case the drag ends at once with
    // no drop.
    std::function<void(QDrag *)> during;
    int ended = 0;

protected:
    void execDrag(QDrag *drag) override
    {
        if (during)
            during(drag);
    }
    void draggingEnded() override { ++ended; }
};

TEST(TableDragTest, DraggedRowsAreWrittenInOrderUnderTheKitTypeAlone)
{
    DraggingTable table;
    Writer writer;
    table.setDataSource(&writer);
    table.setDelegate(&writer);
    table.setRowHeight(20);
    table.resize(200, 200);
    table.reloadData();
    // The rows come unsorted, and 9 is past the six the writer has. The writer is asked for 1, 3
    // and 4 in that order; row 3 gives nothing, so two items remain. The caller owns the result.
    std::unique_ptr<QMimeData> data(table.mimeDataForRows({ 4, 1, 3, 9 }));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(writer.asked, (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(data->formats(), QStringList { KitTableView::kitRowsType() });
    const std::vector<PasteboardItem> items = KitTableView::pasteboardItems(data.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value(QStringLiteral("text/x-row")), QByteArray("1"));
    EXPECT_EQ(items[1].value(QStringLiteral("text/x-row")), QByteArray("4"));
    // With no item written there is no data at all, rather than an empty package.
    EXPECT_EQ(table.mimeDataForRows({ 3 }), nullptr);

    // Another shape under the type yields only well-formed entries.
    QMimeData odd;
    // Three entries, two results: the first map keeps its text key and loses the key 7, the string
    // is skipped, and the last map still counts as an item but is empty because 12 isn't a byte
    // array.
    QCborArray entries { QCborMap { { QStringLiteral("t"), QByteArray("ok") }, { 7, QByteArray("key") } },
        QStringLiteral("not a map"), QCborMap { { QStringLiteral("t"), 12 } } };
    odd.setData(KitTableView::kitRowsType(), QCborValue(entries).toCbor());
    const std::vector<PasteboardItem> read = KitTableView::pasteboardItems(&odd);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (PasteboardItem { { QStringLiteral("t"), QByteArray("ok") } }));
    EXPECT_TRUE(read[1].isEmpty());
    // The length is given because the zero byte would otherwise end the data after its first byte.
    odd.setData(KitTableView::kitRowsType(), QByteArray("\xff\x00garbage", 9));
    EXPECT_TRUE(KitTableView::pasteboardItems(&odd).empty());
}

TEST(TableDragTest, APressMovedPastTheStartDistanceDragsTheSelectionAndEndsIt)
{
    DraggingTable table;
    Writer writer;
    table.setDataSource(&writer);
    table.setDelegate(&writer);
    table.setAllowsMultipleSelection(true);
    table.setRowHeight(20);
    table.resize(200, 200);
    showActive(&table);
    table.reloadData();
    table.selectRowIndexes({ 1, 4 }, false);
    std::vector<PasteboardItem> dragged;
    // Reads the data inside the callback, while the drag is still running.
    table.during = [&](QDrag *drag) { dragged = KitTableView::pasteboardItems(drag->mimeData()); };
    // Pressed on the selected row 4 and moved: the selection goes.
    const QPoint at(50, 4 * 20 + 10);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, at);
    // The left button is passed as held, not as the cause of the event, as in a real move. The 30
    // pixels exceed Qt's default start distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, 30)), table.viewport()->mapToGlobal(QPointF(at)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The replaced drag loop returns straight away, so the whole drag is over when sendEvent()
    // returns.
    QCoreApplication::sendEvent(table.viewport(), &move);
    EXPECT_EQ(writer.asked, (std::vector<int> { 1, 4 }));
    EXPECT_EQ(dragged.size(), 2u);
    EXPECT_EQ(table.ended, 1);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at);

    // A short move is no drag.
    writer.asked.clear();
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    // One pixel each way stays below the start distance: no row may be asked for and the count of
    // ended drags stays at 1.
    QMouseEvent nudge(QEvent::MouseMove, QPointF(51, 11), table.viewport()->mapToGlobal(QPointF(51, 11)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &nudge);
    EXPECT_TRUE(writer.asked.empty());
    EXPECT_EQ(table.ended, 1);
}

TEST(TableDragTest, DropsComeOnlyFromThisProcessForRegisteredTypes)
{
    DraggingTable source;
    Writer sourceRows;
    source.setDataSource(&sourceRows);
    source.setRowHeight(20);
    source.reloadData();

    KitTableView target;
    Writer targetRows;
    target.setDataSource(&targetRows);
    target.setRowHeight(20);
    target.resize(200, 200);
    showActive(&target);
    target.reloadData();
    target.registerForDraggedTypes({ QStringLiteral("text/x-row") });

    // Plays the window system: enter, move and, if asked, drop at one point. The highlight is read
    // before the drop, while the position is still hovered.
    auto send = [&](QMimeData *data, QPoint at, bool drop) {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.viewport(), &move);
        const int highlighted = target.dropHighlightRow();
        if (drop) {
            QDropEvent dropped(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target.viewport(), &dropped);
        }
        return highlighted;
    };
    // Row 2 spans 40 to 60: its middle 60 % is "on", the rest "above".
    int highlightOn = -2;
    source.during = [&](QDrag *drag) {
        // With rows 20 high, 50 is the middle of row 2 and lands on it; 42 is in its top fifth and
        // means above 2; 58 is in its bottom fifth and means above 3. 190 lies below the six rows,
        // which end at 120, and means above 6; 2 means above row 0.
        highlightOn = send(drag->mimeData(), QPoint(50, 50), true);
        send(drag->mimeData(), QPoint(50, 42), false);
        send(drag->mimeData(), QPoint(50, 58), false);
        send(drag->mimeData(), QPoint(50, 190), false);
        send(drag->mimeData(), QPoint(50, 2), false);
    };
    source.beginDraggingRows({ 0, 1 });
    using Op = TableDropOperation;
    // A hover is recorded once although enter and move were both sent, and the drop adds one more
    // record, hence the first entry twice. Each record carries the two dragged rows and a source.
    EXPECT_EQ(targetRows.drops,
        (std::vector<Writer::Drop> { { 2, Op::on, 2, true }, { 2, Op::on, 2, true }, { 2, Op::above, 2, true },
            { 3, Op::above, 2, true }, { 6, Op::above, 2, true }, { 0, Op::above, 2, true } }));
    EXPECT_EQ(targetRows.accepted, std::vector<int> { 2 });
    EXPECT_EQ(highlightOn, 2);
    EXPECT_EQ(target.dropHighlightRow(), -1);

    // The same data from outside (no drag of ours running) never arrives.
    targetRows.drops.clear();
    // Has the same type and contents as a drag's data but is made without starting a drag, so only
    // the missing drag can account for the refusal.
    std::unique_ptr<QMimeData> outside(source.mimeDataForRows({ 1 }));
    send(outside.get(), QPoint(50, 50), true);
    EXPECT_TRUE(targetRows.drops.empty());
    EXPECT_EQ(targetRows.accepted, std::vector<int> { 2 });
}

} // namespace
} // namespace orvanta::test
