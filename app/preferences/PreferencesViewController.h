#pragma once

#include "kit/ViewController.h"

namespace orvanta {

// The preferences, shown as the main window's last pane in place of all the
// others: a pane area beside the categories. For now the area stays empty.
class PreferencesViewController : public ViewController {
public:
    PreferencesViewController() = default;

    static constexpr int marginWidth = 180;

    // Sizes the pane area to the width less marginWidth by the view's height.
    void show(double width);
    QWidget *paneArea();

protected:
    void viewDidLoad() override;

private:
    QWidget *m_paneArea = nullptr;
};

} // namespace orvanta
