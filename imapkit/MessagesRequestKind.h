#pragma once

#include <cstdint>

namespace imapkit {

// What a message fetch asks the server for, besides the UID that every
// fetched message carries. Bits may be combined.
enum class MessagesRequestKind : std::uint32_t {
    Uid = 0,
    Flags = 1 << 0,
    Structure = 1 << 2, // the MIME structure of the body
    FullHeaders = 1 << 4, // every header field, parsed into a MessageHeader
};

constexpr MessagesRequestKind operator|(MessagesRequestKind a, MessagesRequestKind b)
{
    return MessagesRequestKind(std::uint32_t(a) | std::uint32_t(b));
}

constexpr bool requests(MessagesRequestKind kind, MessagesRequestKind part)
{
    return (std::uint32_t(kind) & std::uint32_t(part)) != 0;
}

} // namespace imapkit
