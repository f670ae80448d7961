/*
 * Shows a pop-over above the main window whose one-row table switches the syncing of e-mails to
 * the CRM. showWithCreated() makes a controller, hands it to a shared prompt, fades the content in
 * and then passes on whether the row should start switched on. Clicks on the row change only
 * m_selectedRows and the check image. The preference is written when the done button is pressed,
 * just before the prompt closes.
 */
#include "preferences/IntegrationSettingsViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "controls/PromptPopover.h"
#include "controls/TableRowView.h"
#include "controls/ViewFades.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "preferences/IntegrationSettingTableCellView.h"
#include "preferences/PreferencesHooks.h"

#include "User/Preferences.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString settingCellIdentifier = QStringLiteral("settingCell");

// Built on first use and kept until the program ends, so showing, closing and popover() all work
// on the same prompt.
PromptPopover &settingsPrompt()
{
    static PromptPopover held;
    return held;
}

// Empty until showWithCreated() first runs, which lets lastCreated() tell "not asked yet" from
// false.
std::optional<bool> &settingsShownWith()
{
    static std::optional<bool> created;
    return created;
}

// Missing preferences count as off.
bool storedCRMSync()
{
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    return preferences && preferences->settings().syncEmailsToCrm;
}

} // namespace

// Row 0 starts from the stored value, so the reload in viewDidLoad() has a state to draw before
// configureWithCreated() runs.
IntegrationSettingsViewController::IntegrationSettingsViewController()
    : m_selectedRows { { 0, storedCRMSync() } }
{
}

IntegrationSettingsViewController::~IntegrationSettingsViewController()
{
    // The table was given this object as data source and delegate; both links are cut so that it
    // cannot call back into a destroyed controller.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

PopoverWindowController *IntegrationSettingsViewController::popover()
{
    return settingsPrompt().popover();
}

std::optional<bool> IntegrationSettingsViewController::lastCreated()
{
    return settingsShownWith();
}

void IntegrationSettingsViewController::showWithCreated(bool created)
{
    // Recorded before the window is looked up, so the value is kept even when nothing can be
    // shown.
    settingsShownWith() = created;
    const PreferencesHooks &hooks = preferencesHooks();
    // Both an unset hook and a null window end the call before a controller is created.
    QWidget *main = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    if (!main)
        return;
    auto *controller = new IntegrationSettingsViewController;
    PopoverWindowController *held = settingsPrompt().hold(controller, PromptPopover::Before::keptWhileShown);
    QWidget *content = controller->view();
    settingsPrompt().showOver(main, width, height);
    // Shown again by the fade before the keyboard goes to it: hiding the
    // content would take the focus back out of the pop-over.
    content->hide();
    fadeIn(content, fadeInSeconds);
    held->makeKey();
    // Runs once the view exists, so the table reloads and the row drawn from the stored value
    // takes created into account.
    controller->configureWithCreated(created);
}

QWidget *IntegrationSettingsViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("integrationSettings"));
    root->setAutoFillBackground(true);
    // The root accepts the keyboard because the table below is made to refuse it.
    root->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, ColorPalette::white());
    palette.setColor(QPalette::Base, ColorPalette::white());
    root->setPalette(palette);

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(36, 30, 36, 28);
    column->setSpacing(12);
    m_imageView = new ImageView(root);
    m_imageView->setObjectName(QStringLiteral("integrationImageView"));
    m_imageView->setFixedSize(120, 84);
    column->addWidget(m_imageView, 0, Qt::AlignHCenter);
    m_title = promptLabel(QString(), 22, QFont::DemiBold, ColorPalette::darkGray(), root);
    m_title->setObjectName(QStringLiteral("integrationTitle"));
    column->addWidget(m_title);
    m_description = promptLabel(QString(), 13, QFont::Normal, ColorPalette::gray(), root);
    m_description->setObjectName(QStringLiteral("integrationDescriptionLabel"));
    column->addWidget(m_description);
    column->addSpacing(6);

    m_tableView = new TableView(root);
    // The value width - 72 is what the column's side margins of 36 each leave, so a change to the
    // margins needs a change here.
    setUpCheckRowsTable(m_tableView, QStringLiteral("integrationSettingsTable"), 64, settingCellIdentifier, width - 72,
        [] { return new IntegrationSettingTableCellView; });
    // The table takes Escape as a hotkey, which would keep the pop-over
    // open: the keyboard stays with the pop-over's own view.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    column->addWidget(m_tableView);
    column->addStretch(1);

    m_doneButton = promptDoneButton(ColorPalette::blue(), root);
    QObject::connect(m_doneButton, &QPushButton::clicked, this, [this] { doneButtonPressed(); });
    column->addWidget(m_doneButton, 0, Qt::AlignHCenter);
    return root;
}

void IntegrationSettingsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_title->setText(QStringLiteral("Salesforce Integration"));
    m_description->setText(QStringLiteral("Display, create, and update Salesforce records in Orvanta"));
    m_imageView->setImage(kit::namedImage(QStringLiteral("salesforceLarge")));
    m_tableView->reloadData();
}

void IntegrationSettingsViewController::configureWithCreated(bool created)
{
    // created can switch the row on but not off: stored off with created true gives on, and stored
    // on with created false stays on. Earlier clicks on the row are overwritten, and nothing is
    // saved yet.
    m_selectedRows[0] = storedCRMSync() || created;
    if (m_tableView)
        m_tableView->reloadData();
}

bool IntegrationSettingsViewController::isOn(int row) const
{
    // find() adds no entry, and a row without one counts as off.
    const auto found = m_selectedRows.find(row);
    return found != m_selectedRows.end() && found->second;
}

int IntegrationSettingsViewController::numberOfRows(KitTableView *)
{
    return 1;
}

QWidget *IntegrationSettingsViewController::viewFor(KitTableView *table, int, int row)
{
    QWidget *made = table->makeView(settingCellIdentifier);
    // The image is set on each request, because a cell handed out by the table may still show an
    // earlier state. A widget of another type is returned unchanged.
    if (auto *cell = dynamic_cast<IntegrationSettingTableCellView *>(made))
        cell->showImage(isOn(row) ? QStringLiteral("green-check") : QStringLiteral("gray-check"));
    return made;
}

KitRowView *IntegrationSettingsViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, Qt::transparent, ColorPalette::translucentMist(), Qt::transparent);
}

// Uses the table's question about selection as the click handler. Each path answers false, so the
// row toggles without becoming selected.
std::optional<bool> IntegrationSettingsViewController::shouldSelectRow(KitTableView *table, int row)
{
    auto *cell = dynamic_cast<IntegrationSettingTableCellView *>(table->viewAt(0, row));
    if (!cell)
        return false;
    // Read once before either change, so image and map agree: a row that was on gets the gray
    // check and is stored as false.
    const bool wasOn = isOn(row);
    cell->showImage(wasOn ? QStringLiteral("gray-check") : QStringLiteral("green-check"));
    m_selectedRows[row] = !wasOn;
    return false;
}

void IntegrationSettingsViewController::doneButtonPressed()
{
    // Until this call the clicks live only in m_selectedRows, so closing the pop-over another way
    // leaves the preference as it was. Closing comes last because the prompt holds this
    // controller.
    Preferences::setCRMSync(isOn(0));
    settingsPrompt().close();
}

} // namespace orvanta
