#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace imapkit {

// Which FETCH item a literal that libetpan is reading belongs to, told from
// the reply text its parser holds meanwhile: everything read for the command
// so far, each literal read before cut to "{0}", and last the announcement
// "{n}" CRLF of the one being read (cut to "{0}" too for its last report).
// One command answers several part fetches, and libetpan reports the bytes of
// a literal without saying whose they are.
struct LiteralOwner {
    // Where the literal's announcement starts in the reply: the same for
    // every report of one literal, and larger for each later one.
    std::size_t position = 0;
    // The UID of its FETCH response, 0 when the server has not said it yet
    // (it may come after the part).
    std::uint32_t uid = 0;
    // The part id of its BODY[<part>] item, as a part id is written ("1.2").
    std::string partID;

    // Where the announcement of the literal of `size` bytes being read starts,
    // when the reply ends with it (or with it and its bytes).
    static std::optional<std::size_t> positionOf(std::string_view reply, std::size_t size);
    // The owner of the literal announced at `position`; nothing when that is
    // no BODY[<part>] item at the top of a FETCH response.
    static std::optional<LiteralOwner> at(std::string_view reply, std::size_t position);
};

} // namespace imapkit
