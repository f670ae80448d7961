#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Advanced pane of the preferences; for now its view holds only its title.
class PreferencesAdvancedViewController : public TitledPaneViewController {
public:
    PreferencesAdvancedViewController()
        : TitledPaneViewController(QStringLiteral("Advanced"))
    {
    }
};

} // namespace orvanta
