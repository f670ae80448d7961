/*
 * Shows the sidebar's footer menu in a shared popover and carries out the chosen entry. show()
 * builds the menu, hands it to the popover controller and opens it above the source widget with
 * the keyboard on its table. A selection arrives in shouldSelectRow() as a bare row number, which
 * is matched against the order of footerMenuItems(). The sign-out subscription belongs to the menu
 * object and is disposed with it.
 */
#include "shell/LSBMenuViewController.h"

#include "controls/Alert.h"
#include "kit/OpenURL.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"

#include <QLabel>
#include <QUrl>

#include <cmath>

namespace orvanta {

namespace {

const QString noBorderCell = QStringLiteral("noBorderCell");

// Row numbers in the order of footerMenuItems(), from 0 for Preferences to 3 for Logout; a change
// to one order must be made in the other as well.
enum Row { preferences, keyboardShortcuts, help, logoutRow };

} // namespace

LSBMenuViewController::LSBMenuViewController(QStringList items, std::function<void(int)> completion, QObject *parent)
    : MenuViewController(std::move(items), std::move(completion), parent)
{
}

LSBMenuViewController::~LSBMenuViewController()
{
    forever.dispose();
}

const QStringList &LSBMenuViewController::footerMenuItems()
{
    static const QStringList items = { QStringLiteral("Preferences"), QStringLiteral("Keyboard Shortcuts"),
        QStringLiteral("Help"), QStringLiteral("Logout") };
    return items;
}

LSBMenuViewController *LSBMenuViewController::show(
    QWidget *source, QWidget *window, std::function<void(int)> completion)
{
    auto *menu = new LSBMenuViewController(footerMenuItems(), std::move(completion));
    PopoverWindowController &container = popoverWindowController();
    // Done before the check of source, so without a source the menu is the popover's content but
    // is not shown.
    container.setContentViewController(menu);
    // Upwards from the button, which sits at the bottom of the sidebar; placed
    // against the button's own rectangle, so it ends at the button's top.
    if (!source)
        return menu;
    // Sizes are rounded up so that a fractional height does not cut into the last row: 120.5
    // becomes 121.
    container.showRelativeTo(
        source->rect(), source, window, int(std::ceil(menu->height())), int(std::ceil(menu->width())), /*below=*/false);
    if (container.isShown()) {
        container.window()->raise();
        container.makeKey();
        menu->tableView()->setFocus(Qt::PopupFocusReason);
    }
    return menu;
}

double LSBMenuViewController::width()
{
    return menuWidth;
}

QWidget *LSBMenuViewController::viewFor(KitTableView *table, int column, int row)
{
    // The second-to-last row carries the line that sets the last one apart.
    if (row == numberOfRows(table) - 2)
        return MenuViewController::viewFor(table, column, row);
    // The cast relies on this identifier being given to QLabel cells only, as is done below. With
    // four rows, row 2 (Help) has already gone to the base class.
    auto *cell = static_cast<QLabel *>(table->makeView(noBorderCell));
    if (!cell) {
        cell = new QLabel;
        cell->setContentsMargins(15, 0, 15, 0);
        cell->setForegroundRole(QPalette::Text);
        KitTableView::setIdentifier(cell, noBorderCell);
    }
    // Set on reused cells too, which still hold the text of the row they showed before.
    cell->setText(items().value(row));
    return cell;
}

// Answers true for every row; one outside the four entries closes the menu and does nothing more.
std::optional<bool> LSBMenuViewController::shouldSelectRow(KitTableView *, int row)
{
    // The menu closes before anything runs, a modal alert included.
    dismiss();
    switch (row) {
    case preferences:
        StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
        break;
    case keyboardShortcuts:
        app::appDelegate().hotkeysReferenceMenuItemWasSelected();
        break;
    case help:
        // An address that does not parse strictly is dropped without a message.
        if (const QUrl url(app::helpCenterURL, QUrl::StrictMode); url.isValid())
            openURLWithBackgroundOption(url);
        break;
    case logoutRow:
        logout();
        break;
    default:
        break;
    }
    return true;
}

// The result is observed on the main thread because the error handler opens an alert.
void LSBMenuViewController::logout()
{
    // On success the user store announces the sign-out, and the delegate
    // brings back the login window.
    UserStore::sharedInstance()
        .logout()
        .observeOn(Scheduler::main())
        .subscribe([](const Empty &) {},
            [](const Error &) {
                Alert::show(QStringLiteral("Error Logging Out"),
                    QStringLiteral("Error logging out of server. Please check your internet connection and try again"),
                    QStringLiteral("OK"));
            })
        .addTo(forever);
}

} // namespace orvanta
