#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// The editor page of one draft, built from its body and history: the body's
// own head, then the editable content block ("ov-content": an empty first
// line, the style for preformatted text when the body has any, the body's
// inner HTML), then the link that reveals the history or the history block
// ("ov-history"). Pure: no store, no view.
//
// Images the body names by content id ("cid:logo") are shown from the
// draft's folder, which the page's document address stands for: the prefix
// is taken off the start of every src of the body's elements, nothing else
// (text that says "cid:" keeps it), and never in the history. Signature
// pictures (the elements carrying "data-ov-signature-image-id") point at
// "signatures/<image id>", their copies in that folder; an image id that is
// not a plain identifier leaves its picture without a src. A <base> of the
// body is dropped: relative sources always name the draft's folder.
//
// A body the parser cannot read whole (too large, nested too deep) is used
// as given.
//
// A body longer than shownCharacters is edited in part, as the reading pane
// shows it: split() cuts it before the tag, character reference or
// surrogate pair that crosses the limit, the page gets the first part and,
// after the content block, a line saying how much is not shown. The rest
// never reaches the page; the composer puts it back after what the page
// holds (ComposeEditorBridge): the engine keeps about a hundred bytes for
// each character it lays out, and the page's every report carries its
// content.
struct ComposeDraftPage {
    static constexpr qsizetype shownCharacters = 2 * 1024 * 1024;
    static inline const QString contentId = QStringLiteral("ov-content");
    static inline const QString historyId = QStringLiteral("ov-history");
    static inline const QString cutNoticeId = QStringLiteral("ov-cut");
    static inline const QString preStyle
        = QStringLiteral("<style>pre {font-family: sans-serif;white-space: pre-line !important;}</style>");
    static inline const QString emptyLine = QStringLiteral("<div></div>");
    static inline const QString historyLink
        = QStringLiteral("<div><a class = \"unselectable\" readonly=\"readonly\" href=\"showHistory\">...</a></div>");

    // The head element of the body, with its tags; empty without one.
    QString head;
    // The content block and what follows it inside the page's body.
    QString content;
    // The whole document.
    QString html;
    // The folder the page's relative references name (the draft's).
    QString baseFolder;

    // A body cut for the page: the part shown and the rest, as written.
    struct Split {
        QString shown;
        QString hidden;
    };
    static Split split(const QString &body);
    // The line under a cut body's content block.
    static QString cutNotice(qsizetype hiddenCharacters);

    // showHistory: false adds the link (when there is a history), true the
    // history block, none neither. hiddenCharacters: of a body split() cut,
    // whose shown part body is; the page then says so under the content.
    static ComposeDraftPage make(const std::optional<QString> &body, const std::optional<QString> &history,
        std::optional<bool> showHistory, const QString &baseFolder, qsizetype hiddenCharacters = 0);

    // A rendered signature as the page shows it: its pictures from the
    // page's "signatures/" folder.
    static QString signatureHtml(const QString &rendered);

    // The history block of a draft's history; empty without one.
    static QString historyBlock(const std::optional<QString> &history);

    // Whether the content block's HTML (as the page reports it, or a body)
    // holds nothing written into it: blank lines alone (div, p, span and br
    // elements without text) and at most one signature block ("osignature")
    // that reads as one of the forms given. Both sides are compared as
    // parsed, so how the page spells its markup does not count.
    static bool holdsOnlySignature(const QString &content, const QStringList &signatures);
};

} // namespace orvanta
