// The event form's recipients row offscreen over 50,000 stored contacts and
// 10,000 groups: the search a pause in typing "kir" runs (both store queries,
// named contacts first, the five suggestions, the list reloaded and laid out
// in the popover under the field, each group row counting its members),
// beside the bare SQLite selects of the same rows, decoded into the same
// values, and one bare count per group row shown, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RecipientBook.h"
#include "ShownGroupRows.h"
#include "WebBench.h"
#include "state/StateStore.h"

#include "calendar/CreateEventRecipientsTableCellView.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "shell/ShellStores.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace orvanta;

const long contactCount = bench::benchSize(50000, 1000);
const long groupCount = bench::benchSize(10000, 100);
// Every third contact unnamed: the order puts the named first.
const bench::RecipientBook book { contactCount, groupCount, 3 };
const QString query = QStringLiteral("kir");

CreateEventRecipientsTableCellView *g_row = nullptr;
QString g_folder;
// The group rows the list shows, counted before the runs.
int g_groupRows = 0;

void BM_RowSearch(benchmark::State &state)
{
    ContactsSuggestionViewController *controller = g_row->suggestionController();
    for (auto _ : state) {
        g_row->searchContacts(query);
        controller->tableView()->layoutSubtreeIfNeeded();
    }
    if (!g_row->popover()->isShown() || controller->query() != query || controller->items().empty())
        state.SkipWithError("the search showed no suggestions");
}

void BM_RawSelects(benchmark::State &state)
{
    book.measureRawSelects(state, g_folder, query, g_groupRows);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_folder = application.home();
    if (!book.store())
        return 1;
    ContactsSuggestionViewController::registerController(shellStores);
    QWidget window;
    window.resize(560, 600);
    auto *layout = new QVBoxLayout(&window);
    g_row = new CreateEventRecipientsTableCellView(
        ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
    layout->addWidget(g_row, 0, Qt::AlignTop);
    layout->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
    g_row->tokenField()->setFocus();
    if (!g_row->suggestionController()) {
        std::fprintf(stderr, "the row has no suggestion list\n");
        return 1;
    }
    g_row->searchContacts(query);
    g_row->suggestionController()->tableView()->layoutSubtreeIfNeeded();
    g_groupRows = bench::shownGroupRows(*g_row->suggestionController());

    bench::medianOf(
        benchmark::RegisterBenchmark("row_search", BM_RowSearch), benchmark::kMillisecond, int(bench::benchSize(5, 2)));
    bench::medianOf(benchmark::RegisterBenchmark("raw_selects", BM_RawSelects), benchmark::kMillisecond,
        int(bench::benchSize(5, 2)));
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("event recipient suggestions for \"" + query.toStdString() + "\" over "
            + std::to_string(contactCount) + " contacts and " + std::to_string(groupCount)
            + " groups, searched and laid out",
        { reporter.figures["row_search"].realTime, "ms" },
        { reporter.figures["raw_selects"].realTime,
            "ms (the bare selects of the same contacts and groups, decoded, and the shown groups' counts)" },
        bench::Goal::atMost, 2.00);
    delete g_row;
    return 0;
}
