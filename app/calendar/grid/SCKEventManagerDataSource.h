#pragma once

#include "calendar/grid/SCKEvent.h"

#include <QDateTime>

#include <memory>

namespace orvanta {

class SCKEventManager;
class SCKEventRequest;

// Where an event manager's events come from. The manager calls the member of
// its loading mode without asking, so a data source implements that one; the
// other's default answers nothing.
class SCKEventManagerDataSource {
public:
    virtual ~SCKEventManagerDataSource() = default;

    // Synchronous loading: the events between the two instants (the view's
    // start, and its end less one second).
    virtual SCKEvents eventsBetween(SCKEventManager *manager, const QDateTime &start, const QDateTime &end)
    {
        Q_UNUSED(manager)
        Q_UNUSED(start)
        Q_UNUSED(end)
        return {};
    }
    // Asynchronous loading: the data source keeps the request and later calls
    // completeWithEvents on it, on the main thread.
    virtual void didMakeEventRequest(SCKEventManager *manager, const std::shared_ptr<SCKEventRequest> &request)
    {
        Q_UNUSED(manager)
        Q_UNUSED(request)
    }
};

} // namespace orvanta
