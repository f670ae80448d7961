#pragma once

#include "Base/RealTime/RealTimeNotification.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// A notice of the realtime service, as its listeners compare it: two events
// are equal when their descriptions are. The description is the wire name,
// followed for templateUpdated and historyUpdated by "-" and the team, and for
// teamUpdated by "-" and the id, when present; a history id is never part of
// it. So an engine that follows templateUpdated of team t reacts to no other
// team's notice, nor to the personal one. A plain value: copies share nothing.
class RealTimeEvent {
public:
    enum class Case {
        templateUpdated,
        historyUpdated,
        notification,
        searchResult,
        teamUpdated,
        draftUpdated,
        contactUpdated,
        meUpdated,
        showInvitePrompt,
        activityUpdated,
        telemetryRequested,
    };

    // A case with no payload, or one whose payload is absent.
    explicit RealTimeEvent(Case kind)
        : m_case(kind)
    {
    }
    static RealTimeEvent templateUpdated(std::optional<QString> team);
    static RealTimeEvent historyUpdated(std::optional<QString> team, std::optional<qint64> id);
    static RealTimeEvent teamUpdated(std::optional<QString> id);
    static RealTimeEvent notification(RealTimeNotification notification);
    // The "data" object of the notice, unchanged.
    static RealTimeEvent searchResult(QJsonObject result);

    Case kind() const { return m_case; }
    // The team of templateUpdated and historyUpdated, the id of teamUpdated.
    const std::optional<QString> &team() const { return m_team; }
    const std::optional<qint64> &historyId() const { return m_historyId; }
    // The payload of notification; absent for an event built without one.
    const std::optional<RealTimeNotification> &notificationValue() const { return m_notification; }
    // The payload of searchResult; empty for the other cases.
    const QJsonObject &searchResultValue() const { return m_searchResult; }

    QString description() const;

    friend bool operator==(const RealTimeEvent &a, const RealTimeEvent &b)
    {
        return a.description() == b.description();
    }

private:
    Case m_case;
    std::optional<QString> m_team;
    std::optional<qint64> m_historyId;
    std::optional<RealTimeNotification> m_notification;
    QJsonObject m_searchResult;
};

} // namespace orvanta
