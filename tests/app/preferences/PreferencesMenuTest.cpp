// The preferences menu: its rows and their cells, choices by click and by
// the bus, Back, the account page, the team's name and the templates tip.
#include "PreferencesFixture.h"

#include "kit/Popover.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "preferences/PreferencesCategoryTableCellView.h"

#include "Base/Network/API.h"
#include "User/Team.h"

#include "support/Outcome.h"
#include "support/widgets/OpenedLinks.h"

#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTest>

namespace orvanta::test {
namespace {

// Stands for the container: what the menu tells it.
class RecordingMenuDelegate : public PreferencesMenuViewControllerDelegate {
public:
    void categoryWasSelected(PreferenceCategory category) override { chosen.push_back(category); }
    // Kept in order and with repeats, so a choice reported twice shows up as two entries.
    std::vector<PreferenceCategory> chosen;
};

// Puts one menu, made by the storyboard-style factory, into a real window, and records both what
// it tells its delegate and what kinds of action reach the state store. The appearance calls are
// left to menuAppears, so a case can look at the menu before it first appears.
class PreferencesMenuTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        ViewController *made = ControllerFactory::instantiateViewController(
            QStringLiteral("Preferences"), QStringLiteral("menuViewController"));
        // The factory returns the base type. If the cast fails, the pointer is null and the
        // assertion ends the set-up before anything uses it.
        menuController.reset(dynamic_cast<PreferencesMenuViewController *>(made));
        ASSERT_TRUE(menuController);
        menuController->setDelegate(&delegate);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the view a child of the window, so deleting the window deletes the view
        // with it.
        layout->addWidget(menuController->view());
        window->resize(PreferencesMenuViewController::menuWidth, 600);
        showActive(window.get());
        // The callback captures this and writes to kinds, so the subscription has to end before
        // the fixture goes.
        actions = StateStore::sharedInstance().subscribe(
            [this](const StateStoreAction &action) { kinds.push_back(action.kind()); });
    }
    void TearDown() override
    {
        // The popover is reached through a static accessor and outlives the fixture. Left open, a
        // tip from one case would be found by shownTip in the next.
        TooltipViewController::popover().close();
        actions.dispose();
        // The window goes before the controller, and both go before the base fixture takes down
        // what they were built on.
        window.reset();
        menuController.reset();
        PreferencesTest::TearDown();
    }

    // Calls the two appearance steps by hand, in the order a container would. The 50 ms that
    // follow count towards the delay of the templates tip, which the tip cases allow for.
    void menuAppears()
    {
        menuController->viewWillAppear();
        menuController->viewDidAppear();
        run(50ms);
    }
    TableView *table() { return menuController->tableView(); }
    QPoint rowCentre(int row)
    {
        // Row rectangles are in the coordinates of the whole content, while clicks go to the
        // viewport. With a row centred at y 200 and the list scrolled by 50, the click has to land
        // at y 150.
        return table()->rectOfRow(row).center() - QPoint(0, table()->verticalScrollBar()->value());
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        click(table()->viewport(), rowCentre(row), Qt::LeftButton, modifiers);
        run(16ms);
    }
    static Popover &tipPopover() { return TooltipViewController::popover(); }
    // Gives no value when the popover is closed, when it holds some other controller, or when the
    // tooltip controller has no tip, so comparing with nullopt covers the three together.
    static std::optional<OnboardingTip> shownTip()
    {
        if (!tipPopover().isShown())
            return std::nullopt;
        auto *tip = dynamic_cast<TooltipViewController *>(tipPopover().contentViewController());
        return tip ? tip->tooltip() : std::nullopt;
    }

    // Declared before the controller that is given its address, so it is destroyed after it even
    // if the tear-down did not run to its end.
    RecordingMenuDelegate delegate;
    std::unique_ptr<PreferencesMenuViewController> menuController;
    std::unique_ptr<QWidget> window;
    Disposable actions;
    std::vector<StateStoreAction::Kind> kinds;
};

TEST(PreferenceCategoryTitles, EachCategoryIsItsExactTitle)
{
    const PreferenceCategory all[] = { PreferenceCategory::General, PreferenceCategory::Accounts,
        PreferenceCategory::Notifications, PreferenceCategory::Composing, PreferenceCategory::Templates,
        PreferenceCategory::Advanced, PreferenceCategory::Team, PreferenceCategory::Integrations };
    // Goes from category to title and back, which fails if a title is not recognised or if two
    // categories share one.
    for (PreferenceCategory category : all)
        EXPECT_EQ(preferenceCategory(rawValue(category)), category) << rawValue(category).toStdString();
    EXPECT_EQ(preferenceCategory(u"Team"), PreferenceCategory::Team);
    // The match allows no difference in case, no surrounding space, no longer word and no empty
    // text.
    for (const char16_t *other : { u"team", u"TEAM", u" Team", u"Team ", u"", u"Teams" })
        EXPECT_EQ(preferenceCategory(other), std::nullopt) << QString::fromUtf16(other).toStdString();
}

TEST_F(PreferencesMenuTest, EightTitledRowsWithRowZeroSelectedAndIntegrationsMarkedNew)
{
    EXPECT_EQ(table()->numberOfRows(), 0); // nothing until the menu first appears
    menuAppears();
    const QStringList titles { "General", "Accounts", "Notifications", "Composing", "Templates", "Advanced", "Team",
        "Integrations" };
    // An assertion rather than an expectation, because the loop below asks for the view of each of
    // these rows.
    ASSERT_EQ(table()->numberOfRows(), 8);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        // The column comes first and the row second.
        auto *cell = dynamic_cast<PreferencesCategoryTableCellView *>(table()->viewAt(0, row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textField()->text(), titles[row]);
        // Integrations, the last row, has its own cell identifier and is the one with a badge. The
        // badge is checked in both directions, so one on an ordinary row fails too.
        const bool integrations = row == 7;
        EXPECT_EQ(KitTableView::identifier(cell),
            integrations ? PreferencesMenuViewController::newCategoryCellIdentifier()
                         : PreferencesMenuViewController::categoryCellIdentifier());
        EXPECT_EQ(cell->badge() != nullptr, integrations);
    }
    EXPECT_EQ(table()->selectedRowIndexes(), (std::set<int> { 0 }));
    // Row zero is selected by the menu itself, and that selection must not be reported as a
    // choice.
    EXPECT_TRUE(delegate.chosen.empty());
}

TEST_F(PreferencesMenuTest, AClickTellsTheDelegateOnceTheBusSelectsWithoutItAndNothingEmptiesTheSelection)
{
    menuAppears();
    clickRow(1);
    EXPECT_EQ(delegate.chosen, (std::vector<PreferenceCategory> { PreferenceCategory::Accounts }));
    EXPECT_EQ(table()->selectedRow(), 1);

    // Drops the Accounts click, so that whatever is found below came from the choice made over the
    // bus.
    delegate.chosen.clear();
    choose(PreferenceCategory::Templates);
    EXPECT_EQ(table()->selectedRow(), 4);
    EXPECT_TRUE(delegate.chosen.empty());

    // Letters select nothing, a click below the rows or a Ctrl+click on the
    // selected row empties nothing.
    table()->setFocus();
    // Without the focus, the key presses might not reach the table and the check after them would
    // prove nothing.
    ASSERT_TRUE(table()->hasFocus());
    for (Key letter : { Key::a, Key::g, Key::t, Key::i })
        pressKey(table(), letter);
    EXPECT_EQ(table()->selectedRowIndexes(), (std::set<int> { 4 }));
    // Makes sure that the click 4 pixels above the viewport's bottom edge falls on empty space. If
    // the rows reached that far, it would select one instead.
    ASSERT_LT(table()->rectOfRow(7).bottom(), table()->viewport()->height() - 4);
    click(table()->viewport(), QPoint(40, table()->viewport()->height() - 4));
    run(16ms);
    EXPECT_EQ(table()->selectedRowIndexes(), (std::set<int> { 4 }));
    clickRow(4, Qt::ControlModifier);
    EXPECT_EQ(table()->selectedRowIndexes(), (std::set<int> { 4 }));
    // Clicking the selected row again may or may not be reported, and both pass. What must not
    // appear is a different category.
    for (PreferenceCategory chosen : delegate.chosen)
        EXPECT_EQ(chosen, PreferenceCategory::Templates);
}

TEST_F(PreferencesMenuTest, BackEmitsOneToggleAndNothingElse)
{
    menuAppears();
    // Forgets the actions sent while the menu appeared, so the comparison below sees just those
    // caused by the click.
    kinds.clear();
    click(menuController->backButton());
    run(16ms);
    EXPECT_EQ(kinds, (std::vector<StateStoreAction::Kind> { StateStoreAction::Kind::preferencesToggled }));
    EXPECT_EQ(table()->selectedRow(), 0);
    EXPECT_TRUE(delegate.chosen.empty());
}

TEST_F(PreferencesMenuTest, TheAccountLinkCarriesTheEncodedAddressAndThePageShowsItEscaped)
{
    OpenedLinks links({ QStringLiteral("http"), QStringLiteral("https") });
    menuAppears();
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    // Characters with a meaning in a query must be encoded. A bare plus is commonly read as a
    // space, an ampersand would end the value and a hash would start the fragment. The letter ë is
    // two bytes in UTF-8, hence %C3%AB.
    const struct {
        QString email;
        QByteArray query; // as the link carries it
        QByteArray shown; // as the page has it
    } cases[] = {
        { "dana+test@orvanta-demo.invalid", "email=dana%2Btest%40orvanta-demo.invalid",
            "dana+test@orvanta-demo.invalid" },
        { "a&b#c d@orvanta-demo.invalid", "email=a%26b%23c%20d%40orvanta-demo.invalid",
            "a&amp;b#c d@orvanta-demo.invalid" },
        { QStringLiteral("zoë<b>@exämple.invalid"), "email=zo%C3%AB%3Cb%3E%40ex%C3%A4mple.invalid",
            QStringLiteral("zoë&lt;b&gt;@exämple.invalid").toUtf8() },
    };
    QNetworkAccessManager network;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        // The address changes without a new appearance of the menu, so the link has to be built
        // from the user at the moment of the click.
        user->setEmail(c.email);
        links.opened.clear();
        click(menuController->orvantaAccountButton());
        ASSERT_EQ(links.opened.size(), 1u);
        const QUrl opened = links.opened.front();
        EXPECT_EQ(opened.toString(QUrl::RemoveQuery), service.baseUrl(ServiceDouble::Base::AccountWeb).toString());
        // Compared fully encoded, since the default form of a QUrl decodes some of the escapes
        // this check is about.
        EXPECT_EQ(opened.query(QUrl::FullyEncoded).toLatin1(), c.query);
        // Follows the link for real, to show that the page decodes the query back to the same
        // address. The reply is owned by the loop body and is deleted before the manager.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(opened)));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The brackets require the address to be the entire text between two tags, so a cut or
        // unescaped one does not match.
        EXPECT_TRUE(reply->readAll().contains(">" + c.shown + "<"));
    }

    // Signed out: the bare page.
    UserStore::sharedInstance().clear();
    links.opened.clear();
    click(menuController->orvantaAccountButton());
    ASSERT_EQ(links.opened.size(), 1u);
    EXPECT_FALSE(links.opened.front().hasQuery());
    EXPECT_EQ(links.opened.front(), service.baseUrl(ServiceDouble::Base::AccountWeb));
}

TEST_F(PreferencesMenuTest, TheTeamLabelFollowsTheTeamStoresUpdatesAsPlainElidedText)
{
    TeamStore &teams = TeamStore::sharedInstance();
    // Starts with no team, which the label shows as empty text.
    teams.setCurrentTeam(std::nullopt);
    menuAppears();
    EXPECT_EQ(menuController->teamNameLabel()->fullText(), QString());

    const QString longName = QString(10000, u'W');
    const struct {
        const char *name;
        QString team;
    } cases[] = {
        { "plain", QStringLiteral("Porthaven Studio") },
        { "10,000 characters", longName },
        { "right to left", QStringLiteral("\u05E1\u05D8\u05D5\u05D3\u05D9\u05D5 \u202Eevil") },
        { "markup", QStringLiteral("<b>Bold</b> &amp; <img src=x>") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = menuController->teamNameLabel()->fullText();
        teams.setCurrentTeam(Team(QJsonObject { { "id", "team-1" }, { "name", c.team } }));
        // Setting the team alone does not change the label. It is the store's event that makes the
        // menu read the name again.
        EXPECT_EQ(menuController->teamNameLabel()->fullText(), before); // until the store tells
        teams.emit(TeamStoreAction::updated(QStringLiteral("team-1")));
        run(16ms);
        ElidedLabel *label = menuController->teamNameLabel();
        // The full text is compared because the drawn text may be shortened to fit.
        EXPECT_EQ(label->fullText(), c.team);
        // A QLabel left to detect the format could render the markup case as bold text and an
        // image.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The name of 10,000 letters must be cut short, not widen the label past the menu.
        EXPECT_LE(label->width(), PreferencesMenuViewController::menuWidth);
    }
    // Events other than new and updated leave the label as it is.
    teams.setCurrentTeam(Team(QJsonObject { { "id", "team-2" }, { "name", "Other" } }));
    teams.emit(TeamStoreAction::salesforceAuthentication(QUrl("https://example.invalid")));
    run(16ms);
    EXPECT_NE(menuController->teamNameLabel()->fullText(), QStringLiteral("Other"));
    teams.emit(TeamStoreAction::new_(QStringLiteral("team-2")));
    run(16ms);
    EXPECT_EQ(menuController->teamNameLabel()->fullText(), QStringLiteral("Other"));

    teams.setCurrentTeam(std::nullopt);
    // An update that finds no current team empties the label and does not keep the last name.
    teams.emit(TeamStoreAction::updated(QStringLiteral("team-2")));
    run(16ms);
    EXPECT_EQ(menuController->teamNameLabel()->fullText(), QString());
}

TEST_F(PreferencesMenuTest, TheTemplatesTipComesASecondAfterTheMenuAppearsUnlessTemplatesIsSelected)
{
    menuAppears(); // 50 ms of the second gone
    // 50 ms and 900 ms make 950, just short of the second. The next 100 bring it to 1050, just
    // past it.
    run(900ms);
    EXPECT_EQ(shownTip(), std::nullopt);
    run(100ms);
    ASSERT_EQ(shownTip(), OnboardingTip(OnboardingTip::Kind::MessageTemplatePreference));
    // Beside the Templates row.
    QWidget *row = table()->viewAt(0, 4);
    ASSERT_TRUE(row);
    // Both rectangles are put in screen coordinates, because a widget's own position is relative
    // to its parent and the two would not be comparable.
    const QRect rowOnScreen(row->mapToGlobal(QPoint()), row->size());
    const QRect tipOnScreen(tipPopover().frame()->mapToGlobal(QPoint()), tipPopover().frame()->size());
    // The tip need not touch the row. A margin of 60 pixels on each side leaves room for a gap.
    EXPECT_TRUE(rowOnScreen.adjusted(-60, -60, 60, 60).intersects(tipOnScreen));
}

TEST_F(PreferencesMenuTest, NoTemplatesTipWhileTemplatesIsSelected)
{
    menuAppears();
    // Chosen about 50 ms after the menu appears, well before the tip is due. The wait then runs to
    // about 1250 ms, past the moment it would have come.
    choose(PreferenceCategory::Templates);
    run(1200ms);
    EXPECT_EQ(shownTip(), std::nullopt);
    // Asks the tip itself as well as the popover, so that staying away does not count as having
    // been shown.
    EXPECT_FALSE(OnboardingTip(OnboardingTip::Kind::MessageTemplatePreference).isShown());
}

} // namespace
} // namespace orvanta::test
