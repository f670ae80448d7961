// The collapsed message row offscreen: the real contact store over a store
// file, the service double serving the pictures, the virtual clock for the
// time stamps, and clicks on the row and on its sender.
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "kit/ViewAlpha.h"
#include "popovers/ContactTextField.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessagePreviewTableCellViewDelegate.h"

#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"

#include "support/Fixtures.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <vector>

namespace orvanta::test {

namespace {

// Passed to signIn in SetUp, so each test starts signed in as this user with a single account;
// TearDown passes null to sign out again.
constexpr const char *previewCellUser = R"({"id": "u1", "email": "dana@example.org", "accounts": [
    {"id": "google", "type": "google", "email": "dana@example.org"}]})";

// PNG is lossless, so a picture of one flat colour comes back from the loader with exactly the
// pixel value put in here. That is what lets the tests compare colours for equality, with no
// tolerance.
QByteArray previewCellPng(QColor colour)
{
    QImage image(QSize(8, 8), QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Samples the top left pixel, enough for the flat pictures made above. With no image it gives an
// invalid QColor, which equals no real colour, so a wait for red keeps polling until a picture
// arrives.
QColor previewCellColour(const ImageView *view)
{
    return view->image().isNull() ? QColor() : view->image().toImage().pixelColor(0, 0);
}

class PreviewCellClicks : public MessagePreviewTableCellViewDelegate {
public:
    int clicks = 0;
    void messagePreviewCellClicked(MessagePreviewTableCellView *) override { ++clicks; }
};

class MessagePreviewCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stores must exist before the row, whose constructor takes the contact store. The
        // service double likewise gets its avatar reply before sign-in and before the row, so a
        // request from either finds an answer.
        stores.make();
        service.exportEnvironment();
        // The catch-all avatar is gray so that it can't pass for the red photo the tests wait for.
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, previewCellPng(Qt::gray), "image/png"));
        configuration = TestCoreConfiguration::configure();
        // The loader is shared by the whole process and outlives a test. A picture left in its
        // memory by an earlier test would otherwise be served here without a request.
        ImageLoader::shared().clearMemoryCache();
        signIn(previewCellUser);
        window.resize(600, 60);
        row = new MessagePreviewTableCellView(stores->contactStore(), &window);
        row->setGeometry(0, 0, 600, MessagePreviewTableCellView::rowHeight);
        showActive(&window);
    }
    void TearDown() override
    {
        // The row goes here, by hand, because members are destroyed in reverse order: stores is
        // declared last and would die before window, leaving a row that window still owned without
        // its contact store. Deleting a child also takes it off its parent's list, so window does
        // not delete it twice.
        delete row;
        signIn(nullptr);
    }
    // The sender string doubles as the id, so two messages with the same sender text also share an
    // id. The date is half an hour before the clock's 9:00 on the same day, which makes an
    // unaltered message count as today's.
    static Message previewMessage(const QString &from, QList<std::shared_ptr<Attachment>> files = {})
    {
        Message message;
        message.id = from;
        message.from = from;
        message.preview = QStringLiteral("The start of the text");
        message.date = utc(2024, 5, 1, 8, 30, 0);
        message.attachments = std::move(files);
        return message;
    }
    // A null contentId makes a plain file, a set one a part the message body can refer to. The
    // type serves as the id too, so two files of one type have equal ids.
    static std::shared_ptr<Attachment> previewFile(const QString &type, std::optional<QString> contentId)
    {
        auto file = std::make_shared<Attachment>();
        file->id = type;
        file->name = QStringLiteral("f");
        file->fileType = type;
        file->contentId = std::move(contentId);
        return file;
    }
    // Writes straight to the cache that the contact lookups read from, so it has to run before the
    // configure call that should find the contact. A failed ASSERT here returns only from this
    // helper; the test itself goes on.
    static void storePhoto(const QString &email, const std::optional<QString> &photoUrl)
    {
        Contact contact = Contact::withEmail(email);
        contact.type = ContactType::computed;
        contact.photoUrl = photoUrl;
        ASSERT_NE(Cache::sharedInstance().write(contact), Cache::SaveResult::failed);
    }
    // Both counts are read in one condition because a finished lookup can start an image load. The
    // lookup count is this row's own, while the load count covers every view using the shared
    // loader. Tests end with it so that no answer is still pending when TearDown deletes the row.
    bool settled() const
    {
        return waitFor([&] { return row->pendingLookups() == 0 && ImageLoader::shared().loadsInFlight() == 0; });
    }

    // Installed as the first member, so the fixed time already holds while the other members are
    // built and SetUp runs.
    VirtualClock &clock = VirtualClock::install(utc(2024, 5, 1, 9, 0, 0));
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    QWidget window;
    MessagePreviewTableCellView *row = nullptr;
    PreviewCellClicks clicks;
    ScreenStores stores;
};

// A sender's name overridden to read "service@bank.test" shows as it is
// written, isolated, and beside it the address the mail came from, which
// eliding the name never takes away.
TEST_F(MessagePreviewCellTest, ANameThatPosesAsAnAddressShowsTheRealAddressWhole)
{
    row->configure(previewMessage(QStringLiteral("\u202Etset.knab@ecivres <attacker@evil.test>")), &clicks);
    const QString shown = row->fromLabel()->text();
    EXPECT_FALSE(shown.contains(QChar(0x202E))) << shown.toStdString();
    // The override is gone and the name keeps its stored order, beginning "ts" right after U+2068,
    // which opens a directional isolate.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2068ts"))) << shown.toStdString();
    // U+2069 closes the isolate before the address, so nothing in the name can change the
    // direction in which the address is drawn.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2069 <attacker@evil.test>"))) << shown.toStdString();
    EXPECT_LE(row->fromLabel()->fontMetrics().horizontalAdvance(shown), row->fromLabel()->width());

    // The same rule without any direction characters: a name that merely looks like an address
    // also gets the real one beside it.
    row->configure(previewMessage(QStringLiteral("bank@bank.test <attacker@evil.test>")), &clicks);
    EXPECT_TRUE(row->fromLabel()->text().endsWith(QStringLiteral(" <attacker@evil.test>")))
        << row->fromLabel()->text().toStdString();
}

TEST_F(MessagePreviewCellTest, ThePaperClipShowsOnlyForRealAttachments)
{
    struct Case {
        const char *name;
        QList<std::shared_ptr<Attachment>> files;
        bool shown;
    };
    // A file counts as inline only when it has both an image type and a content id. Two such
    // images give no clip, one image without an id is enough to show it, and a PDF shows it even
    // with an id.
    const std::vector<Case> cases = {
        { "none", {}, false },
        { "inline images only", { previewFile("image/png", "c1"), previewFile("image/gif", "c2") }, false },
        { "an inline image and a file", { previewFile("image/png", "c1"), previewFile("image/png", std::nullopt) },
            true },
        { "a content id on an application type", { previewFile("application/pdf", "c3") }, true },
        { "a file of no type", { previewFile("", std::nullopt) }, true },
    };
    // Shown, the clip sits between the text and the time; hidden, its slot
    // goes and the text comes 5 px nearer the time than the clip was.
    int clipToTime = -1;
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A widget at x 0
    // and 10 wide has right() 9, so with the time at 15 the gap is 15 - 9 - 1 = 5 empty pixels.
    const auto gapToTime
        = [&](const QWidget *left) { return row->timestampLabel()->geometry().left() - left->geometry().right() - 1; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row->configure(previewMessage(QStringLiteral("ann@x.org"), c.files), &clicks);
        EXPECT_EQ(!row->attachmentImageView()->isHidden(), c.shown);
        EXPECT_EQ(row->attachmentImageViewWidth(), c.shown ? 12.0 : -5.0);
        if (c.shown) {
            clipToTime = gapToTime(row->attachmentImageView());
            EXPECT_EQ(row->attachmentImageView()->width(), 12);
            EXPECT_LT(row->previewLabel()->geometry().right(), row->attachmentImageView()->geometry().left());
        }
    }
    // Proves that a case with the clip shown was measured, as the starting value is -1, and that
    // the gap expected below stays above zero.
    ASSERT_GT(clipToTime, 5);
    // The last case left the clip showing, so this also covers the way back from shown to hidden
    // on the same row.
    row->configure(previewMessage(QStringLiteral("ann@x.org")), &clicks);
    EXPECT_EQ(gapToTime(row->previewLabel()), clipToTime - 5);
    ASSERT_TRUE(settled());
}

TEST_F(MessagePreviewCellTest, TheRowIsFadedItsTextsArePlainAndTheTimeFollowsTheDay)
{
    EXPECT_EQ(kit::alpha(row->contentView()), 0.5);
    Message hostile = previewMessage(QStringLiteral("<b>Eve</b> <eve@x.org>"));
    hostile.preview
        = QStringLiteral("<img src=x onerror=alert(1)> \u05e9\u05dc\u05d5\u05dd e\u0301") + QString(100000, 'x');
    row->configure(hostile, &clicks);
    EXPECT_EQ(row->previewLabel()->textFormat(), Qt::PlainText);
    // fullText() keeps the whole string while text() holds the elided one that is drawn, so the
    // content is checked on the first and the fit on the second.
    EXPECT_TRUE(row->previewLabel()->fullText().startsWith("<img src=x onerror=alert(1)>"));
    EXPECT_LE(row->previewLabel()->fontMetrics().horizontalAdvance(row->previewLabel()->text()),
        row->previewLabel()->width());
    EXPECT_EQ(row->fromLabel()->textFormat(), Qt::PlainText);

    // A huge sender's name is elided to its field too; its address still
    // opens the popover.
    const QString longSender = QString(100000, u'N') + QStringLiteral(" <n@x.org>");
    row->configure(previewMessage(longSender), &clicks);
    const QString shownName = row->fromLabel()->text();
    EXPECT_TRUE(shownName.startsWith(QStringLiteral("NNN")));
    EXPECT_TRUE(shownName.endsWith(QChar(0x2026)));
    EXPECT_GT(row->fromLabel()->width(), 0);
    EXPECT_LE(row->fromLabel()->fontMetrics().horizontalAdvance(shownName), row->fromLabel()->width());
    // The label keeps the complete sender string, name and address, whatever was cut from the text
    // on show.
    EXPECT_EQ(row->fromLabel()->email(), longSender);
    // A short one shows whole.
    row->configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
    EXPECT_EQ(row->fromLabel()->text(), "Ann Lee");
    EXPECT_LE(row->fromLabel()->fontMetrics().horizontalAdvance("Ann Lee"), row->fromLabel()->width());

    Message none = previewMessage(QStringLiteral("ann@x.org"));
    none.preview = std::nullopt;
    row->configure(none, &clicks);
    EXPECT_EQ(row->previewLabel()->fullText(), "");

    struct Case {
        const char *name;
        QDateTime date;
        const char *shown;
    };
    // Against the clock's 1 May 2024, a date in March of that year gives month and day, and one in
    // December 2023 gives the numeric form with the year.
    const std::vector<Case> cases = {
        { "earlier this year", utc(2024, 3, 5, 10, 0, 0), "Mar 05" },
        { "last year", utc(2023, 12, 24, 10, 0, 0), "12/24/23" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message dated = previewMessage(QStringLiteral("ann@x.org"));
        dated.date = c.date;
        row->configure(dated, &clicks);
        EXPECT_EQ(row->timestampLabel()->fullText(), c.shown);
    }
    // Today only the time.
    row->configure(previewMessage(QStringLiteral("ann@x.org")), &clicks);
    // Only the colon and the missing slash are checked, so the test does not depend on the time
    // zone or on a 12 or 24 hour format.
    EXPECT_TRUE(row->timestampLabel()->fullText().contains(':'));
    EXPECT_FALSE(row->timestampLabel()->fullText().contains('/'));
    ASSERT_TRUE(settled());
}

TEST_F(MessagePreviewCellTest, TheSendersPhotoShowsIsClearedOnReuseAndALateAnswerIsDropped)
{
    const QString red = QStringLiteral("/img/ann.png");
    service.allow("GET", red).reply(HttpReply::raw(200, previewCellPng(Qt::red), "image/png"));
    storePhoto(QStringLiteral("ann@x.org"), service.url(red).toString());
    storePhoto(QStringLiteral("cy@x.org"), std::nullopt);
    storePhoto(QStringLiteral("di@x.org"), QStringLiteral("file:///etc/passwd"));
    ImageView *avatar = row->avatarImageView();
    ASSERT_FALSE(avatar->placeholderImage().isNull());
    const QColor placeholder = avatar->placeholderImage().toImage().pixelColor(0, 0);
    // Either state counts as no photo: no image set at all, or the placeholder itself set as the
    // image.
    const auto showsPlaceholder = [&] { return avatar->image().isNull() || previewCellColour(avatar) == placeholder; };

    row->configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
    ASSERT_TRUE(waitFor([&] { return previewCellColour(avatar) == QColor(Qt::red); }));
    ASSERT_TRUE(settled());

    // One contact has no photo and the other a file URL, which must not be loaded from disk. The
    // placeholder is checked right after the reuse and again once all answers are in.
    for (const char *sender : { "cy@x.org", "di@x.org" }) {
        SCOPED_TRACE(sender);
        row->prepareForReuse();
        EXPECT_TRUE(showsPlaceholder());
        row->configure(previewMessage(QString::fromLatin1(sender)), &clicks);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(showsPlaceholder());
    }

    // Configured again before Ann's lookup returns: her photo never lands.
    row->prepareForReuse();
    row->configure(previewMessage(QStringLiteral("ann@x.org")), &clicks);
    row->configure(previewMessage(QStringLiteral("cy@x.org")), &clicks);
    // Without this wait the next check would prove nothing, since the placeholder also shows
    // before a late answer has had time to arrive.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(showsPlaceholder());

    // Configured in place, without a reuse: another sender's row drops Ann's
    // photo; her own next message keeps it.
    row->configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
    ASSERT_TRUE(waitFor([&] { return previewCellColour(avatar) == QColor(Qt::red); }));
    ASSERT_TRUE(settled());
    // Name and letter case differ from the message before, yet it is the same sender, so addresses
    // are matched without regard to case. The colour is checked at once, to catch a photo cleared
    // and loaded again, and once more after settling.
    row->configure(previewMessage(QStringLiteral("Ann <ANN@x.org>")), &clicks);
    EXPECT_EQ(previewCellColour(avatar), QColor(Qt::red));
    ASSERT_TRUE(settled());
    EXPECT_EQ(previewCellColour(avatar), QColor(Qt::red));
    row->configure(previewMessage(QStringLiteral("cy@x.org")), &clicks);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(showsPlaceholder());
}

// The lookups of one turn go out together, a row's later request replacing
// its earlier one: a row configured twice in a turn, then resized, paints as
// a fresh row of its last message, photo included.
TEST_F(MessagePreviewCellTest, ARowConfiguredTwiceInOneTurnPaintsAsAFreshRowOfItsLastMessage)
{
    const QString red = QStringLiteral("/img/ann.png");
    service.allow("GET", red).reply(HttpReply::raw(200, previewCellPng(Qt::red), "image/png"));
    storePhoto(QStringLiteral("ann@x.org"), service.url(red).toString());
    storePhoto(QStringLiteral("cy@x.org"), std::nullopt);
    // At 600 the resize changes nothing, as the row already has that width; at 520 it must lay out
    // again while its lookup is still pending.
    for (const int width : { 600, 520 }) {
        SCOPED_TRACE(width);
        row->prepareForReuse();
        row->configure(previewMessage(QStringLiteral("cy@x.org")), &clicks);
        row->configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
        row->resize(width, row->height());
        MessagePreviewTableCellView fresh(stores->contactStore(), &window);
        fresh.setGeometry(0, 0, width, MessagePreviewTableCellView::rowHeight);
        fresh.show();
        fresh.configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
        ASSERT_TRUE(settled());
        // settled() watches only the fixture's row, so the second row's lookups need a wait of
        // their own.
        ASSERT_TRUE(waitFor([&] { return fresh.pendingLookups() == 0 && ImageLoader::shared().loadsInFlight() == 0; }));
        // Checked before the comparison, because two rows that both lacked the photo would paint
        // alike too.
        EXPECT_EQ(previewCellColour(row->avatarImageView()), QColor(Qt::red));
        EXPECT_EQ(row->grab().toImage(), fresh.grab().toImage());
    }
}

TEST_F(MessagePreviewCellTest, APressOnTheRowExpandsItButNotOnTheSender)
{
    row->configure(previewMessage(QStringLiteral("Ann Lee <ann@x.org>")), &clicks);
    click(row->previewLabel());
    // A point 4 px inside the right edge, at x 596 of 600, so the press lands away from the
    // preview text. With the press on the label before it, that makes two clicks.
    click(row, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(clicks.clicks, 2);
    // The sender's label keeps its press for the popover, so the row's delegate hears nothing and
    // the count stays at 2.
    click(row->fromLabel());
    EXPECT_EQ(clicks.clicks, 2);
    EXPECT_TRUE(row->fromLabel()->popover());

    // Configuring with a null delegate replaces the earlier one: the press must neither reach the
    // old counter nor crash.
    row->configure(previewMessage(QStringLiteral("ann@x.org")), nullptr);
    click(row->previewLabel());
    EXPECT_EQ(clicks.clicks, 2);
    ASSERT_TRUE(settled());
}

} // namespace

} // namespace orvanta::test
