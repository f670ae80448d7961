#include "signin/AddAccountViewController.h"

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "kit/ControllerFactory.h"
#include "signin/AccountForms.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/ProviderImages.h"
#include "signin/SignInStyle.h"

#include "Base/Network/API.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

AddAccountViewController::AddAccountViewController(UserStore &userStore)
    : m_userStore(userStore)
{
}

QString AddAccountViewController::cellIdentifier(MailProviderType provider)
{
    switch (provider) {
    case MailProviderType::gmail:
        return QStringLiteral("gmailCell");
    case MailProviderType::outlook:
        return QStringLiteral("outlookCell");
    case MailProviderType::icloud:
        return QStringLiteral("iCloudCell");
    case MailProviderType::yahoo:
        return QStringLiteral("yahooCell");
    case MailProviderType::office365:
        return QStringLiteral("office365Cell");
    case MailProviderType::fastMail:
        return QStringLiteral("fastMailCell");
    case MailProviderType::imap:
        break;
    }
    return QStringLiteral("imapCell");
}

void AddAccountViewController::viewDidLoad()
{
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);

    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(4);
    m_title = new QLabel(QStringLiteral("Connect your email"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(17);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_description = new QLabel(QStringLiteral("Choose the provider of your email account to get started"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    QPalette gray = m_description->palette();
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    m_description->setPalette(gray);

    if (const std::shared_ptr<User> user = m_userStore.currentUser(); user && !user->accounts().isEmpty()) {
        m_title->setText(QStringLiteral("Add an Account"));
        m_description->setText(QStringLiteral("Please select the provider of your email account"));
    }

    m_table = new KitTableView;
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setRowHeight(rowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addSpacing(8);
    layout->addWidget(m_table, 1);
    // Type-select stays off: the delegate gives no row a text to match.
    m_table->reloadData();
}

int AddAccountViewController::numberOfRows(KitTableView *)
{
    return int(providers.size());
}

std::optional<double> AddAccountViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

KitRowView *AddAccountViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), Qt::transparent);
}

QWidget *AddAccountViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= int(providers.size()))
        return nullptr;
    const MailProviderType provider = providers[std::size_t(row)];
    const QString identifier = cellIdentifier(provider);
    if (QWidget *reused = table->makeView(identifier))
        return reused;
    auto *cell = new KitCellView;
    KitTableView::setIdentifier(cell, identifier);
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(60, 0, 24, 0);
    layout->setSpacing(18);
    auto *glyph = new QLabel;
    glyph->setPixmap(signin::providerGlyph(provider, 40));
    glyph->setFixedSize(40, 40);
    auto *name = new QLabel(displayName(provider));
    name->setTextFormat(Qt::PlainText);
    QFont font = name->font();
    font.setPointSizeF(15);
    name->setFont(font);
    layout->addWidget(glyph);
    layout->addWidget(name, 1);
    return cell;
}

std::optional<bool> AddAccountViewController::shouldSelectRow(KitTableView *, int row)
{
    if (row >= 0 && row < int(providers.size()))
        choose(providers[std::size_t(row)]);
    return true;
}

void AddAccountViewController::choose(MailProviderType provider)
{
    auto *login = dynamic_cast<LoginWindowController *>(BaseWindowController::of(view()));
    switch (provider) {
    case MailProviderType::icloud:
    case MailProviderType::yahoo:
    case MailProviderType::fastMail: {
        auto *form = signin::instantiate<AddImapAccountViewController>("addImapAccountViewController");
        signin::replaceContent(
            view(), form, [provider](AddImapAccountViewController *shown) { shown->configureForAdding(provider); });
        break;
    }
    case MailProviderType::outlook:
    case MailProviderType::office365:
        if (login && login->showMicrosoftAuthenticationWindow)
            login->showMicrosoftAuthenticationWindow(
                API::addAccountUrl() + QStringLiteral("?deviceType=mac&accountType=microsoft"));
        break;
    case MailProviderType::gmail:
        if (login && login->showGoogleAuthentication)
            login->showGoogleAuthentication();
        break;
    case MailProviderType::imap: {
        auto *step = signin::instantiate<EnterEmailViewController>("enterEmailViewController");
        signin::replaceContent(
            view(), step, [](EnterEmailViewController *shown) { shown->provider = MailProviderType::imap; });
        break;
    }
    }
}

} // namespace orvanta
