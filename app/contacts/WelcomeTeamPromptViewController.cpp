#include "contacts/WelcomeTeamPromptViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/HexColor.h"
#include "controls/ImageView.h"
#include "controls/PromptPopover.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString rowIdentifier = QStringLiteral("contacts");

PromptPopover &welcomePrompt()
{
    static PromptPopover held;
    return held;
}

// The one row: a check image and what it offers.
class ShareRow : public QWidget {
public:
    ShareRow()
    {
        KitTableView::setIdentifier(this, rowIdentifier);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 0, 14, 0);
        layout->setSpacing(12);
        m_image = new QLabel(this);
        m_image->setObjectName(QStringLiteral("checkImage"));
        m_image->setFixedSize(22, 22);
        m_image->setScaledContents(true);
        layout->addWidget(m_image);
        auto *text = new QLabel(QStringLiteral("Share my contacts with the team"), this);
        text->setTextFormat(Qt::PlainText);
        QPalette colors = text->palette();
        colors.setColor(QPalette::WindowText, ColorPalette::darkGray());
        text->setPalette(colors);
        layout->addWidget(text, 1);
    }
    QLabel *imageView() const { return m_image; }
    // The name of the image shown, for the toggle and its tests.
    void showImage(const QString &name)
    {
        m_image->setPixmap(kit::namedImage(name));
        m_image->setProperty("imageName", name);
    }

private:
    QLabel *m_image = nullptr;
};

} // namespace

WelcomeTeamPromptViewController::WelcomeTeamPromptViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

WelcomeTeamPromptViewController::~WelcomeTeamPromptViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void WelcomeTeamPromptViewController::setMainWindowProvider(std::function<QWidget *()> provider)
{
    welcomePrompt().setMainWindowProvider(std::move(provider));
}

void WelcomeTeamPromptViewController::setOnboardingOpener(std::function<void()> opener)
{
    welcomePrompt().setOnboardingOpener(std::move(opener));
}

PopoverWindowController *WelcomeTeamPromptViewController::popover()
{
    return welcomePrompt().popover();
}

QString WelcomeTeamPromptViewController::groupName(const QString &firstName, const QDate &today)
{
    return firstName + QStringLiteral("'s Contacts ") + today.toString(QStringLiteral("MM/dd"));
}

void WelcomeTeamPromptViewController::show(const LibraryStores &stores)
{
    QWidget *main = welcomePrompt().mainWindow();
    if (!main)
        return;
    stores.stateStore().emit(StateStoreAction(StateStoreAction::ToggleOverlay { true }));
    auto *controller = new WelcomeTeamPromptViewController(stores);
    PopoverWindowController *held = welcomePrompt().hold(controller, PromptPopover::Before::deleted);
    QWidget *content = controller->view();
    welcomePrompt().showOver(main, width, height);
    held->makeKey();
    fadeIn(content, fadeInSeconds);
}

QWidget *WelcomeTeamPromptViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("welcomeTeamPrompt"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, ColorPalette::white());
    palette.setColor(QPalette::Base, ColorPalette::white());
    root->setPalette(palette);

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(30, 36, 30, 30);
    column->setSpacing(14);
    m_imageView = new ImageView(root);
    m_imageView->setFixedSize(90, 90);
    m_imageView->setCornerRadius(45);
    m_imageView->setPlaceholderImage(kit::namedImage(QStringLiteral("Avatar-30")));
    column->addWidget(m_imageView, 0, Qt::AlignHCenter);

    const auto label = [root](const QString &text, int pixelSize, QFont::Weight weight, const QColor &color) {
        return promptLabel(text, pixelSize, weight, color, root);
    };
    column->addWidget(label(QStringLiteral("Welcome"), 26, QFont::DemiBold, ColorPalette::darkGray()));
    m_teamNameLabel = label(QStringLiteral("to your Team!"), 20, QFont::Normal, ColorPalette::darkGray());
    m_teamNameLabel->setObjectName(QStringLiteral("teamNameLabel"));
    column->addWidget(m_teamNameLabel);
    column->addWidget(label(QStringLiteral("Your teammates can see the contacts you share, and you theirs."), 13,
        QFont::Normal, ColorPalette::gray()));

    m_tableView = new TableView(root);
    setUpCheckRowsTable(
        m_tableView, QStringLiteral("welcomeTeamTable"), 50, rowIdentifier, width - 60, [] { return new ShareRow; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    column->addWidget(m_tableView);
    column->addStretch(1);

    m_doneButton = promptDoneButton(colorWithRgba(u"#006090"), root);
    QObject::connect(m_doneButton, &QPushButton::clicked, this, [this] { doneButtonPressed(); });
    column->addWidget(m_doneButton, 0, Qt::AlignHCenter);
    return root;
}

void WelcomeTeamPromptViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    m_imageView->setImageUrl(user ? user->photoUrl() : std::nullopt);
    if (const std::optional<Team> team = m_stores.teamStore().currentTeam())
        m_teamNameLabel->setText(QStringLiteral("to Team ") + team->name + QLatin1Char('!'));
    m_tableView->reloadData();
}

int WelcomeTeamPromptViewController::numberOfRows(KitTableView *)
{
    return 1;
}

QWidget *WelcomeTeamPromptViewController::viewFor(KitTableView *table, int, int row)
{
    auto *cell = dynamic_cast<ShareRow *>(table->makeView(rowIdentifier));
    if (!cell)
        return nullptr;
    const auto found = m_selectedRows.find(row);
    const bool ticked = found != m_selectedRows.end() && found->second;
    cell->showImage(ticked ? QStringLiteral("green-check") : QStringLiteral("gray-check"));
    return cell;
}

KitRowView *WelcomeTeamPromptViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, Qt::transparent, ColorPalette::translucentMist(), Qt::transparent);
}

std::optional<bool> WelcomeTeamPromptViewController::shouldSelectRow(KitTableView *table, int row)
{
    auto *cell = dynamic_cast<ShareRow *>(table->viewAt(0, row));
    if (!cell)
        return false;
    const auto found = m_selectedRows.find(row);
    const bool wasTicked = found != m_selectedRows.end() && found->second;
    cell->showImage(wasTicked ? QStringLiteral("gray-check") : QStringLiteral("green-check"));
    m_selectedRows[row] = !wasTicked;
    return false;
}

void WelcomeTeamPromptViewController::shareContacts()
{
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    if (!user)
        return;
    if (const std::optional<QString> team = user->team())
        Preferences::setDefaultShareContacts(team);
    const std::optional<QString> firstName = user->firstName();
    if (!firstName || firstName->isEmpty())
        return;
    const ContactGroup group(groupName(*firstName, TimeSource::instance().currentDateTime().date()));
    // Lasts past the prompt, which closes at once.
    m_stores.contactGroupStore()
        .save(group)
        .observeOn(Scheduler::main())
        .subscribe([&contacts = m_stores.contactStore(), &books = m_stores.contactBookStore()](
                       const ContactGroup &saved) { books.upload(contacts.fetch(ContactType::personal), saved); },
            [](const Error &error) {
                Alert::show(QStringLiteral("Error creating Group"),
                    QStringLiteral("We had an issue creating this group. Please try again later!\n error: ")
                        + error.description(),
                    QStringLiteral("Ok"));
            });
}

void WelcomeTeamPromptViewController::doneButtonPressed()
{
    bool ticked = false;
    for (const auto &[row, state] : m_selectedRows)
        ticked = ticked || state;
    if (ticked)
        shareContacts();
    std::optional<Onboarding> onboarding = UserStore::onboarding();
    if (onboarding) {
        onboarding->teamSharePrompt = true;
        m_stores.userStore().updateOnboarding(*onboarding);
    }
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    const std::function<void()> opener = welcomePrompt().onboardingOpener();
    const bool handOver = user && user->isSynced() && onboarding && !onboarding->sendMessage && opener;
    // This prompt goes with its window: nothing of it is used below.
    StateStore &states = m_stores.stateStore();
    welcomePrompt().close();
    if (handOver)
        opener();
    else
        states.emit(StateStoreAction(StateStoreAction::ToggleOverlay { false }));
}

} // namespace orvanta
