// Which realtime events an engine takes for its own: equality by description.
#include "Base/RealTime/RealTimeEvent.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

using Case = RealTimeEvent::Case;

// A team or id is joined to the name with a dash, and without one there is no trailing dash:
// "TeamUpdated-x" against "TeamUpdated". The number given to historyUpdated never shows, so T1
// with 42 reads just "HistoryUpdated-T1".
TEST(RealTimeEventTest, DescriptionCarriesTheTeamOrIdOfThreeCases)
{
    const std::vector<std::pair<RealTimeEvent, const char *>> table = {
        { RealTimeEvent::templateUpdated(std::nullopt), "TemplateUpdated" },
        { RealTimeEvent::templateUpdated(QStringLiteral("T9")), "TemplateUpdated-T9" },
        { RealTimeEvent::historyUpdated(QStringLiteral("T1"), 42), "HistoryUpdated-T1" },
        { RealTimeEvent::historyUpdated(std::nullopt, 42), "HistoryUpdated" },
        { RealTimeEvent::teamUpdated(QStringLiteral("x")), "TeamUpdated-x" },
        { RealTimeEvent::teamUpdated(std::nullopt), "TeamUpdated" },
        { RealTimeEvent(Case::draftUpdated), "DraftUpdated" },
        { RealTimeEvent(Case::activityUpdated), "ActivityUpdated" },
        { RealTimeEvent(Case::contactUpdated), "ContactUpdated" },
        { RealTimeEvent(Case::meUpdated), "MeUpdated" },
        { RealTimeEvent(Case::notification), "Notification" },
        { RealTimeEvent(Case::searchResult), "SearchResult" },
        { RealTimeEvent(Case::showInvitePrompt), "ShowInvitePrompt" },
        { RealTimeEvent(Case::telemetryRequested), "TelemetryRequested" },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row.
    for (const auto &[event, description] : table)
        EXPECT_EQ(event.description(), QString::fromLatin1(description));
}

// Two events are equal when their descriptions are, so data that the description leaves out cannot
// tell them apart.
TEST(RealTimeEventTest, EqualityFollowsTheDescription)
{
    struct Pair {
        RealTimeEvent a;
        RealTimeEvent b;
        bool equal;
    };
    // In the first row the numbers 1 and 2 differ, but both sides read "HistoryUpdated-T1" and
    // count as equal. The second row keeps the number and drops the team, which gives
    // "HistoryUpdated-T1" against "HistoryUpdated", so unequal.
    const std::vector<Pair> table = {
        { RealTimeEvent::historyUpdated(QStringLiteral("T1"), 1),
            RealTimeEvent::historyUpdated(QStringLiteral("T1"), 2), true },
        { RealTimeEvent::historyUpdated(QStringLiteral("T1"), 1), RealTimeEvent::historyUpdated(std::nullopt, 1),
            false },
        { RealTimeEvent::templateUpdated(std::nullopt), RealTimeEvent::templateUpdated(QStringLiteral("t1")), false },
        { RealTimeEvent::templateUpdated(QStringLiteral("t1")), RealTimeEvent::templateUpdated(QStringLiteral("t1")),
            true },
        { RealTimeEvent::templateUpdated(QStringLiteral("t1")), RealTimeEvent::templateUpdated(QStringLiteral("t2")),
            false },
        { RealTimeEvent(Case::draftUpdated), RealTimeEvent(Case::activityUpdated), false },
        { RealTimeEvent(Case::draftUpdated), RealTimeEvent(Case::draftUpdated), true },
    };
    // Comparing the result of == with the expected bool puts equal and unequal rows through one
    // check; the message adds both descriptions, since a bare true or false would not tell which
    // row failed.
    for (const Pair &pair : table) {
        EXPECT_EQ(pair.a == pair.b, pair.equal)
            << pair.a.description().toStdString() << " vs " << pair.b.description().toStdString();
    }
}

} // namespace
