#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvanta {

// CSS from outside (style sheets and style attributes of received mail) read
// as a browser reads it: tokens as CSS Syntax Level 3 makes them, so comments,
// escapes ("u\rl(", "\75 rl("), quotes, case and blanks hide nothing.
class CssText {
public:
    // Whether the address of an image the CSS loads may stay.
    using ImagePolicy = std::function<bool(const QString &address)>;

    // The CSS without what loads from outside except allowed images:
    // - @import and @font-face rules go whole;
    // - a url(), src(), or an image-set(), image() or cross-fade() that names
    //   an address (a string or url() inside, at any depth) stays only when
    //   every address in it has an image scheme (http, https, cid, data or
    //   none) and the policy allows it, and when nothing in it comes from a
    //   var(), env() or attr(); otherwise it becomes "none".
    // The rest is kept as written. refused, when given, gets the addresses
    // that went, in order.
    static QString filter(const QString &css, const ImagePolicy &allows, QStringList *refused = nullptr);

    // The addresses of images the CSS would load, as filter finds them.
    static QStringList imageAddresses(const QString &css);

    // One declaration of a style attribute: its property name (escapes
    // undone, lower case) and the value's significant tokens.
    struct Value {
        enum class Kind { identifier, number, percentage, dimension, other };
        Kind kind = Kind::other;
        QString text; // identifiers and units in lower case, escapes undone
        double number = 0;
    };
    struct Declaration {
        QString name;
        QList<Value> values;
    };
    // The declarations of a style attribute, in order; malformed ones skipped
    // as a browser skips them.
    static QList<Declaration> declarations(const QString &style);
    // Whether a name read from the CSS (a property, say) could hold word
    // (ASCII, lower case). Escapes aside, a name's letters stand as written,
    // so without a backslash the text holds the word in some case; when this
    // is false, no declaration's name contains it.
    static bool mayName(QStringView css, QLatin1String word);
};

} // namespace orvanta
