#include "preferences/PreferencesIntegrationsViewController.h"

#include "preferences/PreferencesIntegrationsTableCellView.h"

#include "Integrations/IntegrationStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString integrationCellIdentifier = QStringLiteral("integrationCell");
const QString moreCellIdentifier = QStringLiteral("moreCell");

QWidget *makeMoreCell()
{
    auto *cell = new KitCellView;
    cell->setObjectName(moreCellIdentifier);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(20, 0, 20, 0);
    auto *line = new QLabel(QStringLiteral("More integrations are on their way."), cell);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    QPalette colors = line->palette();
    colors.setColor(QPalette::WindowText, QColor(0x99, 0x99, 0x99));
    line->setPalette(colors);
    layout->addWidget(line);
    return cell;
}

} // namespace

PreferencesIntegrationsViewController::PreferencesIntegrationsViewController(
    IntegrationStore &integrations, TeamStore &teams)
    : m_integrations(integrations)
    , m_teams(teams)
    , m_availableIntegrations { Integration(IntegrationType::salesforce, IntegrationStatus::disabled) }
{
    subscribeIntegrationStore();
    subscribeTeamStore();
}

PreferencesIntegrationsViewController::~PreferencesIntegrationsViewController()
{
    m_forever.dispose();
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

KitTableView *PreferencesIntegrationsViewController::tableView()
{
    view();
    return m_tableView;
}

void PreferencesIntegrationsViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Integrations"), view());
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    m_tableView = new KitTableView;
    m_tableView->setObjectName(QStringLiteral("integrationsTable"));
    m_tableView->setFrameShape(QFrame::Box);
    m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    m_tableView->registerCell(integrationCellIdentifier,
        [this] { return new PreferencesIntegrationsTableCellView(m_integrations, m_teams); });
    m_tableView->registerCell(moreCellIdentifier, [] { return makeMoreCell(); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);
    configure();
}

void PreferencesIntegrationsViewController::subscribeIntegrationStore()
{
    QPointer<PreferencesIntegrationsViewController> self(this);
    m_forever.add(m_integrations.observeOn(Scheduler::main()).subscribe([self](const IntegrationStoreAction &) {
        if (self)
            self->configure();
    }));
}

void PreferencesIntegrationsViewController::subscribeTeamStore()
{
    QPointer<PreferencesIntegrationsViewController> self(this);
    m_forever.add(m_teams.observeOn(Scheduler::main()).subscribe([self](const TeamStoreAction &action) {
        // The sign-in address is the shell's to open.
        if (self && action.kind() != TeamStoreAction::Case::salesforceAuthentication)
            self->configure();
    }));
}

void PreferencesIntegrationsViewController::configure()
{
    m_userIntegrations.clear();
    if (const std::optional<Integrations> list = m_integrations.integrations()) {
        for (const Integration &integration : list->integrations) {
            if (integration.type != IntegrationType::none)
                m_userIntegrations.push_back(integration);
        }
    }
    if (m_tableView)
        m_tableView->reloadData();
}

void PreferencesIntegrationsViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    configure();
}

int PreferencesIntegrationsViewController::numberOfRows(KitTableView *)
{
    return int(m_availableIntegrations.size()) + 1;
}

std::optional<double> PreferencesIntegrationsViewController::heightOfRow(KitTableView *, int row)
{
    return row == int(m_availableIntegrations.size()) ? closingRowHeight : integrationRowHeight;
}

std::optional<bool> PreferencesIntegrationsViewController::shouldSelectRow(KitTableView *, int)
{
    return false;
}

QWidget *PreferencesIntegrationsViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row > int(m_availableIntegrations.size()))
        return nullptr;
    if (row == int(m_availableIntegrations.size()))
        return table->makeView(moreCellIdentifier);
    auto *cell = dynamic_cast<PreferencesIntegrationsTableCellView *>(table->makeView(integrationCellIdentifier));
    if (!cell)
        return nullptr;
    // By the type itself: Salesforce is the one integration offered.
    const auto mine = std::find_if(m_userIntegrations.begin(), m_userIntegrations.end(),
        [](const Integration &integration) { return integration.type == IntegrationType::salesforce; });
    cell->configure(mine != m_userIntegrations.end() ? *mine : m_availableIntegrations[size_t(row)]);
    return cell;
}

} // namespace orvanta
