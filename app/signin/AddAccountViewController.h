#pragma once

#include "kit/ViewController.h"

namespace orvanta {

class LoginWindowController;

// The provider chooser of the login window. Its providers come with the
// account set-up screens; until then its view is empty.
class AddAccountViewController : public ViewController {
public:
    LoginWindowController *windowController = nullptr;
};

} // namespace orvanta
