// Message cells offscreen: 20 demo-like HTML messages (paragraphs, a quoted
// reply, a table, an inline picture from the message's folder) configured
// into cells, until each cell's body has loaded and reported its first
// height, beside bare QWebEngineViews on the same profile loading the same
// documents from the same scheme to loadFinished, in the same run.
//
// Then 200 collapsed message rows from 20 senders in the application's table,
// each sender's contact (with a photo) read from the contact store over the
// bench home's store file and the photos from the image cache, scrolled a
// viewport at a time, each viewport painted once its lookups are answered;
// beside the same table of plain QLabel rows (a picture and three texts made
// beforehand) scrolled and painted the same way.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "controls/TableView.h"
#include "kit/MessageBodyProfile.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessagePreviewTableCellViewDelegate.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"
#include "shell/ShellStores.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkCacheMetaData>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <vector>

#include <unistd.h>

using namespace orvanta;

namespace {

constexpr int width = 640;
long g_messages = 20;

// Tells BM_MessageCells when its cells are ready. The wait there compares the number of reports
// with the number of cells, so it counts on one report per cell with full set to false; reports
// with full set to true are left out.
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
    // The picture's cid must equal the contentId that demoMessages() gives the attachment. The
    // link's host ends in .invalid, a reserved name that does not resolve.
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
        // Asked for only after the attachment's fields, its messageId among them, have been filled
        // in. The folder is made first because opening a QFile for writing does not create missing
        // directories.
        const QString path = file->expectedFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(picture);
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<std::shared_ptr<Message>> g_demo;

void BM_MessageCells(benchmark::State &state)
{
    // The parent of all cells, declared outside the loop so that it outlives them. A cell deleted
    // through its unique_ptr takes itself off the parent's list of children, so it is not deleted
    // twice.
    QWidget host;
    host.resize(width, 800);
    host.show();
    for (auto _ : state) {
        CountingDelegate delegate;
        std::vector<std::unique_ptr<MessageTableCellView>> cells;
        for (const std::shared_ptr<Message> &demo : g_demo) {
            // Each cell gets its own Message, so whatever a cell changes in it does not reach the
            // next round. The attachments are shared pointers, so the copies still point to the
            // same attachment objects.
            auto message = std::make_shared<Message>(*demo);
            auto cell = std::make_unique<MessageTableCellView>(
                shellStores().userStore(), shellStores().messageStore(), shellStores().contactStore(), &host);
            cell->setGeometry(0, 0, width, 400);
            cell->show();
            cell->configure(message, &delegate, false, false);
            cells.push_back(std::move(cell));
        }
        if (!bench::spinUntil([&] { return delegate.reports >= int(g_demo.size()); }))
            state.SkipWithError("the cells did not report their heights");
        state.PauseTiming();
        // Taking the cells down is left out of the measured time. Pending events are run here as
        // well, so that they do not fall into the next round. The cells go before the delegate
        // they were configured with, which lives until the round ends.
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
        // Turns src="cid:plan@bench" into src="plan@bench", a relative address that the page
        // resolves against its own document URL and so asks of the same scheme.
        html.remove(QStringLiteral("cid:"));
        documents.push_back(
            (QStringLiteral("<!DOCTYPE html><html><body>") + html + QStringLiteral("</body></html>")).toUtf8());
        // The folder that holds the picture demoMessages() wrote for this message.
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
            // Registering is part of the measured time and happens anew each round. Each token is
            // kept, so that it can be given back once its view is gone.
            const QString token = MessageBodyProfile::registerFolder(folders[i], documents[i]);
            tokens.push_back(token);
            auto view = std::make_unique<QWebEngineView>(&host);
            view->setPage(new QWebEnginePage(MessageBodyProfile::instance(), view.get()));
            view->setGeometry(0, 0, width - 40, 0);
            view->show();
            // The handler writes to a local variable by reference. That holds because loaded is
            // declared before the views, and so outlives them and their connections.
            QObject::connect(view.get(), &QWebEngineView::loadFinished, [&loaded] { ++loaded; });
            view->load(MessageBodyProfile::documentUrl(token));
            views.push_back(std::move(view));
        }
        if (!bench::spinUntil([&] { return loaded >= int(documents.size()); }))
            state.SkipWithError("the views did not load");
        state.PauseTiming();
        // The page is deleted by hand ahead of its view; as the view's child it then leaves the
        // list of children and is not deleted again. The tokens are given back last, when no page
        // is left that could still load from them.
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

// The collapsed rows: 200 messages from 20 senders, every sender's computed
// contact stored with a photo address whose picture is in the image cache.
constexpr int previewSenders = 20;
constexpr QSize previewViewport(640, 660);
long g_previewRows = 200;

QString previewSender(int sender)
{
    return QStringLiteral("Sender Number%1 <sender%1@example.invalid>").arg(sender);
}

// The contact and the cache entry both take their address from here, and they must agree for the
// photo to be found. The host does not resolve, so the image cache is the one place the picture
// can come from.
QString previewPhotoUrl(int sender)
{
    return QStringLiteral("https://pictures.invalid/sender-%1.png").arg(sender);
}

QImage previewPicture(int sender)
{
    QImage image(QSize(96, 96), QImage::Format_RGB32);
    // Spreads the hues 18 degrees apart: sender 3 has 54 and the last, 19, has 342. That stays
    // below 360, the first value outside the range fromHsv() accepts.
    image.fill(QColor::fromHsv(sender * 360 / previewSenders, 160, 200));
    return image;
}

std::vector<Message> previewMessages()
{
    // Taken once, so that all dates count from the same moment. Row 6 is 6 minutes old, row 4 is 4
    // days old and row 5 is 405 days old, which takes the rows through different forms of the date
    // text.
    const QDateTime now = TimeSource::instance().currentDateTime();
    std::vector<Message> messages;
    for (long i = 0; i < g_previewRows; ++i) {
        Message message;
        message.id = QStringLiteral("preview-%1").arg(i);
        message.from = previewSender(int(i % previewSenders));
        message.preview = QStringLiteral("Message %1: the numbers for the quarter are in, and the plan for the "
                                         "entrance needs one more look before Thursday; the room is booked.")
                              .arg(i);
        // Today, earlier this year and last year, as a long thread has them.
        message.date = i % 3 == 0 ? now.addSecs(-60 * i) : now.addDays(i % 3 == 1 ? -i : -400 - i);
        // Every fourth row has a plain file and every fifth an inline picture, told apart by the
        // contentId that only the second one has. Of 200 rows 50 have the file and 40 the picture,
        // and the 10 whose number divides by 20 have both.
        if (i % 4 == 0) {
            auto file = std::make_shared<Attachment>();
            file->id = QStringLiteral("file-%1").arg(i);
            file->name = QStringLiteral("plan.pdf");
            file->fileType = QStringLiteral("application/pdf");
            message.attachments << file;
        }
        if (i % 5 == 0) {
            auto inlined = std::make_shared<Attachment>();
            inlined->id = QStringLiteral("inline-%1").arg(i);
            inlined->fileType = QStringLiteral("image/png");
            inlined->contentId = QStringLiteral("c%1@bench").arg(i);
            message.attachments << inlined;
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// The senders' contacts in the store, their pictures in the image cache as
// fresh answers: the photos a reader has seen before.
void seedPreviewSenders()
{
    for (int sender = 0; sender < previewSenders; ++sender) {
        Contact contact = Contact::withEmail(previewSender(sender));
        contact.type = ContactType::computed;
        contact.photoUrl = previewPhotoUrl(sender);
        // Stops the program, since without the contacts the rows would have no photo address to
        // look up and the figure would stand for less work.
        if (Cache::sharedInstance().write(contact) == Cache::SaveResult::failed) {
            std::fprintf(stderr, "cannot store the senders' contacts\n");
            std::exit(1);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        previewPicture(sender).save(&buffer, "PNG");
        QNetworkCacheMetaData meta;
        meta.setUrl(QUrl(previewPhotoUrl(sender)));
        meta.setSaveToDisk(true);
        // With a date 30 days ahead and the status 200, the entry counts as a fresh, successful
        // answer that needs no new request.
        meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
        meta.setAttributes({ { QNetworkRequest::HttpStatusCodeAttribute, 200 } });
        meta.setRawHeaders({ { "Content-Type", "image/png" }, { "Content-Length", QByteArray::number(png.size()) } });
        QAbstractNetworkCache *cache = ImageLoader::shared().diskCache();
        // prepare() returns null when the cache will not take the entry. Otherwise the device
        // belongs to the cache and insert() completes it, so it is neither deleted nor used here
        // afterwards.
        QIODevice *entry = cache->prepare(meta);
        if (!entry) {
            std::fprintf(stderr, "cannot fill the image cache\n");
            std::exit(1);
        }
        entry->write(png);
        cache->insert(entry);
    }
}

// Steps the table's viewport down a viewport at a time from the top, the
// rows laid out at each step; settle() runs before each viewport is painted.
template<class Settle> void paintViewports(KitTableView &table, QImage &canvas, Settle settle)
{
    QScrollBar *bar = table.verticalScrollBar();
    bar->setValue(0);
    table.reloadData();
    // The end is tested after painting, so a table that fits its viewport is still painted once
    // and the bottom is not missed. The last step is cut to the maximum and may overlap: 2,000
    // pixels of rows in a viewport of 660 are painted at 0, 660, 1320 and 1340.
    for (;;) {
        settle();
        QPainter painter(&canvas);
        table.viewport()->render(&painter);
        painter.end();
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(std::min(bar->maximum(), bar->value() + table.viewport()->height()));
    }
}

// Serves as the table's data source, its delegate and the cells' delegate in one. It also
// remembers each cell the table has had made, so that answered() can ask them about open lookups.
class PreviewRows final : public TableDataSource, public TableDelegate, public MessagePreviewTableCellViewDelegate {
public:
    explicit PreviewRows(TableView &table)
    {
        table.registerCell(QStringLiteral("messagePreviewCell"), [this] {
            auto *cell = new MessagePreviewTableCellView(shellStores().contactStore());
            // Held through a QPointer, which becomes null if the table deletes the cell, so the
            // loops over cells must test each one before using it.
            cells.emplace_back(cell);
            return cell;
        });
    }
    int numberOfRows(KitTableView *) override { return int(messages.size()); }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        // The cast relies on the factory registered under this name in the constructor, which
        // makes cells of just this type. A cell may be one that showed another row before, so it
        // is configured on each call.
        auto *cell = static_cast<MessagePreviewTableCellView *>(table->makeView(QStringLiteral("messagePreviewCell")));
        cell->configure(messages[size_t(row)], this);
        return cell;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return MessagePreviewTableCellView::rowHeight; }
    void messagePreviewCellClicked(MessagePreviewTableCellView *) override { }

    // Every lookup answered and every photo shown.
    bool answered() const
    {
        // Both conditions are needed: the contact lookup yields the photo's address, and only then
        // can the picture begin to load. The count of loads is that of the shared loader, not of
        // this table alone.
        for (const QPointer<MessagePreviewTableCellView> &cell : cells) {
            if (cell && cell->pendingLookups() > 0)
                return false;
        }
        return ImageLoader::shared().loadsInFlight() == 0;
    }

    std::vector<Message> messages = previewMessages();
    std::vector<QPointer<MessagePreviewTableCellView>> cells;
};

// The reference row: a picture and three plain labels, set from texts made
// beforehand.
struct LabelRowItem {
    QPixmap picture;
    QString from;
    QString preview;
    QString time;
};

class LabelRow final : public QWidget {
public:
    LabelRow()
        : m_picture(new QLabel(this))
        , m_from(new QLabel(this))
        , m_preview(new QLabel(this))
        , m_time(new QLabel(this))
    {
        // Without this a QLabel examines each text to see whether it is rich text, which would add
        // work to the reference and could take a "<" for markup.
        for (QLabel *label : { m_from, m_preview, m_time })
            label->setTextFormat(Qt::PlainText);
    }
    // Hides QWidget::show() for callers that hold a LabelRow; through a QWidget pointer the usual
    // show() is still reached.
    void show(const LabelRowItem &item)
    {
        m_picture->setPixmap(item.picture);
        m_from->setText(item.from);
        m_preview->setText(item.preview);
        m_time->setText(item.time);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int middle = height() / 2;
        m_picture->setGeometry(20, middle - 12, 24, 24);
        m_from->setGeometry(52, middle - 10, 160, 20);
        m_time->setGeometry(width() - 90, middle - 10, 70, 20);
        // The preview takes what is left between the name and the time, less a gap of 8. At a
        // width of 640 it is 322 wide and runs from 220 to 542, with the time starting at 550. In
        // a narrow row the width stops at 0 and does not become negative.
        m_preview->setGeometry(220, middle - 10, std::max(0, width() - 90 - 8 - 220), 20);
    }

private:
    QLabel *m_picture;
    QLabel *m_from;
    QLabel *m_preview;
    QLabel *m_time;
};

class LabelRows final : public TableDataSource, public TableDelegate {
public:
    LabelRows()
    {
        // Scaled once to the 24 by 24 pixels of the label, so painting a row does not have to
        // scale. The items share these 20 pictures, as copying a QPixmap does not copy its pixels.
        std::vector<QPixmap> pictures;
        for (int sender = 0; sender < previewSenders; ++sender)
            pictures.push_back(QPixmap::fromImage(
                previewPicture(sender).scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        const QDateTime now = TimeSource::instance().currentDateTime();
        const std::vector<Message> messages = previewMessages();
        for (size_t i = 0; i < messages.size(); ++i) {
            const Message &message = messages[i];
            // i % previewSenders is the rule previewMessages() uses to choose the sender, so each
            // name stands beside its own picture. The name and the time text are worked out here,
            // before anything is timed.
            items.push_back({ pictures[i % previewSenders], extractNameFromEmailString(message.from),
                message.preview.value_or(QString()), toTimeStampString(message.date, now) });
        }
    }
    int numberOfRows(KitTableView *) override { return int(items.size()); }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        auto *cell = static_cast<LabelRow *>(table->makeView(QStringLiteral("labelRow")));
        // No factory is registered for this name, so makeView() can come back empty when there is
        // no row to reuse. The new row is then given the identifier, under which the table can
        // find it again later.
        if (!cell) {
            cell = new LabelRow;
            KitTableView::setIdentifier(cell, QStringLiteral("labelRow"));
        }
        cell->show(items[size_t(row)]);
        return cell;
    }
    // The same height as the real cells, so both tables scroll the same distance in the same
    // number of viewports.
    std::optional<double> heightOfRow(KitTableView *, int) override { return MessagePreviewTableCellView::rowHeight; }

    std::vector<LabelRowItem> items;
};

bool spinUntilAnswered(const PreviewRows &rows)
{
    QElapsedTimer timer;
    timer.start();
    // Events are run once before the first test. Lookups that are only started by an event would
    // otherwise not be seen yet, and the rows would pass as answered too early. The call does not
    // wait for events, so the loop goes round at full speed until the answer or the limit of 60
    // seconds.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 60000)
            return false;
    } while (!rows.answered());
    return true;
}

void BM_PreviewRows(benchmark::State &state)
{
    TableView table;
    PreviewRows rows(table);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(previewViewport);
    table.show();
    // Sized after the table is resized and shown, and from the viewport and not the table, because
    // the frame and the scroll bar take their share. The premultiplied format is one QPainter
    // draws to quickly.
    QImage canvas(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Stays true once a wait has failed. The |= in the handlers below always evaluates its right
    // side, so later viewports are still waited for after a failure.
    bool failed = false;
    // Once untimed: the pictures decoded from the disk cache into memory.
    paintViewports(table, canvas, [&] { failed |= !spinUntilAnswered(rows); });
    for (auto _ : state)
        paintViewports(table, canvas, [&] { failed |= !spinUntilAnswered(rows); });
    if (failed)
        state.SkipWithError("the rows' lookups were not answered");
    // Each row must show its sender's photo, not the placeholder.
    for (const QPointer<MessagePreviewTableCellView> &cell : rows.cells) {
        // Equal cache keys mean the same image data, so the cell would still be showing its
        // placeholder. Deleted cells and cells that are not visible are passed over, which leaves
        // the rows of the last viewport to be checked.
        const ImageView *avatar = cell ? cell->avatarImageView() : nullptr;
        if (avatar && cell->isVisible()
            && (avatar->image().isNull() || avatar->image().cacheKey() == avatar->placeholderImage().cacheKey())) {
            state.SkipWithError("a row shows no photo");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.messages.size()));
}

void BM_LabelRowsReference(benchmark::State &state)
{
    TableView table;
    LabelRows rows;
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(previewViewport);
    table.show();
    QImage canvas(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // One untimed run here too, so that both tables start the measurement with their rows already
    // made.
    paintViewports(table, canvas, [] { QCoreApplication::processEvents(); });
    for (auto _ : state)
        paintViewports(table, canvas, [] { QCoreApplication::processEvents(); });
    state.SetItemsProcessed(state.iterations() * int64_t(rows.items.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_messages = bench::benchSize(20, 4);
    QImage image(QSize(200, 120), QImage::Format_RGB32);
    // 200 pixels wide, like the width the message body asks for, so the picture is shown without
    // scaling.
    image.fill(Qt::darkCyan);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    g_demo = demoMessages(picture);
    // The account's address is the one the demo messages are sent to, and it must be the current
    // user before the cells are configured.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a" }, { "type", "google" }, { "email", "me@example.invalid" } } } } }));
    // Must be set before PreviewRows or LabelRows is built, as both make their messages in their
    // construction and keep them.
    g_previewRows = bench::benchSize(200, 40);
    seedPreviewSenders();

    // The engine's first start is neither's: one load before measuring.
    {
        QWebEngineView warm;
        warm.setPage(new QWebEnginePage(MessageBodyProfile::instance(), &warm));
        bool done = false;
        // The flag is written by reference, so the view that may set it is declared in the same
        // block, ahead of it, and its page is deleted before the block ends.
        QObject::connect(&warm, &QWebEngineView::loadFinished, [&done] { done = true; });
        const QString token = MessageBodyProfile::registerFolder(QString(), QByteArrayLiteral("<p>warm</p>"));
        warm.load(MessageBodyProfile::documentUrl(token));
        bench::spinUntil([&] { return done; });
        delete warm.page();
        MessageBodyProfile::unregisterToken(token);
    }

    // The web benchmarks run a fixed number of rounds, because the library would otherwise choose
    // it from the time a round takes. At full size that is 5 times 3 rounds of 20 documents, or
    // 300 loads a side. The two row benchmarks leave the number of rounds to the library.
    const int repetitions = int(bench::benchSize(5, 1));
    const int iterations = int(bench::benchSize(3, 1));
    bench::medianOf(
        benchmark::RegisterBenchmark("message_cells", BM_MessageCells), benchmark::kMillisecond, repetitions)
        ->Iterations(iterations);
    bench::medianOf(benchmark::RegisterBenchmark("bare_views_reference", BM_BareViewsReference),
        benchmark::kMillisecond, repetitions)
        ->Iterations(iterations);
    bench::medianOf(benchmark::RegisterBenchmark("preview_rows", BM_PreviewRows), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("label_rows_reference", BM_LabelRowsReference),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Looks up by the registered name, so a name changed above has to be changed in the calls
    // below too.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    // Times, where less is better: 130 ms for the cells beside 100 ms for the bare views is 1.30
    // and just meets the goal.
    bench::reportFigure(
        std::to_string(g_messages) + " demo-like messages in message cells up to each first height report",
        { time("message_cells"), "ms" },
        { time("bare_views_reference"), "ms (bare QWebEngineViews on the same profile loading the same documents)" },
        bench::Goal::atMost, 1.30);
    bench::reportFigure(std::to_string(g_previewRows)
            + " collapsed message rows of 20 senders configured, their contacts read from the store, painted a "
              "viewport at a time",
        { time("preview_rows"), "ms" },
        { time("label_rows_reference"), "ms (the same table of plain QLabel rows with a picture)" },
        bench::Goal::atMost, 2.00);
    // A global would otherwise be destroyed only after main() has returned, when the application
    // object is already gone.
    g_demo.clear();
    return 0;
}
