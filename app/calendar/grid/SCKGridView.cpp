/*
 * Draws the hour grid behind a calendar's event boxes: day headings, hour lines, time labels,
 * shaded ranges and the current time. The vertical scale is one number, the height of an hour in
 * pixels. Wheel, keyboard, pinch, resizing and reparenting change it through setHourHeight, which
 * limits it, stores it and tells the layout, while the zoom methods add the repaint. At the end of
 * a relayout, overlapping boxes are moved sideways within their day column. Painting reads the
 * hour and day counts that customInit sets to one, and switches from hour labels to guides while a
 * box is dragged.
 */
#include "calendar/grid/SCKGridView.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKGridViewDelegate.h"
#include "state/UserDefaults.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// Pixels added to or taken from an hour's height by one wheel or key step.
constexpr double zoomStep = 8;
// Tested before a step is added, so the last step may pass it: 296 still grows to 304, and 304
// grows no further. Pinching does not look at this limit; it is held by largestHourHeight in
// setHourHeight.
constexpr double largestZoomIn = 300;

QColor gridCalibrated(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

QColor gridWhite(double white)
{
    return gridCalibrated(white, white, white);
}

QFont gridFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// Each word's first letter in upper case, as day and month names are shown.
QString gridCapitalised(const QString &text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isLetter()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            // Only white space starts a new word. A digit or a hyphen does not, so "monday 3"
            // becomes "Monday 3" while a letter directly after a hyphen keeps its case.
            wordStart = c.isSpace();
        }
    }
    return result;
}

// Reading in customInit and writing in setHourHeight both build the key here, so the two must keep
// using it for a stored zoom to be found again. Views with different zoom names keep separate
// zooms.
QString storedZoomKey(const QString &name)
{
    return QStringLiteral("MEKZoom.") + name;
}

} // namespace

SCKGridView::SCKGridView(QWidget *parent)
    : SCKView(parent)
{
}

SCKGridView::~SCKGridView()
{
    m_minuteTimer.cancel();
}

void SCKGridView::customInit()
{
    SCKView::customInit();
    // One rather than zero keeps the divisions by day and hour count defined until real values are
    // set.
    m_dayCount = 1;
    m_hourCount = 1;
    m_firstHour = 1;
    bool ok = false;
    const double stored = app::userDefaults()->value(storedZoomKey(zoomName())).toDouble(&ok);
    // A stored value that is missing, not a number, infinite, zero or negative falls back to the
    // default, and one that is too large is cut to the maximum. The member is set directly, so
    // loading does not write the setting back.
    m_hourHeight = ok && std::isfinite(stored) && stored > 0 ? std::min(stored, largestHourHeight) : defaultHourHeight;
    // Without a focus policy the widget would not get keyboard focus from a click, and the zoom
    // keys in keyPressEvent depend on that focus.
    setFocusPolicy(Qt::ClickFocus);
    scheduleMinuteTimer();
}

void SCKGridView::scheduleMinuteTimer()
{
    // Each run repaints, which moves the current time line, and then schedules the next run. The
    // guarded pointer lets a callback that outlives the view end without touching it or scheduling
    // again.
    m_minuteTimer = TimeSource::instance().schedule(ThreadContext::main(), 60s, [view = QPointer<SCKGridView>(this)] {
        if (!view)
            return;
        view->update();
        view->scheduleMinuteTimer();
    });
}

// The area below the day headings and right of the hour margin. Its width or height turns negative
// when the view is smaller than those bands, so callers that divide by a size taken from it check
// first.
QRectF SCKGridView::contentRect() const
{
    return QRectF(hourMarginWidth, dayBandHeight, width() - hourMarginWidth, height() - dayBandHeight);
}

// Keeps the hour height finite, above zero and at most largestHourHeight; the drawing code divides
// by it. A rejected or unchanged height neither writes the setting nor disturbs the layout. No
// repaint is requested here, so the zoom methods call update() themselves.
void SCKGridView::setHourHeight(double height)
{
    if (!std::isfinite(height) || height <= 0)
        return;
    height = std::min(height, largestHourHeight);
    if (height == m_hourHeight)
        return;
    m_hourHeight = height;
    app::userDefaults()->setValue(storedZoomKey(zoomName()), height);
    updateGeometry();
}

void SCKGridView::setDelegate(SCKGridViewDelegate *delegate)
{
    m_delegate = delegate;
    readDefaultsFromDelegate();
}

void SCKGridView::readDefaultsFromDelegate()
{
    if (m_delegate) {
        // A delegate that returns no value leaves the earlier ranges in place, whereas an empty
        // list clears them. Removing the delegate also keeps the ranges last read.
        if (auto ranges = m_delegate->unavailableTimeRanges(this))
            m_unavailableTimeRanges = std::move(*ranges);
    }
    update();
}

// This version gives an empty rectangle, which drawUnavailableTimeRanges skips, so nothing is
// shaded unless an override supplies a place.
QRectF SCKGridView::rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const
{
    Q_UNUSED(range)
    return {};
}

QString SCKGridView::timestampForHour(qint64 hour, qint64 minutes)
{
    // Turns 24-hour time into a 12-hour clock: hour 0 gives "12 am", 12 gives "12 pm", and 13 with
    // 5 minutes gives "1:05 pm". Full hours leave the minutes out.
    qint64 clock = hour % 12;
    if (clock == 0)
        clock = 12;
    const QString suffix = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    if (minutes != 0)
        return QStringLiteral("%1:%2 %3").arg(clock).arg(minutes, 2, 10, QLatin1Char('0')).arg(suffix);
    return QStringLiteral("%1 %2").arg(clock).arg(suffix);
}

std::optional<double> SCKGridView::visibleHeight() const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return std::nullopt;
    // Inside a scroll view the parent is its viewport, whose height is what shows.
    return double(parent->height());
}

void SCKGridView::reload()
{
    if (SCKEventManager *manager = eventManager())
        manager->reloadData();
}

void SCKGridView::shiftDays(int days)
{
    // The new end is worked out before the start is set, so it rests on the old end whatever
    // setting the start does. The reload comes last, when both dates are in place.
    const QDateTime end = dateByAddingDays(endDate(), days);
    setStartDate(dateByAddingDays(startDate(), days));
    setEndDate(end);
    reload();
}

void SCKGridView::placeEventView(SCKEventView *box, const QRectF &frame, bool animated)
{
    if (frame == box->frame())
        return;
    if (animated)
        box->animateFrame(frame);
    else
        box->setFrame(frame);
}

// The hour height at which all hours just fill the visible space below the day band: 600 pixels
// for 24 hours gives 25. Without a parent or without hours there is nothing to fill, and the floor
// of 1 pixel applies.
double SCKGridView::leastHourHeight() const
{
    const auto visible = visibleHeight();
    if (!visible || m_hourCount <= 0)
        return 1;
    return std::max(1.0, (*visible - dayBandHeight) / double(m_hourCount));
}

void SCKGridView::enforceLeastHourHeight()
{
    const auto visible = visibleHeight();
    if (!visible || m_hourCount <= 0)
        return;
    // Only ever enlarges. With 24 hours of 25 pixels, the grid is 600 high; if 720 pixels show,
    // the hour grows to 30. When less space shows, the zoom stays and the grid is taller than its
    // parent.
    if (*visible - dayBandHeight > m_hourHeight * double(m_hourCount))
        setHourHeight((*visible - dayBandHeight) / double(m_hourCount));
}

void SCKGridView::increaseZoomFactor()
{
    if (m_hourHeight < largestZoomIn)
        setHourHeight(m_hourHeight + zoomStep);
    update();
}

void SCKGridView::decreaseZoomFactor()
{
    const double candidate = m_hourHeight - zoomStep;
    const auto visible = visibleHeight();
    const double needed = visible ? *visible - dayBandHeight : 0;
    // A step that would leave the grid shorter than the visible space lands on the least height
    // instead. With 24 hours of 30 pixels and 600 needed, 22 would give 528, so 25 is used.
    // Without a parent nothing is needed, and only the 1 pixel floor counts.
    setHourHeight(double(m_hourCount) * candidate >= needed && candidate >= 1 ? candidate : leastHourHeight());
    update();
}

void SCKGridView::magnify(double magnification)
{
    if (!std::isfinite(magnification))
        return;
    // A magnification of 0.5 adds 8 pixels, as much as one zoom step; negative values shrink the
    // hour, down to the same lower bound as decreaseZoomFactor.
    const double candidate = m_hourHeight + magnification * 16;
    const auto visible = visibleHeight();
    const double needed = visible ? *visible - dayBandHeight : 0;
    setHourHeight(double(m_hourCount) * candidate >= needed && candidate >= 1 ? candidate : leastHourHeight());
    update();
}

QSize SCKGridView::sizeHint() const
{
    // The width is left open with -1. The height is clamped before the conversion, since a very
    // large hour count could otherwise exceed what an int holds.
    const double height = std::clamp(double(std::max<qint64>(m_hourCount, 0)) * m_hourHeight + dayBandHeight, 0.0, 1e6);
    return QSize(-1, int(std::ceil(height)));
}

// Moves overlapping boxes one box width sideways when that place is inside the day column and
// free. The flags are cleared before the early returns, so they never survive from a former pass.
// Every pair is compared, so the cost grows with the square of the number of boxes.
void SCKGridView::redistributeOverlappingEvents()
{
    const QList<SCKEventView *> boxes = eventViews();
    for (SCKEventView *box : boxes)
        box->prepareForRedistribution();
    if (m_dayCount <= 0)
        return;
    const QRectF content = contentRect();
    const double dayWidth = content.width() / double(m_dayCount);
    // Written as a negation so that a width that is not a number is turned away along with zero
    // and negative ones.
    if (!(dayWidth > 0))
        return;
    // The frames once, in list order, kept up to date as boxes move: the pass
    // compares every pair.
    struct Placed {
        SCKEventView *box;
        QRectF frame;
        QRectF inset;
        bool moved;
    };
    std::vector<Placed> placed;
    placed.reserve(std::size_t(boxes.size()));
    for (SCKEventView *box : boxes) {
        if (box->isPlaced())
            placed.push_back({ box, box->frame(), box->frame().adjusted(1, 1, -1, -1), false });
    }
    // The place passed in is an inset one, but it is tested against full frames, the moving box's
    // own included. A box from 100 to 150 shifted right is tested as 151 to 199, which clears its
    // old frame and an immediate neighbour starting at 200.
    const auto isFree = [&](const QRectF &columnRect, const QRectF &place) {
        if (!columnRect.contains(place))
            return false;
        return std::none_of(
            placed.begin(), placed.end(), [&](const Placed &other) { return other.frame.intersects(place); });
    };
    // Updates the cached frame and inset together with the widget, so later comparisons in this
    // pass see the new place. The moved mark limits a box to one move per pass, which keeps boxes
    // from pushing each other back and forth.
    const auto moveTo = [](Placed &s, const QRectF &frame) {
        s.box->setFrame(frame);
        s.box->setLayoutDone(true);
        s.frame = frame;
        s.inset = frame.adjusted(1, 1, -1, -1);
        s.moved = true;
    };
    for (Placed &v : placed) {
        // The day column holding the box's centre. With days 100 pixels wide, a centre 250 pixels
        // past the margin gives column 2, which starts 200 pixels past it.
        const double column = std::floor((v.frame.center().x() - hourMarginWidth) / dayWidth);
        const double columnX = column * dayWidth;
        const QRectF columnRect(content.x() + columnX, content.y(), dayWidth, content.height());
        for (Placed &s : placed) {
            // The width test also protects the division by the box's width below.
            if (&s == &v || s.moved || !v.inset.intersects(s.inset) || !(s.frame.width() > 0))
                continue;
            const QRectF g = s.frame;
            const double slots = std::round(dayWidth / g.width());
            const double k = std::max(0.0, std::floor((g.center().x() - hourMarginWidth - columnX) / dayWidth));
            if (k >= 1 && isFree(columnRect, s.inset.translated(-g.width(), 0)))
                moveTo(s, g.translated(-g.width(), 0));
            else if (k < slots && isFree(columnRect, s.inset.translated(g.width(), 0)))
                moveTo(s, g.translated(g.width(), 0));
        }
    }
}

void SCKGridView::endRelayout()
{
    // The second pass starts from the frames the first one left and may move each box again, so a
    // box that was blocked can use room that has since opened.
    redistributeOverlappingEvents();
    redistributeOverlappingEvents();
    SCKView::endRelayout();
}

bool SCKGridView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnify(gesture->value());
            return true;
        }
    }
    // The least height depends on the parent's height, so a new parent can make the present zoom
    // too small.
    if (event->type() == QEvent::ParentChange && m_hourHeight < leastHourHeight())
        setHourHeight(leastHourHeight());
    return SCKView::event(event);
}

void SCKGridView::resizeEvent(QResizeEvent *event)
{
    SCKView::resizeEvent(event);
    enforceLeastHourHeight();
}

void SCKGridView::wheelEvent(QWheelEvent *event)
{
    // Wheel turns without Ctrl, and purely horizontal ones, go to the base class. A zooming turn
    // counts as one step however large its delta is.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        SCKView::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() > 0)
        increaseZoomFactor();
    else
        decreaseZoomFactor();
}

void SCKGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // On many keyboards plus is the shifted equals key, so accepting both lets Ctrl zoom in
        // without Shift.
        if (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus) {
            increaseZoomFactor();
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            decreaseZoomFactor();
            return;
        }
    }
    SCKView::keyPressEvent(event);
}

void SCKGridView::paintEvent(QPaintEvent *event)
{
    SCKView::paintEvent(event);
    // Cleared before the early return, so the lists describe the latest paint even when nothing
    // was drawn.
    m_drawnHourLabels.clear();
    m_drawnDayLabels.clear();
    // The drawing methods below divide by the day and hour counts and rely on this check.
    if (!(absoluteEndTimeRef() > absoluteStartTimeRef()) || m_hourCount < 1 || m_dayCount < 1 || height() <= 0)
        return;
    QPainter painter(this);
    // Later calls paint over earlier ones, so the shading must come first or it would cover the
    // lines. The guides replace the hour labels because both write times into the same margin.
    drawUnavailableTimeRanges(painter);
    drawDayLabels(painter);
    drawHourDelimiters(painter);
    drawCurrentTimeLine(painter);
    if (eventViewBeingDragged())
        drawDraggingGuides(painter);
    else
        drawHourLabels(painter);
}

void SCKGridView::drawUnavailableTimeRanges(QPainter &painter)
{
    const QColor shade = gridCalibrated(0.925, 0.942, 0.953);
    for (const SCKUnavailableTimeRange &range : m_unavailableTimeRanges) {
        const QRectF place = rectForUnavailableTimeRange(range);
        if (!place.isEmpty())
            painter.fillRect(place, shade);
    }
}

void SCKGridView::drawDayLabels(QPainter &painter)
{
    const double viewWidth = width();
    painter.fillRect(QRectF(hourMarginWidth, 0, viewWidth - hourMarginWidth, dayBandHeight), QColor(250, 250, 250));
    const double dayWidth = (viewWidth - hourMarginWidth) / double(m_dayCount);
    // Seven days across 700 pixels are 100 each and keep the long names; one pixel less in total
    // switches to the short ones.
    const bool narrow = dayWidth < 100;
    const QString dayPattern = narrow ? QStringLiteral("EEE d") : QStringLiteral("EEEE d");
    const QString monthPattern = narrow ? QStringLiteral("MMM") : QStringLiteral("MMMM");
    const QFont font = gridFont(12);
    painter.setFont(font);
    const double textHeight = QFontMetricsF(font).height();
    const QColor separator = gridWhite(0.85);
    // Columns beyond the view's width are not drawn.
    const qint64 shown = std::min<qint64>(m_dayCount, qint64(std::ceil(std::max(0.0, viewWidth) / 1.0)) + 1);
    for (qint64 i = 0; i < shown; ++i) {
        const QDateTime date = dateByAddingDays(startDate(), int(i));
        const QString dayText = gridCapitalised(toStringWithPattern(date, dayPattern));
        const double x = hourMarginWidth + double(i) * dayWidth;
        double y = 18 - textHeight / 2;
        const bool firstOfMonth = toStringWithPattern(date, QStringLiteral("M"))
            != toStringWithPattern(dateByAddingDays(date, -1), QStringLiteral("M"));
        // The month is named on the first column and wherever it differs from the day before. The
        // day text then moves up 8 pixels and the month sits 7 below the usual place, so their
        // tops are 15 apart.
        if (i == 0 || firstOfMonth) {
            const QString monthText = gridCapitalised(toStringWithPattern(date, monthPattern));
            painter.setPen(QColor(126, 143, 159));
            painter.drawText(QRectF(x, y + 7, dayWidth, textHeight), Qt::AlignHCenter | Qt::AlignTop, monthText);
            m_drawnDayLabels.push_back(monthText);
            y -= 8;
        }
        painter.setPen(QColor(74, 74, 74));
        painter.drawText(QRectF(x, y, dayWidth, textHeight), Qt::AlignHCenter | Qt::AlignTop, dayText);
        m_drawnDayLabels.push_back(dayText);
        painter.fillRect(QRectF(x - 0.5, 0, 1, height()), separator);
    }
    painter.fillRect(QRectF(48, 35.5, viewWidth, 1), separator);
}

void SCKGridView::drawHourDelimiters(QPainter &painter)
{
    const QRectF content = contentRect();
    const QColor line = gridWhite(0.95);
    // Limits the loop to the lines that fit, plus one: 600 pixels at 50 per hour allow at most 13,
    // however large the hour count is.
    const qint64 last = std::min<qint64>(m_hourCount, qint64(std::ceil(content.height() / m_hourHeight)) + 1);
    for (qint64 i = 0; i < last; ++i)
        painter.fillRect(
            QRectF(content.x() - 8, content.y() + double(i) * m_hourHeight - 0.4, content.width() + 8, 0.8), line);
}

void SCKGridView::drawHourLabels(QPainter &painter)
{
    const QRectF content = contentRect();
    const QFont hourFont = gridFont(11);
    const QFont minuteFont = gridFont(10);
    const double hourTextHeight = QFontMetricsF(hourFont).height();
    const double minuteTextHeight = QFontMetricsF(minuteFont).height();
    const auto minuteLabel = [&](qint64 hour, qint64 minutes, double lineY) {
        const QString text = timestampForHour(hour, minutes);
        painter.setFont(minuteFont);
        painter.setPen(Qt::lightGray);
        // Centres the text on its minute: at 100 pixels an hour, 15 minutes lie 25 pixels below
        // the hour's line.
        painter.drawText(QRectF(0, lineY + double(minutes) * m_hourHeight / 60 - minuteTextHeight / 2 - 0.5,
                             hourMarginWidth, minuteTextHeight),
            Qt::AlignRight | Qt::AlignTop, text);
        m_drawnHourLabels.push_back(text);
    };
    const qint64 last = std::min<qint64>(m_hourCount, qint64(std::ceil(content.height() / m_hourHeight)) + 1);
    for (qint64 i = 0; i < last; ++i) {
        const double lineY = content.y() + double(i) * m_hourHeight;
        const qint64 hour = m_firstHour + i;
        const QString text = timestampForHour(hour, 0);
        painter.setFont(hourFont);
        painter.setPen(QColor(126, 143, 159));
        painter.drawText(
            QRectF(0, lineY - hourTextHeight / 2 - 0.5, 50, hourTextHeight), Qt::AlignHCenter | Qt::AlignTop, text);
        m_drawnHourLabels.push_back(text);
        // Finer labels appear as the hour grows: half hours above 40 pixels, quarter hours above
        // 80 and ten-minute marks above 120.
        if (m_hourHeight > 40) {
            minuteLabel(hour, 30, lineY);
            if (m_hourHeight > 120) {
                for (const qint64 minutes : { 10, 20, 30, 40, 50 })
                    minuteLabel(hour, minutes, lineY);
            } else if (m_hourHeight > 80) {
                for (const qint64 minutes : { 15, 30, 45 })
                    minuteLabel(hour, minutes, lineY);
            }
        }
    }
}

void SCKGridView::drawCurrentTimeLine(QPainter &painter)
{
    const QRectF content = contentRect();
    const ClockTime now = clockTimeOf(TimeSource::instance().currentDateTime());
    // The time as a share of the shown hours: with 10 hours from 8, 10:30 is 150 of 600 minutes, a
    // quarter of the way down. Hour lines are placed by the hour height instead, so both scales
    // agree only while the content is as tall as all its hours together.
    const double y = (double(now.hour - m_firstHour) * 60 + now.minute) / (double(m_hourCount) * 60) * content.height()
        + content.y();
    if (!std::isfinite(y))
        return;
    painter.save();
    // Half a pixel high: only antialiasing shows it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(content.x(), y - 0.25, content.width(), 0.5), Qt::red);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRectF(content.x() - 2, y - 2, 4, 4));
    painter.restore();
}

void SCKGridView::drawDraggingGuides(QPainter &painter)
{
    // Used without a null check: paintEvent calls this method only while a box is being dragged.
    SCKEventView *box = eventViewBeingDragged();
    const auto holder = box->eventHolder();
    if (!holder || !box->isPlaced())
        return;
    const QRectF f = box->frame();
    const QRectF c = contentRect();
    const double w = width();
    const double h = height();
    QColor color;
    if (colorMode() == 0) {
        const auto event = holder->representedObject();
        // An event that is gone is treated as type 0. A type without a colour gives an invalid
        // one, which the dark gray below replaces.
        color = SCKEventView::strokeColorForEventType(event ? event->eventType() : 0);
    } else {
        color = holder->cachedUserLabelColor();
    }
    if (!color.isValid())
        color = Qt::darkGray;
    const double middle = f.y() + f.height() / 2;
    const double centre = f.x() + f.width() / 2;
    for (const QRectF &guide : { QRectF(c.x(), middle - 1, f.x() - c.x(), 2),
             QRectF(f.right(), middle - 1, w - f.right(), 2), QRectF(c.x() - 10, f.y(), 10, 2),
             QRectF(c.x() - 10, f.bottom() - 2, 10, 2), QRectF(c.x() - 2, f.y(), 2, f.height()),
             QRectF(centre - 1, c.y(), 2, f.y() - c.y()), QRectF(centre - 1, f.bottom(), 2, h - f.bottom()) })
        painter.fillRect(guide, color);

    // The start is read from the middle of the box's top edge, so the label follows where the box
    // stands now rather than the event's saved date.
    const SCKRelativeTimeLocation location = relativeTimeLocationForPoint(QPointF(centre, f.y()));
    if (!isFoundLocation(location))
        return;
    const QDateTime start = calculateDateForRelativeTimeLocation(location);
    if (!start.isValid())
        return;
    // The whole calendar days from the first shown day, not a share of the
    // interval, which a change of the clocks makes an hour long or short.
    const qint64 column = daysUntil(start, startDate());
    painter.fillRect(
        QRectF(c.x() + double(column) * c.width() / double(m_dayCount), c.y(), c.width() / double(m_dayCount), 2),
        color);
    // The cached duration is in minutes and addSecs takes seconds: 90 minutes become 5400 seconds.
    const QDateTime end = start.addSecs(holder->cachedDuration() * 60);
    const ClockTime startTime = clockTimeOf(start);
    const ClockTime endTime = clockTimeOf(end);
    const QFont font = gridFont(11);
    painter.setFont(font);
    painter.setPen(QColor(126, 143, 159));
    const double textHeight = QFontMetricsF(font).height();
    // Ends 12 pixels before the content, which keeps right-aligned text clear of the 10 pixel
    // marks at the box's top and bottom.
    const double textWidth = c.x() - 12;
    const QFontMetricsF metrics(font);
    const auto text = [&](const QString &shown, double y) {
        // Right-aligned in the margin; a time wider than it ("12:45 pm") starts
        // at the view's edge and runs on to the right rather than losing its
        // first figures past the edge.
        const double width = std::max(textWidth, metrics.horizontalAdvance(shown));
        painter.drawText(QRectF(0, y, width, textHeight), Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, shown);
        m_drawnHourLabels.push_back(shown);
    };
    text(timestampForHour(startTime.hour, startTime.minute), f.y() - textHeight / 2);
    text(timestampForHour(endTime.hour, endTime.minute), f.bottom() - textHeight / 2);
    text(QStringLiteral("%1 min").arg(holder->cachedDuration()), middle - textHeight / 2);
}

} // namespace orvanta
