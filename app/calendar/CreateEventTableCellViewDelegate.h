#pragma once

#include "calendar/CreateEventProperty.h"

class QWidget;

namespace orvanta {

// What a row of the event form reports to the form, on the main thread:
// its new height, and its new value (a row reports the value first, the
// recipients row the height first).
class CreateEventTableCellViewDelegate {
public:
    virtual ~CreateEventTableCellViewDelegate() = default;
    virtual void createEventTableCellViewUpdatedHeight(QWidget *cell, double height) = 0;
    virtual void createEventTableCellViewUpdatedProperty(QWidget *cell, const CreateEventProperty &property) = 0;
    // A row asks the form to act as on Return (create).
    virtual void createEventTableViewShouldReturn() = 0;
};

} // namespace orvanta
