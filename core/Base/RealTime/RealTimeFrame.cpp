/*
 * Turns one received message into an event by parsing the JSON, reading the name and then choosing
 * the payload that name calls for. Names without parameters are looked up in a table first; the
 * others are compared one by one and read their own keys from "data". Nothing is kept between
 * calls, and a message that yields no event is reported just by the empty result.
 */
#include "Base/RealTime/RealTimeFrame.h"

#include "SupportingFiles/DataHelpers.h"
#include "SupportingFiles/JsonValues.h"

#include <QJsonObject>

namespace orvanta {

namespace {

using Case = RealTimeEvent::Case;

// The names without parameters, each with its event.
struct PlainName {
    QLatin1StringView name;
    Case kind;
};

// An entry here is all a name without parameters needs: decode() builds its event from the case
// alone and ignores any "data".
constexpr PlainName plainNames[] = {
    { QLatin1StringView("ActivityUpdated"), Case::activityUpdated },
    { QLatin1StringView("ContactUpdated"), Case::contactUpdated },
    { QLatin1StringView("DraftUpdated"), Case::draftUpdated },
    { QLatin1StringView("MeUpdated"), Case::meUpdated },
    { QLatin1StringView("ShowInvitePrompt"), Case::showInvitePrompt },
    { QLatin1StringView("TelemetryRequested"), Case::telemetryRequested },
};

} // namespace

std::optional<qint64> RealTimeFrame::parseDecimal(const QString &text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    // Catches both the empty text (0 == 0) and a lone sign (1 == 1), which the digit loop would
    // let through.
    if (start == text.size())
        return std::nullopt;
    // Checked by hand so that spaces and non-ASCII digits are refused whatever toLongLong()
    // accepts.
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // The digits are checked above, so this only rejects values out of range.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<RealTimeEvent> RealTimeFrame::decode(const QByteArray &message)
{
    const std::optional<QJsonValue> json = convertDataToJSON(message);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject notice = json->toObject();
    const std::optional<QString> name = jsonString(notice, u"name");
    if (!name)
        return std::nullopt;
    const std::optional<QJsonObject> data = jsonObject(notice, u"data");

    for (const PlainName &plain : plainNames) {
        if (*name == plain.name)
            return RealTimeEvent(plain.kind);
    }
    if (*name == QLatin1StringView("HistoryUpdated")) {
        if (!data)
            return RealTimeEvent::historyUpdated(std::nullopt, std::nullopt);
        const std::optional<QString> id = jsonString(*data, u"id");
        // An id that does not parse, such as "12x", drops the id but not the event: the team's
        // listeners are still told.
        return RealTimeEvent::historyUpdated(jsonString(*data, u"team"), id ? parseDecimal(*id) : std::nullopt);
    }
    if (*name == QLatin1StringView("Notification")) {
        if (!data)
            return std::nullopt;
        return RealTimeEvent::notification(RealTimeNotification(*data));
    }
    if (*name == QLatin1StringView("SearchResult")) {
        if (!data)
            return std::nullopt;
        return RealTimeEvent::searchResult(*data);
    }
    if (*name == QLatin1StringView("TemplateUpdated"))
        return RealTimeEvent::templateUpdated(data ? jsonString(*data, u"team") : std::nullopt);
    if (*name == QLatin1StringView("TeamUpdated"))
        return RealTimeEvent::teamUpdated(data ? jsonString(*data, u"id") : std::nullopt);
    return std::nullopt;
}

} // namespace orvanta
