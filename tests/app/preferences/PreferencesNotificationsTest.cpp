// The notifications pane over the signed-in user's record of this computer:
// what it shows of the record, what its clicks send, and nothing sent
// without a record or by filling the controls.
#include "PreferencesFixture.h"

#include "preferences/PreferencesNotificationsViewController.h"

#include "User/Device.h"
#include "User/Preferences.h"

#include "support/Outcome.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QRadioButton>

namespace orvanta::test {
namespace {

// Drives the pane against the service double. A case sets the record on the service, has the user
// read it back, lets the pane appear, and then compares the controls with what the service
// received.
class PreferencesNotificationsTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // This computer registered, as the launch registers it.
        UserStore::sharedInstance().updateCurrentDevice();
        // Registration finishes later than the call that starts it. The device counts as
        // registered once it has an id, and the helpers below use that id to find the record.
        ASSERT_TRUE(waitFor([] {
            const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
            return user && user->currentDevice() && !user->currentDevice()->id.isEmpty();
        }));
        deviceId = UserStore::sharedInstance().currentUser()->currentDevice()->id;
        ViewController *made = ControllerFactory::instantiateViewController(
            QStringLiteral("Preferences"), QStringLiteral("notificationsViewController"));
        pane.reset(dynamic_cast<PreferencesNotificationsViewController *>(made));
        ASSERT_TRUE(pane);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(pane->view());
        window->resize(720, 500);
        showActive(window.get());
    }
    void TearDown() override
    {
        // Deleting the window deletes the pane's view, which the layout made its child. The
        // controller follows, before the base fixture is taken down.
        window.reset();
        pane.reset();
        PreferencesTest::TearDown();
    }

    // The record of this computer as the service holds it, then the user
    // read again.
    void serviceRecordHolds(const QJsonObject &notifications)
    {
        {
            // The lock covers just the write. The inner braces release it before the refresh below
            // waits for the service.
            std::lock_guard lock(state->mutex);
            // Replaces the settings as a whole, so an empty object leaves neither mail nor
            // tracking in the record.
            state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->devices[deviceId]["notifications"]
                = notifications;
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        // Waits for the refresh to end, so that a pane appearing afterwards reads the new settings
        // and not the earlier ones.
        ASSERT_TRUE(user.waitForEnd());
    }
    QJsonObject serviceNotifications()
    {
        // The same lock as for writing, since the service may be changing the record while a case
        // polls it.
        std::lock_guard lock(state->mutex);
        return state->userByEmail(QStringLiteral("demo@orvanta.invalid"))
            ->devices[deviceId]
            .value(QStringLiteral("notifications"))
            .toObject();
    }
    // The notification settings of every PATCH of this computer's record.
    std::vector<QJsonObject> patches()
    {
        std::vector<QJsonObject> sent;
        // Goes through the whole request log on each call, in its order, so the last element is
        // the latest change. Requests from set-up may be included, which is why the cases compare
        // with a count taken beforehand.
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "PATCH" && request.path == QStringLiteral("/service/v1/me/devices/") + deviceId)
                sent.push_back(request.json.toObject().value(QStringLiteral("notifications")).toObject());
        }
        return sent;
    }
    bool patchesSettle(size_t count)
    {
        // Waits for at least this many, so it does not rule out extra ones. Cases that expect none
        // let time pass and compare the exact count.
        return waitFor([&] { return patches().size() >= count; });
    }
    std::vector<bool> radios()
    {
        // In the order all, first, none, which the expected lists follow. With tracking set to
        // first, the result is false, true, false.
        return { pane->allTrackNotificationButton()->isChecked(), pane->firstTrackNotificationButton()->isChecked(),
            pane->noTrackNotificationButton()->isChecked() };
    }

    QString deviceId;
    std::unique_ptr<PreferencesNotificationsViewController> pane;
    std::unique_ptr<QWidget> window;
};

TEST_F(PreferencesNotificationsTest, TheRecordsSettingsShowAsTheControlsAndFillingStoresNothing)
{
    // One pane goes through the cases in turn, so filling must also undo what the case before
    // left. The second case, for example, has to check the box that the first one unchecked.
    const struct {
        const char *name;
        QJsonObject notifications;
        Qt::CheckState checkbox;
        std::vector<bool> radios; // all, first, none
    } cases[] = {
        { "mail none, tracking all", { { "mail", "none" }, { "tracking", "all" } }, Qt::Unchecked,
            { true, false, false } },
        { "mail new, tracking first", { { "mail", "new" }, { "tracking", "first" } }, Qt::Checked,
            { false, true, false } },
        { "tracking none", { { "mail", "new" }, { "tracking", "none" } }, Qt::Checked, { false, false, true } },
        // Words the record does not know read as its defaults.
        { "unknown words", { { "mail", "sometimes" }, { "tracking", "most" } }, Qt::Checked, { false, true, false } },
        { "no settings", {}, Qt::Checked, { false, true, false } },
    };
    const size_t sentBefore = patches().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serviceRecordHolds(c.notifications);
        // The pane reads the record when it is about to appear. The refresh alone is not relied on
        // to change its controls.
        pane->viewWillAppear();
        EXPECT_EQ(pane->newMailNotificationsCheckbox()->checkState(), c.checkbox);
        EXPECT_EQ(radios(), c.radios);
    }
    // Gives a change sent late by the filling time to reach the service before the count is
    // compared.
    run(100ms);
    EXPECT_EQ(patches().size(), sentBefore);
}

TEST_F(PreferencesNotificationsTest, ClicksSendTheChangedRecordAtOnce)
{
    serviceRecordHolds({ { "mail", "new" }, { "tracking", "first" } });
    pane->viewWillAppear();
    const size_t before = patches().size();

    click(pane->newMailNotificationsCheckbox());
    // The box starts checked because mail is new, so the click unchecks it and the change carries
    // none.
    ASSERT_TRUE(patchesSettle(before + 1));
    EXPECT_EQ(patches().back().value("mail").toString(), QStringLiteral("none"));
    click(pane->allTrackNotificationButton());
    ASSERT_TRUE(waitFor([&] { return serviceNotifications().value("tracking").toString() == QLatin1String("all"); }));
    // The tracking change must leave the mail setting from the click before it as it was, not
    // bring back the value the pane was filled with.
    EXPECT_EQ(serviceNotifications().value("mail").toString(), QStringLiteral("none"));
    EXPECT_EQ(radios(), (std::vector<bool> { true, false, false }));

    click(pane->noTrackNotificationButton());
    ASSERT_TRUE(waitFor([&] { return serviceNotifications().value("tracking").toString() == QLatin1String("none"); }));
    EXPECT_EQ(radios(), (std::vector<bool> { false, false, true }));
    // The button already on stores its value again.
    const size_t sent = patches().size();
    // Clicking a radio button that is already on does not toggle it but still counts as a click.
    // The pane therefore has to act on the press, not on the change of state, for this to send
    // anything.
    click(pane->noTrackNotificationButton());
    ASSERT_TRUE(patchesSettle(sent + 1));
    EXPECT_EQ(patches().back().value("tracking").toString(), QStringLiteral("none"));
    click(pane->newMailNotificationsCheckbox());
    ASSERT_TRUE(waitFor([&] { return serviceNotifications().value("mail").toString() == QLatin1String("new"); }));

    // A sender that is none of the three stores nothing.
    QRadioButton stranger;
    const size_t now = patches().size();
    // Calls the handler directly with a button that is not in the pane and with none at all.
    // Neither may be taken for one of the three choices, and null must be tolerated.
    pane->trackingNotificationsButtonPressed(&stranger);
    pane->trackingNotificationsButtonPressed(nullptr);
    run(100ms);
    EXPECT_EQ(patches().size(), now);
}

TEST_F(PreferencesNotificationsTest, APartlyCheckedBoxStoresNew)
{
    serviceRecordHolds({ { "mail", "none" }, { "tracking", "all" } });
    pane->viewWillAppear();
    const size_t before = patches().size();
    // Setting the state from code emits no click, so it separates a changed box from a pressed
    // one.
    pane->newMailNotificationsCheckbox()->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(patches().size(), before); // a change of state alone sends nothing
    // Called directly because a real click would first move the box on from its partly checked
    // state. The handler must treat that state as on, so the stored mail value goes from none to
    // new.
    pane->newMailNotificationButtonPressed(pane->newMailNotificationsCheckbox());
    ASSERT_TRUE(waitFor([&] { return serviceNotifications().value("mail").toString() == QLatin1String("new"); }));
    // The shared preferences must agree with the service's record after the change.
    EXPECT_EQ(Preferences::sharedPreferences()->mailNotifications(), MailNotifications::New);
}

TEST_F(PreferencesNotificationsTest, WithoutARecordOfThisComputerItShowsOnAndFirstAndClicksSendNothing)
{
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    // Empties the devices of the user object in memory. The record on the service stays, so the
    // pane has to go by the user it holds.
    user->setDevices({});
    pane->viewWillAppear();
    EXPECT_EQ(pane->newMailNotificationsCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(radios(), (std::vector<bool> { false, true, false }));
    // Counts requests of any sort. Looking for changes to this device's path would miss one sent
    // to a wrong path.
    const size_t before = service.requestCount();
    // These clicks still move the controls, as the widgets do that by themselves, but there is no
    // record to store them in. That is why the next appearance goes back to the defaults.
    click(pane->newMailNotificationsCheckbox());
    click(pane->noTrackNotificationButton());
    run(200ms);
    EXPECT_EQ(service.requestCount(), before);
    // The next appearance shows the defaults again.
    pane->viewWillAppear();
    EXPECT_EQ(pane->newMailNotificationsCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(radios(), (std::vector<bool> { false, true, false }));
}

TEST_F(PreferencesNotificationsTest, AChangeMadeElsewhereShowsTheNextTimeThePaneAppears)
{
    serviceRecordHolds({ { "mail", "new" }, { "tracking", "first" } });
    pane->viewWillAppear();
    // Changes both settings without going through the pane, which stays on view and keeps showing
    // the old values until it is told to appear again.
    Preferences::setTrackingNotifications(TrackingNotifications::None);
    Preferences::setMailNotifications(MailNotifications::None);
    EXPECT_EQ(radios(), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(pane->newMailNotificationsCheckbox()->checkState(), Qt::Checked);
    pane->viewWillAppear();
    EXPECT_EQ(radios(), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(pane->newMailNotificationsCheckbox()->checkState(), Qt::Unchecked);
}

TEST_F(PreferencesNotificationsTest, TheRadioTitlesAreDrawnInTheirGray)
{
    const QColor gray(0x4a, 0x4a, 0x4a);
    for (QRadioButton *radio :
        { pane->allTrackNotificationButton(), pane->firstTrackNotificationButton(), pane->noTrackNotificationButton() })
        EXPECT_EQ(radio->palette().color(QPalette::WindowText), gray) << radio->text().toStdString();
    // The checkbox must keep a different colour, so the gray has to be set on the radio buttons
    // and not on the pane as a whole, where the checkbox could inherit it.
    EXPECT_NE(pane->newMailNotificationsCheckbox()->palette().color(QPalette::WindowText), gray);
    EXPECT_EQ(pane->allTrackNotificationButton()->text(), QStringLiteral("All tracking notifications"));
    EXPECT_EQ(pane->firstTrackNotificationButton()->text(), QStringLiteral("First open only"));
    EXPECT_EQ(pane->noTrackNotificationButton()->text(), QStringLiteral("No tracking notifications"));
}

} // namespace
} // namespace orvanta::test
