#pragma once

#include "imapkit/MessageFlag.h"
#include "imapkit/MessageHeader.h"
#include "imapkit/Part.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace imapkit {

// A message as a fetch returned it. What is present depends on what the
// fetch asked for: the UID always, the flags with MessagesRequestKind::Flags,
// the structure with Structure, the header with FullHeaders.
struct Message {
    std::uint32_t uid = 0;
    MessageFlag flags = MessageFlag::None;
    std::optional<MessageHeader> header;
    std::optional<Part> mainPart;

    // The parts a reader shows as files, in structure order: parts marked as
    // attachments or named, leaves that are not a text or HTML body, and
    // attached messages as a whole. Empty without a structure.
    std::vector<Part> attachments() const;
    // The parts an HTML body shows inline (the images of multipart/related
    // after its first part), in structure order.
    std::vector<Part> htmlInlineAttachments() const;

    friend bool operator==(const Message &, const Message &) = default;
};

// The index of the root among the parts of a multipart/related: the part its
// "start" names, else the first.
std::size_t relatedRootIndex(const Part &related);

} // namespace imapkit
