// Signing in: the demo user typed in, mailboxes added from the menu and on a
// service's own page, a new user greeted.
#include "EndToEndFixture.h"

#include "apps/CreateTeamPromptViewController.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
// Follows one session in the order it builds up: sign-in, registered device, realtime connection,
// stored inbox, then a change made on the service that has to travel back into the local store.
// The later steps lean on the earlier ones: the archive needs a stored inbox thread, and its
// notice needs the open connection.
TEST_F(EndToEndTest, TheDemoUserSignsInAndTheMainWindowShowsTheStoredMail)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping(QStringLiteral("demo-login")));

    // This computer is registered and the realtime connection is open.
    const QString deviceId = CoreManager::sharedConfiguration()->deviceId();
    // The user is fetched again on every pass, because neither a current user nor this device in
    // its list is certain to be there yet. A missing user counts as not ready rather than as a
    // failure.
    EXPECT_TRUE(waitFor([&] {
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user)
            return false;
        for (const auto &device : user->devices()) {
            if (device->deviceId == deviceId)
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(waitFor([] { return RealTime::sharedInstance().isConnected(); }));

    // The demo's threads land in the local store, box by box.
    EXPECT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->splitView()->isVisible());
    delegate.mainWindowController->window()->resize(1000, 700);
    run(100ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("demo-main-window"));

    // An archive made elsewhere comes back to the program as history.
    const std::optional<Thread> inboxThread = []() -> std::optional<Thread> {
        // The first cached inbox thread serves as the one to archive. An empty cache gives
        // nullopt, which the assertion below turns into a stop before the id is read.
        const std::vector<Thread> stored = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
        return stored.empty() ? std::nullopt : std::optional(stored.front());
    }();
    ASSERT_TRUE(inboxThread);
    // What the history sync hands on from now, recorded on its way to the stores.
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    // The recorder wraps the hand-off that was installed and must take its place before the
    // archive request goes out. Installed later, it could miss the very page that carries the
    // archived thread.
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    // The change is a PATCH on the thread, packed as one entry in the "requests" array of a POST
    // to the batch path. The id passes through API::pathSegment because it becomes part of a URL
    // path.
    const BatchRequest archive { HTTPMethod::patch, "/v2/threads/" + API::pathSegment(inboxThread->id),
        QJsonObject { { "box", "archive" } } };
    Outcome<std::optional<QJsonValue>> answer;
    // The request is sent through API directly, with no command given to the window and no write
    // to ThreadStore here. The test can therefore look for the new box in what the history sync
    // brings back.
    answer.subscribe(API::create()->request(
        HTTPMethod::post, QStringLiteral("v2/batch"), QJsonObject { { "requests", QJsonArray { archive.json() } } }));
    ASSERT_TRUE(answer.waitForEnd());
    // The realtime notice is debounced 0.1 s on the history queue's virtual
    // time; the clock moves only to such steps, never while the history
    // request is out.
    ASSERT_TRUE(settle(clock, [&] { return pages->archived(inboxThread->id); }, 100ms, {}));
    // The store is checked only when the recorder reports that it passes pages on to the stores.
    // Otherwise the recorded page is the whole proof, and waiting for the thread's box to change
    // would have no ground.
    if (pages->stores()) {
        EXPECT_TRUE(waitFor([&] {
            const std::optional<Thread> stored = ThreadStore::instance().fetchThread(inboxThread->id);
            return stored && stored->box == Box::archive;
        }));
    }
    EXPECT_TRUE(waitFor([&] { return delegate.mainWindowController->window()->isVisible(); }));
}

// The mailboxes the service holds for the signed-in user, as it answers "v1/me".
QJsonArray serviceAccounts()
{
    // Makes a new request on each call and blocks until it ends, so callers can poll it to see the
    // service's present state instead of the program's own copy of the user.
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt));
    // A request that does not end, one that ends without a value and one whose value is empty all
    // give an empty array. Pollers thus see "no mailboxes yet" and try again, but a single call
    // cannot tell a failure from a user without mailboxes.
    if (!answer.waitForEnd() || answer.values().empty() || !answer.values().front())
        return {};
    return answer.values().front()->toObject().value(QLatin1String("accounts")).toArray();
}

QJsonObject serviceAccount(const QString &email)
{
    // The address is compared exactly, case included, and the first match is returned.
    for (const QJsonValue &account : serviceAccounts()) {
        if (account.toObject().value(QLatin1String("email")).toString() == email)
            return account.toObject();
    }
    // An empty object stands for "not found"; the waits below test for it with isEmpty().
    return {};
}

// Adds two mailboxes in one session, iCloud with an app password and then a custom IMAP server.
// Each round goes from the menu to the chooser, a form and the service's account list, and ends
// when the main window is back, since the next round starts from its menu. The final check looks
// through all stored accounts for the typed passwords.
TEST_F(EndToEndTest, MailboxesAreConnectedFromTheAddAccountMenu)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    // The main window counts as shown only once the login window is gone or hidden, as both could
    // be visible for a moment. The lambda reads mainWindowController without a null check, so it
    // may be used only after sign-in.
    const auto mainWindowShown = [&] {
        return delegate.mainWindowController->window()->isVisible()
            && !(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    };
    // Returns null when the menu item brings up no visible login window or when the screen shown
    // is not the chooser. The result belongs to the login window of this round, so a pointer from
    // an earlier round must not be reused.
    const auto openChooser = [&]() -> AddAccountViewController * {
        delegate.addAccountMenuItem->trigger();
        LoginWindowController *login = delegate.loginWindowController.get();
        if (!login || !login->window()->isVisible())
            return nullptr;
        showActive(login->window());
        run(400ms);
        return dynamic_cast<AddAccountViewController *>(login->shownScreen());
    };
    // The table lists the providers in the order of chooser->providers, so a provider's index
    // there is its row number.
    const auto chooseRow = [&](AddAccountViewController *chooser, MailProviderType provider) {
        const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), provider);
        const int row = int(found - chooser->providers.begin());
        KitTableView *table = chooser->tableView();
        table->scrollRowToVisible(row);
        // rectOfRow counts from the top of the whole table, while a click is placed within the
        // visible viewport, so the scrolled distance is taken off. With a row centred at y = 500
        // and the table scrolled by 180, the click lands at y = 320. Scrolling has to come first,
        // because it changes that distance.
        click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
        run(600ms);
    };

    // iCloud: the prompt's Continue, then the address and the app password.
    AddAccountViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->titleLabel()->text(), QStringLiteral("Add an Account"));
    saveScreenshot(delegate.loginWindowController->window(), QStringLiteral("provider-chooser"));
    chooseRow(chooser, MailProviderType::icloud);
    // Fetched after the chooser is open, because the delegate may hold a different login
    // controller in each round.
    LoginWindowController *login = delegate.loginWindowController.get();
    auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(icloud);
    // The app password prompt lies over the form, which is already the window's content. It has to
    // be dismissed with Continue before the fields are filled in.
    PopoverWindowController *prompt = AppPasswordViewController::popover();
    ASSERT_TRUE(prompt && prompt->isShown());
    click(static_cast<AppPasswordViewController *>(prompt->contentViewController())->continueButton());
    run(300ms);
    EXPECT_FALSE(prompt->isShown());
    showActive(login->window());
    const QString icloudAddress = QStringLiteral("dana.demo@icloud.com");
    click(icloud->emailTextField());
    type(icloud->emailTextField(), icloudAddress);
    click(icloud->passwordTextField());
    type(icloud->passwordTextField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    saveScreenshot(login->window(), QStringLiteral("password-form-icloud"));
    click(icloud->addAccountButton());
    // Success is read from the service, not from the form: the wait ends when the account list
    // holds the address. The following line asks once more to get the object itself.
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(icloudAddress).isEmpty(); }));
    const QJsonObject added = serviceAccount(icloudAddress);
    EXPECT_EQ(added.value(QLatin1String("type")).toString(), QStringLiteral("icloud"));
    // The service must not hand the password back under its own key; the search for the typed text
    // at the end of the test covers nested objects too.
    EXPECT_FALSE(added.contains(QLatin1String("password")));
    ASSERT_TRUE(waitFor(mainWindowShown));

    // Any IMAP server: an address at a domain the database does not know
    // gets the default preset.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooseRow(chooser, MailProviderType::imap);
    login = delegate.loginWindowController.get();
    auto *step = dynamic_cast<EnterEmailViewController *>(login->contentViewController());
    ASSERT_TRUE(step);
    const QString imapAddress = QStringLiteral("pat@mailhost.invalid");
    type(step->emailTextField(), imapAddress);
    click(step->continueButton());
    run(600ms);
    auto *custom = dynamic_cast<AddCustomIMAPAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(custom);
    // The hosts are derived from the part after the @: "imap." and "smtp." are put before the
    // domain mailhost.invalid. Ports 993 and 465 are the usual ones for IMAP and mail submission
    // over TLS.
    EXPECT_EQ(custom->imapHostTextField()->text(), QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(custom->imapPortTextField()->text(), QStringLiteral("993"));
    EXPECT_EQ(custom->smtpHostTextField()->text(), QStringLiteral("smtp.mailhost.invalid"));
    EXPECT_EQ(custom->smtpPortTextField()->text(), QStringLiteral("465"));
    // The three password fields get three different texts, so that the search below can name the
    // one that came back.
    click(custom->passwordTextField());
    type(custom->passwordTextField(), QStringLiteral("account-password"));
    click(custom->imapPasswordTextField());
    type(custom->imapPasswordTextField(), QStringLiteral("imap-password"));
    click(custom->smtpPasswordTextField());
    type(custom->smtpPasswordTextField(), QStringLiteral("smtp-password"));
    saveScreenshot(login->window(), QStringLiteral("custom-imap-form"));
    click(custom->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(imapAddress).isEmpty(); }));
    const QJsonObject imap = serviceAccount(imapAddress);
    EXPECT_EQ(imap.value(QLatin1String("type")).toString(), QStringLiteral("imap"));
    EXPECT_EQ(imap.value(QLatin1String("imap")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(imap.value(QLatin1String("smtp")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("smtp.mailhost.invalid"));
    // The complete account list is turned into text, so the search reaches the nested "imap" and
    // "smtp" objects and the iCloud mailbox from the first round as well. A failure prints the
    // text that was found.
    const QByteArray kept = QJsonDocument(serviceAccounts()).toJson();
    for (const char *secret : { "abcd-efgh-ijkl-mnop", "account-password", "imap-password", "smtp-password" })
        EXPECT_FALSE(kept.contains(secret)) << secret;
    ASSERT_TRUE(waitFor(mainWindowShown));
}

// The sign-in happens on a web page in a window of its own: the test picks the provider, finds the
// page's link by script, clicks it as a user would and then follows the new account from the
// current user to its first stored mail.
TEST_F(EndToEndTest, AMicrosoftMailboxIsAddedOnTheServicesSignInPage)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    // Kept as the base for spotting the new mailbox: with two accounts now, the wait below ends at
    // three.
    const qsizetype accountsBefore = UserStore::sharedInstance().currentUser()->accounts().size();

    // Add Account, then Outlook in the provider chooser.
    ASSERT_TRUE(delegate.addAccountMenuItem && delegate.addAccountMenuItem->isVisible());
    delegate.addAccountMenuItem->trigger();
    ASSERT_TRUE(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    LoginWindowController *login = delegate.loginWindowController.get();
    showActive(login->window());
    run(400ms);
    auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
    ASSERT_TRUE(chooser);
    const auto outlook = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::outlook);
    // Checked before the index is computed, since end() would give a row past the last one.
    ASSERT_NE(outlook, chooser->providers.end());
    const int row = int(outlook - chooser->providers.begin());
    KitTableView *table = chooser->tableView();
    table->scrollRowToVisible(row);
    click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
    ASSERT_TRUE(
        waitFor([&] { return delegate.authWindowController && delegate.authWindowController->window()->isVisible(); }));
    QWidget *authWindow = delegate.authWindowController->window();
    EXPECT_EQ(authWindow->windowTitle(), QStringLiteral("Add Microsoft Account"));
    auto *page = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(page && page->webView());
    QWebEngineView *view = page->webView();
    // The title is the sign that the page has loaded; before that, the script below would find no
    // link to measure.
    ASSERT_TRUE(waitFor([&] { return view->title() == QStringLiteral("Sign in with Microsoft"); }));

    // Where the page shows its link, as its own script reports it.
    QPoint link(-1, -1);
    ASSERT_TRUE(waitFor([&] {
        // runJavaScript returns at once and delivers its result later through the event loop,
        // which is why run() follows in the same pass. ApplicationWorld keeps the script's
        // variables apart from the page's own, while both see the same document.
        view->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('signin')"
                           ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
                // The script gives the centre of the link: left 100, width 80, top 200 and height
                // 40 become (140, 220). If the element does not exist yet, the script fails, the
                // list is not two long and link keeps its -1, so the next pass asks again.
                const QVariantList at = value.toList();
                if (at.size() == 2)
                    link = QPoint(int(at[0].toDouble()), int(at[1].toDouble()));
            });
        run(50ms);
        return link.x() > 0;
    }));
    run(300ms);
    saveScreenshot(authWindow, QStringLiteral("web-signin-microsoft"));
    // QWebEngineView takes its mouse input through an inner widget, which it names as its focus
    // proxy. A click sent to the view itself would not reach the page.
    ASSERT_TRUE(view->focusProxy());
    click(view->focusProxy(), link);

    // The callback page's values make the mailbox; the window closes.
    ASSERT_TRUE(waitFor([&] { return !authWindow->isVisible(); }));
    std::shared_ptr<Account> added;
    // The closed window does not mean that the user has been updated, so events are processed
    // until the count has grown by exactly one. The new account is then taken from the end of the
    // list, which relies on accounts being appended.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user || user->accounts().size() != accountsBefore + 1)
            return false;
        added = user->accounts().last();
        return true;
    }));
    EXPECT_EQ(added->type(), AccountType::office365);
    EXPECT_TRUE(added->initialSynced());
    // Its mail, copied from the demo's threads, reaches the local store (its
    // dates need not fall in the inbox's first page).
    EXPECT_TRUE(waitFor([&] {
        // Work timed on the virtual clock comes due only as the clock is moved, so each pass moves
        // it a little. The count is limited to the new account's inbox, because the older accounts
        // already have mail stored.
        clock.advance(20ms);
        return ThreadStore::instance().count(MailBox(MailBox::Kind::inbox, added->id())) > 0;
    }));
}

// Leads a new user through sign-up, a first mailbox, the team offer and the onboarding, in that
// order. Each stage may replace the window or controller before it, so pointers are fetched again
// from the delegate after each change.
TEST_F(EndToEndTest, ANewUserWithAFirstMailboxIsGreetedByTheOnboardingPopover)
{
    // The two launch steps are called by hand, in the order the program would get them; the login
    // window is expected after the second.
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.loginWindowController);
    LoginWindowController *login = delegate.loginWindowController.get();
    showActive(login->window());
    click(login->titleViewController()->getStartedButton());
    run(600ms);
    SignUpViewController *form = login->signUpViewController();
    ASSERT_TRUE(form);
    ASSERT_EQ(login->shownScreen(), form);
    const QString email = QStringLiteral("first.steps@orvanta.invalid");
    click(form->emailTextField());
    type(form->emailTextField(), email);
    click(form->confirmEmailTextField());
    type(form->confirmEmailTextField(), email);
    click(form->passwordTextField());
    type(form->passwordTextField(), QStringLiteral("a-long-password"));
    click(form->signUpButton());

    // Without a mailbox the provider chooser comes; iCloud is picked.
    ASSERT_TRUE(waitFor([&] {
        // The sign-up window is visible already, so visibility alone would end the wait too soon.
        // A different controller shows that the delegate has moved on. The old pointer is merely
        // compared here; neither it nor the form may be used after this.
        return delegate.loginWindowController && delegate.loginWindowController.get() != login
            && delegate.loginWindowController->window()->isVisible();
    }));
    login = delegate.loginWindowController.get();
    showActive(login->window());
    run(400ms);
    auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
    ASSERT_TRUE(chooser);
    const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::icloud);
    ASSERT_NE(found, chooser->providers.end());
    const int row = int(found - chooser->providers.begin());
    KitTableView *table = chooser->tableView();
    table->scrollRowToVisible(row);
    click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
    run(600ms);
    auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(icloud);
    PopoverWindowController *prompt = AppPasswordViewController::popover();
    ASSERT_TRUE(prompt && prompt->isShown());
    click(static_cast<AppPasswordViewController *>(prompt->contentViewController())->continueButton());
    run(300ms);
    showActive(login->window());
    click(icloud->emailTextField());
    type(icloud->emailTextField(), QStringLiteral("first.steps@icloud.com"));
    click(icloud->passwordTextField());
    type(icloud->passwordTextField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    click(icloud->addAccountButton());

    // The offer of a team comes first; its Skip hands over to the onboarding.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible()
            && CreateTeamPromptViewController::popover()->isShown();
    }));
    auto *teamPrompt = dynamic_cast<CreateTeamPromptViewController *>(
        CreateTeamPromptViewController::popover()->contentViewController());
    ASSERT_TRUE(teamPrompt);
    // The two pop-overs must come one after the other: while the team offer is up, the onboarding
    // has to hold back until Skip is pressed.
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    run(400ms);
    click(teamPrompt->skipButton());

    // The main window opens, dimmed, under the pop-over; its video is placed
    // once the content has faded in.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible()
            && OnboardingViewController::popover()->isShown();
    }));
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 900);
    run(2500ms);
    auto *onboarding
        = dynamic_cast<OnboardingViewController *>(OnboardingViewController::popover()->contentViewController());
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(StateStore::sharedInstance().inOnboarding());
    ASSERT_TRUE(onboarding->webView());
    // The web view has to sit inside the onboarding's own container, where its place was made
    // after the fade-in.
    EXPECT_EQ(onboarding->webView()->parentWidget(), onboarding->onboardingWebView());
    // The intro page of the service is shown.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return onboarding->webView()
            && onboarding->webView()->title() == QStringLiteral("Orvanta: know when it is read");
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("onboarding-popover"));

    // The Close command given over it closes the main window, pop-over and
    // all; reopening the program brings both back.
    showActive(window);
    // Closing hides the window but does not end the onboarding: the same window pointer is visible
    // again after reopening, and the pop-over is shown with it.
    delegate.closeMenuItemSelected();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(OnboardingViewController::popover()->isShown());

    // Skip marks the step done on the service.
    click(onboarding->skipButton());
    run(1000ms);
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());
    // The pop-over can close before the service has noted the step, so each pass sends a new
    // request with a new Outcome. An answer that is missing, empty or without a true "sendMessage"
    // means trying again.
    ASSERT_TRUE(waitFor([&] {
        Outcome<std::optional<QJsonValue>> flags;
        flags.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me/onboarding"), std::nullopt));
        return flags.waitForEnd() && !flags.values().empty() && flags.values().front()
            && flags.values().front()->toObject().value("sendMessage").toBool();
    }));
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The tabs the main window's sidebar lists, by title.
QStringList sidebarTitles(BaseViewController *main)
{
    // Without a data source the list stays empty instead of failing, so the function can be polled
    // while the sidebar is still being built.
    QStringList titles;
    if (const std::shared_ptr<TabsDataSource> &tabs = main->leftSideBarViewController()->dataSource()) {
        for (const TabsDataSourceItem &item : *tabs)
            titles << item.tab.displayName();
    }
    return titles;
}

// Signing out and in again in one run: nothing of the first session stays on
// screen, and the second shows its own mail.
TEST_F(EndToEndTest, SigningOutAndInAgainShowsOnlyTheNewSessionsMail)
{
    // Notes what the first session shows, signs out, checks that its objects are destroyed, and
    // then compares the second session with the notes.
    BaseViewController *first = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 800), first));
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return sidebarTitles(first).contains(QStringLiteral("All Inboxes"));
    }));
    ASSERT_NO_FATAL_FAILURE(openThreadInPane(first, 0));
    // The id and subject are copied, because the pane they come from is gone by the time they are
    // compared. The subject must not be empty: a second session with an empty pane would otherwise
    // match it and fail the last comparison.
    const QString opened = first->threadDetailViewController()->thread()->id;
    const QString subject = first->threadDetailViewController()->subjectLabel()->fullText();
    ASSERT_FALSE(subject.isEmpty());
    ASSERT_TRUE(syncsAtRest());

    // A QPointer turns null when its object is destroyed, so the checks below prove that the
    // window, pane and list were deleted and not just hidden. Plain pointers would be left
    // dangling.
    QPointer<QWidget> oldWindow = delegate.mainWindowController->window();
    QPointer<ThreadDetailViewController> oldPane = first->threadDetailViewController();
    QPointer<ThreadsViewController> oldList = first->threadsViewController();
    delegate.logoutMenuItemWasSelected();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !UserStore::isLoggedIn() && delegate.loginWindowController
            && delegate.loginWindowController->window()->isVisible();
    }));
    // Objects released with deleteLater are destroyed only when the event loop runs, so it gets
    // time before the pointers are checked.
    run(600ms);
    // The first session's window goes with its panes and lists.
    EXPECT_FALSE(oldWindow);
    EXPECT_FALSE(oldPane);
    EXPECT_FALSE(oldList);
    EXPECT_FALSE(delegate.mainWindowController);
    saveScreenshot(delegate.loginWindowController->window(), QStringLiteral("signed-out"));

    // The program is already running, so this signs in without launching it again. All controllers
    // are then fetched anew from the delegate.
    ASSERT_NO_FATAL_FAILURE(signInByTyping());
    ASSERT_TRUE(inboxStored());
    delegate.mainWindowController->window()->resize(1200, 800);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    // Stops here on any other count, as accounts()[0] is read below.
    ASSERT_EQ(user->accounts().size(), 2);
    // The boxes of the user's mailboxes are back, and the list lists the inbox.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QStringList titles = sidebarTitles(main);
        // Both the combined inbox and the first account's own inbox must be listed: the first
        // alone would not show that the user's mailboxes are back. On failure, the titles present
        // at that moment are printed.
        return titles.contains(QStringLiteral("All Inboxes"))
            && titles.contains(Tab::inbox(user->accounts()[0], 0).displayName()) && titles.contains("Archive");
    })) << sidebarTitles(main).join(", ").toStdString();
    EXPECT_TRUE(threadListShows(main->threadsViewController(), 0, true));
    ThreadDetailViewController *pane = main->threadDetailViewController();
    // The pane may be empty or show another thread; what it must not show is the thread opened
    // before signing out.
    EXPECT_FALSE(pane->thread() && pane->thread()->id == opened);
    EXPECT_NE(pane->subjectLabel()->fullText().toStdString(), subject.toStdString());
    run(400ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("sign-in-again"));
    EXPECT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
