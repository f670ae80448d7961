/*
 * Turns the user's edits in one wrapping text field into reports to the form and, in the location
 * row, into place searches whose answers fill a pop-over list. An edit reaches contentsChanged(),
 * which keeps m_text in step with the document, and textEdited(), which reads m_text, starts the
 * search and reports value and height. Answers come back through placesFound(), which refills the
 * list on screen or opens one. While that list shows, eventFilter() sees the field's keys first
 * and steers the list with them.
 */
#include "calendar/CreateEventTextTableCellView.h"

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "controls/ColorPalette.h"
#include "controls/FieldCommand.h"
#include "controls/TextField.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindowController.h"
#include "popovers/LocationsTableViewControllerDataSource.h"

#include "Calendar/CalendarStore.h"
#include "Observables/Scheduler.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// The field's place in its row: the row is this much taller than the field.
constexpr int textRowTopMargin = 6;
// The two margins add up to 13, which becomes m_padding; the layout, the field's least height and
// the reported heights all derive from these constants.
constexpr int textRowBottomMargin = 7;

} // namespace

CreateEventTextTableCellView::CreateEventTextTableCellView(CalendarStore &calendarStore, QWidget *parent)
    : KitCellView(parent)
    , m_calendarStore(calendarStore)
    , m_pop(new PopoverWindowController(false, false, 2.0, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, textRowTopMargin, 0, textRowBottomMargin);
    layout->setSpacing(0);
    m_field = new TextField;
    m_field->setWraps(true);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Field and margins together fill the default row: with a default of 40 the field would get at
    // least 40 - 13 = 27.
    m_field->setMinHeight(CreateEventProperty::defaultHeight(0) - (textRowTopMargin + textRowBottomMargin));
    m_field->setPlaceholderTextColor(ColorPalette::gray());
    m_field->setPaintsPlaceholderTextColor(true);
    layout->addWidget(m_field);
    m_padding = textRowTopMargin + textRowBottomMargin;
    m_field->installEventFilter(this);
    // Listens to the document itself, so that m_text also follows setPlainText(), as called by
    // configure() and for a chosen place.
    QObject::connect(m_field->document(), &QTextDocument::contentsChange, this,
        [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
    QObject::connect(m_field, &TextField::textEdited, this, [this] { textEdited(); });
}

CreateEventTextTableCellView::~CreateEventTextTableCellView()
{
    m_cancelable.dispose();
    // The field is a child, deleted by the base class after this class's part has gone; the filter
    // must not be called in between.
    m_field->removeEventFilter(this);
}

void CreateEventTextTableCellView::configure(
    const CreateEventProperty &property, CreateEventTableCellViewDelegate *delegate)
{
    m_property = property;
    m_delegate = delegate;
    if (property.kind() == CreateEventProperty::Kind::recipients)
        return;
    if (property.text())
        m_field->setPlainText(*property.text());
}

void CreateEventTextTableCellView::contentsChanged(int position, int removed, int added)
{
    const QTextDocument *document = m_field->document();
    // characterCount() includes the paragraph end that closes every document, so the plain text is
    // one shorter.
    const int length = document->characterCount() - 1;
    // The change is applied in place only when its counts fit both the old and the new text.
    // Typing "X" at 1 in "abc" reports 1, 0, 1: 3 - 0 + 1 is the new length 4, and m_text becomes
    // "aXbc". Applying counts that do not fit would leave m_text out of step for later edits too.
    if (position >= 0 && removed >= 0 && added >= 0 && position + removed <= m_text.size() && position + added <= length
        && m_text.size() - removed + added == length) {
        QTextCursor range(m_field->document());
        range.setPosition(position);
        range.setPosition(position + added, QTextCursor::KeepAnchor);
        // As toPlainText() gives them: line and paragraph ends as "\n", a
        // no-break space as a space.
        QString piece = range.selectedText();
        for (QChar &c : piece) {
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = QLatin1Char('\n');
            else if (c == QChar::Nbsp)
                c = QLatin1Char(' ');
        }
        m_text.replace(position, removed, piece);
        return;
    }
    // A change the counts do not describe (a whole new text reports the
    // document's last paragraph end too): read it all again.
    m_text = m_field->toPlainText();
}

void CreateEventTextTableCellView::textEdited()
{
    const QString text = m_text;
    if (m_property && m_property->kind() == CreateEventProperty::Kind::location) {
        // Dropped for an empty text as well: an answer to the earlier text could otherwise open
        // the list again after it was closed.
        m_cancelable.dispose();
        if (text.isEmpty()) {
            // The geocoder refuses an empty query: nothing to search.
            m_pop->close();
        } else {
            // The answer comes later, when the row may be gone; the guarded pointer then drops it.
            // It is brought to the main thread because placesFound() touches widgets.
            QPointer<CreateEventTextTableCellView> self(this);
            m_cancelable.add(m_calendarStore.location(text)
                                 .observeOn(Scheduler::main())
                                 .subscribe(
                                     [self](const std::optional<PlaceSearchResponse> &response) {
                                         if (self)
                                             self->placesFound(response);
                                     },
                                     // The search has logged its failure; the list stays as it is.
                                     [](const Error &) {}));
        }
        if (m_delegate)
            m_delegate->createEventTableCellViewUpdatedProperty(this, CreateEventProperty::location(text));
    } else if (m_property && m_property->kind() == CreateEventProperty::Kind::notes) {
        if (m_delegate)
            m_delegate->createEventTableCellViewUpdatedProperty(this, CreateEventProperty::notes(text));
    }
    // Measured now: the layout asks only at its next pass.
    m_field->sizeHint();
    // Read after sizeHint(), and possibly empty, in which case no height is reported. A measured
    // height of 54 is reported as 54 + 13 = 67.
    if (const std::optional<QSize> size = m_field->lastSize(); size && m_delegate)
        m_delegate->createEventTableCellViewUpdatedHeight(this, size->height() + m_padding);
}

LocationsTableViewControllerDataSource *CreateEventTextTableCellView::shownLocations() const
{
    // Both casts give null when the pop-over holds nothing or something other than a place list,
    // so callers need one null check.
    auto *list = dynamic_cast<PopoverTableViewController *>(m_pop->contentViewController());
    auto *source = list ? dynamic_cast<LocationsTableViewControllerDataSource *>(list->dataSourceDelegate()) : nullptr;
    // A list fading out counts as closed: a new one is shown in its place.
    return source && m_pop->window() && m_pop->isShown() && !m_pop->isClosing() ? source : nullptr;
}

void CreateEventTextTableCellView::placesFound(const std::optional<PlaceSearchResponse> &response)
{
    if (!response)
        return;
    // A list on screen is refilled rather than reopened. Its height is taken after the new items
    // are in, rounded up so that a fraction does not cut off the last row: 100.5 becomes 101.
    if (LocationsTableViewControllerDataSource *source = shownLocations()) {
        source->setItems(response->places);
        if (KitTableView *table = source->tableView())
            table->reloadData();
        m_pop->updateHeight(int(std::ceil(source->height())));
        return;
    }
    // A new list needs the row's window as its anchor.
    QWidget *in = window();
    // window() gives the row itself while it sits in no window. A hidden row gets no list either,
    // as its hideEvent() has already run and would not close it.
    if (in == this || !isVisible())
        return;
    ViewController *made = ControllerFactory::instantiateViewController(
        QStringLiteral("ComposeDraft"), QStringLiteral("popoverTableViewController"));
    auto *list = dynamic_cast<PopoverTableViewController *>(made);
    // Null also when nothing was made, and deleting null does nothing; a controller of another
    // type has no owner yet and would leak.
    if (!list) {
        delete made;
        return;
    }
    list->showLocations(response->places, -1, this, m_field, m_pop, in);
}

void CreateEventTextTableCellView::popoverTableViewControllerIndexSelected(int index)
{
    auto *list = dynamic_cast<PopoverTableViewController *>(m_pop->contentViewController());
    auto *source = list ? dynamic_cast<LocationsTableViewControllerDataSource *>(list->dataSourceDelegate()) : nullptr;
    if (!source || index < 0 || index >= int(source->items().size()))
        return;
    const Place place = source->items()[std::size_t(index)];
    QString text = place.displayName;
    // Name "Cafe Rio" with address "12 Main St" gives two lines; with address "Cafe Rio, 12 Main
    // St" the address stands alone, so the name is not shown twice.
    if (!place.name.isEmpty() && !text.startsWith(place.name))
        text = place.name + QLatin1Char('\n') + text;
    m_field->setPlainText(text);
    // setPlainText() is no edit by the user, so textEdited() does not run: no search starts for
    // the chosen address, and value and height are reported from here.
    if (m_delegate)
        m_delegate->createEventTableCellViewUpdatedProperty(this, CreateEventProperty::location(text));
    const int measured = m_field->heightForWidth(m_field->width());
    if (m_delegate)
        m_delegate->createEventTableCellViewUpdatedHeight(this, m_padding + measured);
}

void CreateEventTextTableCellView::popoverTableViewControllerShouldDismiss()
{
    m_pop->close();
    if (window() != this)
        m_field->setFocus(Qt::TabFocusReason);
    // A text set by setPlainText() leaves the caret at its start; from the end the user can type
    // on after the address.
    m_field->moveCursor(QTextCursor::End);
    m_field->updateGeometry();
}

bool CreateEventTextTableCellView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the field, false lets the field handle it. Without a list on
    // screen all keys pass.
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    const std::optional<FieldCommand> command = fieldCommandOf(*static_cast<QKeyEvent *>(event));
    LocationsTableViewControllerDataSource *source = command ? shownLocations() : nullptr;
    KitTableView *table = source ? source->tableView() : nullptr;
    if (!table)
        return false;
    switch (*command) {
    case FieldCommand::insertTab:
    case FieldCommand::cancelOperation:
        m_pop->close();
        return false;
    case FieldCommand::moveUp:
        // No selection is -1, so Up gives max(0, -2) = 0 and Down gives 0. The ends hold: of 3
        // rows, Down from 2 tries 3 and stays on 2.
        table->selectRowIndexes({ std::max(0, table->selectedRow() - 1) }, false);
        table->scrollRowToVisible(table->selectedRow());
        return true;
    case FieldCommand::moveDown: {
        const int next = table->selectedRow() + 1;
        table->selectRowIndexes({ next < table->numberOfRows() ? next : table->numberOfRows() - 1 }, false);
        table->scrollRowToVisible(table->selectedRow());
        return true;
    }
    case FieldCommand::insertNewline: {
        const int row = table->selectedRow() >= 0 ? table->selectedRow() : 0;
        // Choosing goes through the data source, apart from the table's selection, which the
        // arrows move without choosing anything.
        source->shouldSelectRow(table, row);
        return true;
    }
    default:
        return false;
    }
}

void CreateEventTextTableCellView::hideEvent(QHideEvent *event)
{
    // The list belongs to the row on screen: the pop-over closing takes it.
    m_pop->closeNow();
    KitCellView::hideEvent(event);
}

void CreateEventTextTableCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(ColorPalette::paleGray());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace orvanta
