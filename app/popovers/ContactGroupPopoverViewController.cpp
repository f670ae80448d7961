/*
 * Lets the user pick a contact group by typing, or create one from the typed text. Each text
 * change searches the store, sorts the result into the row list and reloads the table, where the
 * row just past the last group stands for creating a new one. Clicks and the Return command both
 * end in one choosing step, which hands the group to the delegate, saving it first if it has no
 * id, and then dismisses the picker. Keys reach the table through an event filter on the text
 * field, so the field keeps the focus throughout. A helper at the end wraps the picker in a
 * popover.
 */
#include "popovers/ContactGroupPopoverViewController.h"

#include "controls/Alert.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "kit/Popover.h"
#include "popovers/ContactGroupTableCellView.h"
#include "popovers/FilterPickerParts.h"

#include "Contacts/ContactGroupStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

ContactGroupPopoverViewController::ContactGroupPopoverViewController(
    ContactGroupPopoverViewControllerDelegate *delegate, ContactGroupStore &groups, TeamStore &teams)
    : m_delegate(delegate)
    , m_groups(groups)
    , m_teams(teams)
{
    // Builds the view now, because loadView() is what creates the table reloaded below.
    view();
    m_items = m_groups.fetchAll();
    sortByName(m_items);
    m_tableView->reloadData();
}

ContactGroupPopoverViewController::~ContactGroupPopoverViewController()
{
    // The view's widgets can go before this object or outlive it, so each is checked, and one
    // still alive is detached lest it call back into a destroyed picker.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    if (m_fieldWidget)
        m_fieldWidget->removeEventFilter(this);
}

void ContactGroupPopoverViewController::sortByName(std::vector<ContactGroup> &groups)
{
    // Each name lower-cased once, not at every comparison: 2,000 groups are
    // sorted at each keystroke.
    filterpicker::sortByKey(groups, [](const ContactGroup &group) { return group.name.toLower(); });
}

QWidget *ContactGroupPopoverViewController::loadView()
{
    auto *root = new DesignableView;
    root->setFixedSize(width, height);
    m_backgroundView = root;
    root->setBackgroundColor(ColorPalette::blue());
    root->setCornerRadius(3);

    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);

    m_textField = filterpicker::makeFilterField(QStringLiteral("Add to a group, or type a new one"));
    m_textField->setObjectName(QStringLiteral("groupFilterField"));
    m_textField->installEventFilter(this);
    QObject::connect(m_textField, &QTextEdit::textChanged, this, [this] { controlTextDidChange(); });
    filterpicker::addFieldRow(*layout, m_textField);

    m_tableView
        = filterpicker::makeTable(ColorPalette::blue(), rowHeight, ContactGroupTableCellView::identifier(), width);
    m_tableView->setObjectName(QStringLiteral("groupPickerTable"));
    m_tableView->registerCell(ContactGroupTableCellView::identifier(), [] { return new ContactGroupTableCellView; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);

    // Focus given to the whole view lands in the field, which is how showContactGroupPicker() gets
    // the user typing at once.
    root->setFocusProxy(m_textField);
    m_fieldWidget = m_textField.data();
    return root;
}

DesignableView *ContactGroupPopoverViewController::backgroundView()
{
    view();
    return m_backgroundView;
}

TextField *ContactGroupPopoverViewController::textField()
{
    view();
    return m_textField;
}

TableView *ContactGroupPopoverViewController::tableView()
{
    view();
    return m_tableView;
}

QString ContactGroupPopoverViewController::filterText() const
{
    return m_textField ? m_textField->toPlainText() : QString();
}

int ContactGroupPopoverViewController::numberOfRows(KitTableView *)
{
    return filterpicker::rowCount(int(m_items.size()), !filterText().isEmpty());
}

QWidget *ContactGroupPopoverViewController::viewFor(KitTableView *table, int, int row)
{
    auto *cell = dynamic_cast<ContactGroupTableCellView *>(table->makeView(ContactGroupTableCellView::identifier()));
    if (!cell)
        return nullptr;
    // Rows index m_items directly, so the list and the table must change together; a row outside
    // the list is drawn as the offer to create the typed name.
    if (row >= 0 && size_t(row) < m_items.size())
        cell->configure(m_items[size_t(row)], m_teams.currentTeam().has_value());
    else
        cell->configureCreate(filterText());
    return cell;
}

KitRowView *ContactGroupPopoverViewController::rowViewForRow(KitTableView *table, int row)
{
    return filterpicker::rowView(table, row);
}

std::optional<double> ContactGroupPopoverViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> ContactGroupPopoverViewController::shouldSelectRow(KitTableView *, int row)
{
    return choose(row);
}

bool ContactGroupPopoverViewController::choose(int row)
{
    const int count = int(m_items.size());
    // A row equal to count is let through as the creation row. With two matching groups, rows 0
    // and 1 are groups, row 2 creates one and row 3 is refused.
    if (row < 0 || row > count)
        return false;
    const QString text = filterText();
    if (row == count && text.isEmpty())
        return false;
    // A click on the highlighted row is asked about twice; one choice a
    // picker.
    if (m_chosen)
        return true;
    // Set before the delegate or the store is called, so a second request arriving during either
    // call is already turned away. Nothing here resets it, not even a failed save.
    m_chosen = true;
    const ContactGroup chosen = row == count ? ContactGroup(text) : m_items[size_t(row)];
    // A group without an id goes through the store first, and the delegate receives the saved copy
    // rather than this one. A group with an id is handed over directly.
    if (chosen.id.isEmpty()) {
        // The answer may come after the popover has gone; a delegate that is
        // a QObject is called only while it lives.
        ContactGroupPopoverViewControllerDelegate *delegate = m_delegate;
        QPointer<QObject> alive = dynamic_cast<QObject *>(delegate);
        // Tells the two reasons for a null pointer apart: a delegate that was never a QObject,
        // which is still called and so must outlive the save, and one destroyed in the meantime,
        // which is not.
        const bool guarded = alive;
        // Neither callback captures the picker, which is dismissed below without waiting for the
        // answer.
        m_groups.save(chosen)
            .observeOn(Scheduler::main())
            .subscribe(
                [delegate, alive, guarded](const ContactGroup &saved) {
                    if (delegate && (!guarded || alive))
                        delegate->contactGroupWasSelected(saved);
                },
                [](const Error &error) {
                    Alert::show(QStringLiteral("Error creating Group"),
                        QStringLiteral("We had an issue creating this group. Please try again later!\n error: ")
                            + error.description(),
                        QStringLiteral("Ok"));
                });
    } else if (m_delegate) {
        QPointer<ContactGroupPopoverViewController> self(this);
        m_delegate->contactGroupWasSelected(chosen);
        // The host may have closed the popover, and the picker with it.
        if (!self)
            return true;
    }
    dismissController();
    return true;
}

bool ContactGroupPopoverViewController::doCommand(Command command)
{
    if (!m_tableView)
        return false;
    // The selected row is asked for only when there is a selection; -1 stands for none.
    const int highlighted = m_tableView->selectedRowIndexes().empty() ? -1 : m_tableView->selectedRow();
    const int rows = m_tableView->numberOfRows();
    if (command == Command::insertNewline)
        choose(highlighted < 0 ? 0 : highlighted);
    else
        m_tableView->selectRowIndexes({ filterpicker::movedRow(command, highlighted, rows) }, false);
    return true;
}

void ContactGroupPopoverViewController::controlTextDidChange()
{
    if (!m_tableView)
        return;
    m_items = m_groups.search(filterText());
    sortByName(m_items);
    m_tableView->reloadData();
    // Highlights the first row after each change, so Return takes the top match without an arrow
    // key first.
    m_tableView->selectRowIndexes({ 0 }, false);
    m_tableView->scrollRowToVisible(0);
}

bool ContactGroupPopoverViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain widget: a field being destroyed is no longer of
    // its class.
    if (event->type() == QEvent::KeyPress && watched == m_fieldWidget.data()) {
        // A key that maps to a command is consumed, so the field does not act on it too; any other
        // key goes on to the field as ordinary typing.
        if (const std::optional<Command> command = filterpicker::commandOf(static_cast<QKeyEvent *>(event)->key()))
            return doCommand(*command);
    }
    return ViewController::eventFilter(watched, event);
}

void showContactGroupPicker(QPointer<Popover> &held, QObject *owner,
    ContactGroupPopoverViewControllerDelegate *delegate, ContactGroupStore &groups, TeamStore &teams, QWidget *button)
{
    // An earlier picker is deleted through the event loop, not on the spot, so that a call still
    // running inside it can finish. The held pointer then moves on to the new one.
    if (held)
        held->deleteLater();
    held = new Popover(owner);
    held->setContentViewController(new ContactGroupPopoverViewController(delegate, groups, teams));
    held->setBehavior(Popover::Behavior::transient);
    held->show(button, button->rect(), Popover::Edge::top);
    if (ViewController *picker = held->contentViewController())
        picker->view()->setFocus(Qt::PopupFocusReason);
}

} // namespace orvanta
