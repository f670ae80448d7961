// The General pane over the demo user: what it shows of the user and the
// settings, what each control sends, the names saved after a typing pause,
// the login e-mail confirmed by the password, the password reset and the
// Gmail category lists with their questions and alerts.
#include "PreferencesFixture.h"

#include "controls/ImageView.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesHooks.h"

#include "Observables/ImmediateErrorObservable.h"
#include "User/Preferences.h"
#include "User/Session/PreferenceStore.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QValidator>

#include <limits>

namespace orvanta::test {
namespace {

// Both the key under which the service double finds the signed-in user and the login address the
// pane is expected to show until a test changes it.
const QString demoAddress = QStringLiteral("demo@orvanta.invalid");
const QString mePath = QStringLiteral("/service/v1/me");

// A modal's texts as it showed.
struct Shown {
    // Empty until answer() has met a box, so the tests wait for a non-empty message to know that
    // the alert has come.
    QString message;
    QString informative;
};

// Puts the pane alone in a window, without the preferences container of the base fixture, and
// records what leaves it by three ways: requests at the service double, calls of the mail hook,
// and actions of the two stores. The tests take a count as a baseline, act on a control, then
// compare the new count and the last body.
class PreferencesGeneralTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        // The base comes first: it signs the demo user in and makes the stores from which the pane
        // is built below.
        PreferencesTest::SetUp();
        // Installed before the pane is made, because its filling already asks the first hook
        // whether the mail program is ours. The second hook only records, so no test touches the
        // real registration of the computer.
        setPreferencesHooks(
            { [this] { return mailtoIsOurs; }, [this](bool on) { registered.push_back(on); }, {}, {}, {}, {}, {} });
        subscriptions.push_back(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (action.kind() == StateStoreAction::Kind::userNameUpdated)
                ++namesUpdated;
        }));
        // Keeps the full() flag of the syncs asked for, in order, so a test can tell that none was
        // asked from one that was not full.
        subscriptions.push_back(
            PreferenceStore::sharedInstance().subscribe([this](const PreferenceStoreAction &action) {
                if (action.kind() == PreferenceStoreAction::Case::syncNeeded)
                    syncs.push_back(action.full());
            }));
        makePane(stores->userStore());
    }
    void TearDown() override
    {
        // Ended first, since the callbacks capture this and would otherwise still count actions
        // sent while the pane and the user go away.
        for (const Disposable &subscription : subscriptions)
            subscription.dispose();
        // The window goes before the pane, as in makePane(), so no window is left showing a view
        // whose controller is gone.
        window.reset();
        pane.reset();
        // The installed hooks capture this fixture, so they are replaced by empty ones before it
        // is destroyed.
        setPreferencesHooks({});
        PreferencesTest::TearDown();
    }

    // Takes the user store as a parameter so that a test can build the pane again over a store
    // with another API; analytics and state store stay those of the fixture. May be called
    // repeatedly: the earlier window and pane are dropped first.
    void makePane(UserStore &users)
    {
        window.reset();
        pane = std::make_unique<PreferencesGeneralViewController>(users, stores->analytics(), stores->stateStore());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(720, 760);
        showActive(window.get());
        // This call fills the controls from the user, the settings and the hook. Tests that change
        // the settings behind the pane call it again to see them.
        pane->viewWillAppear();
        // The loop moves whole frames of 16 ms, so 50 ms is rounded up to four frames, 64 ms of
        // virtual time.
        run(50ms);
    }

    // The settings the service keeps for the demo user, then the user read
    // again, as a sign-in elsewhere would leave them.
    void servicePreferencesHold(const QJsonObject &preferences)
    {
        {
            // The inner block gives the mutex back before the refresh is waited for; held longer,
            // it could block whoever serves that refresh from the same state.
            std::lock_guard lock(state->mutex);
            // Replaces the whole object and merges nothing: a key left out of the argument is gone
            // from the service afterwards, and {} leaves no settings at all.
            state->userByEmail(demoAddress)->user[QStringLiteral("preferences")] = preferences;
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
    }
    // Looks the user up by id and not by address, so it still finds the user after a test has
    // changed the login address. The result is a copy taken under the lock.
    QJsonObject serviceUser()
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("demo-user")).user;
    }
    // Whole bodies in the order of arrival. A request counts once the service has recorded it,
    // even while its answer is held back or is a refusal, so a new entry does not yet mean a
    // stored value.
    std::vector<QJsonObject> mePatches() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "PATCH" && request.path == mePath)
                sent.push_back(request.json.toObject());
        }
        return sent;
    }
    // Moves virtual time by a frame at each poll, so the pane's timers can run out while waiting.
    // It is satisfied by more requests than asked for; tests that need an exact number compare the
    // size afterwards.
    bool patchesReach(size_t count)
    {
        return waitFor([&] {
            run(16ms);
            return mePatches().size() >= count;
        });
    }
    std::vector<QJsonObject> tracked() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == QStringLiteral("/service/v1/analytics/track"))
                sent.push_back(request.json.toObject());
        }
        return sent;
    }
    // Runs parallel to tracked(): the same index gives the name here and the whole body there.
    QStringList trackedNames() const
    {
        QStringList names;
        for (const QJsonObject &body : tracked())
            names.append(body.value("name").toString());
        return names;
    }
    int resets() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == "POST" && request.path == QStringLiteral("/service/v1/auth/reset");
        // The comparison adds 1 or 0, so only POSTs to the reset path are counted.
        return count;
    }
    // Answers the next message box with that button, keeping its texts.
    void answer(const QString &button, Shown &shown)
    {
        // Has to be called before the box opens, and the Shown must outlive the box, since the
        // callback writes into it by reference.
        answerNextMessageBox(button, [&shown](QMessageBox *box) {
            shown.message = box->text();
            shown.informative = box->informativeText();
        });
    }
    // Typed into the field as the user types it, after a click in it.
    void typeInto(QLineEdit *field, const QString &text)
    {
        click(field);
        type(field, text);
    }

    // Read by the hook at the time of the call, so a new value shows in the pane at its next
    // viewWillAppear().
    bool mailtoIsOurs = false;
    std::vector<bool> registered;
    int namesUpdated = 0;
    // One entry for each syncNeeded action, holding whether it asked for a full sync.
    std::vector<bool> syncs;
    std::vector<Disposable> subscriptions;
    std::unique_ptr<PreferencesGeneralViewController> pane;
    // Declared after the pane, so that destruction in reverse order also takes the window first,
    // as TearDown() does.
    std::unique_ptr<QWidget> window;
};

// Fills the one pane three times over and reads every control back. The rows depend on their
// order, because a follow-up of 0 leaves the checkbox and the days as the row before left them.
TEST_F(PreferencesGeneralTest, ItShowsTheUserAndTheSettingsAndFillingSendsNothing)
{
    EXPECT_EQ(pane->firstNameTextField()->text(), QStringLiteral("Dana"));
    EXPECT_EQ(pane->lastNameTextField()->text(), QStringLiteral("Demo"));
    EXPECT_EQ(pane->emailTextField()->text(), demoAddress);
    EXPECT_EQ(pane->loginEmail(), demoAddress);
    ASSERT_TRUE(pane->avatarImageView()->imageUrl());
    EXPECT_TRUE(pane->avatarImageView()->imageUrl()->endsWith(QStringLiteral("/img/avatar/7.png")))
        << pane->avatarImageView()->imageUrl()->toStdString();
    EXPECT_EQ(pane->passwordTextField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(pane->passwordTextFieldContainerView()->isVisible());
    EXPECT_TRUE(pane->blockTrackingCheckbox()->isChecked()); // the demo's

    const struct {
        const char *name;
        QJsonObject preferences;
        bool mailto;
        bool followUpOn; // the checkbox, which a 0 leaves as it was
        // Seconds divided by 86400 and cut to whole days: 259200 gives "3", 129600 is a day and a
        // half and gives "1". The last row has no follow-up and keeps that "1".
        QString days;
        bool daysEnabled; // filling only disables; the first showing had the demo's 0
        // The categories box needs all three lists: the second row has social and promotions
        // without updates and expects it off. Default tracking is the reverse of
        // disableTrackByDefault, so a missing key means checked.
        std::vector<bool> boxes; // categories, block, default tracking, mark read, attachments, links
        int display;
        int send;
    } cases[] = {
        { "three days, compact, sending archives",
            { { "followUp", 259200 }, { "displayMode", "compact" }, { "sendAndArchive", true },
                { "markReadOn", "archive" }, { "showSocialList", true }, { "showPromotionsList", true },
                { "showUpdatesList", true }, { "disableTrackByDefault", true }, { "cloudAttachments", true } },
            true, true, "3", false, { true, false, false, true, true, false }, 1, 1 },
        { "a day and a half, two of three lists",
            { { "followUp", 129600 }, { "showSocialList", true }, { "showPromotionsList", true },
                { "linkTracking", true }, { "blockTrackingPixels", true } },
            false, true, "1", false, { false, true, true, false, false, true }, 0, 0 },
        { "no reminder", {}, false, true, "1", false, { false, false, true, false, false, false }, 0, 0 },
    };
    // Taken before the loop, so that the final comparison covers all three fillings at once.
    const size_t before = mePatches().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        servicePreferencesHold(c.preferences);
        mailtoIsOurs = c.mailto;
        pane->viewWillAppear();
        EXPECT_EQ(pane->defaultMailAppCheckbox()->isChecked(), c.mailto);
        EXPECT_EQ(pane->followUpReminderCheckbox()->isChecked(), c.followUpOn);
        EXPECT_EQ(pane->followUpReminderTextField()->text(), c.days);
        EXPECT_EQ(pane->followUpReminderTextField()->isEnabled(), c.daysEnabled);
        const std::vector<bool> boxes { pane->categoriesFilterCheckbox()->isChecked(),
            pane->blockTrackingCheckbox()->isChecked(), pane->defaultTrackingCheckbox()->isChecked(),
            pane->markReadOnArchiveCheckbox()->isChecked(), pane->attachmentTrackingCheckbox()->isChecked(),
            pane->linkTrackingCheckbox()->isChecked() };
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(pane->displayThemeComboBox()->currentIndex(), c.display);
        EXPECT_EQ(pane->sendComboBox()->currentIndex(), c.send);
        // The label offers the opposite of the chosen action: with archiving chosen, index 1, it
        // tells how to send without it.
        EXPECT_EQ(pane->sendHotkeyLabel()->text(),
            c.send ? QStringLiteral("You can still send without archiving using (Ctrl + Alt + ↵)")
                   : QStringLiteral("You can still send and archive using (Ctrl + Alt + ↵)"));
        EXPECT_TRUE(pane->followUpReminderContainerView()->isVisible());
    }
    // Longer than the typing pause after which names are saved, so a save wrongly started by
    // setting the name fields would have reached the service by now.
    run(200ms);
    EXPECT_EQ(mePatches().size(), before);
    EXPECT_TRUE(registered.empty());
}

// The rows build on each other: "mark read off" undoes the click before it, and "expanded" moves
// the box back up from compact. Reordering them would change what a click or key produces.
TEST_F(PreferencesGeneralTest, EachControlSendsItsSettingAtOnce)
{
    // Starting from no settings makes the first click on each box a known change: default tracking
    // is then checked, so clicking it off sends disableTrackByDefault as true.
    servicePreferencesHold({});
    pane->viewWillAppear();
    const struct {
        const char *name;
        std::function<void()> act;
        const char *key;
        QJsonValue value;
    } cases[] = {
        { "block tracking", [&] { click(pane->blockTrackingCheckbox()); }, "blockTrackingPixels", true },
        { "default tracking off", [&] { click(pane->defaultTrackingCheckbox()); }, "disableTrackByDefault", true },
        { "attachments", [&] { click(pane->attachmentTrackingCheckbox()); }, "cloudAttachments", true },
        { "links", [&] { click(pane->linkTrackingCheckbox()); }, "linkTracking", true },
        { "mark read", [&] { click(pane->markReadOnArchiveCheckbox()); }, "markReadOn", "archive" },
        { "mark read off", [&] { click(pane->markReadOnArchiveCheckbox()); }, "markReadOn", "none" },
        { "compact", [&] { pressKey(pane->displayThemeComboBox(), Key::down); }, "displayMode", "compact" },
        { "expanded", [&] { pressKey(pane->displayThemeComboBox(), Key::up); }, "displayMode", "default" },
        { "send and archive", [&] { pressKey(pane->sendComboBox(), Key::down); }, "sendAndArchive", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = mePatches().size();
        // The combo boxes are worked by arrow keys and get the focus first; the checkboxes are
        // clicked and need no such step.
        if (QString(c.name).contains(u"compact") || QString(c.name).contains(u"expanded"))
            pane->displayThemeComboBox()->setFocus();
        if (QString(c.name).contains(u"send"))
            pane->sendComboBox()->setFocus();
        c.act();
        ASSERT_TRUE(patchesReach(before + 1));
        // patchesReach() accepts a surplus, so this second check is what catches a control that
        // sends its setting twice.
        EXPECT_EQ(mePatches().size(), before + 1);
        EXPECT_EQ(mePatches().back().value("preferences").toObject().value(c.key), c.value);
        // The request is recorded before its value must be stored, hence a separate wait on the
        // state the service keeps.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return serviceUser().value("preferences").toObject().value(c.key) == c.value;
        }));
        // Gives the answer time to be handled before the next control acts, so the rows do not
        // overlap.
        run(100ms);
    }
    EXPECT_EQ(
        pane->sendHotkeyLabel()->text(), QStringLiteral("You can still send without archiving using (Ctrl + Alt + ↵)"));

    // The mail program: the hook each time, the usage event only when turned on.
    click(pane->defaultMailAppCheckbox());
    // The second click turns the box off again, which the hook sees as false while no usage event
    // may follow.
    click(pane->defaultMailAppCheckbox());
    EXPECT_EQ(registered, (std::vector<bool> { true, false }));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return trackedNames().contains(QStringLiteral("Made Default Mail Application"))
            && trackedNames().contains(QStringLiteral("Set Compact Mode"));
    })) << trackedNames().join(", ").toStdString();
    // Time for a second, unwanted event to arrive; without it the count of exactly one could pass
    // too early.
    run(300ms);
    EXPECT_EQ(trackedNames().count(QStringLiteral("Made Default Mail Application")), 1);
    for (const QJsonObject &body : tracked()) {
        if (body.value("name") == "Made Default Mail Application") {
            EXPECT_EQ(body.value("properties").toObject(), QJsonObject({ { "state", "enabled" } }));
        }
    }
    EXPECT_EQ(
        tracked()[size_t(trackedNames().indexOf(QStringLiteral("Set Compact Mode")))].value("properties").toObject(),
        QJsonObject({ { "type", "compact" } }));
}

// Follows one field through typing, refusal, emptying, and turning on and off. Two values are
// compared throughout: the setting held locally and the one last sent to the service.
TEST_F(PreferencesGeneralTest, TheDaysAreWrittenWhenTheirEditingEnds)
{
    QLineEdit *days = pane->followUpReminderTextField();
    QCheckBox *reminder = pane->followUpReminderCheckbox();
    ASSERT_FALSE(reminder->isChecked());
    ASSERT_FALSE(days->isEnabled());
    const auto followUp = [] { return Preferences::sharedPreferences()->settings().followUp; };
    // Needs at least one PATCH to have arrived, as back() on an empty vector is undefined; the
    // callers wait for a request first.
    const auto lastSent = [&] { return mePatches().back().value("preferences").toObject().value("followUp"); };

    // Turned on, typed over the "0"; Return applies, and the field's end of
    // editing applies the same again.
    size_t before = mePatches().size();
    // Turning the reminder on writes "0", selects it and focuses the field, so the typed "3"
    // replaces the zero and does not become "03" or "30".
    click(reminder);
    ASSERT_TRUE(days->hasFocus());
    type(days, QStringLiteral("3"));
    ASSERT_EQ(days->text(), QStringLiteral("3"));
    pressKey(days, Key::return_);
    // The second write replaces the first before it leaves, so the service
    // may see one request or two: each with the same days.
    ASSERT_TRUE(waitFor([&] {
        // Three days are stored in seconds: 3 * 86400 = 259200.
        run(16ms);
        return serviceUser().value("preferences").toObject().value("followUp") == 259200;
    }));
    run(100ms);
    ASSERT_GT(mePatches().size(), before);
    for (size_t i = before; i < mePatches().size(); ++i)
        EXPECT_EQ(mePatches()[i].value("preferences").toObject().value("followUp"), 259200);
    EXPECT_EQ(followUp(), 259200);
    EXPECT_FALSE(days->hasFocus());
    EXPECT_TRUE(reminder->isChecked());

    // Refused: a reminder before sending, days past the setting's range, and
    // what the field's formatter does not take.
    const QString tooMany = QString::number(std::numeric_limits<qint64>::max() / 86400 + 1);
    // The largest qint64 holds 106751991167300 whole days of 86400 seconds, so tooMany is
    // 106751991167301, the first count whose seconds no longer fit.
    for (const QString &text : { QStringLiteral("-3"), tooMany }) {
        SCOPED_TRACE(text.toStdString());
        before = mePatches().size();
        // setText() does not go through the field's validator, so the refusal seen here is that of
        // applyFollowUpDays() itself. It puts back the "3" from the setting and leaves the
        // reminder on.
        days->setText(text);
        pane->applyFollowUpDays();
        run(100ms);
        EXPECT_EQ(mePatches().size(), before);
        EXPECT_EQ(followUp(), 259200);
        EXPECT_EQ(days->text(), QStringLiteral("3"));
        EXPECT_TRUE(reminder->isChecked());
        EXPECT_TRUE(days->isEnabled());
    }
    click(days);
    days->selectAll();
    // The "1" replaces the selection, the "e" is refused by the validator and the "3" is appended,
    // which leaves "13" and no number in exponent form.
    type(days, QStringLiteral("1e3"));
    EXPECT_EQ(days->text(), QStringLiteral("13"));
    // Full-width digits are digits to Unicode, yet the validator takes none of them.
    QString fullWidth = QStringLiteral("１２");
    int position = 0;
    EXPECT_EQ(days->validator()->validate(fullWidth, position), QValidator::Invalid);
    // Back to the applied value, so that the emptying below starts from a known field.
    days->setText(QStringLiteral("3"));

    // Emptied: off, disabled, 0.
    before = mePatches().size();
    days->setText(QString());
    pane->applyFollowUpDays();
    ASSERT_TRUE(patchesReach(before + 1));
    EXPECT_EQ(lastSent(), 0);
    EXPECT_FALSE(reminder->isChecked());
    EXPECT_FALSE(days->isEnabled());

    // On, then a click on the pane's empty area applies the "0" it wrote.
    before = mePatches().size();
    click(reminder);
    EXPECT_TRUE(days->isEnabled());
    EXPECT_EQ(days->text(), QStringLiteral("0"));
    EXPECT_EQ(days->selectedText(), QStringLiteral("0"));
    EXPECT_EQ(mePatches().size(), before); // nothing until the days apply
    // A point of the pane that no control covers, so the click lands on the pane itself and ends
    // the editing of the days.
    const std::optional<QPoint> empty = uncoveredPoint(pane->view());
    ASSERT_TRUE(empty);
    click(pane->view(), *empty);
    ASSERT_TRUE(patchesReach(before + 1));
    EXPECT_EQ(lastSent(), 0);
    EXPECT_FALSE(reminder->isChecked());
    EXPECT_FALSE(days->isEnabled());

    // Off: emptied and 0.
    click(reminder);
    // The follow-up becomes 5 * 86400 = 432000 seconds, which the local setting shows before the
    // service need have it.
    days->setText(QStringLiteral("5"));
    pane->applyFollowUpDays();
    ASSERT_TRUE(waitFor([&] { return followUp() == 5 * 86400; }));
    before = mePatches().size();
    // Turning the box off sends 0 without waiting for the field's editing to end.
    click(reminder);
    // The five days may still reach the service after they were replaced:
    // the last to come is the 0.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return mePatches().size() > before && lastSent() == 0;
    }));
    EXPECT_TRUE(days->text().isEmpty());
    EXPECT_FALSE(days->isEnabled());
}

// Checks that keys typed in quick succession make one request, and that the store announces each
// finished save once.
TEST_F(PreferencesGeneralTest, TypedNamesAreSavedOnceTheTypingPauses)
{
    const size_t before = mePatches().size();
    QLineEdit *first = pane->firstNameTextField();
    click(first);
    // Puts the caret behind "Dana", so the keys append and give "Dananey".
    first->end(false);
    for (const QString &key : { QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("y") }) {
        type(first, key);
        // Four frames, 64 ms, after each key: 192 ms pass in all without a request, while no gap
        // between keys is longer than 64 ms.
        run(50ms);
    }
    EXPECT_EQ(mePatches().size(), before);
    run(120ms);
    ASSERT_TRUE(patchesReach(before + 1));
    ASSERT_TRUE(waitFor([&] { return namesUpdated == 1; }));
    EXPECT_EQ(mePatches().size(), before + 1);
    EXPECT_EQ(mePatches().back().value("firstName"), "Dananey");
    // Both names go in the same request, though only the first was edited.
    EXPECT_EQ(mePatches().back().value("lastName"), "Demo");
    EXPECT_FALSE(mePatches().back().contains("password"));
    ASSERT_TRUE(waitFor([&] { return serviceUser().value("firstName") == "Dananey"; }));

    // Emptied, sent empty; names of every kind sent as typed.
    QLineEdit *last = pane->lastNameTextField();
    click(last);
    last->selectAll();
    pressKey(last, Key::delete_);
    run(200ms);
    // A missing key would give an undefined value, which does not equal "", so the service must
    // really hold an empty name.
    ASSERT_TRUE(waitFor([&] { return serviceUser().value("lastName") == ""; }));
    // Right-to-left letters, a character that takes two UTF-16 units, and 10000 more letters: a
    // name cut short or split in the middle of a character would not compare equal.
    const QString odd = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \U0001F600 ") + QString(10000, QChar(u'x'));
    click(last);
    last->selectAll();
    QGuiApplication::clipboard()->setText(odd); // pasted: too long to type key by key
    pressKey(last, Key::v, { KeyModifier::command });
    run(200ms);
    ASSERT_TRUE(waitFor([&] { return serviceUser().value("lastName") == odd; }));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return namesUpdated == 3;
    }));
    // Three saves were made: the typed first name, the emptied last name and the pasted one. This
    // further wait shows that no fourth follows.
    run(200ms);
    EXPECT_EQ(namesUpdated, 3);
}

// Two requests overlap here: the address change, held by the service, and a later save of the
// names. The later one wins, and the answer to the first must change nothing in the pane.
TEST_F(PreferencesGeneralTest, ANameEditWhileTheAddressChangesDropsTheAddressesAnswer)
{
    QLineEdit *email = pane->emailTextField();
    click(email);
    email->selectAll();
    type(email, QStringLiteral("dana@orvanta.invalid"));
    run(300ms);
    EXPECT_TRUE(pane->passwordTextFieldContainerView()->isVisible());
    click(pane->passwordTextField());
    type(pane->passwordTextField(), QStringLiteral("orvanta-demo"));
    // The service answers the address late; the names go first.
    ServiceExpectation late = service.expect("PATCH", mePath)
                                  .handle([](const HttpRequest &r) { return HttpReply::json(200, r.json); })
                                  .held();
    // Counts from here: the address change makes before + 1, the names before + 2.
    const size_t before = mePatches().size();
    click(pane->updateEmailButton());
    // Held only once it is there: a names edit superseding it sooner would
    // be the request held instead.
    ASSERT_TRUE(waitFor([&] { return mePatches().size() == before + 1; }));
    click(pane->firstNameTextField());
    type(pane->firstNameTextField(), QStringLiteral("x"));
    // Runs past the typing pause, so the save of the names leaves while the address is still
    // unanswered.
    run(200ms);
    // Only the service is waited for: time moving on would run out the
    // held request's time-out.
    ASSERT_TRUE(waitFor([&] { return namesUpdated == 1 && mePatches().size() == before + 2; }));
    // Released only after the names have been saved, so the address's answer is certain to be the
    // late one.
    late.release();
    ASSERT_TRUE(waitFor([&] { return late.calls() == 1; }));
    run(500ms); // the answer comes and is dropped: no alert, whose modal loop would hold the test
    EXPECT_EQ(pane->loginEmail(), demoAddress);
    EXPECT_TRUE(pane->passwordTextFieldContainerView()->isVisible());
}

// Tries a wrong password first and then the right one, in the same pane, since a refusal has to
// leave everything in place for another try.
TEST_F(PreferencesGeneralTest, TheLoginAddressChangesOnlyWithTheCurrentPassword)
{
    QLineEdit *email = pane->emailTextField();
    QLineEdit *password = pane->passwordTextField();
    click(email);
    email->selectAll();
    type(email, QStringLiteral("dana@orvanta.invalid"));
    run(300ms);
    ASSERT_TRUE(pane->passwordTextFieldContainerView()->isVisible());
    click(password);
    type(password, QStringLiteral("guess"));

    Shown refused;
    answer(QStringLiteral("Ok"), refused);
    // In an optional so that it can end at the reset() below: the logged 400 belongs to the
    // refused attempt alone, not to the accepted one.
    std::optional<ExpectLog> logged(
        std::in_place, QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 400"));
    click(pane->updateEmailButton());
    ASSERT_TRUE(waitFor([&] { return !refused.message.isEmpty(); }));
    EXPECT_EQ(refused.message, QStringLiteral("⚠️ Error Updating Email"));
    EXPECT_EQ(refused.informative, QStringLiteral("The password you entered is incorrect."));
    // The typed address and password both stay, while the login address in the pane and at the
    // service is still the old one.
    EXPECT_EQ(email->text(), QStringLiteral("dana@orvanta.invalid"));
    EXPECT_EQ(password->text(), QStringLiteral("guess"));
    EXPECT_TRUE(pane->passwordTextFieldContainerView()->isVisible());
    EXPECT_EQ(pane->loginEmail(), demoAddress);
    EXPECT_EQ(serviceUser().value("email"), demoAddress);
    logged.reset();

    // Return in the password field acts as the button.
    click(password);
    password->selectAll();
    type(password, QStringLiteral("orvanta-demo"));
    Shown accepted;
    answer(QStringLiteral("Ok"), accepted);
    pressKey(password, Key::return_);
    ASSERT_TRUE(waitFor([&] { return !accepted.message.isEmpty(); }));
    EXPECT_EQ(accepted.message, QStringLiteral("✅ Update Successful!"));
    EXPECT_EQ(accepted.informative, QStringLiteral("Your login email has been updated to dana@orvanta.invalid!"));
    EXPECT_EQ(pane->loginEmail(), QStringLiteral("dana@orvanta.invalid"));
    EXPECT_TRUE(password->text().isEmpty());
    // The password field's container goes away after some time, not at once with the alert, so
    // time has to move before it is checked.
    run(400ms);
    EXPECT_FALSE(pane->passwordTextFieldContainerView()->isVisible());
    EXPECT_EQ(serviceUser().value("email"), "dana@orvanta.invalid");

    // The next name save carries no password.
    const size_t before = mePatches().size();
    // A name edit after the address change shows that the password was cleared and is not sent
    // along with later saves.
    click(pane->lastNameTextField());
    type(pane->lastNameTextField(), QStringLiteral("s"));
    run(200ms);
    ASSERT_TRUE(patchesReach(before + 1));
    EXPECT_FALSE(mePatches().back().contains("password"));
    EXPECT_EQ(mePatches().back().value("lastName"), "Demos");
}

TEST_F(PreferencesGeneralTest, HidingDropsAnUnsavedAddressAndThePassword)
{
    QLineEdit *email = pane->emailTextField();
    click(email);
    email->selectAll();
    type(email, QStringLiteral("other@orvanta.invalid"));
    run(300ms);
    click(pane->passwordTextField());
    type(pane->passwordTextField(), QStringLiteral("secret"));
    // Only the controller is told; the window stays on screen. So isVisible() being false below
    // means that the container itself was hidden, not that its window was.
    pane->viewWillDisappear();
    run(400ms);
    EXPECT_EQ(email->text(), demoAddress);
    EXPECT_TRUE(pane->passwordTextField()->text().isEmpty());
    EXPECT_FALSE(pane->passwordTextFieldContainerView()->isVisible());
    // Showing the pane again must not bring back the dropped address or the password field.
    pane->viewWillAppear();
    EXPECT_EQ(email->text(), demoAddress);
    EXPECT_FALSE(pane->passwordTextFieldContainerView()->isVisible());
}

// Covers the cancelled question, a sent link and a refusal by the service, in that order.
TEST_F(PreferencesGeneralTest, AResetIsAskedForTheLoginAddressAfterAConfirmation)
{
    // A changed but unsaved field does not change where the link goes.
    pane->emailTextField()->setText(QStringLiteral("typed@orvanta.invalid"));
    Shown asked;
    answer(QStringLiteral("Cancel"), asked);
    // The question is modal: click() returns once it has been answered, which is why its texts can
    // be checked without waiting.
    click(pane->resetPasswordButton());
    EXPECT_EQ(asked.message, QStringLiteral("Reset your Password?"));
    EXPECT_EQ(asked.informative, QStringLiteral("A link to reset your password will be sent to ") + demoAddress);
    run(200ms);
    EXPECT_EQ(resets(), 0);

    Shown sent;
    clickInNextModal(QStringLiteral("OK"));
    click(pane->resetPasswordButton());
    // Set only now, as the next box at the time of the click is the confirmation. The result comes
    // from the service's answer, after click() has returned.
    answer(QStringLiteral("OK"), sent);
    ASSERT_TRUE(waitFor([&] { return !sent.message.isEmpty(); }));
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(sent.message, QStringLiteral("Reset Link Sent 📬"));
    EXPECT_EQ(sent.informative,
        QStringLiteral("An email to reset your password has been sent to ") + demoAddress
            + QStringLiteral(" The link will be valid for 1 hour."));
    for (const HttpRequest &request : service.requests()) {
        if (request.path == QStringLiteral("/service/v1/auth/reset")) {
            // The body is form-encoded and not JSON, so the @ of the address appears as %40.
            EXPECT_EQ(request.body, "email=demo%40orvanta.invalid");
        }
    }

    // A refusal of the service's, its text behind "Description: ".
    service.expect("POST", "/service/v1/auth/reset")
        .reply(400, R"({"errors":{"email":"No account has that address."}})");
    // Lives until the test ends, so it covers the failure logged while the refusal is handled.
    const ExpectLog logged(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 400"));
    Shown refused;
    clickInNextModal(QStringLiteral("OK"));
    click(pane->resetPasswordButton());
    answer(QStringLiteral("OK"), refused);
    ASSERT_TRUE(waitFor([&] { return !refused.message.isEmpty(); }));
    EXPECT_EQ(refused.message, QStringLiteral("Error"));
    EXPECT_EQ(refused.informative,
        QStringLiteral("We ran into an issue trying to create a reset link for your email. Please make sure the email "
                       "is correct and try again \n\nDescription: No account has that address."));
}

// An API whose password reset fails without a service answer.
class ResetFails : public ForwardingAPI {
public:
    using ForwardingAPI::ForwardingAPI;
    // Ignores its arguments and sends nothing. The offline error is delivered through a serial
    // queue, so it comes after the click on the confirmation has returned and the test has had its
    // chance to arm the next box.
    Observable<std::optional<QJsonValue>> requestPostForm(
        const QString &, const std::optional<StringDictionary> &, const Scheduler &) const override
    {
        // Later, from a queue, as a failed request ends.
        return ImmediateErrorObservable<std::optional<QJsonValue>>(
            Error(ErrorCategory::Offline, QStringLiteral("the connection went away")))
            .observeOn(Scheduler::serial(Queue::Sync));
    }
};

TEST_F(PreferencesGeneralTest, AResetFailingWithoutAnAnswerShowsTheGeneralSentence)
{
    // Only the pane is built over the failing API; the sign-in of the fixture was done through the
    // usual store.
    UserStore users(std::make_shared<ResetFails>());
    makePane(users);
    Shown failed;
    clickInNextModal(QStringLiteral("OK"));
    click(pane->resetPasswordButton());
    answer(QStringLiteral("OK"), failed);
    ASSERT_TRUE(waitFor([&] { return !failed.message.isEmpty(); }));
    EXPECT_EQ(failed.message, QStringLiteral("Error"));
    // With no answer there is no text of the service's to quote, so the alert has no "Description:
    // " part and asks for another try.
    EXPECT_EQ(failed.informative,
        QStringLiteral("We ran into an issue trying to create a reset link for your email. Please try again!"));
}

// Goes through cancelling, confirming and a refused turning off, and checks the box, the requests
// and the syncs after them.
TEST_F(PreferencesGeneralTest, TheGmailListsAreTurnedOnOnlyAfterTheQuestion)
{
    servicePreferencesHold({});
    pane->viewWillAppear();
    QCheckBox *lists = pane->categoriesFilterCheckbox();
    size_t before = mePatches().size();

    Shown asked;
    answer(QStringLiteral("Cancel"), asked);
    click(lists);
    EXPECT_EQ(asked.message, QStringLiteral("Turn on Gmail Categories?"));
    // The click had checked the box; cancelling takes that back, and neither a request nor a sync
    // follows.
    EXPECT_FALSE(lists->isChecked());
    run(200ms);
    EXPECT_EQ(mePatches().size(), before);
    EXPECT_TRUE(syncs.empty());

    clickInNextModal(QStringLiteral("Ok"));
    click(lists);
    EXPECT_TRUE(lists->isChecked());
    ASSERT_TRUE(patchesReach(before + 1));
    // One request carries all three lists, so the service never holds just some of them from this
    // control.
    const QJsonObject on = mePatches().back().value("preferences").toObject();
    EXPECT_EQ(on.value("showSocialList"), true);
    EXPECT_EQ(on.value("showPromotionsList"), true);
    EXPECT_EQ(on.value("showUpdatesList"), true);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !syncs.empty();
    }));
    // Turning the lists on asks for exactly one sync, and a full one.
    EXPECT_EQ(syncs, std::vector<bool> { true });

    // Off asks nothing; refused, the alert and the box back on.
    before = mePatches().size();
    service.expect("PATCH", "/service/v1/me").reply(500, R"({"error":"down"})");
    // Two separate messages are expected: the failed request with its status, and the setting
    // being put back after the service did not take it.
    const ExpectLog refusedLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
    const ExpectLog restoredLog(QStringLiteral("orvanta.system"), QStringLiteral("did not take the change"));
    Shown failed;
    answer(QStringLiteral("Ok"), failed);
    click(lists);
    ASSERT_TRUE(waitFor([&] { return !failed.message.isEmpty(); }));
    EXPECT_EQ(failed.message, QStringLiteral("Error updating Gmail Categories"));
    // The box follows the restored setting: the lists were on before the click and are on again
    // after the refusal.
    EXPECT_TRUE(lists->isChecked());
    // One request and no second try: the refused change is given up, not sent again.
    EXPECT_EQ(mePatches().size(), before + 1);
}

} // namespace
} // namespace orvanta::test
