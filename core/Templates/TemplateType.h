#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The kind of a message template; the service knows one.
enum class TemplateType { Message };

// "message"; the exact text only.
QString rawValue(TemplateType type);
std::optional<TemplateType> templateTypeFromRawValue(const QString &text);

} // namespace orvanta
