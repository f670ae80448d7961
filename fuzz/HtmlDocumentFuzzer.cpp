// Parses arbitrary markup, selects and serialises what it finds, and strips
// it to text. Crashes, sanitizer reports and hangs are the failures.
#include "FuzzText.h"

#include "SupportingFiles/CssSelector.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlTextHelpers.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QString html = fuzz::textFrom(data, size);

    const HtmlDocument document(html);
    (void)document.toHtml();
    static const QStringList selectors
        = { "a[href]", "img[src^='http']", "div.x > p + p", "#main ~ *", "td, th", "[style*=display]" };
    for (const QString &selector : selectors) {
        int visited = 0;
        for (const HtmlNode &node : document.select(selector)) {
            if (++visited > 16)
                break;
            (void)node.attributes();
            (void)node.text();
            (void)node.outerHtml();
            (void)node.parent().children();
        }
    }

    (void)stripHTML(html);
    (void)plainText(html);
    (void)stringByDecodingHTMLEntities(html);
    QString tagless = html;
    removeHTMLTags(tagless);

    // The selector translator on the first line of the input.
    (void)CssSelector::toXPath(html.section(QLatin1Char('\n'), 0, 0).left(256));
    return 0;
}
