#include "controls/MenuViewController.h"

#include "controls/ColorPalette.h"
#include "controls/HoverTipViewController.h"
#include "controls/TableRowView.h"
#include "kit/Hotkey.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString cellIdentifier = QStringLiteral("bottomBorderCell");
QPointer<MenuViewController> currentMenu;

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// A row's title over a hairline at its bottom.
class BottomBorderCell final : public QLabel {
public:
    BottomBorderCell()
    {
        setContentsMargins(15, 0, 15, 0);
        setForegroundRole(QPalette::Text);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(ColorPalette::translucentMist());
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

MenuViewController::MenuViewController(QStringList items, std::function<void(int)> completion, QObject *parent)
    : ViewController(parent)
    , m_items(std::move(items))
    , m_completion(std::move(completion))
{
}

MenuViewController::~MenuViewController()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QWidget *MenuViewController::loadView()
{
    m_table = new KitTableView;
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->installEventFilter(this);
    m_viewport = m_table->viewport();
    m_viewport->installEventFilter(this);
    m_table->reloadData();
    return m_table;
}

KitTableView *MenuViewController::tableView()
{
    view();
    return m_table;
}

double MenuViewController::height()
{
    return m_items.size() * heightOfRow(tableView(), 0).value_or(rowHeight);
}

double MenuViewController::width()
{
    if (m_items.isEmpty())
        return 300;
    const QString *longest = &m_items.front();
    int most = characterCount(*longest);
    for (const QString &item : m_items) {
        if (const int count = characterCount(item); count > most) {
            most = count;
            longest = &item;
        }
    }
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    return QFontMetricsF(font).horizontalAdvance(*longest) + 60;
}

void MenuViewController::dismiss()
{
    if (popover().contentViewController() == this)
        popover().close();
    else if (popoverWindowController().contentViewController() == this)
        popoverWindowController().close();
}

MenuViewController *MenuViewController::current()
{
    return currentMenu.data();
}

Popover &MenuViewController::popover()
{
    // Both shared containers go with the pop-over owner, before the
    // application object; asked for after, they are made again.
    static QPointer<Popover> shared;
    if (!shared) {
        shared = new Popover(PopoverOwner::object());
        shared->setBehavior(Popover::Behavior::transient);
    }
    return *shared;
}

PopoverWindowController &MenuViewController::popoverWindowController()
{
    static QPointer<PopoverWindowController> shared;
    if (!shared)
        shared = new PopoverWindowController(false, true, 2.0, PopoverOwner::object());
    return *shared;
}

bool MenuViewController::isMenuShownIn(const QWidget *window)
{
    const auto isMenuIn = [window](ViewController *content) {
        auto *menu = dynamic_cast<MenuViewController *>(content);
        return menu && menu->isViewLoaded() && menu->view()->window() == window;
    };
    PopoverWindowController &container = popoverWindowController();
    return (popover().isShown() && isMenuIn(popover().contentViewController()))
        || (container.isShown() && !container.isClosing() && isMenuIn(container.contentViewController()));
}

MenuViewController *MenuViewController::show(const QStringList &items, const QRect &rect, QWidget *view,
    Popover::Edge preferredEdge, std::function<void(int)> completion)
{
    if (popover().isShown())
        popover().close();
    auto *menu = new MenuViewController(items, std::move(completion));
    currentMenu = menu;
    menu->view()->setFixedSize(int(std::ceil(menu->width())), int(std::ceil(menu->height())));
    popover().setContentViewController(menu);
    if (!view)
        return menu;
    popover().show(view, rect, preferredEdge);
    menu->view()->window()->activateWindow();
    menu->m_table->setFocus(Qt::PopupFocusReason);
    return menu;
}

MenuViewController *MenuViewController::showWithPopoverWindow(
    const QStringList &items, QWidget *sourceView, QWidget *window, std::function<void(int)> completion)
{
    auto *menu = new MenuViewController(items, std::move(completion));
    currentMenu = menu;
    PopoverWindowController &container = popoverWindowController();
    container.setContentViewController(menu);
    container.showRelativeTo(sourceView, window, int(std::ceil(menu->height())), int(std::ceil(menu->width())));
    if (container.isShown()) {
        container.window()->raise();
        container.makeKey();
        menu->m_table->setFocus(Qt::PopupFocusReason);
    }
    return menu;
}

int MenuViewController::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *MenuViewController::viewFor(KitTableView *table, int, int row)
{
    auto *cell = static_cast<QLabel *>(table->makeView(cellIdentifier));
    if (!cell) {
        cell = new BottomBorderCell;
        KitTableView::setIdentifier(cell, cellIdentifier);
    }
    cell->setText(m_items.value(row));
    return cell;
}

KitRowView *MenuViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist());
}

std::optional<double> MenuViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> MenuViewController::shouldSelectRow(KitTableView *, int row)
{
    // The completion runs before the container starts to close.
    if (m_completion)
        m_completion(row);
    dismiss();
    return true;
}

void MenuViewController::highlight(int row)
{
    if (m_items.isEmpty())
        return;
    m_table->selectRowIndexes({ std::clamp(row, 0, int(m_items.size()) - 1) }, false);
}

bool MenuViewController::eventFilter(QObject *watched, QEvent *event)
{
    // However the menu came on screen, whoever opened it.
    if (event->type() == QEvent::Show && watched == m_table.data()) {
        if (HoverTipViewController::isShownIn(m_table->window()))
            HoverTipViewController::dismiss();
        return false;
    }
    // The type first: the table may be going, when it must not be touched.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
        return false;
    if (!m_table)
        return false;
    if (event->type() == QEvent::MouseButtonPress && watched == m_viewport.data()) {
        // A press over the row the keys highlighted picks it.
        const int row = m_table->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (row >= 0 && row == m_table->selectedRow()) {
            shouldSelectRow(m_table, row);
            return true;
        }
        return false;
    }
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return false;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*static_cast<QKeyEvent *>(event));
    if (!hotkey)
        return true; // outside the key table: nothing at all
    if (!hotkey->modifiers.isEmpty()) {
        // Not menu keys; the table's own arrow and Return handling would
        // still move or pick with them.
        const Key key = hotkey->key;
        return key == Key::up || key == Key::down || key == Key::return_;
    }
    const int selected = m_table->selectedRow();
    switch (hotkey->key) {
    case Key::escape:
        dismiss();
        return true;
    case Key::j:
    case Key::down:
        highlight(selected < 0 ? 0 : selected + 1);
        return true;
    case Key::k:
    case Key::up:
        highlight(selected < 0 ? 0 : selected - 1);
        return true;
    case Key::return_:
        if (selected >= 0)
            shouldSelectRow(m_table, selected);
        return true;
    default:
        return false;
    }
}

} // namespace orvanta
