#pragma once

#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"
#include "Observables/Disposable.h"
#include "Observables/Observable.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvanta {

class Account;
class Analytics;
class Button;
class Error;
class LoginWindowController;
class Spinner;
class UserStore;

// What the chooser, the e-mail step and the account forms share.
namespace signin {

// A new controller of the "Main" storyboard when it is of the class asked
// for; null (nothing kept) otherwise.
template<class T> T *instantiate(const char *identifier)
{
    ViewController *made
        = ControllerFactory::instantiateViewController(QStringLiteral("Main"), QString::fromLatin1(identifier));
    auto *typed = dynamic_cast<T *>(made);
    if (!typed)
        delete made;
    return typed;
}

// Makes next the content of the window `from` is in, on a later turn (the
// screen `from` belongs to may go with the swap, and the event that asked
// for it is still being handled), then runs configure on it, after its
// appear calls. Outside a window next goes, unshown.
void replaceContentWith(QWidget *from, ViewController *next, std::function<void(ViewController *)> configure);
template<class T>
void replaceContent(QWidget *from, T *next, std::type_identity_t<std::function<void(T *)>> configure = {})
{
    replaceContentWith(from, next, [configure](ViewController *shown) {
        if (configure)
            configure(static_cast<T *>(shown));
    });
}
// A fresh provider chooser in the place of the window's content.
void returnToChooser(QWidget *from);

// The end of an account form's add or update request.
struct AccountRequestEnd {
    // The form's error step (busy look off, the inline line); not run once
    // the form is gone.
    QPointer<QObject> form;
    std::function<void(const Error &)> handleError;
    // The kind a new mailbox is recorded under; none for an update.
    std::optional<MailProviderType> addedType;
    // The shell's hand-over, taken from the login window when the request
    // started, and the window to close after it.
    std::function<void(bool showCreateTeam)> loadUI;
    QPointer<LoginWindowController> windowController;
};
// Runs the request: a service error is shown in the alert "Oops! We
// couldn't add this account." before the form's error step; a success
// records the usage event (when adding) and hands over to the shell. The
// request runs to its end even when the form goes.
Disposable runAccountRequest(UserStore &userStore, Analytics &analytics,
    const Observable<std::shared_ptr<Account>> &request, AccountRequestEnd end);
// The end of a form's request: its error step, run only while the form
// lives, and the hand-over of the login window the view is in.
AccountRequestEnd requestEnd(QObject *form, QWidget *view, std::function<void(const Error &)> handleError,
    QPointer<LoginWindowController> windowController);
// Sends the typed password with an update of the shared account; the account
// carries it only while the request's body is built.
Observable<std::shared_ptr<Account>> reauthenticate(
    UserStore &userStore, const std::shared_ptr<Account> &account, const QString &password);

// The forms' main button, filled with the accent colour, and its spinner
// (hidden, stopped) in its middle.
Button *primaryButton(const QString &title, Spinner *&progress);
// A text button in the accent colour.
Button *secondaryButton(const QString &title);

// The login window a view is in, or null.
LoginWindowController *loginWindowOf(QWidget *view);

} // namespace signin
} // namespace orvanta
