#pragma once

#include "imapkit/MessageFlag.h"
#include "imapkit/Part.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct mailimap_body;
struct mailimap_msg_att;

namespace imapkit {

// What one FETCH response of the server says of one message, read out of
// libetpan's parse into our values. The server is not trusted: every pointer
// may be null, and a body structure deeper than maximumPartDepth loses what
// lies below that depth.
struct FetchResponse {
    static constexpr int maximumPartDepth = 64;

    std::uint32_t uid = 0; // 0 when the response carried none
    std::optional<MessageFlag> flags;
    std::optional<Part> structure;
    std::optional<std::string> header; // BODY[HEADER]

    static FetchResponse read(const mailimap_msg_att *attributes);
    // The UID of a response, 0 without one.
    static std::uint32_t uidOf(const mailimap_msg_att *attributes);
    // Every part section of a response by its part id ("1.2"), the bytes
    // still in libetpan's buffer; NIL reads as empty.
    static std::vector<std::pair<std::string, std::string_view>> partSectionsOf(const mailimap_msg_att *attributes);
    static Part readStructure(const mailimap_body *body);
};

} // namespace imapkit
