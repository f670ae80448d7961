#include "controls/TextFormatterOption.h"

namespace orvanta {

namespace {

QJsonObject valueArgument(const QString &value)
{
    return QJsonObject { { QStringLiteral("value"), value } };
}

} // namespace

QString rawValue(JustificationSide side)
{
    switch (side) {
    case JustificationSide::Full:
        return QStringLiteral("Full");
    case JustificationSide::Left:
        return QStringLiteral("Left");
    case JustificationSide::Right:
        return QStringLiteral("Right");
    case JustificationSide::Center:
        return QStringLiteral("Center");
    }
    Q_UNREACHABLE();
}

std::optional<JustificationSide> justificationSideFromRawValue(const QString &raw)
{
    for (JustificationSide side :
        { JustificationSide::Full, JustificationSide::Left, JustificationSide::Right, JustificationSide::Center }) {
        if (raw == rawValue(side))
            return side;
    }
    return std::nullopt;
}

std::optional<QString> TextFormatterOption::address() const
{
    if (m_kind != Kind::hyperlink || !m_hasAddress)
        return std::nullopt;
    return m_text;
}

TextFormatterOption::Command TextFormatterOption::command() const
{
    switch (m_kind) {
    case Kind::font:
        // The engine's own name for the default font.
        return { QStringLiteral("fontName"),
            valueArgument(m_text == u"Default" ? QStringLiteral("-webkit-standard") : m_text) };
    case Kind::fontSize:
        return { QStringLiteral("fontSize"), valueArgument(QString::number(m_number)) };
    case Kind::justify:
        return { QStringLiteral("justify") + rawValue(m_side), {} };
    case Kind::hyperlink:
        if (const std::optional<QString> link = address())
            return { QStringLiteral("createLink"), valueArgument(*link) };
        return { QStringLiteral("unlink"), {} };
    case Kind::insertImage:
        return { QStringLiteral("insertImage"), valueArgument(m_text) };
    case Kind::bold:
        return { QStringLiteral("bold"), {} };
    case Kind::italics:
        return { QStringLiteral("italic"), {} };
    case Kind::underline:
        return { QStringLiteral("underline"), {} };
    case Kind::indent:
        return { QStringLiteral("indent"), {} };
    case Kind::outdent:
        return { QStringLiteral("outdent"), {} };
    case Kind::orderedList:
        return { QStringLiteral("insertOrderedList"), {} };
    case Kind::unorderedList:
        return { QStringLiteral("insertUnorderedList"), {} };
    }
    Q_UNREACHABLE();
}

} // namespace orvanta
