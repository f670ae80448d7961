// Finds links in arbitrary text and checks what every caller relies on: links
// in order, inside the text, free of markup characters; plain text turned into
// HTML carries no markup but the paragraph, line breaks and anchors made for it.
#include "FuzzText.h"

#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/LinkDetector.h"

#include <cstring>

namespace {

bool startsWithAt(const QString &text, qsizetype at, const char *prefix)
{
    return QStringView(text).mid(at).startsWith(QLatin1String(prefix));
}

// Every "<" opens one of the tags plainTextToHtml() writes, and no ">" stands
// outside them.
bool onlyOwnMarkup(const QString &html)
{
    qsizetype position = 0;
    while (position < html.size()) {
        const QChar c = html.at(position);
        if (c == u'>')
            return false;
        if (c != u'<') {
            ++position;
            continue;
        }
        bool known = false;
        for (const char *tag : { "<p>", "</p>", "<br>", "</a>" }) {
            if (startsWithAt(html, position, tag)) {
                position += qsizetype(strlen(tag));
                known = true;
                break;
            }
        }
        if (known)
            continue;
        if (!startsWithAt(html, position, "<a href=\""))
            return false;
        const qsizetype close = html.indexOf(QLatin1Char('"'), position + 9);
        if (close < 0 || close + 1 >= html.size() || html.at(close + 1) != u'>')
            return false;
        const QStringView href = QStringView(html).mid(position + 9, close - position - 9);
        if (href.contains(u'<') || href.contains(u'>'))
            return false;
        position = close + 2;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QString text = fuzz::textFrom(data, size);

    qsizetype previousEnd = 0;
    for (const LinkDetector::Match &match : LinkDetector::matches(text)) {
        if (match.range.location < previousEnd || match.range.length <= 0 || match.range.end() > text.size())
            __builtin_trap();
        previousEnd = match.range.end();
        for (const QChar c : QStringView(text).mid(match.range.location, match.range.length)) {
            if (c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c.category() == QChar::Other_Control)
                __builtin_trap();
        }
    }

    if (!onlyOwnMarkup(plainTextToHtml(text)))
        __builtin_trap();
    (void)replaceUrlsWithAnchorTags(text);
    (void)isValidEmail(text);
    (void)parseEmailTokens(text);
    (void)htmlEncodedString(text);
    return 0;
}
