#pragma once

#include "localservice/LocalServiceState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta::localservice {

// A new message for the demo: one unread Gmail-style thread from a
// colleague lands in the user's inbox, recorded in the history stream and
// announced ("HistoryUpdated"), then a "Notification" frame tells the user
// of it {"type": "mail", "title", "body", "thread"}.
class DemoArrival {
public:
    static constexpr QLatin1StringView sender { "Kira Novak <kira.novak@tailspin.invalid>" };
    static constexpr QLatin1StringView subject { "Are we still on for Thursday?" };

    // Takes the state's mutex itself. Returns the new thread's id, or none
    // when the user is unknown or has no Gmail-style account.
    static std::optional<QString> land(LocalServiceState &state, const QString &userId, const QDateTime &now);
};

} // namespace orvanta::localservice
