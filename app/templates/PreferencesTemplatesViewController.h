#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Templates pane of the preferences; for now its view holds only its title.
class PreferencesTemplatesViewController : public ViewController {
public:
    PreferencesTemplatesViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
