#pragma once

namespace orvanta {

// How an IMAP connection is secured: TLS from the start, or a plain
// connection upgraded with STARTTLS.
enum class IMAPConnectionType { tls, startTLS };

} // namespace orvanta
