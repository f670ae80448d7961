#pragma once

#include "imapkit/NetService.h"

#include <optional>
#include <string>
#include <vector>

namespace imapkit {

// A mail provider of the provider database: the domains its addresses end
// in, its IMAP and SMTP servers in order of preference and the paths of its
// special folders.
struct Provider {
    std::string identifier;
    // Lower-case ASCII domains ("icloud.com"), or "*." and a domain for any
    // name under it ("*.example.com" takes "mail.example.com", not
    // "example.com").
    std::vector<std::string> domains;
    std::vector<NetService> imapServices;
    std::vector<NetService> smtpServices;
    std::optional<std::string> sentMailFolderPath;
    std::optional<std::string> spamFolderPath;
    std::optional<std::string> trashFolderPath;

    // Whether the domain (lower-case ASCII) is one of this provider's.
    bool matchesDomain(const std::string &domain) const;
    // A copy whose host names have "{domain}" replaced by the domain of the
    // address (after its last "@", lower case, IDNA): a host that needs the
    // domain is none when the address has no domain that is a plain host
    // name (letters, digits, hyphens and dots, 253 characters at most).
    Provider forAddress(const std::string &email) const;
};

// The domain of an address as the database compares it: what follows the
// last "@", lower case, international names in their ASCII (IDNA) form.
// None without an "@", with nothing after it, or when IDNA refuses it.
std::optional<std::string> domainOfAddress(const std::string &email);

} // namespace imapkit
