#pragma once

#include "calendar/grid/SCKGridViewDelegate.h"

#include <QtGlobal>

#include <optional>

namespace orvanta {

class SCKWeekView;

// The configuration of a week view: its shown hours (both required) and,
// optionally, its number of days.
class SCKWeekViewDelegate : public SCKGridViewDelegate {
public:
    // The first hour shown.
    virtual qint64 dayStartHour(SCKWeekView *) = 0;
    // The hour at which the shown part of each day ends.
    virtual qint64 dayEndHour(SCKWeekView *) = 0;
    virtual std::optional<qint64> dayCount(SCKWeekView *) { return std::nullopt; }
};

} // namespace orvanta
