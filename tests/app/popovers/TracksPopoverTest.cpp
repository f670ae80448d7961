// The tracking pop-over and its rows offscreen: the header and the heights
// from the thread's read count, the disclaimer and the rows' forms by the
// mailbox and the addresses, the stored track at once and the service's
// after it (over the service double), the rows' contact lookups on the
// background pool and the selection that shows a reader.
#include "popovers/TrackTableCellView.h"
#include "popovers/TracksViewController.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "Base/Store/Cache.h"
#include "Base/Store/ContactType.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Observables/DisposeBag.h"
#include "Reporting/Analytics.h"
#include "Track/TrackStore.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "state/StateStore.h"

#include "support/FileContexts.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace orvanta::test {

namespace {

// The instant the virtual clock is installed at and the base that actionAt() counts back from. The
// dates written out in the service's answers fall earlier on the same day, so no action lies in
// the future.
const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// Stands in for the real analytics by keeping the raw event names in arrival order. The override
// does not call the base, so recording an event sends no request to the service double.
class RecordingAnalytics final : public Analytics {
public:
    RecordingAnalytics()
        : Analytics(API::create())
    {
    }
    // The properties are dropped, since the tests compare names alone. The lock lets an event
    // arrive from another thread while a test reads the list.
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &) override
    {
        std::lock_guard lock(mutex);
        events << rawValue(event);
    }
    // Hands out a copy made under the lock, so a caller can count in it while further events
    // arrive.
    QStringList recorded()
    {
        std::lock_guard lock(mutex);
        return events;
    }

private:
    // Guards events in both methods above.
    std::mutex mutex;
    QStringList events;
};

// A sent thread of the account whose last message went to these addresses
// and was read reads times.
Thread sentThread(
    const QString &account, const QStringList &to, const QStringList &cc, qint64 reads, const QString &id = "t1")
{
    // The thread holds one message, m1, which is therefore also its last. The reads go in as a
    // qint64, so the largest case keeps its digits: as a double, 9223372036854775807 would become
    // 9223372036854775808.
    return Thread(QJsonObject { { "id", id }, { "account", account },
        { "messages",
            QJsonArray { QJsonObject { { "id", "m1" }, { "from", "Dana <dana@example.org>" },
                { "to", QJsonArray::fromStringList(to) }, { "cc", QJsonArray::fromStringList(cc) },
                { "bcc", QJsonArray() }, { "sent", true }, { "tracked", true }, { "tracks", reads },
                { "internal", "2026-12-01T09:00:00.000Z" } } } } });
}

// Leaving out the type makes a plain read, which the rows word as "read your message" or "was
// read". A link carries a url and an attachment a filename.
TrackAction actionAt(int minutesAgo, std::optional<TrackType> type = std::nullopt, std::optional<QString> url = {},
    std::optional<QString> filename = {})
{
    TrackAction action;
    // Minutes turn into negative seconds: actionAt(5) is 300 seconds before noon, 11:55 UTC.
    action.date = start.addSecs(-60 * minutesAgo);
    action.type = type;
    action.url = std::move(url);
    action.filename = std::move(filename);
    return action;
}

// The body of a track answer for message m1. The actions are an object keyed by reader, with an
// array of actions under each key; the thread should be the id that the requested path names.
QJsonObject trackJson(const QJsonObject &actions, const QString &thread = "t1")
{
    return QJsonObject { { "thread", thread }, { "message", "m1" }, { "actions", actions } };
}

// Member order matters here, because destruction runs backwards: the subscription in the bag ends
// before the selections it writes to, the controllers go before the analytics and the track store,
// and that store goes before the cache it points at and the folder holding the cache's file.
class TracksPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        service.exportEnvironment();
        ASSERT_TRUE(SessionToken::save("session-secret"));
        // The readers' pictures, as the service draws initials.
        QImage picture(8, 8, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before it is encoded.
        picture.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, png, "image/png"));
        stores.make();
        // Tests pick a mailbox by these account ids. "google" and "office" differ in type, which
        // decides between named and anonymous rows and whether the disclaimer shows; an id outside
        // the two stands for a mailbox that is gone.
        signIn(R"({"id": "u1", "email": "dana@example.org", "accounts": [
            {"id": "google", "type": "google", "email": "dana@example.org"},
            {"id": "office", "type": "microsoft", "email": "dana@office.example"}]})");
        // Selecting a row shows up as a state action, not as a return value, so the contact
        // selections are noted in order with their force flag. Actions with another payload are
        // passed over.
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                selections.emplace_back(selected->email, selected->force);
        }));
    }
    void TearDown() override
    {
        // The controllers go first, while the stores they use still exist. Draining the queue
        // afterwards lets work they had started finish before the user is signed out beneath it.
        controllers.clear();
        ASSERT_TRUE(drain(Queue::MailSearch));
        signIn(nullptr);
        SessionToken::remove();
    }

    // Shows the pop-over before giving it the thread, so configure() works on a visible view. The
    // returned pointer stays valid until TearDown: growing the vector moves the owning pointers,
    // not the controllers.
    TracksViewController *open(const Thread &thread)
    {
        controllers.push_back(
            std::make_unique<TracksViewController>(*tracks, stores->contactStore(), *analytics, stores->stateStore()));
        TracksViewController *controller = controllers.back().get();
        showActive(controller->view());
        controller->configure(thread);
        return controller;
    }
    // One line per row, such as "Ann Lee | read your message". The labels' full texts are taken
    // because the shown ones may be shortened to the width.
    static QStringList rowTexts(TracksViewController *controller)
    {
        QStringList texts;
        KitTableView *table = controller->tableView();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            // A row without a cell of this type gives "(no cell)", so a wait over these texts
            // compares unequal and tries again instead of dereferencing null.
            auto *cell = dynamic_cast<TrackTableCellView *>(table->viewAt(0, row));
            texts << (cell ? cell->recipientLabel()->fullText() + " | " + cell->itemLabel()->fullText()
                           : QStringLiteral("(no cell)"));
        }
        return texts;
    }

    VirtualClock &clock = VirtualClock::install(start);
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScreenStores stores;
    QTemporaryDir folder;
    // A cache in a file of its own for tracks. Contacts go through the shared instance instead,
    // which is where the row tests save and count them.
    Cache cache { std::make_shared<FileContexts>(folder.filePath(QStringLiteral("tracks.sqlite"))) };
    // The store gets the cache by address, so the cache has to be declared before it and outlive
    // it.
    std::shared_ptr<TrackStore> tracks = std::make_shared<TrackStore>(
        ModelStoreDependencies { .api = API::create(), .cache = &cache, .currentTeam = {} });
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::vector<std::unique_ptr<TracksViewController>> controllers;
    std::vector<std::pair<QString, bool>> selections;
    DisposeBag bag;
};

} // namespace

// Opens one pop-over per case over the same stored track. The heights follow the message's read
// count and the rows follow the track, so the two are expected to disagree in most cases.
TEST_F(TracksPopoverTest, TheHeaderAndTheHeightsComeFromTheThreadsReadCount)
{
    struct Case {
        const char *name;
        QString account;
        QStringList to;
        QStringList cc;
        qint64 reads;
        QString header;
        int table;
        int disclaimer;
    };
    // Each read adds 52 to the table: 1 gives 52, 2 gives 104, 3 gives 156. Six would give 312,
    // but the height stops at 264, as it does for forty. The disclaimer takes 30 in the Office 365
    // mailbox with one address or two, and nothing for an account that is not found.
    const Case cases[] = {
        { "no reads", "google", { "ann@x.org" }, {}, 0, "No one's read your last email yet.", 0, 0 },
        { "one read", "google", { "ann@x.org" }, {}, 1, "Your last message has been read 1 time.", 52, 0 },
        { "three", "google", { "ann@x.org" }, {}, 3, "Your last message has been read 3 times.", 156, 0 },
        { "six", "google", { "ann@x.org" }, {}, 6, "Your last message has been read 6 times.", 264, 0 },
        { "forty", "google", { "ann@x.org" }, {}, 40, "Your last message has been read 40 times.", 264, 0 },
        { "the integer's limit", "google", { "ann@x.org" }, {}, std::numeric_limits<qint64>::max(),
            "Your last message has been read 9223372036854775807 times.", 264, 0 },
        { "Office 365 to one", "office", { "ann@x.org" }, {}, 2, "Your last message has been read 2 times.", 104, 30 },
        { "Office 365 to two", "office", { "ann@x.org" }, { "bo@x.org" }, 2, "Your last message has been read 2 times.",
            104, 30 },
        { "a mailbox gone", "elsewhere", { "ann@x.org" }, {}, 2, "Your last message has been read 2 times.", 104, 0 },
    };
    // Two readers with two actions each make the four rows expected in each case, even with no
    // reads counted.
    Track stored;
    stored.threadId = "t1";
    stored.messageId = "m1";
    stored.actions = { { "ann@x.org", { actionAt(5), actionAt(4, TrackType::Link, "https://a.invalid") } },
        { "bo@x.org", { actionAt(3), actionAt(2, TrackType::Attachment, {}, "plan.pdf") } } };
    cache.save(stored);
    // The service answers with the same actions that are stored, so the row count is four whether
    // or not the answer has arrived when it is checked.
    service.allow("GET", "/service/v2/tracks/t1/m1").reply(200, trackJson(stored.actionsJSON()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);

        TracksViewController *controller = open(sentThread(c.account, c.to, c.cc, c.reads));

        EXPECT_EQ(controller->headerLabel()->text(), c.header);
        EXPECT_EQ(controller->tableViewHeight(), c.table);
        EXPECT_EQ(controller->outlookDisclaimerHeight(), c.disclaimer);
        // The rows are the track's, whatever the count says.
        EXPECT_EQ(controller->tableView()->numberOfRows(), 4);
    }
    // One event for each pop-over opened, nine in all; configuring a thread must not record it
    // twice.
    EXPECT_EQ(analytics->recorded().count("Tracks Viewed"), qsizetype(std::size(cases)));
}

// Gives one reader a read, a click and a download, and compares the three row texts for each kind
// of mailbox, address list and reader key.
TEST_F(TracksPopoverTest, RowsAreNamedOrAnonymousByTheMailboxAndTheAddressesTheMessageWentTo)
{
    struct Case {
        const char *name;
        QString account;
        QStringList to;
        QStringList cc;
        QString reader;
        QStringList rows;
    };
    const Case cases[] = {
        { "a contact with a full name", "google", { "lee@x.org" }, {}, "Ann Lee <Lee@X.org>",
            { "Ann Lee | read your message", "Ann Lee | clicked https://a.invalid/p",
                "Ann Lee | downloaded plan.pdf" } },
        { "a stranger named in the key", "google", { "Ann Roe <roe@x.org>" }, {}, "Ann Roe <roe@x.org>",
            { "Ann Roe | read your message", "Ann Roe | clicked https://a.invalid/p",
                "Ann Roe | downloaded plan.pdf" } },
        { "an address without a name", "google", { "bob@x.org" }, {}, "<BOB@X.ORG>",
            { "bob@x.org | read your message", "bob@x.org | clicked https://a.invalid/p",
                "bob@x.org | downloaded plan.pdf" } },
        { "someone, to one address", "google", { "Cy <Cy@X.org>" }, {}, "Someone",
            { "cy@x.org | read your message", "cy@x.org | clicked https://a.invalid/p",
                "cy@x.org | downloaded plan.pdf" } },
        { "someone, to one Cc alone", "google", {}, { "cy@x.org" }, "someone",
            { "someone | read your message", "someone | clicked https://a.invalid/p",
                "someone | downloaded plan.pdf" } },
        { "someone, to two", "google", { "cy@x.org", "di@x.org" }, {}, "someone",
            { "someone | read your message", "someone | clicked https://a.invalid/p",
                "someone | downloaded plan.pdf" } },
        { "Office 365 to one", "office", { "ann@x.org" }, {}, "ann@x.org",
            { "ann@x.org | read your message", "ann@x.org | clicked https://a.invalid/p",
                "ann@x.org | downloaded plan.pdf" } },
        { "Office 365 to two", "office", { "ann@x.org" }, { "bo@x.org" }, "someone",
            { "Your message | was read", "https://a.invalid/p | was clicked", "plan.pdf | was downloaded" } },
    };
    // A person the user knows by name.
    Contact lee = Contact::withEmail(QStringLiteral("lee@x.org"));
    lee.fullName = QStringLiteral("Ann Lee");
    lee.type = ContactType::personal;
    // Saved before any row is configured, so the lookup finds the full name already there.
    ASSERT_TRUE(Cache::sharedInstance().save(lee));
    // Gives the cases the threads t1 to t8. With a shared id, the track stored by one case would
    // show at once in the next.
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("t%1").arg(++made);
        // The three actions run from newest to oldest, 11:50, 11:40 and 11:30, which is also the
        // order of the expected rows.
        QJsonObject actions { { c.reader,
            QJsonArray { QJsonObject { { "date", "2026-12-01T11:50:00.000Z" } },
                QJsonObject {
                    { "date", "2026-12-01T11:40:00.000Z" }, { "type", "link" }, { "url", "https://a.invalid/p" } },
                QJsonObject { { "date", "2026-12-01T11:30:00.000Z" }, { "type", "attachment" },
                    { "filename", "plan.pdf" } } } } };
        service.expect("GET", "/service/v2/tracks/" + id + "/m1").reply(200, trackJson(actions, id));

        TracksViewController *controller = open(sentThread(c.account, c.to, c.cc, 3, id));
        // Three rows mean the service's answer has come in. Their texts may still change, because
        // the names depend on lookups that finish later, hence the second wait.
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return controller->tableView()->numberOfRows() == 3;
        }));
        // Events are processed on each try, since a lookup's result reaches the row through the
        // event loop. On a timeout the message shows the texts as they stood.
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return rowTexts(controller) == c.rows;
        })) << rowTexts(controller).join("\n").toStdString();
        // Checked inside the loop so that a request that was not made fails under its own case's
        // name.
        ASSERT_TRUE(service.verify());
    }
}

// Holds the service's answer back to see the stored track alone, then lets it through, and finally
// opens a second pop-over whose fetch fails.
TEST_F(TracksPopoverTest, TheStoredTrackShowsAtOnceAndTheServicesReplacesItUnlessTheFetchFails)
{
    Track stored;
    stored.threadId = "t1";
    stored.messageId = "m1";
    stored.actions = { { "ann@x.org", { actionAt(30) } } };
    cache.save(stored);
    // The link is the newer action but comes second here, so the order seen later must come from
    // sorting by date.
    const QJsonObject fetched = trackJson(QJsonObject { { "ann@x.org",
        QJsonArray { QJsonObject { { "date", "2026-12-01T11:30:00.000Z" } },
            QJsonObject {
                { "date", "2026-12-01T11:40:00.000Z" }, { "type", "link" }, { "url", "https://a.invalid" } } } } });
    // Atomic because the handler may run on a thread other than the test's.
    std::atomic<int> calls = 0;
    // Both requests share this handler: the first gets the two actions, the second a 500. The
    // answers wait for release(), which keeps the first check from racing the service.
    ServiceExpectation answer = service.expect("GET", "/service/v2/tracks/t1/m1")
                                    .times(2)
                                    .handle([&](const HttpRequest &) {
                                        return ++calls == 1 ? HttpReply::json(200, fetched)
                                                            : HttpReply::json(500, QJsonObject { { "error", "down" } });
                                    })
                                    .held();

    TracksViewController *controller = open(sentThread("google", { "ann@x.org" }, {}, 1));

    // At once, before the service answers.
    EXPECT_EQ(controller->trackActions().size(), 1u);
    answer.release();
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return controller->trackActions().size() == 2;
    }));
    // The newest action leads: the link of 11:40 stands before the read of 11:30, although the
    // answer listed them the other way round.
    EXPECT_EQ(controller->trackActions().front().second.type, TrackType::Link);

    // A failing fetch keeps what the stored track gave.
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("v2/tracks"));
    // The new pop-over shows two actions at once, because the first fetch was written to the store
    // in place of the single stored one.
    TracksViewController *again = open(sentThread("google", { "ann@x.org" }, {}, 1));
    EXPECT_EQ(again->trackActions().size(), 2u);
    ASSERT_TRUE(service.waitForRequests(2));
    // The answer reaches the client after the service saw the request: the
    // fetch has failed once its failure is logged.
    ASSERT_TRUE(waitFor([&] { return failed.matched() > 0; }));
    // Work that the failure queued is run before the last check; otherwise a late change to the
    // rows would go unseen.
    ASSERT_TRUE(drain(Queue::MailSearch));
    QCoreApplication::processEvents();
    EXPECT_EQ(again->trackActions().size(), 2u);
}

// Two addresses keep "someone" anonymous, so the rows cover a reader with an address and one
// without. Both must have a contact before selection is tried.
TEST_F(TracksPopoverTest, ARowShowsItsReaderOnceItsContactIsFound)
{
    service.allow("GET", "/service/v2/tracks/t1/m1")
        .reply(200,
            trackJson(
                QJsonObject { { "ann@x.org", QJsonArray { QJsonObject { { "date", "2026-12-01T11:30:00.000Z" } } } },
                    { "someone", QJsonArray { QJsonObject { { "date", "2026-12-01T11:20:00.000Z" } } } } }));
    TracksViewController *controller = open(sentThread("google", { "ann@x.org", "bo@x.org" }, {}, 2));
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return controller->tableView()->numberOfRows() == 2;
    }));
    // Lays the table out so that it makes its cells; the loop below reads a contact from each.
    controller->tableView()->layoutSubtreeIfNeeded();
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        for (int row = 0; row < 2; ++row) {
            auto *cell = dynamic_cast<TrackTableCellView *>(controller->tableView()->viewAt(0, row));
            if (!cell || !cell->contact())
                return false;
        }
        return true;
    }));

    // There are two rows, so index 2 is just past the end: it is refused, and the counts below
    // show that it selects and records nothing.
    EXPECT_FALSE(controller->shouldSelectRow(2));
    EXPECT_TRUE(controller->shouldSelectRow(0));
    EXPECT_TRUE(controller->shouldSelectRow(1));
    // The rows stand newest first, ann at 11:30 before someone at 11:20, and both selections are
    // sent with force set.
    EXPECT_EQ(selections, (std::vector<std::pair<QString, bool>> { { "ann@x.org", true }, { "someone", true } }));
    EXPECT_EQ(analytics->recorded().count("Track Recipient Selected"), 2);
}

// Configures one row twice in a row, so the first lookup returns when the row already stands for
// something else; its late result must be dropped.
TEST_F(TracksPopoverTest, AReusedRowKeepsItsLaterConfigurationOverAnEarlierLookup)
{
    // A row on its own, with no table or pop-over, so nothing but the test configures it.
    TrackTableCellView row(stores->contactStore());
    row.configure(QStringLiteral("Ann Lee <ann@x.org>"), actionAt(3));
    // Before the lookup returns, the row is reused for an anonymous action.
    row.configure(actionAt(2, TrackType::Link, "https://a.invalid"));
    // The lookup stores the computed contact, then hands its result over.
    const Query computed { .entity = Contact::entityName(),
        .parameters = QueryParameters { { "email", "ann@x.org" }, { "type", rawValue(ContactType::computed) } } };
    ASSERT_TRUE(waitFor([&] { return Cache::sharedInstance().count(computed) == 1; }));
    // Fifty-one rounds of the event loop give that result ample chance to arrive. Without them the
    // checks below could pass before it came.
    int turns = 0;
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return ++turns > 50;
    }));
    EXPECT_EQ(row.recipientLabel()->fullText(), "https://a.invalid");
    EXPECT_EQ(row.itemLabel()->fullText(), "was clicked");
    EXPECT_FALSE(row.contact());

    struct Case {
        std::optional<TrackType> type;
        std::optional<QString> url;
        std::optional<QString> filename;
        const char *recipient;
        const char *item;
    };
    // A link without a url leaves the recipient empty but still reads "was clicked". The url and
    // the file name must come back character for character, so "<b>a</b>.pdf" is not taken as
    // markup.
    const Case anonymous[] = {
        { std::nullopt, {}, {}, "Your message", "was read" },
        { TrackType::Link, {}, {}, "", "was clicked" },
        { TrackType::Link, "javascript:alert(1)", {}, "javascript:alert(1)", "was clicked" },
        { TrackType::Attachment, {}, "<b>a</b>.pdf", "<b>a</b>.pdf", "was downloaded" },
    };
    for (const Case &c : anonymous) {
        SCOPED_TRACE(c.item);
        // Ages are told against the wall clock.
        TrackAction action;
        // Seventy seconds is past one minute and leaves fifty before the second, so a slow run
        // still reads "A minute ago".
        action.date = QDateTime::currentDateTimeUtc().addSecs(-70);
        action.type = c.type;
        action.url = c.url;
        action.filename = c.filename;
        row.configure(action);
        EXPECT_EQ(row.recipientLabel()->fullText(), c.recipient);
        EXPECT_EQ(row.itemLabel()->fullText(), c.item);
        EXPECT_EQ(row.timestampLabel()->text(), "A minute ago");
    }
}

} // namespace orvanta::test
