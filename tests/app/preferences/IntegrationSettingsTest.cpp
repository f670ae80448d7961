// The integration settings pop-over over a main window: the row starts from
// the stored choice or, for a connection just made, on; a click toggles it;
// Done writes the choice to the service; Escape and clicks outside write
// nothing.
#include "PreferencesFixture.h"

#include "kit/Key.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "preferences/IntegrationSettingTableCellView.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "preferences/PreferencesHooks.h"

#include "User/Preferences.h"

#include "support/Outcome.h"

#include <QLabel>
#include <QTest>

namespace orvanta::test {
namespace {

// Opens the pop-over through its static entry point, clicks in it as a user would and compares
// three places: the row on screen, the requests sent and the preferences the service holds. The
// main window is supplied through the preferences' hooks, which read a member of the fixture, so a
// test can take the window away while the pop-over exists. The pop-over and the hooks are shared
// by the whole process, so they are closed and cleared after each test. The stored choice has to
// be set before opening, because the row takes its start from it.
const QString crmMePath = QStringLiteral("/service/v1/me");

class IntegrationSettingsTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(1000, 700);
        showActive(mainWindow.get());
        PreferencesHooks hooks;
        // The hook reads the member each time it is called, so a test changes the answer by
        // assigning shownOver, without installing new hooks.
        hooks.mainWindow = [this]() -> QWidget * { return shownOver; };
        setPreferencesHooks(hooks);
        shownOver = mainWindow.get();
    }
    void TearDown() override
    {
        // The pop-over is a child of the main window, so it is closed first. The hooks hold a
        // pointer to this fixture and must be cleared before it is gone.
        IntegrationSettingsViewController::popover()->closeNow();
        setPreferencesHooks({});
        mainWindow.reset();
        PreferencesTest::TearDown();
    }

    // The choice the service keeps, then the user read again.
    void storedChoiceIs(bool on)
    {
        {
            // The inner block frees the mutex before the refresh, which the service has to answer
            // from the same state.
            std::lock_guard lock(state->mutex);
            // JSON objects are values: the preferences are copied, changed and put back, so the
            // other settings stay as they were.
            QJsonObject preferences = state->users.at(QStringLiteral("demo-user")).user.value("preferences").toObject();
            preferences["syncEmailsToCrm"] = on;
            state->users.at(QStringLiteral("demo-user")).user["preferences"] = preferences;
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
        // Makes sure that the client has taken over the new value, since the pop-over starts from
        // the client's preferences and not from the service's.
        ASSERT_EQ(Preferences::sharedPreferences()->settings().syncEmailsToCrm, on);
    }
    // Gives null when the pop-over holds no controller of this kind, which the tests check at
    // once. The pop-over keeps the ownership.
    IntegrationSettingsViewController *open(bool created)
    {
        IntegrationSettingsViewController::showWithCreated(created);
        QCoreApplication::processEvents();
        auto *shown = dynamic_cast<IntegrationSettingsViewController *>(
            IntegrationSettingsViewController::popover()->contentViewController());
        if (shown)
            shown->tableView()->layoutSubtreeIfNeeded();
        return shown;
    }
    // A missing cell gives a name that matches no picture, so the comparison fails with a readable
    // value.
    QString rowImage(IntegrationSettingsViewController *popover)
    {
        auto *cell = dynamic_cast<IntegrationSettingTableCellView *>(popover->tableView()->viewAt(0, 0));
        return cell ? cell->imageName() : QStringLiteral("<none>");
    }
    void clickRow(IntegrationSettingsViewController *popover)
    {
        TableView *table = popover->tableView();
        // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport
        // and not to the table around it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    }
    // The CRM choices sent, in order.
    std::vector<bool> sentChoices() const
    {
        std::vector<bool> sent;
        for (const HttpRequest &request : service.requests()) {
            // A missing key gives an undefined value down the whole chain, so requests without a
            // body or about other preferences are passed over.
            const QJsonValue choice = request.json.toObject().value("preferences").toObject().value("syncEmailsToCrm");
            if (request.method == "PATCH" && request.path == crmMePath && choice.isBool())
                sent.push_back(choice.toBool());
        }
        return sent;
    }
    // Lets 16 ms pass before each look at the condition, so that timers and answers can arrive
    // between two looks.
    bool until(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    // A choice that was not stored as a boolean counts as neither on nor off, so the result is
    // false for both arguments.
    bool serviceHolds(bool on)
    {
        std::lock_guard lock(state->mutex);
        const QJsonValue held = state->users.at(QStringLiteral("demo-user"))
                                    .user.value("preferences")
                                    .toObject()
                                    .value("syncEmailsToCrm");
        return held.isBool() && held.toBool() == on;
    }

    std::unique_ptr<QWidget> mainWindow;
    QWidget *shownOver = nullptr;
};

TEST_F(IntegrationSettingsTest, TheRowStartsFromTheStoredChoiceOrOnForANewConnectionAndDoneSendsIt)
{
    // The row starts on when the connection is new or the stored choice is on. With false stored
    // and created true it shows green-check and sends true; with both false it shows gray-check
    // and sends false.
    const struct {
        const char *name;
        bool stored;
        bool created;
        const char *image;
        bool sent;
    } cases[] = {
        { "connected now over off", false, true, "green-check", true },
        { "connected now over on", true, true, "green-check", true },
        { "from the pane, off", false, false, "gray-check", false },
        { "from the pane, on", true, false, "green-check", true },
    };
    // The cases share one request log, which is why each compares against the count before its own
    // press: the fourth starts at 3 and waits for 4.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        storedChoiceIs(row.stored);
        IntegrationSettingsViewController *popover = open(row.created);
        ASSERT_TRUE(popover);
        EXPECT_EQ(rowImage(popover), row.image);
        EXPECT_EQ(popover->integrationTitle()->text(), QStringLiteral("Salesforce Integration"));
        EXPECT_EQ(popover->integrationDescriptionLabel()->text(),
            QStringLiteral("Display, create, and update Salesforce records in Orvanta"));
        EXPECT_EQ(IntegrationSettingsViewController::popover()->frame().size(), QSize(500, 440));

        // Done writes the choice, also one left as it was.
        const size_t before = sentChoices().size();
        click(popover->doneButton());
        ASSERT_TRUE(until([&] { return sentChoices().size() == before + 1; }));
        EXPECT_EQ(sentChoices().back(), row.sent);
        // The request is logged separately from the change it makes, so the stored value is waited
        // for as well.
        EXPECT_TRUE(until([&] { return serviceHolds(row.sent); }));
        // Closing gets a moment to finish, and the next case then opens the pop-over afresh.
        run(400ms);
        EXPECT_FALSE(IntegrationSettingsViewController::popover()->isShown());
    }
}

TEST_F(IntegrationSettingsTest, ClicksToggleTheRowWithoutSelectingItAndTwoBringItBack)
{
    storedChoiceIs(false);
    IntegrationSettingsViewController *popover = open(false);
    ASSERT_TRUE(popover);
    // Three clicks from off: on, off and on again, so the choice that Done sends at the end
    // differs from the stored one.
    const char *images[] = { "green-check", "gray-check", "green-check" };
    for (const char *image : images) {
        clickRow(popover);
        EXPECT_EQ(rowImage(popover), image);
        EXPECT_EQ(popover->selectedRows().at(0), QString(image) == "green-check");
        // The choice is kept in the controller's own list. The table's selection stays empty, so
        // no highlight is drawn over the row.
        EXPECT_TRUE(popover->tableView()->selectedRowIndexes().empty());
    }
    // Nothing is written while the row is toggled.
    run(500ms);
    EXPECT_TRUE(sentChoices().empty());
    click(popover->doneButton());
    ASSERT_TRUE(until([&] { return !sentChoices().empty(); }));
    EXPECT_EQ(sentChoices().back(), true);
}

TEST_F(IntegrationSettingsTest, ItFadesInOverTheMainWindowAndStaysOpenOnAClickOutside)
{
    storedChoiceIs(true);
    IntegrationSettingsViewController *popover = open(false);
    ASSERT_TRUE(popover);
    PopoverWindowController *shown = IntegrationSettingsViewController::popover();
    EXPECT_EQ(shown->window()->parentWidget(), mainWindow.get());
    // Two pixels of tolerance cover the rounding when the sizes are halved.
    EXPECT_LE((shown->frame().center() - mainWindow->rect().center()).manhattanLength(), 2);
    EXPECT_FALSE(shown->isTrackingCloseEvents());
    run(500ms);
    // Half a second in, the view is still less than half opaque. After 1.8 seconds more, 2.3 in
    // all, it must have reached full opacity.
    EXPECT_LT(kit::alpha(popover->view()), 0.5);
    run(1800ms);
    EXPECT_DOUBLE_EQ(kit::alpha(popover->view()), 1.0);

    click(mainWindow.get(), QPoint(20, 20));
    run(500ms);
    EXPECT_TRUE(shown->isShown());
    EXPECT_TRUE(sentChoices().empty());
}

TEST_F(IntegrationSettingsTest, EscapeClosesItWithoutWritingAnything)
{
    storedChoiceIs(false);
    // Opened as for a new connection, the row starts on although the stored choice is off, so
    // there is a difference that could be written by mistake.
    IntegrationSettingsViewController *popover = open(true);
    ASSERT_TRUE(popover);
    // Lets the fade-in end before the row is clicked.
    run(2100ms);
    clickRow(popover);
    // The key is sent to the widget that has the focus, which therefore has to lie inside the
    // pop-over.
    ASSERT_TRUE(IntegrationSettingsViewController::popover()->window()->isAncestorOf(QApplication::focusWidget()));
    pressKey(QApplication::focusWidget(), Key::escape);
    run(500ms);
    EXPECT_FALSE(IntegrationSettingsViewController::popover()->isShown());
    EXPECT_TRUE(sentChoices().empty());
    // The client's own copy is unchanged too, not just the service's.
    EXPECT_FALSE(Preferences::sharedPreferences()->settings().syncEmailsToCrm);
}

TEST_F(IntegrationSettingsTest, WithoutAMainWindowNothingIsMadeOrReplaced)
{
    IntegrationSettingsViewController *first = open(false);
    ASSERT_TRUE(first);
    PopoverWindowController *held = IntegrationSettingsViewController::popover();
    const struct {
        const char *name;
        bool hookSet;
    } cases[] = { { "the hook answers null", true }, { "no hook", false } };
    // The order matters: the second case clears the hooks, and they are not set again within the
    // test.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        shownOver = nullptr;
        if (!row.hookSet)
            setPreferencesHooks({});
        IntegrationSettingsViewController::showWithCreated(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(IntegrationSettingsViewController::popover(), held);
        // The same controller must still be in place. Comparing the pointers comes before first is
        // used again below.
        EXPECT_EQ(held->contentViewController(), first);
        // Opening with true would have started the row on, so a row that is still off shows that
        // the call did not reach the existing content.
        EXPECT_EQ(first->selectedRows().at(0), false);
    }
}

} // namespace
} // namespace orvanta::test
