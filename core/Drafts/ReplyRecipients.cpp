/*
 * Works out who a reply goes to by comparing a message's addresses with the user's own. The own
 * set decides both whether the sender is the user, so that the reply goes to the message's To list
 * again, and whom reply all leaves out. Comparison uses the extracted address, while the results
 * keep each entry as written.
 */
#include "Drafts/ReplyRecipients.h"

#include "Mail/Records/Message.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "User/Account.h"

namespace orvanta {

QSet<QString> ownAddresses(const Message &message)
{
    QSet<QString> own;
    const std::shared_ptr<Account> account = message.account();
    if (!account)
        return own;
    // An empty address is nobody's: it never makes a sender the user.
    const auto add = [&own](const QString &address) {
        QString bare = extractEmailString(address);
        if (!bare.isEmpty())
            own.insert(std::move(bare));
    };
    add(account->email());
    for (const QString &alias : account->aliases())
        add(alias);
    return own;
}

QStringList answerable(const QStringList &entries)
{
    QStringList kept;
    kept.reserve(entries.size());
    for (const QString &entry : entries) {
        if (receivedMailbox(entry))
            kept.append(entry);
    }
    return kept;
}

ReplyRecipients replyRecipients(const Message &message, bool replyAll)
{
    const QSet<QString> own = ownAddresses(message);
    const QStringList to = answerable(message.to);
    ReplyRecipients recipients;
    // With an unreadable sender the start stays empty, and reply all fills To from the other
    // recipients alone.
    if (receivedMailbox(message.from)) {
        if (own.contains(extractEmailString(message.from)))
            recipients.to = to;
        else
            recipients.to = QStringList { message.from };
    }
    if (!replyAll)
        return recipients;

    // Taken once and not extended in the loop below: with sender a and To b, b, reply all gives a,
    // b, b.
    QSet<QString> start;
    start.reserve(recipients.to.size());
    for (const QString &address : std::as_const(recipients.to))
        start.insert(extractEmailString(address));
    for (const QString &address : to) {
        const QString bare = extractEmailString(address);
        if (!own.contains(bare) && !start.contains(bare))
            recipients.to << address;
    }
    for (const QString &address : answerable(message.cc)) {
        if (!own.contains(extractEmailString(address)))
            recipients.cc << address;
    }
    return recipients;
}

} // namespace orvanta
