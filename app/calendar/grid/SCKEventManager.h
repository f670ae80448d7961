#pragma once

#include "calendar/grid/SCKEvent.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace orvanta {

class SCKEventHolder;
class SCKEventManagerDataSource;
class SCKEventManagerDelegate;
class SCKEventRequest;
class SCKView;

// Connects a data source of events to one calendar view: fetches the events
// of the interval the view shows, keeps one holder and one box per shown
// event, replaces only what changed on a reload, and says where a holder
// stands among those that overlap it. Loading is synchronous (the data source
// answers at once) or asynchronous (through an SCKEventRequest completed
// later). A reload asked for while the view runs a relayout batch waits in
// steps of one second on the time source.
//
// Data source and delegate are plain pointers: the screen that is both owns
// the manager. The view is watched weakly. Main thread only.
class SCKEventManager : public QObject {
    Q_OBJECT

public:
    explicit SCKEventManager(QObject *parent = nullptr);
    ~SCKEventManager() override;

    // Forgets holders, the last load and the pending requests (not cancelled);
    // boxes already in the view stay.
    void reset();
    void reloadData();
    // Applies a load: nothing happens when the events are the last load's, in
    // order; an unchanged event keeps its box, the rest are retired or made,
    // then every box is relaid out. Null events are left out.
    void reloadDataWithEvents(const SCKEvents &events);
    void reloadDataWithAsynchronouslyLoadedEvents(
        const SCKEvents &events, const std::shared_ptr<SCKEventRequest> &request);

    // The holder's index among the ready holders overlapping it (touching
    // ones do not), ordered by relative start, title and then a fixed order
    // of the holders; the not-found index (the largest qint64) for a holder
    // not in that list. conflicts, when given, receives the list.
    qint64 positionInConflictForEventHolder(
        const SCKEventHolder &holder, std::vector<std::shared_ptr<SCKEventHolder>> *conflicts = nullptr) const;

    // The same index and the size of that list, without making the list: what
    // a view needs to place a box, in one pass over the holders.
    struct ConflictPlace {
        qint64 position;
        qint64 count;
    };
    ConflictPlace conflictPlaceOfEventHolder(const SCKEventHolder &holder) const;

    // Every holder of this very event ignores its changes from now on.
    void stopObservingEvent(const SCKEventPointer &event);

    std::vector<std::shared_ptr<SCKEventRequest>> &asynchronousEventRequests() { return m_asynchronousEventRequests; }
    std::vector<std::shared_ptr<SCKEventHolder>> managedEventHolders() const { return m_managedContainers; }

    bool loadsEventsAsynchronously() const { return m_loadsEventsAsynchronously; }
    void setLoadsEventsAsynchronously(bool value) { m_loadsEventsAsynchronously = value; }
    SCKEventManagerDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(SCKEventManagerDataSource *source) { m_dataSource = source; }
    SCKEventManagerDelegate *delegate() const { return m_delegate; }
    void setDelegate(SCKEventManagerDelegate *delegate) { m_delegate = delegate; }
    SCKView *view() const { return m_view; }
    void setView(SCKView *view) { m_view = view; }

private:
    bool completingRequestIsStale() const;
    void retire(const std::shared_ptr<SCKEventHolder> &holder);

    std::vector<std::shared_ptr<SCKEventHolder>> m_managedContainers;
    std::vector<std::weak_ptr<SCKEvent>> m_lastRequest;
    std::vector<std::shared_ptr<SCKEventRequest>> m_asynchronousEventRequests;
    std::weak_ptr<SCKEventRequest> m_completingRequest;
    bool m_loadsEventsAsynchronously = false;
    SCKEventManagerDataSource *m_dataSource = nullptr;
    SCKEventManagerDelegate *m_delegate = nullptr;
    QPointer<SCKView> m_view;
};

} // namespace orvanta
