#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// Translates the CSS selectors the library uses on message bodies into XPath
// 1.0 over an HTML tree (element and attribute names in lower case):
// - type selectors and "*" (names are matched without regard to case);
// - "#id", ".class", "[attr]" and "[attr=v]", "[attr~=v]", "[attr^=v]",
//   "[attr$=v]", "[attr*=v]", "[attr|=v]" with v an identifier or a quoted
//   string (values are case-sensitive);
// - the combinators descendant (blank), ">", "+" and "~";
// - groups separated by ",".
// The expression selects descendants of its context node, in document order,
// so it serves a document and a single element alike. Anything else
// (pseudo-classes, namespaces, escapes) is not a selector of this subset.
class CssSelector {
public:
    static std::optional<QString> toXPath(const QString &selector);
};

} // namespace orvanta
