/*
 * Packs a link target and optional styling into one character format.
 */
#include "controls/Hyperlink.h"

namespace orvanta {

AttributedText hyperlink(const QString &text, const QUrl &url, const std::optional<QFont> &font,
    std::optional<bool> underline, const std::optional<QColor> &color)
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    if (font)
        format.setFont(*font);
    if (color)
        format.setForeground(*color);
    // Must follow setFont, which sets the font's own underline too; an empty optional does not
    // equal false.
    if (underline == false)
        format.setFontUnderline(false);
    return AttributedText { text, format };
}

} // namespace orvanta
