#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Advanced pane of the preferences; for now its view holds only its title.
class PreferencesAdvancedViewController : public ViewController {
public:
    PreferencesAdvancedViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
