#include "Base/Store/ContactType.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {

constexpr std::array<std::pair<ContactType, const char *>, 5> rawValues = { {
    { ContactType::team, "team" },
    { ContactType::personal, "personal" },
    { ContactType::enriched, "enriched" },
    { ContactType::computed, "computed" },
    { ContactType::generated, "generated" },
} };

} // namespace

QString rawValue(ContactType type)
{
    for (const auto &[value, text] : rawValues) {
        if (value == type)
            return QString::fromLatin1(text);
    }
    return {};
}

std::optional<ContactType> contactTypeFromRawValue(QStringView rawValue)
{
    for (const auto &[value, text] : rawValues) {
        if (rawValue == QLatin1StringView(text))
            return value;
    }
    return std::nullopt;
}

} // namespace orvanta
