// The expanded message row offscreen: real body views against the service
// double, the virtual clock for fades and the late re-measure, a delegate
// that keeps heights on the message as the reading pane does, the real state
// bus and the desktop's URL handlers replaced by a recorder.
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/MessageWebView.h"
#include "kit/MessageBodyProfile.h"
#include "kit/ViewAlpha.h"
#include "popovers/ContactTextField.h"
#include "popovers/GemButton.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"
#include "state/StateStore.h"

#include "Contacts/ContactStore.h"
#include "Drafts/Draft.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/DisposeBag.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "User/Session/UserStore.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <cmath>
#include <vector>

namespace orvanta::test {

// Records the links handed to the desktop.
class CellLinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Found by its name at run time, so the strings given to setUrlHandler have to match it. While
    // it is registered for a scheme, links of that scheme come here and not to the browser.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

constexpr const char *cellUser = R"({"id": "u1", "email": "dana@example.org", "accounts": [
    {"id": "google", "type": "google", "email": "dana@example.org"}]})";

// Encodes a square of one colour in memory. The side identifies the image later: 12 pixels for a
// stored file and 9 for the remote one, so a size check also tells which image was read.
QByteArray cellPng(int side, QColor colour = Qt::blue)
{
    QImage image(QSize(side, side), QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Keeps the reported heights on the message and configures the cell again
// when the message had no body height, as the reading pane does.
class CellHeightsDelegate : public MessageTableCellViewDelegate {
public:
    // One call from the cell. The flag is true for the height of the body together with its
    // history, false for the body alone.
    struct Report {
        double height;
        bool full;
    };
    std::vector<Report> reports;
    // Switched off, the delegate only records. The message keeps the heights that a test gave it,
    // and the cell is not configured again, so its body view stays the same one.
    bool applies = true;

    void messageTableCellViewCollapseCellClicked(MessageTableCellView *) override { }
    void messageTableCellViewDidUpdateHeight(MessageTableCellView *, bool, bool) override { }
    void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent) override
    {
        // Recorded before anything is applied, because configuring the cell below goes back into
        // it and must not change the order of the reports.
        reports.push_back({ height, forFullContent });
        if (!applies)
            return;
        Message &message = *cell->message();
        // Has to be read before the height is stored in the next statement; afterwards the message
        // has a height and this would be false every time.
        const bool first = !message.bodyContentHeight;
        (forFullContent ? message.fullContentHeight : message.bodyContentHeight) = height;
        // Limited to the first body height. Configuring on each report could go round in circles:
        // a new body view, a new measurement, a new report. A height that includes the history is
        // stored without configuring again.
        if (first && !forFullContent)
            cell->configure(cell->message(), this, cell->shouldShowParticipants(), cell->shouldShowMessageHistory());
    }
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *, Button *) override { }
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *, Button *) override { }
};

class MessageCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stores.make();
        service.exportEnvironment();
        // The avatar is a real image with its content type, so the cell can decode it as it would
        // a served one.
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, cellPng(8), "image/png"));
        configuration = TestCoreConfiguration::configure();
        signIn(cellUser);
        // Starts without an onboarding record; the gem test stores its own for each case.
        UserStore::setOnboarding(std::nullopt);
        window.resize(540, 700);
        cell = new MessageTableCellView(stores->userStore(), stores->messageStore(), stores->contactStore(), &window);
        cell->setGeometry(0, 0, 540, 700);
        showActive(&window);
    }
    void TearDown() override
    {
        // Deletes whichever cell is current, since the gem test replaces the one made in SetUp. It
        // must happen here because the stores, declared last, are destroyed before the window that
        // is the cell's parent.
        delete cell;
        signIn(nullptr);
    }

    static std::shared_ptr<Message> cellMessage(const QString &body)
    {
        auto message = std::make_shared<Message>();
        // The counter is shared by the tests in this process and is not reset, so no two messages
        // get the same id. Files are stored by message, so one test does not find another's.
        message->id = QStringLiteral("m-%1").arg(++made);
        message->from = QStringLiteral("Ann Lee <ann@x.org>");
        message->to = { QStringLiteral("dana@example.org") };
        message->body = body;
        return message;
    }
    // Leaves messageId unset, which is enough for tiles that are only counted. A test that puts
    // the file on disk has to set it before asking for the path.
    static std::shared_ptr<Attachment> cellFile(
        const QString &name, const QString &type, std::optional<QString> contentId = std::nullopt)
    {
        auto file = std::make_shared<Attachment>();
        file->id = name;
        file->name = name;
        file->fileType = type;
        file->contentId = std::move(contentId);
        return file;
    }
    // The body view loaded its document.
    bool bodyLoaded()
    {
        // Asks about the body view the cell has at that moment. A first height makes the delegate
        // configure the cell again, so tests that go on to use the view wait for that report
        // before this.
        return waitFor([&] { return cell->bodyLoaded(); });
    }
    static QVariant evaluate(MessageWebView *view, const QString &script) { return pageValue(view->page(), script); }
    // Runs the clock until the view's fade has ended.
    void finishFade(QWidget *view)
    {
        QCoreApplication::processEvents();
        // Steps the virtual clock by 16 ms a frame without sleeping, 200 frames at most, which is
        // 3.2 seconds of virtual time. A fade that has not ended by then fails the expectation
        // below instead of hanging the test.
        for (int frame = 0; frame < 200 && kit::isAnimatingAlpha(view); ++frame) {
            QCoreApplication::processEvents();
            clock.advance(0.016);
        }
        EXPECT_FALSE(kit::isAnimatingAlpha(view));
    }
    static QMenu *shownMenu()
    {
        // A context menu is a window of its own and not a child of the cell, so it is looked for
        // among the top-level widgets. Null means that none is open yet, which lets waitFor poll
        // this.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }
    static QStringList texts(const QMenu *menu)
    {
        QStringList shown;
        for (const QAction *action : menu->actions()) {
            // Hidden actions are left out, so an entry that is in the menu but not visible counts
            // as gone.
            if (!action->isSeparator() && action->isVisible())
                shown << action->text();
        }
        return shown;
    }

    static inline int made = 0;
    VirtualClock &clock = VirtualClock::install(utc(2024, 5, 1, 9, 0, 0));
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    QWidget window;
    MessageTableCellView *cell = nullptr;
    CellHeightsDelegate delegate;
    ScreenStores stores;
};

// A sender's name overridden to read "service@bank.test" shows in the cell's
// header as it is written, isolated, beside the address the mail came from,
// and turns none of the names after it.
TEST_F(MessageCellTest, TheSenderLineShowsAPosingNameIsolatedBesideItsRealAddress)
{
    const QString posing = QStringLiteral("\u202Etset.knab@ecivres <attacker@evil.test>");
    // The override character is gone and the letters keep their stored order. U+2068 and U+2069
    // open and close an isolate around the name alone; the address stands outside it.
    const QString shown = QStringLiteral("\u2068tset.knab@ecivres\u2069 <attacker@evil.test>");
    std::shared_ptr<Message> message = cellMessage(QStringLiteral("<p>x</p>"));
    message->from = posing;
    message->to = { QStringLiteral("Dana Demo <dana@demo.test>"), posing };
    cell->configure(message, &delegate, false, false);
    const ContactTextField *sender = cell->messageParticipantsView()->fromLabel();
    const ContactTextField *participants = cell->messageParticipantsView()->toLabel();
    EXPECT_EQ(sender->text(), shown);
    // The drawn text is checked as well as the stored one: at the label's real width nothing may
    // be cut, and the isolate marks have to survive the eliding.
    EXPECT_EQ(sender->elidedText(sender->fontMetrics(), sender->contentsRect().width()), shown);
    // The posing contact is the sender and also the second recipient, yet it is listed once and
    // ahead of Dana Demo. The isolate closes before " and ", so the rest of the line keeps its
    // direction.
    EXPECT_EQ(participants->text(), shown + QStringLiteral(" and Dana Demo"));
    EXPECT_EQ(participants->elidedText(participants->fontMetrics(), participants->contentsRect().width()),
        shown + QStringLiteral(" and Dana Demo"));
}

TEST_F(MessageCellTest, TheFirstHeightReconfiguresAndLaterOnesOnlyGrowAfterTheLateMeasure)
{
    const auto message = cellMessage(QStringLiteral("<div id=box style=\"height:300px\"></div>"));
    cell->configure(message, &delegate, false, false);
    // With no height known, the body view may scroll by itself. Once the container has the height
    // of the content, scrolling is switched off.
    EXPECT_TRUE(cell->webView()->scrollingEnabled());
    ASSERT_TRUE(waitFor([&] { return !delegate.reports.empty(); }));
    ASSERT_EQ(delegate.reports.size(), 1u);
    // The box is 300 px high, but the page may measure more than the box, so the test sets a lower
    // bound.
    EXPECT_GE(delegate.reports[0].height, 300);
    EXPECT_FALSE(delegate.reports[0].full);
    ASSERT_TRUE(message->bodyContentHeight);
    const double first = *message->bodyContentHeight;
    // Configured again by the delegate: sized to the content, not scrolling.
    EXPECT_EQ(cell->webViewContainerHeight(), first);
    EXPECT_FALSE(cell->webView()->scrollingEnabled());
    ASSERT_TRUE(bodyLoaded());
    // The body view sized to its content measures again a second later; a
    // page that shrank meanwhile reports nothing.
    evaluate(cell->webView(), QStringLiteral("document.getElementById('box').style.height='100px'"));
    clock.advance(1.0);
    // The round trip to the page shows that the script took effect and gives the late measurement
    // time to arrive before the reports are counted.
    ASSERT_TRUE(waitFor(
        [&] { return evaluate(cell->webView(), QStringLiteral("document.body.offsetHeight")).toInt() == 100; }));
    EXPECT_EQ(delegate.reports.size(), 1u);

    // One that grew reports the larger height, once.
    cell->configure(message, &delegate, false, false);
    ASSERT_TRUE(bodyLoaded());
    // The page was loaded afresh, so the box starts at 300 px again. Growing it to 450 puts the
    // late measurement above the kept height, and that is what lets it through.
    evaluate(cell->webView(), QStringLiteral("document.getElementById('box').style.height='450px'"));
    clock.advance(1.0);
    ASSERT_TRUE(waitFor([&] { return delegate.reports.size() == 2; }));
    EXPECT_GE(delegate.reports[1].height, 450);
    EXPECT_FALSE(delegate.reports[1].full);
    EXPECT_EQ(*message->bodyContentHeight, delegate.reports[1].height);
    // Another second on the clock must bring no further report: the late measurement happens once
    // for a loaded page and does not repeat.
    clock.advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.reports.size(), 2u);
}

// Feeds heights in by hand to test the rule itself. A height is passed on if none is kept for that
// content or if it is larger than the kept one.
TEST_F(MessageCellTest, MeasuredHeightsPassTheFilterAndNameTheirContent)
{
    delegate.applies = false;
    struct Case {
        const char *name;
        std::optional<double> body;
        std::optional<double> full;
        bool showHistory;
        double measured;
        std::vector<std::pair<double, bool>> reports;
    };
    // With history shown, one measurement can serve two heights: 120 is reported as the full
    // height and then as the body's. A kept full height of 500 drops the first of these. Against a
    // kept body height of 200, 150 and 0 are dropped and 260 passes. 1e9 is cut to 200000, and a
    // value that is not a number is ignored.
    const Case cases[] = {
        { "no height yet", {}, {}, false, 120, { { 120, false } } },
        { "with history, both", {}, {}, true, 120, { { 120, true }, { 120, false } } },
        { "with history, full known and larger", {}, 500, true, 120, { { 120, false } } },
        { "smaller than the body height", 200, {}, false, 150, {} },
        { "zero once a body height is kept", 200, {}, false, 0, {} },
        { "larger than the body height", 200, {}, false, 260, { { 260, false } } },
        { "huge heights are clamped", {}, {}, false, 1e9, { { 200000, false } } },
        { "not a number", {}, {}, false, std::nan(""), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto message = cellMessage(QStringLiteral("<p>x</p>"));
        message->history = QStringLiteral("<div>earlier</div>");
        message->bodyContentHeight = c.body;
        message->fullContentHeight = c.full;
        cell->configure(message, &delegate, false, c.showHistory);
        // Cleared after configure, and no events are processed before the comparison. The real
        // page therefore can't slip in a report of its own.
        delegate.reports.clear();
        cell->receiveHeight(c.measured);
        std::vector<std::pair<double, bool>> seen;
        for (const auto &report : delegate.reports)
            seen.emplace_back(report.height, report.full);
        EXPECT_EQ(seen, c.reports);
    }
}

TEST_F(MessageCellTest, TheContainerTheHistoryButtonAndTheStripFollowTheMessage)
{
    struct Case {
        const char *name;
        std::optional<double> body;
        std::optional<double> full;
        bool history;
        bool showHistory;
        double container;
        bool historyButton;
    };
    // The full height applies only while history is shown, and the body height stands in if it is
    // unknown, so 300 with no full height gives 300. The button needs a history that is not shown
    // yet. The bound of 200000 also holds for a height already stored on the message.
    const Case cases[] = {
        { "nothing known", {}, {}, false, false, 0, false },
        { "body height", 300, 700, true, false, 300, true },
        { "full height with history shown", 300, 700, true, true, 700, false },
        { "full height unknown", 300, {}, true, true, 300, false },
        { "a body height past the bound", 1e9, {}, false, false, 200000, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto message = cellMessage(QStringLiteral("<p>x</p>"));
        message->bodyContentHeight = c.body;
        message->fullContentHeight = c.full;
        if (c.history)
            message->history = QStringLiteral("<div>earlier</div>");
        cell->configure(message, &delegate, false, c.showHistory);
        EXPECT_EQ(cell->webViewContainerHeight(), c.container);
        // The laid-out widget is checked beside the number, so a height that is worked out but not
        // applied fails here.
        EXPECT_EQ(cell->webViewContainer()->height(), int(c.container));
        EXPECT_EQ(!cell->showMessageHistoryButton()->isHidden(), c.historyButton);
    }

    struct Strip {
        const char *name;
        QList<std::shared_ptr<Attachment>> files;
        int shown;
        double height;
        double bottom;
    };
    auto cloud = cellFile(QStringLiteral("c.doc"), QStringLiteral("application/msword"));
    cloud->cloud = true;
    auto inlined = cellFile(QStringLiteral("i.png"), QStringLiteral("image/png"));
    inlined->inline_ = true;
    // A content id hides an image, which the body can show itself, but not a PDF. Two tiles fit
    // one row of 50; three need two rows, and 50 + 10 + 50 makes 110. The space below the strip is
    // 12 without tiles and 32 with them.
    const Strip strips[] = {
        { "none", {}, 0, 0, 12 },
        { "left out: inline, cloud, an image with a content id",
            { inlined, cloud,
                cellFile(QStringLiteral("logo.png"), QStringLiteral("image/png"), QStringLiteral("l@x")) },
            0, 0, 12 },
        { "a PDF with a content id and an image without one",
            { cellFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QStringLiteral("p@x")),
                cellFile(QStringLiteral("b.png"), QStringLiteral("image/png")) },
            2, 50, 32 },
        { "three in a 500 px strip make two rows, spaced",
            { cellFile(QStringLiteral("a.pdf"), QStringLiteral("application/pdf")),
                cellFile(QStringLiteral("b.txt"), QStringLiteral("text/plain")),
                cellFile(QStringLiteral("c.zip"), QStringLiteral("application/zip")) },
            3, 110, 32 },
    };
    for (const Strip &s : strips) {
        SCOPED_TRACE(s.name);
        auto message = cellMessage(QStringLiteral("<p>x</p>"));
        message->attachments = s.files;
        cell->configure(message, &delegate, false, false);
        EXPECT_EQ(cell->attachmentCollectionView()->content().size(), s.shown);
        EXPECT_EQ(cell->attachmentCollectionViewHeight(), s.height);
        EXPECT_EQ(cell->attachmentCollectionViewBottom(), s.bottom);
    }
    // The cell still shows the last case of the table, the three files. The strip is 40 px
    // narrower than the 540 px cell.
    EXPECT_EQ(cell->attachmentCollectionView()->width(), 500);
    // QRect::bottom() is the last row inside the rectangle, hence the 1 to reach the edge. The 32
    // is the space below a strip with tiles, as in the table, and the remaining 16 px lie beneath
    // that.
    EXPECT_EQ(cell->fittingHeight(540), cell->attachmentCollectionView()->geometry().bottom() + 1 + 32 + 8 + 8);
}

// With 200 tiles, a small error in the height of a row would add up. The strip has to lie inside
// the card, the card inside the cell, and the tiles inside the strip.
TEST_F(MessageCellTest, EveryTileOfAHugeStripLiesInsideTheCardAtAnyWidth)
{
    auto message = cellMessage(QStringLiteral("<p>x</p>"));
    for (int i = 0; i < 200; ++i)
        message->attachments.append(cellFile(QStringLiteral("file-%1.pdf").arg(i), QStringLiteral("application/pdf")));
    for (const int width : { 540, 1000 }) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        // Width first: the number of tiles in a row depends on it, and so does the fitting height
        // that is asked for after configure.
        cell->setGeometry(0, 0, width, 700);
        cell->configure(message, &delegate, false, false);
        // The row the pane gives the cell: its fitting height at that width.
        cell->setGeometry(0, 0, width, cell->fittingHeight(width));
        QCoreApplication::processEvents();
        AttachmentCollectionView *strip = cell->attachmentCollectionView();
        ASSERT_EQ(strip->itemCount(), 200);
        const QRect card = cell->contentView()->geometry();
        // The strip sits deeper in the tree, so its rectangle is mapped to the cell's coordinates
        // before it is compared with the card's. The tiles below are compared within the strip
        // itself.
        const QRect stripInCell = QRect(strip->mapTo(cell, QPoint(0, 0)), strip->size());
        EXPECT_LE(stripInCell.bottom(), card.bottom());
        EXPECT_LE(card.bottom(), cell->rect().bottom());
        for (int i = 0; i < strip->itemCount(); ++i) {
            const QWidget *tile = strip->itemAt(i)->view();
            const QRect tileRect = tile->geometry();
            // An assertion rather than an expectation, so the test stops at the first tile outside
            // and does not print up to 200 failures.
            ASSERT_TRUE(strip->rect().contains(tileRect))
                << "tile " << i << " of the strip " << strip->width() << "x" << strip->height() << " lies outside it";
        }
        const QRect last = strip->itemAt(199)->view()->geometry();
        // The opposite check: less than about one tile's height may be left under the last tile. A
        // strip that is simply far too high would pass the checks above.
        EXPECT_GE(last.bottom(), strip->height() - int(AttachmentCollectionViewItem::CellHeight));
    }
}

// Reads the result out of the loaded page, not out of the generated markup, so it tests what the
// browser makes of it.
TEST_F(MessageCellTest, PlainTextShowsItsBlanksAndOnlyItsWebAddressesAsLinks)
{
    struct Case {
        const char *name;
        QString body; // plain text unless html
        bool html;
        QString shownText; // the body's text, non-breaking blanks read as blanks
        QStringList links;
    };
    // A tab at the start of a line comes out as eight blanks. The full stop after an address stays
    // outside the link, and an address ends before a quote, so the markup behind it remains text.
    // Other schemes get no link.
    const QList<Case> cases {
        { "leading blanks and a tab", QStringLiteral("Steps:\n    one\n\ttwo\n  a  b"), false,
            QStringLiteral("Steps:\n    one\n        two\n  a  b"), {} },
        { "web addresses", QStringLiteral("see https://example.com/a?x=1&y=2 or www.example.org."), false,
            QStringLiteral("see https://example.com/a?x=1&y=2 or www.example.org."),
            { "https://example.com/a?x=1&y=2", "http://www.example.org/" } },
        { "hostile schemes stay text", QStringLiteral("javascript:alert(1) data:text/html,<b>x</b> <script>y</script>"),
            false, QStringLiteral("javascript:alert(1) data:text/html,<b>x</b> <script>y</script>"), {} },
        { "an address with markup after it", QStringLiteral("http://example.com/\"><img src=x onerror=alert(1)>"),
            false, QStringLiteral("http://example.com/\"><img src=x onerror=alert(1)>"), { "http://example.com/" } },
        { "preformatted markup keeps its blanks", QStringLiteral("<pre>  a\n      b</pre>"), true,
            QStringLiteral("  a\n      b"), {} },
    };
    // The body view read is the one configured: no height makes another.
    delegate.applies = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Plain text goes through plainTextToHtml first. The preformatted case is markup already
        // and is used as it is.
        auto message = cellMessage(c.html ? c.body : plainTextToHtml(c.body));
        cell->configure(message, &delegate, false, false);
        ASSERT_TRUE(bodyLoaded());
        QString text = evaluate(cell->webView(), QStringLiteral("document.body.innerText")).toString();
        // Blanks may be stored as U+00A0 to keep them from collapsing. They look the same to a
        // reader, so they are made equal here, and line breaks added at the end of the text are
        // cut off.
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        EXPECT_EQ(text, c.shownText);
        // The href property gives the address as the browser resolved it, which is why the bare
        // www address is expected with a scheme and a closing slash.
        const QStringList links
            = evaluate(cell->webView(), QStringLiteral("Array.from(document.querySelectorAll('a')).map(a => a.href)"))
                  .toStringList();
        EXPECT_EQ(links, c.links);
        // Tags written in a plain text have to arrive as characters; an element of one of these
        // kinds would mean that they were parsed.
        EXPECT_EQ(
            evaluate(cell->webView(), QStringLiteral("document.querySelectorAll('img,script,b').length")).toInt(), 0);
    }
}

TEST_F(MessageCellTest, TheTrackingIndicatorFadesInForABlockedImageAndOutForACleanMessage)
{
    auto tracked = cellMessage(QStringLiteral("<p>x</p>"));
    BlockedPixel pixel;
    pixel.url = QStringLiteral("https://t.example/p.gif");
    tracked->blockedPixel = pixel;
    cell->configure(tracked, &delegate, false, false);
    // Visible as soon as the fade in begins, because a hidden widget would show nothing of it.
    EXPECT_TRUE(cell->trackingBlockedView()->isVisible());
    finishFade(cell->trackingBlockedView());
    EXPECT_EQ(kit::alpha(cell->trackingBlockedView()), 1.0);
    cell->configure(cellMessage(QStringLiteral("<p>y</p>")), &delegate, false, false);
    // Configuring for a message without a blocked image starts the fade out. The view may be
    // hidden only when that has ended, so here it still counts as visible.
    EXPECT_TRUE(cell->trackingBlockedView()->isVisible());
    finishFade(cell->trackingBlockedView());
    EXPECT_FALSE(cell->trackingBlockedView()->isVisible());
}

// The gem needs three things together: a record, a step in it that is still open, and no
// onboarding in progress. A missing record counts as nothing due.
TEST_F(MessageCellTest, TheShareGemShowsOnlyWhenItsStepIsDue)
{
    struct Case {
        const char *name;
        bool inOnboarding;
        std::optional<bool> shareLinkGem; // none: no record
        bool shown;
    };
    const Case cases[] = {
        { "due", false, false, true },
        { "in onboarding", true, false, false },
        { "done already", false, true, false },
        { "no record", false, std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StateStore::sharedInstance().setInOnboarding(c.inOnboarding);
        std::optional<Onboarding> onboarding;
        if (c.shareLinkGem) {
            onboarding = Onboarding();
            onboarding->shareLinkGem = *c.shareLinkGem;
        }
        UserStore::setOnboarding(onboarding);
        // State and record are set before the cell is rebuilt, so it finds them both when it is
        // constructed and when it is configured. The old cell goes first, so the window holds one
        // at a time.
        delete cell;
        cell = new MessageTableCellView(stores->userStore(), stores->messageStore(), stores->contactStore(), &window);
        cell->setGeometry(0, 0, 540, 700);
        // The window is already on screen, and a child added to a visible parent stays hidden
        // until it is shown.
        cell->show();
        cell->configure(cellMessage(QStringLiteral("<p>x</p>")), &delegate, false, false);
        EXPECT_EQ(cell->shareButton()->gem() != nullptr, c.shown);
    }
    // The state store is shared by the whole process, so the flag must not stay set for the next
    // test. SetUp clears the onboarding record.
    StateStore::sharedInstance().setInOnboarding(false);
}

TEST_F(MessageCellTest, TheActionsShowOnHoverAndStayWhileThePointerIsOnTheCard)
{
    cell->configure(cellMessage(QStringLiteral("<p>x</p>")), &delegate, false, false);
    // Wherever the window put the pointer, it starts outside; the window
    // system's own report of the move comes first.
    QCursor::setPos(cell->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::processEvents();
    // The point at 2, 2 is inside the cell but off the card. On a leave event it is the pointer's
    // real position that decides, so the cursor is moved before the event is sent.
    leave(cell);
    finishFade(cell->replyActionsContainerView());
    EXPECT_FALSE(cell->replyActionsContainerView()->isVisible());
    enter(cell, QPoint(100, 20));
    finishFade(cell->replyActionsContainerView());
    EXPECT_TRUE(cell->replyActionsContainerView()->isVisible());
    // Still over the card (a child under the pointer took the hover).
    QCursor::setPos(cell->contentView()->mapToGlobal(QPoint(100, 120)));
    QCoreApplication::processEvents();
    // The same event as before, but now with the pointer over the card. Hiding the actions here
    // would take them away as soon as the pointer moved onto one of them.
    leave(cell);
    finishFade(cell->replyActionsContainerView());
    EXPECT_TRUE(cell->replyActionsContainerView()->isVisible());
    QCursor::setPos(cell->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::processEvents();
    leave(cell);
    finishFade(cell->replyActionsContainerView());
    EXPECT_FALSE(cell->replyActionsContainerView()->isVisible());
}

TEST_F(MessageCellTest, ReuseEmptiesTheContainerAndGivesUpTheToken)
{
    cell->configure(cellMessage(QStringLiteral("<p>x</p>")), &delegate, false, false);
    ASSERT_TRUE(cell->webView());
    // Read before the next configure, because that replaces the view which holds the token.
    const QString token = cell->webView()->token();
    cell->configure(cellMessage(QStringLiteral("<p>y</p>")), &delegate, false, false);
    EXPECT_FALSE(MessageBodyProfile::isRegistered(token));
    // Counted without letting events run, so the old view has to leave the container at once;
    // being marked for later deletion is not enough.
    EXPECT_EQ(cell->webViewContainer()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    const QString second = cell->webView()->token();
    cell->prepareForReuse();
    EXPECT_EQ(cell->webView(), nullptr);
    EXPECT_TRUE(cell->webViewContainer()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_FALSE(MessageBodyProfile::isRegistered(second));
}

TEST_F(MessageCellTest, ClickedLinksBecomeDraftsOrGoToTheDesktopAndTheViewStays)
{
    CellLinkRecorder links;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &links, "open");
    std::vector<QString> drafts;
    DisposeBag bag;
    // The subscription writes to the list above. The bag is declared after that list and so
    // destroyed before it.
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::DraftSelected>())
            drafts.push_back(selected->draft->to.join(','));
    }));
    // The links are laid out in bands 40 px high that start 50 px apart, so the clicks at 20, 70,
    // 120, 170 and 220 hit the middle of one each. Absolutely placed elements add no height to the
    // page; the block of 260 px at the end does.
    const QString box = QStringLiteral("position:absolute;left:0;width:300px;height:40px;display:block");
    cell->configure(
        cellMessage(QStringLiteral("<a href=\"mailto:bo@x.org\" style=\"%1;top:0\">mail</a>"
                                   "<a href=\"https://x.org/a?b=1\" style=\"%1;top:50px\">web</a>"
                                   "<a href=\"www.example.org\" style=\"%1;top:100px\">bare</a>"
                                   "<a href=\"javascript:document.title='ran'\" style=\"%1;top:150px\">js</a>"
                                   "<a href=\"//cdn.example.org/p?q=1\" target=_blank style=\"%1;top:200px\">"
                                   "new</a><div style=\"height:260px\"></div>")
                        .arg(box)),
        &delegate, false, false);
    // The first report makes the delegate configure the cell again with a new body view. The
    // pointer taken below has to be the view that remains.
    ASSERT_TRUE(waitFor([&] { return !delegate.reports.empty(); }));
    ASSERT_TRUE(bodyLoaded());
    MessageWebView *view = cell->webView();
    const QUrl document = view->url();
    // The web view passes its input on to an inner widget, its focus proxy. Mouse events have to
    // be sent there to reach the page.
    QWidget *surface = view->focusProxy();
    ASSERT_TRUE(surface);
    click(surface, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] { return drafts.size() == 1; }));
    click(surface, QPoint(20, 70));
    click(surface, QPoint(20, 120));
    click(surface, QPoint(20, 170));
    click(surface, QPoint(20, 220));
    // Four clicks, three links: the script link hands nothing over. The bare address gets http,
    // and the one starting with two slashes gets https.
    ASSERT_TRUE(waitFor([&] { return links.opened.size() == 3; }));
    EXPECT_EQ(links.opened,
        QList<QUrl>({ QUrl(QStringLiteral("https://x.org/a?b=1")), QUrl(QStringLiteral("http://www.example.org")),
            QUrl(QStringLiteral("https://cdn.example.org/p?q=1")) }));
    EXPECT_EQ(drafts.size(), 1u);
    // None of the clicks may navigate the view itself, and the empty title shows that the script
    // link did not run.
    EXPECT_EQ(view->url(), document);
    EXPECT_EQ(evaluate(view, QStringLiteral("document.title")).toString().toStdString(), "");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(MessageCellTest, TheImageMenuHasNoReloadAndSavesTheImageAsTiff)
{
    QTemporaryDir target;
    auto message
        = cellMessage(QStringLiteral("<img src=\"cid:pic@x\" style=\"display:block;width:80px;height:80px\">"));
    message->attachments
        = { cellFile(QStringLiteral("pic.png"), QStringLiteral("image/png"), QStringLiteral("pic@x")) };
    // Set before the path is asked for, so that the file is written where the page will look for
    // this message's files.
    message->attachments[0]->messageId = message->id;
    const QString path = message->attachments[0]->expectedFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cellPng(12, Qt::green));
    // Closed here so that the bytes are on disk before the page asks for them.
    file.close();
    cell->configure(message, &delegate, false, false);
    ASSERT_TRUE(waitFor([&] { return !delegate.reports.empty(); }));
    ASSERT_TRUE(bodyLoaded());
    // The style stretches the image to 80 px. The natural width of 12 comes from the file itself,
    // so this also shows that the content id led to the stored file.
    ASSERT_TRUE(waitFor(
        [&] { return evaluate(cell->webView(), QStringLiteral("document.images[0].naturalWidth")).toInt() == 12; }));
    click(cell->webView()->focusProxy(), QPoint(30, 30), Qt::RightButton);
    ASSERT_TRUE(waitFor([&] { return shownMenu() != nullptr; }));
    QMenu *menu = shownMenu();
    const QStringList items = texts(menu);
    EXPECT_TRUE(items.contains(QStringLiteral("Open Image"))) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Download Image"))) << items.join('|').toStdString();
    for (const QString &gone : { QStringLiteral("Reload"), QStringLiteral("Back"), QStringLiteral("View page source"),
             QStringLiteral("Save page"), QStringLiteral("Inspect") })
        EXPECT_FALSE(items.contains(gone)) << gone.toStdString();

    // The spy is connected before the action is triggered, so a dialog that opens straight away is
    // not missed.
    QSignalSpy dialogs(cell, &MessageTableCellView::saveDialogOpened);
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Download Image"))
            action->trigger();
    }
    menu->close();
    ASSERT_TRUE(waitFor([&] { return !dialogs.isEmpty(); }));
    QFileDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
            dialog = found;
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Save File");
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName).toStdString(), "File Name");
    // The proposed name is taken from the image's address, here its content id, and not from the
    // attachment's own name.
    EXPECT_EQ(dialog->findChild<QLineEdit *>()->text().toStdString(), "pic@x");
    const QString saved = target.path() + QStringLiteral("/saved.tiff");
    dialog->setDirectory(target.path());
    dialog->selectFile(saved);
    QMetaObject::invokeMethod(dialog, "accept");
    // Read back with no wait after the dialog is accepted, so the file has to be written by the
    // time accept returns.
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("II*") || bytes.startsWith("MM\0*")) << bytes.left(4).toHex().toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes, "TIFF"));
    // The saved picture keeps the 12 pixels of the file, not the 80 it is shown at.
    EXPECT_EQ(image.size(), QSize(12, 12));
}

TEST_F(MessageCellTest, ARemoteImageIsSavedThroughOneDownloadAndAnyOtherDownloadIsRefused)
{
    service.allow("GET", "/pic/remote.png").reply(HttpReply::raw(200, cellPng(9, Qt::red), "image/png"));
    const QString address = QStringLiteral("http://127.0.0.1:%1/pic/remote.png").arg(service.port());
    cell->configure(cellMessage(QStringLiteral("<img src=\"%1\">").arg(address)), &delegate, false, false);
    ASSERT_TRUE(waitFor([&] { return !delegate.reports.empty(); }));
    ASSERT_TRUE(bodyLoaded());
    // Not asked for by the user: the profile refuses it.
    QWebEngineDownloadRequest *unasked = nullptr;
    QObject::connect(MessageBodyProfile::instance(), &QWebEngineProfile::downloadRequested,
        [&](QWebEngineDownloadRequest *download) { unasked = download; });
    // Starts a download on the page directly, without the cell having asked for it. The same
    // address passes further down when it goes through downloadImage.
    cell->webView()->page()->download(QUrl(address));
    ASSERT_TRUE(waitFor([&] { return unasked != nullptr; }));
    EXPECT_EQ(unasked->state(), QWebEngineDownloadRequest::DownloadCancelled);

    QSignalSpy dialogs(cell, &MessageTableCellView::saveDialogOpened);
    cell->downloadImage(QUrl(address));
    ASSERT_TRUE(waitFor([&] { return !dialogs.isEmpty(); }));
    QFileDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
            dialog = found;
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLineEdit *>()->text().toStdString(), "remote.png");
    QTemporaryDir target;
    const QString saved = target.path() + QStringLiteral("/remote.tiff");
    dialog->setDirectory(target.path());
    dialog->selectFile(saved);
    // The dialog may settle on a path other than the one given to it, so the confirmed path is
    // taken from its signal and checked to lie in the chosen folder.
    QSignalSpy chosen(dialog, &QFileDialog::fileSelected);
    QMetaObject::invokeMethod(dialog, "accept");
    // The file the user confirmed, in the folder chosen.
    ASSERT_EQ(chosen.size(), 1);
    const QString confirmed = chosen.first().first().toString();
    EXPECT_TRUE(confirmed.startsWith(target.path())) << confirmed.toStdString();
    QImage image;
    QFile written(confirmed);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(image.loadFromData(written.readAll(), "TIFF"));
    EXPECT_EQ(image.size(), QSize(9, 9));
    // The size alone would also fit a blank picture of 9 by 9; a pixel in the middle shows that
    // the contents came through as well.
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
}

// A message's own file reached through a symbolic link, planted at it or in
// place of the message's folder, is neither shown nor saved: what the link
// points at is never served, and stays as it was.
TEST_F(MessageCellTest, AFileReachedThroughALinkIsNeitherShownNorSaved)
{
    // A proper image, so that serving it by mistake would give the page a width of 12 and not just
    // another broken picture.
    const QByteArray theirs = cellPng(12, Qt::green);
    const struct {
        const char *name;
        bool atFolder;
    } cases[] = {
        { "a link at the file", false },
        { "a link in place of the message's folder", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto message = cellMessage(QStringLiteral("<img src=\"pic.png\" style=\"display:block\">"));
        // The cleaned path has no slash at the end, so it can itself be the name of a link in the
        // second case.
        const QString folder = QDir::cleanPath(attachmentsDirectory(message->id, std::nullopt));
        const QString outside = QDir::homePath() + QStringLiteral("/outside-") + message->id;
        ASSERT_TRUE(QDir().mkpath(outside));
        {
            // The inner block ends the file's life, which closes it and writes the bytes out
            // before the link is made and the page loads.
            QFile file(outside + QStringLiteral("/pic.png"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(theirs);
        }
        const QString link = c.atFolder ? folder : folder + QStringLiteral("/pic.png");
        // Creates just the parent, because a link can't be made at a path that already exists.
        // With the link in place of the folder, the message's folder itself must not be there yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(c.atFolder ? outside : outside + QStringLiteral("/pic.png"), link));
        ExpectLog refused(QStringLiteral("orvanta.system"), link);

        cell->configure(message, &delegate, false, false);
        ASSERT_TRUE(bodyLoaded());
        // An image counts as complete when its loading has failed, too, so this wait ends for a
        // refused file. The natural width of 0 then tells that nothing was shown.
        ASSERT_TRUE(
            waitFor([&] { return evaluate(cell->webView(), QStringLiteral("document.images[0].complete")).toBool(); }));
        EXPECT_EQ(evaluate(cell->webView(), QStringLiteral("document.images[0].naturalWidth")).toInt(), 0);
        // The short name in the markup has been resolved to the profile's own scheme, so the
        // request did go to the handler for message files. The same address is then used to try
        // saving the image.
        const QUrl source(evaluate(cell->webView(), QStringLiteral("document.images[0].src")).toString());
        EXPECT_EQ(source.scheme(), QLatin1String(MessageBodyProfile::scheme));

        QSignalSpy dialogs(cell, &MessageTableCellView::saveDialogOpened);
        cell->downloadImage(source);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs.isEmpty());
        QFile kept(outside + QStringLiteral("/pic.png"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Neither showing nor saving may write through the link, so the bytes outside the
        // message's folder are compared with the ones stored at the start.
        EXPECT_EQ(kept.readAll(), theirs);
    }
}

} // namespace
} // namespace orvanta::test

#include "MessageCellTest.moc"
