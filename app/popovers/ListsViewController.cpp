#include "popovers/ListsViewController.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"

#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The order of the picker: lower-cased, composed, then code point by code
// point, whatever the locale says.
QList<uint> listPickerSortKey(const QString &name)
{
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

    m_textField = new TextField;
    m_textField->setUsesSingleLineMode(true);
    m_textField->setFrameShape(QFrame::NoFrame);
    m_textField->setPlaceholderText(QStringLiteral("Move to a list, or type a new one"));
    m_textField->setPlaceholderTextColor(QColor(255, 255, 255, 128));
    QPalette fieldColors = m_textField->palette();
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    fieldColors.setColor(QPalette::Text, ColorPalette::white());
    m_textField->setPalette(fieldColors);
    m_textField->setTextColor(ColorPalette::white());
    m_textField->setInsertionPointColor(ColorPalette::white());
    m_textField->setFixedHeight(30);
    m_textField->installEventFilter(this);
    QObject::connect(m_textField, &QTextEdit::textChanged, this, [this] { filterDidChange(); });
    // Inset as the rows' texts are.
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(m_textField);
    layout->addLayout(fieldRow);
    // A faint rule between the field and the lists.
    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette ruleColors = rule->palette();
    ruleColors.setColor(QPalette::Window, QColor(255, 255, 255, 70));
    rule->setPalette(ruleColors);
    layout->addWidget(rule);

    m_tableView = new TableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette tableColors = m_tableView->viewport()->palette();
    tableColors.setColor(QPalette::Window, ColorPalette::magenta());
    tableColors.setColor(QPalette::Base, ColorPalette::magenta());
    m_tableView->viewport()->setPalette(tableColors);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->setRowHeight(rowHeight);
    m_tableView->addColumn(cellIdentifier(), width);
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
    return m_textField ? m_textField->toPlainText() : QString();
}

std::vector<std::shared_ptr<List>> ListsViewController::lists() const
{
    if (m_reloadLists)
        return *m_reloadLists;
    const std::shared_ptr<User> user = m_userStore.currentUser();
    if (!user)
        return {};
    const QString filter = filterText().toLower();
    std::vector<std::pair<QList<uint>, std::shared_ptr<List>>> keyed;
    for (const std::shared_ptr<List> &list : user->lists()) {
        if (!list || list->status() == ListStatus::deleting)
            continue;
        const QString name = list->name();
        if (!filter.isEmpty() && !name.toLower().contains(filter))
            continue;
        keyed.emplace_back(listPickerSortKey(name), list);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::shared_ptr<List>> sorted;
    sorted.reserve(keyed.size());
    for (auto &entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

int ListsViewController::numberOfRows(KitTableView *)
{
    const int count = int(lists().size());
    return filterText().isEmpty() ? std::max(count, 1) : count + 1;
}

QWidget *ListsViewController::viewFor(KitTableView *table, int, int row)
{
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
    const std::vector<std::shared_ptr<List>> shown = lists();
    const QString filter = filterText();
    if (row < 0 || size_t(row) >= shown.size()) {
        label->setFullText(QStringLiteral("Create New List \"") + filter + QLatin1Char('"'));
    } else if (filter.isEmpty()) {
        const List &list = *shown[size_t(row)];
        label->setFullText(QString(QStringLiteral("   ")).repeated(list.level() + 1) + list.displayName());
    } else {
        label->setFullText(shown[size_t(row)]->name());
    }
    return label;
}

KitRowView *ListsViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist(), Qt::transparent);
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
    m_chosen = true;
    m_clickedRow = row;
    const std::vector<std::shared_ptr<List>> shown = lists();
    QPointer<ListsViewController> self(this);
    if (m_delegate) {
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
    switch (command) {
    case Command::moveUp:
        m_tableView->selectRowIndexes({ std::max(selected - 1, 0) }, false);
        return true;
    case Command::moveDown:
        m_tableView->selectRowIndexes({ selected + 1 < rows ? selected + 1 : rows - 1 }, false);
        return true;
    case Command::insertNewline:
        choose(selected < 0 ? 0 : selected);
        return true;
    }
    return false;
}

void ListsViewController::filterDidChange()
{
    if (!m_tableView)
        return;
    // One reload, and the cells it lays out, read the lists once.
    m_reloadLists = lists();
    m_tableView->reloadData();
    m_tableView->layoutSubtreeIfNeeded();
    m_reloadLists.reset();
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
    if (event->type() == QEvent::KeyPress && watched == m_fieldWidget.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows and Return belong to the table: the field never takes a
        // line break. Escape and the rest go on.
        switch (key->key()) {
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
