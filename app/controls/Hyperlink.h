#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QUrl>

#include <optional>

namespace orvanta {

// Text that links to a URL: one format over the whole text.
struct AttributedText {
    QString text;
    QTextCharFormat format;
};

// The text linking to url (its full form), in font and colour where given;
// underline false takes the underline off, true or none leaves the default.
AttributedText hyperlink(const QString &text, const QUrl &url, const std::optional<QFont> &font = std::nullopt,
    std::optional<bool> underline = std::nullopt, const std::optional<QColor> &color = std::nullopt);

} // namespace orvanta
