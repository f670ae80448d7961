#include "signin/AddCustomIMAPAccountViewController.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "signin/ProviderImages.h"
#include "signin/SignInStyle.h"

#include "IMAP/IMAP.h"
#include "IMAP/IMAPFolders.h"
#include "IMAP/SMTP.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "imapkit/ProviderDatabase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A port as typed: ASCII digits only, 1 to 65535.
std::optional<qint64> portOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

std::optional<QString> text(const std::optional<std::string> &value)
{
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

const imapkit::NetService *firstOfType(const std::vector<imapkit::NetService> &services, std::uint32_t type)
{
    for (const imapkit::NetService &service : services) {
        if (service.connectionType == type)
            return &service;
    }
    return nullptr;
}

QLineEdit *serverField(const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(26);
    return field;
}

QLabel *sectionLabel(const QString &title)
{
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

const QString insecureTitle = QStringLiteral("Allow an insecure connection (no certificate check)");

} // namespace

QString AddCustomIMAPAccountViewController::providersFile = QStringLiteral("providers.json");

AddCustomIMAPAccountViewController::AddCustomIMAPAccountViewController(const LibraryStores &stores)
    : ImapAccountForm(stores)
{
}

AddCustomIMAPAccountViewController::~AddCustomIMAPAccountViewController() = default;

void AddCustomIMAPAccountViewController::viewDidLoad()
{
    makeForm(QMargins(40, 0, 40, 24), QStringLiteral("Password"));
    m_logo->setPixmap(signin::imageNamed(QStringLiteral("OrvantaLogotype")));

    m_imapHost = serverField(QStringLiteral("IMAP server"));
    m_imapPort = serverField(QStringLiteral("Port"));
    m_imapEmail = serverField(QStringLiteral("User name"));
    m_imapPassword = serverField(QStringLiteral("Password"));
    m_imapPassword->setEchoMode(QLineEdit::Password);
    // The service always connects to IMAP over SSL.
    m_imapSsl = new QCheckBox(QStringLiteral("SSL"));
    m_imapSsl->setCheckState(Qt::Checked);
    m_imapSsl->setEnabled(false);
    m_imapInsecure = new QCheckBox(insecureTitle);
    m_smtpHost = serverField(QStringLiteral("SMTP server"));
    m_smtpPort = serverField(QStringLiteral("Port"));
    m_smtpEmail = serverField(QStringLiteral("User name"));
    m_smtpPassword = serverField(QStringLiteral("Password"));
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    m_smtpSsl = new QCheckBox(QStringLiteral("SSL"));
    m_smtpSsl->setCheckState(Qt::Checked);
    m_smtpStartTls = new QCheckBox(QStringLiteral("STARTTLS"));
    m_smtpInsecure = new QCheckBox(insecureTitle);
    for (QLineEdit *port : { m_imapPort, m_smtpPort })
        port->setFixedWidth(70);

    auto *servers = new QWidget;
    servers->setAutoFillBackground(false);
    auto *grid = new QGridLayout(servers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    const auto section = [&](const QString &title, QLineEdit *host, QLineEdit *port, QLineEdit *user,
                             QLineEdit *password, const QList<QCheckBox *> &security, QCheckBox *insecure) {
        grid->addWidget(sectionLabel(title), row++, 0, 1, 2);
        grid->addWidget(host, row, 0);
        grid->addWidget(port, row++, 1);
        grid->addWidget(user, row++, 0, 1, 2);
        grid->addWidget(password, row++, 0, 1, 2);
        auto *boxes = new QHBoxLayout;
        boxes->setSpacing(16);
        for (QCheckBox *box : security)
            boxes->addWidget(box);
        boxes->addStretch();
        grid->addLayout(boxes, row++, 0, 1, 2);
        grid->addWidget(insecure, row++, 0, 1, 2);
    };
    section(QStringLiteral("Incoming mail (IMAP)"), m_imapHost, m_imapPort, m_imapEmail, m_imapPassword, { m_imapSsl },
        m_imapInsecure);
    grid->setRowMinimumHeight(row++, 8);
    section(QStringLiteral("Outgoing mail (SMTP)"), m_smtpHost, m_smtpPort, m_smtpEmail, m_smtpPassword,
        { m_smtpSsl, m_smtpStartTls }, m_smtpInsecure);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(servers);
    scroll->viewport()->setAutoFillBackground(false);

    m_layout->addWidget(m_logo);
    m_layout->addSpacing(12);
    for (QWidget *field : { m_email, m_password }) {
        m_layout->addWidget(field);
        m_layout->addWidget(signin::separator());
        m_layout->addSpacing(6);
    }
    m_layout->addSpacing(6);
    m_layout->addWidget(scroll, 1);
    m_layout->addSpacing(6);
    m_layout->addWidget(m_error);
    m_layout->addSpacing(6);
    m_layout->addWidget(m_add);
    m_layout->addSpacing(4);
    m_layout->addWidget(m_cancel);

    QWidget *previous = m_email;
    for (QWidget *next : std::initializer_list<QWidget *> { m_password, m_imapHost, m_imapPort, m_imapEmail,
             m_imapPassword, m_imapInsecure, m_smtpHost, m_smtpPort, m_smtpEmail, m_smtpPassword, m_smtpSsl,
             m_smtpStartTls, m_smtpInsecure }) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    connectForm();
    for (QCheckBox *box : { m_smtpSsl, m_smtpStartTls })
        QObject::connect(box, &QCheckBox::clicked, this, [this, box] { smtpConnectionTypeButtonSelected(box); });
}

void AddCustomIMAPAccountViewController::configureForAdding(MailProviderType provider, const QString &email)
{
    view();
    m_provider = provider;
    for (QLineEdit *field : { m_email, m_imapEmail, m_smtpEmail })
        field->setText(email);
    imapkit::ProviderDatabase &database = imapkit::ProviderDatabase::shared();
    if (const std::optional<std::string> why = database.registerProvidersFile(providersFile.toStdString()))
        qCWarning(systemLog).noquote() << "No account presets:" << QString::fromStdString(*why);
    const std::string address = email.toStdString();
    std::optional<imapkit::Provider> preset = database.providerForEmail(address);
    if (!preset) {
        if (std::optional<imapkit::Provider> fallback = database.providerForIdentifier("default"))
            preset = fallback->forAddress(address);
    }
    if (preset)
        configure(*preset);
}

void AddCustomIMAPAccountViewController::configure(const imapkit::Provider &preset)
{
    view();
    if (const imapkit::NetService *imap = firstOfType(preset.imapServices, imapkit::NetService::tls)) {
        m_imapHost->setText(imap->hostname ? QString::fromStdString(*imap->hostname) : QString());
        m_imapPort->setText(QString::number(imap->port));
    }
    if (const imapkit::NetService *smtp = firstOfType(preset.smtpServices, imapkit::NetService::tls)) {
        m_smtpHost->setText(smtp->hostname ? QString::fromStdString(*smtp->hostname) : QString());
        m_smtpPort->setText(QString::number(smtp->port));
    } else if (const imapkit::NetService *startTls = firstOfType(preset.smtpServices, imapkit::NetService::startTLS)) {
        m_smtpHost->setText(startTls->hostname ? QString::fromStdString(*startTls->hostname) : QString());
        m_smtpPort->setText(QString::number(startTls->port));
        m_smtpSsl->setCheckState(Qt::Unchecked);
        m_smtpStartTls->setCheckState(Qt::Checked);
    }
    m_sentFolder = text(preset.sentMailFolderPath);
    m_spamFolder = text(preset.spamFolderPath);
    m_trashFolder = text(preset.trashFolderPath);
}

void AddCustomIMAPAccountViewController::configureLogo()
{
    if (m_provider == MailProviderType::icloud)
        m_logo->setPixmap(signin::imageNamed(QStringLiteral("iCloudLogo")));
    else if (m_provider == MailProviderType::fastMail)
        m_logo->setPixmap(signin::imageNamed(QStringLiteral("FastMailLogo-180")));
}

void AddCustomIMAPAccountViewController::smtpConnectionTypeButtonSelected(QCheckBox *sender)
{
    if (sender == m_smtpStartTls)
        m_smtpSsl->setCheckState(m_smtpStartTls->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    else if (sender == m_smtpSsl)
        m_smtpStartTls->setCheckState(m_smtpSsl->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

std::optional<Observable<std::shared_ptr<Account>>> AddCustomIMAPAccountViewController::addRequest(const QString &email)
{
    const auto refuse = [this](const QString &message) -> std::optional<Observable<std::shared_ptr<Account>>> {
        showError(message);
        setLoading(false);
        return std::nullopt;
    };
    const QString configuration = QStringLiteral("Please fill out IMAP configuration");
    if (m_imapHost->text().isEmpty() || m_imapEmail->text().isEmpty() || m_imapPassword->text().isEmpty())
        return refuse(configuration);
    const std::optional<qint64> imapPort = portOf(m_imapPort->text());
    if (!imapPort)
        return refuse(QStringLiteral("Please enter a valid IMAP port"));
    if (m_smtpHost->text().isEmpty() || m_smtpEmail->text().isEmpty() || m_smtpPassword->text().isEmpty())
        return refuse(configuration);
    const std::optional<qint64> smtpPort = portOf(m_smtpPort->text());
    if (!smtpPort)
        return refuse(QStringLiteral("Please enter a valid SMTP port"));

    const IMAPFolders folders(
        m_sentFolder, std::nullopt, std::nullopt, m_trashFolder, std::nullopt, m_spamFolder, std::nullopt);
    const IMAP imap(m_imapEmail->text(), m_imapPassword->text(), true, m_imapHost->text(), *imapPort, folders,
        m_imapInsecure->checkState() == Qt::Checked);
    const SMTP smtp(m_smtpEmail->text(), m_smtpPassword->text(), m_smtpSsl->checkState() == Qt::Checked,
        m_smtpStartTls->checkState() == Qt::Checked, m_smtpHost->text(), *smtpPort,
        m_smtpInsecure->checkState() == Qt::Checked);
    return m_userStore.addAccount(email, m_password->text(), *m_provider, imap, smtp);
}

} // namespace orvanta
