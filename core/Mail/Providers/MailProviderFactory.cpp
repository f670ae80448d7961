/*
 * Keeps one maker per account kind in a process-wide table; make() maps the account's type to a
 * slot and runs the maker found there with the account's id.
 */
#include "Mail/Providers/MailProviderFactory.h"

#include "Mail/Providers/MailProvider.h"
#include "User/Account.h"

namespace orvanta {

MailProviderFactory &MailProviderFactory::instance()
{
    static auto *factory = new MailProviderFactory; // lives as long as the process
    return *factory;
}

MailProviderFactory::Kind MailProviderFactory::kindOf(const Account &account)
{
    switch (account.type()) {
    case AccountType::google:
        return Kind::gmail;
    case AccountType::office365:
        return Kind::office365;
    default:
        return Kind::imap;
    }
}

void MailProviderFactory::install(Kind kind, Maker maker)
{
    std::lock_guard lock(m_mutex);
    // The kind's value is the index, so the table needs a slot for each enumerator; installing a
    // kind again replaces its maker.
    m_makers[int(kind)] = std::move(maker);
}

std::shared_ptr<MailProvider> MailProviderFactory::make(const Account &account) const
{
    Maker maker;
    {
        std::lock_guard lock(m_mutex);
        maker = m_makers[int(kindOf(account))];
    }
    // Outside the lock: a maker may install others.
    return maker ? maker(account.id()) : nullptr;
}

} // namespace orvanta
