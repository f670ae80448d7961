// The list picker offscreen over 2,000 lists: one filter keystroke (the
// reload, the cells in view, the lists worked out afresh at each use), beside
// filtering the same names into a QListWidget.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "popovers/ListsViewController.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "controls/TableView.h"
#include "controls/TextField.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>

#include <algorithm>
#include <cstdio>

namespace {

using namespace orvanta;

const int listCount = int(bench::benchSize(2000, 200));
// Two keystrokes that each leave a screenful and more of rows.
const QString filters[] = { QStringLiteral("ist 01"), QStringLiteral("ist 012") };

// Index 0 gives "Group 00", index 50 "Group 01" and index 51 "Group 01/List 0051". The number in a
// list's name is its own index, so no two names are equal.
QStringList listNames()
{
    // Forty groups of fifty: half the names nest one level.
    QStringList names;
    for (int i = 0; i < listCount; ++i) {
        const QString group = QStringLiteral("Group %1").arg(i / 50, 2, 10, QChar(u'0'));
        names << (i % 50 == 0 ? group : group + QStringLiteral("/List %1").arg(i, 4, 10, QChar(u'0')));
    }
    return names;
}

void signInUser(const QStringList &names)
{
    QJsonArray lists;
    for (int i = 0; i < names.size(); ++i)
        lists.append(QJsonObject { { "id", QStringLiteral("l%1").arg(i) }, { "name", names[i] } });
    Session::instance().setCurrentUser(
        std::make_shared<User>(QJsonObject { { "id", "u" }, { "email", "me@example.com" }, { "lists", lists } }));
}

// Borrowed from main's unique_ptr, because a benchmark function takes nothing but its State. main
// sets it before the benchmarks run, and it must not be used after the reset at main's end.
ListsViewController *g_picker = nullptr;
QStringList g_names;

void BM_ListPicker(benchmark::State &state)
{
    TextField *field = g_picker->textField();
    TableView *table = g_picker->tableView();
    // The turn switches between the two filters, so two passes in a row never set the same text.
    int turn = 0;
    for (auto _ : state) {
        // A change of the field's text is a keystroke: reload and select.
        field->setPlainText(filters[turn++ % 2]);
        // Layout is asked for inside the timed pass, since the loop itself processes no events
        // that could bring it about.
        table->layoutSubtreeIfNeeded();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListWidget(benchmark::State &state)
{
    QListWidget list;
    list.resize(ListsViewController::width, ListsViewController::height);
    list.show();
    QStringList sorted = g_names;
    // The sort ignores case and is done once, before the timing starts: a pass pays for filtering
    // and filling.
    std::sort(
        sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    int turn = 0;
    for (auto _ : state) {
        const QString filter = filters[turn++ % 2].toLower();
        list.clear();
        for (const QString &name : sorted) {
            // A substring match without regard to case. "ist 01" keeps indices 100 to 199 except
            // the bare groups 100 and 150, which makes 98 names; "ist 012" keeps the ten from 120
            // to 129.
            if (name.toLower().contains(filter))
                list.addItem(name);
        }
        list.setCurrentRow(0);
        // QListWidget puts its layout off to the event loop, so it is forced here to fall within
        // the pass.
        list.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    // QApplication picks its platform plugin while it is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());
    g_names = listNames();
    signInUser(g_names);

    auto picker = std::make_unique<ListsViewController>(UserStore::sharedInstance());
    picker->view()->show();
    picker->tableView()->layoutSubtreeIfNeeded();
    g_picker = picker.get();
    picker->textField()->setPlainText(filters[0]);
    // A filter that left next to nothing would make a keystroke look cheap, so the run stops with
    // an error before anything is measured.
    if (picker->tableView()->numberOfRows() < 10) {
        std::fprintf(stderr, "the filter left %d rows\n", picker->tableView()->numberOfRows());
        return 1;
    }

    // The names given here are the keys by which the figures are looked up below, so both places
    // must change together.
    bench::medianOf(benchmark::RegisterBenchmark("list_picker_keystroke", BM_ListPicker), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("list_widget_filter", BM_ListWidget), benchmark::kMicrosecond, 3);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("list picker of " + std::to_string(listCount) + " lists, one filter keystroke",
        { reporter.figures["list_picker_keystroke"].realTime, "us" },
        { reporter.figures["list_widget_filter"].realTime, "us (the same names filtered into a QListWidget)" },
        bench::Goal::atMost, 3.00);
    picker.reset();
    return 0;
}
