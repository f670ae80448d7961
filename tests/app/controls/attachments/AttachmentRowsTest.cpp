// The attachment rows: what a row shows, and its downloads through the
// message store (the Gmail-style provider against the service double, or a
// scripted mailbox where the events themselves are the point), with the
// opener replaced and a private Downloads folder.
#include "controls/AttachmentTableCellView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "kit/ClickModifiers.h"
#include "kit/FileTypeIcon.h"
#include "kit/NamedImage.h"
#include "kit/OpenLocalFile.h"

#include "Base/Network/APIError.h"
#include "Configuration/CoreManager.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MailSource.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "ThreadList/ThreadsDataSourceItem.h"

#include "support/LogCapture.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Two accounts for the two ways a save can go: downloads for g1 ask the service, while a chosen
// save for i1 copies a file already on disk. The id "stranger" used further down matches neither.
const char *const userJson = R"({"id": "u", "accounts": [
    {"id": "g1", "type": "google", "email": "me@gmail.example", "status": "ok"},
    {"id": "i1", "type": "imap", "email": "me@imap.example", "status": "ok"}]})";

// A mailbox whose downloads the test drives event by event.
class ScriptedMailbox final : public MailSource {
public:
    Queue syncQueue() const override { return Queue::MailSync; }
    void single() override { }
    void toggle(bool) override { }
    void cleanup() override { }
    Observable<QList<Message>> fetchMessages(const Thread &) override
    {
        return ImmediateErrorObservable<QList<Message>>(APIError::notFound());
    }
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override
    {
        return ImmediateErrorObservable<std::optional<Message>>(APIError::notFound());
    }
    Observable<APIDownload> fetch(const Attachment &) override
    {
        // The lambda runs once per subscription, so each download begun adds one observer. It
        // holds a bare pointer to the mailbox, which scripted() keeps alive through the provider
        // factory.
        return Observable<APIDownload>::create([this](const Observer<APIDownload> &observer) {
            std::lock_guard lock(mutex);
            observers.push_back(observer);
            // Dropping a subscription does nothing here, and its observer stays in the list.
            return Disposable();
        });
    }
    Resolution resolve(const Thread &, const QList<Message> &) override { return {}; }
    void batchSave(const Resolution &) override { }

    // Speaks to the newest download only. There must be one already, as back() on an empty vector
    // is undefined, so tests wait for a subscription before they send. The event is delivered on
    // the calling thread with the lock held, so a receiver must not subscribe again from inside
    // it: the mutex is not recursive.
    void send(const APIDownload &event)
    {
        std::lock_guard lock(mutex);
        observers.back().onNext(event);
    }
    // Ends the newest download, under the same conditions as send(). The tests call it after the
    // result.
    void finish()
    {
        std::lock_guard lock(mutex);
        observers.back().onCompleted();
    }

    std::mutex mutex;
    // One entry per subscription, in order and never removed, so the size tells how many downloads
    // have begun. A second download on the same mailbox is awaited as size 2.
    std::vector<Observer<APIDownload>> observers;
};

// The URL alphabet has - and _ where plain base64 has + and /. Padding stays: the 7 bytes of "x
// bytes" become 12 characters, the last two of them "=".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// A 1024-byte file of message m1, the message whose path serve() answers. No updatedDate is set,
// so a test that wants a date must add one. The progress test works out its fractions from these
// 1024 bytes.
std::shared_ptr<Attachment> rowFile(const QString &id, const QString &name, const QString &account = "g1")
{
    auto made = std::make_shared<Attachment>();
    made->id = id;
    made->name = name;
    made->fileSize = 1024;
    made->messageId = QStringLiteral("m1");
    made->accountId = account;
    return made;
}

// A file that cannot be opened gives "(none)" instead of empty bytes, so a comparison tells it
// from an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Makes the parent folders first, and replaces what the file held. The file is closed when the
// function returns, so its bytes can be read at once. A failed ASSERT leaves only this helper; the
// calling test is marked failed but runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class AttachmentRowsTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(userJson);
        stores.make();
        row = std::make_unique<AttachmentTableCellView>(stores->messageStore(), stores->userStore());
        // The token exchange for g1 is answered for every test, so a test only adds the reply for
        // the attachment itself.
        service.allow("POST", "/service/v1/me/accounts/g1/token")
            .reply(200, R"({"token": "gmail-token", "ttl": 3600})");
        // Records each URL instead of starting a program, and reports success. The lambda holds
        // the fixture's pointer, so TearDown has to take it out before the fixture goes.
        kit::setLocalFileOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        downloads = CoreManager::sharedConfiguration()->downloadsDirectory();
        QDir().mkpath(downloads);
        row->resize(480, 50);
        // Without a shown row, isVisible() would be false for each of its parts and the checks on
        // the bar and mark could not pass.
        showActive(row.get());
    }
    // The opener and the message store's factory outlive a test, so both are reset here. The
    // factory goes before the providers: a provider made after the removal then cannot come from
    // this test's mailbox. The base class is torn down last, in reverse of SetUp.
    void TearDown() override
    {
        kit::setLocalFileOpener({});
        MessageStore::instance().setProviderFactory({});
        MessageStore::instance().removeAllProviders();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }
    // The Gmail-style interface serves the file's bytes.
    void serve(const QString &id, const QByteArray &bytes)
    {
        // The id ends the request path, so a row gets these bytes only if its attachment has the
        // same id. The reply carries them as base64 text in JSON, beside their length before
        // encoding.
        service.allow("GET", "/google/gmail/v1/users/me/messages/m1/attachments/" + id)
            .reply(
                200, QJsonObject { { "size", int(bytes.size()) }, { "data", QString::fromLatin1(base64Url(bytes)) } });
    }
    // Puts one mailbox in place of the providers for all accounts. The factory is set before the
    // existing providers are removed, so whichever is made next is the scripted one. Test and
    // factory share ownership of it.
    std::shared_ptr<ScriptedMailbox> scripted()
    {
        auto mailbox = std::make_shared<ScriptedMailbox>();
        MessageStore::instance().setProviderFactory([mailbox](const std::shared_ptr<Account> &) { return mailbox; });
        MessageStore::instance().removeAllProviders();
        return mailbox;
    }
    // Visible alone is not enough: the image must also be the expected one. Pixmaps have no
    // comparison by content, so both are turned into images first.
    bool markShown() const
    {
        return row->completedProgressImage()->isVisible()
            && row->completedProgressImage()->pixmap().toImage() == kit::namedImage("ArchiveIconDark").toImage();
    }
    // Chooses path in the next save panel, or cancels it for an empty one.
    void choose(const QString &path, QString *title = nullptr, QString *label = nullptr, QString *proposed = nullptr)
    {
        // Has to be called before the click or trigger that opens the panel. The path is copied
        // into the handler, but the three out pointers are kept as they are, so their strings must
        // live until the panel has been handled.
        onNextModal([=](QWidget *dialog) {
            auto *panel = qobject_cast<QFileDialog *>(dialog);
            // A failed ASSERT leaves only this lambda, not the test that opened the panel.
            ASSERT_TRUE(panel);
            if (title)
                *title = panel->windowTitle();
            if (label)
                *label = panel->labelText(QFileDialog::FileName);
            if (proposed)
                *proposed = panel->selectedFiles().value(0);
            // The line edit looked up below belongs to Qt's own dialog; a native one has no such
            // child widget.
            EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
            if (path.isEmpty()) {
                panel->reject();
                return;
            }
            // Typed, as a user gives a whole path.
            auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(path);
            // accept() is protected in QFileDialog, so it is called by name as a slot. The direct
            // connection runs it before this handler returns.
            QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
        });
    }

    // Declared before the row, so it is destroyed after it: the row is built from these stores.
    ScreenStores stores;
    std::unique_ptr<AttachmentTableCellView> row;
    QString downloads;
    // URLs handed to the opener, in order. Empty means that nothing was opened.
    std::vector<QUrl> opened;
};

TEST_F(AttachmentRowsTest, ARowShowsItsFilesNameDateSizeAndTypeAsPlainText)
{
    // Units step by 1000, not 1024, and the unit is picked before rounding: 999999 is still below
    // a million, so it is 999.999 KB and shows as 1000.0 KB. Zero and negative sizes share one
    // text.
    const struct {
        qint64 size;
        const char *shown;
    } sizes[] = { { 999, "999.0 B" }, { 1000, "1.0 KB" }, { 999999, "1000.0 KB" }, { 1000000, "1.0 MB" },
        { 0, "0.0 MB" }, { -20, "0.0 MB" } };
    for (const auto &c : sizes) {
        auto attachment = rowFile("a", "report.pdf");
        attachment->fileSize = c.size;
        row->configure(attachment);
        EXPECT_EQ(row->fileSizeLabel()->text(), c.shown) << c.size;
    }

    // Taken once, so that all cases agree on what today is.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate earlierThisYear(now.date().year(), 1, 1);
    const struct {
        const char *when;
        QDateTime date;
        // A pattern, because the text varies with the clock and the date order. Today shows a
        // time, hence the colon; 1 January of this year shows its day as 01 after or before the
        // month; 5 March 2019 shows in full as 03/05/19.
        QRegularExpression shown;
    } dates[] = {
        { "today", now, QRegularExpression(":") },
        { "this year", QDateTime(earlierThisYear, QTime(9, 30)), QRegularExpression("^\\D+ ?01$|^01\\D") },
        { "another year", QDateTime(QDate(2019, 3, 5), QTime(9, 30)), QRegularExpression("^03/05/19$") },
    };
    for (const auto &c : dates) {
        // On 1 January this date is today and would show a time, so the case is left out on that
        // day.
        if (QString(c.when) == "this year" && now.date() == earlierThisYear)
            continue;
        auto attachment = rowFile("a", "report.pdf");
        attachment->updatedDate = c.date;
        row->configure(attachment);
        EXPECT_TRUE(c.shown.match(row->dateLabel()->text()).hasMatch())
            << c.when << " " << row->dateLabel()->text().toStdString();
    }

    // A name without a dot has no type; of two dots the last piece counts.
    row->configure(rowFile("a", "README"));
    EXPECT_FALSE(row->iconView()->isVisible());
    row->configure(rowFile("a", "site.plan.PNG"));
    EXPECT_TRUE(row->iconView()->isVisible());
    // The type is matched without regard to case: PNG in the name gives the icon of "png", drawn
    // at 20 by 20.
    EXPECT_EQ(row->iconView()->pixmap().toImage(), kit::fileTypeIcon("png").pixmap(20, 20).toImage());

    row->configure(rowFile("a", "<b>x</b>\u202Efdp.exe"));
    EXPECT_EQ(row->nameLabel()->textFormat(), Qt::PlainText);
    // The tags stay as typed, and the right-to-left override U+202E becomes one visible
    // replacement character. fullText() is the whole name, whatever the label's width cuts off.
    EXPECT_EQ(row->nameLabel()->fullText(), QString("<b>x</b>\uFFFDfdp.exe"));

    // A list's attachment item fills the row; another kind leaves it alone.
    const auto listed = rowFile("b", "listed.txt");
    row->configure(ThreadsDataSourceItem::attachment(listed));
    EXPECT_EQ(row->attachment(), listed);
    row->configure(ThreadsDataSourceItem::loadMore());
    EXPECT_EQ(row->attachment(), listed);
    EXPECT_EQ(row->nameLabel()->fullText(), "listed.txt");
}

// Rows keep their texts' layouts and icons: a row shown again with other
// files, at another width and in another font paints what a new row does.
TEST_F(AttachmentRowsTest, AReusedRowPaintsWhatAFreshRowDoes)
{
    // Dates count back from a fixed day so that the rows' date texts differ: 40 days before 5
    // March 2024 is 25 January.
    const auto file = [](const QString &id, const QString &name, qint64 size, int daysBack) {
        auto attachment = rowFile(id, name);
        attachment->fileSize = size;
        attachment->updatedDate = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC).addDays(-daysBack);
        return attachment;
    };
    // The row's labels set their own sizes; a wider font reaches them.
    QFont larger = row->font();
    larger.setBold(true);
    larger.setLetterSpacing(QFont::PercentageSpacing, 130);
    const struct {
        const char *step;
        std::shared_ptr<Attachment> shown;
        QSize size;
        // Without a value the row keeps the font it has. The wider font comes last, so no step has
        // to return to the first one.
        std::optional<QFont> font;
    } steps[] = {
        { "first", file("a", "Quarterly report.pdf", 12000, 0), QSize(420, 50), std::nullopt },
        { "another file", file("b", "Holiday pictures from the long summer trip.zip", 4400000, 40), QSize(420, 50),
            std::nullopt },
        { "the same type again", file("c", "Minutes.pdf", 999, 3), QSize(420, 50), std::nullopt },
        { "narrower", file("c", "Minutes.pdf", 999, 3), QSize(230, 50), std::nullopt },
        { "no type", file("d", "README", 10, 300), QSize(230, 50), std::nullopt },
        { "another font", file("b", "Holiday pictures from the long summer trip.zip", 4400000, 40), QSize(300, 50),
            larger },
    };
    // All steps run on the same row, and their order is part of the test: the second PDF comes
    // after a zip file, so its icon and texts follow those of another type.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.font)
            row->setFont(*step.font);
        row->resize(step.size);
        row->show();
        row->configure(step.shown);
        // Fresh: nothing that other rows laid out is kept for it.
        ElidedLabel::forgetKeptWork();
        AttachmentTableCellView fresh(stores->messageStore(), stores->userStore());
        if (step.font)
            fresh.setFont(*step.font);
        fresh.resize(step.size);
        fresh.show();
        fresh.configure(step.shown);
        // text() is the name as cut to the label's width. Comparing it first tells a wrong cut
        // from a wrong picture.
        EXPECT_EQ(row->nameLabel()->text(), fresh.nameLabel()->text());
        EXPECT_TRUE(row->grab().toImage() == fresh.grab().toImage());
    }
}

// Each part's place in the row when boxes of layouts place the same parts:
// the icon, the name over the date and size, the bar, the mark and the button.
std::vector<QRect> placedByBoxes(AttachmentTableCellView &row)
{
    // This layout has no parent widget, so it does not take over the row's parts, but
    // setGeometry() really moves them. A caller that wants the row's own placement must read it
    // first. The nested layouts go with this one at the end, while the widgets stay with the row.
    QHBoxLayout boxes;
    boxes.setContentsMargins(12, 6, 12, 6);
    boxes.setSpacing(10);
    boxes.addWidget(row.iconView());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(row.nameLabel());
    auto *details = new QHBoxLayout;
    details->setSpacing(10);
    details->addWidget(row.dateLabel());
    details->addWidget(row.fileSizeLabel());
    // Takes the spare width, so the date and size stay together at the left.
    details->addStretch(1);
    texts->addLayout(details);
    boxes.addLayout(texts, 1);
    boxes.addWidget(row.progressIndicator());
    boxes.addWidget(row.completedProgressImage());
    boxes.addWidget(row.downloadButton());
    // Places the parts at once, without waiting for an event. Layout items skip hidden widgets, so
    // a hidden part takes no room and keeps the place the row gave it.
    boxes.setGeometry(row.rect());
    std::vector<QRect> places;
    // The item holding the text column has no widget and is skipped, which leaves icon, bar, mark
    // and button. The three labels are added after them.
    for (int i = 0; i < boxes.count(); ++i)
        if (QWidget *part = boxes.itemAt(i)->widget())
            places.push_back(part->geometry());
    for (QWidget *part : { static_cast<QWidget *>(row.nameLabel()), static_cast<QWidget *>(row.dateLabel()),
             static_cast<QWidget *>(row.fileSizeLabel()) })
        places.push_back(part->geometry());
    return places;
}

std::vector<QRect> placesOf(AttachmentTableCellView &row)
{
    std::vector<QRect> places;
    // The same order as in placedByBoxes(), since the two vectors are compared element by element.
    // The casts give the list a single element type.
    for (QWidget *part : { static_cast<QWidget *>(row.iconView()), static_cast<QWidget *>(row.progressIndicator()),
             static_cast<QWidget *>(row.completedProgressImage()), static_cast<QWidget *>(row.downloadButton()),
             static_cast<QWidget *>(row.nameLabel()), static_cast<QWidget *>(row.dateLabel()),
             static_cast<QWidget *>(row.fileSizeLabel()) })
        places.push_back(part->geometry());
    return places;
}

// The row places its parts by hand, once per size or file: where boxes of
// layouts would, for sizes, fonts, files and a download's bar and mark, and
// the row paints the same once the boxes have moved its parts.
TEST_F(AttachmentRowsTest, TheRowPlacesItsPartsWhereBoxesWould)
{
    const auto mailbox = scripted();
    auto dated = rowFile("a", "Quarterly report.pdf");
    dated->fileSize = 4400000;
    dated->updatedDate = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC);
    // Has neither a type nor a date, so the row has fewer parts to place.
    auto undated = rowFile("b", "README");
    auto other = rowFile("c", "会議の議事録と資料のまとめ.docx");
    other->updatedDate = QDateTime(QDate(2019, 3, 5), QTime(9, 30), Qt::UTC);
    QFont larger = row->font();
    larger.setBold(true);
    larger.setLetterSpacing(QFont::PercentageSpacing, 130);
    const struct {
        const char *step;
        std::shared_ptr<Attachment> shown;
        QSize size;
        // Without a value the font of the step before stays, so the two download steps are also
        // laid out in the wider font.
        std::optional<QFont> font;
        // 1: a download under way shows the bar; 2: its end shows the mark.
        int download;
    } steps[] = {
        { "a wide row", dated, QSize(480, 50), std::nullopt, 0 },
        { "no type, no date", undated, QSize(480, 50), std::nullopt, 0 },
        { "another script, narrow", other, QSize(230, 50), std::nullopt, 0 },
        { "an odd height", dated, QSize(300, 61), std::nullopt, 0 },
        { "the resource table's height", other, QSize(300, 60), std::nullopt, 0 },
        { "the thread list's height", dated, QSize(360, 75), std::nullopt, 0 },
        { "another font", dated, QSize(320, 50), larger, 0 },
        { "lower than the parts", dated, QSize(320, 30), std::nullopt, 0 },
        { "a download under way", dated, QSize(420, 50), std::nullopt, 1 },
        { "a download done", dated, QSize(420, 50), std::nullopt, 2 },
    };
    // The steps depend on each other: the last one finishes the download that the one before
    // began, so the two must stay together and in this order.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.font)
            row->setFont(*step.font);
        row->resize(step.size);
        // In the last step this configures the row again with the attachment that is being
        // downloaded. The download must survive that, or the mark awaited below would not appear.
        row->configure(step.shown);
        if (step.download == 1) {
            click(row->downloadButton());
            // The click does not promise a subscription by the time it returns, and send() needs
            // one.
            ASSERT_TRUE(waitFor([&] { return !mailbox->observers.empty(); }));
            mailbox->send(APIDownload::progress(0.5, 0));
            QCoreApplication::processEvents();
            ASSERT_TRUE(row->progressIndicator()->isVisible());
        } else if (step.download == 2) {
            mailbox->send(APIDownload::result("pdf bytes"));
            mailbox->finish();
            ASSERT_TRUE(waitFor([&] { return markShown(); }));
        }
        // Read, like the picture on the next line, before placedByBoxes() moves the parts. Taken
        // later, both checks would compare the boxes with themselves.
        const std::vector<QRect> byHand = placesOf(*row);
        const QImage look = row->grab().toImage();
        EXPECT_EQ(byHand, placedByBoxes(*row));
        // The second grab is made after the boxes have moved the parts, so an equal picture means
        // the move changed nothing that is seen.
        EXPECT_TRUE(row->grab().toImage() == look);
    }
}

// Sends progress step by step and reads the bar after each. A usable fraction decides; failing
// that, the bytes done over the file's size; failing both, the bar stays where it was.
TEST_F(AttachmentRowsTest, TheIndicatorFollowsUsableProgressAndHidesAtTheWhole)
{
    const auto mailbox = scripted();
    row->configure(rowFile("a", "report.pdf"));
    click(row->downloadButton());
    ASSERT_TRUE(waitFor([&] { return !mailbox->observers.empty(); }));
    EXPECT_TRUE(row->progressIndicator()->isVisible());
    // The bar is there from the click on, before any progress has arrived.
    EXPECT_EQ(row->progressIndicator()->value(), 0);
    EXPECT_FALSE(row->completedProgressImage()->isVisible());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In order: 512 of 1024 bytes gives 500; the fraction 0.25 gives 250; NaN falls back on 768 of
    // 1024, so 750. The next three have no usable number and leave 750. In the last, 0.6 wins over
    // 600 of 1024, which would give 586.
    const struct {
        double fraction;
        double total;
        int shown; // of 1000
    } steps[] = {
        { 0, 512, 500 }, // from the bytes done, of 1024
        { 0.25, 0, 250 }, { nan, 768, 750 }, { -1, 0, 750 }, { inf, inf, 750 }, { 0, 0, 750 },
        { 0.6, 600, 600 }, // out of order: followed
    };
    for (const auto &s : steps) {
        mailbox->send(APIDownload::progress(s.fraction, s.total));
        // Lets an update that was queued for the row arrive before the bar is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(row->progressIndicator()->isVisible()) << s.fraction;
        EXPECT_EQ(row->progressIndicator()->value(), s.shown) << s.fraction;
    }
    // The whole hides it before the result, which shows the mark.
    mailbox->send(APIDownload::progress(1.0, 1024));
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->progressIndicator()->isVisible());
    EXPECT_EQ(row->progressIndicator()->value(), 0);
    EXPECT_FALSE(row->completedProgressImage()->isVisible());
    mailbox->send(APIDownload::result("pdf bytes"));
    mailbox->finish();
    ASSERT_TRUE(waitFor([&] { return markShown(); }));
    EXPECT_EQ(contents(downloads + "/report.pdf"), "pdf bytes");
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(downloads + "/report.pdf"));

    // A file of size 0 has no fraction from its bytes.
    auto empty = rowFile("e", "empty.txt");
    empty->fileSize = 0;
    row->configure(empty);
    click(row->downloadButton());
    // The first download's observer is still in the list, so the second one is awaited as size 2.
    ASSERT_TRUE(waitFor([&] { return mailbox->observers.size() == 2; }));
    mailbox->send(APIDownload::progress(0, 10));
    QCoreApplication::processEvents();
    // Ten bytes of a file of size 0 must not be divided by that size; the bar stays at 0.
    EXPECT_EQ(row->progressIndicator()->value(), 0);
}

// Downloads the same file twice beside an older one of its name, so each copy needs the next free
// number: (1) for the plain click, (2) for Ctrl.
TEST_F(AttachmentRowsTest, APlainClickOpensTheNumberedCopyAndCtrlOnlySaves)
{
    write(downloads + "/report.pdf", "an older report");
    serve("att-1", "the new report");
    row->configure(rowFile("att-1", "report.pdf"));
    click(row->downloadButton());
    ASSERT_TRUE(waitFor([&] { return markShown(); }));
    EXPECT_FALSE(row->progressIndicator()->isVisible());
    EXPECT_EQ(contents(downloads + "/report.pdf"), "an older report");
    EXPECT_EQ(contents(downloads + "/report (1).pdf"), "the new report");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(downloads + "/report (1).pdf"));

    // Ctrl: downloaded again beside the others, not opened.
    click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::ControlModifier);
    // The mark may still show from the first download, so the new file is what tells that this one
    // is done.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(downloads + "/report (2).pdf"); }));
    EXPECT_EQ(contents(downloads + "/report (2).pdf"), "the new report");
    // Gives a queued opening the chance to run, so the unchanged count below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1u);

    // A name with folder parts lands in Downloads under its last one.
    serve("att-2", "x bytes");
    row->configure(rowFile("att-2", "../../x"));
    EXPECT_EQ(AttachmentTableCellView::destination(*row->attachment()), QDir(downloads).filePath("x"));
    click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(downloads + "/x"); }));
    EXPECT_EQ(contents(downloads + "/x"), "x bytes");
    EXPECT_FALSE(QFile::exists(QFileInfo(downloads).absolutePath() + "/x"));
}

TEST_F(AttachmentRowsTest, AFileThatCouldRunOpensItsFolderInstead)
{
    // The literal is split because a hex escape takes as many hex digits as follow it, and the E
    // of ELF is one.
    QByteArray elf("\x7f"
                   "ELF\x02\x01\x01",
        7);
    // The lengths are given because these pieces contain zero bytes, at which a plain C string
    // would end.
    elf.append(QByteArray(9, '\0')).append(QByteArray("\x02\x00\x3e\x00", 4)).append(QByteArray(100, '\0'));
    // One file is known by its name, the other only by its bytes, as its name ends in .pdf. Both
    // are saved as usual; only what gets opened differs.
    const struct {
        const char *id;
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "d1", "invoice.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n" },
        { "e1", "invoice.pdf", elf },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The wait below is for a first URL, so one left from the case before would end it too
        // early.
        opened.clear();
        serve(c.id, c.bytes);
        row->configure(rowFile(c.id, c.name));
        click(row->downloadButton());
        ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(downloads).absolutePath()));
        EXPECT_EQ(contents(downloads + "/" + c.name), c.bytes);
    }
}

// Two failures at different points: the request is refused, or the bytes arrive but cannot be
// saved. In both the bar must go away again and no mark may follow.
TEST_F(AttachmentRowsTest, AFailedDownloadOrWriteShowsNoMarkAndOpensNothing)
{
    // The mailbox refuses.
    service.allow("GET", "/google/gmail/v1/users/me/messages/m1/attachments/gone").reply(404, "{}");
    {
        const ExpectLog failed("", "Attachment download failed");
        const ExpectLog reported("", "API Error");
        row->configure(rowFile("gone", "gone.pdf"));
        click(row->downloadButton());
        // A failed download shows no mark to wait for, so the log line marks its end. The events
        // after it let the row take down its bar.
        ASSERT_TRUE(waitFor([&] { return failed.matched() > 0; }));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(row->progressIndicator()->isVisible());
    EXPECT_FALSE(row->completedProgressImage()->isVisible());

    // Downloaded, but Downloads cannot be written (a file stands where the
    // folder goes): the result has no location, so no mark and nothing opened.
    const auto mailbox = scripted();
    row->configure(rowFile("b1", "report.pdf"));
    // The folder has to go before a file can take its path. From here on, saving into Downloads
    // fails for the rest of the test.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    write(downloads, "a file where the folder was");
    {
        const ExpectLog noFolder("", "Failed to create directory");
        const ExpectLog noFile("", "Failed to save attachment");
        click(row->downloadButton());
        ASSERT_TRUE(waitFor([&] { return !mailbox->observers.empty(); }));
        EXPECT_TRUE(row->progressIndicator()->isVisible());
        mailbox->send(APIDownload::result("bytes"));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(row->progressIndicator()->isVisible());
    EXPECT_FALSE(row->completedProgressImage()->isVisible());
    // The list is not cleared in between, so this covers both failures.
    EXPECT_TRUE(opened.empty());
}

// First cancels the panel from the menu, with Alt, and with Alt and Ctrl, and checks that no
// request was made; then chooses a path and checks that the file goes there alone.
TEST_F(AttachmentRowsTest, AltOrTheMenuAsksWhereAndAltWinsOverCtrl)
{
    serve("att-1", "chosen bytes");
    row->configure(rowFile("att-1", "a/b/report.pdf"));
    // The button's menu entry first, with no key held since the start.
    QString title, label, proposed;
    // The strings are filled while trigger() runs the panel, so they can be read right after it.
    choose({}, &title, &label, &proposed);
    ASSERT_EQ(row->actionMenu()->actions().size(), 1);
    EXPECT_EQ(row->actionMenu()->actions()[0]->text(), "Save As…");
    row->actionMenu()->actions()[0]->trigger();
    EXPECT_EQ(title, "Save File");
    EXPECT_EQ(label, "File Name");
    // The attachment is named a/b/report.pdf; only the last part is proposed.
    EXPECT_EQ(QFileInfo(proposed).fileName(), "report.pdf");
    // Cancelled: nothing fetched or shown.
    EXPECT_FALSE(row->progressIndicator()->isVisible());

    for (const Qt::KeyboardModifiers modifiers :
        { Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier) }) {
        // Cleared so that the title from the pass before cannot pass for this one.
        title.clear();
        choose({}, &title);
        click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, modifiers);
        EXPECT_EQ(title, "Save File");
    }
    // Three panels were cancelled by now, and the count includes no token request either: the
    // panel comes before any fetching.
    EXPECT_EQ(service.requests().size(), 0u);

    // Chosen, for the Google account: downloaded there, shown done, not opened.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("kept.pdf");
    choose(target);
    click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return markShown(); }));
    EXPECT_EQ(contents(target), "chosen bytes");
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(QFile::exists(downloads + "/report.pdf"));
}

// For the IMAP account a chosen save copies from expectedFilePath(). The test goes through that
// path's states in turn: nothing there, a symbolic link, and a real file.
TEST_F(AttachmentRowsTest, AltForAnotherAccountCopiesTheLocalFileAndShowsTheMarkOnceWritten)
{
    QTemporaryDir elsewhere;
    const auto local = rowFile("i-1", "notes.txt", "i1");
    row->configure(local);

    // Not on disk yet: nothing happens.
    choose(elsewhere.filePath("missing.txt"));
    click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("missing.txt")));
    EXPECT_FALSE(row->completedProgressImage()->isVisible());

    // A link there is not the file, and is named in the log.
    QDir().mkpath(QFileInfo(local->expectedFilePath()).absolutePath());
    write(elsewhere.filePath("secret"), "not mail");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("secret"), local->expectedFilePath()));
    {
        const ExpectLog refused("", "Refused a symbolic link");
        choose(elsewhere.filePath("linked.txt"));
        click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(elsewhere.filePath("linked.txt")));
        EXPECT_GE(refused.matched(), 1);
    }
    // Removes the link, not its target. Were it left, the write below would follow it and change
    // "secret" instead of making a real file.
    QFile::remove(local->expectedFilePath());

    write(local->expectedFilePath(), "the notes");
    choose(elsewhere.filePath("copy.txt"));
    click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return markShown(); }));
    EXPECT_EQ(contents(elsewhere.filePath("copy.txt")), "the notes");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(service.requests().size(), 0u);

    // A write that fails shows no mark.
    AttachmentTableCellView again(stores->messageStore(), stores->userStore());
    again.configure(local);
    again.show();
    const ExpectLog failed("", "Failed to save attachment");
    choose(elsewhere.filePath("no/such/folder/copy.txt"));
    // Calls the handler directly, with Alt reported as held for the length of the call, so this
    // row needs no real click.
    kit::withClickModifiers({ KeyModifier::alt }, [&] { again.downloadButtonPressed(); });
    ASSERT_TRUE(waitFor([&] { return failed.matched() > 0; }));
    QCoreApplication::processEvents();
    // A second pass delivers what the first one may have queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(again.completedProgressImage()->isVisible());
    EXPECT_FALSE(again.progressIndicator()->isVisible());
}

// Three ways to have no account: an id the user does not own, no id at all, and nobody signed in.
// Each press must end before a bar is shown or a request made.
TEST_F(AttachmentRowsTest, WithoutTheUsersAccountAPressDoesNothing)
{
    for (const auto &attachment : { rowFile("x", "x.pdf", "stranger"), [] {
                                       auto none = rowFile("y", "y.pdf");
                                       // rowFile() gives each attachment an account, so it has to
                                       // be taken away again.
                                       none->accountId.reset();
                                       return none;
                                   }() }) {
        row->configure(attachment);
        click(row->downloadButton());
        click(row->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    }
    // The next attachment belongs to g1, a valid account until now, so only the missing user can
    // stop the press.
    signIn(nullptr);
    row->configure(rowFile("z", "z.pdf"));
    click(row->downloadButton());
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->progressIndicator()->isVisible());
    EXPECT_EQ(service.requests().size(), 0u);
}

} // namespace
} // namespace orvanta::test
