#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The General pane of the preferences; for now its view holds only its title.
class PreferencesGeneralViewController : public ViewController {
public:
    PreferencesGeneralViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
