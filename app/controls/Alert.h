#pragma once

#include <QString>

#include <functional>

namespace orvanta {

// The two application-modal alerts: a notice with one button, and a question
// whose first button (the default, taken by Return) confirms. Both return
// once the user has chosen a button. Both texts are plain text.
class Alert {
public:
    static void show(const QString &message, const QString &informativeText, const QString &button);
    // completion runs, before show returns, only when the first button was
    // chosen.
    static void show(const QString &message, const QString &informativeText, const QString &firstButton,
        const QString &secondButton, const std::function<void()> &completion = {});
};

} // namespace orvanta
