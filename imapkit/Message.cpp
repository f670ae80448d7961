#include "imapkit/Message.h"

namespace imapkit {

namespace {

// A text part that is read as the message itself rather than as a file.
bool isBody(const Part &part)
{
    return part.disposition != Part::Disposition::Attachment && !part.filename
        && (part.mimeType == "text/plain" || part.mimeType == "text/html");
}

struct Collector {
    std::vector<Part> attachments;
    std::vector<Part> inlines;

    void visit(const Part &part, bool relatedResource)
    {
        switch (part.kind) {
        case Part::Kind::Message:
            (relatedResource ? inlines : attachments).push_back(part);
            return;
        case Part::Kind::Multipart: {
            // multipart/related: its root (the "start" part, else the first)
            // is the HTML body, the others are what it shows.
            const bool related = part.mimeType == "multipart/related";
            const std::size_t root = related ? relatedRootIndex(part) : 0;
            for (std::size_t i = 0; i < part.parts.size(); ++i)
                visit(part.parts[i], relatedResource || (related && i != root));
            return;
        }
        case Part::Kind::Single:
            if (relatedResource)
                inlines.push_back(part);
            else if (!isBody(part))
                attachments.push_back(part);
            return;
        }
    }
};

Collector collect(const std::optional<Part> &mainPart)
{
    Collector collector;
    if (mainPart)
        collector.visit(*mainPart, false);
    return collector;
}

} // namespace

std::size_t relatedRootIndex(const Part &related)
{
    if (related.startID) {
        for (std::size_t i = 0; i < related.parts.size(); ++i) {
            if (related.parts[i].contentID == related.startID)
                return i;
        }
    }
    return 0;
}

std::vector<Part> Message::attachments() const
{
    return collect(mainPart).attachments;
}

std::vector<Part> Message::htmlInlineAttachments() const
{
    return collect(mainPart).inlines;
}

} // namespace imapkit
