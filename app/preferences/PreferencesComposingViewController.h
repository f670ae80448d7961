#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

// The Composing pane of the preferences; for now its view holds only its title.
class PreferencesComposingViewController : public ViewController {
public:
    PreferencesComposingViewController() = default;

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_title = nullptr;
};

} // namespace orvanta
