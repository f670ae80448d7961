#pragma once

#include "localservice/LocalServiceState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta::localservice {

// A recipient opens a tracked message again, for the demo: the Gmail-style
// sent message already read three times gets a read activity by its
// recipient, its track a read and its "tracks" one more (a thread change in
// the history stream, announced "HistoryUpdated"); then "ActivityUpdated"
// asks the clients for the new activity.
class DemoOpen {
public:
    // Takes the state's mutex itself. Returns the new activity's id, or none
    // when the user is unknown or has no such message.
    static std::optional<QString> open(LocalServiceState &state, const QString &userId, const QDateTime &now);
};

} // namespace orvanta::localservice
