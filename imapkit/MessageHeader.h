#pragma once

#include "imapkit/Address.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace imapkit {

// The header fields of a message that a reader needs, decoded: encoded words
// and 8-bit text turned into UTF-8, addresses split with their display names.
// A field the message does not carry (or that cannot be read at all) is
// absent or empty.
struct MessageHeader {
    std::optional<std::string> messageID; // without the angle brackets
    std::vector<std::string> references; // message ids, oldest first, without angle brackets
    std::optional<std::chrono::sys_seconds> date;
    std::optional<Address> from; // the first address of From
    std::vector<Address> to;
    std::vector<Address> cc;
    std::vector<Address> bcc;
    std::vector<Address> replyTo;
    std::optional<std::string> subject;

    friend bool operator==(const MessageHeader &, const MessageHeader &) = default;
};

} // namespace imapkit
