#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Team pane of the preferences; for now its view holds only its title.
class PreferencesTeamViewController : public TitledPaneViewController {
public:
    PreferencesTeamViewController()
        : TitledPaneViewController(QStringLiteral("Team"))
    {
    }
};

} // namespace orvanta
