/*
 * Carries one pending load from the manager to the data source and back. Completing passes the
 * events to the manager together with a shared reference to the request, so the manager can check
 * its dates and cancel flag; cancelling only marks it. Both end by removing it from the manager's
 * list, holding a reference meanwhile.
 */
#include "calendar/grid/SCKEventRequest.h"

#include "calendar/grid/SCKEventManager.h"

#include <QHashFunctions>

#include <algorithm>

namespace orvanta {

SCKEventRequest::SCKEventRequest(SCKEventManager *manager, QDateTime startDate, QDateTime endDate)
    : m_eventManager(manager)
    , m_startDate(std::move(startDate))
    , m_endDate(std::move(endDate))
{
}

void SCKEventRequest::leaveManagersList()
{
    if (!m_eventManager)
        return;
    auto &pending = m_eventManager->asynchronousEventRequests();
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                      [this](const std::shared_ptr<SCKEventRequest> &request) { return request.get() == this; }),
        pending.end());
}

void SCKEventRequest::cancel()
{
    m_canceled = true;
    // The manager's list may hold the last reference to this request.
    const auto keep = weak_from_this().lock();
    leaveManagersList();
}

void SCKEventRequest::completeWithEvents(const SCKEvents &events)
{
    if (m_canceled || m_completed)
        return;
    const auto keep = weak_from_this().lock();
    if (m_eventManager && keep)
        m_eventManager->reloadDataWithAsynchronouslyLoadedEvents(events, keep);
    // Set even when the manager has put the reload off because of a relayout; the postponed call
    // holds its own reference to this request.
    m_completed = true;
    leaveManagersList();
}

QString SCKEventRequest::description() const
{
    return QStringLiteral("SCKEventRequest(0x%1) (Completed: %2, Canceled: %3, Start: %4, End: %5)")
        .arg(quintptr(this), 0, 16)
        .arg(int(m_completed))
        .arg(int(m_canceled))
        .arg(m_startDate.toString(Qt::ISODate), m_endDate.toString(Qt::ISODate));
}

bool SCKEventRequest::isEqual(const SCKEventRequest &other) const
{
    if (&other == this)
        return true;
    return m_eventManager == other.m_eventManager && m_startDate == other.m_startDate && m_endDate == other.m_endDate;
}

size_t SCKEventRequest::hash() const
{
    // Built from the same three values that isEqual compares, so equal requests hash alike.
    return ::qHash(static_cast<const void *>(m_eventManager.data())) ^ ::qHash(m_startDate) ^ ::qHash(m_endDate);
}

} // namespace orvanta
