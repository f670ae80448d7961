#pragma once

#include "calendar/grid/SCKEvent.h"

#include <QDateTime>
#include <QtGlobal>

#include <optional>

class QMenu;

namespace orvanta {

class SCKEventManager;

// What the screen that owns a grid decides and hears. Every member is
// optional: a question answers nothing (std::nullopt) and a report does
// nothing unless overridden, and the grid acts as if the member were absent.
class SCKEventManagerDelegate {
public:
    virtual ~SCKEventManagerDelegate() = default;

    // A box became the selected one.
    virtual void didSelectEvent(SCKEventManager *, const SCKEventPointer &) { }
    // The selection was removed while a box was selected.
    virtual void didClearSelection(SCKEventManager *) { }
    // A single click on a box that was neither moved nor resized.
    virtual void didClickEvent(SCKEventManager *, const SCKEventPointer &) { }
    // A single click on empty content: the date there, cut down to a quarter hour.
    virtual void didClickBlankDate(SCKEventManager *, const QDateTime &) { }
    // Each drag over empty content: the date under the pointer, cut down to a quarter hour.
    virtual void didDragDate(SCKEventManager *, const QDateTime &) { }
    // Before a box is moved or resized: false forbids it.
    virtual std::optional<bool> shouldEditEvent(SCKEventManager *, const SCKEventPointer &) { return std::nullopt; }
    // When a box is drawn: true draws it inactive.
    virtual std::optional<bool> shouldShowEventInactive(SCKEventManager *, const SCKEventPointer &)
    {
        return std::nullopt;
    }
    // At the end of a resize, in minutes: false restores the old length.
    virtual std::optional<bool> shouldChangeLengthOfEvent(SCKEventManager *, const SCKEventPointer &, qint64, qint64)
    {
        return std::nullopt;
    }
    // At the end of a move: false restores the old start.
    virtual std::optional<bool> shouldChangeDateOfEvent(
        SCKEventManager *, const SCKEventPointer &, const QDateTime &, const QDateTime &)
    {
        return std::nullopt;
    }
    // A right click on a box: the menu to show, or null for none.
    virtual QMenu *menuForEvent(SCKEventManager *, const SCKEventPointer &) { return nullptr; }
};

} // namespace orvanta
