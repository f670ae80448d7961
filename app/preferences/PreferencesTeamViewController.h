#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Team pane of the preferences; for now its view holds only its title.
class PreferencesTeamViewController : public ViewController {
public:
    PreferencesTeamViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
