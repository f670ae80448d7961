// The activity feed's table adaptor over 2,000 activities (half of them
// naming one of 500 stored contacts) in an offscreen kit table with the
// feed's cells: the table loaded (every height asked, the first viewport made
// and painted), and scrolled top to bottom a viewport at a time, each painted
// with the middle row selected and the rows' contact lookups answered between
// two steps; beside a bare kit table whose rows are three plain labels holding
// the same texts at the same heights, doing the same work in the same run.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "activity/ActivityFeedDataSourceDelegate.h"
#include "activity/NoActivityTableCellView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "shell/ShellStores.h"

#include "Activity/Activity.h"
#include "Activity/ActivityDataSource.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "SupportingFiles/DisplayDates.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

using orvanta::ActivityDataSourceItem;

const int rowCount = int(orvanta::bench::benchSize(2000, 200));
const int contactCount = int(orvanta::bench::benchSize(500, 50));
constexpr QSize viewportSize(280, 700);
const QDateTime benchNow(QDate(2026, 11, 2), QTime(12, 0), Qt::UTC);

QString contactAddress(int index)
{
    return QStringLiteral("person%1@example.invalid").arg(index);
}

// Even rows name a stored contact, odd ones an address nobody stored.
orvanta::Activity activityAt(int index)
{
    orvanta::Activity activity;
    activity.id = QStringLiteral("a%1").arg(index);
    activity.threadId = QStringLiteral("t%1").arg(index);
    activity.recipient = index % 2 == 0 ? contactAddress((index / 2) % contactCount)
                                        : QStringLiteral("visitor%1@elsewhere.invalid").arg(index);
    activity.subject = QStringLiteral("Quarterly plans, part %1").arg(index);
    switch (index % 3) {
    case 0:
        activity.type = orvanta::ActivityType::read;
        break;
    case 1:
        activity.type = orvanta::ActivityType::link;
        activity.url = QStringLiteral("https://example.invalid/pages/%1").arg(index);
        break;
    default:
        activity.type = orvanta::ActivityType::attachment;
        activity.filename = QStringLiteral("Report %1.pdf").arg(index);
        break;
    }
    activity.date = benchNow.addSecs(-90 * index);
    activity.updatedDate = activity.date;
    return activity;
}

const std::vector<ActivityDataSourceItem> &items()
{
    static const std::vector<ActivityDataSourceItem> made = [] {
        std::vector<ActivityDataSourceItem> rows;
        for (int i = 0; i < rowCount; ++i)
            rows.push_back(ActivityDataSourceItem::activity(activityAt(i)));
        return rows;
    }();
    return made;
}

void storeContacts()
{
    std::vector<orvanta::Contact> records;
    for (int i = 0; i < contactCount; ++i) {
        orvanta::Contact contact;
        contact.type = orvanta::ContactType::personal;
        contact.patchLevel = orvanta::ContactPatchLevel::personal;
        contact.givenName = QStringLiteral("Given%1").arg(i);
        contact.familyName = QStringLiteral("Family%1").arg(i);
        contact.fullName = contact.givenName + QLatin1Char(' ') + *contact.familyName;
        contact.email = contactAddress(i);
        contact.id = contact.email + QStringLiteral("-personal");
        records.push_back(contact);
    }
    orvanta::Cache::sharedInstance().saveBatch(records, false);
}

struct AdaptorTable {
    AdaptorTable()
    {
        table.resize(viewportSize);
        using orvanta::ActivityFeedDataSourceDelegate;
        table.registerCell(ActivityFeedDataSourceDelegate::notificationCell(),
            [] { return new orvanta::NotificationTableCellView(orvanta::shellStores().contactStore()); });
        table.registerCell(
            ActivityFeedDataSourceDelegate::loadMoreCell(), [] { return new orvanta::LoadMoreTableCellView; });
        table.registerCell(ActivityFeedDataSourceDelegate::emptyStateCell(),
            [] { return new orvanta::NoActivityTableCellView(orvanta::shellStores().stateStore()); });
        adaptor = std::make_shared<ActivityFeedDataSourceDelegate>(
            orvanta::shellStores().threadStore(), orvanta::shellStores().userStore(),
            orvanta::shellStores().stateStore(), &table, [](qint64 row) { return items()[size_t(row)]; },
            [] { return std::shared_ptr<orvanta::ActivityDataSource>(); }, [] { return qint64(rowCount); });
        table.show();
    }
    orvanta::KitTableView table;
    std::shared_ptr<orvanta::ActivityFeedDataSourceDelegate> adaptor;
};

// The reference row: the person, what happened with the subject, and when.
class LabelRow final : public QWidget {
public:
    LabelRow()
    {
        auto *texts = new QVBoxLayout;
        texts->addWidget(&name);
        texts->addWidget(&action);
        auto *row = new QHBoxLayout(this);
        row->addLayout(texts, 1);
        row->addWidget(&when);
        for (QLabel *label : { &name, &action, &when })
            label->setTextFormat(Qt::PlainText);
    }
    QLabel name;
    QLabel action;
    QLabel when;
};

class LabelRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        auto *cell = static_cast<LabelRow *>(table->makeView(QStringLiteral("labels")));
        if (!cell) {
            cell = new LabelRow;
            orvanta::KitTableView::setIdentifier(cell, QStringLiteral("labels"));
        }
        const orvanta::Activity &activity = *items()[size_t(row)].activityValue();
        cell->name.setText(*activity.recipient);
        switch (activity.type) {
        case orvanta::ActivityType::link:
            cell->action.setText(QStringLiteral("clicked ") + *activity.url);
            break;
        case orvanta::ActivityType::attachment:
            cell->action.setText(QStringLiteral("downloaded ") + *activity.filename);
            break;
        default:
            cell->action.setText(QStringLiteral("read ") + *activity.subject);
            break;
        }
        cell->when.setText(orvanta::timeAgoString(activity.date));
        return cell;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int) override
    {
        return orvanta::ActivityFeedDataSourceDelegate::rowHeight;
    }
};

struct LabelTable {
    LabelTable()
    {
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(viewportSize);
        table.show();
    }
    orvanta::KitTableView table;
    LabelRows rows;
};

void paint(orvanta::KitTableView &table, QImage &canvas)
{
    QPainter painter(&canvas);
    table.viewport()->render(&painter);
    painter.end();
    // As the program's loop would between two steps: the lookups land.
    QCoreApplication::processEvents();
}

template<class Shown> void load(benchmark::State &state)
{
    Shown shown;
    QImage canvas(shown.table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        shown.table.reloadData();
        paint(shown.table, canvas);
    }
}

template<class Shown> void scroll(benchmark::State &state)
{
    Shown shown;
    shown.table.reloadData();
    QImage canvas(shown.table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = shown.table.verticalScrollBar();
    const int step = shown.table.viewport()->height();
    for (auto _ : state) {
        for (int top = 0; top <= bar->maximum(); top += step) {
            bar->setValue(top);
            shown.table.selectRowIndexes({ shown.table.rowAt(QPoint(10, step / 2)) }, false);
            paint(shown.table, canvas);
        }
    }
}

void BM_AdaptorLoad(benchmark::State &state)
{
    load<AdaptorTable>(state);
}
void BM_LabelsLoad(benchmark::State &state)
{
    load<LabelTable>(state);
}
void BM_AdaptorScroll(benchmark::State &state)
{
    scroll<AdaptorTable>(state);
}
void BM_LabelsScroll(benchmark::State &state)
{
    scroll<LabelTable>(state);
}

// A whole scroll takes about a second: the median of a few of each.
const int scrolls = int(orvanta::bench::benchSize(5, 1));

BENCHMARK(BM_AdaptorLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelsLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdaptorScroll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(scrolls)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LabelsScroll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(scrolls)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The rows are handed the library's stores: the library is configured
    // on a scratch home, and nothing leaves the machine (a closed port).
    const orvanta::bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
    QApplication app(argc, argv);
    orvanta::CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());
    storeContacts();
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string rows = std::to_string(rowCount) + " activities";
    orvanta::bench::reportFigure("activity feed table, " + rows + ": loaded, the first viewport made and painted",
        { reporter.figures["BM_AdaptorLoad"].realTime, "us" },
        { reporter.figures["BM_LabelsLoad"].realTime, "us (a bare kit table, three labels a row, same texts)" },
        orvanta::bench::Goal::atMost, 2.0);
    orvanta::bench::reportFigure(
        "activity feed table, " + rows + ": scrolled top to bottom, each viewport painted with a row selected",
        { reporter.figures["BM_AdaptorScroll"].realTime, "ms" },
        { reporter.figures["BM_LabelsScroll"].realTime, "ms (the same bare table scrolled the same way)" },
        orvanta::bench::Goal::atMost, 2.0);
    return 0;
}
