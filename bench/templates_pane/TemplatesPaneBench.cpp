// The preferences' templates pane offscreen over 5,000 stored templates: a
// store change's reload (every template read from the store, the placeholder,
// the table reloaded with its transition, the cells in view) beside the bare
// SQLite select of the same rows filling a QListWidget with the same names and
// previews; and one search keystroke (names and bodies, row 0 opened) beside
// the same lower-cased tests in a bare loop refilling the list. Both
// keystrokes leave the same template first, so the editor's body page, loaded
// once before, is out of both.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableView.h"
#include "state/StateStore.h"
#include "templates/PreferencesTemplatesViewController.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Session/UserStore.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QListWidget>

#include <sqlite3.h>

#include <cstdio>

namespace {

using namespace orvanta;

// The searches fix a lower bound: "te 001" needs indexes 100 to 199 to exist, so fewer than 200
// templates would break its count of a hundred.
const int templateCount = int(bench::benchSize(5000, 500));
// Ten and a hundred matches of the names at either size, none of the bodies;
// the same template first.
const QString searches[] = { QStringLiteral("te 0012"), QStringLiteral("te 001") };
constexpr int paneWidth = 900;
// Also the height of the reference list, so neither side of a comparison has a taller list to
// fill.
constexpr int paneHeight = 600;

std::vector<MessageTemplate> benchTemplates()
{
    std::vector<MessageTemplate> made;
    // A fixed date rather than the current time keeps the stored rows the same from run to run.
    const QDateTime newest(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < templateCount; ++i) {
        // The padding to five digits makes the match counts hold: "te 0012" fits Template 00120 to
        // 00129, and "te 001" fits 00100 to 00199.
        const QString name = QStringLiteral("Template %1").arg(i, 5, 10, QChar(u'0'));
        MessageTemplate messageTemplate(name, QString(),
            QStringLiteral("<p>Hello {{first_name}},</p><p>Thank you for your message about the <b>order</b> of "
                           "last week. We will get back to you shortly with the details.</p><p>Best regards</p>"),
            QStringLiteral("About your order"));
        messageTemplate.id = QStringLiteral("tpl%1").arg(i);
        // One minute apart, so no two dates tie and newest first is also index order: template 0
        // is dated 12:00, template 120 is dated 10:00.
        messageTemplate.updatedDate = newest.addSecs(-60 * i);
        made.push_back(messageTemplate);
    }
    return made;
}

// Not owned: it points into main's unique_ptr and is valid only from its assignment there until
// the pane is reset, which spans every benchmark run.
PreferencesTemplatesViewController *g_pane = nullptr;
// The same templates that main stores, kept in memory so that the bare search reads nothing from
// the database.
std::vector<MessageTemplate> g_templates;

// Built on the first call, which must come after main has made the application object. Both
// reference benchmarks share the one list, so each clears it at the start of an iteration.
QListWidget &referenceList()
{
    static QListWidget *const list = [] {
        auto *made = new QListWidget;
        made->resize(PreferencesTemplatesViewController::listWidth, paneHeight);
        made->show();
        return made;
    }();
    return *list;
}

void BM_PaneReload(benchmark::State &state)
{
    TableView *table = g_pane->tableView();
    for (auto _ : state) {
        g_pane->reloadTemplates();
        // Run inside the iteration so that layout the reload left pending is timed with it.
        table->layoutSubtreeIfNeeded();
    }
    // One item is one whole reload, not one template.
    state.SetItemsProcessed(state.iterations());
}

void BM_RawReload(benchmark::State &state)
{
    // A separate connection to the file the store itself uses, so it depends on main having saved
    // the batch first.
    bench::RawDatabase raw(CoreDataStackManager::sharedManager().storeURL().toLocalFile(), "");
    // Prepared once outside the loop, so compiling the SQL is not timed. The columns are read by
    // position: 1 is the name, 2 the body.
    sqlite3_stmt *select = raw.prepare(
        "SELECT \"id\", \"name\", \"body\", \"updatedDate\" FROM \"MessageTemplate\" ORDER BY \"updatedDate\" DESC");
    if (!select) {
        state.SkipWithError(sqlite3_errmsg(raw.handle()));
        return;
    }
    // Copies the text, because SQLite's column buffer lasts only until the next step or reset. A
    // NULL column gives an empty string.
    const auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(select, column)), sqlite3_column_bytes(select, column));
    };
    QListWidget &list = referenceList();
    for (auto _ : state) {
        list.clear();
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            list.addItem(text(1) + QLatin1Char('\n') + PreferencesTemplateTableCellView::bodyPreview(text(2)));
            ++rows;
        }
        // Rewinds the statement; without it the next iteration would not start cleanly from the
        // first row.
        sqlite3_reset(select);
        // The loop above ends on an SQLite error just as it does at the last row, so the count
        // tells a full read from a broken one.
        if (rows != templateCount)
            state.SkipWithError("the bare select missed rows");
        list.setCurrentRow(0);
        // QListWidget otherwise puts its layout off to the event loop, outside the timed part.
        list.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PaneKeystroke(benchmark::State &state)
{
    QLineEdit *field = g_pane->searchTextField();
    TableView *table = g_pane->tableView();
    int turn = 0;
    for (auto _ : state) {
        // Alternating the two searches makes successive iterations change the result, from ten
        // rows to a hundred and back, so the time is a mean of both.
        field->setText(searches[turn++ % 2]);
        // Called directly after setText, in the same way as main's first search.
        g_pane->controlTextDidChange();
        table->layoutSubtreeIfNeeded();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListSearch(benchmark::State &state)
{
    QListWidget &list = referenceList();
    int turn = 0;
    for (auto _ : state) {
        const QString search = searches[turn++ % 2].toLower();
        list.clear();
        for (const MessageTemplate &messageTemplate : g_templates) {
            // The body is lower-cased and scanned only when the name fails, which for the first
            // search is all but ten of the templates.
            if (messageTemplate.name.toLower().contains(search) || messageTemplate.body.toLower().contains(search))
                list.addItem(messageTemplate.name);
        }
        list.setCurrentRow(0);
        list.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_templates = benchTemplates();
    // The store must be filled before the pane is built and shown, as its reload reads from there.
    if (!Cache::sharedInstance().saveBatch(g_templates, true)) {
        std::fprintf(stderr, "the templates could not be stored\n");
        return 1;
    }

    auto pane = std::make_unique<PreferencesTemplatesViewController>(MessageTemplateStore::sharedInstance(),
        TeamStore::sharedInstance(), UserStore::sharedInstance(), StateStore::sharedInstance());
    pane->view()->resize(paneWidth, paneHeight);
    pane->view()->show();
    pane->viewWillAppear();
    g_pane = pane.get();
    pane->searchTextField()->setText(searches[0]);
    pane->controlTextDidChange();
    // Proves the data and the search before anything is timed: ten matches for the first search,
    // with the full set still held behind the filter.
    if (pane->filteredTemplates().size() != 10 || int(pane->allTemplates().size()) != templateCount) {
        std::fprintf(stderr, "the search left %zu of %zu templates\n", pane->filteredTemplates().size(),
            pane->allTemplates().size());
        return 1;
    }

    // The names given here are the keys used to look up the figures below, so the two must change
    // together.
    bench::medianOf(
        benchmark::RegisterBenchmark("templates_pane_keystroke", BM_PaneKeystroke), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("list_widget_search", BM_ListSearch), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("templates_pane_reload", BM_PaneReload), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("raw_select_list_widget", BM_RawReload), benchmark::kMicrosecond, 3);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string of = std::to_string(templateCount) + " templates";
    bench::reportFigure("templates pane of " + of + ", one search keystroke",
        { reporter.figures["templates_pane_keystroke"].realTime, "us" },
        { reporter.figures["list_widget_search"].realTime,
            "us (the same lower-cased tests refilling a QListWidget with the names)" },
        bench::Goal::atMost, 3.00);
    bench::reportFigure("templates pane of " + of + ", a store change's reload",
        { reporter.figures["templates_pane_reload"].realTime, "us" },
        { reporter.figures["raw_select_list_widget"].realTime,
            "us (the bare SQLite select filling a QListWidget with the names and previews)" },
        bench::Goal::atMost, 3.00);
    // Destroys the pane while the application object still exists. g_pane dangles from here on.
    pane.reset();
    return 0;
}
