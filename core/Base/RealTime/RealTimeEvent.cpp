/*
 * Builds the events that carry data and renders an event as the text that operator== compares.
 * Each factory starts from the bare case and fills in just the members that case uses, so the
 * remaining payload members stay absent or empty. description() reads nothing but m_case and
 * m_team, so whatever else a factory stores has no effect on equality.
 */
#include "Base/RealTime/RealTimeEvent.h"

namespace orvanta {

RealTimeEvent RealTimeEvent::templateUpdated(std::optional<QString> team)
{
    RealTimeEvent event(Case::templateUpdated);
    event.m_team = std::move(team);
    return event;
}

RealTimeEvent RealTimeEvent::historyUpdated(std::optional<QString> team, std::optional<qint64> id)
{
    RealTimeEvent event(Case::historyUpdated);
    event.m_team = std::move(team);
    // Two events of one team with ids 5 and 9 compare equal, so a listener that needs the id must
    // read historyId().
    event.m_historyId = id;
    return event;
}

RealTimeEvent RealTimeEvent::teamUpdated(std::optional<QString> id)
{
    RealTimeEvent event(Case::teamUpdated);
    event.m_team = std::move(id);
    return event;
}

RealTimeEvent RealTimeEvent::notification(RealTimeNotification notification)
{
    RealTimeEvent event(Case::notification);
    event.m_notification = std::move(notification);
    return event;
}

RealTimeEvent RealTimeEvent::searchResult(QJsonObject result)
{
    RealTimeEvent event(Case::searchResult);
    event.m_searchResult = std::move(result);
    return event;
}

QString RealTimeEvent::description() const
{
    QString name;
    switch (m_case) {
    case Case::templateUpdated:
        name = QStringLiteral("TemplateUpdated");
        break;
    case Case::historyUpdated:
        name = QStringLiteral("HistoryUpdated");
        break;
    case Case::notification:
        return QStringLiteral("Notification");
    case Case::searchResult:
        return QStringLiteral("SearchResult");
    case Case::teamUpdated:
        name = QStringLiteral("TeamUpdated");
        break;
    case Case::draftUpdated:
        return QStringLiteral("DraftUpdated");
    case Case::contactUpdated:
        return QStringLiteral("ContactUpdated");
    case Case::meUpdated:
        return QStringLiteral("MeUpdated");
    case Case::showInvitePrompt:
        return QStringLiteral("ShowInvitePrompt");
    case Case::activityUpdated:
        return QStringLiteral("ActivityUpdated");
    case Case::telemetryRequested:
        return QStringLiteral("TelemetryRequested");
    }
    // Team "a1" turns "TeamUpdated" into "TeamUpdated-a1". A present but empty team still adds the
    // "-", so it differs from an absent one.
    if (m_team)
        name += QLatin1Char('-') + *m_team;
    return name;
}

} // namespace orvanta
