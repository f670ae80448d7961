#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// What a body editor's document says of its selection, as the formatting
// strip shows it. Read from the page's answer; a missing field or one of
// another kind reads as off or empty (the values come from the document,
// which may hold received mail).
struct TextFormattingState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool unorderedList = false;
    bool orderedList = false;
    // The document's "FontName" and "FontSize" command values, as given.
    QString fontName;
    QString fontSize;
    // The href of the selection's anchor node's parent: the link the caret
    // is in, absolute; empty outside a link.
    QString href;
    // The focus is in an editable block.
    bool focused = false;

    static TextFormattingState fromJson(const QJsonObject &json);

    // The font pop-up's title for fontName: "'", "\"" and "/" taken off both
    // ends, the engine's "-webkit-standard" read as "Default".
    QString fontTitle() const;

    friend bool operator==(const TextFormattingState &, const TextFormattingState &) = default;
};

} // namespace orvanta
