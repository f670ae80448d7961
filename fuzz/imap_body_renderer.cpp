// A body as a sender may shape it: the structure and the bytes of every part
// come from the input. Both renderings must end in valid UTF-8, and text sent
// as plain text must never become markup: a body without HTML parts renders
// to no tag but the kit's own.
//
// Input: a structure, one instruction byte (and its operands) per node, then
// the parts' bytes, separated by 0xFF, given to the leaves in order.
#include "imapkit/BodyRenderer.h"
#include "imapkit/Charset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using imapkit::Encoding;
using imapkit::Part;

// Hands out the input from front to back and never runs dry: past the end byte() gives 0, so
// build() needs no length checks and even an empty input describes a whole tree. What rest()
// returns depends on how much byte() has taken, so it is the parts' bytes only once the tree is
// built.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool done() const { return m_at >= m_size; }
    std::string_view rest() const
    {
        return std::string_view(reinterpret_cast<const char *>(m_data) + m_at, m_size - m_at);
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Turns instruction bytes into a part tree, then lists its leaves. The reader is held by
// reference, so whatever build() consumes is also gone for the caller that asks for the rest.
struct Builder {
    Reader &reader;
    std::vector<Part *> leaves;
    int nodes = 0;
    // Set for every HTML leaf, even one the renderer would hide; the markup check is then skipped.
    bool hasHtml = false;

    // Gives "2" below the nameless root and "1.2" below "1", so no two leaves share an id. The
    // byte map in the entry point is keyed by it.
    std::string childID(const std::string &parent, std::size_t index)
    {
        return parent.empty() ? std::to_string(index) : parent + "." + std::to_string(index);
    }

    // The low two bits of the instruction choose the node, the higher ones its options. 0x44 gives
    // a multipart, since 0x44 % 4 is 0; (0x44 >> 2) % 4 is 1, which makes it
    // multipart/alternative, and bit 0x40 gives its children content ids.
    Part build(const std::string &partID, int depth)
    {
        static const char *subtypes[]
            = { "multipart/mixed", "multipart/alternative", "multipart/related", "multipart/signed" };
        static const char *types[] = { "text/plain", "text/html", "text/enriched", "image/png" };
        static const char *charsets[] = { "", "utf-8", "iso-8859-1", "us-ascii", "koi8-r", "windows-1251", "x-bogus",
            "utf-16", "shift_jis", "iso-2022-jp", "gb2312", "utf-7" };
        Part part;
        part.partID = partID.empty() ? "1" : partID;
        const std::uint8_t op = reader.byte();
        ++nodes;
        switch (op % 4) {
        case 0:
            // Bounds the recursion: at 300 nodes, at depth 100 or at the end of the input the node
            // falls through and becomes a leaf instead.
            if (nodes < 300 && depth < 100 && !reader.done()) {
                part.kind = Part::Kind::Multipart;
                part.partID = partID;
                part.mimeType = subtypes[(op >> 2) % 4];
                const int count = reader.byte() % 5;
                for (int i = 0; i < count; ++i) {
                    part.parts.push_back(build(childID(partID, std::size_t(i + 1)), depth + 1));
                    if (op & 0x40)
                        part.parts.back().contentID = "c" + std::to_string(i);
                }
                // There are at most four children, c0 to c3, so c4 names none of them. The root
                // lookup of multipart/related thus also meets a start id that matches nothing.
                if (op & 0x80)
                    part.startID = "c" + std::to_string(reader.byte() % 5);
                return part;
            }
            [[fallthrough]];
        case 1:
        case 3: {
            part.mimeType = types[(op >> 2) % 4];
            hasHtml = hasHtml || part.mimeType == "text/html";
            if (const char *charset = charsets[reader.byte() % 12]; *charset)
                part.charset = charset;
            part.encoding = Encoding(reader.byte() % 6);
            if (op % 4 == 3)
                part.filename = "file";
            if (op & 0x10)
                part.disposition = (op & 0x20) ? Part::Disposition::Attachment : Part::Disposition::Inline;
            break;
        }
        case 2:
            part.kind = Part::Kind::Message;
            part.mimeType = "message/rfc822";
            part.envelope = imapkit::MessageHeader {};
            part.envelope->subject = "<b>subject</b> & \"quoted\"";
            // No template holds an <i> tag, so this name makes onlyOwnMarkup() fail if it reaches
            // the HTML unescaped.
            part.envelope->from = imapkit::Address { "<i>Name</i>", "a@b" };
            if (nodes < 300 && depth < 100)
                part.parts.push_back(build(childID(part.partID, 1), depth + 1));
            if (op & 0x10)
                part.disposition = Part::Disposition::Attachment;
            return part;
        }
        part.kind = Part::Kind::Single;
        return part;
    }

    // Must run after the whole tree is built: build() moves parts into growing vectors, which
    // would leave earlier pointers dangling.
    void listLeaves(Part &part)
    {
        if (part.kind == Part::Kind::Single)
            leaves.push_back(&part);
        for (Part &child : part.parts)
            listLeaves(child);
    }
};

// Every tag of a body without HTML parts is one of the templates'.
bool onlyOwnMarkup(std::string_view html)
{
    static const std::string_view own[]
        = { "<!DOCTYPE html>", "<html>", "</html>", "<head>", "</head>", "<meta charset=\"utf-8\">", "<body>",
              "</body>", "<div class=\"imapkit-text\">", "<div class=\"imapkit-message-header\">",
              "<div class=\"imapkit-attached\">", "<div>", "</div>", "<br>", "<b>", "</b>" };
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        bool known = false;
        for (const std::string_view tag : own)
            known = known || html.substr(at, tag.size()) == tag;
        if (!known)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader reader(data, size);
    Builder builder { reader, {}, 0, false };
    Part structure = builder.build(std::string(), 0);
    builder.listLeaves(structure);

    std::unordered_map<std::string, std::string> bytes;
    std::string_view rest = reader.rest();
    for (Part *leaf : builder.leaves) {
        // Without a further 0xFF the leaf takes all that remains, and the leaves after it get
        // empty bytes.
        const std::size_t end = rest.find('\xFF');
        bytes[leaf->partID] = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    const std::string html = imapkit::BodyRenderer::render(structure, imapkit::BodyRendering::HTML, bytes);
    const std::string plain = imapkit::BodyRenderer::render(structure, imapkit::BodyRendering::PlainText, bytes);
    if (!imapkit::Charset::isValidUtf8(html) || !imapkit::Charset::isValidUtf8(plain))
        std::abort();
    // With an HTML leaf in the tree foreign tags are legitimate, so the check applies only without
    // one.
    if (!builder.hasHtml && !onlyOwnMarkup(html))
        std::abort();
    return 0;
}
