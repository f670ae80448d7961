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
//
// A body (with the history shown) longer than shownCharacters is cut before
// the tag that crosses it, and a line under it says how much is not shown:
// the engine keeps about a hundred bytes for each character it lays out,
// and the pane shows no more than maxContentHeight pixels of any body,
// which so long a body passes anyway. The message itself keeps it all.
struct MessageBodyDocument {
    static constexpr qsizetype shownCharacters = 2 * 1024 * 1024;

    QString document;
    // The folder relative references resolve in.
    QString folder;
    // The "src" of every img element of the document, as written.
    QStringList keptImageSources;
    // Characters of the body and history not shown.
    qsizetype cutCharacters = 0;

    static MessageBodyDocument make(const Message &message, bool showHistory);
};

} // namespace orvanta
