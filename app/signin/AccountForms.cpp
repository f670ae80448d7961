/*
 * Holds the steps the account forms share: swapping the window's content, making the buttons, and
 * running an add or update request to its end. A form builds an AccountRequestEnd with
 * requestEnd() while its view is still in the login window, then passes it to runAccountRequest().
 * Screens and windows may disappear before a later turn or an answer comes, so they are held by
 * guarded pointers and checked again on use.
 */
#include "signin/AccountForms.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/Spinner.h"
#include "signin/AddAccountViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/SignInStyle.h"
#include "state/AppGlobals.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>

#include <algorithm>

namespace orvanta::signin {

void replaceContentWith(QWidget *from, ViewController *next, std::function<void(ViewController *)> configure)
{
    if (!next)
        return;
    // This function owns next until a window takes it, so each path that ends without a swap
    // deletes it or finds it already gone.
    QPointer<BaseWindowController> host(BaseWindowController::of(from));
    if (!host) {
        delete next;
        return;
    }
    QPointer<ViewController> made(next);
    app::main([host, made, configure] {
        if (!made)
            return;
        if (!host) {
            delete made.data();
            return;
        }
        // The content is set before configure runs, so configure works on a controller that is
        // already in its window.
        host->setContentViewController(made);
        if (configure)
            configure(made);
    });
}

void returnToChooser(QWidget *from)
{
    replaceContent(from, instantiate<AddAccountViewController>("addAccountViewController"));
}

// The spinner is a child of the button and is handed back through progress; the caller starts it
// and must not delete it separately.
Button *primaryButton(const QString &title, Spinner *&progress)
{
    auto *button = new Button(title);
    button->setBackgroundColor(accentBlue());
    button->setTitleTextColor(Qt::white);
    button->setCornerRadius(2);
    button->setFixedHeight(40);
    progress = new Spinner(button);
    progress->hide();
    auto *centred = new QHBoxLayout(button);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(progress, 0, Qt::AlignCenter);
    return button;
}

Button *secondaryButton(const QString &title)
{
    auto *button = new Button(title);
    button->setTitleTextColor(accentBlue());
    return button;
}

AccountRequestEnd requestEnd(QObject *form, QWidget *view, std::function<void(const Error &)> handleError,
    QPointer<LoginWindowController> windowController)
{
    // addedType stays empty, which marks an update; a form that adds a mailbox sets it before
    // running the request.
    AccountRequestEnd end;
    end.form = form;
    end.handleError = std::move(handleError);
    // The hand-over is copied now, because by the time the answer comes the view may no longer be
    // in the login window.
    LoginWindowController *login = loginWindowOf(view);
    end.loadUI = login ? login->loadUIFromLoginStateWithShowCreateTeam : std::function<void(bool)>();
    end.windowController = std::move(windowController);
    return end;
}

Observable<std::shared_ptr<Account>> reauthenticate(
    UserStore &userStore, const std::shared_ptr<Account> &account, const QString &password)
{
    // The order matters: the password must be set before update() builds the body and cleared
    // after it.
    account->setPassword(password);
    const Observable<std::shared_ptr<Account>> request = userStore.update(account);
    // The body is built: the shared account carries the password no further.
    account->setPassword(std::nullopt);
    return request;
}

LoginWindowController *loginWindowOf(QWidget *view)
{
    // Gives null both for a view outside a window and for one in a window of another kind.
    return dynamic_cast<LoginWindowController *>(BaseWindowController::of(view));
}

Disposable runAccountRequest(UserStore &userStore, Analytics &analytics,
    const Observable<std::shared_ptr<Account>> &request, AccountRequestEnd end)
{
    // The success and error callbacks both need the end, so they share one copy, which lives as
    // long as either callback. The store and the analytics are captured by reference and must
    // outlive the request.
    auto shared = std::make_shared<AccountRequestEnd>(std::move(end));
    return request.observeOn(Scheduler::main())
        .subscribe(
            [shared, &userStore, &analytics](const std::shared_ptr<Account> &added) {
                bool showCreateTeam = false;
                if (shared->addedType) {
                    analytics.track(AnalyticsEvent::AccountAdded,
                        QVariantMap { { QStringLiteral("type"), rawValue(*shared->addedType) } });
                    // The user as the store holds it now, where the new
                    // mailbox need not be yet: a team is offered when it is
                    // the user's only one.
                    const std::shared_ptr<User> user = userStore.currentUser();
                    if (user && !user->team()) {
                        const QList<std::shared_ptr<Account>> accounts = user->accounts();
                        const bool listed = added
                            && std::any_of(
                                accounts.begin(), accounts.end(), [&added](const std::shared_ptr<Account> &account) {
                                    return account && account->id() == added->id();
                                });
                        // Counts the new mailbox once, whether or not the store lists it yet. No
                        // accounts gives 0 + 1 = 1, and only the new one listed gives 1 + 0 = 1,
                        // so both offer a team; one older account with the new one unlisted gives
                        // 1 + 1 = 2 and does not.
                        showCreateTeam = accounts.size() + (listed ? 0 : 1) == 1;
                    }
                }
                // The shell takes over before the login window closes. For an update the flag is
                // still false here.
                if (shared->loadUI)
                    shared->loadUI(showCreateTeam);
                if (shared->windowController && shared->windowController->isWindowLoaded())
                    shared->windowController->close();
            },
            [shared](const Error &error) {
                // Only service errors raise the alert; other errors go straight to the form's own
                // step.
                if (const APIError *service = error.as<APIError>())
                    Alert::show(QStringLiteral("Oops! We couldn't add this account."), service->displayMessage(),
                        QStringLiteral("OK"));
                if (shared->form && shared->handleError)
                    shared->handleError(error);
            });
}

} // namespace orvanta::signin
