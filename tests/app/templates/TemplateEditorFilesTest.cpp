// The template editor's files and body fragments in the templates pane
// offscreen, over the real template store, upload queue and message store
// and their store file, the service double serving the demo state (uploads,
// template files, the demo's link pages) and the virtual clock: inline
// images, drops, link previews and their undo, attachment cards, the style
// sheet, the attachment panel, the tiles' removal and the banner's close.
#include "TemplatesFixture.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/BodyFragments.h"
#include "controls/DesignableView.h"
#include "kit/NamedImage.h"

#include "Drafts/AttachmentCommitAction.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MessageStore.h"
#include "User/Preferences.h"

#include "support/HttpReply.h"

#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>

namespace orvanta::test {
namespace templatefiles {

// The pane's rows, newest first.
constexpr int weeklyRow = 0;
// Rows are counted from the top of the list that open(int) stores, so 0 and 2 are two different
// templates of one load and a test can go from one to the other without starting again.
constexpr int thanksRow = 2;

// Gives a red PNG of 8 by 8 pixels. The 8 is the number the tests look for later as the image's
// natural width: an image whose source could not be read reports 0, so 8 shows that the page
// really loaded the file.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Adds to the pane's fixture a folder of files to drop and readers for three places that a test
// compares: the page (through scripts), the service's stored templates, and the log of requests. A
// test calls one of the open() overloads first, because editor() and page() go through the pane
// that makePane() builds.
class TemplateEditorFilesTest : public TemplatesFixture {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without the folder
    // that writeFile() writes to.
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    MessageTemplateViewController *editor() { return pane->messageTemplateViewController(); }
    // Asked of the editor on each call instead of being kept, so the helpers work on the view that
    // the editor has now, also after openRow() has changed the template.
    MessageWebView *page() { return editor()->bodyView(); }
    // The pane over the templates, the row's template open and its page's
    // first report in.
    void open(const std::vector<MessageTemplate> &templates, int row = weeklyRow)
    {
        // A failed ASSERT only returns from the helper it stands in. The wrapper makes this
        // function return too, so a pane is not built over stores that did not start.
        ASSERT_NO_FATAL_FAILURE(start(templates));
        ASSERT_NO_FATAL_FAILURE(quietRealtime());
        ASSERT_NO_FATAL_FAILURE(makePane());
        ASSERT_NO_FATAL_FAILURE(openRow(row));
    }
    void open(int row = weeklyRow)
    {
        // The second argument of templateOf is the entry's position, 0 for the first and 3 for the
        // fourth, taken from the vector's size before the entry is added.
        std::vector<MessageTemplate> made;
        for (const Stored &entry : fourTemplates)
            made.push_back(templateOf(entry, int(made.size())));
        ASSERT_NO_FATAL_FAILURE(open(made, row));
    }
    // Clicking only begins the load. Waiting for the page's first report keeps later scripts and
    // lastState() readers from running against a page that has not come up yet.
    void openRow(int row)
    {
        clickRow(row);
        ASSERT_TRUE(page());
        ASSERT_TRUE(waitFor([&] { return page()->lastState().has_value(); }));
    }
    QVariant inPage(const QString &script) { return pageValue(page()->page(), script); }
    // This is the markup as the engine writes it out, which can differ from the source it was
    // given. The tests therefore compare two readings of it and not a reading with a template's
    // body.
    QString contentHtml()
    {
        return inPage(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    }
    void focusBody()
    {
        // The focus has to arrive on both sides: the page must report it and the view must be
        // first responder. Waiting for just one could let a drop or an insertion take the path for
        // an unfocused body.
        page()->becomeFirstResponder();
        ASSERT_TRUE(
            waitFor([&] { return page()->lastState() && page()->lastState()->focused && page()->isFirstResponder(); }));
    }
    // Missing keys in the report turn into an empty object and then into 0, so a page that has not
    // reported counts as one without edits and a wait for more than 0 simply goes on.
    int pageEdits() { return page()->lastStateJson().value("composer").toObject().value("edits").toInt(); }
    // An existing file of that name is overwritten. The QFile closes when the function returns, so
    // the bytes are on disk before the caller can drop the address. The open is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(files.filePath(name));
    }
    // A drop on the body as the window system delivers it.
    bool drop(QMimeData &data) { return dropOn(page(), data); }
    bool drop(const QList<QUrl> &urls)
    {
        // The data lives on this stack frame and is gone when the call returns, so whatever the
        // view needs from it has to be taken during the drop itself.
        QMimeData data;
        data.setUrls(urls);
        return drop(data);
    }
    // Hands the event straight to the view, with no drag entering or moving before it. The result
    // is the view's own answer, true when it took the drop.
    static bool dropOn(MessageWebView *view, QMimeData &data)
    {
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        return view->performDragOperation(&event);
    }
    // The service's files of a template.
    std::vector<QJsonObject> serviceFiles(const QString &id) const
    {
        // The service changes this state while tests poll it, hence the lock. The files are copied
        // out, so callers can compare them after it is released.
        std::lock_guard lock(state->mutex);
        std::vector<QJsonObject> found;
        const auto &templates = state->users.at(QStringLiteral("demo-user")).templates;
        const auto entry = templates.find(id);
        // An unknown template gives the same empty list as one without files, so a wait for a
        // number of files keeps polling and does not fail on a missing entry.
        if (entry == templates.end())
            return found;
        for (const QJsonValue &file : entry->second.value(QLatin1String("attachments")).toArray())
            found.push_back(file.toObject());
        return found;
    }
    QStringList serviceFileNames(const QString &id) const
    {
        QStringList names;
        for (const QJsonObject &file : serviceFiles(id))
            names << file.value("filename").toString();
        // Uploads may land in any order, so the names are sorted to compare with a fixed list.
        // Duplicates stay in: a file stored twice shows up twice.
        names.sort();
        return names;
    }
    int requestsOf(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        // The whole comparison is evaluated before the addition, and true adds 1. The path must
        // match completely, so requests to addresses below it are not counted.
        for (const HttpRequest &request : service.requests())
            count += request.method == method && request.path == path;
        return count;
    }
    std::vector<QJsonObject> patchesOf(const QString &id) const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : service.requests()) {
            // Matches the template's own address to the end, which leaves out requests for its
            // attachments. The bodies keep the order of the request log, so back() is the latest
            // save.
            if (request.method == "PATCH" && request.path == QStringLiteral("/service/v1/templates/") + id)
                bodies.push_back(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    // Each file that goes up first asks for an upload address, so this number tells how many
    // uploads were started, whether or not they finished.
    int uploadsAsked() const { return requestsOf("POST", QStringLiteral("/service/v1/uploads/url")); }
    // The body's inline images: id, class, both marks, style, source, the
    // width its file gave and where it stands.
    QJsonArray inlineImages()
    {
        // The script answers with JSON text, so a list of objects crosses as one string. It
        // searches the whole document, so an image outside the content is found too and shows up
        // with inContent false. lastBlock holds when the image is the first node of the last
        // direct child of the content. The tail is 8 characters, exactly the length of two br tags
        // of 4 each.
        return QJsonDocument::fromJson(
            inPage(
                QStringLiteral("(function(){var c=document.getElementById('ov-content');var out=[];"
                               "document.querySelectorAll('img.ov-inline').forEach(function(i){var p=i.parentElement;"
                               "out.push({id:i.id,cls:i.className,att:i.getAttribute('data-ov-attachment-id'),"
                               "tpl:i.getAttribute('data-ov-template-id'),style:i.getAttribute('style'),"
                               "src:i.getAttribute('src'),width:i.naturalWidth,inContent:c.contains(i),"
                               "lastBlock:p.parentElement===c&&p===c.lastElementChild&&p.firstChild===i,"
                               "tail:p.innerHTML.slice(-8)});});"
                               "return JSON.stringify(out);})()"))
                .toString()
                .toUtf8())
            .array();
    }
    QString folder() const { return stores->messageStore().attachmentsDirectory(std::nullopt, std::nullopt); }
    // The address belongs to the service double itself, so reading the page needs no network and
    // is recorded in the request log that pageReads() goes through.
    QString demoPage(const QString &name = QStringLiteral("harbour-walk")) const
    {
        return service.url(QStringLiteral("/service/demo/pages/") + name).toString();
    }
    // Counts reads of the demo's pages and of the pages that tests register themselves, so an
    // unchanged number means that neither kind was fetched.
    int pageReads() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path.contains("/demo/pages/") || request.path.contains("/pages-of-test/");
        return count;
    }
    static void setPreviews(bool on)
    {
        // The stored setting is the negative one: on = false writes disableLinkPreviews = true.
        // The preferences are shared, so a test that turns previews off has to turn them on again
        // before cases that need them.
        if (const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences())
            preferences->update([on](Preferences::Settings &settings) { settings.disableLinkPreviews = !on; });
    }
    // The events already posted, without the clock.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            waitFor([] { return true; });
        // A script that returns a value is a round trip to the page. Coming after the rounds of
        // events, it gives the page its turn at the commands those events sent before the test
        // looks at the result.
        inPage(QStringLiteral("1"));
    }

    // A new one for each test, removed with the fixture. It holds the files as the user has them;
    // the copies that the page shows lie in folder().
    QTemporaryDir files;
};

// ---- Inline images and drops.

TEST_F(TemplateEditorFilesTest, AnImageAtTheCaretOrAppendedCarriesItsMarksShowsItsCopyAndIsSavedWithItsCloudAddress)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QUrl png = writeFile(QStringLiteral("photo.png"), pngBytes());
    const QString uploads = service.url(QStringLiteral("/service/uploads/")).toString();
    // The rows run in order over one pane and drop the same file. The first copy is still in the
    // attachment folder at the second drop, which is why the second one is expected as "photo
    // (1).png".
    const struct {
        const char *row;
        int listRow;
        bool focused;
        const char *style;
        const char *copy;
    } rows[] = {
        // Without the focus: after the last content, in a block of its own
        // with two line breaks, the attribute form with a space.
        { "appended", weeklyRow, false, "^max-width: 100%$", "photo.png" },
        // While typing: at the caret, the form without one (the engine may
        // write the rule back in its own form).
        { "at the caret", thanksRow, true, "^max-width: ?100%;?$", "photo (1).png" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.row);
        // open() has already shown the weekly template, so just the second row changes the
        // selection.
        if (row.listRow != weeklyRow)
            ASSERT_NO_FATAL_FAILURE(openRow(row.listRow));
        // Read after the row has changed, because the image's template mark, the service's files
        // and the saves below are all looked up by this id.
        const QString templateId = editor()->template_()->id;
        if (row.focused)
            ASSERT_NO_FATAL_FAILURE(focusBody());
        // Taken before the drop, so that a save caused by it cannot slip into the starting number.
        const std::size_t savesBefore = patchesOf(templateId).size();
        EXPECT_TRUE(drop({ png }));
        // The copy shows in the page at once, before the upload.
        ASSERT_TRUE(waitFor([&] {
            const QJsonArray images = inlineImages();
            // A size of 1 alone would also be met by an image element with a broken source; the
            // width of 8 waits until the copy has been decoded.
            return images.size() == 1 && images.first().toObject().value("width").toInt() == 8;
        })) << QJsonDocument(inlineImages()).toJson().toStdString()
            << folder().toStdString();
        const QJsonObject image = inlineImages().first().toObject();
        // The element's id is a fixed prefix and then the commit's id. What is left after cutting
        // the prefix must equal the attachment mark here and the id under which the service stores
        // the file further down.
        const QString commitId = image.value("id").toString().mid(QStringLiteral("ov-inline-id-").size());
        EXPECT_TRUE(isBodyObjectId(commitId)) << image.value("id").toString().toStdString();
        EXPECT_EQ(image.value("cls"), "ov-inline");
        EXPECT_EQ(image.value("att").toString(), commitId);
        EXPECT_EQ(image.value("tpl").toString(), templateId);
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(row.style)).match(image.value("style").toString()).hasMatch())
            << image.value("style").toString().toStdString();
        EXPECT_TRUE(image.value("inContent").toBool());
        // The place is fixed only for an appended image. One put in at the caret stands wherever
        // the caret was, so nothing is claimed about its block.
        if (!row.focused) {
            EXPECT_TRUE(image.value("lastBlock").toBool());
            EXPECT_EQ(image.value("tail").toString(), "<br><br>");
        }
        // Named relative to the page, a copy in the attachment folder.
        const QString source = image.value("src").toString();
        // An absolute address would hold a colon after its scheme. The decoding in the next check
        // is needed for names with a space: "photo%20(1).png" has to read as "photo (1).png".
        EXPECT_FALSE(source.contains(QLatin1Char(':'))) << source.toStdString();
        EXPECT_EQ(QUrl::fromPercentEncoding(source.toUtf8()), QString::fromLatin1(row.copy));
        EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath(QString::fromLatin1(row.copy))));

        // Uploaded inline with the commit's id; the save after it lands
        // points the body at the cloud copy.
        ASSERT_TRUE(waitFor([&] {
            // The same id on both sides ties the stored file to the element in the body, which is
            // how the right image can later be given its cloud address.
            const std::vector<QJsonObject> onService = serviceFiles(templateId);
            return onService.size() == 1 && onService.front().value("id").toString() == commitId;
        }));
        const QJsonObject uploaded = serviceFiles(templateId).front();
        EXPECT_TRUE(uploaded.value("inline").toBool());
        const QString cloudUrl = uploaded.value("cloudUrl").toString();
        ASSERT_TRUE(cloudUrl.startsWith(uploads)) << cloudUrl.toStdString();
        // Looks at the newest save only, and first checks that there is one since the drop, as
        // back() on an empty list is undefined. It is asked twice: once to wait, and again at the
        // end to show that no later save put the local source back.
        const auto pointsAtCloud = [&] {
            const std::vector<QJsonObject> saves = patchesOf(templateId);
            return saves.size() > savesBefore
                && saves.back().value("body").toString().contains(QStringLiteral("src=\"") + cloudUrl + "\"");
        };
        ASSERT_TRUE(runUntil(pointsAtCloud));
        // Six seconds of the virtual clock are more than the four that an image dropped while
        // typing waits for its save, so a second save would have gone out by now.
        run(6000ms);
        settle();
        if (!row.focused) {
            // Nothing was typed: the landing's save is the only one.
            EXPECT_EQ(patchesOf(templateId).size(), savesBefore + 1);
        }
        EXPECT_TRUE(pointsAtCloud());
    }
}

TEST_F(TemplateEditorFilesTest, AnImageDroppedWhileTypingIsSavedOnlyThreeSecondsAfterTheChange)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    const QUrl png = writeFile(QStringLiteral("typed.png"), pngBytes());
    // Noted before the drop, so the time measured at the end covers the whole wait and cannot come
    // out too short by the time the drop took.
    const QDateTime dropped = clock.currentDateTime();
    EXPECT_TRUE(drop({ png }));
    // The page's change and the upload's landing, the clock held.
    ASSERT_TRUE(waitFor([&] { return pageEdits() > 0 && !editor()->template_()->attachments.isEmpty(); }));
    // Still without moving the clock: the page's change and the upload's landing both belong to
    // the moment of the drop, and the 3.8 seconds that follow are counted from there.
    settle();
    // The autosave's second, then the wait for the image: nothing before.
    run(3800ms);
    settle();
    // At 3.8 seconds the autosave's first second is long over, so an empty list shows that the
    // image's own wait held the save back. It is also 0.2 seconds short of the full time.
    EXPECT_TRUE(patchesOf(QStringLiteral("t-weekly")).empty());
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-weekly")).empty(); }));
    // One second of autosave and three for the image make 4000 ms. It is a lower bound, since
    // runUntil moves the clock in steps and may pass the exact moment.
    EXPECT_GE(dropped.msecsTo(clock.currentDateTime()), 4000);
    const QString cloudUrl = serviceFiles(QStringLiteral("t-weekly")).front().value("cloudUrl").toString();
    // The first save is looked at, not the latest: the body must not go out even once with the
    // local copy as its source.
    EXPECT_TRUE(patchesOf(QStringLiteral("t-weekly")).front().value("body").toString().contains(cloudUrl));
}

TEST_F(TemplateEditorFilesTest, DroppedFilesGoInImagesIntoTheBodyAndOthersAsTilesOnceUploaded)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QUrl png = writeFile(QStringLiteral("plan.png"), pngBytes());
    const QUrl pdf = writeFile(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 demo"));
    // A directory and a web address go into the same drop as the two real files. Neither may add
    // an upload, which the count of 2 below settles, and neither may make the drop be refused.
    QDir(files.path()).mkdir(QStringLiteral("folder"));
    const QUrl folderUrl = QUrl::fromLocalFile(files.filePath(QStringLiteral("folder")));
    // Kept for the end of the next part, where it shows that the body did change with the image.
    const QString before = contentHtml();

    EXPECT_TRUE(drop({ png, pdf, folderUrl, QUrl(QStringLiteral("https://example.com/x.png")) }));
    // The image is in the body at once; the PDF has no tile until the
    // service took it.
    EXPECT_TRUE(editor()->attachmentCollectionView()->content().isEmpty());
    ASSERT_TRUE(waitFor([&] { return inlineImages().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return serviceFileNames(QStringLiteral("t-weekly")).size() == 2; }));
    for (const QJsonObject &file : serviceFiles(QStringLiteral("t-weekly")))
        EXPECT_EQ(file.value("inline").toBool(), file.value("filename") == "plan.png");
    EXPECT_EQ(serviceFileNames(QStringLiteral("t-weekly")), QStringList({ "plan.png", "report.pdf" }));
    EXPECT_EQ(uploadsAsked(), 2);
    // The inline image is a file of the template too, but it is shown in the body, so the strip
    // gets one tile for two files.
    ASSERT_TRUE(waitFor([&] { return editor()->attachmentCollectionView()->content().size() == 1; }));
    EXPECT_EQ(editor()->attachmentCollectionView()->content().front()->name, "report.pdf");

    // Text alone, a pipe and an empty file: taken; nothing is inserted, the
    // pipe is not read (its read would never end), the empty file goes.
    const QString pipe = files.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading blocks until something writes to it, so an attempt to read it
    // would hang the test. Its name ends in .png, so the ending alone does not tell it from an
    // image.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The reference for the drops that must insert nothing. It already holds the image, so losing
    // that image would be noticed as well.
    const QString withImage = contentHtml();
    QMimeData text;
    text.setText(QStringLiteral("<b>dropped words</b>"));
    EXPECT_TRUE(drop(text));
    EXPECT_TRUE(drop({ QUrl::fromLocalFile(pipe) }));
    settle();
    EXPECT_EQ(contentHtml(), withImage);
    EXPECT_EQ(uploadsAsked(), 2);
    EXPECT_TRUE(drop({ writeFile(QStringLiteral("empty.txt"), QByteArray()) }));
    ASSERT_TRUE(waitFor([&] { return serviceFileNames(QStringLiteral("t-weekly")).contains("empty.txt"); }));
    // Makes the equality above mean something: the two readings compared there were of a body that
    // had really taken the image.
    EXPECT_NE(before, withImage);

    // An upload the service refuses leaves no tile and loses nothing else.
    {
        // Both expected log lines are set up before the drop and end with this block. The first
        // also serves as the signal to wait for, because a refused upload leaves nothing in the
        // body or the strip that could be waited for.
        const ExpectLog refused(QString(), QStringLiteral("failed for good"));
        const ExpectLog answered(QString(), QStringLiteral("API Error"));
        service.allow("POST", "/service/v1/templates/t-weekly/attachments").reply(500);
        EXPECT_TRUE(drop({ writeFile(QStringLiteral("refused.pdf"), QByteArray("%PDF-1.4 x")) }));
        ASSERT_TRUE(runUntil([&] { return refused.matched() > 0; }));
        settle();
    }
    EXPECT_FALSE(serviceFileNames(QStringLiteral("t-weekly")).contains("refused.pdf"));
    QStringList tiles;
    for (const std::shared_ptr<Attachment> &shown : editor()->attachmentCollectionView()->content())
        tiles << shown->name;
    EXPECT_FALSE(tiles.contains("refused.pdf"));
    EXPECT_TRUE(tiles.contains("report.pdf"));

    // Not editable: refused, nothing uploaded.
    const int asked = uploadsAsked();
    // A copy of the template, so that what is handed to loadTemplate does not depend on the
    // editor's own one while that is being replaced.
    const std::optional<MessageTemplate> shown = editor()->template_();
    editor()->loadTemplate(shown, false);
    QMimeData image;
    image.setUrls({ png });
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    // Given to the editor directly and not through the page's view, so the false is the editor's
    // own answer for a template that is loaded as not editable.
    EXPECT_FALSE(editor()->performDrop(&event));
    settle();
    EXPECT_EQ(uploadsAsked(), asked);
}

TEST_F(TemplateEditorFilesTest, HostileFileNamesStayTextInTheBodyAndTheirCopiesStayInTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // The first name closes a quoted attribute and adds a handler that would mark the body if the
    // name were put into the markup as it is. The second holds the character that reverses the
    // direction of the text after it. The third has runs of dots, which must not lead out of the
    // folder.
    const QStringList names {
        QStringLiteral("x\" onerror=\"document.body.setAttribute('data-ran','1')\" a=\".png"),
        QStringLiteral("gpj.") + QChar(0x202e) + QStringLiteral("evil.png"),
        QStringLiteral("..double..dots...png"),
    };
    QList<QUrl> dropped;
    for (const QString &name : names)
        dropped << writeFile(name, pngBytes());
    EXPECT_TRUE(drop(dropped));
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray images = inlineImages();
        // The number is checked first because all_of is true for an empty list, which would end
        // the wait before any image had arrived.
        return images.size() == 3 && std::all_of(images.begin(), images.end(), [](const QJsonValue &image) {
            return image.toObject().value("width").toInt() == 8;
        });
    })) << QJsonDocument(inlineImages()).toJson().toStdString();
    settle();
    // Two different proofs: the handler did not run, and no element in the page carries such an
    // attribute that could still run later.
    EXPECT_TRUE(inPage(QStringLiteral("document.body.getAttribute('data-ran') === null")).toBool());
    EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('[onerror]').length")).toInt(), 0);
    // Each shown from its copy, which lies in the attachment folder itself.
    for (const QJsonValue &image : inlineImages()) {
        // Decoded before the search for a slash, since an encoded one, "%2F", would otherwise go
        // unnoticed. Without a slash the name can only mean an entry of the folder itself.
        const QString copy = QUrl::fromPercentEncoding(image.toObject().value("src").toString().toUtf8());
        EXPECT_FALSE(copy.contains(QLatin1Char('/'))) << copy.toStdString();
        EXPECT_TRUE(QFileInfo(QDir(folder()).filePath(copy)).isFile()) << copy.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return serviceFiles(QStringLiteral("t-weekly")).size() == 3; }));
}

// ---- Link previews.

class TemplateEditorPreviewsTest : public TemplateEditorFilesTest {
protected:
    // Lists the ids in document order and keeps repeats, which happen when the engine splits a
    // block. An empty answer splits into one empty string, so the empty parts are skipped to get
    // an empty list.
    QStringList blockIds()
    {
        return inPage(QStringLiteral("(function(){var o=[];document.querySelectorAll('[id^=\"ov-lp-id-\"]')"
                                     ".forEach(function(b){o.push(b.id);});return o.join(' ');})()"))
            .toString()
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // The block whose link goes to the address.
    QString blockOf(const QString &address)
    {
        // The address is turned into a script string by way of JSON: an array of one is written
        // compactly, as in ["a"], and the brackets are cut off at both ends, leaving "a" with its
        // quotes and escapes. Pasted in unescaped, an address with a quote would break the script.
        // No match gives an empty string, and of several the last one counts.
        return inPage(QStringLiteral("(function(){var f='';document.querySelectorAll('[id^=\"ov-lp-id-\"]')"
                                     ".forEach(function(b){var a=b.querySelector('a');"
                                     "if(a&&a.getAttribute('href')===%1)f=b.id;});return f;})()")
                          .arg(QString::fromUtf8(QJsonDocument(QJsonArray { address }).toJson(QJsonDocument::Compact))
                                   .mid(1)
                                   .chopped(1)))
            .toString();
    }
    // A block that is not there gives an empty string, the same as an empty block, so checks with
    // contains() are false for it and the script does not fail.
    QString blockHtml(const QString &id)
    {
        return inPage(
            QStringLiteral("(function(){var b=document.getElementById('%1');return b?b.innerHTML:'';})()").arg(id))
            .toString();
    }
};

TEST_F(TemplateEditorPreviewsTest, AnAddressIsALinkAtOnceThenItsPreviewWithButtonsAndUndoGivesTheLinkBack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    std::vector<QVariantMap> completed;
    // As a paste's: a line break after the preview, where typing goes on.
    const auto newline = [&](const QVariantMap &record) {
        // Runs when the preview is complete. The record is stored first, because it is what
        // undoAction needs later; the new line then moves the typing out of the block.
        completed.push_back(record);
        page()->sendCommand(QStringLiteral("insertNewline"));
    };
    editor()->insertLinkPreview(page(), demoPage(), false, newline);
    // The plain link in its block before the page is read.
    ASSERT_TRUE(waitFor([&] { return blockIds().size() == 1; }));
    // The block has its id from the moment the plain link is inserted, and keeps it when the
    // preview replaces the link. The checks below and the undo all find it by this id.
    const QString id = blockIds().front();
    EXPECT_TRUE(isBodyObjectId(id.mid(QStringLiteral("ov-lp-id-").size()))) << id.toStdString();
    ASSERT_TRUE(waitFor([&] { return blockHtml(id).contains(QStringLiteral("ov-preview-div")); }));
    const QString filled = blockHtml(id);
    // The preview begins with an empty line inside the block, so its markup is compared from the
    // very start.
    EXPECT_TRUE(filled.startsWith(QStringLiteral("<div><br></div>"))) << filled.toStdString();
    EXPECT_TRUE(filled.contains(QStringLiteral("The Harbour Walk reopens on Saturday")));
    // Its close and link-only buttons come with it.
    ASSERT_TRUE(waitFor([&] { return blockHtml(id).contains(QStringLiteral("ov-lp-close-buttons")); }));
    EXPECT_TRUE(blockHtml(id).contains(QStringLiteral("href=\"linkonly-")));
    EXPECT_TRUE(blockHtml(id).contains(QStringLiteral("href=\"close-")));
    ASSERT_TRUE(waitFor([&] { return completed.size() == 1; }));
    // The record has a single entry: the block's id, and under it the markup that an undo puts
    // back. It is compared to the letter, with the closing div tag at its end.
    EXPECT_EQ(completed.front(),
        (QVariantMap { { id, QStringLiteral("<a href=\"") + demoPage() + "\">" + demoPage() + "</a></div>" } }));
    // Waited for and not read at once, as the editor's own count may follow the completion.
    ASSERT_TRUE(waitFor([&] { return editor()->undoRecordCount() == 1; }));

    // Undone with its record, the block is the plain link again.
    editor()->undoAction(completed.front());
    ASSERT_TRUE(waitFor([&] { return !blockHtml(id).contains(QStringLiteral("ov-preview-div")); }))
        << contentHtml().toStdString() << " | " << page()->lastStateJson().value("error").toString().toStdString();
    EXPECT_EQ(
        inPage(QStringLiteral("document.querySelector('#%1 a').getAttribute('href')").arg(id)).toString(), demoPage());

    // The same address again: a block of its own, filled too.
    editor()->insertLinkPreview(page(), demoPage(), false, newline);
    // The engine may split the block it is typed into: ids counted once.
    const auto distinct = [&] {
        // Needed because the second insertion is typed into an existing block: if the engine
        // splits that block, its id appears twice, and a plain count would take two parts of one
        // block for two previews.
        QStringList ids = blockIds();
        ids.removeDuplicates();
        return ids;
    };
    ASSERT_TRUE(waitFor([&] { return distinct().size() == 2; })) << contentHtml().toStdString();
    // The order in the document depends on where the caret stood, so the new block is picked as
    // the one that does not have the known id.
    const QString second = distinct()[0] == id ? distinct()[1] : distinct()[0];
    EXPECT_NE(second, id);
    ASSERT_TRUE(waitFor([&] { return completed.size() == 2; }));
    EXPECT_TRUE(blockHtml(second).contains(QStringLiteral("ov-preview-div")));
}

TEST_F(TemplateEditorPreviewsTest, TurnedOffUnreadOrDeletedAnAddressStaysAPlainLinkWithoutCompletion)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    int completions = 0;
    // One counter is handed to every insertion of this test, so the 0 at the end covers the
    // previews turned off, the two unusable pages and the deleted block together.
    const auto count = [&](const QVariantMap &) { ++completions; };

    // Off: a link and no block; no page is read.
    setPreviews(false);
    editor()->insertLinkPreview(page(), demoPage(), false, count);
    ASSERT_TRUE(waitFor([&] {
        return inPage(QStringLiteral("(function(){var a=document.querySelector('#ov-content a');"
                                     "return a ? a.getAttribute('href') : '';})()"))
                   .toString()
            == demoPage();
    }));
    settle();
    // With previews off the link is put in bare. There is no block id that a late preview or an
    // undo could look for.
    EXPECT_TRUE(blockIds().isEmpty());
    EXPECT_EQ(pageReads(), 0);
    // Switched back before the next cases, which would otherwise pass for the wrong reason: with
    // previews off nothing is read and no preview could appear.
    setPreviews(true);

    // A page the service answers 500, and one that is no HTML: the plain
    // link stays in its block.
    service.allow("GET", "/service/pages-of-test/broken").reply(500);
    service.allow("GET", "/service/pages-of-test/binary")
        .reply(HttpReply::raw(200, QByteArray(4096, '\x01'), "application/octet-stream"));
    for (const char *path : { "/service/pages-of-test/broken", "/service/pages-of-test/binary" }) {
        SCOPED_TRACE(path);
        const QString address = service.url(QString::fromLatin1(path)).toString();
        // Taken before the insertion, so the wait for one more read cannot miss a request that
        // arrives quickly.
        const int reads = pageReads();
        editor()->insertLinkPreview(page(), address, false, count);
        ASSERT_TRUE(waitFor([&] { return pageReads() == reads + 1; }));
        // The read has been asked for at this point but not necessarily dealt with. A little time
        // and the posted events let the editor handle the answer before the block is checked for a
        // preview.
        run(100ms);
        settle();
        // Looked up by address because the loop's second pass finds the first one's block still in
        // the body.
        const QString id = blockOf(address);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_FALSE(blockHtml(id).contains(QStringLiteral("ov-preview-div")));
    }

    // A block the user deleted before the page answered is not made again.
    ServiceExpectation slow = service.allow("GET", "/service/pages-of-test/slow").held();
    // The answer is a complete page with a title and a description, so nothing about the page
    // itself would prevent a preview. What is left as the reason is the missing block.
    slow.handle([](const HttpRequest &) {
        return HttpReply::raw(200,
            "<html><head><title>Slow</title><meta name=\"description\" content=\"Late\"></head></html>",
            "text/html; charset=utf-8");
    });
    const int blocks = int(blockIds().size());
    const QString slowPage = service.url(QStringLiteral("/service/pages-of-test/slow")).toString();
    editor()->insertLinkPreview(page(), slowPage, false, count);
    // Both waits are needed before the block is removed: the request must be under way, and the
    // link must already be in the page, or there would be nothing to delete.
    ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !blockOf(slowPage).isEmpty(); })) << blocks << " " << contentHtml().toStdString();
    inPage(QStringLiteral("(function(){var b=document.getElementById('%1');b.remove();return 1;})()")
               .arg(blockOf(slowPage)));
    // Read after the removal, so a block made again by the late answer would show as a difference.
    const QString without = contentHtml();
    slow.release();
    run(100ms);
    // Something that must not happen cannot be waited for, so the events get ten rounds in which a
    // late insertion would have come through.
    for (int i = 0; i < 10; ++i)
        settle();
    EXPECT_EQ(contentHtml(), without);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(editor()->undoRecordCount(), 0u);
}

TEST_F(TemplateEditorPreviewsTest, AnAddressHoldingMarkupStaysTextInItsLink)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // The demo's page, read, whatever follows in the address.
    const QString address = demoPage() + QStringLiteral("?x=\"><img/src=x/onerror=document.body.dataset.ran=1>");
    std::vector<QVariantMap> completed;
    editor()->insertLinkPreview(
        page(), address, false, [&](const QVariantMap &record) { completed.push_back(record); });
    ASSERT_TRUE(waitFor([&] { return blockIds().size() == 1; }));
    const QString id = blockIds().front();
    // Finds an image that could only have come from the address: by its handler or by its source
    // "x".
    const QString hostile = QStringLiteral("document.querySelectorAll('#ov-content img[onerror], #ov-content "
                                           "img[src=\"x\"]').length");
    EXPECT_EQ(inPage(hostile).toInt(), 0);
    // getAttribute gives the value with its escapes resolved, so equality with the raw address
    // shows that the whole of it, quote and brackets included, ended up inside the attribute.
    EXPECT_EQ(
        inPage(QStringLiteral("document.querySelector('#%1 a').getAttribute('href')").arg(id)).toString(), address);
    // Whether or not its page is read, nothing of the address becomes markup.
    run(500ms);
    settle();
    EXPECT_EQ(inPage(hostile).toInt(), 0);
    EXPECT_TRUE(inPage(QStringLiteral("document.body.dataset.ran === undefined")).toBool());
    // A completion is not required here, so the list may be empty. If there is a record it is
    // checked too, because an undo puts its markup into the body: the address's quote, bracket,
    // bracket and img must stand there as entities.
    for (const QVariantMap &record : completed) {
        const QString held = record.value(id).toString();
        EXPECT_FALSE(held.contains(QStringLiteral("<img"))) << held.toStdString();
        EXPECT_TRUE(held.contains(QStringLiteral("&quot;&gt;&lt;img")));
    }
}

// ---- Cards, the style sheet and the placeholders.

Attachment cloudFile(const QString &id)
{
    Attachment attachment;
    attachment.id = id;
    attachment.name = id + QStringLiteral(".pdf");
    attachment.fileType = QStringLiteral("application/pdf");
    attachment.fileSize = 2048;
    // This flag and the address set next are what make it a file for a card in the body;
    // plainFile() leaves them out for the files that are shown as tiles.
    attachment.cloud = true;
    attachment.cloudUrl = QStringLiteral("https://files.example/") + id;
    return attachment;
}

TEST_F(TemplateEditorFilesTest, ACardAtTheCaretHasItsBarAtOnceAndAnAppendedOneAtTheNextRefresh)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const auto card = [&](const QString &id, const QString &what) {
        // Finds the card by its file's id and then runs the given piece of script with the element
        // as e. A missing card answers "none", which differs from "0|0", a card that is there
        // without buttons. Both values go in with one arg() call, so a percent sign in the script
        // is not taken for a place to fill.
        return inPage(QStringLiteral("(function(){var e=document.getElementById('data-ov-attachment-id-%1');"
                                     "if(!e)return 'none';%2})()")
                          .arg(id, what))
            .toString();
    };
    const QString parentClass = QStringLiteral("return e.className+'|'+e.parentElement.className;");
    // Answers with two numbers: the button bars in the card, then the link-only buttons. "1|0" is
    // a bar with just the close button, "1|1" a bar with both.
    const QString bars = QStringLiteral("return e.querySelectorAll('.ov-lp-close-buttons').length+'|'+"
                                        "e.querySelectorAll('a[href^=\"linkonly-\"]').length;");

    // The focus in the body: in a block of class "data-ov-attachment", its
    // close button at once and no link-only one.
    ASSERT_NO_FATAL_FAILURE(focusBody());
    editor()->insertAttachmentCard(cloudFile(QStringLiteral("c1")));
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("c1"), bars) == "1|0"; }))
        << card(QStringLiteral("c1"), bars).toStdString();
    // Only the card's own class is fixed. The part after the stroke is the parent's class, which
    // depends on where the caret was and is left open.
    EXPECT_TRUE(card(QStringLiteral("c1"), parentClass).startsWith(QStringLiteral("data-ov-attachment|")));

    // Without the focus (a page never typed into), through the upload
    // queue's event: appended with its id alone; the bar, and then a
    // link-only button, at the next refresh.
    ASSERT_NO_FATAL_FAILURE(openRow(thanksRow));
    // A precondition of this half: with the focus in the body the card would be placed at the
    // caret and get its bar at once, as in the first half.
    ASSERT_FALSE(page()->isFirstResponder());
    // A copy of the open template with one file more, which is what the queue's event carries. The
    // editor learns of the file through the event, not through a change made to its own template.
    MessageTemplate withCard = *editor()->template_();
    withCard.attachments.append(cloudFile(QStringLiteral("c2")));
    stores->attachmentCommitStore().emit(
        AttachmentCommitAction::templateAttachment(withCard.attachments.back(), withCard));
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("c2"), bars) != "none"; }));
    settle();
    // Checked after the events have run out, so the bar is missing because nothing has asked for
    // it yet, not because it is still on its way.
    EXPECT_EQ(card(QStringLiteral("c2"), bars), "0|0");
    // Two empty class names around the stroke: the card and its parent have none, so the id is the
    // one thing by which the refresh can find it.
    EXPECT_EQ(card(QStringLiteral("c2"), parentClass), "|");
    EXPECT_TRUE(editor()->attachmentCollectionView()->content().isEmpty()) << "a cloud file got a tile";
    editor()->refreshCloseButtons();
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("c2"), bars) == "1|1"; }))
        << card(QStringLiteral("c2"), bars).toStdString();
    // A block that has its bar keeps one.
    editor()->refreshCloseButtons();
    settle();
    EXPECT_EQ(card(QStringLiteral("c2"), bars), "1|1");
}

TEST_F(TemplateEditorFilesTest, EachLoadGetsTheStyleSheetOnceInOrderAndAClickedPlaceholderIsSelected)
{
    MessageTemplate placeholders = templateOf({ "t-vars", "Vars", "" }, 0);
    placeholders.body = QStringLiteral("<p>Hi <span class=\"data-ov-var\" contenteditable=\"false\">first_name</span>,"
                                       " welcome.</p>");
    MessageTemplate plain = templateOf({ "t-plain", "Plain", "<p>Nothing to fill.</p>" }, 1);
    ASSERT_NO_FATAL_FAILURE(open(std::vector<MessageTemplate> { placeholders, plain }, 0));
    // Gives one list for each style element in the head, holding the text of its child nodes. One
    // sheet with one node per rule therefore reads as a list within a list, and a sheet added
    // twice would show as a second inner list.
    const QString sheets = QStringLiteral(
        "(function(){var o=[];document.head.querySelectorAll('style').forEach(function(s){var r=[];"
        "s.childNodes.forEach(function(n){r.push(n.nodeValue);});o.push(r);});return JSON.stringify(o);})()");
    QJsonArray expected;
    expected.append(QJsonArray::fromStringList(bodyStyleRules()));
    // There and back again: the third step loads the first template a second time, where a sheet
    // left over or added twice would be found.
    const int rows[] = { 0, 1, 0 };
    for (std::size_t step = 0; step < std::size(rows); ++step) {
        const int row = rows[step];
        SCOPED_TRACE(step);
        if (step > 0)
            ASSERT_NO_FATAL_FAILURE(openRow(row));
        ASSERT_TRUE(waitFor([&] { return inPage(sheets).toString() != "[]"; }));
        // The wait above ends with the first style element. These rounds give a second one the
        // time to appear before the exact comparison.
        settle();
        EXPECT_EQ(QJsonDocument::fromJson(inPage(sheets).toString().toUtf8()).array(), expected)
            << inPage(sheets).toString().toStdString();
        if (row == 1)
            continue;
        // The function that a click calls is awaited on its own, as the sheet being there does not
        // tell that it has been defined.
        ASSERT_TRUE(waitFor([&] { return inPage(QStringLiteral("typeof selectOvVar")).toString() == "function"; }));
        // The selection is cleared first, so what is selected afterwards comes from the click. The
        // 1 at the end gives the script a plain value to return.
        inPage(QStringLiteral("getSelection().removeAllRanges(),document.querySelector('.data-ov-var').click(),1"));
        // After the click the placeholder's element is gone while its words remain, selected, so
        // the next key typed replaces them.
        EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('.data-ov-var').length")).toInt(), 0);
        EXPECT_EQ(inPage(QStringLiteral("getSelection().toString()")).toString(), "first_name");
    }
}

// ---- The attachment panel, the tiles and the banner.

TEST_F(TemplateEditorFilesTest, ThePanelAddsEachChosenFileOnceACancelNoneAndABlankFormNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Written out of alphabetical order on purpose of the check below, which compares sorted names
    // and so does not depend on the order of the uploads.
    const QStringList names { QStringLiteral("b-plan.txt"), QStringLiteral("a-notes.txt"),
        QStringLiteral("c-budget.txt") };
    for (const QString &name : names)
        writeFile(name, name.toUtf8());

    click(editor()->attachmentButton());
    QFileDialog *panel = editor()->attachmentPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Add an Attachment"));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // Qt's own dialog is asked for, since the test drives its widgets: it selects files and
    // accepts by code, which a system dialog would not allow.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->parentWidget(), editor()->view()->window());
    // A second press brings the same panel forward.
    click(editor()->attachmentButton());
    EXPECT_EQ(editor()->attachmentPanel(), panel);
    panel->reject();
    // The editor gives up its panel once it is closed. The old pointer is not used again, and the
    // next press has to be asked for a new one.
    ASSERT_TRUE(waitFor([&] { return !editor()->attachmentPanel(); }));
    settle();
    EXPECT_EQ(uploadsAsked(), 0);

    click(editor()->attachmentButton());
    panel = editor()->attachmentPanel();
    ASSERT_TRUE(panel);
    panel->setDirectory(files.path());
    // Several names are given as one text, each in double quotes with a space between, the form
    // Qt's dialog reads from its name field.
    panel->selectFile(QStringLiteral("\"b-plan.txt\" \"a-notes.txt\" \"c-budget.txt\""));
    ASSERT_EQ(panel->selectedFiles().size(), 3);
    // QFileDialog does not make accept() public, so it is called by name through the meta-object,
    // where it is a slot.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(waitFor([&] { return serviceFileNames(QStringLiteral("t-weekly")).size() == 3; }));
    EXPECT_EQ(
        serviceFileNames(QStringLiteral("t-weekly")), QStringList({ "a-notes.txt", "b-plan.txt", "c-budget.txt" }));
    for (const QJsonObject &file : serviceFiles(QStringLiteral("t-weekly")))
        EXPECT_FALSE(file.value("inline").toBool());
    // Three files and three uploads: nothing is left over from the panel that was cancelled, and
    // no file was sent twice.
    EXPECT_EQ(uploadsAsked(), 3);
    ASSERT_TRUE(waitFor([&] { return editor()->attachmentCollectionView()->content().size() == 3; }));

    // A blank form has nothing to upload to before its first save.
    click(pane->createTemplateButton());
    run(400ms);
    // The case holds only while the editor has no template. With one still open the two calls
    // below would upload to it.
    ASSERT_FALSE(editor()->template_());
    editor()->addAttachment(QUrl::fromLocalFile(files.filePath(names.front())));
    // The same file again as an inline one, so that both ways of adding are covered.
    editor()->addAttachment(QUrl::fromLocalFile(files.filePath(names.front())), true);
    settle();
    EXPECT_EQ(uploadsAsked(), 3);
}

// A file without the cloud mark, which the strip shows as a tile. The id also makes the name, so
// "a-plan" becomes "a-plan.pdf".
Attachment plainFile(const QString &id)
{
    Attachment attachment;
    attachment.id = id;
    attachment.name = id + QStringLiteral(".pdf");
    attachment.fileType = QStringLiteral("application/pdf");
    attachment.fileSize = 1024;
    return attachment;
}

TEST_F(TemplateEditorFilesTest, ATilesRemoveButtonDeletesItsFileOnceAndTheTileGoesWithTheUpdate)
{
    MessageTemplate filed = templateOf({ "t-filed", "Filed", "<p>With files.</p>" }, 0);
    filed.attachments = { plainFile(QStringLiteral("a-plan")), plainFile(QStringLiteral("a-sheet")) };
    ASSERT_NO_FATAL_FAILURE(open(std::vector<MessageTemplate> { filed }, 0));
    AttachmentCollectionView *strip = editor()->attachmentCollectionView();
    ASSERT_EQ(strip->content().size(), 2);
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(tile);
    // An icon does not tell which picture it was made from, so both are drawn at the same 16 by 16
    // size and their pixels compared.
    const QPixmap remove = QIcon(kit::namedImage(QStringLiteral("XIcon"))).pixmap(16, 16);
    EXPECT_TRUE(tile->downloadButton()->icon().pixmap(16, 16).toImage() == remove.toImage());
    const QString path = QStringLiteral("/service/v1/templates/t-filed/attachments/a-plan");
    ServiceExpectation removal = service.allow("DELETE", path);
    // The answer is set but held back, which keeps the removal under way for as long as the test
    // needs to press again and look at the tile.
    removal.reply(200, QJsonObject {}).held();

    // Two presses: one request; the tile stays while it is on its way.
    click(tile->downloadButton());
    click(tile->downloadButton());
    ASSERT_TRUE(waitFor([&] { return removal.calls() == 1; }));
    // The wait above ends with the first request, so the clock runs on a little to let a second
    // one appear, if the second press had made one.
    run(200ms);
    EXPECT_EQ(removal.calls(), 1);
    EXPECT_TRUE(editor()->pendingRemovals().contains(QStringLiteral("a-plan")));
    // The tile is not taken away in advance: it goes only after the service has answered, so a
    // removal that fails would not have to bring it back.
    EXPECT_EQ(strip->content().size(), 2);
    removal.release();
    ASSERT_TRUE(runUntil([&] { return strip->content().size() == 1; }));
    // Checked by id, since a count of 1 would also be right if the wrong file had gone.
    EXPECT_EQ(strip->content().front()->id, "a-sheet");
    EXPECT_TRUE(waitFor([&] { return editor()->pendingRemovals().isEmpty(); }));
    EXPECT_EQ(requestsOf("DELETE", path), 1);

    // Read-only, the tiles offer a download, and a press removes nothing.
    const std::optional<MessageTemplate> filedNow = editor()->template_();
    editor()->loadTemplate(filedNow, false);
    run(100ms);
    // Fetched again after the load, because the item found earlier belongs to the strip's previous
    // content and must not be relied on.
    auto *shown = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(0));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->downloadButton()->icon().pixmap(16, 16).toImage()
        == QIcon(kit::namedImage(QStringLiteral("DownloadIcon"))).pixmap(16, 16).toImage());
    // The handler is called directly, so the editor's own check for a read-only template is what
    // is tested, whatever the button does with a press.
    editor()->attachmentCollectionViewItemButtonPressed(shown, shown->downloadButton());
    settle();
    EXPECT_EQ(requestsOf("DELETE", QStringLiteral("/service/v1/templates/t-filed/attachments/a-sheet")), 0);
    EXPECT_TRUE(editor()->pendingRemovals().isEmpty());
}

TEST_F(TemplateEditorFilesTest, TheBannersCloseButtonFadesItOutInAFewTenthsForGood)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // With no current team the banner has a reason to show. Another template is opened after the
    // change, and the 400 ms let it come up fully.
    stores->teamStore().setCurrentTeam(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(openRow(thanksRow));
    run(400ms);
    ASSERT_TRUE(editor()->bannerView()->isVisible());
    ASSERT_TRUE(editor()->dismissBannerButton()->isVisible());
    click(editor()->dismissBannerButton());
    // The dismissal is recorded at once, while the fade still runs, so it does not depend on the
    // fade reaching its end.
    EXPECT_TRUE(editor()->bannerDismissed());
    run(200ms);
    EXPECT_TRUE(editor()->bannerView()->isVisible()) << "gone before its 0.3 s";
    // The two looks lie on either side of the 0.3 seconds: the first at 200 ms, still visible, the
    // second at 400 ms, gone.
    run(200ms);
    EXPECT_FALSE(editor()->bannerView()->isVisible());
    ASSERT_NO_FATAL_FAILURE(openRow(weeklyRow));
    // Time enough for a banner to come back with the newly opened template, as it did above after
    // the same 400 ms; it stays away because the dismissal outlasts the template it was made on.
    run(400ms);
    EXPECT_FALSE(editor()->bannerView()->isVisible());
}

} // namespace templatefiles
} // namespace orvanta::test
