// Message cells offscreen: 20 demo-like HTML messages (paragraphs, a quoted
// reply, a table, an inline picture from the message's folder) configured
// into cells, until each cell's body has loaded and reported its first
// height, beside bare QWebEngineViews on the same profile loading the same
// documents from the same scheme to loadFinished, in the same run.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "kit/MessageBodyProfile.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"

#include "Configuration/CoreManager.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <vector>

#include <unistd.h>

using namespace orvanta;

namespace {

constexpr int width = 640;
long g_messages = 20;

class CountingDelegate final : public MessageTableCellViewDelegate {
public:
    int reports = 0;
    void messageTableCellViewCollapseCellClicked(MessageTableCellView *) override { }
    void messageTableCellViewDidUpdateHeight(MessageTableCellView *, bool, bool) override { }
    void messageTableCellViewDidGetMessageContentHeight(MessageTableCellView *, double, bool full) override
    {
        if (!full)
            ++reports;
    }
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *, Button *) override { }
};

QString demoBody(int i)
{
    QString body = QStringLiteral("<div style=\"font-family:sans-serif\"><p>Hi team,</p>");
    for (int p = 0; p < 4; ++p)
        body += QStringLiteral("<p>Paragraph %1 of message %2: the numbers for the quarter are in, and the plan for "
                               "the entrance needs one more look before Thursday.</p>")
                    .arg(p)
                    .arg(i);
    body += QStringLiteral("<table border=1 cellpadding=4><tr><td>Room</td><td>Thursday 10:00</td></tr>"
                           "<tr><td>Budget</td><td>12,400</td></tr></table>"
                           "<p><img src=\"cid:plan@bench\" width=\"200\"></p><p><a href=\"https://x.invalid/\">"
                           "the plan online</a></p></div>"
                           "<div class=\"gmail_extra\"><blockquote>Earlier: can you send the plan?</blockquote></div>");
    return body;
}

std::vector<std::shared_ptr<Message>> demoMessages(const QByteArray &picture)
{
    std::vector<std::shared_ptr<Message>> messages;
    for (int i = 0; i < g_messages; ++i) {
        auto message = std::make_shared<Message>();
        message->id = QStringLiteral("bench-message-%1").arg(i);
        message->from = QStringLiteral("Kira Novak <kira@example.invalid>");
        message->to = { QStringLiteral("me@example.invalid") };
        message->body = demoBody(i);
        auto file = std::make_shared<Attachment>();
        file->id = QStringLiteral("plan");
        file->name = QStringLiteral("plan.png");
        file->fileType = QStringLiteral("image/png");
        file->contentId = QStringLiteral("plan@bench");
        file->messageId = message->id;
        message->attachments = { file };
        const QString path = file->expectedFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(picture);
        messages.push_back(std::move(message));
    }
    return messages;
}

bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::vector<std::shared_ptr<Message>> g_demo;

void BM_MessageCells(benchmark::State &state)
{
    QWidget host;
    host.resize(width, 800);
    host.show();
    for (auto _ : state) {
        CountingDelegate delegate;
        std::vector<std::unique_ptr<MessageTableCellView>> cells;
        for (const std::shared_ptr<Message> &demo : g_demo) {
            auto message = std::make_shared<Message>(*demo);
            auto cell = std::make_unique<MessageTableCellView>(&host);
            cell->setGeometry(0, 0, width, 400);
            cell->show();
            cell->configure(message, &delegate, false, false);
            cells.push_back(std::move(cell));
        }
        if (!spinUntil([&] { return delegate.reports >= int(g_demo.size()); }))
            state.SkipWithError("the cells did not report their heights");
        state.PauseTiming();
        cells.clear();
        MessageBodyProfile::deleteRetired();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g_demo.size()));
}

void BM_BareViewsReference(benchmark::State &state)
{
    std::vector<QByteArray> documents;
    std::vector<QString> folders;
    for (const std::shared_ptr<Message> &message : g_demo) {
        // The same bytes the cells load: only what the cell adds is missing.
        QString html = *message->body;
        html.remove(QStringLiteral("cid:"));
        documents.push_back(
            (QStringLiteral("<!DOCTYPE html><html><body>") + html + QStringLiteral("</body></html>")).toUtf8());
        folders.push_back(attachmentsDirectory(message->id, std::nullopt));
    }
    QWidget host;
    host.resize(width, 800);
    host.show();
    for (auto _ : state) {
        int loaded = 0;
        std::vector<std::unique_ptr<QWebEngineView>> views;
        std::vector<QString> tokens;
        for (size_t i = 0; i < documents.size(); ++i) {
            const QString token = MessageBodyProfile::registerFolder(folders[i], documents[i]);
            tokens.push_back(token);
            auto view = std::make_unique<QWebEngineView>(&host);
            view->setPage(new QWebEnginePage(MessageBodyProfile::instance(), view.get()));
            view->setGeometry(0, 0, width - 40, 0);
            view->show();
            QObject::connect(view.get(), &QWebEngineView::loadFinished, [&loaded] { ++loaded; });
            view->load(MessageBodyProfile::documentUrl(token));
            views.push_back(std::move(view));
        }
        if (!spinUntil([&] { return loaded >= int(documents.size()); }))
            state.SkipWithError("the views did not load");
        state.PauseTiming();
        for (std::unique_ptr<QWebEngineView> &view : views)
            delete view->page();
        views.clear();
        for (const QString &token : tokens)
            MessageBodyProfile::unregisterToken(token);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(documents.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_messages = bench::benchSize(20, 4);
    QImage image(QSize(200, 120), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    g_demo = demoMessages(picture);

    // The engine's first start is neither's: one load before measuring.
    {
        QWebEngineView warm;
        warm.setPage(new QWebEnginePage(MessageBodyProfile::instance(), &warm));
        bool done = false;
        QObject::connect(&warm, &QWebEngineView::loadFinished, [&done] { done = true; });
        const QString token = MessageBodyProfile::registerFolder(QString(), QByteArrayLiteral("<p>warm</p>"));
        warm.load(MessageBodyProfile::documentUrl(token));
        spinUntil([&] { return done; });
        delete warm.page();
        MessageBodyProfile::unregisterToken(token);
    }

    const int repetitions = int(bench::benchSize(5, 1));
    const int iterations = int(bench::benchSize(3, 1));
    bench::medianOf(
        benchmark::RegisterBenchmark("message_cells", BM_MessageCells), benchmark::kMillisecond, repetitions)
        ->Iterations(iterations);
    bench::medianOf(benchmark::RegisterBenchmark("bare_views_reference", BM_BareViewsReference),
        benchmark::kMillisecond, repetitions)
        ->Iterations(iterations);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure(
        std::to_string(g_messages) + " demo-like messages in message cells up to each first height report",
        { time("message_cells"), "ms" },
        { time("bare_views_reference"), "ms (bare QWebEngineViews on the same profile loading the same documents)" },
        bench::Goal::atMost, 1.30);
    g_demo.clear();
    return 0;
}
