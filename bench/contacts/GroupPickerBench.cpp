// The group picker offscreen over 2,000 stored groups: one filter keystroke
// (the store's folded search, the sort, the reload, the cells in view and a
// paint with row 0 highlighted), beside the same work done bare: a folded
// substring select on the same schema and a QListWidget refilled with the
// names and painted, in the same run.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "popovers/ContactGroupPopoverViewController.h"

#include "Base/Store/Cache.h"
#include "Base/Store/TextFolding.h"
#include "Configuration/CoreManager.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Team/TeamStore.h"
#include "controls/TableView.h"
#include "controls/TextField.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPixmap>

#include <algorithm>
#include <cstdio>

namespace {

using namespace orvanta;

// Set before main runs. groups() makes this many, and main compares the picker's item count with
// it.
const int groupCount = int(bench::benchSize(2000, 200));
// One more letter each time: the second keystroke narrows the first.
const QString filters[] = { QStringLiteral("oup 01"), QStringLiteral("oup 012") };

// The column order matters: the INSERT in main names no columns and binds id, name, created,
// updatedDate and team by position.
const char *rawGroupSchema = R"sql(
CREATE TABLE "ContactGroup" ("id" TEXT, "name" TEXT, "created" INTEGER, "updatedDate" INTEGER, "team" TEXT);
CREATE INDEX "ContactGroup(id)" ON "ContactGroup"("id");
)sql";

std::vector<ContactGroup> groups()
{
    std::vector<ContactGroup> made;
    for (int i = 0; i < groupCount; ++i) {
        // The number is padded to four digits, as in "Group 0007", so the filters match a known
        // set: "oup 01" finds 0100 to 0199, a hundred groups, and "oup 012" finds the ten from
        // 0120 to 0129. Both ranges also exist in a run of 200 groups. Every third group belongs
        // to a team, so null and filled team columns both occur.
        ContactGroup group(QStringLiteral("Group %1").arg(i, 4, 10, QChar(u'0')),
            i % 3 == 0 ? std::optional<QString>(QStringLiteral("team-1")) : std::nullopt);
        group.id = QStringLiteral("g%1").arg(i);
        made.push_back(group);
    }
    // Stored out of order, as the service hands them.
    std::reverse(made.begin(), made.end());
    return made;
}

// Set by main before the benchmarks run. g_picker borrows the controller that main owns and is not
// valid after main resets it.
ContactGroupPopoverViewController *g_picker = nullptr;
bench::RawDatabase *g_raw = nullptr;
sqlite3_stmt *g_select = nullptr;
QStringList g_names;

void BM_GroupPicker(benchmark::State &state)
{
    TextField *field = g_picker->textField();
    TableView *table = g_picker->tableView();
    QWidget *view = g_picker->view();
    // Made once, so that allocating the pixmap is not counted with each keystroke.
    QPixmap canvas(view->size());
    int turn = 0;
    for (auto _ : state) {
        // Alternates between the two filters, so the text differs from that of the iteration
        // before. Half of the keystrokes narrow the result to ten groups and the others widen it
        // to a hundred.
        field->setPlainText(filters[turn++ % 2]);
        // Lays out the cells now, so that render() paints the new rows and the layout is timed
        // with the keystroke that caused it.
        table->layoutSubtreeIfNeeded();
        view->render(&canvas);
    }
    // The painted work is meant to include a highlighted first row, so a run that lost the
    // selection is reported as an error.
    if (table->selectedRow() != 0)
        state.SkipWithError("row 0 is not highlighted");
    state.SetItemsProcessed(state.iterations());
}

void BM_RawSelectAndListWidget(benchmark::State &state)
{
    QListWidget list;
    list.resize(ContactGroupPopoverViewController::width, ContactGroupPopoverViewController::height);
    list.show();
    QPixmap canvas(list.size());
    const int flags = TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive;
    int turn = 0;
    for (auto _ : state) {
        // instr() compares the text exactly, so the filter has to be folded just as the query
        // folds the name column.
        const QByteArray folded = TextFolding::fold(filters[turn++ % 2], flags).toUtf8();
        // A statement that has been stepped must be reset before it takes a new binding; without
        // this the second iteration would fail to bind its filter.
        sqlite3_reset(g_select);
        sqlite3_bind_text(g_select, 1, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
        std::vector<std::pair<QString, ContactGroup>> rows;
        while (sqlite3_step(g_select) == SQLITE_ROW) {
            ContactGroup group;
            group.id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(g_select, 0)));
            group.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(g_select, 1)));
            // sqlite3_column_text returns a null pointer for NULL, which would turn into an empty
            // but present team. Testing the type first keeps groups without a team at nullopt.
            if (sqlite3_column_type(g_select, 2) != SQLITE_NULL)
                group.team = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(g_select, 2)));
            // The lower-case name is stored as a sort key, so it is computed once per row and not
            // in each comparison. std::move is merely a cast here: toLower() has made its own
            // string before the pair takes over the group, so the order of the arguments does not
            // matter.
            rows.emplace_back(group.name.toLower(), std::move(group));
        }
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        list.clear();
        for (const auto &row : rows)
            list.addItem(row.second.name);
        // turn was already advanced when the filter was read, so turn - 1 gives the same one
        // again: after the first read turn is 1 and filters[0] is shown.
        list.addItem(QStringLiteral("Create New Group \"") + filters[(turn - 1) % 2] + QLatin1Char('"'));
        // With no match, this selects the "Create New Group" row, as the list then has no other.
        list.setCurrentRow(0);
        // Forces the item layout before painting, as layoutSubtreeIfNeeded() does on the picker's
        // side.
        list.doItemsLayout();
        list.render(&canvas);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    // Both variables are set before QApplication is built: Qt picks its platform plugin in that
    // constructor, and a later change would come too late to run without a display.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());

    const std::vector<ContactGroup> stored = groups();
    Cache::sharedInstance().saveBatch(stored, false);
    bench::RawDatabase raw(home.path() + QStringLiteral("/raw-groups.sqlite"), rawGroupSchema);
    sqlite3_stmt *insert = raw.prepare(R"sql(INSERT INTO "ContactGroup" VALUES (?, ?, ?, ?, ?))sql");
    // One transaction around the inserts; otherwise SQLite would commit each row by itself, which
    // is far slower.
    raw.exec("BEGIN");
    for (const ContactGroup &group : stored) {
        const QByteArray id = group.id.toUtf8();
        const QByteArray name = group.name.toUtf8();
        const QByteArray team = group.team.value_or(QString()).toUtf8();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, group.created.toMSecsSinceEpoch());
        sqlite3_bind_int64(insert, 4, group.updatedDate.toMSecsSinceEpoch());
        // A missing team is bound as NULL, not as the empty text that value_or produced, so the
        // select reads it back as no team.
        if (group.team)
            sqlite3_bind_text(insert, 5, team.constData(), int(team.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 5);
        sqlite3_step(insert);
    }
    raw.exec("COMMIT");
    // Has to come before the prepare below, because SQLite resolves function names while preparing
    // and would reject the unknown orvanta_fold.
    TextFolding::registerSqlFunction(raw.handle());
    g_select = raw.prepare(R"sql(SELECT "id", "name", "team", "created", "updatedDate" FROM "ContactGroup"
        WHERE instr(orvanta_fold("name", 3), ?) > 0)sql");
    g_raw = &raw;

    // Created after the groups were saved, so that it opens with the full list checked below.
    auto picker = std::make_unique<ContactGroupPopoverViewController>(
        nullptr, ContactGroupStore::instance(), TeamStore::sharedInstance());
    picker->view()->show();
    picker->tableView()->layoutSubtreeIfNeeded();
    g_picker = picker.get();
    // Stops the program before anything is measured: a picker that opened with too few groups
    // would look fast for the wrong reason.
    if (picker->items().size() != size_t(groupCount)) {
        std::fprintf(stderr, "the picker opened with %zu groups\n", picker->items().size());
        return 1;
    }
    picker->textField()->setPlainText(filters[0]);
    // The first filter should leave about a hundred rows, so fewer than ten means that the filter
    // text did not take effect.
    if (picker->tableView()->numberOfRows() < 10) {
        std::fprintf(stderr, "the filter left %d rows\n", picker->tableView()->numberOfRows());
        return 1;
    }

    bench::medianOf(benchmark::RegisterBenchmark("group_picker_keystroke", BM_GroupPicker), benchmark::kMicrosecond, 3);
    bench::medianOf(
        benchmark::RegisterBenchmark("raw_select_list_widget", BM_RawSelectAndListWidget), benchmark::kMicrosecond, 3);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("group picker of " + std::to_string(groupCount) + " groups, one filter keystroke",
        { reporter.figures["group_picker_keystroke"].realTime, "us" },
        { reporter.figures["raw_select_list_widget"].realTime,
            "us (a bare folded select on the same schema, the names into a QListWidget)" },
        bench::Goal::atMost, 3.00);
    // Destroys the widgets while the QApplication still exists. g_picker dangles from here on, but
    // the benchmarks have finished.
    picker.reset();
    return 0;
}
