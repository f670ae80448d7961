/*
 * Lets tests drive the grid's real manager and view base over one known day, with everything
 * around them under the test's control. GridRig connects the parts: the view turns a point into a
 * location between 0 and 1, the manager gets its events from the source and reports to the
 * delegate. Answers are plain public fields, to be set before the action that asks for them; what
 * was heard collects in vectors and counters, to be read afterwards. Nothing here clears those
 * records, so a test with several steps must compare against earlier counts or clear them itself.
 */
#pragma once

// What the calendar grid's tests share: a small event and user of the tests'
// own, a view whose content maps its height below a header band to the whole
// interval (so that clicks have locations) and records each box it places, a
// delegate that records what it hears, and a data source of either mode.

#include "calendar/grid/SCKEvent.h"
#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventManagerDataSource.h"
#include "calendar/grid/SCKEventManagerDelegate.h"
#include "calendar/grid/SCKEventRequest.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKTextField.h"
#include "calendar/grid/SCKUser.h"
#include "calendar/grid/SCKView.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta::test {

class GridTestUser final : public SCKUser {
public:
    explicit GridTestUser(QColor color)
        : color(color)
    {
    }
    // Read from the field at each call, so a test may change the colour later; that alone sends no
    // notice.
    QColor labelColor() const override { return color; }
    QColor color;
};

// Title and user are changed by setters of this class, which must send their own notice. Length
// and date are set through the base class, which calls the two store hooks below.
class GridTestEvent final : public SCKEvent {
public:
    GridTestEvent(QString title, QDateTime start, double minutes, std::shared_ptr<SCKUser> user = {})
        : m_title(std::move(title))
        , m_start(std::move(start))
        , m_minutes(minutes)
        , m_user(std::move(user))
    {
    }
    static std::shared_ptr<GridTestEvent> make(
        QString title, QDateTime start, double minutes, std::shared_ptr<SCKUser> user = {})
    {
        return std::make_shared<GridTestEvent>(std::move(title), std::move(start), minutes, std::move(user));
    }

    SCKEventType eventType() const override { return type; }
    std::shared_ptr<SCKUser> user() const override { return m_user; }
    QString title() const override { return m_title; }
    double duration() const override { return m_minutes; }
    QDateTime scheduledDate() const override { return m_start; }

    void setTitle(QString title)
    {
        // Stored before the notice goes out, so that an observer asking for the title already gets
        // the new one.
        m_title = std::move(title);
        titleChanged();
    }
    void setUser(std::shared_ptr<SCKUser> user)
    {
        m_user = std::move(user);
        userChanged();
    }

    // Written directly by tests, without a notice to observers.
    SCKEventType type = 0;

protected:
    // The hooks only keep the value; a notice sent from here would come on top of those of the
    // base class's setters.
    void storeDuration(double minutes) override { m_minutes = minutes; }
    void storeScheduledDate(const QDateTime &date) override { m_start = date; }

private:
    QString m_title;
    QDateTime m_start;
    double m_minutes;
    std::shared_ptr<SCKUser> m_user;
};

// A box placed by the view, with what its holder and the others' were then.
struct GridPlacement {
    // Not owned: a record does not keep its box alive.
    SCKEventView *box = nullptr;
    bool animated = false;
    // Taken at the moment of placing, since the lock may have changed by the time a test looks.
    // Also false for a box without a holder.
    bool holderLocked = false;
};

class GridTestView : public SCKView {
public:
    static constexpr int header = 20;

    // The constructor is protected so that views are made through here and pass initialised(): a
    // virtual call from a base constructor would not reach the overrides of this class. The caller
    // owns the result unless a parent does.
    static GridTestView *create(QWidget *parent = nullptr) { return initialised(new GridTestView(parent)); }

    SCKRelativeTimeLocation relativeTimeLocationForPoint(const QPointF &point) const override
    {
        // With 288 points of content, y 20 gives 0, y 164 gives 144 / 288 = 0.5 and y 308 gives 1.
        // The edges belong to the content; a view no taller than its header has no locations,
        // which also keeps the division from zero.
        const double content = height() - header;
        if (content <= 0 || point.y() < header || point.y() > height() || point.x() < 0 || point.x() > width())
            return SCKRelativeTimeLocationNotFound;
        return (point.y() - header) / content;
    }
    void relayoutEventView(SCKEventView *box, bool animated) override
    {
        // Recorded before anything moves, so the entry shows the state on arrival. onPlace runs
        // last and sees the new frame if placeBoxes is set.
        placements.push_back({ box, animated, box->eventHolder() && box->eventHolder()->isLocked() });
        if (placeBoxes)
            place(box);
        if (onPlace)
            onPlace(box);
    }
    QRectF contentRect() const override { return QRectF(0, header, width(), height() - header); }
    // Boxes stand at x 10, 150 wide, from their start for their length.
    void place(SCKEventView *box) const
    {
        const auto holder = box->eventHolder();
        const double content = height() - header;
        // A box without a holder, or whose start is outside the interval, gets the not-found value
        // as its x and no height, far from anything a click could hit.
        if (!holder || !isFoundLocation(holder->cachedRelativeStart())) {
            box->setFrame(QRectF(SCKRelativeTimeLocationNotFound, 0, 150, 0));
            return;
        }
        // The length is in minutes and the interval in seconds, hence the 60: one hour of a day is
        // 3600 / 86400 of 288 points, 12 points high.
        const double length = holder->cachedDuration() * 60.0 / absoluteTimeInterval() * content;
        box->setFrame(QRectF(10, header + holder->cachedRelativeStart() * content, 150, length));
    }
    void beginRelayout() override
    {
        ++batches;
        SCKView::beginRelayout();
    }

    // The y of a location inside the content.
    int yOf(double location) const { return header + int(location * (height() - header)); }

    // While this is off, a relayout is only recorded and boxes keep the frames they have.
    bool placeBoxes = false;
    int customInits = 0;
    bool baseInitialisedFirst = false;
    int batches = 0;
    std::vector<GridPlacement> placements;
    std::function<void(SCKEventView *)> onPlace;

protected:
    explicit GridTestView(QWidget *parent)
        : SCKView(parent)
    {
    }
    void customInit() override
    {
        SCKView::customInit();
        ++customInits;
        // The attribute is read after the base class's call and is expected to have been set by
        // it, so true shows that the base was initialised before this class's part.
        baseInitialisedFirst = testAttribute(Qt::WA_OpaquePaintEvent);
    }
};

struct GridTestDelegate final : SCKEventManagerDelegate {
    void didSelectEvent(SCKEventManager *, const SCKEventPointer &event) override { selected.push_back(event); }
    void didClearSelection(SCKEventManager *) override { ++clears; }
    void didClickEvent(SCKEventManager *, const SCKEventPointer &event) override { clicked.push_back(event); }
    void didClickBlankDate(SCKEventManager *, const QDateTime &date) override { blankDates.push_back(date); }
    void didDragDate(SCKEventManager *, const QDateTime &date) override { dragDates.push_back(date); }
    std::optional<bool> shouldEditEvent(SCKEventManager *, const SCKEventPointer &) override { return edit; }
    std::optional<bool> shouldShowEventInactive(SCKEventManager *, const SCKEventPointer &) override
    {
        return inactive;
    }
    std::optional<bool> shouldChangeLengthOfEvent(
        SCKEventManager *, const SCKEventPointer &, qint64 from, qint64 to) override
    {
        // The request is kept whatever the answer is, so refused changes can be checked too.
        lengthRequests.push_back({ from, to });
        return changeLength;
    }
    std::optional<bool> shouldChangeDateOfEvent(
        SCKEventManager *, const SCKEventPointer &, const QDateTime &from, const QDateTime &to) override
    {
        dateRequests.push_back({ from, to });
        return changeDate;
    }

    std::vector<SCKEventPointer> selected;
    int clears = 0;
    std::vector<SCKEventPointer> clicked;
    std::vector<QDateTime> blankDates;
    std::vector<QDateTime> dragDates;
    // The answers; none: as if the member were not implemented.
    std::optional<bool> edit;
    std::optional<bool> inactive;
    std::optional<bool> changeLength;
    std::optional<bool> changeDate;
    std::vector<std::pair<qint64, qint64>> lengthRequests;
    std::vector<std::pair<QDateTime, QDateTime>> dateRequests;
};

struct GridTestSource final : SCKEventManagerDataSource {
    // The same events are returned for any range; the range asked for is only recorded.
    SCKEvents eventsBetween(SCKEventManager *, const QDateTime &start, const QDateTime &end) override
    {
        asked.push_back({ start, end });
        return events;
    }
    void didMakeEventRequest(SCKEventManager *, const std::shared_ptr<SCKEventRequest> &request) override
    {
        // Holding the shared pointer keeps the request alive, so a test can answer it later, or
        // out of order.
        requests.push_back(request);
    }

    SCKEvents events;
    std::vector<std::pair<QDateTime, QDateTime>> asked;
    std::vector<std::shared_ptr<SCKEventRequest>> requests;
};

// A view of one UTC day, 2024-03-04, 320 points high with its manager,
// delegate and data source wired as a screen wires them.
struct GridRig {
    GridRig()
        : view(GridTestView::create())
    {
        // 12 points for each hour below the header: 288 + 20 = 308. Whole points per hour keep the
        // expected positions exact.
        view->resize(200, 20 + 24 * 12);
        view->setStartDate(dayStart);
        view->setEndDate(dayStart.addDays(1));
        manager.setView(view.get());
        manager.setDataSource(&source);
        manager.setDelegate(&delegate);
        // Comes last, when size, dates, source and delegate are all in place. The manager holds
        // pointers to members of this rig, so the rig must stay where it was built.
        view->setEventManager(&manager);
    }
    // Minutes after the day's start.
    static QDateTime at(int minutes) { return dayStart.addSecs(qint64(minutes) * 60); }
    std::shared_ptr<SCKEventHolder> holderOf(const SCKEventPointer &event) const
    {
        for (const auto &holder : manager.managedEventHolders()) {
            // Matched by identity: another event with the same title and date does not count. An
            // event that is not managed gives null.
            if (holder->representedObject() == event)
                return holder;
        }
        return nullptr;
    }
    // Shows an event that is held twice, which holderOf would hide by stopping at the first match.
    int holderCountOf(const SCKEventPointer &event) const
    {
        int count = 0;
        for (const auto &holder : manager.managedEventHolders())
            count += holder->representedObject() == event ? 1 : 0;
        return count;
    }

    static inline const QDateTime dayStart { QDate(2024, 3, 4), QTime(0, 0), Qt::UTC };
    // Declared before the manager, so it still exists while the manager that was given it is
    // destroyed.
    std::unique_ptr<GridTestView> view;
    SCKEventManager manager;
    GridTestDelegate delegate;
    GridTestSource source;
};

} // namespace orvanta::test
