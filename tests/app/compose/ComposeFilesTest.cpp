/*
 * Drives a composer over a real editor page by dropping files, pasting and pressing Enter, then
 * checks what reaches the page, the draft's folder, the attachment strip and the service double.
 * Most effects arrive later, through page scripts, uploads and store events, so the tests poll
 * with waitFor for what must appear. What must not appear is checked only after such a wait or
 * after settle(), as it would otherwise pass before anything had happened. The draft id stays the
 * same when a test replaces its composer, so the folder and the service's file list carry over
 * from one load to the next.
 */
#include "app/compose/ComposeFilesFixture.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/Button.h"
#include "controls/ProgressIndicator.h"
#include "kit/LayoutConstraint.h"

#include "Drafts/DraftStoreAction.h"
#include "Mail/Records/Attachment.h"

#include "support/LogCapture.h"
#include "support/widgets/UserInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace orvanta::test {
namespace {

// The helpers flatten page and strip state into strings and lists, so that a test can poll them
// inside waitFor and print them when a check fails.
class ComposeFilesTest : public ComposeFilesFixture {
protected:
    // The inline images of the content: id, class, style and src of each,
    // and the next sibling's tag of its wrapper ("osignature" when it stands
    // just before the signature).
    QString inlineImages()
    {
        // Thirteen characters is the length of "ov-inline-id-", so the part of the id that varies
        // is cut off. Fields are joined by spaces and images by '|'. Without images the result is
        // an empty string, which is what the tests wait on. A next sibling without an id gives its
        // tag name, and a missing one gives "end".
        return inPage(QStringLiteral("(function(){var out=[];var c=document.getElementById('ov-content');"
                                     "c.querySelectorAll('img.ov-inline').forEach(function(i){"
                                     "var w=i.parentNode;var next=w.nextElementSibling;"
                                     "out.push([i.id.substring(0,13),i.getAttribute('style'),i.getAttribute('src'),"
                                     "next?next.id||next.tagName:'end'].join(' '));});return out.join('|');})()"))
            .toString();
    }
    // The id is the name, so two files with different names also differ for code that compares
    // ids, and the same name made twice counts as the same file.
    std::shared_ptr<Attachment> fileNamed(const QString &name, bool inline_ = false, bool cloud = false)
    {
        auto attachment = std::make_shared<Attachment>();
        attachment->id = name;
        attachment->name = name;
        attachment->inline_ = inline_;
        attachment->cloud = cloud;
        return attachment;
    }
    QStringList stripNames() const
    {
        QStringList names;
        for (const auto &attachment : composer->attachmentCollectionView()->content())
            names << attachment->name;
        return names;
    }
    // The key goes to the web view's focus proxy, the inner widget that takes the keyboard input,
    // and not to the view itself.
    void pasteKeys() { pressKey(composer->webView()->focusProxy(), Key::v, { KeyModifier::command }); }
};

// The service's counts run through the whole test: photo.png is dropped once in each of the first
// three loads and once in the last, which gives the 4 expected at the end, and report.pdf twice in
// the last load, which gives 2.
TEST_F(ComposeFilesTest, DroppedImagesGoInlineWhereTheFocusIsAndEveryFileIsUploaded)
{
    const QUrl png = writeFile(QStringLiteral("photo.png"), pngBytes());
    const QUrl pdf = writeFile(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 demo"));
    QDir(files.path()).mkdir(QStringLiteral("folder"));
    const QUrl folder = QUrl::fromLocalFile(files.filePath(QStringLiteral("folder")));

    // Every upload's address starts with this, so finding it in an image's src tells an uploaded
    // image from one still shown from the local copy.
    const QString uploads = service.url(QStringLiteral("/service/uploads/")).toString();
    // While typing: at the caret, the attribute form without a space.
    loadFilesDraft();
    focusEditor();
    // The new line is put first in the content, so firstChild below is the line that held the
    // caret, and its text must still start with "typed" once the image is in.
    lineWithCaret(QStringLiteral("typed"));
    EXPECT_TRUE(drop({ png }));
    ASSERT_TRUE(waitFor([&] { return !inlineImages().isEmpty(); }));
    // The local copy until the upload is done (on loopback, soon), then the
    // service's address.
    const QRegularExpression shown(QStringLiteral("^ov-inline-id- max-width: ?100%;? (photo\\.png|%1\\S+) ")
                                       .arg(QRegularExpression::escape(uploads)));
    EXPECT_TRUE(shown.match(inlineImages()).hasMatch()) << inlineImages().toStdString();
    EXPECT_TRUE(inPage(QStringLiteral("document.getElementById('ov-content').firstChild.textContent"))
                    .toString()
                    .startsWith(QStringLiteral("typed")));
    // The page shows the copy in the draft's folder, which the upload reads.
    EXPECT_TRUE(QFileInfo::exists(draftFolder() + QStringLiteral("photo.png")));
    // pngBytes() makes an image 8 pixels wide. A picture that failed to load would report 0, so
    // this shows that the page could read the file and not merely that an element was inserted.
    EXPECT_TRUE(waitFor(
        [&] { return inPage(QStringLiteral("document.querySelector('img.ov-inline').naturalWidth")).toInt() == 8; }));
    // Saved at once, the image in the body.
    EXPECT_TRUE(waitFor([&] { return composer->draft()->body.contains(QStringLiteral("ov-inline-id-")); }));
    // The whole list is compared, so a second upload of the same drop would fail here.
    EXPECT_TRUE(waitFor([&] { return serviceFiles() == QStringList { QStringLiteral("photo.png") }; }));

    EXPECT_TRUE(waitFor([&] { return inlineImages().contains(uploads); }));

    // The focus in the header: its own block just above the signature.
    ASSERT_NO_FATAL_FAILURE(reloadWithFocusInHeader());
    // The first drop left photo.png in the folder of this draft id, so the new copy has to take
    // another name, "photo (1).png".
    EXPECT_TRUE(drop({ png }));
    ASSERT_TRUE(waitFor([&] { return !inlineImages().isEmpty(); }));
    // In the page's src the space of that name is written %20. A single arg() call fills only the
    // lowest-numbered marker, %1, and leaves %20 as it stands; a second arg() on this pattern
    // would replace it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^ov-inline-id- max-width: 100% (photo%20\\(1\\)\\.png|%1\\S+) osignature$")
                               .arg(QRegularExpression::escape(uploads)))
            .match(inlineImages())
            .hasMatch())
        << inlineImages().toStdString();
    EXPECT_TRUE(QFileInfo::exists(draftFolder() + QStringLiteral("photo (1).png")));

    // No signature: at the end of the content.
    delete composer;
    // TearDown deletes the composer too, so the pointer must not keep the old address, even if
    // making the next one fails.
    composer = nullptr;
    loadFilesDraft(QStringLiteral("<div>Hello</div>"));
    EXPECT_TRUE(drop({ png }));
    ASSERT_TRUE(waitFor([&] { return !inlineImages().isEmpty(); }));
    EXPECT_TRUE(inlineImages().endsWith(QStringLiteral(" end"))) << inlineImages().toStdString();

    // A PDF, several files and a folder: the body keeps its text, each file
    // is uploaded once, the folder is skipped, images still go inline.
    delete composer;
    composer = nullptr;
    loadFilesDraft(QStringLiteral("<div>Hello</div>"));
    // Taken before the drop. The comparison follows the wait for the upload, when the drop is
    // known to have been handled.
    const QString before = contentHtml();
    EXPECT_TRUE(drop({ pdf, folder }));
    EXPECT_TRUE(waitFor([&] { return serviceFiles().count(QStringLiteral("report.pdf")) == 1; }));
    settle();
    EXPECT_EQ(contentHtml(), before);
    EXPECT_TRUE(drop({ pdf, png, folder, QUrl(QStringLiteral("https://example.com/x.png")) }));
    EXPECT_TRUE(waitFor([&] { return serviceFiles().count(QStringLiteral("report.pdf")) == 2; }));
    EXPECT_TRUE(waitFor([&] { return !inlineImages().isEmpty(); }));
    // The service lists all four as photo.png, although the folder's second copy is "photo
    // (1).png": a dropped file is uploaded under its own name.
    EXPECT_TRUE(waitFor([&] { return serviceFiles().count(QStringLiteral("photo.png")) == 4; }));
    EXPECT_FALSE(serviceFiles().contains(QStringLiteral("folder")));
    // The PDF reached the strip through the store's event.
    EXPECT_TRUE(waitFor([&] { return stripNames().count(QStringLiteral("report.pdf")) == 2; }));
}

TEST_F(ComposeFilesTest, HostileFileNamesStayTextAndUnreadableFilesAreDropped)
{
    loadFilesDraft();
    // Put into markup unescaped, the first quote would close the attribute and the rest would
    // become an onerror handler that sets data-ran on the body. The attribute staying absent shows
    // that the name was treated as text.
    const QString marked = QStringLiteral("x\" onerror=\"document.body.setAttribute('data-ran','1')\" a=\".png");
    const QUrl hostile = writeFile(marked, pngBytes());
    // U+202E is the right-to-left override: what follows it is displayed reversed, so the name
    // looks different from what it is. The file must still go inline like any other image.
    const QUrl rtl = writeFile(QStringLiteral("gpj.") + QChar(0x202e) + QStringLiteral("evil.png"), pngBytes());
    const QUrl empty = writeFile(QStringLiteral("empty.pdf"), QByteArray());
    const QUrl missing = QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.pdf")));
    // Set up before the drop, so that it is in place when the message is logged. Only the file
    // that does not exist is named in it; the empty one can be opened.
    const ExpectLog unreadable(QString(), QStringLiteral("could not be read; nothing was uploaded: gone.pdf"));
    EXPECT_TRUE(drop({ hostile, rtl, empty, missing }));
    // Two of the four files are images, and only these get an element in the page.
    ASSERT_TRUE(waitFor(
        [&] { return inPage(QStringLiteral("document.querySelectorAll('img.ov-inline').length")).toInt() == 2; }));
    settle();
    EXPECT_TRUE(inPage(QStringLiteral("document.body.getAttribute('data-ran') === null")).toBool());
    // Nothing was written outside the draft's folder.
    for (const QString &name : QDir(draftFolder()).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
    // At least two, for the two images; whether the empty PDF is uploaded as well is left open.
    EXPECT_TRUE(waitFor([&] { return serviceFiles().size() >= 2; }));
    EXPECT_FALSE(serviceFiles().contains(QStringLiteral("gone.pdf")));
}

TEST_F(ComposeFilesTest, TheStripGrowsARowPerFourFilesAtNineHundredPointsAndFollowsTheFilesIds)
{
    auto draft = loadFilesDraft();
    composer->attachmentCollectionView()->resize(900, composer->attachmentCollectionView()->height());
    struct Row {
        int files;
        double height;
    };
    // Each row of tiles adds 50 and four files fill a row: 5 files need two rows, so 100, and 9
    // need three, so 150. 13 files would need a fourth row, yet the height stays at 150, the
    // limit.
    const Row rows[] = { { 0, 0 }, { 1, 50 }, { 4, 50 }, { 5, 100 }, { 8, 100 }, { 9, 150 }, { 12, 150 }, { 13, 150 } };
    for (const Row &row : rows) {
        // The composer works on this same draft object, so the test changes its list in place and
        // then calls updateAttachments() to have the strip follow.
        draft->attachments.clear();
        for (int i = 0; i < row.files; ++i)
            draft->attachments.append(fileNamed(QStringLiteral("f%1.pdf").arg(i)));
        // Inline images and cloud cards are never tiles.
        draft->attachments.append(fileNamed(QStringLiteral("inline.png"), true));
        // With these two added even the row of 0 files has attachments in the draft, and its
        // height must still be 0.
        draft->attachments.append(fileNamed(QStringLiteral("cloud.pdf"), false, true));
        composer->attachmentCollectionView()->resize(900, composer->attachmentCollectionView()->height());
        composer->updateAttachments();
        EXPECT_EQ(composer->attachmentCollectionViewHeightConstraint()->constant(), row.height) << row.files;
        EXPECT_EQ(composer->attachmentCollectionView()->content().size(), row.files);
    }

    // No width yet: the view's width counts (never below one tile).
    draft->attachments = { fileNamed(QStringLiteral("a.pdf")), fileNamed(QStringLiteral("b.pdf")) };
    // With the strip at width 0 the composer's 300 is used, where one tile fits per row, so two
    // files give 2 x 50 = 100. At 100 the count per row must not fall to zero, and the result is
    // the same.
    composer->attachmentCollectionView()->resize(0, 0);
    composer->resize(300, composer->height());
    composer->updateAttachments();
    EXPECT_EQ(composer->attachmentCollectionViewHeightConstraint()->constant(), 100);
    composer->resize(100, composer->height());
    composer->attachmentCollectionView()->resize(0, 0);
    composer->updateAttachments();
    EXPECT_EQ(composer->attachmentCollectionViewHeightConstraint()->constant(), 100);

    // One file replaced by another: the strip shows the new one.
    draft->attachments = { fileNamed(QStringLiteral("a.pdf")), fileNamed(QStringLiteral("c.pdf")) };
    composer->updateAttachments();
    EXPECT_EQ(stripNames(), (QStringList { QStringLiteral("a.pdf"), QStringLiteral("c.pdf") }));
    // The same files again keep their tiles.
    const auto *first = composer->attachmentCollectionView()->itemAt(0);
    // The same item pointer before and after means that the tile was kept and not built again.
    composer->updateAttachments();
    EXPECT_EQ(composer->attachmentCollectionView()->itemAt(0), first);
}

TEST_F(ComposeFilesTest, TheTemplateSpinnerStopsAtTheFirstRefreshWithALocalFile)
{
    auto draft = loadFilesDraft();
    // The event is handed straight to the composer, so the spinner is tested without a template or
    // a store answer.
    composer->handleDraftStoreAction(
        APIStoreAction<Draft, DraftStoreAction>::completed(DraftStoreAction::templateAttachmentsAdded(*draft)));
    ProgressIndicator *progress = composer->progressIndicator();
    EXPECT_TRUE(progress->isIndeterminate());
    EXPECT_FALSE(progress->isHidden());
    draft->attachments = { fileNamed(QStringLiteral("cloud.pdf"), false, true) };
    composer->updateAttachments();
    EXPECT_TRUE(progress->isIndeterminate());
    // An inline image ends the spinner although it never becomes a tile; the cloud file above did
    // not.
    draft->attachments.append(fileNamed(QStringLiteral("inline.png"), true));
    composer->updateAttachments();
    EXPECT_FALSE(progress->isIndeterminate());
    // Hiding the spinner and showing the button depend on the test clock, so each poll moves it on
    // by 0.05 s; waiting alone would not.
    EXPECT_TRUE(waitFor([&] {
        pass(0.05);
        return progress->isHidden() && !composer->attachmentButton()->isHidden();
    }));
}

TEST_F(ComposeFilesTest, PasteTakesAddressesAndPicturesAndLeavesWordsToThePage)
{
    loadFilesDraft();
    focusEditor();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto previewBlocks = [&] {
        return inPage(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('[id^=\"ov-lp-id-\"]'),"
                                     "function(b){return b.textContent;}).join('|')"))
            .toString();
    };
    const auto contentText
        = [&] { return inPage(QStringLiteral("document.getElementById('ov-content').textContent")).toString(); };
    // Each paste gets an empty line of its own at the top. The ASSERT inside leaves only this
    // lambda, so after a failure the test itself goes on.
    const auto pasteText = [&](const QString &text) {
        lineWithCaret(QStringLiteral("<br>"));
        clipboard->setText(text);
        ASSERT_TRUE(waitFor([&] { return clipboard->text() == text; }));
        pasteKeys();
        settle();
    };

    // Words, and words with an address later: pasted as text.
    pasteText(QStringLiteral("plain words"));
    EXPECT_TRUE(waitFor([&] { return contentText().contains(QStringLiteral("plain words")); }));
    pasteText(QStringLiteral("see http://x.example"));
    EXPECT_TRUE(waitFor([&] { return contentText().contains(QStringLiteral("see http://x.example")); }));
    EXPECT_EQ(previewBlocks(), QString());

    // An address: a preview block with its link, the text not pasted.
    pasteText(QStringLiteral("http://127.0.0.1:1/nothing-here"));
    EXPECT_TRUE(waitFor([&] { return previewBlocks() == QStringLiteral("http://127.0.0.1:1/nothing-here"); }));
    // "http x": still a preview request, for the whole text.
    pasteText(QStringLiteral("http x"));
    EXPECT_TRUE(waitFor([&] { return previewBlocks().split(QLatin1Char('|')).contains(QStringLiteral("http x")); }));
    EXPECT_FALSE(contentText().contains(QStringLiteral("nothing-herehttp")));
    // An "address" longer than 64 KB is the page's to paste.
    const int blocks = previewBlocks().split(QLatin1Char('|')).size();
    // 17 characters plus 65536 make 65553, just over the limit.
    pasteText(QStringLiteral("http://x.example/") + QString(64 * 1024, QLatin1Char('a')));
    EXPECT_TRUE(waitFor([&] { return contentText().contains(QString(64 * 1024, QLatin1Char('a'))); }));
    EXPECT_EQ(previewBlocks().split(QLatin1Char('|')).size(), blocks);

    // A screenshot: "image.png" in the draft's folder, inline; a second one
    // beside it.
    const auto images = [&] {
        return inPage(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('img.ov-inline'),"
                                     "function(i){return i.getAttribute('src');}).join('|')"))
            .toString();
    };
    QImage shot(16, 16, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    clipboard->setImage(shot);
    ASSERT_TRUE(waitFor([&] { return !clipboard->image().isNull(); }));
    pasteKeys();
    EXPECT_TRUE(waitFor([&] { return !images().isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(draftFolder() + QStringLiteral("image.png")));
    pasteKeys();
    EXPECT_TRUE(waitFor([&] { return images().split(QLatin1Char('|')).size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(draftFolder() + QStringLiteral("image (1).png")));
    // Each shows its own file: the copy, or the upload once it is done.
    EXPECT_TRUE(waitFor([&] {
        const QStringList sources = images().split(QLatin1Char('|'));
        return sources.size() == 2 && sources[0] != sources[1];
    })) << images().toStdString();
    // Unlike dropped files, a pasted picture has no name of its own, so the service gets the name
    // chosen in the folder, "image (1).png" for the second.
    EXPECT_TRUE(waitFor([&] {
        return serviceFiles() == QStringList { QStringLiteral("image.png"), QStringLiteral("image (1).png") };
    })) << serviceFiles().join(QLatin1Char(',')).toStdString();

    // One word with a picture: the picture.
    auto *both = new QMimeData;
    both->setText(QStringLiteral("zebra"));
    both->setImageData(shot);
    // The clipboard takes ownership of the data, so it is not deleted here.
    clipboard->setMimeData(both);
    // Waits for the text and not the picture: the clipboard held a picture before this too, so a
    // check for one could pass on the old content.
    ASSERT_TRUE(waitFor([&] { return clipboard->text() == QStringLiteral("zebra"); }));
    pasteKeys();
    EXPECT_TRUE(waitFor([&] { return images().split(QLatin1Char('|')).size() == 3; }));
    EXPECT_FALSE(contentText().contains(QStringLiteral("zebra")));

    // A picture that cannot be read: the page's own paste, nothing stored.
    const int stored = QDir(draftFolder()).entryList({ QStringLiteral("image*") }, QDir::Files).size();
    auto *broken = new QMimeData;
    broken->setData(QStringLiteral("image/png"), QByteArray("not a picture"));
    clipboard->setMimeData(broken);
    // Nothing new is expected to appear, so there is no condition to wait for; settle() before and
    // after the keys gives the clipboard and the paste their time.
    settle();
    pasteKeys();
    settle();
    EXPECT_EQ(QDir(draftFolder()).entryList({ QStringLiteral("image*") }, QDir::Files).size(), stored);
    EXPECT_EQ(images().split(QLatin1Char('|')).size(), 3);
}

TEST_F(ComposeFilesTest, EnterAfterALineOfOnlyAnAddressPutsItInAPreviewBlockAndBreaksTheLine)
{
    loadFilesDraft();
    focusEditor();
    const auto blocks
        = [&] { return inPage(QStringLiteral("document.querySelectorAll('[id^=\"ov-lp-id-\"]').length")).toInt(); };
    const auto lines
        = [&] { return inPage(QStringLiteral("document.getElementById('ov-content').children.length")).toInt(); };
    struct Row {
        QString line;
        bool preview;
    };
    // A bare address alone on its line is turned into a preview, even without a scheme. The same
    // kind of text in a list item, already inside a link, or after other words is left alone.
    const Row rows[] = {
        { QStringLiteral("www.example.com"), true },
        { QStringLiteral("<ul><li>http://x.example</li></ul>"), false },
        { QStringLiteral("<a href=\"http://x.example\">http://x.example</a>"), false },
        { QStringLiteral("words and http://x.example"), false },
        { QStringLiteral("plain"), false },
    };
    // Blocks stay in the page from row to row, so the expected number is a running total: 1 after
    // the first row and still 1 after the last.
    int expected = 0;
    for (const Row &row : rows) {
        lineWithCaret(row.line);
        const int before = lines();
        pressKey(composer->webView()->focusProxy(), Key::return_);
        if (row.preview)
            ++expected;
        // Enter in a list adds an item inside the list, and the content's own children need not
        // grow, so that row does not wait for a new line.
        EXPECT_TRUE(waitFor([&] { return lines() > before || row.line.startsWith(QLatin1String("<ul>")); }))
            << row.line.toStdString();
        settle();
        EXPECT_EQ(blocks(), expected) << row.line.toStdString();
    }
    // The address line became the link in its block, the typed text gone.
    EXPECT_EQ(inPage(QStringLiteral("document.querySelector('[id^=\"ov-lp-id-\"] a').getAttribute('href')")).toString(),
        QStringLiteral("www.example.com"));
    // The id is the prefix followed by exactly 24 lowercase hexadecimal digits.
    EXPECT_TRUE(
        inPage(QStringLiteral("/^ov-lp-id-[0-9a-f]{24}$/.test(document.querySelector('[id^=\"ov-lp-id-\"]').id)"))
            .toBool());
}

} // namespace
} // namespace orvanta::test
