#include "popovers/ContactGroupPopoverViewController.h"

#include "controls/Alert.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "popovers/ContactGroupTableCellView.h"

#include "Contacts/ContactGroupStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"

#include <QEvent>
#include <QHBoxLayout>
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
    view();
    m_items = m_groups.fetchAll();
    sortByName(m_items);
    m_tableView->reloadData();
}

ContactGroupPopoverViewController::~ContactGroupPopoverViewController()
{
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
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        keys.emplace_back(groups[i].name.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ContactGroup> sorted;
    sorted.reserve(groups.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(groups[key.second]));
    groups = std::move(sorted);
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

    m_textField = new TextField;
    m_textField->setObjectName(QStringLiteral("groupFilterField"));
    m_textField->setUsesSingleLineMode(true);
    m_textField->setFrameShape(QFrame::NoFrame);
    m_textField->setPlaceholderText(QStringLiteral("Add to a group, or type a new one"));
    m_textField->setPlaceholderTextColor(QColor(255, 255, 255, 128));
    QPalette fieldColors = m_textField->palette();
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    fieldColors.setColor(QPalette::Text, ColorPalette::white());
    m_textField->setPalette(fieldColors);
    m_textField->setTextColor(ColorPalette::white());
    m_textField->setInsertionPointColor(ColorPalette::white());
    m_textField->setFixedHeight(30);
    m_textField->installEventFilter(this);
    QObject::connect(m_textField, &QTextEdit::textChanged, this, [this] { controlTextDidChange(); });
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(m_textField);
    layout->addLayout(fieldRow);
    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette ruleColors = rule->palette();
    ruleColors.setColor(QPalette::Window, QColor(255, 255, 255, 70));
    rule->setPalette(ruleColors);
    layout->addWidget(rule);

    m_tableView = new TableView;
    m_tableView->setObjectName(QStringLiteral("groupPickerTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette tableColors = m_tableView->viewport()->palette();
    tableColors.setColor(QPalette::Window, ColorPalette::blue());
    tableColors.setColor(QPalette::Base, ColorPalette::blue());
    m_tableView->viewport()->setPalette(tableColors);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->setRowHeight(rowHeight);
    m_tableView->addColumn(ContactGroupTableCellView::identifier(), width);
    m_tableView->registerCell(ContactGroupTableCellView::identifier(), [] { return new ContactGroupTableCellView; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);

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
    const int count = int(m_items.size());
    return filterText().isEmpty() ? std::max(count, 1) : count + 1;
}

QWidget *ContactGroupPopoverViewController::viewFor(KitTableView *table, int, int row)
{
    auto *cell = dynamic_cast<ContactGroupTableCellView *>(table->makeView(ContactGroupTableCellView::identifier()));
    if (!cell)
        return nullptr;
    if (row >= 0 && size_t(row) < m_items.size())
        cell->configure(m_items[size_t(row)], m_teams.currentTeam().has_value());
    else
        cell->configureCreate(filterText());
    return cell;
}

KitRowView *ContactGroupPopoverViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist(), Qt::transparent);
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
    if (row < 0 || row > count)
        return false;
    const QString text = filterText();
    if (row == count && text.isEmpty())
        return false;
    // A click on the highlighted row is asked about twice; one choice a
    // picker.
    if (m_chosen)
        return true;
    m_chosen = true;
    const ContactGroup chosen = row == count ? ContactGroup(text) : m_items[size_t(row)];
    if (chosen.id.isEmpty()) {
        // The answer may come after the popover has gone; a delegate that is
        // a QObject is called only while it lives.
        ContactGroupPopoverViewControllerDelegate *delegate = m_delegate;
        QPointer<QObject> alive = dynamic_cast<QObject *>(delegate);
        const bool guarded = alive;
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
    const int highlighted = m_tableView->selectedRowIndexes().empty() ? -1 : m_tableView->selectedRow();
    const int rows = m_tableView->numberOfRows();
    switch (command) {
    case Command::moveUp:
        m_tableView->selectRowIndexes({ std::max(highlighted - 1, 0) }, false);
        return true;
    case Command::moveDown:
        m_tableView->selectRowIndexes({ highlighted + 1 < rows ? highlighted + 1 : rows - 1 }, false);
        return true;
    case Command::insertNewline:
        choose(highlighted < 0 ? 0 : highlighted);
        return true;
    }
    return false;
}

void ContactGroupPopoverViewController::controlTextDidChange()
{
    if (!m_tableView)
        return;
    m_items = m_groups.search(filterText());
    sortByName(m_items);
    m_tableView->reloadData();
    m_tableView->selectRowIndexes({ 0 }, false);
    m_tableView->scrollRowToVisible(0);
}

bool ContactGroupPopoverViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain widget: a field being destroyed is no longer of
    // its class.
    if (event->type() == QEvent::KeyPress && watched == m_fieldWidget.data()) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
            return doCommand(Command::moveUp);
        case Qt::Key_Down:
            return doCommand(Command::moveDown);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return doCommand(Command::insertNewline);
        default:
            break;
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
