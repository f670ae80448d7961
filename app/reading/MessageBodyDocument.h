#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

struct Message;

// The document a message cell shows for a message: its body (a whole page
// keeps its head and the inside of its body), the quoted history when asked
// for, "cid:" references made relative to the folder of the message's files
// (a scheduled message's are its draft's), a style for plain text in <pre>,
// and the image attachments the body does not show itself appended, in one
// fixed document frame. Pure: nothing is read but the message.
struct MessageBodyDocument {
    QString document;
    // The folder relative references resolve in.
    QString folder;
    // The "src" of every img element of the document, as written.
    QStringList keptImageSources;

    static MessageBodyDocument make(const Message &message, bool showHistory);
};

} // namespace orvanta
