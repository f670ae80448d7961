#include "Mail/MailBox.h"

namespace orvanta {

MailBox::MailBox(Kind kind, std::optional<QString> account)
    : m_kind(kind)
    , m_account(std::move(account))
{
}

MailBox MailBox::list(QString listId, std::optional<QString> account)
{
    MailBox box(Kind::list, std::move(account));
    box.m_listId = std::move(listId);
    return box;
}

std::optional<QString> MailBox::listId() const
{
    if (m_kind != Kind::list)
        return std::nullopt;
    return m_listId;
}

QString MailBox::compareCode(bool withAccount) const
{
    QString code;
    switch (m_kind) {
    case Kind::inbox:
        code = QStringLiteral("inbox");
        break;
    case Kind::trash:
        code = QStringLiteral("trash");
        break;
    case Kind::archive:
        code = QStringLiteral("archive");
        break;
    case Kind::spam:
        code = QStringLiteral("spam");
        break;
    case Kind::readLater:
        code = QStringLiteral("later");
        break;
    case Kind::list:
        code = QStringLiteral("list-") + m_listId;
        break;
    case Kind::starred:
        code = QStringLiteral("starred");
        break;
    case Kind::followUp:
        code = QStringLiteral("followUp");
        break;
    case Kind::sent:
        code = QStringLiteral("sent");
        break;
    }
    if (withAccount && m_account)
        code += QLatin1Char('-') + *m_account;
    return code;
}

} // namespace orvanta
