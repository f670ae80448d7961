#pragma once

#include "kit/ViewController.h"

namespace orvanta {

// The contacts screen, shown in the main window's middle pane in the
// contacts section. For now an empty pane.
class ContactsViewController : public ViewController {
public:
    ContactsViewController() = default;

protected:
    void viewDidLoad() override;
};

} // namespace orvanta
