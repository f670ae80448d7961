/*
 * Shows a table of the signed-in user's lists, narrowed by a text field, and tells a delegate
 * which list was chosen or which name to create. The row count, the cells and the choice all take
 * their rows from lists(), so a row number means the same in each while the filter and the user's
 * lists stay unchanged. Typing runs filterDidChange, which reloads from one snapshot; arrows and
 * Return in the field are turned by eventFilter into doCommand. Return and a row's selection both
 * end in choose, which tells the delegate and then dismisses the picker.
 */
#include "popovers/ListsViewController.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "popovers/FilterPickerParts.h"

#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The order of the picker: lower-cased, composed, then code point by code
// point, whatever the locale says.
QList<uint> listPickerSortKey(const QString &name)
{
    // Composing makes an accented letter typed as one character or as letter plus accent give the
    // same key. UCS-4 matters beyond the basic plane: U+1F600 starts with the UTF-16 unit 0xD83D
    // and would sort before U+FF21 by units, but sorts after it by code point.
    return name.toLower().normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

ListsViewController::ListsViewController(UserStore &userStore, QObject *parent)
    : ViewController(parent)
    , m_userStore(userStore)
{
}

ListsViewController::~ListsViewController()
{
    // The table was given this object as data source and delegate, so it must not call back once
    // this object is gone. The pointer is null if the view never loaded or went first.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    if (m_fieldWidget)
        m_fieldWidget->removeEventFilter(this);
}

QWidget *ListsViewController::loadView()
{
    auto *root = new DesignableView;
    root->setFixedSize(width, height);
    m_backgroundView = root;
    root->setBackgroundColor(ColorPalette::magenta());
    root->setCornerRadius(3);

    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);

    m_textField = filterpicker::makeFilterField(QStringLiteral("Move to a list, or type a new one"));
    m_textField->installEventFilter(this);
    // Connected before the table exists; filterDidChange returns early until there is one.
    QObject::connect(m_textField, &QTextEdit::textChanged, this, [this] { filterDidChange(); });
    filterpicker::addFieldRow(*layout, m_textField);

    m_tableView = filterpicker::makeTable(ColorPalette::magenta(), rowHeight, cellIdentifier(), width);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);
    m_tableView->reloadData();

    // The field takes the keys: typing filters at once.
    root->setFocusProxy(m_textField);
    root->installEventFilter(this);
    m_rootWidget = root;
    m_fieldWidget = m_textField.data();
    return root;
}

DesignableView *ListsViewController::backgroundView()
{
    view();
    return m_backgroundView;
}

TextField *ListsViewController::textField()
{
    view();
    return m_textField;
}

TableView *ListsViewController::tableView()
{
    view();
    return m_tableView;
}

QString ListsViewController::filterText() const
{
    // Before the field exists the filter counts as empty, so lists() then leaves no list out for
    // its name.
    return m_textField ? m_textField->toPlainText() : QString();
}

std::vector<std::shared_ptr<List>> ListsViewController::lists() const
{
    // Set only while filterDidChange reloads; at other times the lists are filtered and sorted
    // again on each call.
    if (m_reloadLists)
        return *m_reloadLists;
    const std::shared_ptr<User> user = m_userStore.currentUser();
    if (!user)
        return {};
    // Both sides are lower-cased and the match may fall anywhere in the name: "WORK" finds
    // "Homework".
    const QString filter = filterText().toLower();
    std::vector<std::shared_ptr<List>> shown;
    for (const std::shared_ptr<List> &list : user->lists()) {
        if (!list || list->status() == ListStatus::deleting)
            continue;
        if (!filter.isEmpty() && !list->name().toLower().contains(filter))
            continue;
        shown.push_back(list);
    }
    filterpicker::sortByKey(shown, [](const std::shared_ptr<List> &list) { return listPickerSortKey(list->name()); });
    return shown;
}

int ListsViewController::numberOfRows(KitTableView *)
{
    return filterpicker::rowCount(int(lists().size()), !filterText().isEmpty());
}

QWidget *ListsViewController::viewFor(KitTableView *table, int, int row)
{
    // The cast is unchecked and relies on this identifier being used for ElidedLabel cells only.
    auto *label = static_cast<ElidedLabel *>(table->makeView(cellIdentifier()));
    if (!label) {
        label = new ElidedLabel;
        label->setContentsMargins(10, 0, 10, 0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setForegroundRole(QPalette::Text);
        QPalette colors = label->palette();
        colors.setColor(QPalette::Text, ColorPalette::white());
        colors.setColor(QPalette::WindowText, ColorPalette::white());
        label->setPalette(colors);
        KitTableView::setIdentifier(label, cellIdentifier());
    }
    // One copy serves the range check and the name lookup, so the index cannot run past a list
    // that changed between two reads.
    const std::vector<std::shared_ptr<List>> shown = lists();
    const QString filter = filterText();
    // The row after the last match is the offer to create: with three matches, rows 0 to 2 are
    // lists and row 3 carries the typed text.
    if (row < 0 || size_t(row) >= shown.size()) {
        label->setFullText(QStringLiteral("Create New List \"") + filter + QLatin1Char('"'));
    } else if (filter.isEmpty()) {
        const List &list = *shown[size_t(row)];
        // Three spaces for each level plus three as a base: level 0 is indented by 3 and level 2
        // by 9. Filtered rows show the bare name without indent, the same text the filter was
        // matched against.
        label->setFullText(QString(QStringLiteral("   ")).repeated(list.level() + 1) + list.displayName());
    } else {
        label->setFullText(shown[size_t(row)]->name());
    }
    return label;
}

KitRowView *ListsViewController::rowViewForRow(KitTableView *table, int row)
{
    return filterpicker::rowView(table, row);
}

std::optional<double> ListsViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> ListsViewController::shouldSelectRow(KitTableView *, int row)
{
    choose(row);
    return true;
}

void ListsViewController::choose(int row)
{
    // A click on the selected row is asked about twice; one choice is made
    // in each showing.
    if (m_chosen)
        return;
    // Set before the delegate is called, so a choice made again from inside its callback is
    // ignored too.
    m_chosen = true;
    m_clickedRow = row;
    // These shared pointers keep the chosen list alive throughout the callback.
    const std::vector<std::shared_ptr<List>> shown = lists();
    // The delegate may destroy the picker in its callback. The guarded pointer then turns null and
    // the dismissal is skipped.
    QPointer<ListsViewController> self(this);
    if (m_delegate) {
        // A row equal to the count is the offer to create, a smaller one is a list. Any other row
        // tells the delegate nothing, though the picker is still dismissed.
        if (row >= 0 && size_t(row) == shown.size())
            m_delegate->newListWasEnteredWithName(filterText());
        else if (row >= 0 && size_t(row) < shown.size())
            m_delegate->listWasSelected(shown[size_t(row)]);
    }
    if (self)
        dismissController();
}

bool ListsViewController::doCommand(Command command)
{
    if (!m_tableView)
        return false;
    const int selected = m_tableView->selectedRow();
    const int rows = m_tableView->numberOfRows();
    // Return with nothing selected chooses the first row, so typing and pressing Return needs no
    // arrow key.
    if (command == Command::insertNewline)
        choose(selected < 0 ? 0 : selected);
    else
        m_tableView->selectRowIndexes({ filterpicker::movedRow(command, selected, rows) }, false);
    return true;
}

void ListsViewController::filterDidChange()
{
    if (!m_tableView)
        return;
    // One reload, and the cells it lays out, read the lists once.
    m_reloadLists = lists();
    m_tableView->reloadData();
    // Forces the cells to be laid out while the snapshot is still held. If layout came later, each
    // cell would filter and sort the lists again.
    m_tableView->layoutSubtreeIfNeeded();
    // Dropped at once, so that a later choice reads the user's lists as they are by then.
    m_reloadLists.reset();
    // The step starts from the selection as it stands after the reload. With four rows, none (-1)
    // gives 0, 1 gives 2, and 3 stays at 3.
    const int rows = m_tableView->numberOfRows();
    // Past the last row the last one stays selected.
    const int next = std::min(m_tableView->selectedRow() + 1, rows - 1);
    m_tableView->selectRowIndexes({ next }, false);
    m_tableView->scrollRowToVisible(next);
}

void ListsViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    if (m_delegate)
        m_delegate->listsViewControllerWillDisappear();
}

bool ListsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as plain widgets: a view being destroyed is no longer of
    // its class.
    if (event->type() == QEvent::Show && watched == m_rootWidget.data())
        m_chosen = false;
    // A handled command stops the key before the field sees it. doCommand returns false when the
    // table is gone, and the key then goes to the field.
    if (event->type() == QEvent::KeyPress && watched == m_fieldWidget.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows and Return belong to the table: the field never takes a
        // line break. Escape and the rest go on.
        if (const std::optional<Command> command = filterpicker::commandOf(key->key()))
            return doCommand(*command);
    }
    // A show event also ends up here: it only clears the flag that choose sets, so a picker shown
    // again accepts a new choice.
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
