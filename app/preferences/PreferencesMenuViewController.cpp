/*
 * Builds the preferences menu column and keeps its selection in step with the state bus.
 * viewDidLoad() makes the widgets and subscribes to the state and team stores; viewWillAppear()
 * then fills m_categories, and viewDidAppear() makes sure a row is selected. Row numbers are
 * indexes into m_categories throughout, so selection, cells and the tip depend on that vector
 * being filled first. A click travels out through shouldSelectRow() to the delegate, while a
 * selection made elsewhere travels in through handleStateAction().
 */
#include "preferences/PreferencesMenuViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "kit/OpenURL.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "preferences/PreferencesCategoryTableCellView.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The order here is the order of the rows. Templates sits at index 4, which templatesRow repeats,
// so moving an entry before it means changing that constant too.
constexpr PreferenceCategory allCategories[] = { PreferenceCategory::General, PreferenceCategory::Accounts,
    PreferenceCategory::Notifications, PreferenceCategory::Composing, PreferenceCategory::Templates,
    PreferenceCategory::Advanced, PreferenceCategory::Team, PreferenceCategory::Integrations };

// The row the templates tip points at, in the fixed order above.
constexpr int templatesRow = 4;

} // namespace

PreferencesMenuViewController::PreferencesMenuViewController(
    UserStore &userStore, TeamStore &teamStore, StateStore &states)
    : m_userStore(userStore)
    , m_teamStore(teamStore)
    , m_states(states)
{
}

PreferencesMenuViewController::~PreferencesMenuViewController()
{
    // Ends both store subscriptions before the table is detached and the members go.
    m_forever.dispose();
    // The table outlives nothing of ours, but may still be asked while its
    // view goes with this controller's.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

TableView *PreferencesMenuViewController::tableView()
{
    // Called for its effect: loading the view runs viewDidLoad(), which creates the widget
    // returned below. The other accessors do the same, so they can be used before the menu has
    // appeared.
    view();
    return m_tableView;
}

Button *PreferencesMenuViewController::backButton()
{
    view();
    return m_backButton;
}

Button *PreferencesMenuViewController::backButtonImage()
{
    view();
    return m_backButtonImage;
}

Button *PreferencesMenuViewController::orvantaAccountButton()
{
    view();
    return m_accountButton;
}

ElidedLabel *PreferencesMenuViewController::teamNameLabel()
{
    view();
    return m_teamNameLabel;
}

void PreferencesMenuViewController::viewDidLoad()
{
    QWidget *root = view();
    root->setFixedWidth(menuWidth);
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    // Without this a child widget does not paint the Window colour set just above.
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(0);

    auto *back = new QHBoxLayout;
    back->setContentsMargins(12, 0, 12, 12);
    back->setSpacing(2);
    m_backButtonImage = new Button(QStringLiteral("‹"));
    m_backButtonImage->setFlat(true);
    m_backButtonImage->setFixedWidth(16);
    m_backButton = new Button(QStringLiteral("Back"));
    m_backButton->setFlat(true);
    m_backButton->setTitleTextColor(colorWithRgba(u"#36454F"));
    back->addWidget(m_backButtonImage);
    back->addWidget(m_backButton);
    back->addStretch();
    layout->addLayout(back);
    // The arrow and the word are separate buttons with one action, so a click on either leaves the
    // preferences.
    QObject::connect(m_backButton, &QPushButton::clicked, this, [this] { backButtonPressed(); });
    QObject::connect(m_backButtonImage, &QPushButton::clicked, this, [this] { backButtonPressed(); });

    m_tableView = new TableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::StrongFocus);
    m_tableView->setRowHeight(rowHeight);
    m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::regular);
    m_tableView->setAllowsMultipleSelection(false);
    // The two kinds of cell differ in a constructor argument, so each has its own identifier.
    // viewFor() asks for the second kind for Integrations alone.
    m_tableView->registerCell(categoryCellIdentifier(), [] { return new PreferencesCategoryTableCellView(false); });
    m_tableView->registerCell(newCategoryCellIdentifier(), [] { return new PreferencesCategoryTableCellView(true); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The stretch of 1 gives the table the spare height, which keeps the team name and the account
    // button at the bottom.
    layout->addWidget(m_tableView, 1);

    m_teamNameLabel = new ElidedLabel;
    m_teamNameLabel->setContentsMargins(20, 0, 12, 8);
    QPalette teamColors = m_teamNameLabel->palette();
    teamColors.setColor(QPalette::WindowText, ColorPalette::gray());
    m_teamNameLabel->setPalette(teamColors);
    layout->addWidget(m_teamNameLabel);

    auto *account = new QHBoxLayout;
    account->setContentsMargins(16, 0, 16, 0);
    m_accountButton = new Button(QStringLiteral("Orvanta Account"));
    m_accountButton->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_accountButton->setBackgroundColor(colorWithRgba(u"#fafafa"));
    m_accountButton->setBorderColor(colorWithRgba(u"#eeeeee"));
    m_accountButton->setBorderWidth(1);
    m_accountButton->setCornerRadius(3);
    m_accountButton->setMinimumHeight(28);
    account->addWidget(m_accountButton);
    layout->addLayout(account);
    QObject::connect(m_accountButton, &QPushButton::clicked, this, [this] { orvantaAccountButtonPressed(); });

    // The callbacks hold the controller through a QPointer, so one that runs after it is gone does
    // nothing.
    QPointer<PreferencesMenuViewController> self(this);
    m_forever.add(m_states.observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
        if (self)
            self->handleStateAction(action);
    }));
    subscribeTeamStore();
}

void PreferencesMenuViewController::handleStateAction(const StateStoreAction &action)
{
    // The payload is null for other kinds of action, which are ignored.
    const auto *selected = action.payload<StateStoreAction::PreferencesSelected>();
    if (!selected)
        return;
    // Turns the category into its row, for example Composing into row 3. Before the first
    // viewWillAppear() m_categories is empty, so nothing matches and the selection stays as it is.
    const auto found = std::find(m_categories.begin(), m_categories.end(), selected->category);
    if (found != m_categories.end())
        m_tableView->selectRowIndexes({ int(found - m_categories.begin()) }, false);
}

void PreferencesMenuViewController::subscribeTeamStore()
{
    QPointer<PreferencesMenuViewController> self(this);
    m_forever.add(m_teamStore.observeOn(Scheduler::main()).subscribe([self](const TeamStoreAction &action) {
        // Other kinds of team store action leave the label alone.
        if (self && (action.kind() == TeamStoreAction::Case::new_ || action.kind() == TeamStoreAction::Case::updated))
            self->updateTeamName();
    }));
}

void PreferencesMenuViewController::updateTeamName()
{
    // With no current team the label is cleared, so an earlier team's name does not linger.
    const std::optional<Team> team = m_teamStore.currentTeam();
    teamNameLabel()->setFullText(team ? team->name : QString());
}

void PreferencesMenuViewController::updateCategories()
{
    view();
    const std::vector<PreferenceCategory> next(std::begin(allCategories), std::end(allCategories));
    // The list is fixed, so comparing sizes is enough: the first call goes from 0 to 8 and
    // reloads, later calls go from 8 to 8 and leave the table untouched. A list that could change
    // without changing its length would need a comparison of the entries.
    const size_t before = m_categories.size();
    m_categories = next;
    if (before != m_categories.size())
        m_tableView->reloadData();
}

void PreferencesMenuViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    updateCategories();
}

void PreferencesMenuViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    view();
    // Done here and not in viewDidLoad(), because the rows exist only once viewWillAppear() has
    // run updateCategories().
    m_tableView->setAllowsEmptySelection(false);
    // -1 means no row is selected. A row already chosen, by an earlier visit or through the state
    // bus, is kept; otherwise the first category, General, is taken.
    if (m_tableView->selectedRow() == -1)
        m_tableView->selectRowIndexes({ 0 }, false);
    // Without a signed-in user neither the tip nor the team name is touched.
    if (!m_userStore.currentUser())
        return;
    // The controller may be destroyed during the second's wait, so the delayed call checks the
    // QPointer first.
    QPointer<PreferencesMenuViewController> self(this);
    app::delay(1, [self] {
        if (self)
            self->showTemplatesTip();
    });
    updateTeamName();
}

void PreferencesMenuViewController::showTemplatesTip()
{
    // No tip when Templates is already the selected row, as the user is looking at what it points
    // to. The check runs after the delay, so it sees a selection made in the meantime.
    const auto found = std::find(m_categories.begin(), m_categories.end(), PreferenceCategory::Templates);
    if (found != m_categories.end() && int(found - m_categories.begin()) == m_tableView->selectedRow())
        return;
    // Only the cell in view: the tip never makes one.
    QWidget *cell = m_tableView->viewAt(0, templatesRow);
    if (!cell)
        return;
    TooltipViewController::show(m_userStore, OnboardingTip::Kind::MessageTemplatePreference, cell);
}

int PreferencesMenuViewController::numberOfRows(KitTableView *)
{
    return int(m_categories.size());
}

QWidget *PreferencesMenuViewController::viewFor(KitTableView *table, int, int row)
{
    // Keeps the index below within m_categories; a row outside it gets no view.
    if (row < 0 || row >= int(m_categories.size()))
        return nullptr;
    const PreferenceCategory category = m_categories[size_t(row)];
    auto *cell = dynamic_cast<PreferencesCategoryTableCellView *>(table->makeView(
        category == PreferenceCategory::Integrations ? newCategoryCellIdentifier() : categoryCellIdentifier()));
    // The row's title is the category's raw value, so changing that string changes what the menu
    // shows.
    if (cell && cell->textField())
        cell->textField()->setText(rawValue(category));
    return cell;
}

KitRowView *PreferencesMenuViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), ColorPalette::clear());
}

std::optional<bool> PreferencesMenuViewController::shouldSelectRow(KitTableView *, int row)
{
    // The table's question doubles as the report of a click, so the delegate runs before the
    // selection changes. The answer is true with or without a delegate, and no row can be refused.
    if (m_delegate && row >= 0 && row < int(m_categories.size()))
        m_delegate->categoryWasSelected(m_categories[size_t(row)]);
    return true;
}

void PreferencesMenuViewController::backButtonPressed()
{
    m_states.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
}

void PreferencesMenuViewController::orvantaAccountButtonPressed()
{
    // The address is asked for at each press, not kept from when the view was built.
    openURLWithBackgroundOption(m_userStore.accountUrl());
}

} // namespace orvanta
