#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Integrations pane of the preferences; for now its view holds only its title.
class PreferencesIntegrationsViewController : public ViewController {
public:
    PreferencesIntegrationsViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
