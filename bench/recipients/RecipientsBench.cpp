// The recipients header offscreen over 20,000 stored contacts and 300 groups:
// one contact search after a pause in typing (the contacts and groups found,
// named contacts first, the rows made and laid out in the popover under the
// field, each group row counting its members), for a one-letter and a
// three-letter text, beside the bare SQLite selects of the same rows, decoded
// into the same values, and one bare count per group row shown, in the same
// run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RecipientBook.h"
#include "RecipientsHeader.h"
#include "ShownGroupRows.h"
#include "WebBench.h"

#include "compose/DraftRecipientsView.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "shell/ShellStores.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace orvanta;

const long contactCount = bench::benchSize(20000, 1000);
const long groupCount = bench::benchSize(300, 30);
// One letter finds about a seventh of the book, three letters a twentieth.
const QString queries[] = { QStringLiteral("k"), QStringLiteral("kir") };
const bench::RecipientBook book { contactCount, groupCount, 0 };

DraftRecipientsView *g_header = nullptr;
QString g_folder;
// The group rows each text's list shows, counted before the runs.
int g_groupRows[2] = { 0, 0 };

void BM_HeaderSearch(benchmark::State &state)
{
    const QString &query = queries[state.range(0)];
    auto *controller = dynamic_cast<ContactsSuggestionViewController *>(g_header->popover()->contentViewController());
    for (auto _ : state) {
        g_header->searchContacts(query);
        controller->tableView()->layoutSubtreeIfNeeded();
    }
    if (!g_header->popover()->isShown() || controller->query() != query || controller->items().empty())
        state.SkipWithError("the search showed no suggestions");
}

// The two store queries alone, without the rows: where the header's time goes.
void BM_StoreQueries(benchmark::State &state)
{
    const QString &query = queries[state.range(0)];
    for (auto _ : state) {
        std::vector<Contact> contacts = ContactStore::instance().fetch(query, std::nullopt);
        std::vector<ContactGroup> groups = ContactGroupStore::instance().search(query);
        benchmark::DoNotOptimize(contacts.data());
        benchmark::DoNotOptimize(groups.data());
    }
}

void BM_RawSelects(benchmark::State &state)
{
    book.measureRawSelects(state, g_folder, queries[state.range(0)], g_groupRows[state.range(0)]);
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
    g_header = bench::showRecipientsHeader(window);
    // The field the user typed in, as a completion request leaves it.
    g_header->toTokenField()->setFocus();
    g_header->completionsForSubstring(*g_header->toTokenField(), queries[0], 0);
    if (!g_header->popover() || g_header->activeTokenField() != g_header->toTokenField()) {
        std::fprintf(stderr, "the header has no suggestion list\n");
        return 1;
    }
    for (const int q : { 0, 1 }) {
        g_header->searchContacts(queries[q]);
        auto *controller
            = dynamic_cast<ContactsSuggestionViewController *>(g_header->popover()->contentViewController());
        if (!controller) {
            std::fprintf(stderr, "the header has no suggestion list\n");
            return 1;
        }
        controller->tableView()->layoutSubtreeIfNeeded();
        g_groupRows[q] = bench::shownGroupRows(*controller);
    }

    for (const int q : { 0, 1 }) {
        bench::medianOf(benchmark::RegisterBenchmark("header_search", BM_HeaderSearch)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
        bench::medianOf(benchmark::RegisterBenchmark("store_queries", BM_StoreQueries)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
        bench::medianOf(benchmark::RegisterBenchmark("raw_selects", BM_RawSelects)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const int q : { 0, 1 }) {
        const std::string arg = "/" + std::to_string(q);
        bench::reportFigure("recipient suggestions for \"" + queries[q].toStdString() + "\" over "
                + std::to_string(contactCount) + " contacts and " + std::to_string(groupCount)
                + " groups, searched and laid out",
            { reporter.figures["header_search" + arg].realTime, "ms" },
            { reporter.figures["raw_selects" + arg].realTime,
                "ms (the bare selects of the same contacts and groups, decoded, and the shown groups' counts)" },
            bench::Goal::atMost, 2.00);
    }
    delete g_header;
    return 0;
}
