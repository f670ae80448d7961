/*
 * Builds one HTML document from a thread's messages, loads it into an off-screen web view and
 * prints that view on request. layOut makes the view; its successful loads feed m_loads, and once
 * they have been quiet for a while m_settled runs, which is the owner's cue to call print. print
 * sends the view to a PDF file or to a printer, and both ways end in the same finished step.
 * memoryWebView and m_printingView may name the same view, and comparing them tells layOut whether
 * the earlier view can be retired.
 */
#include "reading/ThreadDetailPrinter.h"

#include "controls/MessageWebView.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"

#include "Base/Dispatch/TimeSource.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QWebEnginePage>

namespace orvanta {

ThreadDetailPrinter::ThreadDetailPrinter(std::function<void()> settled)
    : m_settled(std::move(settled))
{
    // Each successful load restarts the wait of settleDebounce seconds: loads at 0.0 and 0.3 give
    // one call to m_settled, at about 0.7. The string carried is ignored, only its arrival counts.
    m_subscriptions.add(m_loads.asObservable()
                            .debounce(durationFromSeconds(settleDebounce), Scheduler::main())
                            .observeOn(Scheduler::main())
                            .subscribe([this](const QString &) { m_settled(); }));
}

ThreadDetailPrinter::~ThreadDetailPrinter()
{
    // Disposed before the views go, as the subscription calls through this and a wait may still be
    // pending.
    m_subscriptions.dispose();
    for (MessageWebView *printView : { memoryWebView.data(), m_printingView.data() }) {
        if (printView)
            MessageBodyProfile::retire(printView);
    }
}

QPrinter &ThreadDetailPrinter::sharedPrinter()
{
    // Never destroyed: a print may still be running as the program ends.
    static QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// The parts are joined with nothing in between and null messages are skipped. A message without a
// body still gives its header block, and an empty list gives an empty string.
QString ThreadDetailPrinter::document(const std::vector<std::shared_ptr<Message>> &messages)
{
    QString document;
    for (const std::shared_ptr<Message> &message : messages) {
        if (!message)
            continue;
        document += message->formatMessageInfo();
        if (message->body)
            document += *message->body;
    }
    return document;
}

void ThreadDetailPrinter::layOut(const std::vector<std::shared_ptr<Message>> &messages, MessageWebView *body)
{
    const QString html = document(messages);
    if (!body)
        return;
    // The bodies go in unchanged, but only under the bodies' own scheme: a
    // relative reference reads at most a plain file directly in the
    // messages' folder, and local files and scripts stay out as in a cell.
    const QString folder = CoreManager::sharedConfiguration()->messagesDirectory();
    if (MessageWebView *earlier = memoryWebView.data(); earlier && earlier != m_printingView)
        MessageBodyProfile::retire(earlier);
    MessageWebView::Options options;
    options.html = html;
    options.baseFolder = folder;
    options.width = body->width();
    // The folder holds every message's files, in folders of their own.
    options.flatFolder = true;
    auto *view = new MessageWebView(options);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(std::max(1, body->width()), std::max(1, body->height()));
    QStringList trackers;
    for (const std::shared_ptr<Message> &message : messages) {
        if (message && message->blockedPixel && message->blockedPixel->url)
            trackers << QUrl(*message->blockedPixel->url).host();
    }
    view->bodyPage()->setTrackingHosts(trackers);
    // A failed load sends nothing, so it neither starts nor extends the wait for m_settled.
    QObject::connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok)
            m_loads.onNext(QString());
    });
    view->show();
    memoryWebView = view;
}

void ThreadDetailPrinter::print(QWidget *panelParent)
{
    // The panel runs its own event loop, during which layOut may replace this view. The QPointer
    // turns null if the view is destroyed, hence the second check after exec.
    QPointer<MessageWebView> printed(memoryWebView);
    if (!printed)
        return;
    QPrinter &printer = sharedPrinter();
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintDialog panel(&printer, panelParent);
    const bool accepted = panel.exec() == QDialog::Accepted;
    if (!printed)
        return;
    if (!accepted) {
        // A layout made while the panel was open has already put its own view here, and that one
        // must stay.
        if (memoryWebView == printed)
            memoryWebView.clear();
        MessageBodyProfile::retire(printed);
        return;
    }
    // Set before printing starts, so that a layOut during the print replaces memoryWebView without
    // retiring the view in use.
    m_printingView = printed;
    const auto finished = [this, printed](bool success) {
        if (!success)
            qCWarning(systemLog) << "A thread was not printed";
        if (m_printingView == printed)
            m_printingView.clear();
        if (memoryWebView == printed)
            memoryWebView.clear();
        MessageBodyProfile::retire(printed);
    };
    // A file of PDF gets the engine's own, its text kept; a printer gets
    // the pages as the engine draws them.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QObject::connect(printed->page(), &QWebEnginePage::pdfPrintingFinished, this,
            [finished](const QString &, bool success) { finished(success); });
        printed->page()->printToPdf(printer.outputFileName(), printer.pageLayout(), printer.pageRanges());
        return;
    }
    QObject::connect(printed, &QWebEngineView::printFinished, this, finished);
    printed->print(&printer);
}

} // namespace orvanta
