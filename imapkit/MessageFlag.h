#pragma once

#include <cstdint>

namespace imapkit {

// The system flags of a message, as a set of bits.
enum class MessageFlag : std::uint32_t {
    None = 0,
    Seen = 1 << 0,
    Answered = 1 << 1,
    Flagged = 1 << 2,
    Deleted = 1 << 3,
    Draft = 1 << 4,
};

constexpr MessageFlag operator|(MessageFlag a, MessageFlag b)
{
    return MessageFlag(std::uint32_t(a) | std::uint32_t(b));
}

constexpr MessageFlag operator&(MessageFlag a, MessageFlag b)
{
    return MessageFlag(std::uint32_t(a) & std::uint32_t(b));
}

constexpr MessageFlag &operator|=(MessageFlag &a, MessageFlag b)
{
    return a = a | b;
}

constexpr bool hasFlag(MessageFlag flags, MessageFlag flag)
{
    return (flags & flag) == flag && flag != MessageFlag::None;
}

} // namespace imapkit
