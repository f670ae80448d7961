#pragma once

#include <QString>
#include <QUrl>

namespace orvanta {

// What TeamStore announces, on the thread that publishes it:
//
// | case                     | payload   | when                                                  |
// |--------------------------|-----------|-------------------------------------------------------|
// | new_                     | team id   | the user's team was loaded for the first time here    |
// | updated                  | team id   | the team was loaded again, or invitations went out    |
// | salesforceAuthentication | address   | a Salesforce connection waits for the user's sign-in  |
//
// The store publishes new_ and updated (TeamStore.h says when);
// salesforceAuthentication is emitted by the screens.
class TeamStoreAction {
public:
    enum class Case { new_, updated, salesforceAuthentication };

    static TeamStoreAction new_(QString teamId) { return { Case::new_, std::move(teamId), {} }; }
    static TeamStoreAction updated(QString teamId) { return { Case::updated, std::move(teamId), {} }; }
    static TeamStoreAction salesforceAuthentication(QUrl url) { return { Case::salesforceAuthentication, {}, url }; }

    Case kind() const { return m_case; }
    // Empty for salesforceAuthentication.
    const QString &teamId() const { return m_teamId; }
    // Empty for the other cases.
    const QUrl &url() const { return m_url; }

private:
    TeamStoreAction(Case kind, QString teamId, QUrl url)
        : m_case(kind)
        , m_teamId(std::move(teamId))
        , m_url(std::move(url))
    {
    }

    Case m_case;
    QString m_teamId;
    QUrl m_url;
};

} // namespace orvanta
