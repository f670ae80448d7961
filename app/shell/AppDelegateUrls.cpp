// Links handed to the program: the service's "orvanta:" links and "mailto:"
// links, and the wake from sleep.
#include "shell/AppDelegate.h"

#include "compose/ComposeDraftWindowController.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "signin/LoginWindowController.h"
#include "state/AppGlobals.h"
#include "state/PreferenceCategory.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QUrl>

namespace orvanta {

namespace {

// How long a browser sign-in waits for the link that finishes it.
constexpr qint64 browserSignInSeconds = 15 * 60;
// Time left for the stored user to load before a mail link fetches it.
constexpr double mailLinkUserWaitSeconds = 0.5;

// The path components ("/" for the root) and the host, "/" without one.
QStringList wordsOf(const QUrl &url)
{
    QStringList words;
    const QString path = url.path();
    if (path.startsWith(u'/'))
        words << QStringLiteral("/");
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts))
        words << component;
    words << (url.host().isEmpty() ? QStringLiteral("/") : url.host());
    return words;
}

struct LinkParameters {
    // Stays empty when the link names no account.
    QString account;
    // Optional, so that a link with an empty "error=" still counts as failed, unlike one with no
    // error piece.
    std::optional<QString> error;
};

// The raw query split at "&" and "="; a piece's last part is its value.
LinkParameters parametersOf(const QUrl &url)
{
    LinkParameters parameters;
    if (!url.hasQuery())
        return parameters;
    // Split while still encoded, so "%26" or "%3D" inside a value does not cut it. The values stay
    // percent-encoded. When a name is repeated the last one wins: "account=1&account=2" gives 2.
    for (const QString &piece : url.query(QUrl::FullyEncoded).split(u'&')) {
        const QStringList parts = piece.split(u'=');
        if (parts.first() == u"account")
            parameters.account = parts.last();
        else if (parts.first() == u"error")
            parameters.error = parts.last();
    }
    return parameters;
}

// A link named for the log: never its query, which may carry an account or a
// message from the page.
QString loggable(const QUrl &url)
{
    // The cut at 200 characters keeps a very long link from filling the log.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).left(200);
}

void bringForward(const std::shared_ptr<BaseWindowController> &controller)
{
    // Does nothing before the window is loaded, so callers need no check of their own.
    if (!controller || !controller->isWindowLoaded())
        return;
    QWidget *window = controller->window();
    // Shown first, since a hidden window can be neither raised nor given the focus.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void AppDelegate::handleUrlSchemeEvent(const QString &text)
{
    if (text.startsWith(QLatin1String("orvanta"))) {
        const QUrl url(text, QUrl::StrictMode);
        // The prefix alone is not enough: "orvantas:x" starts the same way but has another scheme,
        // so it falls through to the log line at the end.
        if (url.isValid() && url.scheme() == u"orvanta")
            return handleApplicationUrl(url);
    }
    if (text.startsWith(QLatin1String("mailto"))) {
        if (UserStore::sharedInstance().currentUser()) {
            newDraftFromMailTo(text);
            return;
        }
        // Launched by the link: the stored user is not loaded yet.
        ++m_linksInProgress;
        // The link is counted as in progress from before the delay until the fetch ends, so the
        // count also covers the half second in which nothing else shows that a link is being
        // handled.
        app::delay(mailLinkUserWaitSeconds, [this, text] {
            m_disposable.add(UserStore::sharedInstance()
                                 .fetch(true)
                                 .observeOn(Scheduler::main())
                                 .subscribe(
                                     [this, text](const std::shared_ptr<User> &user) {
                                         // Without a user no draft is made. The count is still
                                         // lowered, because that is done on completion or on error
                                         // and not here.
                                         if (user)
                                             newDraftFromMailTo(text);
                                     },
                                     [this](const Error &) { --m_linksInProgress; }, [this] { --m_linksInProgress; }));
        });
        return;
    }
    qCInfo(systemLog()) << "Ignored a link that is neither an Orvanta link nor a mail link";
}

void AppDelegate::handleApplicationUrl(const QUrl &url)
{
    const QStringList words = wordsOf(url);
    if (words.contains(QLatin1String("preferences"))) {
        StateStore &states = StateStore::sharedInstance();
        // The toggle would hide preferences already on show.
        if (!states.preferencesShown())
            states.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
        if (words.contains(QLatin1String("templates")))
            states.emit(StateStoreAction::PreferencesSelected { PreferenceCategory::Templates });
        // Returning here keeps a preferences link away from the sign-in checks, so it cannot use
        // up a browser sign-in that is still waiting.
        return;
    }

    const bool added = words.contains(QLatin1String("added"));
    const bool reauthorized = words.contains(QLatin1String("reauthorized"));
    const LinkParameters parameters = parametersOf(url);
    // A failed sign-in needs a waiting one just as a successful one does; a link with none of the
    // three words goes on without this check.
    if (added || reauthorized || parameters.error) {
        // Only the browser sign-in this program started may finish; a page
        // cannot add or reauthorise accounts on its own.
        if (!browserSignInPending()) {
            qCWarning(systemLog()) << "Ignored" << loggable(url) << "with no browser sign-in waiting for it";
            return;
        }
        // One sign-in accepts one link. A second "added" link finds nothing waiting and is ignored
        // until a new browser sign-in is started.
        m_browserSignInAskedAt.reset();
    }

    // After an error the login window stays open, so the user can try again from it.
    if (!parameters.error) {
        bringForward(mainWindowController);
        if (loginWindowController && loginWindowController->isWindowLoaded())
            loginWindowController->window()->close();
    }

    // Raised before subscribing, because the refresh may finish at once; the error and completion
    // handlers each lower it, and just one of them runs.
    ++m_linksInProgress;
    m_forever.add(UserStore::sharedInstance()
                      .refresh()
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [this, parameters, added, reauthorized](const std::shared_ptr<User> &user) {
                              if (!user)
                                  return;
                              // Comes before the error check, so that a user left with no mailbox
                              // is asked to add one even when the sign-in failed.
                              if (user->accounts().isEmpty())
                                  showAddAccountWindow();
                              if (parameters.error)
                                  return;
                              UserStore &users = UserStore::sharedInstance();
                              if (reauthorized)
                                  users.emit(UserStoreAction(UserStoreAction::Case::accountReauthorized));
                              const std::shared_ptr<Account> account = user->accountForId(parameters.account);
                              // The account must be in the user just refreshed; an unknown or
                              // empty id ends here.
                              if (!account || !added)
                                  return;
                              // A first mailbox loads the whole interface, since there was none to
                              // add it to. With two or more, the store announces the new account
                              // to the screens already there.
                              if (user->accounts().size() == 1)
                                  loadUIFromLoginState(false);
                              else
                                  users.emit(UserStoreAction::accountAdded(account));
                          },
                          [this](const Error &) {
                              // Unreachable or signed out: the main window is already forward.
                              --m_linksInProgress;
                          },
                          [this] { --m_linksInProgress; }));
}

bool AppDelegate::browserSignInPending() const
{
    if (!m_browserSignInAskedAt)
        return false;
    // Negative when the clock has been set back since the sign-in began, and then it no longer
    // counts as waiting. The limit is 900 seconds: 900 still passes, 901 does not.
    const qint64 elapsed = m_browserSignInAskedAt->secsTo(TimeSource::instance().currentDateTime());
    return elapsed >= 0 && elapsed <= browserSignInSeconds;
}

void AppDelegate::newDraftFromMailTo(const QString &link)
{
    showNewDraft(std::make_shared<Draft>(MessageNewDraftOptions::mailTo(link), std::nullopt, nullptr));
}

void AppDelegate::showNewDraft(const std::shared_ptr<Draft> &draft)
{
    StateStore::sharedInstance().emit(StateStoreAction::DraftSelected { draft });
    // Has no effect before the main window is loaded; the draft has already been sent on the bus
    // by then.
    bringForward(mainWindowController);
}

void AppDelegate::showComposeDraftWindow(const std::shared_ptr<Draft> &draft)
{
    // The factory's result is owned here until its type is known. Ownership is released just when
    // the cast succeeds; otherwise the unique_ptr deletes the controller as this method ends, so
    // there is one owner at each step.
    std::unique_ptr<BaseWindowController> made(ControllerFactory::instantiateWindowController(
        QStringLiteral("ComposeDraft"), QStringLiteral("composeDraftWindowController")));
    // Held as what it is, so that it can hand out references to itself.
    std::shared_ptr<ComposeDraftWindowController> compose(dynamic_cast<ComposeDraftWindowController *>(made.get())
            ? static_cast<ComposeDraftWindowController *>(made.release())
            : nullptr);
    // Replaces the previous controller, with null when none could be made. It is stored before the
    // draft is shown, so the delegate already holds the controller while its window opens.
    composeDraftWindowController = compose;
    if (compose)
        compose->show(draft);
}

void AppDelegate::handleWakeUpEvent()
{
    // Both a login and a loaded user are needed, so waking on the sign-in screen starts no sync. A
    // partial one is asked for, as from the menu.
    if (UserStore::isLoggedIn() && UserStore::sharedInstance().currentUser())
        CoreManager::sharedConfiguration()->sync(false);
}

} // namespace orvanta
