#pragma once

#include "Integrations/Integration.h"
#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

class Button;
class DesignableView;
class IntegrationStore;
class TeamStore;

// One row of the integrations pane: the integration's logo, name and line,
// a badge while the user has it switched on, and either the button that
// enables, connects or re-authorises it or, once it works, its settings.
// Every draw sets each visibility anew, so a reused cell keeps nothing of
// its last row.
class PreferencesIntegrationsTableCellView : public KitCellView {
public:
    PreferencesIntegrationsTableCellView(IntegrationStore &integrations, TeamStore &teams, QWidget *parent = nullptr);

    // An integration of another type than Salesforce leaves the row as it was.
    void configure(const Integration &integration);
    // Connects (or re-authorises) through the shell's sign-in window.
    void configureButtonPressed();
    // Opens the integration's settings over the main window.
    void settingsButtonPressed();

    QLabel *integrationLogo() const { return m_integrationLogo; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    DesignableView *enabledView() const { return m_enabledView; }
    Button *configureButton() const { return m_configureButton; }
    Button *settingsButton() const { return m_settingsButton; }

private:
    IntegrationStore &m_integrations;
    TeamStore &m_teams;
    QLabel *m_integrationLogo;
    QLabel *m_titleLabel;
    QLabel *m_descriptionLabel;
    DesignableView *m_enabledView;
    Button *m_configureButton;
    Button *m_settingsButton;
};

} // namespace orvanta
