#pragma once

#include "calendar/CreateEventProperty.h"
#include "kit/KitTableView.h"
#include "popovers/PopoverTableViewController.h"

#include "Base/Network/PlaceSearch.h"
#include "Observables/CancelableDisposable.h"

#include <optional>

namespace orvanta {

class CalendarStore;
class CreateEventTableCellViewDelegate;
class LocationsTableViewControllerDataSource;
class PopoverWindowController;
class TextField;

// The event form's location and notes rows: one wrapping TextField whose
// every change by the user is reported to the form, the value first (the
// location's text as typed, the empty text too; the notes' text), then the
// row's height, the field's measured height plus padding().
//
// In the location row each keystroke also replaces the running place search
// of the calendar store (an older answer never shows); an empty text starts
// none and closes the list. The first answer opens the place list under the
// field (made from "ComposeDraft"/"popoverTableViewController"), later ones
// replace its rows and its height while it shows. While it shows, Up and
// Down move its selection, Return chooses the selected place (the first
// when none is), Tab and Escape close it and go on to the field. A chosen
// place writes its address, under its name unless the address starts with
// it, and the list closes with the caret at the end of the field. The notes
// row never searches. Main thread only.
class CreateEventTextTableCellView : public KitCellView, public PopoverTableViewControllerDelegate {
public:
    explicit CreateEventTextTableCellView(CalendarStore &calendarStore, QWidget *parent = nullptr);
    ~CreateEventTextTableCellView() override;

    // Takes the row's property and the form; a location or notes value
    // fills the field, none leaves its text. Reports nothing.
    void configure(const CreateEventProperty &property, CreateEventTableCellViewDelegate *delegate);

    TextField *textField() const { return m_field; }
    // The row's height outside its field.
    double padding() const { return m_padding; }
    const std::optional<CreateEventProperty> &property() const { return m_property; }
    // The place list's pop-over (empty until the first answer).
    PopoverWindowController *popover() const { return m_pop; }

    void popoverTableViewControllerIndexSelected(int index) override;
    void popoverTableViewControllerShouldDismiss() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void textEdited();
    // Follows the field's document change by change, so a keystroke in a
    // long text costs the change, not a copy of the whole text.
    void contentsChanged(int position, int removed, int added);
    void placesFound(const std::optional<PlaceSearchResponse> &response);
    // The list's data source while the list shows.
    LocationsTableViewControllerDataSource *shownLocations() const;

    CalendarStore &m_calendarStore;
    CancelableDisposable m_cancelable;
    double m_padding = 13.0;
    CreateEventTableCellViewDelegate *m_delegate = nullptr;
    std::optional<CreateEventProperty> m_property;
    PopoverWindowController *m_pop = nullptr;
    TextField *m_field = nullptr;
    // The field's plain text as toPlainText() gives it.
    QString m_text;
};

} // namespace orvanta
