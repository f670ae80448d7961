#pragma once

#include "imapkit/Result.h"

#include <string>
#include <vector>

namespace imapkit {

// Decides whether a server's certificate chain may be trusted for a host:
// it must lead to one of the system's certificate authorities (or to one of
// the extra PEM certificates given), be valid now, be meant for a TLS server
// and name the host.
class CertificateVerifier {
public:
    // chain: the certificates as sent by the server (DER), its own first.
    static Result<void> verify(const std::vector<std::string> &chain, const std::string &hostname,
        const std::string &additionalTrustedPem = {});
};

} // namespace imapkit
