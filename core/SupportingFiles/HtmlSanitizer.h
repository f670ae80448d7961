#pragma once

#include "SupportingFiles/HtmlDocument.h"

#include <QString>

#include <functional>

namespace orvanta {

// An allow-list filter for HTML from outside (received mail, and what the
// composer and template editor load from it). What mail uses for layout and
// text stays; whatever could run, load a page into the view, submit or hide
// markup goes.
//
// Elements kept, with their content:
// | kind        | elements                                                                                 |
// |-------------|------------------------------------------------------------------------------------------|
// | document    | html, head, body, title; in head only style, title and the reading pane's viewport meta |
// |             | (name="viewport" and content alone); anything else in head goes with its content         |
// | text        | a, abbr, acronym, address, b, bdi, bdo, big, blockquote, br, center, cite, code, dd, del, |
// |             | dfn, div, dl, dt, em, font, h1-h6, hr, i, ins, kbd, mark, p, pre, q, s, samp, small,      |
// |             | span, strike, strong, sub, sup, time, tt, u, var, wbr                                     |
// | sections    | article, aside, details, figcaption, figure, footer, header, main, nav, section, summary |
// | lists       | li, ol, ul                                                                               |
// | tables      | caption, col, colgroup, table, tbody, td, tfoot, th, thead, tr                           |
// | media, CSS  | img, style                                                                               |
// Removed with their content: script, iframe, frame, object, embed, applet, svg, math, template, noscript,
// input, button, select, textarea. Every other element (form, base, meta, link, unknown tags...) is
// unwrapped: it goes, its content stays. Comments and processing instructions go.
//
// Attributes kept (any other goes, every on* handler among them):
// | kind        | attributes                                                                               |
// |-------------|------------------------------------------------------------------------------------------|
// | general     | class, id, dir, lang, title, style, role, aria-*, data-* (data-ov-attachment-id and the   |
// |             | other markers of our own HTML among them), contenteditable                                |
// | layout      | align, valign, width, height, border, cellpadding, cellspacing, bgcolor, color, face,     |
// |             | size, colspan, rowspan, span, nowrap, scope, headers, abbr, summary, hspace, vspace,      |
// |             | clear, noshade, frame, rules, start, type, reversed, value, datetime, open                |
// | links       | href, target, name, rel (a); src, alt (img); cite                                         |
// | addresses   | href, src and cite keep http, https, mailto, cid, relative and fragment                  |
// |             | addresses, and data: on an img src only; the scheme is read after case, blanks and        |
// |             | control characters are undone (entities are decoded by the parser)                        |
// CSS (style elements and attributes) loads no more than an <img> may: @import and @font-face go, and an
// image it names stays only with an image scheme and when the image policy lets it (CssText::filter). The
// background attribute goes: it loads an image no pixel test sees.
// A placeholder (a span of class "data-ov-var") keeps its onclick only with keepPlaceholderClicks, and
// only the template editor's own handler, exactly "selectOvVar(this);". A link preview (a div of class
// "ov-preview-div") keeps its "url" only when it holds an http or https address.
//
// Handles to nodes of the document other than elements may go stale (text
// joined with its neighbours when an element is unwrapped).
struct HtmlSanitizerOptions {
    // The template store's own placeholders keep their click handler
    // ("selectOvVar(this);" and nothing else).
    bool keepPlaceholderClicks = false;
};

class HtmlSanitizer {
public:
    using Options = HtmlSanitizerOptions;
    // Whether an image named in CSS may stay (its address as written); unset,
    // any with an image scheme stays.
    using ImagePolicy = std::function<bool(const QString &address)>;

    // Filters the document in place; whether anything changed.
    static bool sanitize(HtmlDocument &document, Options options, const ImagePolicy &allowsImage);
    static bool sanitize(HtmlDocument &document, Options options) { return sanitize(document, options, {}); }
    static bool sanitize(HtmlDocument &document) { return sanitize(document, Options {}); }

    // The markup of a fragment (its body content) filtered the same way.
    static QString sanitizeFragment(const QString &html, Options options = {});

    // The scheme of an address as a browser reads it (blanks and control
    // characters ignored, lower case); empty for a relative address or a
    // fragment.
    static QString schemeOf(const QString &address);

    // The CSS image policy of received mail: only the message's own parts
    // ("cid:" addresses). Any other address CSS names would be fetched each
    // time the message shows, by no rule the <img> elements go through.
    static bool isOwnPart(const QString &address) { return schemeOf(address) == QLatin1String("cid"); }
};

} // namespace orvanta
