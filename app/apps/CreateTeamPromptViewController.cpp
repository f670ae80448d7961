/*
 * Builds a prompt of four steps as views stacked in one grid and moves forward by fading one out
 * and the next in. A single static holder keeps the prompt's window and the callbacks the shell
 * installs; show() makes a controller, loads its view, watches the main window and then displays
 * the prompt over it. The signals connected in loadView() lead to the step methods, and the
 * answers to requests come back through showInviteMembers() and showConfirmation(). Skip and the
 * end of the confirmation both go through dismiss(), which closes the window and later calls the
 * onboarding opener.
 */
#include "apps/CreateTeamPromptViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/PromptPopover.h"
#include "controls/ViewFades.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString defaultTeamsHelpUrl = QStringLiteral("https://help.orvanta.invalid/teams");

PromptPopover &createTeamPrompt()
{
    // Built on the first call, so the shell can install its callbacks before there is a prompt.
    // The static methods below all reach the same holder, which is how the callbacks outlast a
    // single controller.
    static PromptPopover held;
    return held;
}

QColor buttonGreen()
{
    return colorWithRgba(u"#47E4C2");
}

// The green button of each step that moves it on.
Button *primaryButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new Button(title, parent);
    button->setObjectName(name);
    button->setFixedSize(200, 40);
    button->setTitleTextColor(ColorPalette::white());
    button->setCornerRadius(3);
    button->setBackgroundColor(buttonGreen());
    return button;
}

Button *plainButton(const QString &title, const QString &name, const QColor &color, QWidget *parent)
{
    auto *button = new Button(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setTitleTextColor(color);
    return button;
}

QLabel *errorLabel(const QString &name, QWidget *parent)
{
    QLabel *label = promptLabel(QString(), 13, QFont::Normal, ColorPalette::red(), parent);
    label->setObjectName(name);
    // Hidden and empty until showMessage() gives it a text and fades it in.
    label->hide();
    return label;
}

DesignableView *stepView(const QString &name, QWidget *parent)
{
    auto *view = new DesignableView(parent);
    view->setObjectName(name);
    view->setBackgroundColor(ColorPalette::white());
    return view;
}

QLineEdit *lineEdit(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFixedHeight(36);
    field->setTextMargins(8, 0, 8, 0);
    return field;
}

} // namespace

CreateTeamPromptViewController::CreateTeamPromptViewController(const LibraryStores &stores)
    : m_stores(stores)
{
    // Until the view loads; replaced then by one that closes on a click
    // elsewhere.
    m_popover = new PopoverWindowController(false, false, 2.0, this);
}

CreateTeamPromptViewController::~CreateTeamPromptViewController()
{
    // The subscriptions end first, so that no answer or search result calls into an object being
    // taken apart.
    m_forever.dispose();
    m_cancelable.dispose();
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    // The table holds this controller as data source and delegate. If the table still exists here,
    // cutting both links keeps it from asking a destroyed controller for rows. The guarded pointer
    // is null when the view went first.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void CreateTeamPromptViewController::setMainWindowProvider(std::function<QWidget *()> provider)
{
    createTeamPrompt().setMainWindowProvider(std::move(provider));
}

void CreateTeamPromptViewController::setOnboardingOpener(std::function<void()> opener)
{
    createTeamPrompt().setOnboardingOpener(std::move(opener));
}

PopoverWindowController *CreateTeamPromptViewController::popover()
{
    return createTeamPrompt().popover();
}

QString CreateTeamPromptViewController::teamsHelpUrl()
{
    // The first text left after trimming wins: the variable, then the setting, then the built-in
    // address. A variable holding only blanks counts as unset and lets the setting through.
    QString url = qEnvironmentVariable("ORVANTA_TEAMS_HELP_URL").trimmed();
    if (url.isEmpty())
        url = QSettings().value(QStringLiteral("Network/teamsHelpUrl")).toString().trimmed();
    return url.isEmpty() ? defaultTeamsHelpUrl : url;
}

void CreateTeamPromptViewController::show(const LibraryStores &stores)
{
    if (stores.stateStore().inOnboarding())
        return;
    // Looked up before a controller is made, so returning without a main window leaves the earlier
    // prompt untouched.
    QWidget *main = createTeamPrompt().mainWindow();
    if (!main)
        return;
    auto *controller = new CreateTeamPromptViewController(stores);
    PopoverWindowController *held = createTeamPrompt().hold(controller, PromptPopover::Before::deleted);
    // Asked for its effect: the view and its table are built before the window is shown.
    controller->view();
    // Remembered along with the filter, because the destructor needs the window to take the filter
    // off again.
    controller->m_mainWindow = main;
    main->installEventFilter(controller);
    createTeamPrompt().showOver(main, width, height);
    held->makeKey();
}

// Makes all four steps at once, so the later methods can fade between them and fill their labels
// without testing whether a step was built. Parents own the widgets; the members only point to
// them.
QWidget *CreateTeamPromptViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("createTeamPrompt"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, ColorPalette::white());
    palette.setColor(QPalette::Base, ColorPalette::white());
    root->setPalette(palette);

    // The step views lie on one another; only the step's own shows.
    auto *grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Row 0 takes the spare height and row 1 keeps at least 56 for the Skip button. In a prompt
    // 540 high that leaves up to 484 for the first two steps, which lie in row 0 alone. The last
    // two steps span both rows and so cover the strip as well.
    grid->setRowStretch(0, 1);
    grid->setRowMinimumHeight(1, 56);

    // Introduction.
    m_underlyingView = stepView(QStringLiteral("underlyingView"), root);
    {
        auto *column = new QVBoxLayout(m_underlyingView);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *band = new DesignableView(m_underlyingView);
        band->setBackgroundColor(colorWithRgba(u"#0B3954"));
        auto *bandColumn = new QVBoxLayout(band);
        bandColumn->setContentsMargins(60, 48, 60, 28);
        bandColumn->setSpacing(14);
        bandColumn->addWidget(
            promptLabel(QStringLiteral("Work better together"), 30, QFont::DemiBold, ColorPalette::white(), band));
        bandColumn->addWidget(promptLabel(QStringLiteral("Create a team to share contacts and templates with your "
                                                         "colleagues and see how your team's mail is doing."),
            15, QFont::Normal, ColorPalette::white(), band));
        m_learnMoreButton
            = plainButton(QStringLiteral("Learn more"), QStringLiteral("learnMoreButton"), ColorPalette::white(), band);
        bandColumn->addWidget(m_learnMoreButton, 0, Qt::AlignHCenter);
        column->addWidget(band);
        column->addStretch(1);
        m_createTeamButton
            = primaryButton(QStringLiteral("Create team"), QStringLiteral("createTeamButton"), m_underlyingView);
        column->addWidget(m_createTeamButton, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    grid->addWidget(m_underlyingView, 0, 0);

    // Team name.
    m_teamNameView = stepView(QStringLiteral("teamNameView"), root);
    {
        auto *column = new QVBoxLayout(m_teamNameView);
        column->setContentsMargins(160, 70, 160, 20);
        column->setSpacing(16);
        column->addWidget(promptLabel(
            QStringLiteral("Name your team"), 26, QFont::DemiBold, ColorPalette::darkGray(), m_teamNameView));
        column->addWidget(promptLabel(QStringLiteral("You can change the name later in Preferences > Team."), 14,
            QFont::Normal, ColorPalette::gray(), m_teamNameView));
        column->addSpacing(12);
        m_teamNameTextField = lineEdit(QStringLiteral("Team name"), m_teamNameView);
        m_teamNameTextField->setObjectName(QStringLiteral("teamNameTextField"));
        column->addWidget(m_teamNameTextField);
        m_teamNameErrorLabel = errorLabel(QStringLiteral("teamNameErrorLabel"), m_teamNameView);
        column->addWidget(m_teamNameErrorLabel);
        column->addStretch(1);
        m_nextButton = primaryButton(QStringLiteral("Next"), QStringLiteral("nextButton"), m_teamNameView);
        column->addWidget(m_nextButton, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // Must be hidden explicitly: a child widget otherwise shows together with its parent, and this
    // one would cover the introduction in the same cell.
    m_teamNameView->hide();
    grid->addWidget(m_teamNameView, 0, 0);

    // Invitations.
    m_inviteMembersView = stepView(QStringLiteral("inviteMembersView"), root);
    {
        auto *column = new QVBoxLayout(m_inviteMembersView);
        // The side margins decide the width of the grid below: 800 less 100 on each side leaves
        // 600, and the first column is made half of that, 300. Change the margins and the column's
        // sum has to follow.
        column->setContentsMargins(100, 50, 100, 20);
        column->setSpacing(12);
        column->addWidget(promptLabel(QStringLiteral("Invite your colleagues"), 26, QFont::DemiBold,
            ColorPalette::darkGray(), m_inviteMembersView));
        column->addWidget(promptLabel(QStringLiteral("Type their e-mail addresses; they get an invitation to join."),
            14, QFont::Normal, ColorPalette::gray(), m_inviteMembersView));
        m_tableView = new KitTableView(m_inviteMembersView);
        m_tableView->setObjectName(QStringLiteral("inviteTableView"));
        m_tableView->setFrameShape(QFrame::NoFrame);
        // The table itself takes no focus, so the keyboard stays with the address fields inside
        // it.
        m_tableView->setFocusPolicy(Qt::NoFocus);
        m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
        m_tableView->setRowHeight(46);
        // Three rows of 46 make 138, just enough for all of them; with the scroll bars off, a
        // further row could not be reached.
        m_tableView->setFixedHeight(46 * rows);
        // Half the width: the last column takes the rest, and the one Invite
        // more adds takes the other half.
        m_tableView->addColumn(QStringLiteral("invitees"), (width - 200) / 2);
        column->addWidget(m_tableView);
        m_inviteMoreButton = plainButton(QStringLiteral("+ Invite more"), QStringLiteral("inviteMoreButton"),
            ColorPalette::oceanBlue(), m_inviteMembersView);
        column->addWidget(m_inviteMoreButton, 0, Qt::AlignLeft);
        m_inviteErrorLabel = errorLabel(QStringLiteral("inviteErrorLabel"), m_inviteMembersView);
        column->addWidget(m_inviteErrorLabel);
        column->addStretch(1);
        m_doneButton = primaryButton(QStringLiteral("Done"), QStringLiteral("doneButton"), m_inviteMembersView);
        column->addWidget(m_doneButton, 0, Qt::AlignHCenter);
        m_skipInviteButton = plainButton(QStringLiteral("Skip for now"), QStringLiteral("skipInviteButton"),
            ColorPalette::gray(), m_inviteMembersView);
        column->addWidget(m_skipInviteButton, 0, Qt::AlignHCenter);
    }
    m_inviteMembersView->hide();
    // Spans the strip of the Skip button too, as this step has its own way to skip.
    grid->addWidget(m_inviteMembersView, 0, 0, 2, 1);

    // Confirmation.
    m_confirmationView = stepView(QStringLiteral("confirmationView"), root);
    {
        auto *column = new QVBoxLayout(m_confirmationView);
        column->setContentsMargins(100, 90, 100, 40);
        column->setSpacing(16);
        column->addWidget(promptLabel(QStringLiteral("\u2713"), 56, QFont::Bold, buttonGreen(), m_confirmationView));
        column->addWidget(promptLabel(
            QStringLiteral("Your team is ready!"), 26, QFont::DemiBold, ColorPalette::darkGray(), m_confirmationView));
        column->addStretch(1);
        // This text is for the case where no invitation failed; showConfirmation() replaces it
        // otherwise.
        m_confirmationFooterLabel
            = promptLabel(QStringLiteral("Your colleagues get an e-mail to join. You can invite more in Preferences > "
                                         "Team."),
                14, QFont::Normal, ColorPalette::gray(), m_confirmationView);
        m_confirmationFooterLabel->setObjectName(QStringLiteral("confirmationFooterLabel"));
        column->addWidget(m_confirmationFooterLabel);
    }
    m_confirmationView->hide();
    grid->addWidget(m_confirmationView, 0, 0, 2, 1);

    // Outside the step views: it shows in the first two.
    m_skipButton = plainButton(QStringLiteral("Skip"), QStringLiteral("skipButton"), ColorPalette::blue(), root);
    grid->addWidget(m_skipButton, 1, 0, Qt::AlignHCenter | Qt::AlignTop);

    // The controller is the context of each connection, so Qt drops them when it is destroyed,
    // even if a button lives a little longer.
    connect(m_learnMoreButton, &QPushButton::clicked, this, [this] { learnMoreButtonPressed(); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] { skipButtonPressed(); });
    connect(m_createTeamButton, &QPushButton::clicked, this, [this] { createTeamButtonPressed(); });
    connect(m_teamNameTextField, &QLineEdit::returnPressed, this, [this] { teamNameTextFieldDidReturn(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { nextButtonPressed(); });
    connect(m_inviteMoreButton, &QPushButton::clicked, this, [this] { inviteMoreButtonPressed(); });
    connect(m_skipInviteButton, &QPushButton::clicked, this, [this] { skipInviteButtonPressed(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { doneButtonPressed(); });
    return root;
}

void CreateTeamPromptViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The maker of cells is registered before the data source and the delegate are set, so the
    // table can make its cells whenever it first asks for them.
    m_tableView->registerCell(QStringLiteral("cell"), [] {
        auto *cell = new QWidget;
        KitTableView::setIdentifier(cell, QStringLiteral("cell"));
        auto *layout = new QHBoxLayout(cell);
        // The margins of 5 above and below and the field's fixed height of 36 add up to the row
        // height of 46. A change to one of the three needs the others changed with it.
        layout->setContentsMargins(6, 5, 6, 5);
        QLineEdit *field = lineEdit(QStringLiteral("name@company.com"), cell);
        field->setObjectName(QStringLiteral("inviteeField"));
        layout->addWidget(field);
        return cell;
    });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    // Deleted at once because both popovers are children of the controller: the placeholder would
    // otherwise stay alive until the controller goes. The guarded pointer clears itself before it
    // is set again.
    delete m_popover.data();
    m_popover = new PopoverWindowController(false, true, 2.0, this);
    // Comes last, when the table and the final popover for the suggestions are in place.
    subscribeSearchStream();
}

void CreateTeamPromptViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    // The controller may outlive its visible view, so searches and requests end here and not only
    // in the destructor. An answer that arrives after this changes no step.
    m_forever.dispose();
    m_cancelable.dispose();
}

void CreateTeamPromptViewController::dismiss()
{
    // Nothing after this line touches a member, so it does not matter whether the controller
    // survives the closing. The delayed call holds its own copy of the opener, taken from the
    // static holder, and does nothing when the shell installed none.
    createTeamPrompt().close();
    // Whether the onboarding shows is its own decision.
    app::delay(onboardingDelaySeconds, [opener = createTeamPrompt().onboardingOpener()] {
        if (opener)
            opener();
    });
}

// Reached only from a successful creation, so the team's id is already stored when the address
// fields appear.
void CreateTeamPromptViewController::showInviteMembers()
{
    fadeOut(m_teamNameView, fadeSeconds);
    // Faded on its own, since the button belongs to the root and not to the step that goes.
    fadeOut(m_skipButton, fadeSeconds);
    QPointer<CreateTeamPromptViewController> self(this);
    // The first field gets the focus when the fade is over. The prompt can be closed during those
    // 0.3 seconds, hence the guarded pointer.
    fadeIn(m_inviteMembersView, fadeSeconds, [self] {
        if (self)
            self->beginEditing(0, 0);
    });
    // The fields are made once the step shows: made in a view that is not
    // on screen yet, all but the first would never paint.
    m_tableView->reloadData();
    // Lays the table out now instead of on a later pass, so the first field exists by the time the
    // fade ends and the focus is set.
    m_tableView->layoutSubtreeIfNeeded();
}

QString CreateTeamPromptViewController::failedInvitationsText(const QStringList &failedEmails)
{
    // For a and b the text is a warning sign followed by "a, b couldn't be invited. Please try
    // again in Preferences > Team." The second code point asks for the emoji form of the sign.
    return QStringLiteral("\u26A0\uFE0F ") + failedEmails.join(QStringLiteral(", "))
        + QStringLiteral(" couldn't be invited. Please try again in Preferences > Team.");
}

void CreateTeamPromptViewController::showConfirmation(const QStringList &failedEmails)
{
    // The suggestions have a popover of their own, which does not fade with the step and would
    // stay over the confirmation.
    closeSuggestions();
    fadeOut(m_inviteMembersView, fadeSeconds);
    fadeIn(m_confirmationView, fadeSeconds);
    if (!failedEmails.isEmpty())
        m_confirmationFooterLabel->setText(failedInvitationsText(failedEmails));
    // If the prompt is closed and deleted within the 5 seconds, the delayed call finds null and
    // does nothing, so it can't close a newer prompt through the shared holder.
    QPointer<CreateTeamPromptViewController> self(this);
    app::delay(confirmationSeconds, [self] {
        if (self)
            self->dismiss();
    });
}

void CreateTeamPromptViewController::showMessage(QLabel *label, const QString &text)
{
    // The text is set before the fade, so the label never appears with the message of an earlier
    // failure.
    label->setText(text);
    fadeIn(label, fadeSeconds);
}

void CreateTeamPromptViewController::skipButtonPressed()
{
    // A creation still under way is no longer followed once the view disappears, so its answer
    // can't bring up the invitations.
    dismiss();
}

void CreateTeamPromptViewController::createTeamButtonPressed()
{
    fadeOut(m_underlyingView, fadeSeconds);
    fadeIn(m_teamNameView, fadeSeconds);
    // Lets the user type the name at once, without clicking the field first.
    m_teamNameTextField->setFocus(Qt::OtherFocusReason);
}

void CreateTeamPromptViewController::teamNameTextFieldDidReturn()
{
    nextButtonPressed();
}

void CreateTeamPromptViewController::skipInviteButtonPressed()
{
    // The team exists by this step, so skipping still ends in the confirmation. The empty list
    // keeps the footer's own text, and the prompt closes itself after the usual 5 seconds.
    showConfirmation({});
}

} // namespace orvanta
