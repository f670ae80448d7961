// The contact resource adaptor in an offscreen kit table of 5,000 mixed rows
// (threads, files, notes, tracking events) with the contact sidebar's cells:
// a viewport scrolled and painted at a time, and 500 note toggles, each its
// row reloaded, measured again and painted; beside a bare kit table with one
// label cell at the same heights, reloading the same rows, whose expanded
// notes each get a bare web view loading the body and reading its height as
// the note row does. What the adaptor and its cells add to the table's own
// work is measured; the same cells configured directly, without the adaptor,
// tell the two apart.
//
// The note rows on their own: 2,000 collapsed notes of 2 KB of HTML
// scrolled, beside a bare label cell given each body as plain text (markup
// stripped, entities decoded) at each configuration; and 20 notes expanded
// until each has measured its body, beside 20 bare web views loading the same
// HTML and running the same script.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "WebBench.h"

#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"
#include "state/StateStore.h"

#include "Observables/Observable.h"
#include "SupportingFiles/HtmlTextHelpers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <vector>

namespace {

using orvanta::ResourceDataSourceItem;

const int rowCount = int(orvanta::bench::benchSize(5000, 400));
const int toggles = int(orvanta::bench::benchSize(500, 50));
const int noteCount = int(orvanta::bench::benchSize(2000, 200));
const int expandedCount = int(orvanta::bench::benchSize(20, 4));
constexpr QSize viewportSize(280, 700);
// Gives -1 while the document has no body. The result is a whole number of CSS pixels, read with
// toInt in bareBodyView.
const QString heightScript = QStringLiteral("document.body ? document.body.offsetHeight : -1");

// About 2 KB of a note's HTML: markup, entities and a link.
QString noteHtml(int index)
{
    // The index appears in the first paragraph alone, which is enough to make each body a
    // different string. The filler is then repeated until the text has at least 2048 characters.
    QString html = QStringLiteral("<p>Note %1: <b>call back</b> &amp; confirm the "
                                  "<a href=\"https://example.invalid/plan\">plan</a>.</p>")
                       .arg(index);
    while (html.size() < 2048)
        html += QStringLiteral("<p>Prefers calls before ten &mdash; asked for the <i>Danish</i> translation; "
                               "renewal due in March &amp; the pilot after.</p>");
    return html;
}

// The kind follows from the index: remainder 0 is a thread, 1 a file, 2 a note and 3 an activity,
// each a minute older than the row before. Row 6, for example, is note "n6", dated 11:54.
// noteRowsInView picks its rows by the same remainder, so a change in this order has to be made
// there too.
ResourceDataSourceItem item(int index)
{
    const QString id = QString::number(index);
    const QDateTime date = QDateTime(QDate(2026, 11, 2), QTime(12, 0), Qt::UTC).addSecs(-60 * index);
    switch (index % 4) {
    case 0: {
        const QString when = date.toString(Qt::ISODate);
        return ResourceDataSourceItem::thread(orvanta::Thread(
            QJsonObject { { "id", "t" + id }, { "account", "acc1" }, { "box", "inbox" }, { "status", "resolved" },
                { "subject", "Thread subject number " + id }, { "internal", when }, { "sort", when },
                { "messages",
                    QJsonArray { QJsonObject { { "id", "m" + id }, { "from", "Kira Novak <kira@tailspin.invalid>" },
                        { "internal", when }, { "subject", "Thread subject number " + id } } } } }));
    }
    case 1: {
        orvanta::Attachment file;
        file.id = "f" + id;
        file.name = "Quarterly report " + id + ".pdf";
        file.fileType = QStringLiteral("application/pdf");
        file.fileSize = 1000 + index;
        file.threadId = "t" + id;
        file.updatedDate = date;
        return ResourceDataSourceItem::attachment(file);
    }
    case 2: {
        orvanta::ContactNote note;
        // The reference tables key their expanded state by this id, so it must be unique among the
        // notes.
        note.id = "n" + id;
        note.body = "Prefers calls before ten; note number " + id + ".\nAsked for the Danish translation.";
        note.created = date;
        return ResourceDataSourceItem::contactNote(note);
    }
    default: {
        orvanta::Activity activity;
        activity.id = "a" + id;
        activity.type = orvanta::ActivityType::read;
        activity.recipient = QStringLiteral("kira@tailspin.invalid");
        activity.date = date;
        return ResourceDataSourceItem::activity(activity);
    }
    }
}

const std::vector<ResourceDataSourceItem> &items()
{
    // Made on the first call and not changed afterwards. The cost of building the rows falls on
    // whoever asks first, which is the setup of a table and not a timed step.
    static const std::vector<ResourceDataSourceItem> made = [] {
        std::vector<ResourceDataSourceItem> rows;
        for (int i = 0; i < rowCount; ++i)
            rows.push_back(item(i));
        return rows;
    }();
    return made;
}

// The note rows of the first viewport, toggled in turn.
std::vector<int> noteRowsInView()
{
    std::vector<int> rows;
    double top = 0;
    for (int row = 0; row < rowCount && top < viewportSize.height(); ++row) {
        top += row % 4 == 0 ? 80 : 60;
        if (row % 4 == 2)
            rows.push_back(row);
    }
    return rows;
}

// A bare web view in a cell: the body loaded, its height read once loaded,
// as a note row does.
QWebEngineView *bareBodyView(const QString &html, QWidget *parent, int *measured = nullptr)
{
    // The view starts with no height and gets one once the page has loaded and the script has
    // answered, both of which need a running event loop. With a parent it takes the parent's
    // present width, so the parent must be sized first.
    auto *view = new QWebEngineView(parent);
    view->resize(parent ? parent->width() : viewportSize.width(), 0);
    // The script's answer comes later and may find the view deleted, as happens when a cell is
    // reused. The guarded pointer turns null then, and the callback leaves without touching the
    // view or the counter.
    QPointer<QWebEngineView> guarded(view);
    // Connected before setHtml, so the end of the load can't be missed. A failed load returns
    // without counting, and a caller waiting on the counter will not see that view reported.
    QObject::connect(view, &QWebEngineView::loadFinished, view, [guarded, measured](bool ok) {
        if (!ok || !guarded)
            return;
        // The application world keeps the script apart from the page's own scripts while it still
        // sees the same document.
        guarded->page()->runJavaScript(
            heightScript, QWebEngineScript::ApplicationWorld, [guarded, measured](const QVariant &height) {
                if (!guarded)
                    return;
                guarded->setFixedHeight(height.toInt() + 50);
                // The counter is written through a plain pointer, so it must outlive the view.
                if (measured)
                    ++*measured;
            });
    });
    view->setHtml(html);
    view->show();
    return view;
}

// The reference: one label cell for every row, the adaptor's heights; an
// expanded note gets a new bare web view each time.
class BareRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        // Collapsed notes and the other kinds share the label cell; an expanded note takes a cell
        // of its own kind, with a web view inside.
        const ResourceDataSourceItem &note = items()[size_t(row)];
        if (note.kind() == ResourceDataSourceItem::Case::contactNote && expanded.value(note.contactNoteValue()->id)) {
            // makeView hands back a cell that can be reused, or null when there is none. A new
            // cell is given the identifier so that the table can find it again under that name.
            QWidget *cell = table->makeView(QStringLiteral("bareExpanded"));
            if (!cell) {
                cell = new QWidget;
                orvanta::KitTableView::setIdentifier(cell, QStringLiteral("bareExpanded"));
            }
            // Sized before the web view is made, because bareBodyView takes its width from the
            // cell.
            cell->resize(viewportSize.width(), 120);
            // A reused cell still holds the web view of its last note. Deleting it first keeps one
            // view in the cell and makes each configuration pay for a new view and a new load.
            for (QWebEngineView *old : cell->findChildren<QWebEngineView *>(QString(), Qt::FindDirectChildrenOnly))
                delete old;
            bareBodyView(note.contactNoteValue()->body, cell);
            return cell;
        }
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        label->setText(shown.identifier());
        return label;
    }
    // With the notes collapsed, four rows in a run take 80 + 60 + 80 + 60 = 280 pixels, and an
    // expanded note adds 40. DirectRows repeats these figures; the two must stay equal, or the
    // tables would show different numbers of rows per viewport.
    std::optional<double> heightOfRow(orvanta::KitTableView *, int row) override
    {
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::contactNote:
            return expanded.value(shown.contactNoteValue()->id) ? 120 : 80;
        case ResourceDataSourceItem::Case::thread:
            return 80;
        default:
            return 60;
        }
    }
    // Keyed by note id and flipped by BareTable::toggle. An id not present reads as false, so
    // notes start collapsed.
    QHash<QString, bool> expanded;
};

// The contact sidebar's cells.
void registerCells(orvanta::KitTableView &table)
{
    using orvanta::ResourceDataSourceDelegate;
    // Each entry pairs an identifier with the function that makes its cell. DirectRows casts what
    // makeView returns to the type paired here without checking it, so an identifier and its cell
    // type have to change together.
    table.registerCell(ResourceDataSourceDelegate::threadCell(), [] {
        return orvanta::ThreadTableCellView::make(
            orvanta::shellStores(), orvanta::ThreadTableCellView::compactIdentifier());
    });
    table.registerCell(ResourceDataSourceDelegate::attachmentCell(), [] {
        return new orvanta::AttachmentTableCellView(
            orvanta::shellStores().messageStore(), orvanta::shellStores().userStore());
    });
    table.registerCell(ResourceDataSourceDelegate::collapsedNoteCell(),
        [] { return new orvanta::NotePreviewTableCellView(orvanta::shellStores()); });
    table.registerCell(ResourceDataSourceDelegate::expandedNoteCell(),
        [] { return new orvanta::NoteTableCellView(orvanta::shellStores()); });
    table.registerCell(ResourceDataSourceDelegate::notificationCell(),
        [] { return new orvanta::NotificationTableCellView(orvanta::shellStores().contactStore()); });
    table.registerCell(ResourceDataSourceDelegate::loadMoreCell(), [] { return new orvanta::LoadMoreTableCellView; });
}

// A second reference, to tell the adaptor from its cells: the same cells,
// configured directly, at the same heights.
class DirectRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        using orvanta::ResourceDataSourceDelegate;
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        // Each branch asks for the registered cell and configures it straight from the item, which
        // is the work left once the adaptor is taken away. Unlike BareRows it makes no cell itself
        // and relies on registerCells having run on the table.
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::thread: {
            auto *cell = static_cast<orvanta::ThreadTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::threadCell()));
            cell->configure(*shown.threadValue(), false, none);
            return cell;
        }
        case ResourceDataSourceItem::Case::attachment: {
            auto *cell = static_cast<orvanta::AttachmentTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::attachmentCell()));
            // The cell wants a shared attachment, so the item is copied at each configuration, and
            // that copy is part of what this reference measures.
            cell->configure(std::make_shared<orvanta::Attachment>(*shown.attachmentValue()));
            return cell;
        }
        case ResourceDataSourceItem::Case::contactNote:
            if (expanded.value(shown.contactNoteValue()->id)) {
                auto *cell = static_cast<orvanta::NoteTableCellView *>(
                    table->makeView(ResourceDataSourceDelegate::expandedNoteCell()));
                cell->configure(*shown.contactNoteValue(), nullptr);
                return cell;
            } else {
                auto *cell = static_cast<orvanta::NotePreviewTableCellView *>(
                    table->makeView(ResourceDataSourceDelegate::collapsedNoteCell()));
                cell->configure(*shown.contactNoteValue());
                return cell;
            }
        // Stands for activities, the one kind item() makes besides the three above. Another kind
        // added there would land here with no activity value to read.
        default: {
            auto *cell = static_cast<orvanta::NotificationTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::notificationCell()));
            cell->configure(*shown.activityValue(), false);
            return cell;
        }
        }
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int row) override
    {
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::contactNote:
            return expanded.value(shown.contactNoteValue()->id) ? 120 : 80;
        case ResourceDataSourceItem::Case::thread:
            return 80;
        default:
            return 60;
        }
    }
    // Flipped by BareTable::toggle and read by both viewFor and heightOfRow, so a row's cell and
    // its height always follow the same state.
    QHash<QString, bool> expanded;

private:
    // Kept as a member so that the mode is built once for the table and not again for each thread
    // row.
    const orvanta::ThreadsDataSourceMode none
        = orvanta::ThreadsDataSourceMode::of(orvanta::ThreadsDataSourceMode::Kind::none);
};

struct AdaptorTable {
    AdaptorTable()
    {
        // Size and cells come before reloadData, since loading rows depends on the viewport's
        // height and on cells that can be made.
        table.resize(viewportSize);
        registerCells(table);
        using orvanta::ResourceDataSourceDelegate;
        // The adaptor gets the table itself and four callbacks: the item of a row, the mode, a
        // data source, which is null here, and the row count. The callbacks capture nothing and
        // read the shared items, so they don't depend on this struct's lifetime.
        adaptor = std::make_shared<ResourceDataSourceDelegate>(
            orvanta::shellStores().threadStore(), orvanta::shellStores().analytics(), &table,
            [](qint64 row) { return items()[size_t(row)]; }, [] { return orvanta::ResourceDataSourceMode::all; },
            [] { return std::shared_ptr<orvanta::ResourceDataSource>(); }, [] { return qint64(rowCount); });
        table.reloadData();
        table.show();
    }
    // Goes in by the adaptor's own selection handling, so whatever it does to expand or collapse a
    // note is measured. The returned answer is not used.
    void toggle(int row) { adaptor->shouldSelectRow(&table, row); }
    orvanta::KitTableView table;
    // Declared after the table it points to, so the struct lets go of its hold on the adaptor
    // while the table is still there.
    std::shared_ptr<orvanta::ResourceDataSourceDelegate> adaptor;
};

template<class Rows> struct BareTable {
    BareTable()
    {
        // Registered for every kind of Rows, although the label rows make their cells themselves;
        // DirectRows can't do without it.
        registerCells(table);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(viewportSize);
        table.reloadData();
        table.show();
    }
    // Needs Rows to have an expanded map. NoteLabelRows has none and still works with this
    // template, because a member function of a class template is compiled only where it is used.
    // The row must be a note, as the id is read without a check.
    void toggle(int row)
    {
        const QString &id = items()[size_t(row)].contactNoteValue()->id;
        // The state is flipped before the table is told, because the reload and the new height
        // both read it. For a note not yet in the map, value gives false and true is stored.
        rows.expanded.insert(id, !rows.expanded.value(id));
        // The reload replaces the cell, and the second call has the height asked for again; the
        // change from 80 to 120 or back needs both.
        table.reloadData({ row }, { 0 });
        table.noteHeightOfRowsChanged({ row });
    }
    orvanta::KitTableView table;
    Rows rows;
};

void paint(orvanta::KitTableView &table, QImage &canvas)
{
    // The viewport is drawn into an image, without the table's frame and scroll bars. The event
    // loop turn that follows is inside the timed part, so work a step leaves queued is charged to
    // the steps.
    QPainter painter(&canvas);
    table.viewport()->render(&painter);
    // As the program's loop would, between two steps.
    QCoreApplication::processEvents();
}

template<class Table> void scroll(benchmark::State &state)
{
    // Built before the loop in scrollAndPaint, so making and first loading the table is not timed,
    // and each run starts with a fresh table at the top.
    Table shown;
    orvanta::bench::scrollAndPaint(state, shown.table);
}

template<class Table> void toggleNotes(benchmark::State &state)
{
    Table shown;
    QImage canvas(shown.table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const std::vector<int> notes = noteRowsInView();
    // One iteration covers the whole series of toggles, so the reported time is for all of them
    // and not for one. The notes are taken in turn, each alternating between expanded and
    // collapsed. Nothing is reset between iterations: a note toggled an odd number of times starts
    // the next one in the other state.
    for (auto _ : state) {
        for (int i = 0; i < toggles; ++i) {
            shown.toggle(notes[size_t(i) % notes.size()]);
            paint(shown.table, canvas);
        }
    }
}

void BM_AdaptorScroll(benchmark::State &state)
{
    scroll<AdaptorTable>(state);
}
void BM_BareScroll(benchmark::State &state)
{
    scroll<BareTable<BareRows>>(state);
}
void BM_DirectScroll(benchmark::State &state)
{
    scroll<BareTable<DirectRows>>(state);
}
void BM_AdaptorToggles(benchmark::State &state)
{
    toggleNotes<AdaptorTable>(state);
}
void BM_BareToggles(benchmark::State &state)
{
    toggleNotes<BareTable<BareRows>>(state);
}
void BM_DirectToggles(benchmark::State &state)
{
    toggleNotes<BareTable<DirectRows>>(state);
}

// The note rows on their own.
const std::vector<ResourceDataSourceItem> &noteItems()
{
    // Made once like items(), but notes only, with the long HTML bodies. The expanded benchmarks
    // take their first entries from here as well, so noteCount must not be smaller than
    // expandedCount.
    static const std::vector<ResourceDataSourceItem> made = [] {
        std::vector<ResourceDataSourceItem> rows;
        for (int i = 0; i < noteCount; ++i) {
            orvanta::ContactNote note;
            note.id = "note" + QString::number(i);
            note.body = noteHtml(i);
            note.created = QDateTime(QDate(2026, 11, 2), QTime(12, 0), Qt::UTC).addSecs(-60 * i);
            rows.push_back(ResourceDataSourceItem::contactNote(note));
        }
        return rows;
    }();
    return made;
}

struct NoteAdaptorTable {
    NoteAdaptorTable()
    {
        table.resize(viewportSize);
        registerCells(table);
        // The same setup as AdaptorTable, with the notes mode and the note items behind the
        // callbacks. Nothing toggles a row here, so the scroll meets the notes as they first load.
        adaptor = std::make_shared<orvanta::ResourceDataSourceDelegate>(
            orvanta::shellStores().threadStore(), orvanta::shellStores().analytics(), &table,
            [](qint64 row) { return noteItems()[size_t(row)]; }, [] { return orvanta::ResourceDataSourceMode::notes; },
            [] { return std::shared_ptr<orvanta::ResourceDataSource>(); }, [] { return qint64(noteCount); });
        table.reloadData();
        table.show();
    }
    orvanta::KitTableView table;
    std::shared_ptr<orvanta::ResourceDataSourceDelegate> adaptor;
};

// The reference: a label given each body as plain text at each configuration.
class NoteLabelRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return noteCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            // Without this QLabel guesses the format from the text, and a decoded body that looks
            // like markup would be laid out as rich text.
            label->setTextFormat(Qt::PlainText);
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        // Tags are stripped first and entities decoded after, so an escaped "&lt;b&gt;" ends up as
        // visible text; in the other order it would be taken for a tag. Nothing is cached, so a
        // row pays for this again each time it scrolls in.
        label->setText(orvanta::stringByDecodingHTMLEntities(
            orvanta::stripHTML(noteItems()[size_t(row)].contactNoteValue()->body)));
        return label;
    }
    // The height the other references give a collapsed note.
    std::optional<double> heightOfRow(orvanta::KitTableView *, int) override { return 80; }
};

void BM_CollapsedNotesScroll(benchmark::State &state)
{
    NoteAdaptorTable shown;
    orvanta::bench::scrollAndPaint(state, shown.table);
}
void BM_NoteLabelsScroll(benchmark::State &state)
{
    BareTable<NoteLabelRows> shown;
    // Times the same scroll as the collapsed notes above, at the same viewport size.
    orvanta::bench::scrollAndPaint(state, shown.table);
}

// Each pass: the rows made in a window, configured, and waited for until
// every body has measured itself; then let go.
void BM_NotesExpanded(benchmark::State &state)
{
    int measured = 0;
    // A note row reports its measured height as an action in the state store, so counting those
    // actions tells when the bodies are done. The subscription is made once, outside the timed
    // loop.
    const orvanta::Disposable heights
        = orvanta::Observable<orvanta::StateStoreAction>(orvanta::shellStores().stateStore())
              .subscribeNext([&measured](const orvanta::StateStoreAction &action) {
                  if (action.payload<orvanta::StateStoreAction::ContactNoteHeight>())
                      ++measured;
              });
    for (auto _ : state) {
        // Set back before the rows of this pass exist, so heights reported in an earlier pass
        // don't count towards it.
        measured = 0;
        QWidget window;
        // The window is as tall as its rows together, 20 * 200 = 4000 pixels for 20 notes, so none
        // of them lies outside it.
        window.resize(viewportSize.width(), 200 * expandedCount);
        for (int i = 0; i < expandedCount; ++i) {
            auto *row = new orvanta::NoteTableCellView(orvanta::shellStores(), &window);
            row->setGeometry(0, 200 * i, viewportSize.width(), 200);
            row->configure(*noteItems()[size_t(i)].contactNoteValue(), nullptr);
        }
        window.show();
        // Loading and measuring happen in the event loop, so the wait has to keep it turning. If
        // the wait fails the run is marked as an error, and no time is reported for it as if it
        // were complete.
        if (!orvanta::bench::spinUntil([&] { return measured >= expandedCount; }))
            state.SkipWithError("a note never measured its body");
        // findChildren returns a list of its own, so deleting the rows while walking it is fine.
        for (QWidget *row : window.findChildren<orvanta::NoteTableCellView *>(QString(), Qt::FindDirectChildrenOnly))
            delete row;
        // Objects handed to deleteLater wait for the event loop. Sending those events here frees
        // them within the pass that made them, so they don't pile up into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The subscriber holds a reference to the local counter, so it is ended before the function
    // returns.
    heights.dispose();
}
void BM_BareViewsExpanded(benchmark::State &state)
{
    // Declared outside the loop, so it outlives the window and the web views that write to it. The
    // window deletes its cells and their views at the end of each pass.
    int measured = 0;
    for (auto _ : state) {
        measured = 0;
        QWidget window;
        window.resize(viewportSize.width(), 200 * expandedCount);
        for (int i = 0; i < expandedCount; ++i) {
            auto *cell = new QWidget(&window);
            cell->setGeometry(0, 200 * i, viewportSize.width(), 200);
            // The cell already has its geometry, so the view starts at the full width of 280, like
            // the note rows it is compared with.
            bareBodyView(noteItems()[size_t(i)].contactNoteValue()->body, cell, &measured);
        }
        window.show();
        if (!orvanta::bench::spinUntil([&] { return measured >= expandedCount; }))
            state.SkipWithError("a bare view never measured its body");
    }
}

// The macro registers each function under its own name, and main looks the figures up by those
// strings, so a renamed function needs its string changed too. The unit set here also has to agree
// with the "us" or "ms" printed beside the figure.
BENCHMARK(BM_AdaptorScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdaptorToggles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareToggles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectToggles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapsedNotesScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteLabelsScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotesExpanded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareViewsExpanded)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The rows are handed the library's stores; the note rows are web views.
    const orvanta::bench::WebBenchApplication process(argc, argv);
    // The engine's first start is no benchmark's: a body row and a bare view
    // load once before measuring.
    {
        QWidget warm;
        warm.resize(viewportSize.width(), 400);
        int measured = 0;
        const orvanta::Disposable heights
            = orvanta::Observable<orvanta::StateStoreAction>(orvanta::shellStores().stateStore())
                  .subscribeNext([&measured](const orvanta::StateStoreAction &action) {
                      if (action.payload<orvanta::StateStoreAction::ContactNoteHeight>())
                          ++measured;
                  });
        // One note row reports through the store and one bare view through the pointer, both into
        // the same counter, so each path has been through a load once it reaches 2.
        auto *row = new orvanta::NoteTableCellView(orvanta::shellStores(), &warm);
        row->setGeometry(0, 0, viewportSize.width(), 200);
        row->configure(*noteItems()[0].contactNoteValue(), nullptr);
        auto *cell = new QWidget(&warm);
        cell->setGeometry(0, 200, viewportSize.width(), 200);
        bareBodyView(noteHtml(0), cell, &measured);
        warm.show();
        // The result is not looked at: if the wait gives up, the benchmarks still run, just
        // without a finished warm-up.
        orvanta::bench::spinUntil([&] { return measured >= 2; });
        // Ended inside the block, before the counter it refers to goes out of scope.
        heights.dispose();
        delete row;
    }
    orvanta::bench::MedianReporter reporter;
    // The figures are filled in while the benchmarks run, so every report below has to come after
    // this call.
    orvanta::bench::ScreenBenchProcess::runBenchmarks(argc, argv, reporter);

    orvanta::bench::reportFigure(
        "contact resource table, " + std::to_string(rowCount) + " mixed rows: a viewport scrolled and painted",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_BareScroll"].realTime, "us (a bare kit table with a label cell at the same heights)" },
        orvanta::bench::Goal::atMost, 1.5);
    // Both times cover a full series of toggles, as one iteration does, and are not divided by
    // their number.
    orvanta::bench::reportFigure("contact resource table, " + std::to_string(toggles)
            + " note toggles, each row reloaded, measured again and painted",
        { reporter.figures["BM_AdaptorToggles"].realTime, "ms" },
        { reporter.figures["BM_BareToggles"].realTime,
            "ms (the same bare table reloading the same rows, a bare web view for each note it expands)" },
        orvanta::bench::Goal::atMost, 1.5);
    // The adaptor alone: against the same cells configured directly.
    orvanta::bench::reportFigure("contact resource adaptor against its cells configured directly: a viewport scrolled",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_DirectScroll"].realTime, "us (the same cells at the same heights, no adaptor)" },
        orvanta::bench::Goal::atMost, 1.2);
    // The same adaptor time as in the toggle report above, now against cells that match its own,
    // and with a tighter limit of 1.2 in place of 1.5.
    orvanta::bench::reportFigure("contact resource adaptor against its cells configured directly: note toggles",
        { reporter.figures["BM_AdaptorToggles"].realTime, "ms" },
        { reporter.figures["BM_DirectToggles"].realTime, "ms (the same cells reloading the same rows, no adaptor)" },
        orvanta::bench::Goal::atMost, 1.2);
    orvanta::bench::reportFigure("contact note rows, " + std::to_string(noteCount)
            + " collapsed notes of 2 KB of HTML: a viewport scrolled and painted",
        { reporter.figures["BM_CollapsedNotesScroll"].realTime, "us" },
        { reporter.figures["BM_NoteLabelsScroll"].realTime,
            "us (a bare label cell given each body as plain text, stripped and decoded)" },
        orvanta::bench::Goal::atMost, 1.5);
    // The time of a whole pass, from making the rows to taking them down, for all the expanded
    // notes together.
    orvanta::bench::reportFigure(
        "contact note rows, " + std::to_string(expandedCount) + " notes expanded until each measured its body",
        { reporter.figures["BM_NotesExpanded"].realTime, "ms" },
        { reporter.figures["BM_BareViewsExpanded"].realTime,
            "ms (bare web views loading the same HTML and running the same script)" },
        orvanta::bench::Goal::atMost, 1.3);
    return 0;
}
