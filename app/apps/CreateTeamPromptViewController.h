#pragma once

#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "state/MainWindowContent.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class DesignableView;
class PopoverWindowController;
struct Contact;
struct LibraryStores;

// The commands of an invitee field the prompt takes before the field does.
enum class InviteeFieldCommand {
    deleteBackward,
    cancelOperation,
    moveLeft,
    moveRight,
    moveUp,
    moveDown,
    insertNewline,
    insertTab,
    insertBacktab,
};

// The command of a key pressed in an invitee field; none for a key the field
// keeps. Shift+Tab is the back tab; the others count only without modifiers.
std::optional<InviteeFieldCommand> inviteeFieldCommandOf(const QKeyEvent &event);

// The prompt over the main window that offers a team to a user with a first
// mailbox, in four steps: the introduction (Create team, Learn more, Skip),
// the team's name (Next creates the team on the service), the invitations
// (a grid of address fields that suggests stored contacts under the field
// typed in; Invite more adds a second column once; Done sends them) and a
// confirmation that names the addresses the service refused and closes
// itself 5 seconds later. Closing hands over to the onboarding 0.3 s later,
// through the opener the shell installs. Each step's failures show in its
// own line, as plain text; a step never leads back.
//
// One request (creation or invitations) is followed at a time: a new one
// forgets the answer of the one before, and closing forgets both. Escape and
// clicks outside leave it open, but Escape in an empty invitee field while
// suggestions show closes it (without the onboarding); the Close command
// closes the main window. Main thread only.
class CreateTeamPromptViewController : public ViewController,
                                       public PopoverContentRules,
                                       public MainWindowContent,
                                       public TableDataSource,
                                       public TableDelegate,
                                       public ContactsSuggestionViewControllerDelegate {
public:
    explicit CreateTeamPromptViewController(const LibraryStores &stores);
    ~CreateTeamPromptViewController() override;

    // A new prompt centred over the main window (and kept centred as it is
    // resized), made key, in place of the one before; nothing during the
    // onboarding or without a main window.
    static void show(const LibraryStores &stores);
    // The prompt's window controller; an empty one before the first show().
    static PopoverWindowController *popover();
    // How show() finds the main window and what a dismissal opens; the
    // shell installs both.
    static void setMainWindowProvider(std::function<QWidget *()> provider);
    static void setOnboardingOpener(std::function<void()> opener);
    // The help page Learn more opens: ORVANTA_TEAMS_HELP_URL, else the
    // setting "Network/teamsHelpUrl", else the service's own article.
    static QString teamsHelpUrl();

    // Closes the prompt and offers the onboarding 0.3 s later.
    void dismiss();
    void showInviteMembers();
    // Names the failed addresses in the footer (the layout's text stays when
    // there are none) and dismisses 5 seconds later.
    void showConfirmation(const QStringList &failedEmails);
    // The footer's text for addresses that could not be invited.
    static QString failedInvitationsText(const QStringList &failedEmails);

    void learnMoreButtonPressed();
    void skipButtonPressed();
    void createTeamButtonPressed();
    void teamNameTextFieldDidReturn();
    void nextButtonPressed();
    void inviteMoreButtonPressed();
    void skipInviteButtonPressed();
    void doneButtonPressed();

    // One settled query: the stored contacts that match it, named first,
    // five of them under the active field (none, or no text, closes them).
    void searchContacts(const QString &query);

    // A command in an invitee field; true when the prompt took it, so the
    // field never sees it.
    bool doCommand(QLineEdit *field, InviteeFieldCommand command);

    // The suggestion list's choices: a contact's address replaces the active
    // field's text; the prompt offers no groups.
    void suggestedContactSelected(const SuggestedContact &contact) override;
    void contactGroupSelected(const ContactGroup &group) override;

    // The invitee grid: three rows of "cell" fields in each column.
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    DesignableView *underlyingView() const { return m_underlyingView; }
    Button *createTeamButton() const { return m_createTeamButton; }
    Button *learnMoreButton() const { return m_learnMoreButton; }
    Button *skipButton() const { return m_skipButton; }
    DesignableView *teamNameView() const { return m_teamNameView; }
    QLineEdit *teamNameTextField() const { return m_teamNameTextField; }
    Button *nextButton() const { return m_nextButton; }
    QLabel *teamNameErrorLabel() const { return m_teamNameErrorLabel; }
    DesignableView *inviteMembersView() const { return m_inviteMembersView; }
    KitTableView *tableView() const { return m_tableView; }
    // Null once Invite more was pressed.
    Button *inviteMoreButton() const;
    Button *doneButton() const { return m_doneButton; }
    Button *skipInviteButton() const { return m_skipInviteButton; }
    QLabel *inviteErrorLabel() const { return m_inviteErrorLabel; }
    DesignableView *confirmationView() const { return m_confirmationView; }
    QLabel *confirmationFooterLabel() const { return m_confirmationFooterLabel; }
    // The suggestions' own popover, made when the view loads.
    PopoverWindowController *suggestionsPopover() const { return m_popover; }
    // The invitee field the user edited last.
    QLineEdit *activeTextField() const { return m_activeTextField; }
    // The invitee field at a place of the grid; null where none is made.
    QLineEdit *inviteeField(int column, int row) const;

    bool escapeCloses() const override { return false; }
    bool closeCommandClosesMainWindow() const override { return true; }

    static constexpr int width = 800;
    static constexpr int height = 540;
    static constexpr int rows = 3;
    static constexpr double fadeSeconds = 0.3;
    static constexpr double confirmationSeconds = 5.0;
    static constexpr double onboardingDelaySeconds = 0.3;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited(QLineEdit *field);
    void subscribeSearchStream();
    void showSuggestions(const QString &query, const std::vector<Contact> &contacts);
    void showMessage(QLabel *label, const QString &text);
    // The field's place in the grid; {-1, -1} outside it.
    std::pair<int, int> placeOf(const QLineEdit *field) const;
    // Focuses the field at that place with its text selected.
    void beginEditing(int column, int row);
    void closeSuggestions();
    // Makes the suggestion list on the first query.
    ContactsSuggestionViewController *suggestionList();

    const LibraryStores &m_stores;
    // The window the prompt is centred on, followed as it is resized.
    QPointer<QWidget> m_mainWindow;
    QPointer<PopoverWindowController> m_popover;
    QPointer<QLineEdit> m_activeTextField;
    PublishSubject<QString> m_searchStream;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;
    // The team Next created, for invitations sent before the user record
    // names it.
    std::optional<QString> m_createdTeamId;

    DesignableView *m_underlyingView = nullptr;
    Button *m_createTeamButton = nullptr;
    Button *m_learnMoreButton = nullptr;
    Button *m_skipButton = nullptr;
    DesignableView *m_teamNameView = nullptr;
    QLineEdit *m_teamNameTextField = nullptr;
    Button *m_nextButton = nullptr;
    QLabel *m_teamNameErrorLabel = nullptr;
    DesignableView *m_inviteMembersView = nullptr;
    QPointer<KitTableView> m_tableView;
    QPointer<Button> m_inviteMoreButton;
    Button *m_doneButton = nullptr;
    Button *m_skipInviteButton = nullptr;
    QLabel *m_inviteErrorLabel = nullptr;
    DesignableView *m_confirmationView = nullptr;
    QLabel *m_confirmationFooterLabel = nullptr;
};

} // namespace orvanta
