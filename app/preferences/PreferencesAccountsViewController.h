#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Accounts pane of the preferences; for now its view holds only its title.
class PreferencesAccountsViewController : public TitledPaneViewController {
public:
    PreferencesAccountsViewController()
        : TitledPaneViewController(QStringLiteral("Accounts"))
    {
    }
};

} // namespace orvanta
