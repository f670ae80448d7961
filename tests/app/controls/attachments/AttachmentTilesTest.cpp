// The attachment strip and its tiles: the items a content makes, the looks of
// read-only and editable tiles, hover hints, download progress on the
// animation driver, the preview panel and names from hostile mail.
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "kit/ClickModifiers.h"
#include "kit/FileTypeIcon.h"
#include "kit/NamedImage.h"
#include "kit/PreviewPanel.h"

#include "Mail/Records/Attachment.h"

#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Answers the editable question with the value it was built with and keeps each button press in
// the order it came, so a test can look at the presses after the clicks are over.
class RecordingDelegate final : public AttachmentCollectionViewItemDelegate {
public:
    explicit RecordingDelegate(bool editable)
        : editable(editable)
    {
    }
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) override
    {
        // The modifiers are read here, during the call, because they are empty again once the
        // press is over. A test that asked for them after the click would find nothing.
        presses.push_back({ item, button, kit::clickModifiers() });
    }
    bool attachmentCollectionViewItemIsEditable() const override
    {
        // Counted in a const method, hence the mutable field. The count shows how many tiles
        // asked, one question for each tile made.
        ++editableAsked;
        return editable;
    }

    // The tests compare these pointers with the tile and button they clicked and do not follow
    // them, since a recorded press may outlive its tile.
    struct Press {
        AttachmentCollectionViewItem *item;
        Button *button;
        KeyModifiers modifiers;
    };
    bool editable;
    mutable int editableAsked = 0;
    std::vector<Press> presses;
};

// Makes a file record without any file on disk. Message and account are the same for all, so two
// files differ by name and by the id hashed from it; the same name gives the same id.
std::shared_ptr<Attachment> tileFile(const QString &name, qint64 size = 2048)
{
    auto made = std::make_shared<Attachment>();
    made->id = QStringLiteral("att-") + QString::number(qHash(name));
    made->name = name;
    made->fileSize = size;
    made->messageId = QStringLiteral("m1");
    made->accountId = QStringLiteral("g1");
    return made;
}

// A null first image counts as different. Otherwise two icons that both failed to load would
// compare as equal and the test would pass without an icon.
bool sameImage(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull() && a.toImage() == b.toImage();
}

class AttachmentTilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pointer away from the tiles: views take hover from it again
        // after they move.
        QCursor::setPos(0, 0);
        strip.move(100, 100);
        strip.resize(700, 120);
        strip.show();
    }
    // The driver starts a new animation on the next turn of the loop.
    void run(std::chrono::milliseconds span)
    {
        // Each turn handles events before it moves the virtual clock, so an animation asked for
        // just before is started before time passes. run(150ms) makes fifteen such turns, and the
        // call after the loop handles what the last step made due.
        for (auto t = 0ms; t < span; t += 10ms) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        QCoreApplication::processEvents();
    }
    // Gives null for a plain item, and the tests use that to tell a plain item from a tile.
    AttachmentCollectionViewItem *tile(int index) const
    {
        return dynamic_cast<AttachmentCollectionViewItem *>(strip.itemAt(index));
    }
    // The delegate goes in before the content, because tiles are made when content is set and a
    // delegate is there. The content is replaced each time, so take the returned tile and do not
    // go on using one from an earlier call.
    AttachmentCollectionViewItem *oneTile(const std::shared_ptr<Attachment> &attachment, RecordingDelegate &delegate)
    {
        strip.setAttachmentCollectionViewItemDelegate(&delegate);
        strip.setContent({ attachment });
        QCoreApplication::processEvents();
        return tile(0);
    }

    // Members are built in this order and destroyed in reverse: the clock and the configuration
    // are in place before the strip is made, and the strip is gone before the configuration is
    // released.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    AttachmentCollectionView strip;
};

TEST_F(AttachmentTilesTest, ANewContentMakesTilesOnlyOnceADelegateIsSet)
{
    // The zero maximum puts no limit on the tiles: further down they are at least 220 wide in
    // spite of it.
    EXPECT_EQ(strip.minItemSize(), QSize(220, 50));
    EXPECT_EQ(strip.maxItemSize(), QSize(0, 0));
    const QList<std::shared_ptr<Attachment>> content { tileFile("a.pdf"), tileFile("b.png") };
    strip.setContent(content);
    ASSERT_EQ(strip.itemCount(), 2);
    // Without a delegate the strip still holds one item for each attachment, but plain ones with
    // no widgets inside.
    EXPECT_FALSE(tile(0));
    EXPECT_FALSE(tile(1));
    EXPECT_TRUE(strip.itemAt(0)->view()->findChildren<QWidget *>().isEmpty());

    // Setting the delegate changes nothing until the content is set again.
    RecordingDelegate delegate(false);
    strip.setAttachmentCollectionViewItemDelegate(&delegate);
    EXPECT_FALSE(tile(0));
    // The null entry keeps its place in the row instead of being dropped, so b.png is found at
    // index 2 and not at 1.
    strip.setContent({ content[0], nullptr, content[1] });
    ASSERT_EQ(strip.itemCount(), 3);
    ASSERT_TRUE(tile(0));
    EXPECT_FALSE(tile(1)); // no attachment: a plain item
    ASSERT_TRUE(tile(2));
    EXPECT_EQ(tile(0)->attachment(), content[0]);
    EXPECT_EQ(tile(0)->delegate(), &delegate);
    EXPECT_EQ(tile(2)->nameTextField()->fullText(), "b.png");
    EXPECT_EQ(tile(2)->fileSizeTextField()->text(), "2.0 KB");
    // Two questions for three entries: one from each tile with an attachment, none from the null
    // entry, and none from the content set before the delegate.
    EXPECT_EQ(delegate.editableAsked, 2);

    // The tiles share the row, none narrower than the minimum, all 50 high.
    run(20ms);
    // Three tiles at the minimum take 660 of the strip's 700 pixels, so they fit side by side,
    // which the equal tops below confirm.
    for (int i = 0; i < 3; ++i) {
        const QRect frame = strip.itemAt(i)->view()->geometry();
        EXPECT_GE(frame.width(), 220) << i;
        EXPECT_EQ(frame.height(), 50) << i;
    }
    EXPECT_EQ(strip.itemAt(0)->view()->geometry().top(), strip.itemAt(2)->view()->geometry().top());
}

TEST_F(AttachmentTilesTest, TheIconIsAskedForTheLastPieceOfTheNameLowerCased)
{
    RecordingDelegate delegate(false);
    // The type is what follows the last dot: "site.v2.plan.QZPNG" gives "qzpng". A name with no
    // dot is taken whole, so "QZREADME" gives "qzreadme". The made-up types matter, since a type
    // already looked up elsewhere in the process would come from the cache and leave the counter
    // unchanged.
    const struct {
        const char *name;
        const char *type;
    } cases[] = { { "Report.QZPDF", "qzpdf" }, { "QZREADME", "qzreadme" }, { "site.v2.plan.QZPNG", "qzpng" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = kit::fileTypeIconLookups();
        AttachmentCollectionViewItem *item = oneTile(tileFile(QString::fromUtf8(c.name)), delegate);
        ASSERT_TRUE(item);
        // The tile's lookup is the one the cache now holds.
        EXPECT_EQ(kit::fileTypeIconLookups(), before + 1);
        // Asking by hand with the expected type must not raise the counter again. If the tile had
        // asked with other letters or another piece of the name, this call would be a new lookup.
        const QIcon icon = kit::fileTypeIcon(QString::fromLatin1(c.type));
        EXPECT_EQ(kit::fileTypeIconLookups(), before + 1);
        EXPECT_TRUE(sameImage(item->iconImageView()->pixmap(), icon.pixmap(28, 28)));
    }
}

TEST_F(AttachmentTilesTest, ReadOnlyTilesHintWhatAClickDoesAndEditableOnesStayPlain)
{
    RecordingDelegate readOnly(false);
    AttachmentCollectionViewItem *item = oneTile(tileFile("report.pdf"), readOnly);
    ASSERT_TRUE(item);
    EXPECT_TRUE(sameImage(
        QPixmap(item->downloadButton()->icon().pixmap(16, 16)), QIcon(kit::namedImage("DownloadIcon")).pixmap(16, 16)));
    EXPECT_EQ(item->backgroundView()->hoverColor(), ColorPalette::translucentMist());
    EXPECT_TRUE(item->previewButton()->isEnabled());
    QLabel *hint = item->clickToPreviewLabel();
    EXPECT_FALSE(hint->isVisible());

    // The steps run in order on one tile and each starts from the state the one before left, so
    // they cannot be reordered or run alone. The text is checked while the hint is hidden too:
    // leaving the card hides it but keeps "Click to Preview".
    const struct {
        const char *step;
        std::function<void()> act;
        bool visible;
        const char *text;
    } steps[] = {
        { "enter the card", [&] { enter(item->backgroundView()); }, true, "Click to Preview" },
        { "enter the button", [&] { enter(item->downloadButton()); }, true, "Alt + Click to Choose Download Location" },
        { "leave the button", [&] { leave(item->downloadButton()); }, true, "Click to Preview" },
        { "leave the card", [&] { leave(item->backgroundView()); }, false, "Click to Preview" },
        { "done, enter again",
            [&] {
                // The change to "Click to Open" waits for the end of the bar's animation, so 150
                // ms must pass before the pointer enters again.
                item->showDownloadProgress(1.0);
                run(150ms);
                enter(item->backgroundView());
                enter(item->downloadButton());
            },
            true, "Click to Open" },
        { "leave the button after done", [&] { leave(item->downloadButton()); }, true, "Click to Preview" },
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(hint->isVisible(), s.visible);
        EXPECT_EQ(hint->text(), s.text);
    }

    RecordingDelegate editable(true);
    AttachmentCollectionViewItem *removable = oneTile(tileFile("draft.pdf"), editable);
    ASSERT_TRUE(removable);
    EXPECT_TRUE(sameImage(
        QPixmap(removable->downloadButton()->icon().pixmap(16, 16)), QIcon(kit::namedImage("XIcon")).pixmap(16, 16)));
    // An invalid colour means that the card has no hover colour at all, unlike the read-only tile
    // above.
    EXPECT_FALSE(removable->backgroundView()->hoverColor().isValid());
    EXPECT_FALSE(removable->previewButton()->isEnabled());
    enter(removable->backgroundView());
    enter(removable->downloadButton());
    EXPECT_FALSE(removable->clickToPreviewLabel()->isVisible());
    EXPECT_EQ(removable->clickToPreviewLabel()->text(), "Click to Preview");
    // Its button reaches the delegate as a read-only tile's does.
    click(removable->downloadButton());
    ASSERT_EQ(editable.presses.size(), 1u);
    EXPECT_EQ(editable.presses[0].item, removable);
    EXPECT_EQ(editable.presses[0].button, removable->downloadButton());
    // The preview button is disabled here, so the click must open nothing. The check asks whether
    // a panel exists before it asks for the shared one, as no earlier test need have made it.
    click(removable->previewButton());
    EXPECT_FALSE(kit::PreviewPanel::sharedPreviewPanelExists() && kit::PreviewPanel::shared()->isVisible());
}

TEST_F(AttachmentTilesTest, TheActionButtonReportsItsModifiersAndSaveAsCountsAsAlt)
{
    RecordingDelegate delegate(false);
    AttachmentCollectionViewItem *item = oneTile(tileFile("report.pdf"), delegate);
    ASSERT_TRUE(item);
    showActive(item->view());
    click(item->downloadButton());
    // Alt is held for the middle click alone. The plain click after it shows that the modifier
    // does not stick to later presses.
    click(item->downloadButton(), QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    click(item->downloadButton());
    // The context menu's entry, where the window manager takes Alt+press.
    ASSERT_EQ(item->actionMenu()->actions().size(), 1);
    EXPECT_EQ(item->actionMenu()->actions()[0]->text(), "Save As…");
    // No key is held when the entry is triggered, yet the fourth press is recorded with Alt, so
    // the delegate needs no separate path for the menu.
    item->actionMenu()->actions()[0]->trigger();
    ASSERT_EQ(delegate.presses.size(), 4u);
    EXPECT_TRUE(delegate.presses[0].modifiers.isEmpty());
    EXPECT_EQ(delegate.presses[1].modifiers, KeyModifiers({ KeyModifier::alt }));
    EXPECT_TRUE(delegate.presses[2].modifiers.isEmpty());
    EXPECT_EQ(delegate.presses[3].modifiers, KeyModifiers({ KeyModifier::alt }));
    EXPECT_TRUE(kit::clickModifiers().isEmpty());

    // Without a delegate nothing is reported.
    AttachmentCollectionViewItem lone;
    lone.view()->resize(300, 50);
    lone.downloadButtonPressed();
    EXPECT_EQ(delegate.presses.size(), 4u);
}

TEST_F(AttachmentTilesTest, ProgressMovesTheBarInStepsAndOnlyAWholeDownloadOffersOpen)
{
    RecordingDelegate delegate(false);
    AttachmentCollectionViewItem *item = oneTile(tileFile("report.pdf"), delegate);
    ASSERT_TRUE(item);
    run(20ms);
    const double width = item->backgroundView()->width();
    // Guards the comparisons below: with a card of no width, half of it and the whole would both
    // be 0 and would match whatever the bar did.
    ASSERT_GT(width, 200);
    EXPECT_EQ(item->progressWidth(), 0);

    item->showDownloadProgress(0.5);
    // After 50 ms the bar must be on its way, past 0 and short of half. The further 100 ms bring
    // it to the end of the step.
    run(50ms);
    EXPECT_GT(item->progressWidth(), 0);
    EXPECT_LT(item->progressWidth(), 0.5 * width);
    run(100ms); // the driver's frames fall every 16 ms
    EXPECT_DOUBLE_EQ(item->progressWidth(), 0.5 * width);
    // The bar's width is kept as a fraction and rounded only for the widget: on a card 681 wide,
    // half is 340.5 and the widget gets 341.
    EXPECT_EQ(item->progressView()->width(), int(std::lround(0.5 * width)));
    EXPECT_EQ(item->progressView()->height(), item->backgroundView()->height());
    EXPECT_TRUE(item->downloadButton()->text().isEmpty());

    item->showDownloadProgress(1.0);
    EXPECT_TRUE(item->downloadButton()->text().isEmpty()); // only once the step ends
    run(50ms);
    EXPECT_TRUE(item->downloadButton()->text().isEmpty());
    run(100ms);
    EXPECT_DOUBLE_EQ(item->progressWidth(), width);
    EXPECT_EQ(item->downloadButton()->text(), "Open");
    EXPECT_TRUE(item->downloadButton()->icon().isNull());
    EXPECT_EQ(item->downloadButton()->palette().color(QPalette::ButtonText), ColorPalette::gray());

    // Almost whole is still downloading.
    AttachmentCollectionViewItem *almost = oneTile(tileFile("almost.pdf"), delegate);
    almost->showDownloadProgress(0.999);
    run(150ms);
    EXPECT_TRUE(almost->downloadButton()->text().isEmpty());
    // The fraction is kept exactly as given, without rounding, so 0.999 does not turn into a
    // finished download.
    EXPECT_EQ(almost->downloadProgress(), 0.999);
}

TEST_F(AttachmentTilesTest, AFailureEmptiesTheBarAtOnceAndARelayoutDrawsTheLastFractionAgain)
{
    RecordingDelegate delegate(false);
    AttachmentCollectionViewItem *item = oneTile(tileFile("report.pdf"), delegate);
    ASSERT_TRUE(item);
    item->showDownloadProgress(0.6);
    run(150ms);
    const double width = item->backgroundView()->width();
    EXPECT_DOUBLE_EQ(item->progressWidth(), 0.6 * width);

    // An empty value reports a failure. No time passes before the checks, so the bar has to drop
    // to 0 directly and not by animation, while the fraction 0.6 is kept.
    item->showDownloadProgress(std::nullopt);
    EXPECT_EQ(item->progressWidth(), 0);
    EXPECT_EQ(item->progressView()->width(), 0);
    EXPECT_EQ(item->downloadProgress(), 0.6);
    // Its hint still offers the download.
    enter(item->backgroundView());
    enter(item->downloadButton());
    EXPECT_EQ(item->clickToPreviewLabel()->text(), "Alt + Click to Choose Download Location");

    // The new width makes the tile lay itself out again from the kept fraction, so the bar is back
    // at 0.6 of the card although the failure had emptied it.
    strip.resize(900, 120);
    run(20ms);
    EXPECT_DOUBLE_EQ(item->progressWidth(), 0.6 * item->backgroundView()->width());

    // Fractions that mean nothing are ignored; those past the ends are held
    // at them, out of order as they come.
    const struct {
        double given;
        double kept;
    } cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 0.6 },
        { std::numeric_limits<double>::infinity(), 0.6 },
        { -3, 0 },
        { 0.4, 0.4 },
        { 0.2, 0.2 },
    };
    for (const auto &c : cases) {
        item->showDownloadProgress(c.given);
        run(150ms);
        EXPECT_EQ(item->downloadProgress(), c.kept) << c.given;
        EXPECT_DOUBLE_EQ(item->progressWidth(), c.kept * item->backgroundView()->width()) << c.given;
    }
    // Reuse empties the bar and keeps the fraction.
    item->prepareForReuse();
    EXPECT_EQ(item->progressWidth(), 0);
    EXPECT_EQ(item->downloadProgress(), 0.2);
}

TEST_F(AttachmentTilesTest, AHintThatOfferedTheDownloadOffersToOpenOnceDone)
{
    RecordingDelegate delegate(false);
    for (const char *text : { "Click to Download", "Click to Preview" }) {
        AttachmentCollectionViewItem *item = oneTile(tileFile("report.pdf"), delegate);
        ASSERT_TRUE(item);
        // The text is put in by hand to stand for a hint left showing. Finishing replaces just
        // "Click to Download"; the preview hint must come through unchanged.
        item->clickToPreviewLabel()->setText(QString::fromUtf8(text));
        item->showDownloadProgress(1.0);
        run(150ms);
        EXPECT_EQ(item->clickToPreviewLabel()->text(),
            QString::fromUtf8(text) == "Click to Download" ? "Click to Open" : QString::fromUtf8(text));
    }
}

TEST_F(AttachmentTilesTest, ATileKeepsItsWidthAndIsAlwaysFiftyHigh)
{
    AttachmentCollectionViewItem item;
    RecordingDelegate delegate(false);
    item.configure(tileFile("report.pdf"), &delegate);
    item.view()->show();
    // A height above 50 and then one below it are both brought to 50, while the widths 300 and 240
    // are taken as asked.
    item.view()->resize(300, 80);
    EXPECT_EQ(item.view()->size(), QSize(300, 50));
    item.view()->resize(240, 20);
    EXPECT_EQ(item.view()->size(), QSize(240, 50));
    EXPECT_EQ(static_cast<DesignableView *>(item.view())->backgroundColor(), QColor(Qt::transparent));
}

TEST_F(AttachmentTilesTest, APreviewShowsWhatLiesAtTheExpectedPathAndEndsWithTheTile)
{
    RecordingDelegate delegate(false);
    const std::shared_ptr<Attachment> notes = tileFile("notes.txt");
    // Held by pointer so that the test can destroy the tile while the shared panel, which lives
    // on, is still showing its file.
    auto item = std::make_unique<AttachmentCollectionViewItem>();
    item->configure(notes, &delegate);
    item->view()->resize(300, 50);
    item->view()->show();
    EXPECT_EQ(item->numberOfPreviewItems(nullptr), 1);
    // Index 3 gives the same file as index 0 would: with a single item to preview, the tile does
    // not look at the index.
    EXPECT_EQ(item->previewItemAt(nullptr, 3), QUrl::fromLocalFile(notes->expectedFilePath()));

    // Not fetched yet: the panel's placeholder.
    click(item->previewButton());
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->dataSource(), item.get());
    EXPECT_EQ(panel->controller(), item.get());
    EXPECT_EQ(panel->content(), kit::PreviewPanel::Content::noPreview);

    // There: its text.
    QDir().mkpath(QFileInfo(notes->expectedFilePath()).absolutePath());
    QFile written(notes->expectedFilePath());
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("the notes");
    written.close();
    // The same button is clicked again after the file was written, so the panel has to look at the
    // path anew and not keep its placeholder.
    click(item->previewButton());
    EXPECT_EQ(panel->content(), kit::PreviewPanel::Content::text);

    // A tile without a file previews nothing.
    AttachmentCollectionViewItem empty;
    EXPECT_EQ(empty.previewItemAt(nullptr, 0), QUrl());

    // The tile must let go of the panel as it is destroyed. Otherwise the panel would keep
    // pointers to an object that no longer exists.
    item.reset();
    EXPECT_EQ(panel->dataSource(), nullptr);
    EXPECT_EQ(panel->controller(), nullptr);
}

TEST_F(AttachmentTilesTest, NamesAndSizesFromHostileMailShowAsPlainText)
{
    RecordingDelegate delegate(false);
    const QString longName = QString(300, u'n') + ".pdf";
    // Sizes are in steps of 1000: 999 stays in bytes, 1000000 is "1.0 MB", and a negative size
    // shows as zero. The NUL name passes its length, 7, because it would otherwise end after the
    // "a". The NUL and the right-to-left override are each shown as U+FFFD, so the override cannot
    // turn "gpj.exe" around on screen.
    const struct {
        QString name;
        qint64 size;
        QString shownName;
        const char *shownSize;
    } cases[] = {
        { "<b>bold</b><img src=x>.pdf", 999, "<b>bold</b><img src=x>.pdf", "999.0 B" },
        { "../../etc/passwd", -1, "../../etc/passwd", "0.0 MB" },
        { QString::fromUtf8("a\0b.pdf", 7), std::numeric_limits<qint64>::max(), QString("a\uFFFDb.pdf"),
            "9223372036854.8 MB" },
        { QString("photo\u202Egpj.exe"), 1000000, QString("photo\uFFFDgpj.exe"), "1.0 MB" },
        { longName, 0, longName, "0.0 MB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        AttachmentCollectionViewItem *item = oneTile(tileFile(c.name, c.size), delegate);
        ASSERT_TRUE(item);
        run(20ms);
        EXPECT_EQ(item->nameTextField()->textFormat(), Qt::PlainText);
        EXPECT_EQ(item->nameTextField()->fullText(), c.shownName);
        EXPECT_EQ(item->fileSizeTextField()->text(), c.shownSize);
        // Measures the text as drawn, which may be cut, against the label's width; the full text
        // was compared above.
        EXPECT_LE(item->nameTextField()->fontMetrics().horizontalAdvance(item->nameTextField()->text()),
            item->nameTextField()->width());
    }
    // The long one is cut to fit.
    EXPECT_NE(tile(0)->nameTextField()->text(), longName);
    EXPECT_TRUE(tile(0)->nameTextField()->text().endsWith(QChar(0x2026)));
}

} // namespace
} // namespace orvanta::test
