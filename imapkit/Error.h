#pragma once

#include <string>

namespace imapkit {

// What kind of failure an error is; callers decide on this (retry, ask for a
// new password, tell the user about the certificate), never on the text.
enum class ErrorCategory {
    Connection, // the server could not be reached or the connection broke
    TLS, // the connection could not be secured or the certificate is not trusted
    Authentication, // the server refused the user name or password
    Parse, // the server sent something we cannot read, or too much of it
    Server, // the server refused a command, or has no such folder
    Cancelled, // the caller cancelled the operation
};

// Stable numeric codes; the numbers are logged and must not change.
enum class ErrorCode {
    ConnectionFailed = 1, // host not found, refused, timed out
    ConnectionLost = 2, // the server closed the connection or said BYE
    TLSHandshakeFailed = 3,
    CertificateNotTrusted = 4,
    StartTLSRefused = 5, // the server would not upgrade a STARTTLS connection
    AuthenticationFailed = 6,
    ParseFailed = 7,
    ResponseTooLarge = 8,
    CommandFailed = 9,
    Cancelled = 10,
    TimedOut = 11, // the server answered a command too slowly for its deadlines
    FolderNotFound = 12, // the server says it has no such folder, or refuses it and does not list it
};

struct Error {
    ErrorCode code = ErrorCode::ConnectionFailed;
    // Readable, in English, for logs and alerts. Never holds the password.
    std::string description;

    ErrorCategory category() const;
    int numericCode() const { return static_cast<int>(code); }

    friend bool operator==(const Error &, const Error &) = default;
};

ErrorCategory categoryOf(ErrorCode code);
const char *toString(ErrorCategory category);

} // namespace imapkit
