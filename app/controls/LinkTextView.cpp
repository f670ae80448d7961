#include "controls/LinkTextView.h"

#include "controls/Hyperlink.h"
#include "kit/OpenURL.h"

#include <QTextCursor>

namespace orvanta {

LinkTextView::LinkTextView(QWidget *parent)
    : QTextBrowser(parent)
    , m_opener([](const QUrl &url) { openURLWithBackgroundOption(url); })
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (opens(url) && m_opener)
            m_opener(url);
    });
}

void LinkTextView::setText(
    const QString &text, const QUrl &url, const std::optional<QFont> &font, const std::optional<QColor> &textColor)
{
    const AttributedText link = hyperlink(text, url, font, true, textColor);
    clear();
    QTextCursor cursor(document());
    cursor.insertText(link.text, link.format);
}

bool LinkTextView::opens(const QUrl &url)
{
    return opensURL(url);
}

} // namespace orvanta
