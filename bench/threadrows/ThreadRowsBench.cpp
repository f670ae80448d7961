// Thread rows offscreen: one normal row configured, laid out and painted for
// 2,000 items in turn (threads and drafts mixed, the row reused between them),
// beside a bare widget holding as many QLabels set to the same texts and
// painted, in the same run. The senders' avatar look-ups run off the main
// thread and are not counted.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/DisplayDates.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using orvanta::ThreadsDataSourceItem;

// Set during static initialisation, before main has made anything, so benchSize must be able to
// answer that early. items() and the item counts of both benchmarks read this one value.
const int rowCount = int(orvanta::bench::benchSize(2000, 200));
// Shared by the row, the bare widget and both canvases, so the two sides paint the same area.
constexpr QSize rowSize(400, orvanta::ThreadTableCellView::normalHeight);

// Both benchmarks walk this one vector, built on the first call and kept until the process ends,
// so they compare the same items in the same order.
const std::vector<ThreadsDataSourceItem> &items()
{
    static const std::vector<ThreadsDataSourceItem> made = [] {
        std::vector<ThreadsDataSourceItem> list;
        for (int i = 0; i < rowCount; ++i) {
            // Indexes 3, 7, 11 and so on become drafts: of 2,000 items 500 are drafts and 1,500
            // threads. In order, the reused row meets three threads, then a draft.
            if (i % 4 == 3) {
                auto draft = std::make_shared<orvanta::Draft>();
                draft->id = QStringLiteral("d%1").arg(i);
                // One recipient at least is needed: BM_LabelsReference takes to.first().
                draft->to = { QStringLiteral("Bo Park <bo%1@example.invalid>").arg(i % 7) };
                draft->subject = QStringLiteral("Draft number %1").arg(i);
                draft->body = QStringLiteral("<p>Here is what I have so far for item %1 &amp; the rest.</p>").arg(i);
                draft->updatedDate = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC);
                list.push_back(ThreadsDataSourceItem::draft(draft));
                continue;
            }
            QJsonArray messages;
            // The bound includes i % 3, so a thread has one to three messages: i = 4 gives two, i
            // = 5 three. It is never empty, which messages.last() in the reference relies on.
            for (int m = 0; m <= i % 3; ++m)
                messages.append(QJsonObject { { "id", QStringLiteral("t%1-m%2").arg(i).arg(m) },
                    { "from", QStringLiteral("Ann Lee <ann%1@example.invalid>").arg(i % 7) },
                    { "to", QJsonArray { "me@example.invalid" } }, { "read", i % 2 == 0 }, { "starred", i % 5 == 0 },
                    { "tracked", i % 6 == 0 }, { "tracks", i % 12 },
                    { "snippet",
                        QStringLiteral("Thanks for the quick reply; I went through the numbers again and they look "
                                       "right to me (%1).")
                            .arg(i) },
                    { "internal", "2024-03-05T09:30:00.000Z" } });
            orvanta::Thread thread(QJsonObject { { "id", QStringLiteral("t%1").arg(i) }, { "account", "a" },
                { "box", "inbox" }, { "status", "resolved" }, { "subject", QStringLiteral("Thread subject %1").arg(i) },
                { "internal", "2024-03-05T09:30:00.000Z" }, { "messages", messages } });
            list.push_back(ThreadsDataSourceItem::thread(thread, orvanta::ThreadsDataSourceItemSort::Internal));
        }
        return list;
    }();
    return made;
}

const orvanta::ThreadsDataSourceMode &inbox()
{
    static const auto mode = orvanta::ThreadsDataSourceMode::mail(orvanta::MailBox(orvanta::MailBox::Kind::inbox));
    return mode;
}

void BM_ThreadRows(benchmark::State &state)
{
    // One row serves the whole benchmark and is made before the timed loop, so its construction is
    // not counted. The stores it takes come after main has configured the core and the user.
    std::unique_ptr<orvanta::ThreadTableCellView> row(
        orvanta::ThreadTableCellView::make(orvanta::shellStores(), orvanta::ThreadTableCellView::normalIdentifier()));
    row->resize(rowSize);
    row->show();
    QImage canvas(rowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const ThreadsDataSourceItem &item : items()) {
            // The previous item may have been of the other kind, so the row is reset before each
            // configure. The reset is part of the timed work.
            row->prepareForReuse();
            row->configure(item, true, inbox());
            // The painter lives for one item only: an image takes one active painter at a time, so
            // this one must end before the next begins. The canvas is not cleared between items.
            QPainter painter(&canvas);
            row->render(&painter);
        }
    }
    // One iteration is a pass over the whole list, so the reported time is that of rowCount rows,
    // not of one.
    state.SetItemsProcessed(state.iterations() * rowCount);
}

// The reference: the texts a row shows, in as many labels, set and painted.
void BM_LabelsReference(benchmark::State &state)
{
    // Gathered before the timed loop, which leaves only setting and painting the labels in the
    // figure.
    std::vector<QStringList> texts;
    // One moment for the whole list, so that the time stamps are all worded against the same
    // "now".
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const ThreadsDataSourceItem &item : items()) {
        // An item without a thread value is a draft. Both branches give five strings in label
        // order, a draft's last one empty, so row.at(i) holds for i from 0 to 4; index 2 is the
        // long text.
        if (const std::optional<orvanta::Thread> &thread = item.threadValue())
            texts.push_back({ thread->messages.last().from, thread->subject, thread->messages.last().snippet,
                orvanta::toTimeStampString(thread->internalDate, now), QString::number(thread->count()) });
        else
            texts.push_back({ item.draftValue()->to.first(), item.draftValue()->subject, item.draftValue()->body,
                orvanta::toTimeStampString(item.draftValue()->updatedDate, now), QString() });
    }
    QWidget bare;
    bare.resize(rowSize);
    std::vector<QLabel *> labels;
    for (int i = 0; i < 5; ++i) {
        // The bare widget is the parent and deletes the labels; the vector only borrows them.
        auto *label = new QLabel(&bare);
        // Draft bodies hold <p> tags. Left to detect the format itself, QLabel would treat them as
        // rich text and lay out a document, which would change what the reference costs.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(i == 2);
        // Tops fall at 8, 28, 48, 68 and 88; the wrapping label, i == 2, is the taller one.
        label->setGeometry(70, 8 + 20 * i, 300, i == 2 ? 34 : 18);
        labels.push_back(label);
    }
    bare.show();
    QImage canvas(rowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const QStringList &row : texts) {
            for (int i = 0; i < 5; ++i)
                labels[size_t(i)]->setText(row.at(i));
            QPainter painter(&canvas);
            bare.render(&painter);
        }
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

} // namespace

// The order matters: the environment is set before QApplication, which picks its platform plugin
// as it is constructed, and the core and the signed-in user are in place before a benchmark builds
// a row.
int main(int argc, char **argv)
{
    using namespace orvanta;
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing leaves the machine: a picture address of the service would go
    // to a closed port.
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<bench::BenchConfiguration>());
    // The account id "a" is the one the threads of items() carry.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a" }, { "type", "google" }, { "email", "me@example.invalid" } } } } }));
    // BM_ThreadRows calls items() inside its timed loop, so without this call its first pass would
    // also pay for building the list.
    items();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("thread_rows", BM_ThreadRows), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("labels_reference", BM_LabelsReference), benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Looks figures up by the registered names, so a benchmark renamed above must be renamed in
    // the report below too. The figures exist only after the run.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("thread rows, " + std::to_string(rowCount)
            + " threads and drafts configured, laid out and painted in turn in one reused row",
        { time("thread_rows"), "ms" },
        { time("labels_reference"), "ms (as many bare QLabels set to the same texts and painted)" },
        bench::Goal::atMost, 2.00);
    return 0;
}
