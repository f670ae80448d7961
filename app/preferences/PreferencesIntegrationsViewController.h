#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Integrations pane of the preferences; for now its view holds only its title.
class PreferencesIntegrationsViewController : public TitledPaneViewController {
public:
    PreferencesIntegrationsViewController()
        : TitledPaneViewController(QStringLiteral("Integrations"))
    {
    }
};

} // namespace orvanta
