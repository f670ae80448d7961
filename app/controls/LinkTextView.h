#pragma once

#include <QColor>
#include <QFont>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanta {

// A text view that is one clickable link. A click opens the link in the
// desktop's browser or mail program, but only http, https and mailto links:
// any other scheme opens nothing.
class LinkTextView : public QTextBrowser {
public:
    explicit LinkTextView(QWidget *parent = nullptr);

    // Replaces the text by text linking to url, underlined, in font and colour
    // where given.
    void setText(const QString &text, const QUrl &url, const std::optional<QFont> &font = std::nullopt,
        const std::optional<QColor> &textColor = std::nullopt);

    // Whether a link of this URL may be handed to the desktop.
    static bool opens(const QUrl &url);
    // What hands a link to the desktop (openURLWithBackgroundOption by
    // default, which checks the scheme again).
    void setOpener(std::function<void(const QUrl &)> opener) { m_opener = std::move(opener); }

private:
    std::function<void(const QUrl &)> m_opener;
};

} // namespace orvanta
