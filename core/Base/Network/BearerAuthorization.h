#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace orvanta {

// The header that carries a mailbox's OAuth access token to the Gmail and
// Outlook web interfaces: "Authorization: Bearer <token>". Every request
// with the token builds it here.
std::pair<QByteArray, QByteArray> bearerAuthorization(const QString &token);

} // namespace orvanta
