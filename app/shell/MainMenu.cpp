/*
 * Builds the application's menus once and offers them both in a menu bar and behind a button
 * placed on a window. The constructor mixes the delegate's own actions with ones made from the
 * items() table, and the order of its calls is the order the user sees. menu() creates each menu
 * on first use and adds the same QMenu object to both places. install() then ties the actions, the
 * button and an event filter to one window, and the filter keeps the button in its corner.
 */
#include "shell/MainMenu.h"

#include "shell/AppDelegate.h"
#include "shell/NotificationViewController.h"
#include "shell/WindowController.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace orvanta {

namespace {

using D = AppDelegate;

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

} // namespace

// The constructor picks rows out by menu name, so a row gets an action only if its name is also
// passed to addTable() there. Within a menu, rows keep their order in this table.
const std::vector<MainMenu::Item> &MainMenu::items()
{
    static const std::vector<Item> table {
        { "Orvanta", "Keyboard Shortcuts", ctrl(Qt::Key_Slash), &D::hotkeysReferenceMenuItemWasSelected },
        { "Orvanta", "Send Feedback", {}, &D::feedbackMenuItemWasSelected },
        { "Orvanta", "Log Out", {}, &D::logoutMenuItemWasSelected },
        { "File", "Open Window", ctrl(Qt::Key_0), &D::openWindowHotkeySelected },
        { "File", "Print...", ctrl(Qt::Key_P), &D::printMenuItemWasSelected },
        { "File", "Close", ctrl(Qt::Key_W), &D::closeMenuItemSelected },
        { "Message", "Send", ctrl(Qt::Key_Return), &D::sendDraftHotkeySelected },
        { "Message", "Discard Draft", {}, &D::discardDraftHotkeySelected },
        { "View", "Select Previous Tab", ctrl(Qt::Key_Up), &D::selectPreviousTabMenuItemSelected },
        { "View", "Select Next Tab", ctrl(Qt::Key_Down), &D::selectNextTabMenuItemSelected },
        { "View", "Reset Screen Size", {}, &D::resetScreenSizeMenuItemSelected },
        { "Mailbox", "Full Sync", {}, &D::performFullSyncButtonPressed },
        { "Mailbox", "Partial Sync", {}, &D::performPartialSyncButtonPressed },
        { "Window", "Minimize", ctrl(Qt::Key_M), &D::minimizeMenuItemSelected },
        { "Help", "Orvanta Help", {}, &D::helpMenuItemWasSelected },
    };
    return table;
}

MainMenu::MainMenu(AppDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_menuBar(new QMenuBar(nullptr))
    , m_buttonMenu(new QMenu(nullptr))
{
    // The delegate's own items, whose titles and states follow the session.
    const auto place = [this](const char *menuName, QAction *action, QKeySequence shortcut = {}) {
        // Overrides whatever shortcut the action had; with the default argument it ends up with
        // none.
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Adding an action to a menu does not transfer ownership, so the delegate's items are not
        // deleted with the menus.
        menu(QString::fromLatin1(menuName))->addAction(action);
        m_actions.push_back(action);
    };
    const auto addTable = [this](const char *menuName) {
        for (const Item &item : items()) {
            // Compares the characters, as equal names need not share one pointer.
            if (qstrcmp(item.menu, menuName) != 0)
                continue;
            auto *action = new QAction(QString::fromUtf8(item.title), this);
            action->setShortcut(item.shortcut);
            action->setShortcutContext(Qt::ApplicationShortcut);
            // Copied out of the row so that the lambda holds the member pointer itself.
            const auto command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { (m_delegate.*command)(); });
            menu(QString::fromLatin1(menuName))->addAction(action);
            m_actions.push_back(action);
        }
    };

    // From here on, order matters. Menus appear as they are first named (Orvanta, File, Message,
    // View, Mailbox, Window, Help), and in the first one Preferences comes before the table's
    // rows, with the staging item and Quit after them.
    place("Orvanta", delegate.preferencesMenuItem, ctrl(Qt::Key_Comma));
    connect(delegate.preferencesMenuItem, &QAction::triggered, this,
        [this] { m_delegate.preferencesMenuItemWasSelected(); });
    addTable("Orvanta");
    place("Orvanta", delegate.stagingModeItem);
    connect(delegate.stagingModeItem, &QAction::triggered, this, [this] { m_delegate.stagingModeItemSelected(); });
    place("Orvanta", delegate.quitMenuItem, ctrl(Qt::Key_Q));

    place("File", delegate.addAccountMenuItem);
    connect(
        delegate.addAccountMenuItem, &QAction::triggered, this, [this] { m_delegate.addAccountMenuItemWasSelected(); });
    addTable("File");
    addTable("Message");
    place("Message", delegate.markSpamMenuItem);
    connect(delegate.markSpamMenuItem, &QAction::triggered, this, [this] { m_delegate.markAsSpam(); });
    place("View", delegate.collapseLeftSidebarMenuItem);
    connect(delegate.collapseLeftSidebarMenuItem, &QAction::triggered, this,
        [this] { m_delegate.collapseLeftSideBarMenuItemSelected(); });
    addTable("View");
    addTable("Mailbox");
    addTable("Window");
    addTable("Help");
}

MainMenu::~MainMenu()
{
    // Goes before the menu it pops up. If its window has already deleted it, the QPointer is null
    // and this does nothing.
    delete m_button.data();
    // This menu and the menu bar have no parent, so they must be deleted here.
    delete m_buttonMenu;
    delete m_menuBar;
}

QMenu *MainMenu::menu(const QString &title)
{
    for (const auto &[name, made] : m_menus) {
        if (name == title)
            return made;
    }
    // The bar owns the new menu; adding it to the button's menu below only shares it.
    QMenu *made = m_menuBar->addMenu(title);
    m_buttonMenu->addMenu(made);
    m_menus.emplace_back(title, made);
    return made;
}

// Compares with the text at the time of the call, so an item whose title changes is found only
// under its current one; the first match wins.
QAction *MainMenu::action(const QString &title) const
{
    for (QAction *action : m_actions) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

QToolButton *MainMenu::button() const
{
    return m_button;
}

void MainMenu::install(QWidget *window)
{
    if (m_window == window)
        return;
    // Null on the first install and also when the earlier window has been destroyed, as both are
    // QPointers.
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_button.data();
    m_window = window;
    // A shortcut works only through a widget that has the action, and the parentless menu bar may
    // never be shown, so the window carries the actions itself.
    for (QAction *action : m_actions)
        window->addAction(action);
    m_button = new QToolButton(window);
    m_button->setObjectName(QStringLiteral("mainMenuButton"));
    m_button->setText(QStringLiteral("☰"));
    m_button->setToolTip(QStringLiteral("Menu"));
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setMenu(m_buttonMenu);
    window->installEventFilter(this);
    // The filter sees only later events, so the first placement is made here.
    placeButton();
    m_button->show();
    // The main window's notification bar lays its buttons out short of this one.
    if (auto *controller = dynamic_cast<WindowController *>(BaseWindowController::of(window)))
        controller->notificationViewController()->keepClearOf(m_button);
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The event itself is passed on untouched; showing counts as well as resizing, since the size
    // may have settled while the window was hidden.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeButton();
    return QObject::eventFilter(watched, event);
}

void MainMenu::placeButton()
{
    if (!m_window || !m_button)
        return;
    // Must precede the move, which uses the button's width: in a window 1000 wide, a button 30
    // wide goes to x = 1000 - 30 - 8 = 962. Raising it keeps it above sibling widgets.
    m_button->adjustSize();
    m_button->move(m_window->width() - m_button->width() - 8, 6);
    m_button->raise();
}

} // namespace orvanta
