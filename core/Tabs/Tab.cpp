/*
 * Derives a sidebar tab's mailbox, title, count and sort key from its kind and, for two kinds,
 * from the account or list it holds. The key from identifier() ties the rest together: the
 * comparison operators work on it as text, and its leading digits place the tab in the sidebar.
 * Only two list tabs that both have the general list prefix leave that path and compare through
 * their lists. A new kind therefore needs an entry in each switch and a key that sorts where the
 * tab belongs.
 */
#include "Tabs/Tab.h"

#include "Base/Network/Session.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/User.h"

namespace orvanta {

namespace {

// Used both to build keys and, in byLists, to recognise them, so the two stay in step.
const QLatin1StringView otherListPrefix("93");

// The whole name must match after lower-casing: "Social" gives "90", but "Social media" gives
// "93".
QString listPrefix(const List &list)
{
    const QString name = list.name().toLower();
    if (name == QLatin1String("social"))
        return QStringLiteral("90");
    if (name == QLatin1String("promotions"))
        return QStringLiteral("91");
    if (name == QLatin1String("updates"))
        return QStringLiteral("92");
    return otherListPrefix;
}

} // namespace

Tab Tab::inbox(std::shared_ptr<Account> account, qint64 count)
{
    Tab tab(Kind::inbox, count);
    tab.m_account = std::move(account);
    return tab;
}

Tab Tab::list(std::shared_ptr<List> list, qint64 count)
{
    Tab tab(Kind::list, count);
    tab.m_list = std::move(list);
    return tab;
}

// Starts as an allInboxes tab, then assigns over itself the tab that fits the mailbox. Whatever
// assigns nothing stays allInboxes.
Tab::Tab(const MailBox &mailbox, qint64 count)
    : Tab(Kind::allInboxes, count)
{
    switch (mailbox.kind()) {
    case MailBox::Kind::inbox:
        // A mailbox without an account id, no signed-in user and an unknown account all end here
        // with the initial allInboxes tab and its count intact.
        if (mailbox.accountId()) {
            if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
                if (std::shared_ptr<Account> account = user->accountForId(*mailbox.accountId()))
                    *this = inbox(std::move(account), count);
            }
        }
        return;
    case MailBox::Kind::readLater:
        *this = readLater(count);
        return;
    case MailBox::Kind::list:
        *this = list(mailbox.list(), count);
        return;
    case MailBox::Kind::starred:
        *this = starred(count);
        return;
    case MailBox::Kind::followUp:
        *this = followUp(count);
        return;
    // From here on the given count is dropped, as these kinds carry none.
    case MailBox::Kind::trash:
        *this = trash();
        return;
    case MailBox::Kind::archive:
        *this = archive();
        return;
    case MailBox::Kind::spam:
        *this = spam();
        return;
    case MailBox::Kind::sent:
        *this = sent();
        return;
    }
}

// An absent count differs from zero: an empty drafts tab reports 0, while trash reports nothing,
// whatever m_count holds.
std::optional<qint64> Tab::count() const
{
    switch (m_kind) {
    case Kind::sent:
    case Kind::trash:
    case Kind::spam:
    case Kind::archive:
    case Kind::allLists:
        return std::nullopt;
    default:
        return m_count;
    }
}

std::optional<MailBox> Tab::mailbox() const
{
    switch (m_kind) {
    case Kind::allInboxes:
        return MailBox(MailBox::Kind::inbox);
    case Kind::inbox:
        // An inbox tab with a null account still gives an inbox mailbox, only without an account
        // id.
        return MailBox(MailBox::Kind::inbox, m_account ? std::optional<QString>(m_account->id()) : std::nullopt);
    case Kind::starred:
        return MailBox(MailBox::Kind::starred);
    case Kind::followUp:
        return MailBox(MailBox::Kind::followUp);
    case Kind::readLater:
        return MailBox(MailBox::Kind::readLater);
    case Kind::list:
        return MailBox::list(m_list);
    case Kind::sent:
        return MailBox(MailBox::Kind::sent);
    case Kind::trash:
        return MailBox(MailBox::Kind::trash);
    case Kind::spam:
        return MailBox(MailBox::Kind::spam);
    case Kind::archive:
        return MailBox(MailBox::Kind::archive);
    // These kinds have no mailbox counterpart, so callers must handle an absent result.
    case Kind::drafts:
    case Kind::sendLater:
    case Kind::allLists:
        return std::nullopt;
    }
    return std::nullopt;
}

QString Tab::displayName() const
{
    switch (m_kind) {
    case Kind::allInboxes: {
        const std::shared_ptr<User> user = Session::instance().currentUser();
        // With nobody signed in the title is "All Inboxes"; a signed-in user with no account or
        // just one gets "Inbox".
        return user && user->accounts().size() <= 1 ? QStringLiteral("Inbox") : QStringLiteral("All Inboxes");
    }
    case Kind::inbox:
        if (!m_account)
            return QString();
        // Only an absent description falls back to the e-mail address; one that is present but
        // empty is shown as it is.
        return m_account->description().value_or(m_account->email());
    case Kind::drafts:
        return QStringLiteral("Drafts");
    case Kind::starred:
        return QStringLiteral("Starred");
    case Kind::followUp:
        return QStringLiteral("Follow Up");
    case Kind::sendLater:
        return QStringLiteral("Send Later");
    case Kind::readLater:
        return QStringLiteral("Read Later");
    case Kind::list:
        return m_list ? m_list->displayName() : QString();
    case Kind::sent:
        return QStringLiteral("Sent");
    case Kind::trash:
        return QStringLiteral("Trash");
    case Kind::spam:
        return QStringLiteral("Spam");
    case Kind::archive:
        return QStringLiteral("Archive");
    case Kind::allLists:
        return QStringLiteral("Lists");
    }
    return QString();
}

QString Tab::identifier() const
{
    // Keys are compared as text, not as numbers: "11" falls between "1" and "2", so Starred
    // follows Read Later, and "61" puts Follow Up between Send Later and Drafts. The bare "0" of
    // allInboxes is a prefix of the inbox keys and so precedes them.
    switch (m_kind) {
    case Kind::allInboxes:
        return QStringLiteral("0");
    case Kind::inbox:
        return QStringLiteral("0") + (m_account ? m_account->indexString() : QStringLiteral("00000000"));
    case Kind::readLater:
        return QStringLiteral("1");
    case Kind::starred:
        return QStringLiteral("11");
    case Kind::archive:
        return QStringLiteral("2");
    case Kind::trash:
        return QStringLiteral("3");
    case Kind::spam:
        return QStringLiteral("4");
    case Kind::sent:
        return QStringLiteral("5");
    case Kind::sendLater:
        return QStringLiteral("6");
    case Kind::followUp:
        return QStringLiteral("61");
    case Kind::drafts:
        return QStringLiteral("7");
    case Kind::allLists:
        return QStringLiteral("8");
    case Kind::list:
        // Without a list the key is the bare "93", which sorts before any "93" key that has an id
        // after it.
        if (!m_list)
            return otherListPrefix;
        return listIdentifier(*m_list);
    }
    return QString();
}

QString Tab::listIdentifier(const List &list)
{
    return listPrefix(list) + list.id();
}

// Both keys must have the general prefix, otherwise the lists' own order could override the places
// of "90" to "92". The null checks come first because the operators dereference both lists when
// this returns true.
bool Tab::byLists(const Tab &a, const Tab &b, const QString &keyA, const QString &keyB)
{
    return a.m_kind == Kind::list && b.m_kind == Kind::list && a.m_list && b.m_list && keyA.startsWith(otherListPrefix)
        && keyB.startsWith(otherListPrefix);
}

// Two general lists follow their own order whatever their ids; a "social" list against a general
// one is settled by text, "90" before "93".
bool operator<(const Tab &a, const Tab &b)
{
    const QString keyA = a.identifier();
    const QString keyB = b.identifier();
    if (Tab::byLists(a, b, keyA, keyB))
        return *a.m_list < *b.m_list;
    return keyA < keyB;
}

// Mirrors operator<, with the same test choosing between lists and keys; change both together or
// the two directions will disagree.
bool operator>(const Tab &a, const Tab &b)
{
    const QString keyA = a.identifier();
    const QString keyB = b.identifier();
    if (Tab::byLists(a, b, keyA, keyB))
        return *a.m_list > *b.m_list;
    return keyA > keyB;
}

} // namespace orvanta
