#include "Mail/Body/MimeType.h"

#include <array>
#include <utility>

namespace orvanta {

std::optional<MimeType> serializeMimeType(const QString &type)
{
    static constexpr std::array<std::pair<MimeType, const char *>, 7> prefixes { {
        { MimeType::plain, "text/plain" },
        { MimeType::html, "text/html" },
        { MimeType::multipart, "multipart/related" },
        { MimeType::multipartMixed, "multipart/mixed" },
        { MimeType::multipartAlternative, "multipart/alternative" },
        { MimeType::messageRfc822, "message/rfc822" },
        { MimeType::textCalendar, "text/calendar" },
    } };
    const QString normalised = type.toLower().trimmed();
    // A text type without its subtype is plain text.
    if (normalised == QLatin1String("text") || normalised.startsWith(QLatin1String("text;")))
        return MimeType::plain;
    for (const auto &[kind, prefix] : prefixes) {
        if (normalised.startsWith(QLatin1String(prefix)))
            return kind;
    }
    return std::nullopt;
}

} // namespace orvanta
