#pragma once

#include "Observables/CompositeDisposable.h"
#include "controls/MenuViewController.h"

namespace orvanta {

// The menu of the left sidebar's options button: Preferences, Keyboard
// Shortcuts, Help and Logout, 260 wide, opening upwards from the button in
// the shared menu popover window. Choosing an entry closes the menu first and
// then acts; the completion given to show() is never called. A line under
// "Help" sets "Logout" apart.
class LSBMenuViewController : public MenuViewController {
public:
    explicit LSBMenuViewController(
        QStringList items = {}, std::function<void(int)> completion = {}, QObject *parent = nullptr);
    ~LSBMenuViewController() override;

    static const QStringList &footerMenuItems();
    static constexpr double menuWidth = 260;

    // A new footer menu in the shared popover window above source, in window,
    // given the keyboard.
    static LSBMenuViewController *show(QWidget *source, QWidget *window, std::function<void(int)> completion = {});

    double width() override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    // Holds the sign-out request while the menu lives.
    CompositeDisposable forever;

private:
    void logout();
};

} // namespace orvanta
