#pragma once

#include "imapkit/Provider.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace imapkit {

// The providers the kit knows, read from a providers file: the kit's own
// "providers.json" (compiled in) or a file on disk. Thread-safe.
//
// The file is one JSON object with "providers", an array of objects:
//   "identifier"  text, required, unique
//   "domains"     array of texts, optional (see Provider::domains)
//   "imap", "smtp" arrays of {"host": text (optional), "port": 1..65535,
//                 "security": "tls" | "starttls" | "clear"}, optional
//   "folders"     {"sent", "spam", "trash": texts}, each optional
class ProviderDatabase {
public:
    // The one database of the process.
    static ProviderDatabase &shared();

    // Replaces what the database holds with the providers of the file: a
    // name without a slash is one of the kit's compiled-in files
    // ("providers.json"), anything else a path. A file that is missing or
    // not of the shape above leaves the database empty and returns why.
    std::optional<std::string> registerProvidersFile(const std::string &name);
    // Replaces what the database holds with the providers of this JSON text.
    std::optional<std::string> registerProvidersJSON(const std::string &text);

    // The first provider (in file order) one of whose domains the address's
    // domain matches, filled for the address; none otherwise.
    std::optional<Provider> providerForEmail(const std::string &email) const;
    // The provider with this identifier, as the file gives it.
    std::optional<Provider> providerForIdentifier(const std::string &identifier) const;
    std::vector<Provider> providers() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Provider> m_providers;
};

} // namespace imapkit
