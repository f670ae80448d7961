// A row swiped offscreen: 1,000 moves of one thread row's content with the
// live feedback (the four swipe actions read from the preferences at each
// move) and a repaint, beside a bare QScrollArea whose bar goes through the
// same values and is repainted, in the same run.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

const int moveCount = int(orvanta::bench::benchSize(1000, 200));
constexpr QSize rowSize(400, orvanta::ThreadTableCellView::normalHeight);

// Out to the left through every zone and back, then the same to the right.
const std::vector<int> &offsets()
{
    // Built on the first call and kept, so both benchmarks walk the identical list and later calls
    // just return a reference.
    static const std::vector<int> made = [] {
        std::vector<int> list;
        // The floor of 1 keeps the divisions below defined when moveCount is under 4. When
        // moveCount is not a multiple of 4, the leftover moves reach phase 4, which the modulo
        // sends back to case 0.
        const int quarter = std::max(1, moveCount / 4);
        for (int i = 0; i < moveCount; ++i) {
            const int phase = i / quarter;
            const int step = i % quarter;
            // Multiplying before dividing keeps the steps fine. With 1,000 moves and a width of
            // 400, quarter is 250 and step 249 gives 99,600 / 250 = 398. The phases then run 0 to
            // 398, 400 down to 2, 0 to -398 and -400 up to -2, so the full width is reached at the
            // start of the two return phases.
            const int span = rowSize.width() * step / quarter;
            switch (phase % 4) {
            case 0:
                list.push_back(span);
                break;
            case 1:
                list.push_back(rowSize.width() - span);
                break;
            case 2:
                list.push_back(-span);
                break;
            default:
                list.push_back(span - rowSize.width());
                break;
            }
        }
        return list;
    }();
    return made;
}

orvanta::Thread benchThread()
{
    QJsonArray messages { QJsonObject { { "id", "m1" }, { "from", "Ann Lee <ann@example.invalid>" },
        { "to", QJsonArray { "me@example.invalid" } }, { "read", false },
        { "snippet", "Thanks for the quick reply; the numbers look right to me." },
        { "internal", "2024-03-05T09:30:00.000Z" } } };
    return orvanta::Thread(
        QJsonObject { { "id", "t1" }, { "account", "a" }, { "box", "inbox" }, { "status", "resolved" },
            { "subject", "Thread subject" }, { "internal", "2024-03-05T09:30:00.000Z" }, { "messages", messages } });
}

// One iteration is a full pass over offsets(). The row is built, configured and shown before the
// loop, so the timing covers the moves and repaints alone.
void BM_RowSwipe(benchmark::State &state)
{
    std::unique_ptr<orvanta::ThreadTableCellView> row(
        orvanta::ThreadTableCellView::make(orvanta::shellStores(), orvanta::ThreadTableCellView::normalIdentifier()));
    row->resize(rowSize);
    row->configure(
        benchThread(), true, orvanta::ThreadsDataSourceMode::mail(orvanta::MailBox(orvanta::MailBox::Kind::inbox)));
    row->show();
    QScrollBar *bar = row->scrollView()->horizontalScrollBar();
    QImage canvas(rowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const int offset : offsets()) {
            bar->setValue(offset);
            // The painter lives for one move: it must end before the next one opens on the same
            // image, since a QImage takes one active painter at a time.
            QPainter painter(&canvas);
            row->render(&painter);
        }
    }
    // Counts moves, so the items rate is per move while the reported time is for the whole pass.
    state.SetItemsProcessed(state.iterations() * moveCount);
}

// The reference: a bare scroll area of the same size over a label, its bar
// moved through the same values and repainted.
void BM_ScrollAreaReference(benchmark::State &state)
{
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QLabel(QStringLiteral("Ann Lee\nThread subject\nThanks for the quick reply."));
    content->resize(rowSize);
    // The area takes ownership of the label and deletes it with itself.
    area.setWidget(content);
    area.resize(rowSize);
    area.show();
    QScrollBar *bar = area.horizontalScrollBar();
    // The label is exactly as wide as the area, so the area's own range would be 0 to 0 and
    // setValue would clamp every offset to 0. The range is widened by hand after show(), because
    // QScrollArea recomputes it when it is resized.
    bar->setRange(-rowSize.width(), rowSize.width());
    QImage canvas(rowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const int offset : offsets()) {
            bar->setValue(offset);
            QPainter painter(&canvas);
            area.render(&painter);
        }
    }
    state.SetItemsProcessed(state.iterations() * moveCount);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace orvanta;
    const bench::TemporaryDataHome home;
    // The environment has to be in place before QApplication is constructed, which is when Qt
    // picks its platform plugin.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<bench::BenchConfiguration>());
    // The account id is the one benchThread() puts on its thread. The four preferences name four
    // different actions, one for a short and one for a long swipe on either side.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a" }, { "type", "google" }, { "email", "me@example.invalid" } } } },
        { "preferences",
            QJsonObject { { "swipeLongRight", "list" }, { "swipeShortRight", "later" }, { "swipeShortLeft", "archive" },
                { "swipeLongLeft", "trash" } } } }));
    // Builds the list now; otherwise the first timed pass of whichever benchmark ran first would
    // also pay for filling it.
    offsets();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("row_swipe", BM_RowSwipe), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("scroll_area_reference", BM_ScrollAreaReference),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The name must be spelled as in the registrations above, because it is the key into the
    // reporter's figures.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("row swipe, " + std::to_string(moveCount)
            + " moves of one row's content with live feedback from the preferences, each repainted",
        { time("row_swipe"), "ms" },
        { time("scroll_area_reference"), "ms (a bare QScrollArea's bar through the same values, repainted)" },
        bench::Goal::atMost, 2.00);
    return 0;
}
