#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct _mailstream_low;

namespace imapkit {

// How the connection is secured: TLS from the first byte, or a clear-text
// connection that must be upgraded with STARTTLS before anything else is said.
enum class ConnectionType {
    TLS,
    StartTLS,
};

// What one server may make a connection hold in memory. A response that
// passes a limit ends the connection with ErrorCode::ResponseTooLarge.
struct ResponseLimits {
    std::size_t maximumLineLength = std::size_t(8) << 20; // text of one line, literals not counted
    std::size_t maximumLiteralSize = std::size_t(64) << 20; // one literal ({n} announced)
    std::size_t maximumResponseSize = std::size_t(96) << 20; // everything sent for one command
    // Parentheses open at once on one line, outside quoted strings and
    // literals: libetpan parses nested lists (body structures) by recursion.
    std::size_t maximumNestingDepth = 256;
};

// How long the server may take over one command (from the first byte of the
// command to its tagged completion, the greeting included in the first). A
// server that trickles bytes would otherwise hold the connection for as long
// as it likes, since the session time-out bounds only the wait for each byte.
struct CommandDeadlines {
    // For an answer that carries no literal, in all.
    std::chrono::seconds total { 60 };
    // Once literals arrive (message bodies, which may be large), the answer
    // fails when fewer than minimumBytes arrive in any window.
    std::size_t minimumBytes = 1024;
    std::chrono::seconds window { 30 };
};

// The clock the command deadlines are measured on.
using DeadlineClock = std::function<std::chrono::steady_clock::time_point()>;

// Runs a callback where the caller wants it (a queue, the main thread).
using CallbackExecutor = std::function<void(std::function<void()>)>;

// Opens the byte stream of one connection in place of the network: the
// stream it returns counts as connected and secured. For scripted
// conversations in tests; the session takes ownership of each stream.
using StreamFactory = std::function<_mailstream_low *()>;

struct SessionConfiguration {
    std::string hostname;
    std::uint32_t port = 0;
    std::string username;
    std::string password;
    ConnectionType connectionType = ConnectionType::TLS;
    // Connections opened at most at once; 0 counts as 1.
    std::uint32_t maximumConnections = 1;
    // Where completions run; without one they run on the kit's worker thread.
    CallbackExecutor callbackExecutor;
    // Accept any certificate: only for an account that explicitly allows an
    // insecure server. The connection is still encrypted.
    bool allowsInvalidCertificate = false;
    // PEM certificates trusted besides the system's certificate authorities.
    std::string additionalTrustedCertificates;
    // How long connecting, or waiting for any byte from the server, may take.
    std::chrono::seconds timeout { 30 };
    ResponseLimits limits;
    CommandDeadlines deadlines;
    // Without one, the steady clock.
    DeadlineClock clock;
    StreamFactory streamFactory;
};

} // namespace imapkit
