#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Accounts pane of the preferences; for now its view holds only its title.
class PreferencesAccountsViewController : public ViewController {
public:
    PreferencesAccountsViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
