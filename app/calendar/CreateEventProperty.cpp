/*
 * Builds the values of the event form's rows through three factories over one private constructor,
 * so a value holds either a text or a recipient list and never both. The two static lookups need
 * no value: one goes by kind, the other by row number.
 */
#include "calendar/CreateEventProperty.h"

#include <utility>

namespace orvanta {

CreateEventProperty::CreateEventProperty(Kind kind, std::optional<QString> text, QStringList recipients)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_recipients(std::move(recipients))
{
}

CreateEventProperty CreateEventProperty::location(std::optional<QString> text)
{
    return CreateEventProperty(Kind::location, std::move(text), {});
}

CreateEventProperty CreateEventProperty::recipients(QStringList recipients)
{
    return CreateEventProperty(Kind::recipients, std::nullopt, std::move(recipients));
}

CreateEventProperty CreateEventProperty::notes(std::optional<QString> text)
{
    return CreateEventProperty(Kind::notes, std::move(text), {});
}

QString CreateEventProperty::identifier(Kind kind)
{
    switch (kind) {
    case Kind::location:
        return QStringLiteral("location");
    case Kind::recipients:
        return QStringLiteral("recipients");
    case Kind::notes:
        return QStringLiteral("notes");
    }
    // Reached only by a value outside the enum, which gets a null string.
    return {};
}

double CreateEventProperty::defaultHeight(int row)
{
    switch (row) {
    case 0:
    case 2:
        return 37;
    case 1:
        return 38;
    default:
        return 30;
    }
}

} // namespace orvanta
