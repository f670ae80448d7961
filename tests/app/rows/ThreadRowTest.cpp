// Thread rows as the thread table adaptor makes them, offscreen, with a
// signed-in user, stored contacts, the service double serving a photo, the
// virtual clock and a pinned locale and zone: the row's life, what it shows
// of threads, drafts and the load-more item, its star and avatar, hostile
// mail, and the tracking pop-over on hover.
#include "rows/ThreadTableCellView.h"

#include "Base/Network/SessionToken.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Session/UserStore.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "kit/ControllerFactory.h"
#include "kit/NamedImage.h"
#include "kit/Popover.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "popovers/TracksViewController.h"
#include "rows/FollowUpReminderText.h"
#include "rows/RowTextField.h"
#include "state/UserDefaults.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>

#include <climits>
#include <functional>
#include <optional>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using RowItem = ThreadsDataSourceItem;
using RowMode = ThreadsDataSourceMode;

// Saturday 5 December 2026, 15:00 in UTC, the pinned zone.
const QDateTime threadRowNow = QDateTime::fromString(QStringLiteral("2026-12-05T15:00:00Z"), Qt::ISODate);

// Senders and recipients in the "Name <address>" form; rows are expected to show the name part
// alone.
const QString rowAnn = QStringLiteral("Ann Lee <ann@x.org>");
const QString rowBo = QStringLiteral("Bo Park <bo@x.org>");
const QString rowCy = QStringLiteral("Cy Dunn <cy@x.org>");

// Writes a date the way the JSON helpers below need it, in UTC with milliseconds, so that tests
// can state their dates relative to the pinned now.
QString rowWire(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// A picture of one colour, so that reading a single pixel tells which picture a view holds. PNG
// keeps colours exactly, which the equality checks on red and green need.
QByteArray rowPng(QColor colour)
{
    QImage image(QSize(8, 8), QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One message summary; keys as the service sends them.
QJsonObject rowMessage(const QString &from, QStringList to, QStringList cc = {}, QJsonObject extra = {})
{
    // The id is made from sender and recipients, copies left out, so two messages of one thread
    // that agree in both would share an id. Tests that need several messages vary one of them.
    QJsonObject message { { "id", QStringLiteral("m%1").arg(qHash(from + to.join(u','))) }, { "from", from },
        { "to", QJsonArray::fromStringList(to) }, { "cc", QJsonArray::fromStringList(cc) },
        { "snippet", "The preview" }, { "internal", rowWire(threadRowNow.addSecs(-3600)) }, { "read", true },
        { "status", "resolved" } };
    // Runs after the defaults, so a key in extra replaces the default, as with "read": false for
    // an unread message.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        message.insert(it.key(), it.value());
    return message;
}

// Builds the thread through its JSON constructor, so a test's input passes the same parsing as any
// other JSON thread. The defaults are one message list in the inbox, dated an hour before now,
// which a row shows as 2:00 PM; keys in extra replace them.
Thread rowThread(QJsonArray messages, QJsonObject extra = {})
{
    QJsonObject json { { "id", "t1" }, { "account", "google" }, { "box", "inbox" }, { "status", "resolved" },
        { "subject", "Plans" }, { "internal", rowWire(threadRowNow.addSecs(-3600)) },
        { "sort", rowWire(threadRowNow.addSecs(-3600)) }, { "messages", messages } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return Thread(json);
}

RowItem rowItem(const Thread &thread)
{
    return RowItem::thread(thread, ThreadsDataSourceItemSort::Internal);
}

RowMode rowInbox()
{
    return RowMode::mail(MailBox(MailBox::Kind::inbox));
}

// Compares cache keys, not pixels, so it holds when the label has the very pixmap that namedImage
// hands out. The null check comes first because null pixmaps share one key, and a name without an
// image would otherwise match an empty label.
bool shows(const QLabel *label, const QString &image)
{
    return !label->pixmap().isNull() && label->pixmap().cacheKey() == kit::namedImage(image).cacheKey();
}

QColor rowTextColour(const QWidget *label)
{
    return label->palette().color(QPalette::WindowText);
}

// Gives an invalid colour for a view without an image, which differs from the colours tested for,
// so an empty avatar fails a comparison and does not crash it.
QColor rowAvatarColour(const ImageView *view)
{
    return view->image().isNull() ? QColor() : view->image().toImage().pixelColor(0, 0);
}

// A tracks controller that records what it was given.
class RecordingTracks final : public TracksViewController {
public:
    explicit RecordingTracks(const LibraryStores &stores)
        : TracksViewController(stores.trackStore(), stores.contactStore(), stores.analytics(), stores.stateStore())
    {
    }
    // Does not call the base method, so what the real controller does with a thread is left out.
    // It keeps a copy, which stays readable after the row has moved on to another thread.
    void configure(const Thread &thread) override
    {
        recorded = thread;
        ++configured;
    }
    std::optional<Thread> recorded;
    int configured = 0;
};

// Gives each test a signed-in user with two accounts, stores, an active window and stubbed answers
// for the requests a row may cause. Rows are made by row() and kept in a list, run() moves virtual
// time for hover delays and fades, and settled() waits for avatar lookups and picture loads. Tests
// that look at an avatar or compare pixels call settled() first, as answers arrive through the
// event loop.
class ThreadRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        // A failed ASSERT here ends SetUp and keeps the test body from running without a session.
        ASSERT_TRUE(SessionToken::save("session-secret"));
        // Gray differs from the red and green that the avatar tests serve on their own paths, so
        // this fallback cannot be taken for one of those.
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, rowPng(Qt::gray), "image/png"));
        // A pointer resting on a tracking indicator opens the screens' pop-over.
        service.allow("GET", "/service/v2/tracks/*").reply(200, R"({"actions": {}})");
        service.allow("POST", "/service/v1/analytics/track").reply(200, "{}");
        // The loader is shared by the whole process, so a picture cached by an earlier test could
        // otherwise stand in for a load that this test expects.
        ImageLoader::shared().clearMemoryCache();
        // Must come before any row is made, as rows are built from *stores.
        stores.make();
        // The second address is in mixed case on purpose: tests write it in lower case and still
        // expect the row to treat its mail as the user's own.
        signIn(R"({"id": "u1", "email": "dana@example.org", "accounts": [
            {"id": "google", "type": "google", "email": "dana@example.org"},
            {"id": "imap", "type": "imap", "email": "Dana.Work@Example.NET"}],
            "preferences": {"displayMode": "default"}})");
        window.resize(480, 400);
        // The window has to be the active one, since the tracking indicator answers a hover in an
        // active window and ignores it elsewhere.
        showActive(&window);
    }
    void TearDown() override
    {
        // Rows go first, so none is left to ask for anything new; settled() then has just the
        // picture loads to wait for. Signing out and removing the token come last, when requests
        // and analytics have come to rest.
        rows.clear();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(waitForAnalyticsIdle());
        signIn(nullptr);
        SessionToken::remove();
    }
    // A row of that layout in the window, 480 wide, as the table makes it.
    ThreadTableCellView *row(const QString &identifier = ThreadTableCellView::normalIdentifier())
    {
        // The row has two holders: the window as its parent and the unique_ptr in rows. That works
        // because rows is cleared before the window dies, and a deleted child takes itself off its
        // parent. The returned pointer is valid until the row is removed from the list.
        auto *made = ThreadTableCellView::make(*stores, identifier);
        made->setParent(&window);
        made->setGeometry(0, 0, 480,
            identifier == ThreadTableCellView::compactIdentifier() ? ThreadTableCellView::compactHeight
                                                                   : ThreadTableCellView::normalHeight);
        made->show();
        rows.emplace_back(made);
        return made;
    }
    void run(std::chrono::milliseconds span)
    {
        // Time moves in steps of 10 ms with events handled before each, so work queued by one
        // timer can start the next timer within the same span. One jump would fire them
        // differently. run(300ms) makes 30 steps, and the last processEvents delivers what the
        // final step queued.
        for (auto t = 0ms; t < span; t += 10ms) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        QCoreApplication::processEvents();
    }
    bool settled()
    {
        // Both counts have to be zero in the same pass: a lookup that ends can start a picture
        // load, so checking the loads alone could report rest too early. The virtual clock is not
        // moved here, so timed effects still need run().
        return waitFor([&] {
            QCoreApplication::processEvents();
            for (const auto &made : rows)
                if (made->avatarLookupsPending() > 0)
                    return false;
            return ImageLoader::shared().loadsInFlight() == 0;
        });
    }
    static void storeContact(const QString &email, const std::optional<QString> &photoUrl)
    {
        // Writes straight to the shared cache, where the row's lookup is expected to find the
        // contact. A failed write is recorded as a test failure, but the ASSERT leaves this helper
        // alone and not the calling test.
        Contact contact = Contact::withEmail(email);
        contact.type = ContactType::computed;
        contact.photoUrl = photoUrl;
        ASSERT_NE(Cache::sharedInstance().write(contact), Cache::SaveResult::failed);
    }

    // Members are built in this order, so the virtual clock is in place before the stores, the
    // window and the rows exist. Destruction runs backwards: rows die before the window that is
    // their parent.
    VirtualClock &clock = VirtualClock::install(threadRowNow);
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScreenStores stores;
    // Pins the texts of dates and times for the whole test; without it "2:00 PM" would depend on
    // the machine's locale and zone.
    const UserCalendar calendar { "en_US", "UTC" };
    QWidget window;
    std::vector<std::unique_ptr<ThreadTableCellView>> rows;
};

TEST_F(ThreadRowTest, LayoutsAwakeAndReuse)
{
    // An identifier that is neither of the two known ones falls back to the normal layout with an
    // avatar.
    struct Case {
        QString identifier;
        bool compact;
        bool avatar;
    } cases[] = {
        { ThreadTableCellView::normalIdentifier(), false, true },
        { ThreadTableCellView::compactIdentifier(), true, false },
        { QStringLiteral("another"), false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        ThreadTableCellView *made = row(c.identifier);
        EXPECT_EQ(made->isCompact(), c.compact);
        EXPECT_EQ(made->avatarImageView() != nullptr, c.avatar);
        EXPECT_TRUE(made->messageCountLabel()->isHidden());
        EXPECT_TRUE(made->readLaterIcon()->isHidden());
        EXPECT_EQ(made->breakpoints(), (std::vector<double> { 320, 410, 550, 640 }));
        EXPECT_EQ(made->scrollView()->delegate(), made);
    }
    ThreadTableCellView unnamed(*stores);
    EXPECT_FALSE(unnamed.isCompact());

    // Configured with everything, then reused: back to the empty look, the
    // item and the status text kept.
    ThreadTableCellView *made = row();
    // The second message is unread, starred and tracked with two opens, and the thread waits in
    // the later box, so star, tracking, unread dot and status text are all on before the reuse.
    const Thread thread
        = rowThread({ rowMessage(rowAnn, { rowBo }),
                        rowMessage(rowBo, { rowAnn }, {},
                            { { "read", false }, { "starred", true }, { "tracked", true }, { "tracks", 2 } }) },
            { { "box", "later" }, { "when", rowWire(threadRowNow.addDays(1)) } });
    made->configure(rowItem(thread), true, rowInbox());
    // Stands for a swipe left half-way, together with the coloured background, the action icon and
    // the completed flag set next. Reuse has to undo each of them.
    made->scrollView()->horizontalScrollBar()->setValue(-40);
    made->leftSwipeBackgroundView()->setBackgroundColor(Qt::green);
    made->leftThreadActionIcon()->setPixmap(kit::namedImage(QStringLiteral("ArchiveIcon")));
    made->setSwipeCompleted(true);
    run(300ms);
    // These are ASSERTs because the checks for hidden marks after the reuse would prove nothing if
    // the marks had never been shown.
    ASSERT_FALSE(made->readLaterString().isEmpty());
    ASSERT_FALSE(made->unreadIcon()->isHidden());
    ASSERT_FALSE(made->starView()->isHidden());
    ASSERT_FALSE(made->trackView()->isHidden());
    const QString status = made->readLaterString();

    // Reuse drops the thread but keeps the item, and empties the status label while the status
    // string stays. String and label are therefore two separate states, and one cannot be read off
    // the other after a reuse.
    made->prepareForReuse();
    EXPECT_FALSE(made->thread());
    ASSERT_TRUE(made->item());
    EXPECT_EQ(made->item()->identifier(), QStringLiteral("thread-t1"));
    EXPECT_EQ(made->readLaterString(), status);
    EXPECT_EQ(made->readLaterLabel()->text(), QString());
    for (RowTextField *label :
        { made->participantsLabel(), made->subjectLabel(), made->previewLabel(), made->timestampLabel() })
        EXPECT_EQ(label->text(), QString());
    // The status text had switched the preview to one cut line; a reused row must wrap again, or
    // its next plain thread would lose the second preview line.
    EXPECT_EQ(made->previewLabel()->lineBreakMode(), RowTextField::LineBreak::wordWrapping);
    // Unlike in a newly made row, where it is hidden, the count label stays visible after a reuse
    // and is merely empty.
    EXPECT_FALSE(made->messageCountLabel()->isHidden());
    EXPECT_EQ(made->messageCountLabel()->text(), QString());
    EXPECT_TRUE(made->unreadIcon()->isHidden());
    EXPECT_TRUE(made->trackView()->isHidden());
    EXPECT_TRUE(made->trackIcon()->pixmap().isNull());
    EXPECT_TRUE(made->starView()->isHidden());
    EXPECT_TRUE(made->readLaterIcon()->isHidden());
    // The icon is hidden, but its image must be back to the later one, since a follow-up may have
    // put its own dot there.
    EXPECT_TRUE(shows(made->readLaterIcon(), QStringLiteral("LaterIcon")));
    EXPECT_EQ(made->scrollView()->contentX(), 0);
    EXPECT_EQ(made->leftSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(made->rightSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
    EXPECT_TRUE(made->leftThreadActionIcon()->pixmap().isNull());
    EXPECT_FALSE(made->swipeCompleted());
    EXPECT_EQ(made->backgroundView()->backgroundColor().alpha(), 0);

    // The status text reaches the label; the label's own text does not come
    // back.
    made->setReadLaterString(QStringLiteral("Later"));
    EXPECT_EQ(made->readLaterLabel()->text(), QStringLiteral("Later"));
    made->readLaterLabel()->setFullText(QStringLiteral("Other"));
    EXPECT_EQ(made->readLaterString(), QStringLiteral("Later"));
}

TEST_F(ThreadRowTest, TheAdaptorsTableShowsEveryRowFromTheFactory)
{
    ThreadsTableView table;
    table.resize(480, 400);
    std::vector<RowItem> listed;
    for (int i = 0; i < 12; ++i) {
        Thread thread = rowThread({ rowMessage(rowAnn, { rowBo }) });
        // rowThread gives the id "t1" to every thread, so id and subject are overwritten to tell
        // the rows apart.
        thread.id = QStringLiteral("t%1").arg(i);
        thread.subject = QStringLiteral("Subject %1").arg(i);
        listed.push_back(rowItem(thread));
    }
    // The cell maker has to be registered before reloadData asks for rows. The callbacks below
    // refer to listed, which is declared before the adaptor and so outlives it; at() throws on an
    // index out of range where [] would read past the end.
    ThreadsDataSourceDelegate::registerCells(*stores, &table);
    auto adaptor = std::make_shared<ThreadsDataSourceDelegate>(
        *stores, &table, ThreadsDataSourceDelegateType::Default, [&](qint64 at) { return listed.at(size_t(at)); },
        [] { return rowInbox(); }, [] { return std::shared_ptr<ThreadsDataSource>(); },
        [&] { return qint64(listed.size()); });
    showActive(&table);
    table.reloadData();
    QCoreApplication::processEvents();
    for (int at = 0; at < 3; ++at) {
        auto *cell = dynamic_cast<ThreadTableCellView *>(table.viewAt(0, at));
        // Stops the test before the next line would use a null pointer, which the cast gives for a
        // cell of another class as well as for a missing one.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->subjectLabel()->text(), QStringLiteral("Subject %1").arg(at));
        EXPECT_EQ(cell->participantsLabel()->text(), QStringLiteral("Ann Lee"));
        EXPECT_TRUE(cell->allowsSwipeActions());
        EXPECT_EQ(cell->breakpoints().size(), 4u);
    }
    // Scrolled to the end, the rows that left come back reset and show their
    // new items.
    table.scrollRowToVisible(11);
    QCoreApplication::processEvents();
    auto *last = dynamic_cast<ThreadTableCellView *>(table.viewAt(0, 11));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->subjectText(), QStringLiteral("Subject 11"));
    EXPECT_EQ(last->thread()->id, QStringLiteral("t11"));
    // The adaptor is declared after the table and so is destroyed first. Taking it off here leaves
    // the table without data source and delegate during its own destruction.
    table.setDataSource(nullptr);
    table.setDelegate(nullptr);
}

TEST_F(ThreadRowTest, ParticipantsByWhoWroteToWhom)
{
    // Two rules apply. For mail from others, recipients and copies count together: Bo plus a copy
    // to Cy gives "to 2 others", and a single one is not mentioned. For the user's own mail just
    // the recipients count, so three of them and a copy stay "3 others". Own mail without a
    // recipient falls back to the first rule and shows the sender's name.
    const QString own = QStringLiteral("Dana <DANA@example.org>");
    struct Case {
        const char *name;
        QString from;
        QStringList to;
        QStringList cc;
        bool signedIn;
        QString expected;
    } cases[] = {
        { "another sender, one recipient", rowAnn, { rowBo }, {}, true, "Ann Lee" },
        { "another sender, one recipient and a copy", rowAnn, { rowBo }, { rowCy }, true, "Ann Lee to 2 others" },
        { "own address in other case", own, { rowBo }, { rowCy }, true, "Me to Bo Park" },
        { "own second account", "Dana.Work@Example.NET", { rowBo }, {}, true, "Me to Bo Park" },
        { "one recipient, a bare address", own, { "<Bo@X.org>" }, {}, true, "Me to Bo@X.org" },
        { "three recipients, copies not counted", own, { rowAnn, rowBo, rowCy }, { rowAnn }, true, "Me to 3 others" },
        { "no recipient: the sender rule", own, {}, { rowBo }, true, "Dana" },
        { "nobody signed in", own, { rowBo }, {}, false, "Dana" },
        { "a sender of nothing", "<>", { rowBo }, {}, true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedIn)
            signIn(nullptr);
        ThreadTableCellView *made = row();
        made->configure(rowItem(rowThread({ rowMessage(c.from, c.to, c.cc) })), true, rowInbox());
        // Compares the full text, since text() may be cut to the label's width and would make the
        // result depend on the font.
        EXPECT_EQ(made->participantsLabel()->fullText(), c.expected);
    }
}

// A sender's name overridden to read "service@bank.test": the row shows it as
// it is written, without the override, and the address the mail came from.
TEST_F(ThreadRowTest, ANameThatPosesAsAnAddressShowsTheRealAddressAndTurnsNothing)
{
    // U+202E turns the characters after it right to left, so the reversed letters would read as
    // the bank's address on screen.
    const QString posing = QStringLiteral("\u202Etset.knab@ecivres <attacker@evil.test>");
    // The override is gone and the name is wrapped in U+2068 and U+2069, an isolate, so whatever
    // direction the name has cannot reorder the address or the words after it.
    const QString isolated = QStringLiteral("\u2068tset.knab@ecivres\u2069 <attacker@evil.test>");
    const QString own = QStringLiteral("Dana <dana@example.org>");
    const struct {
        const char *name;
        QString from;
        QStringList to;
        QString full;
        QString shown;
    } cases[] = {
        { "the sender", posing, { rowBo, QStringLiteral("Dana Demo <dana@demo.test>") }, isolated + " to 2 others",
            "tset.knab@ecivres <attacker@evil.test> to 2 others" },
        { "the one recipient of own mail", own, { posing }, "Me to " + isolated,
            "Me to tset.knab@ecivres <attacker@evil.test>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadTableCellView *made = row();
        // Wide enough for the whole line, as this test also compares text(), which would be elided
        // at the usual 480. The isolate marks appear in the full text but not in the shown one.
        made->resize(900, made->height());
        // Stored before received names were cleaned: the row alone keeps it
        // in its place.
        Thread thread = rowThread({ rowMessage(rowAnn, { rowBo }) });
        thread.messages[0].from = c.from;
        thread.messages[0].to = c.to;
        made->configure(rowItem(thread), true, rowInbox());
        EXPECT_EQ(made->participantsLabel()->fullText(), c.full);
        EXPECT_EQ(made->participantsLabel()->text(), c.shown);
    }
}

TEST_F(ThreadRowTest, TheSentMailboxShowsTheLastSentMessage)
{
    // The user's message was sent 40 days before 5 December, which is 26 October; the answer keeps
    // the default of one hour ago and so shows a time, not a date. Its sender is the second
    // account in lower case, and still becomes "Me".
    const Thread thread = rowThread(
        { rowMessage(QStringLiteral("Dana <dana.work@example.net>"), { rowBo }, {},
              { { "sent", true }, { "snippet", "What I sent" }, { "internal", rowWire(threadRowNow.addDays(-40)) } }),
            rowMessage(rowBo, { QStringLiteral("dana.work@example.net") }, {}, { { "snippet", "The answer" } }) });
    struct Case {
        const char *name;
        RowMode mode;
        QString participants;
        QString preview;
        QString time;
    } cases[] = {
        { "sent of another account", RowMode::mail(MailBox(MailBox::Kind::sent, QStringLiteral("imap"))),
            "Me to Bo Park", "What I sent", "Oct 26" },
        { "sent of all accounts", RowMode::mail(MailBox(MailBox::Kind::sent)), "Me to Bo Park", "What I sent",
            "Oct 26" },
        { "inbox", rowInbox(), "Bo Park", "The answer", "2:00\u202FPM" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadTableCellView *made = row();
        made->configure(rowItem(thread), true, c.mode);
        EXPECT_EQ(made->participantsLabel()->fullText(), c.participants);
        EXPECT_EQ(made->previewLabel()->fullText(), c.preview);
        EXPECT_EQ(made->timestampLabel()->fullText(), c.time);
    }
    // A sent-mailbox thread without a sent message keeps what the row showed.
    ThreadTableCellView *made = row();
    // The first configure fills the row from Bo's answer. The second asks for a sent message that
    // Cy's thread does not have, so the participants must still read "Bo Park" and not "Cy Dunn".
    made->configure(rowItem(thread), true, rowInbox());
    made->configure(
        rowItem(rowThread({ rowMessage(rowCy, { rowBo }) })), true, RowMode::mail(MailBox(MailBox::Kind::sent)));
    EXPECT_EQ(made->participantsLabel()->fullText(), QStringLiteral("Bo Park"));
    EXPECT_EQ(made->subjectText(), QStringLiteral("Plans"));
}

TEST_F(ThreadRowTest, SubjectCountTrackingAndStatusTexts)
{
    // Two days after Saturday 5 December is Monday the 7th, as in the read-later text. The past
    // date is ten minutes old and the soon one an hour ahead, 4:00 PM the same day, so the
    // follow-up text takes "at" without a date.
    const QString later = rowWire(threadRowNow.addDays(2));
    const QString past = rowWire(threadRowNow.addSecs(-600));
    const QString soon = rowWire(threadRowNow.addSecs(3600));
    const QString readAt = QStringLiteral("⏰ Read at Mon, Dec 07, 3:00\u202FPM");
    const QString remind = QStringLiteral("💬 Remind at 4:00\u202FPM if no reply");
    // When read later and a future follow-up both apply, the follow-up text and its pink win. A
    // read-later date counts in the later box and not elsewhere, and a follow-up that is already
    // due gives no text. A blank subject is kept as it is; an empty one gets the placeholder.
    struct Case {
        const char *name;
        QJsonObject thread;
        QJsonObject lastMessage;
        // The extra keys go on the last of these messages, so a thread with two messages shows the
        // tracking of its newest entry.
        int messages;
        QString subject;
        bool countShown;
        const char *trackImage; // null: no tracking shown
        QString trackText;
        QString status;
        QColor statusColour;
    } cases[] = {
        { "empty subject", { { "subject", "" } }, {}, 1, "(No Subject)", false, nullptr, "", "", {} },
        { "blank subject", { { "subject", " " } }, {}, 3, " ", true, nullptr, "", "", {} },
        { "tracked, no opens", {}, { { "tracked", true }, { "tracks", 0 } }, 1, "Plans", false, "TrackIcon-Gray", "",
            "", {} },
        { "tracked, two opens", {}, { { "tracked", true }, { "tracks", 2 } }, 2, "Plans", true, "TrackIcon-Blue", "2",
            "", {} },
        { "opens at the limit", {}, { { "tracked", true }, { "tracks", QJsonValue(qint64(LLONG_MAX)) } }, 1, "Plans",
            false, "TrackIcon-Blue", QString::number(LLONG_MAX), "", {} },
        { "read later", { { "box", "later" }, { "when", later } }, {}, 1, "Plans", false, nullptr, "", readAt,
            ColorPalette::orange() },
        { "future follow-up over read later",
            { { "box", "later" }, { "when", later }, { "waiting", QJsonObject { { "when", soon } } } }, {}, 1, "Plans",
            false, nullptr, "", remind, ColorPalette::pink() },
        { "read later outside its box", { { "when", later } }, {}, 1, "Plans", false, nullptr, "", "", {} },
        { "overdue follow-up: a dot, no text", { { "waiting", QJsonObject { { "when", past } } } }, {}, 1, "Plans",
            false, nullptr, "", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray messages;
        // Each message gets a recipient of its own, and with it an id of its own, as rowMessage
        // makes the id from sender and recipients.
        for (int i = 0; i < c.messages; ++i)
            messages.append(rowMessage(rowAnn, { QStringLiteral("b%1@x.org").arg(i) }, {},
                i == c.messages - 1 ? c.lastMessage : QJsonObject {}));
        ThreadTableCellView *made = row();
        made->configure(rowItem(rowThread(messages, c.thread)), true, rowInbox());
        EXPECT_EQ(made->subjectText(), c.subject);
        EXPECT_EQ(!made->messageCountLabel()->isHidden(), c.countShown);
        // The text is set whether or not the label is shown: a thread with one message holds "1 ・"
        // in a hidden label.
        EXPECT_EQ(made->messageCountLabel()->text(), QString::number(c.messages) + QStringLiteral(" ・"));
        EXPECT_EQ(!made->trackView()->isHidden(), c.trackImage != nullptr);
        if (c.trackImage) {
            EXPECT_TRUE(shows(made->trackIcon(), QString::fromLatin1(c.trackImage)));
            EXPECT_EQ(made->trackLabel()->text(), c.trackText);
        }
        // String and label are checked separately because a reuse can leave them different, while
        // a configure has to bring them together.
        EXPECT_EQ(made->readLaterString(), c.status);
        EXPECT_EQ(made->readLaterLabel()->text(), c.status);
        if (!c.status.isEmpty()) {
            EXPECT_EQ(rowTextColour(made->readLaterLabel()), c.statusColour);
            // With a status line in the row the preview is down to one line, cut at its end.
            EXPECT_EQ(made->previewLabel()->lineBreakMode(), RowTextField::LineBreak::truncatingTail);
        }
    }
}

TEST_F(ThreadRowTest, FontsAndTheDotByReadStateAndReminders)
{
    const QString past = rowWire(threadRowNow.addSecs(-600));
    // One dot stands for the state in the inbox: a return from read later or a due follow-up
    // replaces the unread dot even when the mail is unread. In the archive a due follow-up shows
    // both dots.
    struct Case {
        const char *name;
        QJsonObject thread;
        bool unread;
        bool unreadDot;
        const char *otherDot; // the read-later icon's image, or null when hidden
    } cases[] = {
        { "unread", {}, true, true, nullptr },
        { "read", {}, false, false, nullptr },
        { "back from read later", { { "when", rowWire(threadRowNow.addSecs(-60)) } }, true, false, "LaterIcon" },
        { "overdue follow-up in the inbox", { { "waiting", QJsonObject { { "when", past } } } }, true, false,
            "FollowUpDot" },
        // Outside the inbox the unread dot stays, and the follow-up dot too.
        { "overdue follow-up in the archive", { { "box", "archive" }, { "waiting", QJsonObject { { "when", past } } } },
            true, true, "FollowUpDot" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadTableCellView *made = row();
        made->configure(rowItem(rowThread({ rowMessage(rowAnn, { rowBo }, {}, { { "read", !c.unread } }) }, c.thread)),
            true, rowInbox());
        // Lets timed changes of the marks come to an end before their visibility is read.
        run(300ms);
        // Weight follows the read state alone, also where another dot has replaced the unread one;
        // the sizes of 14 and 12 pixels do not change with it.
        EXPECT_EQ(made->subjectLabel()->font().weight(), c.unread ? QFont::DemiBold : QFont::Normal);
        EXPECT_EQ(made->participantsLabel()->font().weight(), c.unread ? QFont::DemiBold : QFont::Normal);
        EXPECT_EQ(made->subjectLabel()->font().pixelSize(), 14);
        EXPECT_EQ(made->participantsLabel()->font().pixelSize(), 12);
        EXPECT_EQ(!made->unreadIcon()->isHidden(), c.unreadDot);
        EXPECT_EQ(!made->readLaterIcon()->isHidden(), c.otherDot != nullptr);
        if (c.otherDot) {
            EXPECT_TRUE(shows(made->readLaterIcon(), QString::fromLatin1(c.otherDot)));
        }
    }
}

TEST_F(ThreadRowTest, DraftRowsAndTheLoadMoreRow)
{
    const QDateTime scheduled = threadRowNow.addDays(3);
    // Drafts count copies with the recipients, unlike the user's own sent mail: Bo and a copy to
    // Cy give "Draft to 2 others" here and "Me to Bo Park" in a thread. The scheduled date, three
    // days ahead, is Tuesday 8 December.
    struct Case {
        const char *name;
        QStringList to;
        QStringList cc;
        DraftStatus status;
        bool withDate;
        QString participants;
        QString statusText;
        QColor colour;
    } cases[] = {
        { "no recipient", {}, {}, DraftStatus::Draft, false, "Draft", "", {} },
        { "one recipient", { rowBo }, {}, DraftStatus::Draft, false, "Draft to Bo Park", "", {} },
        { "one recipient and a copy", { rowBo }, { rowCy }, DraftStatus::Draft, false, "Draft to 2 others", "", {} },
        { "a bare address", { "<Bo@X.org>" }, {}, DraftStatus::Sending, false, "Draft to Bo@X.org", "", {} },
        { "scheduled", { rowBo }, {}, DraftStatus::Scheduled, true, "Draft to Bo Park",
            QStringLiteral("🕒 Send at Tue, Dec 08, 3:00\u202FPM"), ColorPalette::oceanBlue() },
        { "failed", { rowBo }, {}, DraftStatus::Failed, false, "Draft to Bo Park", "Failed To Send",
            ColorPalette::red() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto draft = std::make_shared<Draft>();
        draft->id = QStringLiteral("d1");
        draft->to = c.to;
        draft->cc = c.cc;
        draft->status = c.status;
        // The body is HTML: the preview has to drop the tags, trim the blanks and decode the
        // entity, which gives "Dear Bo, & more".
        draft->body = QStringLiteral("<p>  Dear Bo, &amp; more</p>");
        draft->updatedDate = threadRowNow.addDays(-3);
        if (c.withDate)
            draft->scheduledDate = scheduled;
        for (const QString &identifier :
            { ThreadTableCellView::normalIdentifier(), ThreadTableCellView::compactIdentifier() }) {
            ThreadTableCellView *made = row(identifier);
            // A text from before must not survive: a plain draft clears it with an empty one, and
            // a scheduled or failed draft replaces it.
            made->setReadLaterString(QStringLiteral("left over"));
            made->configure(RowItem::draft(draft), true, rowInbox());
            run(300ms);
            EXPECT_FALSE(made->allowsSwipeActions());
            EXPECT_FALSE(made->thread());
            EXPECT_EQ(made->participantsLabel()->fullText(), c.participants);
            EXPECT_EQ(made->subjectText(), QStringLiteral("(No Subject)"));
            EXPECT_EQ(made->timestampLabel()->fullText(), QStringLiteral("Dec 02"));
            EXPECT_EQ(made->readLaterString(), c.statusText);
            EXPECT_TRUE(made->unreadIcon()->isHidden());
            EXPECT_TRUE(made->trackView()->isHidden());
            EXPECT_TRUE(made->attachmentIcon()->isHidden());
            EXPECT_EQ(made->subjectLabel()->font().weight(), QFont::Normal);
            // In a compact row the status text takes the preview's place.
            const bool replaced = made->isCompact() && !c.statusText.isEmpty();
            // In the normal layout preview and status stand side by side, so the preview stays. In
            // the compact one it is emptied, but just when there is a status text to take its
            // place.
            EXPECT_EQ(made->previewLabel()->fullText(), replaced ? QString() : QStringLiteral("Dear Bo, & more"));
            if (!c.statusText.isEmpty()) {
                EXPECT_EQ(rowTextColour(made->readLaterLabel()), c.colour);
            }
        }
    }
    // Scheduled without a date leaves the status text alone.
    auto undated = std::make_shared<Draft>();
    // The status says scheduled but no date is set, so there is no time to write. The row leaves
    // the string as it was and does not show an invalid date.
    undated->status = DraftStatus::Scheduled;
    ThreadTableCellView *made = row();
    made->setReadLaterString(QStringLiteral("kept"));
    made->configure(RowItem::draft(undated), true, rowInbox());
    EXPECT_EQ(made->readLaterString(), QStringLiteral("kept"));

    // The load-more item changes the subject only.
    made->prepareForReuse();
    made->configure(RowItem::loadMore(), true, rowInbox());
    EXPECT_EQ(made->subjectText(), QStringLiteral("Load More"));
    EXPECT_EQ(made->participantsLabel()->fullText(), QString());
    EXPECT_FALSE(made->thread());
}

TEST_F(ThreadRowTest, TheStarsFourTransitionsAndTheTracksTip)
{
    ThreadTableCellView *made = row();
    QLabel *star = made->starView();
    // Hidden, not starred: stays hidden.
    made->displayStarred(false);
    EXPECT_TRUE(star->isHidden());
    // Hidden, starred: shown yellow at once.
    made->displayStarred(true);
    EXPECT_FALSE(star->isHidden());
    EXPECT_TRUE(shows(star, QStringLiteral("StarIconYellow")));
    // Shown, starred: stays.
    made->displayStarred(true);
    run(300ms);
    EXPECT_FALSE(star->isHidden());
    // Shown, not starred: dark, then faded out.
    made->displayStarred(false);
    EXPECT_TRUE(shows(star, QStringLiteral("StarIconDark")));
    // The dark star stays visible while it fades, so the row hides it after the fade and not at
    // the call. A check without this wait would still find it shown.
    run(300ms);
    EXPECT_TRUE(star->isHidden());

    // The tracks tip comes with opens only, unless the activity feed is
    // turned off (no onboarding record: not off).
    Onboarding feedOff;
    // feedOff keeps the record's defaults, which count as turned off here, while a missing record
    // counts as on. That is why the last case expects a tip and the one before it does not.
    Onboarding feedOn;
    feedOn.activityFeed = true;
    const struct {
        int opens;
        std::optional<Onboarding> onboarding;
        bool tip;
    } tipCases[] = { { 0, feedOn, false }, { 3, feedOn, true }, { 3, feedOff, false }, { 3, std::nullopt, true } };
    for (const auto &c : tipCases) {
        SCOPED_TRACE(testing::Message() << c.opens << " opens, record " << c.onboarding.has_value());
        UserStore::setOnboarding(c.onboarding);
        // The pop-over and the stored defaults are shared and outlive a case. Both are cleared
        // before the row is configured, so a tip still open, or noted as seen by the case before,
        // cannot decide this one.
        TooltipViewController::popover().close();
        app::userDefaults()->remove(OnboardingTip(OnboardingTip::Kind::ViewTracks).defaultsKey());
        made->configure(
            rowItem(rowThread({ rowMessage(rowAnn, { rowBo }, {}, { { "tracked", true }, { "tracks", c.opens } }) })),
            true, rowInbox());
        run(50ms);
        EXPECT_EQ(TooltipViewController::popover().isShown(), c.tip);
    }
    // Leaves no open tip and no onboarding record behind for later tests, as both live outside the
    // fixture.
    TooltipViewController::popover().close();
    UserStore::setOnboarding(std::nullopt);
}

TEST_F(ThreadRowTest, TheAvatarComesFromTheContactAndALateOneIsDropped)
{
    const QString red = QStringLiteral("/img/ann.png");
    const QString green = QStringLiteral("/img/bo.png");
    service.allow("GET", red).reply(HttpReply::raw(200, rowPng(Qt::red), "image/png"));
    service.allow("GET", green).reply(HttpReply::raw(200, rowPng(Qt::green), "image/png"));
    storeContact(rowAnn, service.url(red).toString());
    storeContact(rowBo, service.url(green).toString());
    // This photo address has a file scheme. The last part of the test expects that the row does
    // not even pass it to the image view.
    storeContact(rowCy, QStringLiteral("file:///etc/passwd"));
    ThreadTableCellView *made = row();
    ImageView *avatar = made->avatarImageView();
    // Read from the picture itself, so the test does not depend on what the placeholder looks like
    // in its corner.
    const QColor placeholder = kit::namedImage(QStringLiteral("UserAvatar")).toImage().pixelColor(0, 0);
    EXPECT_EQ(rowAvatarColour(avatar), placeholder);

    made->configure(rowItem(rowThread({ rowMessage(rowAnn, { rowBo }) })), true, rowInbox());
    // Red has to arrive first: it proves that lookup and load work, so the placeholder seen later
    // comes from a dropped answer and not from a broken path.
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowAvatarColour(avatar), QColor(Qt::red));

    // Reused before Bo's answer: it never reaches the row.
    made->prepareForReuse();
    made->configure(RowItem::draft(std::make_shared<Draft>()), true, rowInbox());
    auto toBo = std::make_shared<Draft>();
    toBo->to = { rowBo };
    made->prepareForReuse();
    made->configure(RowItem::draft(toBo), true, rowInbox());
    // This reuse follows the request for Bo within the same turn and no configure comes after it.
    // An answer that arrives now belongs to no item, and the wait below gives it time to arrive
    // before the avatar is checked.
    made->prepareForReuse();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowAvatarColour(avatar), placeholder);
    EXPECT_FALSE(avatar->imageUrl());

    // A picture that is not on the web is not loaded.
    made->configure(rowItem(rowThread({ rowMessage(rowCy, { rowBo }) })), true, rowInbox());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(avatar->imageUrl());
    EXPECT_EQ(rowAvatarColour(avatar), placeholder);
}

// Lookups asked in one turn go out together and a row asking again replaces
// its request: a row configured several times in a turn, and resized, paints
// as a fresh row of its last item, photo included.
TEST_F(ThreadRowTest, ARowConfiguredAgainInOneTurnPaintsAsAFreshRowOfItsLastItem)
{
    const QString red = QStringLiteral("/img/ann.png");
    const QString green = QStringLiteral("/img/bo.png");
    service.allow("GET", red).reply(HttpReply::raw(200, rowPng(Qt::red), "image/png"));
    service.allow("GET", green).reply(HttpReply::raw(200, rowPng(Qt::green), "image/png"));
    storeContact(rowAnn, service.url(red).toString());
    storeContact(rowBo, service.url(green).toString());
    const RowItem ann = rowItem(rowThread({ rowMessage(rowAnn, { rowBo }) }));
    const RowItem bo
        = rowItem(rowThread({ rowMessage(rowBo, { rowAnn }) }, { { "id", "t2" }, { "subject", "Other" } }));
    ThreadTableCellView *reused = row();
    // The row begins with Ann's finished photo, so the first step also shows that a red avatar
    // gives way to the green one.
    reused->configure(ann, true, rowInbox());
    ASSERT_TRUE(settled());

    struct Step {
        const char *name;
        int width;
        std::vector<const RowItem *> items;
    };
    for (const Step &step : { Step { "Ann, then Bo in one turn", 480, { &bo } },
             Step { "Bo, Ann, Bo in one turn", 480, { &ann, &bo } }, Step { "Ann, then resized", 400, { &ann } } }) {
        SCOPED_TRACE(step.name);
        for (const RowItem *item : step.items) {
            // No events are handled between these calls, which keeps them in one turn of the event
            // loop. In the second step Ann's request is still unsent when Bo's replaces it, and
            // the photo must end up green.
            reused->prepareForReuse();
            reused->configure(*item, true, rowInbox());
        }
        reused->resize(step.width, reused->height());
        ThreadTableCellView *fresh = row();
        // The fresh row gets its width before its item and the reused one after it. Equal pictures
        // therefore also show that the order of resizing and configuring makes no difference.
        fresh->resize(step.width, fresh->height());
        fresh->configure(*step.items.back(), true, rowInbox());
        ASSERT_TRUE(settled());
        // Waits for fades to end, as pictures taken in the middle of one would differ by timing
        // alone.
        run(1s);
        EXPECT_EQ(rowAvatarColour(reused->avatarImageView()), QColor(step.items.back() == &bo ? Qt::green : Qt::red));
        EXPECT_EQ(reused->grab().toImage(), fresh->grab().toImage());
        // Destroys the fresh row, which is the last one added. The reused row was added earlier,
        // so its pointer stays valid for the next step.
        rows.pop_back();
    }
}

// A reused row's count and marks, shown and hidden again, at another width and
// in another font, paint what a fresh row of the same thread does.
TEST_F(ThreadRowTest, AReusedRowsCountAndMarksPaintAsAFreshRows)
{
    // The file hangs on the first of three messages, so the mark has to stand for the thread and
    // not for its latest message.
    const QJsonObject attached { { "attachments",
        QJsonArray { QJsonObject { { "id", "x1" }, { "filename", "plan.pdf" }, { "mime", "application/pdf" } } } } };
    const RowItem many = rowItem(rowThread(
        { rowMessage(rowCy, { rowBo }, {}, attached), rowMessage(rowBo, { rowCy }), rowMessage(rowCy, { rowAnn }) },
        { { "id", "t3" }, { "subject", "Many" } }));
    const RowItem single = rowItem(rowThread({ rowMessage(rowCy, { rowAnn }) }, { { "subject", "One" } }));
    // The font belongs to the application and not to a row, so it is saved here and put back at
    // the end; otherwise later tests would measure and paint with 17 pixels.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPixelSize(17);
    const struct {
        const char *name;
        const RowItem *item;
        int width;
        std::optional<QFont> font;
    } steps[] = {
        { "a count and a file", &many, 480, std::nullopt },
        { "neither", &single, 480, std::nullopt },
        { "both again, narrower", &many, 360, std::nullopt },
        { "neither, in another font", &single, 360, larger },
        { "both, in another font", &many, 420, larger },
    };
    ThreadTableCellView *reused = row();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Set before either row is configured. Existing labels of the reused row have to pick up
        // the new font, while the fresh row is built with it. Steps without a font leave the
        // current one in place.
        if (step.font)
            QApplication::setFont(*step.font);
        reused->prepareForReuse();
        reused->configure(*step.item, true, rowInbox());
        reused->resize(step.width, reused->height());
        ThreadTableCellView *fresh = row();
        fresh->resize(step.width, fresh->height());
        fresh->configure(*step.item, true, rowInbox());
        ASSERT_TRUE(settled());
        run(1s);
        EXPECT_EQ(reused->messageCountLabel()->isHidden(), step.item == &single);
        EXPECT_EQ(reused->attachmentIcon()->isHidden(), step.item == &single);
        EXPECT_EQ(reused->grab().toImage(), fresh->grab().toImage());
        rows.pop_back();
    }
    QApplication::setFont(before);
}

TEST_F(ThreadRowTest, HostileMailIsShownAsCutPlainText)
{
    // Long enough to be cut by any sensible limit for one line, with the markup after it.
    const QString huge = QString(100000, QLatin1Char('x'));
    const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    const QString bidi = QStringLiteral("invoice\u202Egpj.exe");
    QString emoji;
    // One of these emoji is two UTF-16 units, so the subject grows by 10000 units, all of them
    // surrogate pairs.
    for (int i = 0; i < 5000; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    QStringList crowd;
    for (int i = 0; i < 10000; ++i)
        crowd << QStringLiteral("p%1@x.org").arg(i);
    // The literal keeps its length, so the zero character is part of the string and does not end
    // it. Zero, bell and line break each have to become one blank, which gives "a b c d" in the
    // check below.
    const QString controls = QStringLiteral("a\u0000b\u0007c\nd");
    ThreadTableCellView *made = row();
    // The crowd of 10000 is given both as recipients and as copies, which makes the "20000 others"
    // of the expected text. The message date cannot be parsed and must not stop the rest of the
    // row from being filled.
    made->configure(rowItem(rowThread({ rowMessage(QStringLiteral("Mallory <m@x.org>") + markup, crowd, crowd,
                                          { { "snippet", huge + markup }, { "internal", "not a date" } }) },
                        { { "subject", bidi + controls + emoji } })),
        true, rowInbox());
    // Paints at once, so laying out these texts is part of the test and not just storing them.
    made->repaint();
    // The sender's text names no one address: shown whole as plain text, marked.
    const QString mallory = QStringLiteral("Mallory \u2039m@x.org\u203A\u2039b\u203Abold\u2039/b\u203A &amp; \u2039img "
                                           "src=x\u203A (no valid address) to 20000 others");
    EXPECT_EQ(made->participantsLabel()->fullText(), mallory);
    // Plain text format is what keeps the markup from being rendered. The shown text is bounded by
    // shownLength whatever the length of the input, and the override is removed without leaving a
    // blank, so "invoice" and "gpj" meet.
    for (RowTextField *label : { made->participantsLabel(), made->subjectLabel(), made->previewLabel() }) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_LE(label->text().size(), RowTextField::shownLength);
        EXPECT_FALSE(label->text().contains(QChar(0x202E)));
        EXPECT_FALSE(label->text().contains(QChar(0)));
    }
    EXPECT_TRUE(made->subjectLabel()->text().startsWith(QStringLiteral("invoicegpj.exea b c d")));
    EXPECT_TRUE(made->subjectLabel()->text().endsWith(QStringLiteral("…")));
    // A far date and no messages keep the texts of before.
    made->configure(rowItem(rowThread({}, { { "subject", "Empty" } })), true, rowInbox());
    // A thread without messages has no sender to read, so the participants keep the earlier text
    // while the subject, which belongs to the thread, changes.
    EXPECT_EQ(made->participantsLabel()->fullText(), mallory);
    EXPECT_EQ(made->subjectText(), QStringLiteral("Empty"));
}

// A snippet's paragraphs read on in the two-line preview: its layout shows no
// line break, so each run of them is one blank, never two words glued.
TEST_F(ThreadRowTest, ThePreviewReadsLineBreaksAsOneBlank)
{
    // A run counts as a whole: two line breaks, a carriage return with its line feed, or a blank
    // followed by a break each give one blank. The Unicode paragraph and line separators count as
    // breaks too.
    const std::pair<const char *, const char *> cases[] = {
        { "add the rest later.\n\nThe team agreed", "add the rest later. The team agreed" },
        { "one\r\ntwo", "one two" },
        { "one \ntwo", "one two" },
        { "one\u2029two\u2028three", "one two three" },
    };
    ThreadTableCellView *made = row();
    for (const auto &[snippet, shown] : cases) {
        made->configure(
            rowItem(rowThread({ rowMessage(rowCy, { rowBo }, {}, { { "snippet", snippet } }) })), true, rowInbox());
        EXPECT_EQ(made->previewLabel()->text(), QString::fromUtf8(shown)) << snippet;
    }
}

// Texts are laid out once and drawn again from that: after each change a
// label that has painted before draws what a new one with the same settings
// draws.
TEST(RowTextFieldTest, PaintsWhatItHoldsAfterEachChange)
{
    // Grabbing renders the label, so looking at it is also what makes it lay out and keep its
    // text.
    const auto look = [](RowTextField &label) { return label.grab().toImage(); };
    // Looks for one dark pixel. Without it two labels that both painted nothing would compare as
    // equal and the test would pass.
    const auto inked = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    RowTextField kept;
    kept.resize(120, 40);
    kept.setFullText(QStringLiteral("First words"));
    const QImage first = look(kept);
    EXPECT_TRUE(inked(first));
    const struct {
        const char *name;
        std::function<void(RowTextField &)> change;
    } changes[] = {
        { "text", [](RowTextField &l) { l.setFullText(QStringLiteral("Other words that wrap on two lines")); } },
        { "wrapping", [](RowTextField &l) { l.setLineBreakMode(RowTextField::LineBreak::wordWrapping); } },
        { "width", [](RowTextField &l) { l.resize(70, 40); } },
        { "font", [](RowTextField &l) { l.setFont(QFont(l.font().family(), 15, QFont::DemiBold)); } },
        { "alignment", [](RowTextField &l) { l.setAlignment(Qt::AlignRight | Qt::AlignTop); } },
    };
    // Collects the same changes but is never painted. Its settings are copied to a new label in
    // each round, which has no earlier layout that could be wrong.
    RowTextField fresh;
    fresh.resize(120, 40);
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        c.change(kept);
        c.change(fresh);
        RowTextField again;
        again.resize(fresh.size());
        again.setFont(fresh.font());
        again.setAlignment(fresh.alignment());
        again.setLineBreakMode(fresh.lineBreakMode());
        again.setFullText(fresh.fullText());
        const QImage now = look(kept);
        EXPECT_TRUE(inked(now));
        EXPECT_EQ(now, look(again));
        // Shows that the change reached the picture; two labels that both ignored it would still
        // be equal to each other.
        EXPECT_NE(now, first);
    }
}

TEST_F(ThreadRowTest, HoverOnTheTrackingIndicatorOpensThePopover)
{
    ThreadTableCellView *made = row();
    const Thread tracked = rowThread({ rowMessage(rowAnn, { rowBo }, {}, { { "tracked", true }, { "tracks", 3 } }) });
    made->configure(rowItem(tracked), true, rowInbox());
    QWidget *indicator = made->trackView();
    ASSERT_FALSE(indicator->isHidden());

    // The screens register the pop-over; a maker that makes none opens nothing.
    ASSERT_TRUE(ControllerFactory::hasController(QStringLiteral("Threads"), QStringLiteral("tracksViewController")));
    // Replaces the maker that the screens registered. The row has to cope with a null controller
    // after the full hover delay, which 400 ms exceeds.
    ControllerFactory::registerViewController(QStringLiteral("Threads"), QStringLiteral("tracksViewController"),
        []() -> ViewController * { return nullptr; });
    enter(indicator);
    run(400ms);
    EXPECT_EQ(made->popover(), nullptr);
    leave(indicator);
    run(400ms);

    // A controller of another class: nothing either.
    bool wrongClass = true;
    // Guarded pointers, as the test does not own the controllers: one that is deleted reads as
    // null and does not dangle.
    std::vector<QPointer<RecordingTracks>> tracksMade;
    ControllerFactory::registerViewController(
        QStringLiteral("Threads"), QStringLiteral("tracksViewController"), [&]() -> ViewController * {
            // A plain ViewController is not what the row can hand a thread to, so it must be
            // turned down like a null one.
            if (wrongClass)
                return new ViewController;
            auto *tracks = new RecordingTracks(*stores);
            tracksMade.emplace_back(tracks);
            return tracks;
        });
    enter(indicator);
    run(400ms);
    EXPECT_EQ(made->popover(), nullptr);
    leave(indicator);
    run(400ms);
    wrongClass = false;

    // Crossing it in under 0.25 s opens nothing.
    enter(indicator);
    run(100ms);
    leave(indicator);
    run(400ms);
    EXPECT_EQ(made->popover(), nullptr);

    // Resting on it: the controller gets the thread and shows below it.
    enter(indicator);
    // The delay of 0.25 s lies between the two checks: nothing at 200 ms, shown at 300.
    run(200ms);
    EXPECT_EQ(made->popover(), nullptr);
    run(100ms);
    ASSERT_NE(made->popover(), nullptr);
    EXPECT_TRUE(made->popover()->isShown());
    EXPECT_EQ(made->popover()->behavior(), Popover::Behavior::transient);
    // One controller in all: the hover that was cut short at 100 ms did not make one and throw it
    // away.
    ASSERT_EQ(tracksMade.size(), 1u);
    ASSERT_TRUE(tracksMade[0]);
    EXPECT_EQ(tracksMade[0]->configured, 1);
    ASSERT_TRUE(tracksMade[0]->recorded);
    EXPECT_EQ(tracksMade[0]->recorded->id, QStringLiteral("t1"));
    EXPECT_EQ(made->popover()->contentViewController(), tracksMade[0].data());

    // From the indicator into the pop-over: it stays; leaving it closes it.
    QWidget *content = tracksMade[0]->view();
    leave(indicator);
    // 50 ms is less than the closing delay, so entering the content in that time has to cancel the
    // close. The same pop-over stays, which the unchanged controller count confirms.
    run(50ms);
    enter(content);
    run(400ms);
    EXPECT_TRUE(made->popover()->isShown());
    EXPECT_EQ(tracksMade.size(), 1u);
    leave(content);
    // Closing waits for the same 0.25 s as opening: still shown at 200 ms, gone at 300.
    run(200ms);
    EXPECT_TRUE(made->popover()->isShown());
    run(100ms);
    EXPECT_FALSE(made->popover()->isShown());

    // Another pop-over in the slot blocks the tracking one; leaving closes it.
    auto *other = new Popover;
    other->setContentViewController(new ViewController);
    // The row has one slot for pop-overs. With this one in it the hover must neither replace it
    // nor make a controller, and leaving closes whatever the slot holds.
    made->setPopover(other);
    other->show(made->subjectLabel(), made->subjectLabel()->rect(), Popover::Edge::bottom);
    ASSERT_TRUE(other->isShown());
    enter(indicator);
    run(400ms);
    EXPECT_EQ(made->popover(), other);
    EXPECT_EQ(tracksMade.size(), 1u);
    leave(indicator);
    run(400ms);
    EXPECT_FALSE(other->isShown());

    // The pop-over's content counts in an inactive window too; the
    // indicator only in the active one.
    QWidget elsewhere;
    // Takes the activation away from the row's window, so the hover below starts on an indicator
    // in an inactive window and must leave the slot as it was.
    showActive(&elsewhere);
    ASSERT_FALSE(made->window()->isActiveWindow());
    enter(indicator);
    run(400ms);
    EXPECT_EQ(made->popover(), other);
    showActive(&window);

    // An untracked thread: nothing.
    made->prepareForReuse();
    // The window is active again, so here it is the untracked thread alone that keeps the hover
    // from making a second controller.
    made->configure(rowItem(rowThread({ rowMessage(rowAnn, { rowBo }) })), true, rowInbox());
    enter(made->trackView());
    run(400ms);
    EXPECT_EQ(made->popover(), other);
    EXPECT_EQ(tracksMade.size(), 1u);
}

} // namespace
} // namespace orvanta::test
