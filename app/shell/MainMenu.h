#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;

namespace orvanta {

class AppDelegate;

// The application's menus: one parentless menu bar (a desktop with a global
// menu shows it) and the same menus behind a button at the top right of the
// main window. Titles and shortcuts come from one table; every shortcut holds
// Ctrl, so bare keys stay with the focused widget and the hotkey tables. A
// key a hotkey table also binds reaches the menu item, whose command emits
// the same bus event.
class MainMenu : public QObject {
public:
    struct Item {
        const char *menu;
        const char *title;
        QKeySequence shortcut;
        void (AppDelegate::*command)();
    };
    // The items with commands of their own, in menu order. The delegate's
    // stateful items are placed among them by menu().
    static const std::vector<Item> &items();

    explicit MainMenu(AppDelegate &delegate, QObject *parent = nullptr);
    ~MainMenu() override;

    QMenuBar *menuBar() const { return m_menuBar; }
    // Every action of the menus, the delegate's items included.
    const std::vector<QAction *> &actions() const { return m_actions; }
    // The action titled so; null when none.
    QAction *action(const QString &title) const;

    // Puts the menu button at the top right of the window and makes the
    // shortcuts work wherever the application is active while it is shown.
    // In the main window, the notification bar's buttons stay clear of it.
    void install(QWidget *window);
    QToolButton *button() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *menu(const QString &title);
    void placeButton();

    AppDelegate &m_delegate;
    QMenuBar *m_menuBar;
    QMenu *m_buttonMenu;
    std::vector<std::pair<QString, QMenu *>> m_menus;
    std::vector<QAction *> m_actions;
    QPointer<QWidget> m_window;
    QPointer<QToolButton> m_button;
};

} // namespace orvanta
