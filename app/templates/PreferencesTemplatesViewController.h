#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Templates pane of the preferences; for now its view holds only its title.
class PreferencesTemplatesViewController : public TitledPaneViewController {
public:
    PreferencesTemplatesViewController()
        : TitledPaneViewController(QStringLiteral("Templates"))
    {
    }
};

} // namespace orvanta
