#pragma once

#include <string>

namespace imapkit {

// One mailbox of an address header, decoded: the display name in UTF-8 and
// the address itself ("local@domain"). An element of the header that is not
// one whole address is all display name, with no mailbox.
struct Address {
    std::string displayName; // empty when the header gave none
    std::string mailbox;

    // The address in RFC 822 form for people to read: "Name <local@domain>",
    // the name in double quotes when it holds characters that need them, and
    // never MIME-encoded; the bare mailbox when there is no name, the name as
    // it is when there is no mailbox.
    std::string nonEncodedRFC822String() const;

    friend bool operator==(const Address &, const Address &) = default;
};

} // namespace imapkit
