/*
 * Maps template kinds to text and back, with nullopt for unknown text.
 */
#include "Templates/TemplateType.h"

namespace orvanta {

QString rawValue(TemplateType type)
{
    // Without a default label, compilers can warn when a new kind is unhandled.
    switch (type) {
    case TemplateType::Message:
        break;
    }
    return QStringLiteral("message");
}

std::optional<TemplateType> templateTypeFromRawValue(const QString &text)
{
    if (text == QLatin1String("message"))
        return TemplateType::Message;
    return std::nullopt;
}

} // namespace orvanta
