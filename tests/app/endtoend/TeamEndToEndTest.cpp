// The team: after the demo sign-in the team store holds the demo's team and
// its members; an invitation goes to the service and comes back through the
// team's stream.
#include "EndToEndFixture.h"

#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"
#include "Team/TeamStore.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EndToEndTest, TheDemosTeamIsLoadedWithItsMembersAndAnInvitationComesBackThroughTheTeamsStream)
{
    // Every announcement of the team store from the launch on.
    std::mutex mutex;
    QStringList announced;
    DisposeBag bag;
    bag.insert(TeamStore::sharedInstance().subscribe([&](const TeamStoreAction &action) {
        std::lock_guard lock(mutex);
        announced << (action.kind() == TeamStoreAction::Case::new_ ? QStringLiteral("new ")
                                                                   : QStringLiteral("updated "))
                + action.teamId();
    }));
    const auto announcements = [&] {
        std::lock_guard lock(mutex);
        return announced;
    };
    const QString team = QStringLiteral("team-porthaven");

    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 860), main));
    ASSERT_TRUE(syncsAtRest());
    const auto member = [&](const QString &id) { return TeamStore::sharedInstance().getTeamMember(team, id); };
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !announcements().isEmpty() && member(QStringLiteral("member-teo"));
    })) << announcements().join(", ").toStdString();
    ASSERT_TRUE(TeamStore::sharedInstance().currentTeam());
    EXPECT_EQ(TeamStore::sharedInstance().currentTeam()->name, QStringLiteral("Porthaven Studio"));
    EXPECT_EQ(member(QStringLiteral("demo-user"))->firstName, QStringLiteral("Dana"));
    EXPECT_EQ(member(QStringLiteral("member-iris"))->lastName, QStringLiteral("Marlow"));
    EXPECT_EQ(member(QStringLiteral("member-teo"))->email, QStringLiteral("teo.lindqvist@orvanta-demo.invalid"));
    // Once, whatever else the start did: forced, as the user's first refresh
    // finds no team loaded.
    run(3000ms);
    ASSERT_TRUE(syncsAtRest());
    EXPECT_EQ(announcements(), QStringList { QStringLiteral("updated ") + team });

    // With the team's checkpoint stored, an invitation through the store.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return KeyValueStore::sharedInstance()
            .get<APISyncHistory>(APISyncHistory::teamHistoryKey(team), false)
            .has_value();
    }));
    const QString invitee = QStringLiteral("ada.brook@orvanta-demo.invalid");
    Outcome<QStringList> invited;
    invited.subscribe(TeamStore::sharedInstance().invite({ invitee }, team));
    ASSERT_TRUE(invited.waitForEnd());
    ASSERT_EQ(invited.values(), std::vector<QStringList> { QStringList { invitee } });

    // The service has the invitee as a member at once.
    Outcome<std::optional<QJsonValue>> listed;
    listed.subscribe(API::create()->request(
        HTTPMethod::get, QStringLiteral("v1/teams/") + team + QStringLiteral("/members"), std::nullopt));
    ASSERT_TRUE(listed.waitForEnd());
    ASSERT_EQ(listed.values().size(), 1u);
    QString inviteeId;
    for (const QJsonValue &value : listed.values().front().value_or(QJsonValue()).toArray()) {
        if (value.toObject().value(QStringLiteral("email")).toString() == invitee)
            inviteeId = value.toObject().value(QStringLiteral("id")).toString();
    }
    ASSERT_FALSE(inviteeId.isEmpty());
    EXPECT_FALSE(member(inviteeId));

    // The team's stream brings the change back: a forced update caches the new member.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return member(inviteeId).has_value();
    })) << announcements().join(", ").toStdString();
    EXPECT_EQ(member(inviteeId)->email, invitee);
    // The invitation's announcement, then the forced update's.
    EXPECT_EQ(announcements(), QStringList(3, QStringLiteral("updated ") + team));
    ASSERT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
