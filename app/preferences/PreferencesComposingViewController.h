#pragma once

#include "controls/TitledPaneViewController.h"

namespace orvanta {

// The Composing pane of the preferences; for now its view holds only its title.
class PreferencesComposingViewController : public TitledPaneViewController {
public:
    PreferencesComposingViewController()
        : TitledPaneViewController(QStringLiteral("Composing"))
    {
    }
};

} // namespace orvanta
