/*
 * Checks the dock badge and the desktop notifications against a private session bus, where a
 * recording server and a launcher listener note what the program sends. Stored threads and the
 * dock count setting go in at one end; the tile's label and the launcher's last update come out at
 * the other. Realtime events pass through Notifications and the centre to the server, and clicks
 * travel back through didActivate. Bus answers arrive later, so tests wait for them with
 * waitFor(), while the badge's quiet period runs on virtual time. Tests without the fixture cover
 * the pure functions and a missing bus.
 */
#include "DemoServiceFixture.h"

#include "kit/DockTile.h"
#include "kit/UserNotificationCenter.h"
#include "shell/Notifications.h"
#include "state/LSBFooterItem.h"
#include "state/StateStore.h"

#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "History/HistorySync.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Device.h"
#include "User/Preferences.h"

#include "support/LogCapture.h"
#include "support/widgets/NotificationServer.h"

#include <QJsonArray>

#include <memory>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// A stored thread of the box; unread when its one message is.
Thread notificationsThread(const QString &id, const char *box, bool read, const char *status = "resolved")
{
    // The id is also the key under which the thread is stored, so saving another thread with the
    // same id replaces the first. The message id is derived from it.
    return Thread(QJsonObject { { "id", id }, { "account", "google" }, { "box", box }, { "status", status },
        { "internal", "2026-11-30T10:00:00.000Z" }, { "sort", "2026-11-30T10:00:00.000Z" },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "read", read } } } } });
}

// Threads are numbered from 0 after the prefix, so a second call with the same prefix and count
// overwrites the first. A test uses this to turn three unread threads into read ones.
void storeNotificationsThreads(const QString &prefix, int count, const char *box, bool read)
{
    std::vector<Thread> threads;
    for (int i = 0; i < count; ++i)
        threads.push_back(notificationsThread(prefix + QString::number(i), box, read));
    // A failed ASSERT returns from this helper only, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(threads));
}

void setDockCount(DockCount count)
{
    // Needs a signed-in user, since currentUser() is used without a check. The badge is not
    // recounted here; tests call updateBadge() afterwards.
    UserStore::sharedInstance().currentUser()->preferences()->update(
        [count](Preferences::Settings &settings) { settings.dockCount = count; });
}

void emitThreadStoreAction()
{
    // Names no thread: the badge is counted again from what is stored, so an action only has to
    // say that something may have changed.
    ThreadStore::instance().emit(
        LazyStoreAction<Thread, ThreadStoreAction>::completed(ThreadStoreAction::syncFinished));
}

class NotificationsTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        DemoServiceTest::SetUp();
        // Offers actions but no markup in bodies, so texts are expected as plain text unless a
        // test puts up another server.
        server = std::make_unique<RecordingNotificationServer>(bus, QStringList { QStringLiteral("actions") });
        ASSERT_TRUE(server->isRegistered());
        ASSERT_TRUE(launcher.isListening());
        // The program's side has a connection of its own, so its calls and the server's signals
        // really cross the bus.
        connection = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("program")));
        tile = std::make_unique<DockTile>(*connection);
        center = std::make_unique<UserNotificationCenter>(*connection);
        ASSERT_TRUE(center->isWatching());
        center->didActivate = [this](const QVariantMap &userInfo) { activated.push_back(userInfo); };
        ASSERT_TRUE(signInAndLoad());
        // Made last, since it works on the tile and the centre and the tests expect a signed-in
        // user. It comes after the handler above, so no click can go unrecorded.
        notifications = std::make_unique<Notifications>(*tile, *center);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(), as each object uses those made before it.
        notifications.reset();
        center.reset();
        tile.reset();
        connection.reset();
        // Qt keeps named connections for the whole process and closes one only when no
        // QDBusConnection refers to it any more. The objects holding it therefore go first, and
        // the next test can open the name afresh.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        DemoServiceTest::TearDown();
    }
    // The device record of this computer, so its notification settings apply.
    void registerThisDevice()
    {
        UserStore::sharedInstance().updateCurrentDevice();
        ASSERT_TRUE(waitFor([] {
            // Asked again on every poll, because the record is filled in by an answer of the
            // service and may not be there at first.
            const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
            if (!user)
                return false;
            for (const auto &device : user->devices()) {
                if (device->deviceId == CoreManager::sharedConfiguration()->deviceId())
                    return true;
            }
            return false;
        }));
    }
    // Changed in the record held, as the preferences pane's setters do
    // before they send it.
    void setThisDevicesNotifications(TrackingNotifications tracking, MailNotifications mail)
    {
        for (const auto &device : UserStore::sharedInstance().currentUser()->devices()) {
            if (device->deviceId == CoreManager::sharedConfiguration()->deviceId()) {
                device->notifications.tracking = tracking;
                device->notifications.mail = mail;
            }
        }
        // Reads the values back through Preferences, the way the program does. It also catches a
        // device that was never registered, for which the loop above changes nothing.
        ASSERT_EQ(Preferences::sharedPreferences()->trackingNotifications(), tracking);
        ASSERT_EQ(Preferences::sharedPreferences()->mailNotifications(), mail);
    }
    // A thread the service holds, so the thread store's read of it succeeds.
    QString demoThreadId() const
    {
        // The service's state is shared with the code that answers requests, so it is read under
        // its lock. The result is empty if no user has a thread.
        std::lock_guard lock(state->mutex);
        for (const auto &[id, user] : state->users) {
            if (!user.threads.empty())
                return user.threads.begin()->first;
        }
        return {};
    }
    int historyRequests() const
    {
        int count = 0;
        // The comparison counts as 1 or 0, and only requests for exactly this path are counted.
        for (const HttpRequest &request : service.requests())
            count += request.path == QLatin1String("/service/v3/history");
        return count;
    }
    // Emits the event on the realtime bus and waits for the history pass it
    // asks for; returns whether one was asked for.
    bool emitNotification(const QJsonObject &json)
    {
        // Taken before the event, so an earlier pass cannot satisfy the wait. Waiting for the sync
        // to finish as well lets the next event start a pass of its own. The notification itself
        // is not waited for; tests look for it on the server.
        const int before = historyRequests();
        RealTime::sharedInstance().emit(RealTimeEvent::notification(RealTimeNotification(json)));
        return waitFor([&] { return historyRequests() > before && !HistorySync::sharedInstance().isSyncing(); });
    }
    // Lets the answers of the server reach the centre.
    void drain()
    {
        // Until the server has answered, the centre does not know the id of an entry and could not
        // match a click to it.
        ASSERT_TRUE(waitFor([&] { return center->pendingCount() == 0; }));
        QCoreApplication::processEvents();
    }

    // Declared first because the launcher listener is built on it. The members after it are
    // destroyed before it, so the bus outlives all that talk over it.
    PrivateSessionBus bus;
    LauncherListener launcher { bus };
    std::unique_ptr<RecordingNotificationServer> server;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<DockTile> tile;
    std::unique_ptr<UserNotificationCenter> center;
    std::unique_ptr<Notifications> notifications;
    std::vector<QVariantMap> activated;
};

TEST_F(NotificationsTest, TheBadgeFollowsTheDockCountSettingAndTheLauncherHearsIt)
{
    // Nothing in the inbox: nothing shown and, as nothing changed, nothing sent.
    setDockCount(DockCount::all);
    notifications->updateBadge();
    EXPECT_EQ(tile->badgeLabel(), QString());
    EXPECT_FALSE(tile->showsApplicationBadge());

    // 1234 inbox threads, 3 of them unread; archived and "meta" threads never count.
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("read-"), 1231, "inbox", true));
    // The inbox then holds 1231 + 3 = 1234 threads, the number expected for "all", with these 3
    // for "unread". The 5 archived ones and the "meta" one are unread too, so counting them by
    // mistake would show in both.
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("unread-"), 3, "inbox", false));
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("archived-"), 5, "archive", false));
    ASSERT_TRUE(Cache::sharedInstance().save(notificationsThread(QStringLiteral("meta-1"), "inbox", false, "meta")));

    // The first three fields are what the tile holds and the last three what the launcher is told.
    struct BadgeRow {
        DockCount setting;
        QString label;
        bool shown;
        qint64 count;
        bool countVisible;
        bool urgent;
    };
    // The mark is no number, so the launcher gets it as "urgent" with its count hidden. With
    // "none" everything is switched off, which also clears what the rows before had set.
    const BadgeRow rows[] = {
        { DockCount::all, QStringLiteral("1234"), true, 1234, true, false },
        { DockCount::unread, QStringLiteral("3"), true, 3, true, false },
        { DockCount::bool_, QStringLiteral("\u2022"), true, 0, false, true },
        { DockCount::none, QString(), false, 0, false, false },
    };
    for (const BadgeRow &row : rows) {
        SCOPED_TRACE(rawValue(row.setting).toStdString());
        setDockCount(row.setting);
        notifications->updateBadge();
        EXPECT_EQ(tile->badgeLabel(), row.label);
        EXPECT_EQ(tile->showsApplicationBadge(), row.shown);
        // The launcher's last word matches what the tile holds.
        ASSERT_TRUE(waitFor([&] {
            // Only the last update is compared: how many signals a change of badge takes is left
            // open, and earlier ones may still be arriving.
            return !launcher.updates.empty()
                && launcher.updates.back().properties == DockTile::launcherProperties(row.label, row.shown);
        }));
        const LauncherListener::Update &last = launcher.updates.back();
        EXPECT_EQ(last.uri, QStringLiteral("application://orvanta.desktop"));
        EXPECT_EQ(last.properties.value("count").toLongLong(), row.count);
        EXPECT_EQ(last.properties.value("count-visible").toBool(), row.countVisible);
        EXPECT_EQ(last.properties.value("urgent").toBool(), row.urgent);
    }
}

TEST(NotificationsBadge, LabelsAndSignalValuesHoldForHugeCountsAndOddLabels)
{
    struct BadgeForRow {
        DockCount setting;
        qint64 count;
        QString label;
        bool shown;
    };
    // 2^40 = 1099511627776 does not fit in 32 bits, so a narrowing anywhere on the way from count
    // to label to launcher value would show.
    const qint64 huge = qint64(1) << 40;
    for (const BadgeForRow &row : {
             BadgeForRow { DockCount::all, huge, QStringLiteral("1099511627776"), true },
             BadgeForRow { DockCount::unread, 0, QString(), false },
             BadgeForRow { DockCount::bool_, huge, QStringLiteral("\u2022"), true },
             BadgeForRow { DockCount::none, huge, QString(), false },
         }) {
        // Needs neither bus nor user: the badge follows from the setting and the count alone. A
        // count of zero gives an empty label and hides the badge, just as "none" does for a huge
        // count.
        const Notifications::Badge badge = Notifications::badgeFor(row.setting, row.count);
        EXPECT_EQ(badge.label, row.label);
        EXPECT_EQ(badge.shown, row.shown);
    }
    EXPECT_EQ(DockTile::launcherProperties(QStringLiteral("1099511627776"), true).value("count").toLongLong(), huge);
    // Only plain digits are a count: a sign or blanks make a mark.
    for (const QString &label : { QStringLiteral("-3"), QStringLiteral(" 3"), QStringLiteral("3+") }) {
        const QVariantMap properties = DockTile::launcherProperties(label, true);
        EXPECT_FALSE(properties.value("count-visible").toBool()) << label.toStdString();
        EXPECT_TRUE(properties.value("urgent").toBool()) << label.toStdString();
    }
}

TEST_F(NotificationsTest, ThreadStoreActionsRecountOnceAQuietPeriodHasPassed)
{
    // bool with three unread: the mark; once read, an action clears it 0.2 s later.
    setDockCount(DockCount::bool_);
    // The same three ids are saved again as read below, so the number of threads stays at 3 while
    // the unread count falls to 0.
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("unread-"), 3, "inbox", false));
    notifications->updateBadge();
    EXPECT_EQ(tile->badgeLabel(), QStringLiteral("\u2022"));
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("unread-"), 3, "inbox", true));
    emitThreadStoreAction();
    // 100 ms is inside the 0.2 s quiet period and the old mark must still stand; 150 ms more makes
    // 250 ms, which is past it.
    run(100ms);
    EXPECT_EQ(tile->badgeLabel(), QStringLiteral("\u2022"));
    run(150ms);
    EXPECT_EQ(tile->badgeLabel(), QString());
    EXPECT_FALSE(tile->showsApplicationBadge());

    // Ten actions 50 ms apart, each after one more thread: a single recount,
    // 0.2 s after the last, straight to ten.
    setDockCount(DockCount::all);
    notifications->updateBadge();
    // The three threads, now read, still count under "all", so the burst starts from 3.
    ASSERT_EQ(tile->badgeLabel(), QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return launcher.updates.size() >= 1; }));
    QStringList labels;
    // The actions come at 0, 50 and so on to 450 ms, and each has to restart the quiet period. A
    // period counted from the first action would end at 200 ms, and a later label would then no
    // longer be 3.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Cache::sharedInstance().save(notificationsThread(QStringLiteral("new-%1").arg(i), "inbox", false)));
        emitThreadStoreAction();
        run(50ms);
        labels << tile->badgeLabel();
    }
    EXPECT_EQ(labels, QStringList(10, QStringLiteral("3")));
    // The loop ended 50 ms after the last action. This makes 150 ms, still too early, and the next
    // 100 ms make 250, when the count goes straight to 3 + 10 = 13.
    run(100ms);
    EXPECT_EQ(tile->badgeLabel(), QStringLiteral("3"));
    run(100ms);
    EXPECT_EQ(tile->badgeLabel(), QStringLiteral("13"));
}

TEST_F(NotificationsTest, SignedOutTheBadgeStaysAsItWas)
{
    setDockCount(DockCount::all);
    ASSERT_NO_FATAL_FAILURE(storeNotificationsThreads(QStringLiteral("inbox-"), 2, "inbox", true));
    notifications->updateBadge();
    ASSERT_EQ(tile->badgeLabel(), QStringLiteral("2"));
    // With no current user there is no setting to read, so the update must leave the badge alone
    // and not clear it.
    UserStore::sharedInstance().clear();
    notifications->updateBadge();
    EXPECT_EQ(tile->badgeLabel(), QStringLiteral("2"));
    EXPECT_TRUE(tile->showsApplicationBadge());
}

TEST_F(NotificationsTest, EventsAreDeliveredByTypeAndThisDevicesSettings)
{
    // Without a record for this device there would be no settings for the rows to change.
    ASSERT_NO_FATAL_FAILURE(registerThisDevice());
    using Tracking = TrackingNotifications;
    using Mail = MailNotifications;
    // An empty first leaves the field out of the event, which is not the same input as sending
    // false, though under Tracking::First both are held back.
    struct RouteRow {
        const char *type;
        std::optional<bool> first;
        bool withThread;
        Tracking tracking;
        Mail mail;
        bool delivered;
    };
    // With a thread named, "track" events follow only the tracking setting and "mail" events only
    // the mail setting. Several rows set the other one the opposite way, so a mix-up of the two
    // would fail.
    const RouteRow rows[] = {
        { "track", std::nullopt, false, Tracking::None, Mail::None, true }, // no thread: no setting applies
        { "track", std::nullopt, true, Tracking::All, Mail::None, true },
        { "track", true, true, Tracking::First, Mail::None, true },
        { "track", false, true, Tracking::First, Mail::New, false },
        { "track", std::nullopt, true, Tracking::First, Mail::New, false },
        { "track", true, true, Tracking::None, Mail::New, false },
        { "mail", std::nullopt, true, Tracking::None, Mail::New, true },
        { "mail", std::nullopt, true, Tracking::All, Mail::None, false },
        { "Mail", std::nullopt, true, Tracking::All, Mail::New, false }, // letter case counts
        { "TRACK", true, true, Tracking::All, Mail::New, false },
        { "reply", std::nullopt, true, Tracking::All, Mail::New, false },
    };
    int row = 0;
    for (const RouteRow &route : rows) {
        SCOPED_TRACE(row);
        ASSERT_NO_FATAL_FAILURE(setThisDevicesNotifications(route.tracking, route.mail));
        // The row number makes each title and body unique, so the entry checked below cannot be
        // one left by an earlier row.
        QJsonObject event { { "type", route.type }, { "title", QStringLiteral("Title %1").arg(row) },
            { "body", QStringLiteral("Body %1").arg(row) } };
        if (route.first)
            event.insert("first", *route.first);
        const QString thread = demoThreadId();
        if (route.withThread)
            event.insert("thread", thread);
        const std::size_t before = server->notified.size();
        // The history sync starts for every event, delivered or not.
        ASSERT_TRUE(emitNotification(event));
        ASSERT_NO_FATAL_FAILURE(drain());
        // For a row held back the count has to be unchanged after the history pass and the drain,
        // both of which give a wrong delivery time to turn up.
        ASSERT_TRUE(waitFor([&] { return server->notified.size() == before + (route.delivered ? 1 : 0); }));
        if (route.delivered) {
            const RecordingNotificationServer::Notified &shown = server->notified.back();
            EXPECT_EQ(shown.summary, QStringLiteral("Title %1").arg(row));
            EXPECT_EQ(shown.body, QStringLiteral("Body %1").arg(row));
            // The click reports what the event named.
            const std::size_t clicks = activated.size();
            server->invokeAction(shown.id);
            ASSERT_TRUE(waitFor([&] { return activated.size() == clicks + 1; }));
            // An event without a thread must give an empty map, not a "thread" key with an empty
            // value.
            const QVariantMap expected
                = route.withThread ? QVariantMap { { QStringLiteral("thread"), thread } } : QVariantMap();
            EXPECT_EQ(activated.back(), expected);
        }
        ++row;
    }
}

TEST_F(NotificationsTest, EachEventIsASeparateSilentEntryWhoseClickIsReported)
{
    const QString thread = demoThreadId();
    const QJsonObject event { { "type", "mail" }, { "title", "Kira" }, { "body", "Lunch?" }, { "thread", thread } };
    // The same event is sent twice on purpose: equal contents may neither be merged nor replace
    // the entry already shown.
    ASSERT_TRUE(emitNotification(event));
    ASSERT_TRUE(emitNotification(event));
    ASSERT_TRUE(waitFor([&] { return server->notified.size() == 2; }));
    EXPECT_NE(server->notified[0].id, server->notified[1].id);
    for (const RecordingNotificationServer::Notified &shown : server->notified) {
        EXPECT_EQ(shown.appName, QStringLiteral("Orvanta"));
        // Actions are listed as pairs of key and label. "default" is the key a notification server
        // reports when the entry itself is clicked, so it needs no label of its own.
        EXPECT_EQ(shown.actions, (QStringList { QStringLiteral("default"), QString() }));
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), QStringLiteral("orvanta"));
        EXPECT_TRUE(shown.hints.value("suppress-sound").toBool());
    }
    // The capabilities are asked once.
    EXPECT_EQ(server->capabilityQueries, 1);

    // Clicks on ids not ours, or other actions, do nothing.
    ASSERT_NO_FATAL_FAILURE(drain());
    // The two signals that must do nothing go before the real click, so they have had their turn
    // by the time that one is seen. A single activation then means both were ignored.
    server->invokeAction(99);
    server->invokeAction(server->notified[0].id, QStringLiteral("dismiss"));
    server->invokeAction(server->notified[1].id);
    ASSERT_TRUE(waitFor([&] { return !activated.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].value("thread").toString(), thread);

    // Closing them all closes every kept id; a later click on one is not ours.
    center->removeAllDeliveredNotifications();
    // The ids are closed in the order of delivery. They are also forgotten, which is why the click
    // that follows on the first one adds no activation.
    ASSERT_TRUE(waitFor([&] { return server->closed.size() == 2; }));
    EXPECT_EQ(server->closed, (std::vector<uint> { server->notified[0].id, server->notified[1].id }));
    server->invokeAction(server->notified[0].id);
    QCoreApplication::processEvents();
    EXPECT_EQ(activated.size(), 1u);
}

// What the server gets of hostile texts, with and without markup in bodies.
TEST_F(NotificationsTest, HostileTextsArriveAsTextCutAndWhole)
{
    const QString markup = QStringLiteral("<b>bold</b> & <a href=\"https://x.invalid\">link</a>");
    // Mixes control characters with a bidirectional override. Shown text replaces each control
    // with its visible symbol, such as U+2407 for the bell, and writes the override out as
    // <U+202E>, so neither can act on the display.
    QString controls = QStringLiteral("bell");
    controls += QChar(0x07) + QStringLiteral(" tab") + QChar(0x09) + QStringLiteral(" esc") + QChar(0x1B)
        + QStringLiteral(" del") + QChar(0x7F) + QStringLiteral(" ") + QChar(0x202E) + QStringLiteral("evil")
        + QChar(0x202C);
    // 102,400 characters, well over both limits: the summary is cut to 200 and the body to 1000,
    // each followed by an ellipsis.
    const QString longText(100 * 1024, QLatin1Char('x'));
    struct HostileRow {
        QJsonObject event;
        QString summary;
        QString body;
    };
    // A line break is kept in a body, as "one\ntwo" shows, and the markup row arrives unchanged
    // because this server reads none.
    const std::vector<HostileRow> rows = {
        { QJsonObject { { "title", markup }, { "body", markup } }, markup, markup },
        { QJsonObject { { "title", controls }, { "body", QStringLiteral("one\ntwo") } },
            QStringLiteral("bell\u2407 tab\u2409 esc\u241B del\u2421 <U+202E>evil<U+202C>"),
            QStringLiteral("one\ntwo") },
        // A sender's name overridden to read "service@bank.test" shows its
        // override, and the text after it keeps its order.
        { QJsonObject { { "title", QStringLiteral("\u202Etset.knab@ecivres") }, { "body", "Dana Demo" } },
            QStringLiteral("<U+202E>tset.knab@ecivres"), QStringLiteral("Dana Demo") },
        { QJsonObject { { "title", longText }, { "body", longText } }, QString(200, u'x') + u'\u2026',
            QString(1000, u'x') + u'\u2026' },
        // Missing and mistyped fields take their defaults.
        { QJsonObject { { "title", 3 } }, QString(), QString() },
    };
    // One event at a time, each waiting for its history pass, so the server's list can be compared
    // with the rows by index.
    for (const HostileRow &row : rows)
        ASSERT_TRUE(emitNotification(row.event));
    ASSERT_TRUE(waitFor([&] { return server->notified.size() == rows.size(); }));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(server->notified[i].summary, rows[i].summary);
        EXPECT_EQ(server->notified[i].body, rows[i].body);
    }

    // A server that reads markup in bodies gets the same text escaped.
    server.reset();
    // The first server is gone by now, so this one can register in its place.
    RecordingNotificationServer markupServer(bus, { QStringLiteral("actions"), QStringLiteral("body-markup") });
    ASSERT_TRUE(markupServer.isRegistered());
    // A centre asks for the server's capabilities once, so the fixture's centre would go on
    // treating bodies as plain text. A new one has to ask this server.
    UserNotificationCenter fresh(*connection);
    fresh.deliver(UserNotification { markup, markup, std::nullopt });
    ASSERT_TRUE(waitFor([&] { return markupServer.notified.size() == 1; }));
    // Only the body is escaped, since the capability speaks of markup in bodies; an escaped
    // summary would show its entities to the reader.
    EXPECT_EQ(markupServer.notified[0].summary, markup);
    EXPECT_EQ(markupServer.notified[0].body, markup.toHtmlEscaped());
}

TEST(NotificationsText, CutsNeverSplitASurrogatePair)
{
    // Four UTF-16 units: a, b and the two halves of one emoji. A limit of 3 falls between the
    // halves, so the cut moves back to "ab"; a limit of 4 holds the whole text and no ellipsis is
    // added.
    const QString hands = QStringLiteral("ab\U0001F44B");
    EXPECT_EQ(UserNotificationCenter::shownText(hands, 3, false), QStringLiteral("ab\u2026"));
    EXPECT_EQ(UserNotificationCenter::shownText(hands, 4, false), hands);
    EXPECT_EQ(UserNotificationCenter::shownText(QStringLiteral("a\nb"), 10, false), QStringLiteral("a\u240Ab"));
}

TEST(NotificationsWithoutBus, NothingIsDeliveredAndThatIsLoggedOnce)
{
    // Qt opens the session bus connection at its first use in a process and keeps it, so the
    // address has to be set before anything asks for the bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const QDBusConnection none = QDBusConnection::sessionBus();
    ASSERT_FALSE(none.isConnected());
    // Starts before the centre and the tile are made, so a line logged by a constructor is counted
    // too.
    LogCapture logs;
    UserNotificationCenter center(none);
    DockTile tile(none);
    // Two deliveries and two changes to the tile, so one line from each object shows that a repeat
    // is not logged again.
    center.deliver(UserNotification { QStringLiteral("a"), QStringLiteral("b"), std::nullopt });
    center.deliver(UserNotification { QStringLiteral("c"), QStringLiteral("d"), std::nullopt });
    tile.setBadgeLabel(QStringLiteral("4"));
    tile.setShowsApplicationBadge(true);
    int centreLines = 0;
    int tileLines = 0;
    for (const LogRecord &record : logs.records()) {
        centreLines += record.message.contains(QStringLiteral("Desktop notifications are not delivered"));
        tileLines += record.message.contains(QStringLiteral("launcher badge is not shown"));
    }
    EXPECT_EQ(centreLines, 1);
    EXPECT_EQ(tileLines, 1);
    // The tile keeps its label even with no launcher to tell.
    EXPECT_EQ(tile.badgeLabel(), QStringLiteral("4"));
    EXPECT_TRUE(center.deliveredIds().empty());
    EXPECT_FALSE(center.isWatching());
}

TEST_F(NotificationsTest, AServerThatIsGoneIsLoggedOnceAndDeliveriesResumeWhenItIsBack)
{
    server.reset();
    LogCapture logs;
    // The second goes out before the first one's failure is known, so two failures are under way
    // and must still give one line.
    center->deliver(UserNotification { QStringLiteral("a"), QStringLiteral("b"), std::nullopt });
    center->deliver(UserNotification { QStringLiteral("c"), QStringLiteral("d"), std::nullopt });
    ASSERT_TRUE(waitFor([&] { return logs.contains(QStringLiteral("Desktop notifications are not delivered")); }));
    ASSERT_NO_FATAL_FAILURE(drain());
    // Sent after the failure has been logged, so the centre has to remember that across
    // deliveries.
    center->deliver(UserNotification { QStringLiteral("e"), QStringLiteral("f"), std::nullopt });
    ASSERT_NO_FATAL_FAILURE(drain());
    int lines = 0;
    for (const LogRecord &record : logs.records())
        lines += record.message.contains(QStringLiteral("Desktop notifications are not delivered"));
    EXPECT_EQ(lines, 1);

    RecordingNotificationServer back(bus, { QStringLiteral("actions") });
    ASSERT_TRUE(back.isRegistered());
    // The same centre is used with no reset, so it has to find the new server by itself. Only "g"
    // arrives: the three deliveries that failed are not sent again.
    center->deliver(UserNotification { QStringLiteral("g"), QStringLiteral("h"), std::nullopt });
    ASSERT_TRUE(waitFor([&] { return back.notified.size() == 1; }));
    EXPECT_EQ(back.notified[0].summary, QStringLiteral("g"));
}

// The shell's side, over the program's own centre: a click opens a stored
// thread, the reopen closes the entries.
TEST_F(NotificationsTest, AClickOnAStoredThreadSelectsItAndTheReopenClosesTheEntries)
{
    // This centre belongs to the process and not to the fixture, so what the test sets on it has
    // to be undone at the end.
    UserNotificationCenter &shared = UserNotificationCenter::defaultUserNotificationCenter();
    shared.didActivate = [this](const QVariantMap &userInfo) { delegate.userNotificationCenterDidActivate(userInfo); };
    // Replaces the fixture's Notifications, which would deliver to the fixture's centre instead of
    // this one.
    notifications = std::make_unique<Notifications>(*tile, shared);
    const QString stored = demoThreadId();
    // Stored under the id of a thread the service holds, so both the lookup in the cache and the
    // thread store's read succeed.
    ASSERT_TRUE(Cache::sharedInstance().save(notificationsThread(stored, "inbox", false)));
    // The thread store reads each named thread; the service knows no "gone-1".
    ExpectLog unknown(QString(), QStringLiteral("v2/threads/gone-1"));
    std::vector<StateStoreAction> seen;
    // Only the two kinds a click can cause are kept, so other traffic on the state bus does not
    // disturb the counts below.
    Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (action.kind() == StateStoreAction::Kind::lsbFooterItemSelected
            || action.kind() == StateStoreAction::Kind::notificationSelected)
            seen.push_back(action);
    });
    ASSERT_TRUE(emitNotification(QJsonObject { { "type", "mail" }, { "thread", stored } }));
    ASSERT_TRUE(emitNotification(QJsonObject { { "type", "mail" }, { "thread", "gone-1" } }));
    // The server having an entry is not enough: the centre must also have its answer, or the click
    // below would be on an id it does not know yet.
    ASSERT_TRUE(waitFor([&] { return server->notified.size() == 2 && shared.pendingCount() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(shared.deliveredIds().size(), 2u);

    server->invokeAction(server->notified[0].id);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    // The order matters as well as the contents: the mail item is selected first, then the thread.
    ASSERT_TRUE(seen[0].payload<StateStoreAction::LsbFooterItemSelected>());
    EXPECT_EQ(seen[0].payload<StateStoreAction::LsbFooterItemSelected>()->item, LSBFooterItem::mail);
    ASSERT_TRUE(seen[1].payload<StateStoreAction::NotificationSelected>());
    EXPECT_EQ(seen[1].payload<StateStoreAction::NotificationSelected>()->thread.id, stored);
    // The click ran the reopen, which closed both entries.
    ASSERT_TRUE(waitFor([&] { return server->closed.size() == 2; }));
    EXPECT_TRUE(shared.deliveredIds().empty());

    // A thread no longer stored only brings the program forward.
    ASSERT_TRUE(emitNotification(QJsonObject { { "type", "mail" }, { "thread", "gone-1" } }));
    // The first two entries are closed but still in the server's record, so the new one is the
    // third, at index 2.
    ASSERT_TRUE(waitFor([&] { return server->notified.size() == 3 && shared.pendingCount() == 0; }));
    QCoreApplication::processEvents();
    server->invokeAction(server->notified[2].id);
    ASSERT_TRUE(waitFor([&] { return server->closed.size() == 3; }));
    // The thread store is still told which thread was clicked, although there is nothing stored to
    // select.
    EXPECT_EQ(ThreadStore::instance().priorityThreadId(), QStringLiteral("gone-1"));
    QCoreApplication::processEvents();
    // Still the two actions of the first click: a thread that is not stored selects neither the
    // mail item nor itself.
    EXPECT_EQ(seen.size(), 2u);
    // The service refuses both reads of "gone-1", maybe after all this.
    EXPECT_TRUE(waitFor([&] { return unknown.matched() >= 2; }));
    // The subscription writes to a local vector and the handler calls into this fixture, while the
    // state bus and the shared centre live on after both.
    watching.dispose();
    shared.didActivate = nullptr;
}

} // namespace
} // namespace orvanta::test
