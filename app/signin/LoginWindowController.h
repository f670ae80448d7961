#pragma once

#include "kit/BaseWindowController.h"

namespace orvanta {

// The window a signed-out person sees. Its screens (title, e-mail, login,
// sign-up) come with the sign-in flow; until then the window is empty.
class LoginWindowController : public BaseWindowController {
public:
    explicit LoginWindowController(QObject *parent = nullptr);

protected:
    QWidget *makeWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvanta
