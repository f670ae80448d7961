#include "controls/TextFormattingState.h"

namespace orvanta {

namespace {

// Longer texts are not font names or sizes; a link longer than this is
// still shown whole.
constexpr qsizetype fontValueLimit = 1000;

bool readFlag(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toBool(false);
}

QString readText(const QJsonObject &json, const char *key, qsizetype limit = -1)
{
    const QString text = json.value(QLatin1String(key)).toString();
    return limit >= 0 && text.size() > limit ? QString() : text;
}

} // namespace

TextFormattingState TextFormattingState::fromJson(const QJsonObject &json)
{
    TextFormattingState state;
    state.bold = readFlag(json, "bold");
    state.italic = readFlag(json, "italic");
    state.underline = readFlag(json, "underline");
    state.unorderedList = readFlag(json, "unorderedList");
    state.orderedList = readFlag(json, "orderedList");
    state.fontName = readText(json, "fontName", fontValueLimit);
    state.fontSize = readText(json, "fontSize", fontValueLimit);
    state.href = readText(json, "href");
    state.focused = readFlag(json, "focused");
    return state;
}

QString TextFormattingState::fontTitle() const
{
    auto trimmed = [](QChar c) { return c == u'\'' || c == u'"' || c == u'/'; };
    qsizetype start = 0;
    qsizetype end = fontName.size();
    while (start < end && trimmed(fontName.at(start)))
        ++start;
    while (end > start && trimmed(fontName.at(end - 1)))
        --end;
    const QString title = fontName.mid(start, end - start);
    return title == u"-webkit-standard" ? QStringLiteral("Default") : title;
}

} // namespace orvanta
