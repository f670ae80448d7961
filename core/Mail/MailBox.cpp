#include "Mail/MailBox.h"

#include "User/User.h"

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

bool MailBox::contains(const MailBox &other) const
{
    if (*this == other)
        return true;
    if (m_account)
        return false;
    return m_kind == other.m_kind && (m_kind != Kind::list || m_listId == other.m_listId);
}

QueryParameters MailBox::listThreadsParams() const
{
    switch (m_kind) {
    case Kind::starred:
        return { { QStringLiteral("starred"), QStringLiteral("true") } };
    case Kind::followUp:
        return { { QStringLiteral("sent"), QStringLiteral("true") },
            { QStringLiteral("waiting[type]"), QStringLiteral("noReply") } };
    case Kind::sent:
        return { { QStringLiteral("sent"), QStringLiteral("true") } };
    case Kind::list:
    case Kind::inbox:
    case Kind::trash:
    case Kind::archive:
    case Kind::spam:
    case Kind::readLater:
        break;
    }
    QueryParameters parameters { { QStringLiteral("box"),
        m_kind == Kind::list ? QStringLiteral("list") : compareCode(false) } };
    if (m_account)
        parameters.insert(QStringLiteral("account"), *m_account);
    if (m_kind == Kind::list)
        parameters.insert(QStringLiteral("list"), m_listId);
    return parameters;
}

Predicate MailBox::predicate(std::optional<bool> read) const
{
    std::vector<Predicate> conditions;
    if (read)
        conditions.push_back(Predicate::format(*read ? QStringLiteral("read == YES") : QStringLiteral("read == NO")));
    const auto inBox
        = [&](const QString &box) { conditions.push_back(Predicate::format(QStringLiteral("box == %@"), { box })); };
    switch (m_kind) {
    case Kind::inbox:
    case Kind::trash:
    case Kind::archive:
    case Kind::spam:
    case Kind::readLater:
        inBox(compareCode(false));
        break;
    case Kind::list:
        inBox(QStringLiteral("list"));
        conditions.push_back(Predicate::format(QStringLiteral("listId == %@"), { m_listId }));
        break;
    case Kind::starred:
        conditions.push_back(Predicate::format(QStringLiteral("starred == YES")));
        break;
    case Kind::followUp:
        conditions.push_back(Predicate::format(QStringLiteral("waiting != NULL")));
        break;
    case Kind::sent:
        conditions.push_back(Predicate::format(QStringLiteral("sent == YES")));
        conditions.push_back(Predicate::format(QStringLiteral("box != %@"), { QStringLiteral("spam") }));
        break;
    }
    if (m_account)
        conditions.push_back(Predicate::format(QStringLiteral("accountId == %@"), { *m_account }));
    else if (std::optional<Predicate> valid = User::validAccountsPredicate())
        conditions.push_back(*valid);
    return Predicate::andPredicate(conditions);
}

QString MailBox::sortKey() const
{
    switch (m_kind) {
    case Kind::readLater:
        return QStringLiteral("sortDate <= %@");
    case Kind::followUp:
    case Kind::sent:
        return QStringLiteral("lastSent >= %@");
    default:
        return QStringLiteral("sortDate >= %@");
    }
}

QuerySort MailBox::querySort() const
{
    switch (m_kind) {
    case Kind::readLater:
        return QuerySort::ascending(QStringLiteral("sortDate"));
    case Kind::followUp:
    case Kind::sent:
        return QuerySort::descending(QStringLiteral("lastSent"));
    default:
        return QuerySort::descending(QStringLiteral("sortDate"));
    }
}

} // namespace orvanta
