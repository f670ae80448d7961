// The integrations pane over the real integration and team stores, the demo
// user signed in: its rows by what the store holds, when it redraws, and
// its two buttons.
#include "app/preferences/PreferencesFixture.h"

#include "controls/DesignableView.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "preferences/PreferencesIntegrationsTableCellView.h"
#include "preferences/PreferencesIntegrationsViewController.h"

#include "Base/Dispatch/Queue.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/DisposeBag.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"

#include <QLabel>

namespace orvanta::test {
namespace {

// The row as drawn: badge, configure button (shown, enabled, title),
// settings button.
struct Drawn {
    bool badge;
    bool configure;
    bool enabled;
    QString title;
    bool settings;
    // Compares all five fields, so one EXPECT_EQ checks a whole row; googletest finds PrintTo
    // below by argument-dependent lookup and prints both rows when they differ.
    friend bool operator==(const Drawn &, const Drawn &) = default;
    friend void PrintTo(const Drawn &d, std::ostream *os)
    {
        *os << "badge " << d.badge << " configure " << d.configure << " enabled " << d.enabled << " \""
            << d.title.toStdString() << "\" settings " << d.settings;
    }
};

// Owns the pane and its window, and collects the sign-in addresses the team store announces, so a
// test can check what a button press led to without opening a browser.
class PreferencesIntegrationsTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        // Waits for the demo user's team, since a later test dereferences currentTeam() unchecked.
        // A fatal failure here makes googletest skip the test body.
        ASSERT_TRUE(waitFor([this] {
            drain(Queue::Sync);
            return stores->teamStore().currentTeam().has_value();
        }));
        bag.insert(stores->teamStore().subscribe([this](const TeamStoreAction &action) {
            if (action.kind() == TeamStoreAction::Case::salesforceAuthentication)
                addresses.push_back(action.url());
        }));
    }
    void TearDown() override
    {
        // The layout made the window the parent of the pane's view, so the window goes first,
        // while the controller is still alive. Both go before the base class takes down what it
        // set up.
        window.reset();
        pane.reset();
        PreferencesTest::TearDown();
    }

    // Answers the integrations request with this body and fetches it through the store, then lets
    // the Sync queue and the clock run so that a pane already built has received the list. An
    // ASSERT in a helper leaves just the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE.
    void setIntegrations(const QString &body)
    {
        service.allow("GET", "/service/v1/integrations").reply(200, body.toUtf8());
        Outcome<Integrations> fetched;
        fetched.subscribe(stores->integrationStore().getIntegrations(true));
        ASSERT_TRUE(fetched.waitForEnd());
        ASSERT_TRUE(drain(Queue::Sync));
        run(20ms);
    }
    void makePane(bool shown = true)
    {
        // Without `shown` the controller is built and its view() is not touched, which lets a test
        // deliver a list before there is a view.
        pane = std::make_unique<PreferencesIntegrationsViewController>(stores->integrationStore(), stores->teamStore());
        if (!shown)
            return;
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(pane->view());
        window->resize(700, 500);
        pane->viewWillAppear();
        showActive(window.get());
        run(50ms);
    }
    PreferencesIntegrationsTableCellView *row()
    {
        // Null when the table has no view at that place or the view is of another class; drawn()
        // relies on this.
        return dynamic_cast<PreferencesIntegrationsTableCellView *>(pane->tableView()->viewAt(0, 0));
    }
    Drawn drawn()
    {
        PreferencesIntegrationsTableCellView *cell = row();
        // A missing row reads as all false with no title. No expected row here looks like that, so
        // the comparison fails rather than passing by accident.
        if (!cell)
            return {};
        // isVisible() is true in Qt only if the ancestors are visible too, so the window must be
        // up. The title is read only from a visible button: for "ok" the button is hidden and the
        // title counts as empty, whatever text it still holds.
        return { cell->enabledView()->isVisible(), cell->configureButton()->isVisible(),
            cell->configureButton()->isEnabled(),
            cell->configureButton()->isVisible() ? cell->configureButton()->text() : QString(),
            cell->settingsButton()->isVisible() };
    }

    std::unique_ptr<PreferencesIntegrationsViewController> pane;
    std::unique_ptr<QWidget> window;
    DisposeBag bag;
    std::vector<QUrl> addresses;
};

QString listOf(const QString &status)
{
    return QStringLiteral(R"([{"type": "salesforce", "status": "%1"}])").arg(status);
}

const Drawn notEnabled { false, true, true, QStringLiteral("Enable"), false };

TEST_F(PreferencesIntegrationsTest, TheSalesforceRowIsDrawnFromTheFirstSalesforceIntegration)
{
    struct Case {
        const char *name;
        // No value means no fetch at all: the store is emptied and the pane configured by hand.
        std::optional<QString> list;
        Drawn expected;
    };
    // In "twoFirstDecides" the entries are none, salesforce ready, salesforce ok. Connect is
    // expected, so neither the first entry of the list nor the last Salesforce one may decide.
    const std::vector<Case> cases {
        { "noList", std::nullopt, notEnabled },
        { "onlyNone", QStringLiteral(R"([{"type": "none", "status": "ok"}, {"type": "other", "status": "ok"}])"),
            notEnabled },
        { "ok", listOf("ok"), { true, false, false, QString(), true } },
        { "invalid", listOf("invalid"), { true, true, true, QStringLiteral("Reauthorize"), false } },
        { "ready", listOf("ready"), { true, true, true, QStringLiteral("Connect"), false } },
        { "disabled", listOf("disabled"), notEnabled },
        { "twoFirstDecides",
            QStringLiteral(R"([{"type": "none", "status": "ok"}, {"type": "salesforce", "status": "ready"},)"
                           R"( {"type": "salesforce", "status": "ok"}])"),
            { true, true, true, QStringLiteral("Connect"), false } },
    };
    // One pane serves all the cases, so a row must also undo what the case before it drew:
    // "invalid" after "ok" has to hide the settings button again and bring the configure button
    // back.
    makePane();
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.list) {
            ASSERT_NO_FATAL_FAILURE(setIntegrations(*row.list));
        } else {
            // Emptying the store does not redraw the pane, hence the direct configure().
            stores->integrationStore().reset();
            pane->configure();
        }
        run(50ms);
        KitTableView *table = pane->tableView();
        ASSERT_EQ(table->numberOfRows(), 2);
        EXPECT_EQ(drawn(), row.expected);
        // The loop variable hides the member function of the same name, so `this->` is needed.
        PreferencesIntegrationsTableCellView *cell = this->row();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("Salesforce"));
        EXPECT_EQ(cell->descriptionLabel()->text(),
            QStringLiteral("Display, create, and update Salesforce records in Orvanta"));
        EXPECT_FALSE(cell->integrationLogo()->pixmap().isNull());
        EXPECT_EQ(table->viewAt(0, 0)->height(), 100);
        ASSERT_TRUE(table->viewAt(0, 1));
        EXPECT_EQ(table->viewAt(0, 1)->objectName(), QStringLiteral("moreCell"));
        EXPECT_EQ(table->viewAt(0, 1)->height(), 80);
        // No row can be selected.
        click(table->viewAt(0, 0), QPoint(5, 5));
        click(table->viewAt(0, 1), QPoint(5, 5));
        EXPECT_TRUE(table->selectedRowIndexes().empty());
    }
}

TEST_F(PreferencesIntegrationsTest, ItRedrawsOnTheStoresEventsAndWhenAboutToAppearNotOnASignInAddress)
{
    // Before the view: only the list changes.
    makePane(false);
    ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("ok")));
    ASSERT_EQ(pane->userIntegrations().size(), 1u);
    // The list reached the pane through its subscription to the store, with no view made and no
    // call to viewWillAppear().
    EXPECT_EQ(pane->userIntegrations().front().status, IntegrationStatus::ok);
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(pane->view());
    window->resize(700, 500);
    showActive(window.get());
    run(50ms);
    // The view is drawn from the list the pane already held; viewWillAppear() has not been called
    // in this test yet.
    EXPECT_TRUE(drawn().settings);

    // The store forgets its list without an event: the pane keeps its rows
    // until one of its occasions.
    struct Occasion {
        const char *name;
        std::function<void()> happen;
        bool redraws;
    };
    const QString team = stores->teamStore().currentTeam()->id;
    // "signInAddress" is the counterexample: it comes from the same team store as the two team
    // actions, but must leave the rows alone.
    const std::vector<Occasion> occasions {
        { "signInAddress",
            [this] {
                stores->teamStore().emit(
                    TeamStoreAction::salesforceAuthentication(QUrl(QStringLiteral("https://sf.invalid/"))));
            },
            false },
        { "newTeam", [this, team] { stores->teamStore().emit(TeamStoreAction::new_(team)); }, true },
        { "updatedTeam", [this, team] { stores->teamStore().emit(TeamStoreAction::updated(team)); }, true },
        { "aboutToAppear", [this] { pane->viewWillAppear(); }, true },
        { "integrationStoreEvent", [this] { stores->integrationStore().getIntegrations(false).subscribe([](auto) {}); },
            true },
    };
    for (const Occasion &occasion : occasions) {
        SCOPED_TRACE(occasion.name);
        ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("ok")));
        ASSERT_TRUE(drawn().settings);
        // This occasion needs a list to show, so the store is given "ready" instead of being
        // emptied; the redraw then appears as Connect, not as the row for no integration.
        if (QString::fromLatin1(occasion.name) == QLatin1String("integrationStoreEvent"))
            ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("ready")));
        else
            stores->integrationStore().reset();
        occasion.happen();
        run(50ms);
        if (!occasion.redraws) {
            // The store is empty by now, so the settings button and the one integration come from
            // what the pane kept. The parentheses stop the macro from splitting the braces at
            // their commas.
            EXPECT_EQ(drawn(), (Drawn { true, false, false, QString(), true }));
            EXPECT_EQ(pane->userIntegrations().size(), 1u);
        } else if (QString::fromLatin1(occasion.name) == QLatin1String("integrationStoreEvent")) {
            EXPECT_EQ(drawn(), (Drawn { true, true, true, QStringLiteral("Connect"), false }));
        } else {
            EXPECT_EQ(drawn(), notEnabled);
            EXPECT_TRUE(pane->userIntegrations().empty());
        }
    }
}

TEST_F(PreferencesIntegrationsTest, TheButtonsConnectAndOpenTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("ready")));
    makePane();
    click(row()->configureButton());
    // Each pass moves the clock on 16 ms, so work that is due later can run while waiting.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return addresses.size() == 1;
    }));
    // Just the end of the path is compared, which leaves the host to the test's configuration.
    EXPECT_TRUE(addresses.front().path().endsWith(QStringLiteral("salesforce/signin")));

    // A lapsed link asks for the re-authorisation address.
    ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("invalid")));
    EXPECT_EQ(drawn().title, QStringLiteral("Reauthorize"));
    // Set up before the click, so the request finds this answer. The address in the reply must
    // come back unchanged as the second one collected.
    service.expect("POST", "/service/v1/integrations/reauthorize")
        .reply(200, R"({"url": "https://signin.invalid/salesforce/again"})");
    click(row()->configureButton());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return addresses.size() == 2;
    }));
    EXPECT_EQ(addresses.back(), QUrl(QStringLiteral("https://signin.invalid/salesforce/again")));
    EXPECT_TRUE(service.verify());

    ASSERT_NO_FATAL_FAILURE(setIntegrations(listOf("ok")));
    click(row()->settingsButton());
    // An empty optional differs from one holding false, so this also fails if no settings
    // controller was created.
    EXPECT_EQ(IntegrationSettingsViewController::lastCreated(), std::optional<bool>(false));
}

} // namespace
} // namespace orvanta::test
