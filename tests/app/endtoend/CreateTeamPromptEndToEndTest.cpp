// The team creation prompt against the local service: a new address signed
// up by typing, an iCloud mailbox added, then a team made, a saved contact
// suggested and invited beside the user's own address, which the service
// refuses, and the prompt gone five seconds after the confirmation.
#include "EndToEndFixture.h"

#include "apps/CreateTeamPromptViewController.h"
#include "controls/ViewFades.h"
#include "popovers/ContactsSuggestionViewController.h"

#include "Contacts/ContactPatchLevel.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Prompt = CreateTeamPromptViewController;

// Used in four places that have to agree: both address fields at sign-up, the second invitee
// field, the refusal text and the final member list.
const QString newAddress = QStringLiteral("first.steps@orvanta.invalid");

// Holds the steps the test body leans on: the sign-up, a check that a step of the prompt is the
// current one, and a reader of the service's own state. An ASSERT in a helper leaves that helper
// alone, so the test has to wrap the sign-up in ASSERT_NO_FATAL_FAILURE to stop with it.
class CreateTeamPromptEndToEndTest : public EndToEndTest {
protected:
    // Sign-up in the login window, then the provider chooser's iCloud.
    void signUpWithAnICloudMailbox()
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(delegate.loginWindowController);
        LoginWindowController *login = delegate.loginWindowController.get();
        showActive(login->window());
        click(login->titleViewController()->getStartedButton());
        run(600ms);
        SignUpViewController *form = login->signUpViewController();
        ASSERT_TRUE(form);
        click(form->emailTextField());
        type(form->emailTextField(), newAddress);
        click(form->confirmEmailTextField());
        type(form->confirmEmailTextField(), newAddress);
        click(form->passwordTextField());
        type(form->passwordTextField(), QStringLiteral("a-long-password"));
        click(form->signUpButton());

        // Signing up puts a new login window controller in the delegate. The old pointer is
        // compared here but not followed, since its object may be gone; that is why login is read
        // again after the wait.
        ASSERT_TRUE(waitFor([&] {
            return delegate.loginWindowController && delegate.loginWindowController.get() != login
                && delegate.loginWindowController->window()->isVisible();
        }));
        login = delegate.loginWindowController.get();
        showActive(login->window());
        run(400ms);
        auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
        ASSERT_TRUE(chooser);
        // The provider's place in the list serves as its table row, so a change in the order of
        // providers doesn't break the click.
        const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::icloud);
        ASSERT_NE(found, chooser->providers.end());
        const int row = int(found - chooser->providers.begin());
        KitTableView *table = chooser->tableView();
        table->scrollRowToVisible(row);
        // The row's rectangle is in table coordinates and the click in viewport coordinates, so
        // the scroll offset is taken off: a row centred at 500 with the table scrolled by 300 is
        // clicked at 200.
        click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
        run(600ms);
        auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
        ASSERT_TRUE(icloud);
        // The app password prompt comes up over the iCloud form and has to be continued before the
        // fields below it can be filled.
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
    }
    // A step being left stays visible to Qt until its fade ends, so isVisible alone would take the
    // old step for the current one.
    static bool onStep(QWidget *view) { return view->isVisible() && !isFadingOut(view); }
    // The service's answer to a GET, as JSON.
    static std::optional<QJsonValue> fetch(const QString &path)
    {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, path, std::nullopt));
        // A failed request and one that ends without a value both give nullopt. So does an answer
        // whose value is itself empty, so callers can't tell these cases apart.
        if (!answer.waitForEnd() || answer.values().empty())
            return std::nullopt;
        return answer.values().front();
    }
};

TEST_F(CreateTeamPromptEndToEndTest, ANewUserMakesATeamAndInvitesASuggestedContact)
{
    ASSERT_NO_FATAL_FAILURE(signUpWithAnICloudMailbox());

    // The main window opens with the prompt over it, and no onboarding yet.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible()
            && Prompt::popover()->isShown();
    }));
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 800);
    run(600ms);
    auto *prompt = dynamic_cast<Prompt *>(Prompt::popover()->contentViewController());
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    EXPECT_TRUE(onStep(prompt->underlyingView()));
    saveScreenshot(window, QStringLiteral("create-team-prompt-intro"));

    // Create team, a name typed, Next: the service makes the team.
    click(prompt->createTeamButton());
    run(400ms);
    ASSERT_TRUE(prompt->teamNameTextField()->hasFocus());
    type(prompt->teamNameTextField(), QStringLiteral("Harbour Crew"));
    click(prompt->nextButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return onStep(prompt->inviteMembersView());
    }));
    // The invite step counts as shown as soon as it is visible, while the name step may still be
    // fading out. The extra time lets that fade end before the name step is expected hidden.
    run(400ms);
    EXPECT_TRUE(prompt->teamNameView()->isHidden());
    EXPECT_FALSE(prompt->skipButton()->isVisible());
    QLineEdit *first = prompt->inviteeField(0, 0);
    ASSERT_TRUE(first && first->hasFocus());
    saveScreenshot(window, QStringLiteral("create-team-prompt-invite"));

    // A contact saved before: typing the start of its name offers it.
    Contact contact;
    // Written straight into the local cache, with nothing sent to the service by the test, and
    // before any typing, so that the contact is there when the suggestions are looked up.
    contact.type = ContactType::personal;
    contact.patchLevel = patchLevel(ContactType::personal);
    contact.email = QStringLiteral("marina.quayle@harbour.example");
    contact.fullName = QStringLiteral("Marina Quayle");
    contact.id = QStringLiteral("p-marina");
    ASSERT_TRUE(Cache::sharedInstance().save(contact));
    type(first, QStringLiteral("Mari"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return prompt->suggestionsPopover()->isShown();
    }));
    run(300ms);
    auto *list
        = dynamic_cast<ContactsSuggestionViewController *>(prompt->suggestionsPopover()->contentViewController());
    ASSERT_TRUE(list);
    // Exactly one suggestion, so the Return pressed below can't take another.
    ASSERT_EQ(list->items().size(), 1u);
    ASSERT_TRUE(list->items().front().suggestedContact());
    EXPECT_EQ(list->items().front().suggestedContact()->email, contact.email);
    saveScreenshot(window, QStringLiteral("create-team-prompt-suggestions"));

    // Return takes it; the user's own address below, which the service
    // refuses: the confirmation names that one.
    pressKey(first, Key::return_);
    // Return does two things: the whole address replaces the typed "Mari", and the focus moves on
    // to the field below, (0, 1).
    EXPECT_EQ(first->text(), contact.email);
    QLineEdit *second = prompt->inviteeField(0, 1);
    ASSERT_TRUE(second && second->hasFocus());
    type(second, newAddress);
    run(400ms);
    // Set up before the click, because the refused invite logs a line with this path and the
    // expectation has to be standing by then.
    ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("/invites"));
    click(prompt->doneButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return onStep(prompt->confirmationView());
    }));
    run(400ms);
    // Compared as a whole: the warning sign with its variation selector, then the refused address
    // alone. The accepted contact must not appear in it.
    EXPECT_EQ(prompt->confirmationFooterLabel()->text(),
        QStringLiteral("\u26A0\uFE0F ") + newAddress
            + QStringLiteral(" couldn't be invited. Please try again in Preferences > Team."));
    saveScreenshot(window, QStringLiteral("create-team-prompt-confirmation"));

    // Five seconds on the prompt is gone; the team is at the service, the
    // contact in it.
    run(5000ms);
    // At least 5400 ms of virtual time have passed since the confirmation came up, 400 before its
    // text was read and 5000 after, so the five seconds are over however late the wait noticed the
    // step.
    EXPECT_FALSE(Prompt::popover()->isShown());
    const std::optional<QJsonValue> teams = fetch(QStringLiteral("v1/teams"));
    ASSERT_TRUE(teams && teams->isArray());
    // Exactly one, so a team created twice by the single Next would fail here.
    ASSERT_EQ(teams->toArray().size(), 1);
    const QJsonObject team = teams->toArray().first().toObject();
    EXPECT_EQ(team.value("name").toString(), QStringLiteral("Harbour Crew"));
    const std::optional<QJsonValue> members
        = fetch(QStringLiteral("v1/teams/") + team.value("id").toString() + QStringLiteral("/members"));
    ASSERT_TRUE(members && members->isArray());
    QStringList emails;
    for (const QJsonValue &member : members->toArray())
        emails << member.toObject().value("email").toString();
    // The order in which the service lists members isn't relied on. Sorted, "first.steps" comes
    // before "marina.quayle", which is the order expected below. The user is a member although the
    // invite to that address was refused.
    emails.sort();
    EXPECT_EQ(emails, (QStringList { newAddress, contact.email }));
}

} // namespace
} // namespace orvanta::test
