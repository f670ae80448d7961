#pragma once

#include "calendar/grid/SCKEvent.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>

namespace orvanta {

class SCKEventManager;

// One asynchronous load of an event manager, handed to its data source,
// which keeps it (std::shared_ptr) and completes it later on the main thread.
// Pending from creation until completed or cancelled; either takes it off its
// manager's list. Completing it a second time, or after a cancel, does
// nothing; a manager gone meanwhile is found gone through its QPointer.
class SCKEventRequest : public std::enable_shared_from_this<SCKEventRequest> {
public:
    SCKEventRequest(SCKEventManager *manager, QDateTime startDate, QDateTime endDate);

    void cancel();
    void completeWithEvents(const SCKEvents &events);

    bool isCompleted() const { return m_completed; }
    bool isCanceled() const { return m_canceled; }
    SCKEventManager *eventManager() const { return m_eventManager; }
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }

    QString description() const;
    // Another request of the same manager for equal dates.
    bool isEqual(const SCKEventRequest &other) const;
    size_t hash() const;

private:
    void leaveManagersList();

    QPointer<SCKEventManager> m_eventManager;
    QDateTime m_startDate;
    QDateTime m_endDate;
    bool m_completed = false;
    bool m_canceled = false;
};

} // namespace orvanta
