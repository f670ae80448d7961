#pragma once

#include <QString>

namespace orvanta {

// The text content of HTML markup, parsed as HTML (tolerant of unclosed
// elements and unquoted attributes): the texts of all elements, style and
// script included; tags, comments and CDATA blocks give nothing. Where a
// block (paragraph, division, line break, list item, table row or cell,
// heading, quote) begins or ends between two texts, one space stands unless
// a blank is already there, so words of two blocks never join; inline
// elements join what they wrap, and no space leads or trails. Character
// references come out as written, for stringByDecodingHTMLEntities() to
// decode.
QString stripHTML(const QString &text);

// stripHTML(), then its character references decoded.
QString plainText(const QString &text);

// Named and numeric character references decoded in one pass. A reference
// runs from an "&" to the nearest ";"; one that does not decode is copied
// unchanged.
QString stringByDecodingHTMLEntities(const QString &text);

// "<p>" + text + "</p>" with every line feed made "<br>"; a text that begins
// with "<" and ends with ">" is taken as HTML and returned unchanged. Nothing
// is escaped, so this is only for text that is already markup; plain text
// from outside goes through plainTextToHtml().
QString htmlEncodedString(const QString &text);

// Plain text as one HTML paragraph that shows exactly that text: links and
// addresses become anchors, everything else is escaped, line feeds become
// "<br>", and blanks HTML would fold (leading, repeated, tabs) become
// "&nbsp;", so indentation shows. Never yields markup that was not made here.
QString plainTextToHtml(const QString &text);

// Every carriage return, line feed and tab replaced by replacement.
QString stripNewLineCharacters(const QString &text, const QString &replacement = QStringLiteral(" "));

// Removes every span from a "<" through the next ">" after it, in place. A
// "<" with no ">" after it, and everything after it, stays.
void removeHTMLTags(QString &text);

// Every link and e-mail address found by LinkDetector wrapped in an anchor
// element; the rest of the text is copied unchanged and nothing is escaped.
QString replaceUrlsWithAnchorTags(const QString &text);

} // namespace orvanta
