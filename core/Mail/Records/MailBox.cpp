#include "Mail/Records/MailBox.h"

#include "User/Account.h"
#include "User/User.h"

namespace orvanta {

MailBox::MailBox(Kind kind, std::optional<QString> account)
    : m_kind(kind)
    , m_account(std::move(account))
{
    if (m_kind == Kind::list)
        m_list = std::make_shared<List>();
}

MailBox MailBox::list(std::shared_ptr<List> list, std::optional<QString> account)
{
    MailBox box(Kind::list, std::move(account));
    // A list box always has a list to read, if only an empty one.
    box.m_list = list ? std::move(list) : std::make_shared<List>();
    return box;
}

std::optional<QString> MailBox::listId() const
{
    if (m_kind != Kind::list || !m_list)
        return std::nullopt;
    return m_list->id();
}

QString MailBox::displayName() const
{
    switch (m_kind) {
    case Kind::inbox:
        return QStringLiteral("Inbox");
    case Kind::trash:
        return QStringLiteral("Trash");
    case Kind::archive:
        return QStringLiteral("Archive");
    case Kind::spam:
        return QStringLiteral("Spam");
    case Kind::readLater:
        return QStringLiteral("Read Later");
    case Kind::list:
        return m_list ? m_list->name() : QString();
    case Kind::starred:
        return QStringLiteral("Starred");
    case Kind::followUp:
        return QStringLiteral("Follow Up");
    case Kind::sent:
        return QStringLiteral("Sent");
    }
    return QString();
}

QString MailBox::apiLabel() const
{
    return m_kind == Kind::list ? QStringLiteral("list") : compareCode(false);
}

bool MailBox::contains(const Account &account) const
{
    return !m_account || *m_account == account.id();
}

MailBox::ServerBox MailBox::box() const
{
    switch (m_kind) {
    case Kind::inbox:
        return { Box::inbox, std::nullopt };
    case Kind::trash:
        return { Box::trash, std::nullopt };
    case Kind::archive:
        return { Box::archive, std::nullopt };
    case Kind::spam:
        return { Box::spam, std::nullopt };
    case Kind::readLater:
        return { Box::later, std::nullopt };
    case Kind::list:
        return { Box::list, listId() };
    case Kind::starred:
    case Kind::followUp:
    case Kind::sent:
        break;
    }
    return {};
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
        code = QStringLiteral("list-") + listId().value_or(QString());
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
    return m_kind == other.m_kind && (m_kind != Kind::list || listId() == other.listId());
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
    QueryParameters parameters { { QStringLiteral("box"), apiLabel() } };
    if (m_account)
        parameters.insert(QStringLiteral("account"), *m_account);
    if (m_kind == Kind::list)
        parameters.insert(QStringLiteral("list"), listId().value_or(QString()));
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
        conditions.push_back(Predicate::format(QStringLiteral("listId == %@"), { listId().value_or(QString()) }));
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
