// The prompt's requests: the team made on Next, the invitations sent on
// Done, and the help page of Learn more.
#include "apps/CreateTeamPromptViewController.h"

#include "controls/ViewFades.h"
#include "kit/OpenURL.h"
#include "state/LibraryStores.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/Team.h"
#include "User/User.h"

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace orvanta {

void CreateTeamPromptViewController::learnMoreButtonPressed()
{
    // Strict parsing makes a malformed address invalid, and a relative one such as "teams/help"
    // names no scheme to open. Either leaves the button without effect, which matters because the
    // address can come from the environment or the settings.
    const QUrl url(teamsHelpUrl(), QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        openURLWithBackgroundOption(url);
}

// Checks the account first and then the name, and asks the store for a team only when both are
// there. The step changes in the success callback alone, so after a failure the typed name is
// still on screen for another try.
void CreateTeamPromptViewController::nextButtonPressed()
{
    fadeOut(m_teamNameErrorLabel, fadeSeconds);
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    // A missing user becomes an empty list, so the one test below covers no user, no accounts and
    // a null first account. The team is created under the first account.
    const QList<std::shared_ptr<Account>> accounts = user ? user->accounts() : QList<std::shared_ptr<Account>>();
    if (accounts.isEmpty() || !accounts.first()) {
        showMessage(m_teamNameErrorLabel, QStringLiteral("No account found, please try again!"));
        return;
    }
    // Sent as typed: blanks are the service's to refuse.
    const QString name = m_teamNameTextField->text();
    if (name.isEmpty()) {
        showMessage(m_teamNameErrorLabel, QStringLiteral("You must enter a Team name!"));
        return;
    }
    // Drops the request followed so far: after two presses of Next only the later answer reaches
    // the callbacks below.
    m_cancelable.dispose();
    // The answer can come after the prompt is deleted; the guarded pointer is null by then.
    // Delivery on the main thread keeps the test and the use of the widgets from being split by a
    // deletion.
    QPointer<CreateTeamPromptViewController> self(this);
    m_cancelable.add(
        m_stores.teamStore()
            .create(name, accounts.first()->id())
            .observeOn(Scheduler::main())
            .subscribe(
                [self](const Team &team) {
                    if (!self)
                        return;
                    // Stored before the step changes, since Done falls back on this id.
                    self->m_createdTeamId = team.id;
                    self->showInviteMembers();
                },
                [self](const Error &error) {
                    // Logged before the test of the prompt, so the failure is recorded even when
                    // nobody is left to see it.
                    qCWarning(systemLog()) << "The team could not be created:" << error.description();
                    if (!self)
                        return;
                    const APIError *cause = error.as<APIError>();
                    self->showMessage(self->m_teamNameErrorLabel,
                        cause ? cause->displayMessage() : QStringLiteral("Error creating team. Please try again!"));
                }));
}

// Collects the addresses, checks them, finds the team and only then sends. Each check that fails
// returns early, so a single invalid address holds back the whole list.
void CreateTeamPromptViewController::doneButtonPressed()
{
    fadeOut(m_inviteErrorLabel, fadeSeconds);
    // Column by column, top to bottom, as typed; only the fields made count.
    QStringList addresses;
    // One column gives up to three addresses, two give up to six. A place without a field yields
    // null and is passed over.
    for (int column = 0; column < m_tableView->columnCount(); ++column) {
        for (int row = 0; row < rows; ++row) {
            const QLineEdit *field = inviteeField(column, row);
            if (field && !field->text().isEmpty())
                addresses.append(field->text());
        }
    }
    if (addresses.isEmpty()) {
        showMessage(m_inviteErrorLabel, QStringLiteral("You must enter at least one email!"));
        return;
    }
    QStringList invalid;
    for (const QString &address : addresses) {
        if (!isValidEmail(address))
            invalid.append(address);
    }
    if (invalid.size() == 1) {
        showMessage(m_inviteErrorLabel, invalid.first() + QStringLiteral(" isn't a valid email address!"));
        return;
    }
    // With x and y refused, the line reads "x, y aren't valid email addresses!".
    if (invalid.size() > 1) {
        showMessage(
            m_inviteErrorLabel, invalid.join(QStringLiteral(", ")) + QStringLiteral(" aren't valid email addresses!"));
        return;
    }
    m_cancelable.dispose();
    // Right after Next the user record need not name the new team yet: the
    // team made then stands in.
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    std::optional<QString> teamId = user ? user->team() : std::nullopt;
    if (!teamId || teamId->isEmpty())
        teamId = m_createdTeamId;
    if (!teamId || teamId->isEmpty()) {
        showMessage(m_inviteErrorLabel, QStringLiteral("Error fetching teamId. Please try again!"));
        return;
    }
    QPointer<CreateTeamPromptViewController> self(this);
    m_cancelable.add(m_stores.teamStore()
                         .invite(addresses, *teamId)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [self, addresses](const QStringList &invited) {
                                 if (!self)
                                     return;
                                 // The answer lists the addresses that were invited, and those
                                 // missing from it count as failed. Asked for a, b and c and
                                 // answered with a and c, the confirmation names b. The comparison
                                 // is exact, letter case included.
                                 QStringList failed;
                                 for (const QString &address : addresses) {
                                     if (!invited.contains(address))
                                         failed.append(address);
                                 }
                                 self->showConfirmation(failed);
                             },
                             [self](const Error &error) {
                                 qCWarning(systemLog()) << "No invitation could be sent:" << error.description();
                                 // The invitations step stays as it is, with the typed addresses
                                 // in their fields, so Done can be pressed again.
                                 if (!self)
                                     return;
                                 const APIError *cause = error.as<APIError>();
                                 self->showMessage(self->m_inviteErrorLabel,
                                     cause ? cause->displayMessage()
                                           : QStringLiteral("Error sending invitations. Please try again!"));
                             }));
}

} // namespace orvanta
