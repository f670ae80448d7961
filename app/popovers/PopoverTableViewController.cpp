/*
 * Shows a table of choices in a popover and passes picks and Escape on to a delegate. The three
 * show methods take the same path: keep the index and delegate, become the popover's content,
 * create a data source that hooks itself into the table, then measure and show. The controller
 * owns the data source, which answers the table's questions, so the two must be unhooked before
 * the source is destroyed. Key presses arrive through an event filter on the table.
 */
#include "popovers/PopoverTableViewController.h"

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "kit/Hotkey.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/CalendarAccountsTableViewControllerDataSource.h"
#include "popovers/LocationsTableViewControllerDataSource.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString cellIdentifier = QStringLiteral("textTableCellView");

// Counts characters as a reader sees them, by grapheme: an "e" followed by a combining accent is 1
// here, though it takes two UTF-16 units. The finder starts at position 0 and returns −1 when no
// boundary is left, so "abc" stops at 1, 2 and 3 and an empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

PopoverTableViewControllerDataSource::PopoverTableViewControllerDataSource(KitTableView *tableView, QStringList items,
    PopoverTableViewControllerDelegate *delegate, std::optional<int> selectedIndex)
    : m_table(tableView)
    , m_items(std::move(items))
    , m_delegate(delegate)
    , m_selectedIndex(selectedIndex)
{
    // The table must not be null here, unlike in LocationsTableViewControllerDataSource. Both
    // roles are set before the reload, so that it finds this object in place.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
}

double PopoverTableViewControllerDataSource::height() const
{
    // 2 items give 2 × 30.5 + 10 = 71; 9 items count as 7 and give 223.5.
    return std::min<qsizetype>(m_items.size(), maxRows) * (rowHeight + 2.5) + 10;
}

int PopoverTableViewControllerDataSource::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *PopoverTableViewControllerDataSource::viewFor(KitTableView *table, int, int row)
{
    // The unchecked cast relies on QLabel being the type of every view tagged with cellIdentifier.
    // Another kind of view under that name would break it.
    auto *label = static_cast<QLabel *>(table->makeView(cellIdentifier));
    if (!label) {
        label = new QLabel;
        label->setContentsMargins(10, 0, 10, 0);
        KitTableView::setIdentifier(label, cellIdentifier);
    }
    // value() gives an empty string for a row outside the list, so such a row becomes a blank cell
    // instead of a read out of bounds.
    label->setText(m_items.value(row));
    // A reused cell loses an earlier row's colour.
    // Cells inside a scroll area draw with the Text role.
    label->setForegroundRole(QPalette::Text);
    QPalette palette = label->palette();
    // An empty m_selectedIndex equals no row, so then no label turns blue.
    palette.setColor(
        QPalette::Text, row == m_selectedIndex ? ColorPalette::blue() : QApplication::palette().color(QPalette::Text));
    label->setPalette(palette);
    return label;
}

KitRowView *PopoverTableViewControllerDataSource::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist());
}

std::optional<double> PopoverTableViewControllerDataSource::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> PopoverTableViewControllerDataSource::shouldSelectRow(KitTableView *, int row)
{
    // Only reports the pick; unlike the location list, it does not ask the delegate to dismiss.
    if (row >= 0 && m_delegate)
        m_delegate->popoverTableViewControllerIndexSelected(row);
    return false;
}

PopoverTableViewController::PopoverTableViewController(QObject *parent)
    : ViewController(parent)
{
}

PopoverTableViewController::~PopoverTableViewController()
{
    // The table outlives nothing here, but may be asked while going.
    if (m_table) {
        // Members are destroyed after this body, so m_dataSource still exists here. Clearing both
        // roles now keeps the table from calling it later.
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QWidget *PopoverTableViewController::loadView()
{
    m_table = new KitTableView;
    m_table->setFrameShape(QFrame::NoFrame);
    // Lets eventFilter() see the table's key presses before the table does.
    m_table->installEventFilter(this);
    m_table->setFocusPolicy(Qt::StrongFocus);
    return m_table;
}

KitTableView *PopoverTableViewController::tableView()
{
    // m_table is filled only by loadView(), so the view is asked for first. After the table has
    // been destroyed, the QPointer reads as null.
    view();
    return m_table;
}

int PopoverTableViewController::listWidth(const QStringList &items, int anchorWidth)
{
    if (items.isEmpty())
        return anchorWidth;
    const QString *longest = &items.front();
    int most = characterCount(*longest);
    for (const QString &item : items) {
        const int count = characterCount(item);
        // Length is judged in characters and not in drawn width: "iiiiii" with 6 is chosen over
        // "WWWW" with 4. The strict comparison keeps the first of equals.
        if (count > most) {
            most = count;
            longest = &item;
        }
    }
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    const double measured = QFontMetricsF(font).horizontalAdvance(*longest);
    // Rounded up so that no fraction of a pixel is lost: a measured 130.2 gives 191, unless the
    // anchor is wider, say 240, which then wins.
    return std::max(int(std::ceil(measured + 60)), anchorWidth);
}

void PopoverTableViewController::show(const QStringList &items, std::optional<int> selectedIndex,
    PopoverTableViewControllerDelegate *delegate, QWidget *anchor, PopoverWindowController *popover, QWidget *in)
{
    if (!popover)
        return;
    m_selectedIndex = selectedIndex;
    m_delegate = delegate;
    popover->setContentViewController(this);
    // The new source registers with the table before the assignment destroys the old one, so the
    // table is not left pointing at a destroyed source.
    m_dataSource = std::make_unique<PopoverTableViewControllerDataSource>(tableView(), items, delegate, selectedIndex);
    // By now the delegate, index and rows have been replaced even for an empty list; only
    // measuring and showing are skipped.
    if (items.isEmpty() || !anchor)
        return;
    const int width = listWidth(items, anchor->width());
    const int height = int(std::ceil(m_dataSource->height()));
    popover->showRelativeTo(anchor, in, height, width, true);
    if (popover->isShown()) {
        popover->window()->raise();
        popover->makeKey();
        m_table->setFocus(Qt::PopupFocusReason);
    }
}

void PopoverTableViewController::showLocations(const std::vector<Place> &places, int selectedIndex,
    PopoverTableViewControllerDelegate *delegate, QWidget *anchor, PopoverWindowController *popover, QWidget *in)
{
    if (!popover)
        return;
    // A negative index becomes no choice, while 0 stays a real one: the first row.
    m_selectedIndex = selectedIndex >= 0 ? std::optional<int>(selectedIndex) : std::nullopt;
    m_delegate = delegate;
    popover->setContentViewController(this);
    m_dataSource = std::make_unique<LocationsTableViewControllerDataSource>(tableView(), places, delegate);
    popover->trackForCloseEvents();
    if (!anchor)
        return;
    popover->showRelativeTo(anchor, in, int(std::ceil(m_dataSource->height())), anchor->width(), true);
    if (popover->isShown())
        popover->window()->raise();
}

// Picks the title as listWidth() picks its item, but measures it at 12 pixels, not points, and
// adds less room. A measured 100.4 gives 151, or the anchor's width if that is larger.
int PopoverTableViewController::calendarListWidth(const std::vector<LocalCalendar> &calendars, int anchorWidth)
{
    if (calendars.empty())
        return anchorWidth;
    const QString *longest = &calendars.front().title;
    int most = characterCount(*longest);
    for (const LocalCalendar &calendar : calendars) {
        const int count = characterCount(calendar.title);
        if (count > most) {
            most = count;
            longest = &calendar.title;
        }
    }
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const double measured = QFontMetricsF(font).horizontalAdvance(*longest);
    return std::max(int(std::ceil(measured + 50)), anchorWidth);
}

void PopoverTableViewController::showCalendars(const std::vector<LocalCalendar> &calendars, int selectedIndex,
    PopoverTableViewControllerDelegate *delegate, QWidget *anchor, PopoverWindowController *popover, QWidget *in,
    CalendarStore &store)
{
    if (!popover)
        return;
    m_selectedIndex = selectedIndex;
    m_delegate = delegate;
    popover->setContentViewController(this);
    m_dataSource
        = std::make_unique<CalendarAccountsTableViewControllerDataSource>(tableView(), calendars, delegate, store);
    popover->trackForCloseEvents();
    // Checked after the data source is in place, so an empty list still replaces the rows of an
    // earlier one.
    if (calendars.empty() || !anchor)
        return;
    const int width = calendarListWidth(calendars, anchor->width());
    popover->showRelativeTo(anchor, in, int(std::ceil(m_dataSource->height())), width, true);
    if (popover->isShown())
        popover->window()->raise();
}

bool PopoverTableViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the table may be going, when it must not be touched.
    if (event->type() != QEvent::KeyPress || watched != m_table)
        return false;
    // The cast holds because only key presses get past the test above.
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*static_cast<QKeyEvent *>(event));
    // Only the key is compared, so modifiers make no difference. The call may end in this list
    // being closed, and nothing of this object is read after it.
    if (hotkey && hotkey->key == Key::escape && m_delegate)
        m_delegate->popoverTableViewControllerShouldDismiss();
    // Every key ends here.
    return true;
}

} // namespace orvanta
