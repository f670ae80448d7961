#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The store of messages and their files. For now: where signature pictures
// are kept.
class MessageStore {
public:
    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    // The folder of an account's signature pictures, ending in "/": the
    // signatures folder of the core configuration followed by the account id.
    // Without an account id, the configuration's folder itself. Nothing (and
    // logged) for an account id that is not a plain identifier, so that no
    // path leaves the signatures folder.
    std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId) const;

    // The same below the given folder.
    static std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

private:
    MessageStore() = default;
};

} // namespace orvanta
