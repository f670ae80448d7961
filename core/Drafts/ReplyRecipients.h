#pragma once

#include <QSet>
#include <QStringList>

namespace orvanta {

struct Message;

// Who a reply to message goes to when an existing draft is re-addressed (the
// reading pane's inline draft, the compose window's draft). Addresses compare
// by their bare lower-case form; the user's own addresses are the message's
// account's e-mail and aliases, none when the message has no account.
//
// - reply: To is the message's To list when the user sent it, else its
//   sender alone, as written; Cc is empty.
// - reply all: To starts the same, then takes every other To address of the
//   message that is not the user's and not already in that start (compared
//   with the start, not with what the pass adds); Cc is the message's Cc
//   without the user's addresses.
//
// Only entries that name an address (receivedMailbox) are offered: a sender
// that cannot be read leaves To empty rather than give it a bogus address.
//
// Linear in the recipients.
struct ReplyRecipients {
    QStringList to;
    QStringList cc;
};

ReplyRecipients replyRecipients(const Message &message, bool replyAll);

// The user's own bare lower-case addresses for the message: its account's
// e-mail and aliases; none without an account.
QSet<QString> ownAddresses(const Message &message);

// The entries that name an address (receivedMailbox), in their order.
QStringList answerable(const QStringList &entries);

} // namespace orvanta
