#pragma once

#include "kit/ViewController.h"
#include "state/AppsMenuItem.h"

#include <optional>

namespace orvanta {

// The web-apps screen, shown in the main window's middle pane in the apps
// section: one web app at a time in its app area. For now the area stays
// empty; the item chosen is kept for it.
class AppsViewController : public ViewController {
public:
    AppsViewController() = default;

    static constexpr int marginWidth = 180;

    // The web app to show.
    void configure(AppsMenuItem item);
    std::optional<AppsMenuItem> item() const { return m_item; }

    // Sizes the app area to the width less marginWidth by the view's height.
    void showWithWidth(double width);
    QWidget *appArea();

protected:
    void viewDidLoad() override;

private:
    std::optional<AppsMenuItem> m_item;
    QWidget *m_appArea = nullptr;
};

} // namespace orvanta
