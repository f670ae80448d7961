#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The domain of the service's own mail addresses, a deployment setting read
// like the service bases: ORVANTA_MAIL_DOMAIN when set, else the QSettings
// value "Network/mailDomain", else "orvanta.invalid". Read at every call.
QString mailDomain();

// The id and Message-ID of the message a sent draft becomes:
// "<" + draft id + "@" + mailDomain() + ">". The thread store and thread
// resolution recognise sent drafts by this form.
QString sentDraftMessageId(const QString &draftId);

// The draft id inside such a message id; nothing for any other text (another
// domain, no brackets, an empty draft id).
std::optional<QString> draftIdFromSentMessageId(const QString &messageId);

} // namespace orvanta
