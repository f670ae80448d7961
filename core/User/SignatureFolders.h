#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The folder of an account's signature pictures, ending in "/": the
// signatures folder of the core configuration followed by the account id.
// Without an account id, the configuration's folder itself. Nothing (and
// logged) for an account id that is not a plain identifier, so that no path
// leaves the signatures folder. The message store answers with the same.
std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId);

// The same below the given folder.
std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

} // namespace orvanta
