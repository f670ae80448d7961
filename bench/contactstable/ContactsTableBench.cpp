// The contacts screen's table, offscreen, over 10,000 stored contacts of two
// groups: a viewport scrolled and painted at a time, and the list of every
// contact loaded and inserted in one report; beside a bare kit table with
// plain label cells of the same texts, columns and heights, which reads the
// same contacts from the store and inserts them in one batch, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "ScreenBench.h"

#include "contacts/ContactsViewController.h"
#include "controls/TableView.h"
#include "shell/ShellStores.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The number of contacts fill() stores and also the number the screen waits for, so the two cannot
// drift apart.
const int rowCount = int(orvanta::bench::benchSize(10000, 500));
constexpr QSize screenSize(1100, 760);

// The constructor takes just the name; the id is then set to a fixed value, because the contacts
// in fill() refer to their groups by "g1" and "g2".
orvanta::ContactGroup benchGroup(const QString &id, const QString &name)
{
    orvanta::ContactGroup group(name);
    group.id = id;
    return group;
}

void fill()
{
    static const char *givens[] = { "Ada", "Ben", "Cem", "Dora", "Elena", "Farid", "Grace", "Hugo", "Ines", "Jonas" };
    orvanta::Cache &cache = orvanta::Cache::sharedInstance();
    cache.save(benchGroup("g1", "Customers"));
    cache.save(benchGroup("g2", "Suppliers"));
    std::vector<orvanta::Contact> records;
    for (int i = 0; i < rowCount; ++i) {
        orvanta::Contact contact;
        contact.type = orvanta::ContactType::personal;
        contact.patchLevel = orvanta::ContactPatchLevel::personal;
        contact.givenName = QString::fromLatin1(givens[i % 10]);
        contact.familyName = QStringLiteral("Family%1").arg(i);
        contact.fullName = contact.givenName + QLatin1Char(' ') + *contact.familyName;
        contact.email = QStringLiteral("person%1@example.invalid").arg(i);
        contact.id = contact.email + QStringLiteral("-personal");
        // Contacts 0, 3 and 6 are in both groups; of the others the odd ones are in g1 and the
        // even ones in g2, so 4 gets g2 and 5 gets g1. The cells thus show one or two groups in a
        // fixed pattern.
        contact.groups = i % 3 == 0 ? QStringList { "g1", "g2" } : QStringList { i % 2 ? "g1" : "g2" };
        records.push_back(contact);
    }
    cache.saveBatch(records, false);
}

// Runs the loop until done() holds; stops the program after 60 s.
template<class Done> void settle(Done done)
{
    // The condition is tested before events are processed, so a state that already holds returns
    // at once. The limit turns a load that never completes into an error message and exit code 1
    // instead of a hang.
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "the contacts did not arrive\n");
            std::exit(1);
        }
    }
}

// The measured side: the real contacts page. Screen and Labels both offer reload() and
// waitForRows(), and tableOf() accepts either, which is all the templates scroll and insert need
// from them.
struct Screen {
    Screen()
    {
        page = std::make_unique<orvanta::ContactsViewController>(orvanta::shellStores());
        page->view()->resize(screenSize);
        page->view()->show();
        page->viewDidAppear();
        // The rows arrive through the event loop, so the constructor returns when the table is
        // full. Scrolling then starts on a complete list, and the first load stays outside the
        // timed loop.
        waitForRows();
    }
    void waitForRows()
    {
        settle([&] { return page->tableView()->numberOfRows() == rowCount; });
    }
    // Starts the list of all contacts over and returns without waiting for it; insert() calls
    // waitForRows() next to measure up to the last row.
    void reload()
    {
        page->dataSource()->pause();
        page->dataSource()->set(orvanta::ContactsDataSourceMode::search(QString()));
    }
    orvanta::KitTableView &table() { return *page->tableView(); }
    std::unique_ptr<orvanta::ContactsViewController> page;
};

// The reference: label cells of the same texts in the same columns.
class LabelRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return int(contacts.size()); }
    QWidget *viewFor(orvanta::KitTableView *table, int column, int row) override
    {
        // Asks the table for a label it can use again and makes a new one if there is none. The
        // cast holds because the views given the "label" identifier in this class are QLabels.
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            // Keeps QLabel from checking each text for markup, so the label does plain text work
            // alone.
            label->setTextFormat(Qt::PlainText);
            // Without the identifier, makeView() could not find this label again under that name,
            // and scrolling would go on creating widgets.
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        const orvanta::Contact &contact = contacts[size_t(row)];
        // The columns come from the contacts page itself, so both tables have the same ones in the
        // same order.
        const QString &identifier = orvanta::ContactsViewController::columns()[size_t(column)].identifier;
        // fullName is optional and is read without a check; fill() sets it on each contact it
        // stores.
        if (identifier == QLatin1String("name"))
            label->setText(*contact.fullName);
        else if (identifier == QLatin1String("email"))
            label->setText(contact.email);
        else if (identifier == QLatin1String("groups"))
            label->setText(contact.groups.join(QStringLiteral("  ")));
        else
            label->clear();
        return label;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int) override
    {
        return orvanta::ContactsViewController::rowHeight;
    }
    std::vector<orvanta::Contact> contacts;
};

// The reference side. One LabelRows object serves as data source and delegate, and its contacts
// vector is what the table counts and draws.
struct Labels {
    Labels()
    {
        for (const auto &column : orvanta::ContactsViewController::columns())
            table.addColumn(column.identifier, column.width, column.title);
        table.setHeaderView(new orvanta::KitTableHeaderView);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(screenSize.width(), screenSize.height() - 90);
        table.show();
        reload();
    }
    void reload()
    {
        // The order matters. Emptying the vector and reloading takes the table to zero rows; then
        // the contacts are read, and the indexes 0 to n - 1 are reported as inserted. With the old
        // rows still in place, the table would count them in addition to the new ones.
        rows.contacts.clear();
        table.reloadData();
        rows.contacts = orvanta::ContactStore::instance().fetch(
            QString(), orvanta::ContactType::personal, orvanta::ContactSort::name);
        std::set<int> inserted;
        for (int row = 0; row < int(rows.contacts.size()); ++row)
            inserted.insert(row);
        // Groups the insertion into one batch, to compare with the single report in which the
        // screen receives its rows.
        table.beginUpdates();
        table.insertRows(inserted, orvanta::TableAnimation::effectFade);
        table.endUpdates();
        QCoreApplication::processEvents();
    }
    // Empty because reload() has already inserted the rows when it returns. It exists so that
    // insert() can treat both types alike.
    void waitForRows() { }
    orvanta::KitTableView &view() { return table; }
    orvanta::KitTableView table;
    LabelRows rows;
};

// The two overloads let scroll() reach the table of whichever type it is given.
orvanta::KitTableView &tableOf(Screen &screen)
{
    return screen.table();
}
orvanta::KitTableView &tableOf(Labels &labels)
{
    return labels.view();
}

template<class Shown> void scroll(benchmark::State &state)
{
    // Built before the measured loop and destroyed after it, so creating the page and loading the
    // contacts do not count towards scrolling.
    Shown shown;
    orvanta::bench::scrollAndPaint(state, tableOf(shown));
}

template<class Shown> void insert(benchmark::State &state)
{
    Shown shown;
    for (auto _ : state) {
        // The constructor has already shown the rows once, so each iteration measures replacing a
        // full list, from the store read to the last inserted row.
        shown.reload();
        shown.waitForRows();
    }
}

void BM_ScreenScroll(benchmark::State &state)
{
    scroll<Screen>(state);
}
void BM_LabelScroll(benchmark::State &state)
{
    scroll<Labels>(state);
}
void BM_ScreenInsertion(benchmark::State &state)
{
    insert<Screen>(state);
}
void BM_LabelInsertion(benchmark::State &state)
{
    insert<Labels>(state);
}

// Registered before main starts, under the function's name; main looks up the figures by these
// names. The units chosen here match the labels printed there, "us" for scrolling and "ms" for
// insertion.
BENCHMARK(BM_ScreenScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenInsertion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelInsertion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The screen is handed the library's stores.
    const orvanta::bench::ScreenBenchProcess process(argc, argv);
    // Must precede the benchmarks: Screen waits until the table has rowCount rows, and with no
    // contacts stored it would run into the time limit of settle().
    fill();
    orvanta::bench::MedianReporter reporter;
    orvanta::bench::ScreenBenchProcess::runBenchmarks(argc, argv, reporter);

    orvanta::bench::reportFigure(
        "contacts table of " + std::to_string(rowCount) + " contacts: a viewport scrolled and painted",
        { reporter.figures["BM_ScreenScroll"].realTime, "us" },
        { reporter.figures["BM_LabelScroll"].realTime, "us (a kit table with label cells of the same texts)" },
        orvanta::bench::Goal::atMost, 2.5);
    orvanta::bench::reportFigure(
        "contacts table: every contact loaded and inserted in one report of " + std::to_string(rowCount) + " rows",
        { reporter.figures["BM_ScreenInsertion"].realTime, "ms" },
        { reporter.figures["BM_LabelInsertion"].realTime,
            "ms (the same store read, then one batch into a kit table with label cells)" },
        orvanta::bench::Goal::atMost, 2.0);
    return 0;
}
