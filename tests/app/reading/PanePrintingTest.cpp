// Printing the thread in the reading pane: the document, when nothing is
// printed, the settling of the loads, the print panel and the PDF it makes,
// and what a body may read from the disk.

#include "app/reading/ReadingPaneFixture.h"

#include "controls/MessageWebView.h"
#include "kit/MessageBodyPage.h"
#include "state/HotkeyStore.h"

#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"

#include "support/widgets/ModalDialogs.h"
#include "support/widgets/PageScript.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWebEngineScript>

namespace orvanta::test {
namespace {

// Counts the prints the settled loads ask for, and which view each prints.
class PrintRecordingPane : public ThreadDetailViewController {
public:
    using ThreadDetailViewController::ThreadDetailViewController;
    // While false, a print is only recorded and no panel opens; set to true, the real printing
    // follows the recording.
    bool printForReal = false;
    // An entry turns null once its view is destroyed but still counts, so the size stays the
    // number of prints.
    std::vector<QPointer<MessageWebView>> printed;
    // Records the view before the real print runs, since that may close it and clear
    // memoryWebView.
    void printMemoryWebView() override
    {
        printed.emplace_back(memoryWebView);
        if (printForReal)
            ThreadDetailViewController::printMemoryWebView();
    }
};

// The subject doubles as the id, so messages of one document need different subjects. A body of
// nullopt stands for a message without one.
std::shared_ptr<Message> printedMessage(
    const QString &subject, const QStringList &to, const std::optional<QString> &body)
{
    auto message = std::make_shared<Message>();
    message->id = subject;
    message->subject = subject;
    message->from = QStringLiteral("Kira Novak <kira@example.invalid>");
    message->to = to;
    message->date = QDateTime(QDate(2026, 11, 30), QTime(10, 0), Qt::UTC);
    message->body = body;
    return message;
}

// Follows a print from command to paper: printThread or the print hotkey fills memoryWebView, its
// load settles, and after a pause printMemoryWebView is called, which the recording pane notes.
// showPrintable has to come first, as printing needs the last row's full cell with its body view.
class PanePrintingTest : public ReadingPaneTest {
protected:
    // Calls MainWindowTest::SetUp directly and then does the sign-in and the pane itself, because
    // the recording pane must be registered before makePane() asks the factory for one.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ControllerFactory::registerViewController(
            QStringLiteral("ThreadDetail"), QString(), [this] { return new PrintRecordingPane(*stores); });
        ASSERT_TRUE(signIn());
        makePane();
        ASSERT_TRUE(recording());
    }

    // Null when the pane is not the recording kind, which SetUp checks once for all tests.
    PrintRecordingPane *recording() { return dynamic_cast<PrintRecordingPane *>(pane.get()); }

    // Shows a thread of the bodies given and waits till its last row's body
    // view is there.
    void showPrintable(const std::vector<QString> &bodies, const QString &id = QStringLiteral("t-print"))
    {
        std::vector<bool> read(bodies.size(), false);
        const Thread thread = readingPaneThread(id, read);
        show(thread, storedMessages(thread, bodies));
        // Needs at least one body; for an empty list this would be -1, which is no row.
        const int last = int(bodies.size()) - 1;
        ASSERT_TRUE(waitFor([&] { return fullCell(last) && fullCell(last)->webView(); }));
    }

    // Prints by the command and waits for the print view's load.
    MessageWebView *printLoaded()
    {
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::print));
        run(20ms);
        MessageWebView *view = pane->memoryWebView;
        // No view means that nothing was printed, so callers assert on the result before using it.
        if (!view)
            return nullptr;
        // Takes the load's own result: a failed load leaves it false, the wait runs out and is
        // reported, and the view is still returned.
        bool loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&loaded](bool ok) { loaded = ok; });
        EXPECT_TRUE(waitFor([&] { return loaded; }));
        return view;
    }

    // Runs a script in the page's own world and waits for its answer.
    QVariant evaluate(MessageWebView *view, const QString &script) { return pageValue(view->page(), script); }
};

TEST_F(PanePrintingTest, TheDocumentIsEachMessagesHeaderBlockThenItsBodyInOrder)
{
    const QStringList to { QStringLiteral("demo@orvanta.invalid") };
    const std::vector<std::shared_ptr<Message>> messages { printedMessage("First plan", to, "<p>body one</p>"),
        printedMessage("Second plan", to, std::nullopt), printedMessage("Third plan", to, "<p>body three</p>") };
    const QString document = ThreadDetailViewController::printDocument(messages);
    // The second message has no body and adds its header block only, with nothing in place of the
    // body.
    EXPECT_EQ(document,
        messages[0]->formatMessageInfo() + "<p>body one</p>" + messages[1]->formatMessageInfo()
            + messages[2]->formatMessageInfo() + "<p>body three</p>");
    EXPECT_EQ(document.count(QStringLiteral("<h2")), 3);
    EXPECT_LT(document.indexOf("First plan"), document.indexOf("Second plan"));
    EXPECT_LT(document.indexOf("Second plan"), document.indexOf("body three"));

    // Without a To, a message gives only its body.
    const auto unaddressed = printedMessage("Nobody's", {}, "<p>only this</p>");
    EXPECT_EQ(ThreadDetailViewController::printDocument({ unaddressed }), QStringLiteral("<p>only this</p>"));
}

TEST_F(PanePrintingTest, NothingIsPrintedWithoutAFullLastRowInView)
{
    // No rows.
    pane->printThread();
    EXPECT_FALSE(pane->memoryWebView);

    // The inline draft last.
    showPrintable({ QStringLiteral("<p>one</p>"), QStringLiteral("<p>two</p>") });
    // Adds the draft's row after the two messages, so the last row is no longer a full message.
    pane->draftMessage = readingPaneDraft(QStringLiteral("print"));
    table()->reloadData();
    QCoreApplication::processEvents();
    pane->printThread();
    EXPECT_FALSE(pane->memoryWebView);
    pane->draftMessage.reset();

    // The last row scrolled out of the table's held views, then back.
    makePane(QSize(700, 260));
    std::vector<QString> tall;
    for (int i = 0; i < 4; ++i)
        tall.push_back(QStringLiteral("<div style=\"height:900px\">tall %1</div>").arg(i));
    const Thread thread = readingPaneThread(QStringLiteral("t-tall"), { false, false, false, false });
    show(thread, storedMessages(thread, tall));
    table()->scrollToEnd();
    QCoreApplication::processEvents();
    table()->verticalScrollBar()->setValue(0);
    run(50ms);
    // The check means something only if the table has let the last row go; if it still holds it,
    // the test fails and says so.
    if (table()->viewAt(0, 3) == nullptr) {
        pane->printThread();
        EXPECT_FALSE(pane->memoryWebView);
    } else {
        ADD_FAILURE() << "the table still holds the last row out of view";
    }
    table()->scrollToEnd();
    run(50ms);
    // A row scrolled back in needs its body view again before it can be printed, so the test waits
    // for it.
    ASSERT_TRUE(waitFor([&] { return fullCell(3) && fullCell(3)->webView(); }));
    pane->printThread();
    EXPECT_TRUE(pane->memoryWebView);
}

TEST_F(PanePrintingTest, TwoPrintsSettlingWithinTheDebouncePrintTheSecondOnce)
{
    showPrintable({ QStringLiteral("<p>one</p>"), QStringLiteral("<p>two</p>") });
    pane->printThread();
    // Kept as a QPointer because the second print may destroy this view before the two are
    // compared.
    const QPointer<MessageWebView> first(pane->memoryWebView);
    ASSERT_TRUE(first);
    MessageWebView *second = printLoaded();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second);
    // Counted from the second view's load: nothing yet after 300 ms, one print by 500 ms. The
    // pause therefore ends between the two, and a changed delay has to stay in that span.
    run(300ms);
    EXPECT_TRUE(recording()->printed.empty());
    run(200ms);
    ASSERT_EQ(recording()->printed.size(), 1u);
    EXPECT_EQ(recording()->printed.front().data(), second);
    // A further second shows that the first view's load does not bring a late print of its own.
    run(1000ms);
    EXPECT_EQ(recording()->printed.size(), 1u);
}

TEST_F(PanePrintingTest, ThePrintPanelMakesAPdfOfTheThreadAndLeavesThePrinterInPortrait)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("thread.pdf"));
    // The printer is shared, so the format, file name and orientation set here stay for later
    // prints, including the cancelled one below.
    QPrinter &printer = ThreadDetailViewController::sharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Starts in landscape, so that portrait at the end can only come from the printing.
    printer.setPageOrientation(QPageLayout::Landscape);
    recording()->printForReal = true;

    showPrintable({ QStringLiteral("<p>The gate at ten.</p>"), QString(), QStringLiteral("<p>Bring boots.</p>") });
    ASSERT_TRUE(printLoaded());
    bool panelShown = false;
    // Registered before the pause ends, because a modal panel holds up the test's own code and has
    // to be answered from the handler.
    onNextModal([&panelShown](QWidget *dialog) {
        panelShown = true;
        static_cast<QDialog *>(dialog)->accept();
    });
    run(500ms);
    EXPECT_TRUE(panelShown);
    ASSERT_EQ(recording()->printed.size(), 1u);
    // Printing a web page finishes asynchronously. The pane drops its view at the end, so the file
    // is read only after that.
    ASSERT_TRUE(waitFor([&] { return !pane->memoryWebView; }));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

    QPdfDocument document;
    ASSERT_EQ(document.load(pdf), QPdfDocument::Error::None);
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text();
    EXPECT_TRUE(text.contains(QStringLiteral("The gate at ten."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bring boots."))) << text.toStdString();
    // One heading per message, the one with the empty body included.
    EXPECT_EQ(text.count(QStringLiteral("Entrance plans")), 3) << text.toStdString();

    // A cancelled panel prints nothing and closes the view.
    QFile::remove(pdf);
    recording()->printed.clear();
    ASSERT_TRUE(printLoaded());
    onNextModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    run(500ms);
    ASSERT_EQ(recording()->printed.size(), 1u);
    EXPECT_FALSE(pane->memoryWebView);
    // Leaves time for a late write before looking for the file.
    run(200ms);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PanePrintingTest, ABodyReadsOnlyPlainFilesDirectlyInTheMessagesFolder)
{
    const QString folder = CoreManager::sharedConfiguration()->messagesDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    // A loaded picture reports a natural width of 6 and a refused one 0, which tells the two apart
    // in the checks below.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("inside.png"))));
    // The pictures outside the folder and in its subfolder really exist, so a width of 0 there
    // means refused and not missing.
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("../outside.png"))));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("sub/nested.png"))));
    // Cleaned of its "..", so the "file" picture tries a plain absolute address while "up" tries
    // the relative climb.
    const QString outside = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../outside.png")));
    const QString body = QStringLiteral("<img id=\"inside\" src=\"inside.png\"><img id=\"up\" src=\"../outside.png\">"
                                        "<img id=\"nested\" src=\"sub/nested.png\">"
                                        "<img id=\"file\" src=\"%1\">")
                             .arg(QUrl::fromLocalFile(outside).toString());
    // The name alone looks like a file of the messages folder; the base address makes it point to
    // the folder above.
    const QString based = QStringLiteral("<base href=\"%1\"><img id=\"based\" src=\"outside.png\">")
                              .arg(QUrl::fromLocalFile(QFileInfo(outside).absolutePath() + "/").toString());
    showPrintable({ body, based });
    MessageWebView *view = printLoaded();
    ASSERT_TRUE(view);
    run(100ms);
    // The script gives -1 while the picture is absent or still loading. It is asked up to 100
    // times, 20 ms apart, and a final -1 fails against both 6 and 0.
    const auto width = [&](const char *id) {
        const QString script = QStringLiteral("(function(){var i=document.getElementById('%1');"
                                              "return i && i.complete ? i.naturalWidth : -1;})()")
                                   .arg(QLatin1String(id));
        for (int tries = 0; tries < 100; ++tries) {
            const QVariant value = evaluate(view, script);
            if (value.toInt() >= 0)
                return value.toInt();
            run(20ms);
        }
        return -1;
    };
    EXPECT_EQ(width("inside"), 6);
    EXPECT_EQ(width("up"), 0);
    EXPECT_EQ(width("nested"), 0);
    EXPECT_EQ(width("file"), 0);
    EXPECT_EQ(width("based"), 0);
}

} // namespace
} // namespace orvanta::test
