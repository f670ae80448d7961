#pragma once

#include "Integrations/Integration.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include "Observables/CompositeDisposable.h"

#include <QPointer>

#include <vector>

namespace orvanta {

class IntegrationStore;
class TeamStore;

// The Integrations pane of the preferences: one row per integration offered
// (Salesforce only), drawn from the user's integrations as the integration
// store holds them, then a closing row. It fetches nothing: it redraws on
// every action of the integration store, on a new or updated team, and each
// time it is about to appear. Made once by the preferences container.
class PreferencesIntegrationsViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    PreferencesIntegrationsViewController(IntegrationStore &integrations, TeamStore &teams);
    ~PreferencesIntegrationsViewController() override;

    static constexpr double integrationRowHeight = 100;
    static constexpr double closingRowHeight = 80;

    const std::vector<Integration> &availableIntegrations() const { return m_availableIntegrations; }
    // The store's list without integrations of type none, in its order.
    const std::vector<Integration> &userIntegrations() const { return m_userIntegrations; }
    KitTableView *tableView();

    // Reads the store's list anew and reloads the table (once it exists).
    void configure();
    void viewWillAppear() override;

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    void viewDidLoad() override;

private:
    void subscribeIntegrationStore();
    void subscribeTeamStore();

    IntegrationStore &m_integrations;
    TeamStore &m_teams;
    const std::vector<Integration> m_availableIntegrations;
    std::vector<Integration> m_userIntegrations;
    CompositeDisposable m_forever;
    QPointer<KitTableView> m_tableView;
};

} // namespace orvanta
