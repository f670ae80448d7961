#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The kinds of a Gmail payload part the body walk tells apart.
enum class MimeType { plain, html, multipart, multipartMixed, multipartAlternative, messageRfc822, textCalendar };

// The kind whose type text the given one begins with, after lower-casing and
// trimming it ("text/html; charset=utf-8" is html; "text" alone is plain);
// none for other types.
std::optional<MimeType> serializeMimeType(const QString &type);

} // namespace orvanta
