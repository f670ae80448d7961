#pragma once

#include <cstdint>

namespace imapkit {

// What the server says of a folder when it is selected.
struct FolderInfo {
    std::uint32_t messageCount = 0;
    std::uint32_t uidValidity = 0;
    std::uint32_t uidNext = 0; // 0 when the server did not say

    friend bool operator==(const FolderInfo &, const FolderInfo &) = default;
};

} // namespace imapkit
