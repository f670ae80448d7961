#include "preferences/AccountDetailTableCellView.h"

#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"

#include "User/Account.h"

#include <QFont>
#include <QVBoxLayout>

namespace orvanta {

AccountDetailTableCellView::AccountDetailTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_email(new ElidedLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    QFont font = m_email->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    m_email->setFont(font);
    QPalette colors = m_email->palette();
    colors.setColor(QPalette::WindowText, colorWithRgba(u"#36454F"));
    m_email->setPalette(colors);
    layout->addWidget(m_email);
    layout->addStretch();
}

void AccountDetailTableCellView::configure(
    const std::shared_ptr<Account> &account, PreferencesAccountTableCellViewDelegate *delegate)
{
    m_account = account;
    m_delegate = delegate;
    m_email->setFullText(account ? account->email() : QString());
}

} // namespace orvanta
