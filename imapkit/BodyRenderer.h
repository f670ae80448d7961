#pragma once

#include "imapkit/Part.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace imapkit {

// Which rendering of a body: the HTML a reader shows, or plain text (a preview).
enum class BodyRendering {
    HTML,
    PlainText,
};

// Renders a message body from its structure and the bytes of its parts, as a
// reader shows it. Pure: no I/O, any thread.
//
// What is shown: an HTML part as its text; another text part as its text,
// escaped with its line breaks kept in the HTML rendering; of
// multipart/alternative the last part that can be shown, preferring HTML for
// the HTML rendering and plain text for the plain one; of multipart/related
// its root; of other multiparts each part that can be shown, in order; an
// attached message that is not marked as an attachment as a block of its
// From, To, Cc, Date and Subject followed by its body; the text of a
// report's delivery status, disposition or returned headers. Parts marked as
// attachments, named parts other than plain text (and HTML marked inline),
// and other types, are left out (the caller lists them). A single HTML part
// passes whole, as received; several pieces are joined in one document, each
// HTML part giving the content of its body, each attached message and report
// text in a <div class="imapkit-attached"> of its own.
// Nothing here sanitises: the core filters HTML before anyone sees it.
//
// Text is turned into UTF-8 from the part's declared charset, else an HTML
// part's own meta charset, else UTF-8 when the bytes are valid UTF-8, else
// the charset ICU's detector finds; bytes invalid in the declared charset are
// detected again, and a US-ASCII or Latin-1 label on valid multi-byte UTF-8
// is read as UTF-8. What stays unreadable becomes U+FFFD: the output is
// always valid UTF-8.
class BodyRenderer {
public:
    // Parts nested deeper are not shown.
    static constexpr int maximumDepth = 80;

    // The parts whose bytes a rendering needs, in structure order.
    static std::vector<Part> shownParts(const Part &mainPart, BodyRendering rendering);
    // The rendering, from the bytes of the shown parts as the server sent
    // them (the transfer encoding not undone), by part id. A shown part
    // missing from `bytes` renders empty.
    static std::string render(
        const Part &mainPart, BodyRendering rendering, const std::unordered_map<std::string, std::string> &bytes);

    // The text of one text part, decoded and in UTF-8 (see above).
    static std::string textOf(const Part &part, std::string_view sent);
    // The text a reader sees of an HTML document: script, style and head
    // dropped, blocks and <br> as line breaks, entities decoded.
    static std::string plainTextOfHtml(std::string_view html);
};

} // namespace imapkit
