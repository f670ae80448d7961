#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "preferences/PreferencesMenuViewControllerDelegate.h"
#include "state/PreferenceCategory.h"

#include "Observables/CompositeDisposable.h"

#include <QPointer>

#include <vector>

namespace orvanta {

class Button;
class ElidedLabel;
class StateStore;
class StateStoreAction;
class TableView;
class TeamStore;
class UserStore;

// The left column of the preferences: the table of the eight categories,
// Back (which leaves the preferences), the account page button and the name
// of the user's team.
//
// A click on a row tells the delegate first, then the row is selected; a
// preferencesSelected on the state bus selects its row without the delegate
// (the container acts on the bus itself). After the first appearance some
// row is always selected. Each appearance with a signed-in user refreshes
// the team's name, as does every new_ or updated of the team store, and
// offers the templates tip a second later. Main thread only.
class PreferencesMenuViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    static constexpr int menuWidth = 180;
    static constexpr int rowHeight = 32;
    static QString categoryCellIdentifier() { return QStringLiteral("categoryCell"); }
    static QString newCategoryCellIdentifier() { return QStringLiteral("newCategoryCell"); }

    PreferencesMenuViewController(UserStore &userStore, TeamStore &teamStore, StateStore &states);
    ~PreferencesMenuViewController() override;

    PreferencesMenuViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PreferencesMenuViewControllerDelegate *delegate) { m_delegate = delegate; }

    const std::vector<PreferenceCategory> &categories() const { return m_categories; }
    TableView *tableView();
    Button *backButton();
    Button *backButtonImage();
    Button *orvantaAccountButton();
    ElidedLabel *teamNameLabel();

    void viewWillAppear() override;
    void viewDidAppear() override;

    void updateCategories();
    void updateTeamName();

    // Emits preferencesToggled; nothing else.
    void backButtonPressed();
    // Opens the account page in the browser.
    void orvantaAccountButtonPressed();

    // TableDataSource, TableDelegate
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    void viewDidLoad() override;

private:
    void subscribeTeamStore();
    void handleStateAction(const StateStoreAction &action);
    void showTemplatesTip();

    UserStore &m_userStore;
    TeamStore &m_teamStore;
    StateStore &m_states;
    PreferencesMenuViewControllerDelegate *m_delegate = nullptr;
    CompositeDisposable m_forever;
    std::vector<PreferenceCategory> m_categories;
    Button *m_backButton = nullptr;
    Button *m_backButtonImage = nullptr;
    QPointer<TableView> m_tableView;
    Button *m_accountButton = nullptr;
    ElidedLabel *m_teamNameLabel = nullptr;
};

} // namespace orvanta
