/*
 * Turns one HTML character reference into its code point. Numeric references go through a
 * hand-written reader that follows strtoul, and the result must pass a range check before it is
 * narrowed to char32_t. Any other text is looked up whole in a hash, built on the first such
 * lookup from the static name tables and only read afterwards. Both paths report failure as an
 * empty optional, so U+0000 stays a possible result, distinct from failure.
 */
#include "SupportingFiles/HtmlCharacterReferences.h"

#include <QHash>
#include <QString>

#include <limits>

namespace orvanta {

namespace {

// Pairs a name, written without "&" and ";", with its code point, for names whose code points
// don't form a run that an array index could supply.
struct NamedReference {
    const char *name;
    char32_t codePoint;
};

// Latin-1 supplement names for U+00A0 to U+00FF, in code point order.
const char *const Latin1Names[96] = {
    "nbsp",
    "iexcl",
    "cent",
    "pound",
    "curren",
    "yen",
    "brvbar",
    "sect",
    "uml",
    "copy",
    "ordf",
    "laquo",
    "not",
    "shy",
    "reg",
    "macr",
    "deg",
    "plusmn",
    "sup2",
    "sup3",
    "acute",
    "micro",
    "para",
    "middot",
    "cedil",
    "sup1",
    "ordm",
    "raquo",
    "frac14",
    "frac12",
    "frac34",
    "iquest",
    "Agrave",
    "Aacute",
    "Acirc",
    "Atilde",
    "Auml",
    "Aring",
    "AElig",
    "Ccedil",
    "Egrave",
    "Eacute",
    "Ecirc",
    "Euml",
    "Igrave",
    "Iacute",
    "Icirc",
    "Iuml",
    "ETH",
    "Ntilde",
    "Ograve",
    "Oacute",
    "Ocirc",
    "Otilde",
    "Ouml",
    "times",
    "Oslash",
    "Ugrave",
    "Uacute",
    "Ucirc",
    "Uuml",
    "Yacute",
    "THORN",
    "szlig",
    "agrave",
    "aacute",
    "acirc",
    "atilde",
    "auml",
    "aring",
    "aelig",
    "ccedil",
    "egrave",
    "eacute",
    "ecirc",
    "euml",
    "igrave",
    "iacute",
    "icirc",
    "iuml",
    "eth",
    "ntilde",
    "ograve",
    "oacute",
    "ocirc",
    "otilde",
    "ouml",
    "divide",
    "oslash",
    "ugrave",
    "uacute",
    "ucirc",
    "uuml",
    "yacute",
    "thorn",
    "yuml",
};

// Greek letters from U+0391 and U+03B1; U+03A2 is unassigned, U+03C2 is sigmaf.
const char *const GreekCapitals[]
    = { "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa", "Lambda", "Mu", "Nu",
          "Xi", "Omicron", "Pi", "Rho", nullptr, "Sigma", "Tau", "Upsilon", "Phi", "Chi", "Psi", "Omega" };
// No gap is needed here: sigmaf sits at index 17, and 0x3B1 + 17 is 0x3C2. Inserting or removing
// an entry would shift every later letter.
const char *const GreekSmall[]
    = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu", "nu",
          "xi", "omicron", "pi", "rho", "sigmaf", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega" };

// Order is free here, as each entry carries its own code point. Case matters: "dagger" and
// "Dagger" are different characters.
const NamedReference OtherReferences[] = {
    { "quot", 0x22 },
    { "amp", 0x26 },
    { "apos", 0x27 },
    { "lt", 0x3C },
    { "gt", 0x3E },
    { "OElig", 0x152 },
    { "oelig", 0x153 },
    { "Scaron", 0x160 },
    { "scaron", 0x161 },
    { "Yuml", 0x178 },
    { "fnof", 0x192 },
    { "circ", 0x2C6 },
    { "tilde", 0x2DC },
    { "thetasym", 0x3D1 },
    { "upsih", 0x3D2 },
    { "piv", 0x3D6 },
    { "ensp", 0x2002 },
    { "emsp", 0x2003 },
    { "thinsp", 0x2009 },
    { "zwnj", 0x200C },
    { "zwj", 0x200D },
    { "lrm", 0x200E },
    { "rlm", 0x200F },
    { "ndash", 0x2013 },
    { "mdash", 0x2014 },
    { "lsquo", 0x2018 },
    { "rsquo", 0x2019 },
    { "sbquo", 0x201A },
    { "ldquo", 0x201C },
    { "rdquo", 0x201D },
    { "bdquo", 0x201E },
    { "dagger", 0x2020 },
    { "Dagger", 0x2021 },
    { "bull", 0x2022 },
    { "hellip", 0x2026 },
    { "permil", 0x2030 },
    { "prime", 0x2032 },
    { "Prime", 0x2033 },
    { "lsaquo", 0x2039 },
    { "rsaquo", 0x203A },
    { "oline", 0x203E },
    { "frasl", 0x2044 },
    { "euro", 0x20AC },
    { "image", 0x2111 },
    { "weierp", 0x2118 },
    { "real", 0x211C },
    { "trade", 0x2122 },
    { "alefsym", 0x2135 },
    { "larr", 0x2190 },
    { "uarr", 0x2191 },
    { "rarr", 0x2192 },
    { "darr", 0x2193 },
    { "harr", 0x2194 },
    { "crarr", 0x21B5 },
    { "lArr", 0x21D0 },
    { "uArr", 0x21D1 },
    { "rArr", 0x21D2 },
    { "dArr", 0x21D3 },
    { "hArr", 0x21D4 },
    { "forall", 0x2200 },
    { "part", 0x2202 },
    { "exist", 0x2203 },
    { "empty", 0x2205 },
    { "nabla", 0x2207 },
    { "isin", 0x2208 },
    { "notin", 0x2209 },
    { "ni", 0x220B },
    { "prod", 0x220F },
    { "sum", 0x2211 },
    { "minus", 0x2212 },
    { "lowast", 0x2217 },
    { "radic", 0x221A },
    { "prop", 0x221D },
    { "infin", 0x221E },
    { "ang", 0x2220 },
    { "and", 0x2227 },
    { "or", 0x2228 },
    { "cap", 0x2229 },
    { "cup", 0x222A },
    { "int", 0x222B },
    { "there4", 0x2234 },
    { "sim", 0x223C },
    { "cong", 0x2245 },
    { "asymp", 0x2248 },
    { "ne", 0x2260 },
    { "equiv", 0x2261 },
    { "le", 0x2264 },
    { "ge", 0x2265 },
    { "sub", 0x2282 },
    { "sup", 0x2283 },
    { "nsub", 0x2284 },
    { "sube", 0x2286 },
    { "supe", 0x2287 },
    { "oplus", 0x2295 },
    { "otimes", 0x2297 },
    { "perp", 0x22A5 },
    { "sdot", 0x22C5 },
    { "lceil", 0x2308 },
    { "rceil", 0x2309 },
    { "lfloor", 0x230A },
    { "rfloor", 0x230B },
    { "lang", 0x3008 },
    { "rang", 0x3009 },
    { "loz", 0x25CA },
    { "spades", 0x2660 },
    { "clubs", 0x2663 },
    { "hearts", 0x2665 },
    { "diams", 0x2666 },
};

// Keyed by the whole reference, "&" + name + ";". Built once; function-local
// statics are initialised safely when several threads arrive together.
const QHash<QString, char32_t> &characterEntities()
{
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> entries;
        auto add = [&entries](const char *name, char32_t codePoint) {
            entries.insert(QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';'), codePoint);
        };
        // The index is the offset from U+00A0: "copy" at index 9 gives U+00A9.
        for (char32_t i = 0; i < 96; ++i)
            add(Latin1Names[i], 0xA0 + i);
        // The null slot is skipped but still counted, so "Sigma" at index 18 gets 0x391 + 18 =
        // 0x3A3.
        for (char32_t i = 0; i < std::size(GreekCapitals); ++i) {
            if (GreekCapitals[i])
                add(GreekCapitals[i], 0x391 + i);
        }
        for (char32_t i = 0; i < std::size(GreekSmall); ++i)
            add(GreekSmall[i], 0x3B1 + i);
        for (const NamedReference &reference : OtherReferences)
            add(reference.name, reference.codePoint);
        return entries;
    }();
    return table;
}

// Lists the six blanks of C's isspace in the "C" locale. QChar::isSpace would also accept U+00A0
// and other Unicode spaces, which must stop the number instead.
bool isCSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Gives the digit's value, or -1 when it isn't a digit of this base. Only ASCII counts, so digits
// of other scripts end a number.
int digitValue(QChar c, int base)
{
    // Stands for no digit at all; it must exceed every base passed in, so that the final
    // comparison rejects it as it rejects "g" (16) in base 16.
    int value = 99;
    if (c >= u'0' && c <= u'9')
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c.unicode() - u'A' + 10;
    return value < base ? value : -1;
}

// The value strtoul gives for text in base 10 or 16 on a 64-bit system.
quint64 readUnsigned(QStringView text, int base)
{
    qsizetype i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // strtoul skips a "0x" prefix only when a hexadecimal digit follows it.
    if (base == 16 && i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')
        && digitValue(text[i + 2], 16) >= 0)
        i += 2;
    constexpr quint64 Max = std::numeric_limits<quint64>::max();
    quint64 value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        // Tests before multiplying, since the product itself could wrap. In base 10,
        // 1844674407370955161 may still take a 5, which gives exactly Max, but not a 6. After an
        // overflow the remaining digits are still read, but the flag alone decides the result.
        if (value > (Max - quint64(digit)) / quint64(base))
            overflow = true;
        else
            value = value * quint64(base) + quint64(digit);
    }
    // Overflow takes precedence over the sign, as in strtoul: a minus doesn't negate Max.
    if (overflow)
        return Max;
    // Negation wraps modulo 2^64: "-65" becomes 2^64 - 65, far above the Unicode range, so the
    // caller rejects it, while "-0" stays 0.
    return negative ? quint64(0) - value : value;
}

// Takes the full 64 bits so that nothing wraps into range first: 4294967361 (2^32 + 65) is
// refused, whereas narrowed to 32 bits it would pass as "A". The surrogates U+D800 to U+DFFF are
// refused too.
bool isScalarValue(quint64 value)
{
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

} // namespace

std::optional<char32_t> decodeHtmlCharacterReference(QStringView reference)
{
    quint64 value = 0;
    // The hexadecimal prefix must be tested before plain "&#", which also matches it: read as
    // decimal, "x41;" would stop at once and give 0. For "&#x41;" the reader receives "41;",
    // computes 4 * 16 + 1 = 65 and stops at the ";".
    if (reference.startsWith(u"&#x") || reference.startsWith(u"&#X"))
        value = readUnsigned(reference.mid(3), 16);
    else if (reference.startsWith(u"&#"))
        value = readUnsigned(reference.mid(2), 10);
    else {
        const auto &table = characterEntities();
        // The keys include the ";", so "&amp" without it isn't found, although a numeric reference
        // is read without one.
        const auto it = table.constFind(reference.toString());
        if (it == table.constEnd())
            return std::nullopt;
        return *it;
    }
    if (!isScalarValue(value))
        return std::nullopt;
    return char32_t(value);
}

} // namespace orvanta
