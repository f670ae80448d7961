#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace imapkit {

// One server a provider offers for a protocol: where it is and how the
// connection is secured, by the kit's connection-type codes.
struct NetService {
    static constexpr std::uint32_t clear = 1;
    static constexpr std::uint32_t startTLS = 2;
    static constexpr std::uint32_t tls = 4;

    // None when the entry names no host. May hold "{domain}" until the
    // provider is filled for an address (Provider::forAddress).
    std::optional<std::string> hostname;
    std::uint32_t port = 0;
    std::uint32_t connectionType = tls;

    friend bool operator==(const NetService &, const NetService &) = default;
};

} // namespace imapkit
