/*
 * Builds the event form, a title field over a table of three rows and two buttons, and keeps a
 * DraftCalendarInvite in step with what the user enters. The table pulls its rows from here
 * through viewFor() and heightOfRow(), and the rows push their new heights and values back through
 * the cell delegate methods. Values go straight into the invite given to configure(), heights into
 * m_rowHeights. The create button, Return in the title and the table's return callback meet in
 * createButtonPressed(), which hands the finished invite to the form's delegate.
 */
#include "calendar/CreateEventViewController.h"

#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventTextTableCellView.h"
#include "calendar/CreateEventViewControllerDelegate.h"
#include "calendar/EditingTableView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/FieldCommand.h"
#include "controls/HexColor.h"
#include "controls/TableRowView.h"
#include "controls/TextField.h"
#include "kit/Hotkey.h"

#include "Drafts/DraftCalendarInvite.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

Button *createEventButton(const QString &title)
{
    auto *button = new Button(title);
    button->setShowHover(true);
    button->setMinimumSize(100, 30);
    return button;
}

} // namespace

// Only keeps references, which the row cells receive later, so the stores must outlive the form
// and its cells. No widget is made until loadView().
CreateEventViewController::CreateEventViewController(CalendarStore &calendarStore, ContactStore &contactStore,
    ContactGroupStore &contactGroupStore, StateStore &states, QObject *parent)
    : ViewController(parent)
    , m_calendarStore(calendarStore)
    , m_contactStore(contactStore)
    , m_contactGroupStore(contactGroupStore)
    , m_states(states)
{
}

CreateEventViewController::~CreateEventViewController()
{
    // The table may outlive this while its window goes.
    if (m_tableView) {
        // The table holds plain references back to this object, and the return callback captures
        // it; all three are cleared so that a surviving table cannot call into a destroyed
        // controller.
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        m_tableView->setOnReturn(nullptr);
    }
    if (m_titleTextField)
        m_titleTextField->removeEventFilter(this);
    if (m_root)
        m_root->removeEventFilter(this);
}

QWidget *CreateEventViewController::loadView()
{
    m_root = new QWidget;
    // Lets a click on the bare form take the focus out of a field; the root's key filter then sees
    // the next Escape.
    m_root->setFocusPolicy(Qt::ClickFocus);
    m_root->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_titleTextField = new TextField;
    m_titleTextField->setFrameShape(QFrame::NoFrame);
    QFont titleFont = m_titleTextField->font();
    titleFont.setPointSizeF(15);
    m_titleTextField->setFont(titleFont);
    // One line: a scroll area would ask for room for its scroll bars.
    m_titleTextField->setFixedHeight(m_titleTextField->sizeHint().height());
    m_titleTextField->setPlaceholderText(QStringLiteral("Event title"));
    m_titleTextField->setPlaceholderTextColor(ColorPalette::gray());
    m_titleTextField->setPaintsPlaceholderTextColor(true);
    m_titleTextField->installEventFilter(this);
    QObject::connect(m_titleTextField, &TextField::textEdited, this, [this] { titleEdited(); });
    layout->addWidget(m_titleTextField);

    m_tableView = new EditingTableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    m_tableView->viewport()->setAutoFillBackground(false);
    CalendarStore &calendarStore = m_calendarStore;
    // calendarStore is itself a reference, so the capture refers to the store and not to a local
    // that ends with loadView(); the table can make cells long after this returns.
    const auto textCell = [&calendarStore] { return new CreateEventTextTableCellView(calendarStore); };
    m_tableView->registerCell(CreateEventProperty::identifier(CreateEventProperty::Kind::location), [textCell] {
        CreateEventTextTableCellView *cell = textCell();
        cell->textField()->setPlaceholderText(QStringLiteral("Location"));
        cell->textField()->setHeightLimit(80);
        return cell;
    });
    // This factory captures the controller, unlike the two for text cells. It is used by way of
    // makeView() in viewFor(), which the table no longer reaches once the destructor has cleared
    // its data source.
    m_tableView->registerCell(CreateEventProperty::identifier(CreateEventProperty::Kind::recipients),
        [this] { return new CreateEventRecipientsTableCellView(m_contactStore, m_contactGroupStore, m_states); });
    m_tableView->registerCell(CreateEventProperty::identifier(CreateEventProperty::Kind::notes), [textCell] {
        CreateEventTextTableCellView *cell = textCell();
        cell->textField()->setPlaceholderText(QStringLiteral("Notes"));
        cell->textField()->setHeightLimit(200);
        return cell;
    });
    // Set before the reloadData() below, which needs them to ask for rows, views and heights.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setOnReturn([this] { createButtonPressed(); });
    layout->addWidget(m_tableView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_cancelButton = createEventButton(QStringLiteral("Cancel"));
    m_cancelButton->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_cancelButton->setBackgroundColor(colorWithRgba(u"#fafafa"));
    m_cancelButton->setBorderColor(ColorPalette::paleGray());
    m_cancelButton->setBorderWidth(1);
    m_cancelButton->setCornerRadius(3);
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    buttons->addWidget(m_cancelButton);
    m_createButton = createEventButton(QStringLiteral("Create Event"));
    m_createButton->setBackgroundColor(ColorPalette::blue());
    m_createButton->setTitleTextColor(ColorPalette::white());
    m_createButton->setCornerRadius(2);
    QObject::connect(m_createButton, &QPushButton::clicked, this, [this] { createButtonPressed(); });
    buttons->addWidget(m_createButton);
    layout->addLayout(buttons);

    // Works before configure() too: without an invite the rows are set up with empty values.
    m_tableView->reloadData();
    return m_root;
}

TextField *CreateEventViewController::titleTextField()
{
    // Loads the form if need be, so that the field exists before it is returned; the other widget
    // getters do the same.
    view();
    return m_titleTextField;
}

EditingTableView *CreateEventViewController::tableView()
{
    view();
    return m_tableView;
}

Button *CreateEventViewController::createButton()
{
    view();
    return m_createButton;
}

Button *CreateEventViewController::cancelButton()
{
    view();
    return m_cancelButton;
}

void CreateEventViewController::configure(
    DraftCalendarInvite *invite, bool isNew, CreateEventViewControllerDelegate *delegate)
{
    // Stored before view(), because a first load already fills the rows from m_invite. When the
    // form was loaded earlier, the reloadData() at the end brings the new invite in.
    m_invite = invite;
    m_delegate = delegate;
    view();
    // An invite without a name leaves the title field's text as it is.
    if (invite && invite->name && m_titleTextField)
        m_titleTextField->setPlainText(*invite->name);
    if (!isNew && m_createButton) {
        m_createButton->setText(QStringLiteral("Update Event"));
        m_createButton->setBackgroundColor(ColorPalette::blue());
        m_createButton->setTitleTextColor(ColorPalette::white());
        m_createButton->setCornerRadius(2);
    }
    if (m_tableView)
        m_tableView->reloadData();
}

// Empties the form but keeps the root widget, and does nothing when the form was never loaded.
void CreateEventViewController::invalidate()
{
    if (!m_root)
        return;
    // Direct children only: each deletes its own descendants, and a list holding those too would
    // delete them twice. The buttons are direct children as well, since a nested layout does not
    // own its widgets. The loop runs over a list made beforehand, so deleting does not disturb it.
    for (QWidget *child : m_root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    delete m_root->layout();
}

int CreateEventViewController::numberOfRows(KitTableView *)
{
    return 3;
}

QWidget *CreateEventViewController::viewFor(KitTableView *table, int, int row)
{
    // The row order is fixed here as location, recipients, notes. numberOfRows(), the default
    // heights by row and the step from the title to row 0 in titleCommand() depend on it, so a new
    // or moved row has to be changed in all of them.
    switch (row) {
    case 0:
    case 2: {
        const CreateEventProperty::Kind kind
            = row == 0 ? CreateEventProperty::Kind::location : CreateEventProperty::Kind::notes;
        auto *cell
            = dynamic_cast<CreateEventTextTableCellView *>(table->makeView(CreateEventProperty::identifier(kind)));
        // A cell of another type, or none, gives the table no view instead of a wrongly used one.
        if (!cell)
            return nullptr;
        if (row == 0)
            cell->configure(CreateEventProperty::location(m_invite ? m_invite->location : std::nullopt), this);
        else
            cell->configure(CreateEventProperty::notes(m_invite ? m_invite->notes : std::nullopt), this);
        return cell;
    }
    case 1: {
        auto *cell = dynamic_cast<CreateEventRecipientsTableCellView *>(
            table->makeView(CreateEventProperty::identifier(CreateEventProperty::Kind::recipients)));
        if (!cell)
            return nullptr;
        cell->configure(m_invite ? m_invite->recipients : QStringList(), this);
        return cell;
    }
    default:
        return nullptr;
    }
}

KitRowView *CreateEventViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::white(), ColorPalette::white());
}

std::optional<double> CreateEventViewController::heightOfRow(KitTableView *, int row)
{
    // A height reported by the row's cell wins; until one arrives, the row has its default height.
    const auto reported = m_rowHeights.find(row);
    return reported != m_rowHeights.end() ? reported->second : CreateEventProperty::defaultHeight(row);
}

std::optional<bool> CreateEventViewController::shouldSelectRow(KitTableView *, int)
{
    // The rows are fields, never a selection.
    return false;
}

void CreateEventViewController::createEventTableCellViewUpdatedHeight(QWidget *cell, double height)
{
    if (!m_tableView)
        return;
    const int row = m_tableView->rowForView(cell);
    // A cell may report while it is in no row of the table; such a height has no place to go and
    // is dropped.
    if (row < 0)
        return;
    // Stored before the table is told, because the table gets the new height by asking
    // heightOfRow(). A location field measured at 40 reports 53; the entry for row 0 becomes 53,
    // and that is what the table reads.
    m_rowHeights[row] = height;
    // At once: the kit table never animates a height change.
    m_tableView->noteHeightOfRowsChanged({ row });
}

void CreateEventViewController::createEventTableCellViewUpdatedProperty(QWidget *, const CreateEventProperty &property)
{
    if (!m_invite)
        return;
    // The kind of the value, not the reporting cell, decides where it goes. An emptied location is
    // kept as an empty text, while emptied notes become no notes at all.
    switch (property.kind()) {
    case CreateEventProperty::Kind::location:
        m_invite->location = property.text();
        break;
    case CreateEventProperty::Kind::recipients:
        m_invite->recipients = property.recipientList();
        break;
    case CreateEventProperty::Kind::notes:
        m_invite->notes = property.text() && !property.text()->isEmpty() ? property.text() : std::optional<QString>();
        break;
    }
}

void CreateEventViewController::createEventTableViewShouldReturn()
{
    createButtonPressed();
}

// Runs on each edit of the title. The delegate hears the new title even when there is no invite to
// store it in.
void CreateEventViewController::titleEdited()
{
    const QString title = m_titleTextField->toPlainText();
    if (m_invite)
        m_invite->name = title;
    if (m_delegate)
        m_delegate->createEventViewControllerTitleUpdated(title);
}

void CreateEventViewController::createButtonPressed()
{
    if (!m_invite)
        return;
    // Read from the field once more, so the name matches what is on screen even if the title was
    // never edited. An untouched empty title turns a missing name into an empty one.
    m_invite->name = m_titleTextField ? m_titleTextField->toPlainText() : QString();
    m_invite->attached = true;
    // Comes last, when name and attached are set, since the delegate gets the invite itself. The
    // delegate may take the form down in this call, so nothing here should touch members after it.
    if (m_delegate)
        m_delegate->createEventViewControllerCreated(*m_invite);
}

// Undoes nothing: values the rows and the title have already written stay in the invite.
void CreateEventViewController::cancelButtonPressed()
{
    if (m_delegate)
        m_delegate->createEventViewControllerCanceled();
}

// Returns true when the key is used up here and false when the title field should still handle it.
bool CreateEventViewController::titleCommand(QKeyEvent *event)
{
    const std::optional<FieldCommand> command = fieldCommandOf(*event);
    if (!command)
        return false;
    switch (*command) {
    case FieldCommand::insertTab: {
        // Tab goes to the location field in row 0. It is used up even when the form is in no
        // window and no focus moves; only a missing cell leaves it to the field.
        auto *cell = m_tableView ? dynamic_cast<CreateEventTextTableCellView *>(m_tableView->viewAt(0, 0)) : nullptr;
        if (!cell)
            return false;
        if (m_root && m_root->window() != m_root)
            cell->textField()->setFocus(Qt::TabFocusReason);
        return true;
    }
    case FieldCommand::insertNewline: {
        // Creating may destroy the title field, and this controller with it. The guard is a local,
        // so it can still be asked afterwards; if the field is gone, true keeps Qt from delivering
        // the key to a deleted widget.
        QPointer<TextField> title(m_titleTextField);
        createButtonPressed();
        // Return then ends the editing, as the field does with it.
        return !title;
    }
    case FieldCommand::cancelOperation:
        // Moves the focus to the root, so a second Escape arrives there and is stopped by
        // eventFilter(). This first one still goes on to the field.
        if (m_root && m_root->window() != m_root)
            m_root->setFocus(Qt::OtherFocusReason);
        return false;
    default:
        return false;
    }
}

bool CreateEventViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *press = static_cast<QKeyEvent *>(event);
    if (watched == m_titleTextField)
        return titleCommand(press);
    if (watched == m_root) {
        // Reached by an Escape that no field took: it ends here.
        const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*press);
        if (hotkey && *hotkey == Hotkey(Key::escape)) {
            // Accepted as well as filtered: Qt hands a key that is not accepted on to the parent
            // widgets, where Escape could act a second time.
            press->accept();
            return true;
        }
    }
    return false;
}

} // namespace orvanta
