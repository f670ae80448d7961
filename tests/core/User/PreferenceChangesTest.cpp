// Settings changed through the class-level setters: usage events and the
// whole record sent with PATCH "v1/me", the answer made current, the events
// of PreferenceStore, the device's notifications, and a refused change put
// back.
#include "support/SignedInStoreFixture.h"

#include "Base/Network/Session.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/Preferences.h"
#include "User/Session/PreferenceStore.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Calls the static setters of Preferences against a test double of the service and looks at what
// follows: the requests received, the events of PreferenceStore, and the current user in memory
// and in the key-value store. The fixture signs in with this user, and the usual answer to a PATCH
// is the same user with the preferences just sent. Sending is asynchronous, so the tests wait for
// a request or an event before they check its effects. A held reply keeps a change under way until
// release() is called.
const char *const userJson = R"({"id": "u1", "email": "u@example.com",
    "preferences": {"dockCount": "none", "showSocialList": false},
    "accounts": [{"id": "box1", "type": "google"}, {"id": "al1", "type": "alias", "account": "box1"}],
    "devices": [{"id": "d1", "deviceId": "device-1"}]})";

// Every event PreferenceStore emits while it lives.
class PreferenceEvents {
public:
    // Subscribes in the body, when the mutex and the list already exist, because the callback uses
    // both through this.
    PreferenceEvents()
    {
        m_subscription = PreferenceStore::sharedInstance().subscribe([this](const PreferenceStoreAction &action) {
            // The lock lets an event arrive on another thread while the test is polling actions().
            std::lock_guard lock(m_mutex);
            m_actions.push_back(action);
        });
    }
    // Ends the subscription while the members are still alive; they are destroyed only after this
    // body has run.
    ~PreferenceEvents() { m_subscription.dispose(); }
    // Returns a copy, since a reference would be read after the lock is gone.
    std::vector<PreferenceStoreAction> actions() const
    {
        std::lock_guard lock(m_mutex);
        return m_actions;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<PreferenceStoreAction> m_actions;
    Disposable m_subscription;
};

class PreferenceChanges : public SignedInStoreTest {
protected:
    // The base class goes first, as the steps here build on what it sets up. The member events is
    // constructed before SetUp runs, so it would also record anything the sign-in emitted; the
    // tests that expect an empty list rely on there being nothing.
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        // Signed in as the service gave it: current and stored.
        UserStore::sharedInstance().cache(std::make_shared<User>(jsonObject(userJson)));
        // Usage events go out beside the changes, so their route is open to every test and is not
        // counted as an expectation.
        service.allow("POST", trackPath).reply(200);
    }

    // The service takes the preferences and answers with the whole user.
    ServiceExpectation acceptChanges(int times = 1)
    {
        // The answer repeats the preferences of the request, so what becomes current is what was
        // sent. The expectation is returned so that a test can still hold the reply.
        return service.expect("PATCH", "/service/v1/me").times(times).handle([](const HttpRequest &request) {
            QJsonObject user = jsonObject(userJson);
            user.insert("preferences", request.json.toObject().value("preferences"));
            return HttpReply::json(200, user);
        });
    }

    // The preferences of the stored copy of the current user.
    QJsonObject storedPreferences() const
    {
        // With nothing stored the result is an empty object, so a comparison of one of its values
        // fails instead of crashing.
        const std::optional<QString> stored = KeyValueStore::sharedInstance().getKeychain("currentUser");
        return stored ? QJsonDocument::fromJson(stored->toUtf8()).object().value("preferences").toObject()
                      : QJsonObject();
    }

    // The bodies keep the order in which the requests arrived, which the checks by index depend
    // on.
    std::vector<QJsonObject> trackBodies() const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : requestsTo(trackPath))
            bodies.push_back(request.json.toObject());
        return bodies;
    }

    // Asks for the shared preferences at each call, because an answer from the service replaces
    // the current user.
    Preferences::Settings settings() const { return Preferences::sharedPreferences()->settings(); }

    // Lives as long as the fixture object, and gtest makes a new one for each test, so no events
    // carry over.
    PreferenceEvents events;
};

TEST_F(PreferenceChanges, EachSetterSendsTheWholeRecordWithItsUsageEvent)
{
    // The rows run in order on the same signed-in user, so their changes add up. The dock row must
    // stay first, since the loop expects its value in every body.
    const struct {
        const char *name;
        std::function<void()> set;
        // Two keys say the opposite of their setter: enableLinkPreviews(true) sends
        // disableLinkPreviews as false, and enableTrackingByDefault(false) sends
        // disableTrackByDefault as true.
        const char *key;
        // Choices travel as texts, for example readLater as "later", and numbers as they are. A
        // default share that is not set goes out as an empty text, not as null.
        QJsonValue sent;
        const char *event; // nullptr: none
        QJsonObject properties;
    } cases[] = {
        { "dock", [] { Preferences::setDockCount(DockCount::unread); }, "dockCount", "unread", "Set Dock Count",
            { { "type", "unread" } } },
        { "previews", [] { Preferences::enableLinkPreviews(true); }, "disableLinkPreviews", false, nullptr, {} },
        { "tracking", [] { Preferences::enableTrackingByDefault(false); }, "disableTrackByDefault", true,
            "Default Message Tracking", { { "state", "disabled" } } },
        { "tabs", [] { Preferences::setLeftSideBarCount(LeftSideBarCount::unread); }, "leftSidebarCount", "unread",
            "Set Tab Count", { { "type", "unread" } } },
        { "unsubscribe", [] { Preferences::unsubscribeBehavior(UnsubscribeBehavior::trash); }, "unsubscribeBehavior",
            "trash", "Set Unsubscribe Behavior", { { "type", "trash" } } },
        { "send and archive", [] { Preferences::enableSendAndArchive(true); }, "sendAndArchive", true,
            "Send and Archive Preference", { { "state", "enabled" } } },
        { "hotkeys", [] { Preferences::setHotkeys(HotkeyPreference::gmail); }, "hotkeys", "gmail", "Set Hotkeys",
            { { "type", "gmail" } } },
        { "default account", [] { Preferences::setDefaultAccount("al1"); }, "defaultAccount", "al1",
            "Set Default From Address", {} },
        { "mark read", [] { Preferences::setMarkReadOn(MarkReadOnPreference::archive); }, "markReadOn", "archive",
            nullptr, {} },
        { "swipe", [] { Preferences::setSwipeShortRight(ThreadAction::readLater); }, "swipeShortRight", "later",
            nullptr, {} },
        { "later", [] { Preferences::setLaterEvening(72000); }, "laterEvening", 72000, nullptr, {} },
        { "font", [] { Preferences::setComposeFontFamily("Georgia"); }, "composeFontFamily", "Georgia", nullptr, {} },
        { "follow-up", [] { Preferences::setFollowUp(86400); }, "followUp", 86400, nullptr, {} },
        { "share", [] { Preferences::setDefaultShareContacts(std::nullopt); }, "defaultShareContacts", "", nullptr,
            {} },
        { "crm", [] { Preferences::setCRMSync(true); }, "syncEmailsToCrm", true, nullptr, {} },
    };
    QStringList expectedEvents;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One PATCH is expected per row, so a setter that sent nothing would fail verify() in its
        // own row.
        acceptChanges();
        // Holding the old user keeps it alive, so the new one can't get the same address and make
        // the comparison of pointers below fail by chance.
        const std::shared_ptr<User> before = UserStore::sharedInstance().currentUser();
        const size_t seen = events.actions().size();
        c.set();
        // The event marks that the answer has been handled, so the current and the stored user can
        // be checked after it. An ASSERT is needed here, because back() on an empty list is
        // undefined.
        ASSERT_TRUE(waitFor([&] { return events.actions().size() == seen + 1; }));
        // The flag is false for all of these setters; a change of the Gmail filters gives true.
        EXPECT_EQ(events.actions().back(), PreferenceStoreAction::syncNeeded(false));
        EXPECT_TRUE(service.verify());

        const QJsonObject body = requestsTo("/service/v1/me").back().json.toObject();
        ASSERT_EQ(body.keys(), QStringList({ "preferences" }));
        const QJsonObject sent = body.value("preferences").toObject();
        // The user above names only two preferences, yet all 29 are sent: the defaults are written
        // out too.
        EXPECT_EQ(sent.size(), 29);
        EXPECT_EQ(sent.value(c.key), c.sent);
        EXPECT_EQ(sent.value("dockCount"), "unread") << "earlier changes travel along";
        // The answer is the current user now, and stored.
        EXPECT_NE(UserStore::sharedInstance().currentUser(), before);
        // The same value must be found in the current user and in the stored copy, since either
        // could be updated without the other.
        EXPECT_EQ(Preferences::sharedPreferences()->json().value(c.key), c.sent);
        EXPECT_EQ(storedPreferences().value(c.key), c.sent);
        if (c.event)
            expectedEvents << c.event;
    }

    // Usage events travel apart from the changes, so the last may still be on its way when the
    // loop ends. Seven of the fifteen rows have one.
    ASSERT_TRUE(waitFor([&] { return trackBodies().size() == size_t(expectedEvents.size()); }));
    EXPECT_EQ(trackedNames(), expectedEvents);
    EXPECT_EQ(trackBodies()[0].value("properties").toObject(), QJsonObject({ { "type", "unread" } }));
    // Index 1 is the tracking row, because the previews row before it has no usage event.
    EXPECT_EQ(trackBodies()[1].value("properties").toObject(), QJsonObject({ { "state", "disabled" } }));
    // The last event is the one for the default account. With no properties the key is left out,
    // not sent as an empty object.
    EXPECT_FALSE(trackBodies().back().contains("properties"));
}

TEST_F(PreferenceChanges, UnknownDefaultAccountChangesAndSendsNothing)
{
    // The user has the accounts "box1" and "al1" only, so this id matches none.
    Preferences::setDefaultAccount("nobody");
    // Without a user even "box1", a known id until now, must change nothing.
    Session::instance().setCurrentUser(nullptr);
    Preferences::setDefaultAccount("box1");
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(events.actions().empty());
}

TEST_F(PreferenceChanges, ALaterChangeSupersedesTheSendStillWaiting)
{
    // Both replies are held, so the first send is still unanswered when the second change is made.
    ServiceExpectation route = acceptChanges(2).held();
    Preferences::setDockCount(DockCount::unread);
    // Usage events reach the double too: wait for the send itself.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/service/v1/me").size() == 1; }));
    Preferences::setFollowUp(3600);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/service/v1/me").size() == 2; }));
    route.release();

    ASSERT_TRUE(waitFor([&] { return !events.actions().empty(); }));
    // The double counts the first request as abandoned: the client gave it up when the second
    // change came.
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    // Two changes give one event, because a send that was dropped announces nothing.
    EXPECT_EQ(events.actions(), std::vector<PreferenceStoreAction>({ PreferenceStoreAction::syncNeeded(false) }));
    const std::vector<HttpRequest> sends = requestsTo("/service/v1/me");
    EXPECT_EQ(sends[0].json.toObject().value("preferences").toObject().value("followUp"), 0);
    EXPECT_EQ(sends[1].json.toObject().value("preferences").toObject().value("followUp"), 3600);
    // The second body also holds the first change, so giving up the first send loses nothing:
    // dockCount is "unread" in both, and followUp goes from 0 to 3600.
    EXPECT_EQ(sends[1].json.toObject().value("preferences").toObject().value("dockCount"), "unread");
    EXPECT_EQ(storedPreferences().value("followUp"), 3600);
}

TEST_F(PreferenceChanges, DisplayModeIsAnnouncedBeforeTheAnswer)
{
    ServiceExpectation route = acceptChanges().held();
    Preferences::setDisplayMode(DisplayMode::Compact);
    // Checked without waiting: the setter itself emits this event, while the reply is still held.
    EXPECT_EQ(events.actions(),
        std::vector<PreferenceStoreAction>({ PreferenceStoreAction::displayMode(DisplayMode::Compact) }));
    ASSERT_TRUE(waitFor([&] { return requestsTo("/service/v1/me").size() == 1; }));
    route.release();
    // The second event comes from the answer, so it can't appear before the release above.
    ASSERT_TRUE(waitFor([&] { return events.actions().size() == 2; }));
    EXPECT_EQ(events.actions()[1], PreferenceStoreAction::syncNeeded(false));
    ASSERT_TRUE(waitFor([&] { return trackBodies().size() == 1; }));
    EXPECT_EQ(trackBodies()[0].value("name"), "Set Compact Mode");
    EXPECT_EQ(trackBodies()[0].value("properties").toObject(), QJsonObject({ { "type", "compact" } }));
}

TEST_F(PreferenceChanges, GmailFiltersAreSentOnlyWhenSubscribedAndAskForAFullSync)
{
    // Not subscribed: recorded and changed, and the waiting send is dropped,
    // but nothing goes out.
    ServiceExpectation waiting = acceptChanges().held();
    // Puts a send on its way, so that the call below has something to drop.
    Preferences::setFollowUp(60);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/service/v1/me").size() == 1; }));
    // The stream is kept but not subscribed to. The call alone already records the usage event,
    // changes the three lists and drops the waiting send.
    const Observable<Empty> filters = Preferences::enableGmailFilters(true);
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    waiting.release();
    EXPECT_TRUE(settings().showSocialList && settings().showPromotionsList && settings().showUpdatesList);
    // The one request is still that of setFollowUp; the filters have sent none.
    EXPECT_EQ(requestsTo("/service/v1/me").size(), 1u);

    acceptChanges();
    Outcome<Empty> outcome;
    // This time the stream is subscribed to, which is what makes the PATCH go out. It gives one
    // value and then completes.
    run(outcome, Preferences::enableGmailFilters(false));
    EXPECT_EQ(outcome.values().size(), 1u);
    EXPECT_TRUE(outcome.completed());
    // The only event is the one for the subscribed call, as the dropped send gave none. Its flag
    // is true, which asks for a full sync.
    EXPECT_EQ(events.actions(), std::vector<PreferenceStoreAction>({ PreferenceStoreAction::syncNeeded(true) }));
    const QJsonObject sent = requestsTo("/service/v1/me").back().json.toObject().value("preferences").toObject();
    for (const char *key : { "showSocialList", "showPromotionsList", "showUpdatesList" })
        EXPECT_EQ(sent.value(key), false) << key;
    // Two usage events for two calls: they don't depend on the subscription.
    ASSERT_TRUE(waitFor([&] { return trackBodies().size() == 2; }));
    EXPECT_EQ(trackedNames(), QStringList({ "Set Gmail Filters", "Set Gmail Filters" }));
    EXPECT_EQ(trackBodies()[1].value("properties").toObject(), QJsonObject({ { "state", "disabled" } }));
}

TEST_F(PreferenceChanges, ARefusedChangeBringsBackWhatTheServiceHolds)
{
    // Both log lines are declared before the change is made, so neither can come before it is
    // watched for.
    ExpectLog block(systemCategory, "Status Code: 500");
    ExpectLog reverted(systemCategory, "Preferences: the service did not take the change");
    ServiceExpectation refusal = service.expect("PATCH", "/service/v1/me").reply(500, "{}").held();
    Preferences::setDockCount(DockCount::unread);
    // The change shows at once, while it is on its way.
    EXPECT_EQ(settings().dockCount, DockCount::unread);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/service/v1/me").size() == 1; }));
    refusal.release();
    // A refusal emits no store event, so the log line is the sign that the old value is back.
    ASSERT_TRUE(waitFor([&] { return reverted.matched() > 0; }));
    // Back to "none" from the signed-in user, in memory and in the stored copy.
    EXPECT_EQ(settings().dockCount, DockCount::none);
    EXPECT_EQ(storedPreferences().value("dockCount"), "none");
    EXPECT_TRUE(events.actions().empty());

    // The stream of the Gmail filters fails as well, and the lists are back.
    service.expect("PATCH", "/service/v1/me").reply(500, "{}");
    Outcome<Empty> outcome;
    run(outcome, Preferences::enableGmailFilters(true));
    // Unlike the plain setters, the stream passes the failure on to its subscriber.
    EXPECT_EQ(outcome.apiError(), APIError::serverError());
    EXPECT_FALSE(settings().showSocialList || settings().showPromotionsList || settings().showUpdatesList);
    EXPECT_TRUE(events.actions().empty());
}

TEST_F(PreferenceChanges, DeviceNotificationsGoToThisComputersRecord)
{
    // Switching off comes first, so that switching on starts from a record where both settings are
    // "none" and has something to change.
    const struct {
        bool enabled;
        const char *tracking;
        const char *mail;
    } cases[] = { { false, "none", "none" }, { true, "first", "new" } };
    // Each device update is followed by a refresh of the user, whose answer
    // holds the device as last sent.
    auto lastDevice = std::make_shared<QJsonObject>(jsonObject(R"({"id": "d1", "deviceId": "device-1"})"));
    auto deviceLock = std::make_shared<std::mutex>();
    service.allow("GET", "/service/v1/me").handle([lastDevice, deviceLock](const HttpRequest &) {
        QJsonObject user = jsonObject(userJson);
        // This handler and the one for PATCH use the same device, so both take the lock.
        std::lock_guard lock(*deviceLock);
        user.insert("devices", QJsonArray { *lastDevice });
        return HttpReply::json(200, user);
    });
    allowRefreshFollowUps();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.enabled);
        // The path uses the record's id "d1", not its deviceId. Two updates are expected per row,
        // as tracking and mail are changed one after the other.
        service.expect("PATCH", "/service/v1/me/devices/d1")
            .times(2)
            .handle([lastDevice, deviceLock](const HttpRequest &request) {
                std::lock_guard lock(*deviceLock);
                *lastDevice = request.json.toObject();
                return HttpReply::json(200, *lastDevice);
            });
        // Requests pile up over both rows, so only those from this index on belong to the current
        // one.
        const size_t start = service.requests().size();
        // The device updates and refreshes since start, in order of arrival.
        const auto exchanges = [&] {
            QStringList seen;
            const std::vector<HttpRequest> all = service.requests();
            for (size_t i = start; i < all.size(); ++i) {
                // Whole paths are compared, which keeps out the onboarding and config requests
                // that begin the same way.
                if (all[i].path == "/service/v1/me/devices/d1" || all[i].path == "/service/v1/me")
                    seen << QString::fromLatin1(all[i].method);
            }
            return seen;
        };
        const MailNotifications expected = c.enabled ? MailNotifications::New : MailNotifications::None;
        Preferences::enableDeviceNotifications(c.enabled);
        // Both updates sent, and the refresh that follows each one answered.
        // Each step waits for the one before, so once the last refresh is
        // asked for, only its answer is left to bring the record the second
        // update sent; until then the first update's record is this
        // computer's, with the mail setting as it was.
        ASSERT_TRUE(waitFor([&] { return exchanges().size() == 4; }));
        EXPECT_TRUE(waitFor([&] { return Preferences::sharedPreferences()->mailNotifications() == expected; }));
        // Lets the work still queued for this refresh finish before the next row changes the
        // device again.
        drain(Queue::Sync);
        // Each update is the whole record: the second goes only once the
        // first is answered, so the service cannot keep the older one.
        EXPECT_EQ(exchanges(), QStringList({ "PATCH", "GET", "PATCH", "GET" }));
        const std::vector<HttpRequest> updates = requestsTo("/service/v1/me/devices/d1");
        // Counted from the end, because the list also holds the updates of the row before: in the
        // second row these are the third and fourth of four.
        const QJsonObject first = updates.end()[-2].json.toObject().value("notifications").toObject();
        const QJsonObject second = updates.end()[-1].json.toObject().value("notifications").toObject();
        // Tracking is already in the first update and must still be in the second. Mail is checked
        // only in the second, since the first goes out with the old value.
        EXPECT_EQ(first.value("tracking"), c.tracking);
        EXPECT_EQ(second.value("tracking"), c.tracking);
        EXPECT_EQ(second.value("mail"), c.mail);
        EXPECT_EQ(Preferences::sharedPreferences()->mailNotifications(), expected);
        EXPECT_TRUE(service.verify());
    }
    // Each refresh then asks for the onboarding flags and this computer's
    // server configuration; the last refresh's requests reach the service
    // before it stops.
    ASSERT_TRUE(waitFor([&] {
        // Read again at each poll. Two rows with two refreshes each make four, so four requests of
        // both kinds are waited for.
        const size_t refreshes = requestsTo("/service/v1/me").size();
        return requestsTo("/service/v1/me/onboarding").size() == refreshes
            && requestsTo("/service/v1/me/devices/d1/config").size() == refreshes;
    }));
    // The preferences themselves are not sent.
    for (const HttpRequest &request : requestsTo("/service/v1/me"))
        EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(requestsTo(trackPath).empty());

    // Without this computer's record nothing is sent.
    Session::instance().setCurrentUser(std::make_shared<User>(jsonObject(R"({"id": "u1"})")));
    const int before = service.requestCount();
    Preferences::setMailNotifications(MailNotifications::None);
    EXPECT_EQ(service.requestCount(), before);
}

} // namespace
