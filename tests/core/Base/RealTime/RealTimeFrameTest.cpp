// Decoding the realtime service's binary notices into events.
#include "Base/RealTime/RealTimeFrame.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

using Case = RealTimeEvent::Case;

// The bytes run up to the terminating null, so "" becomes an empty message and the "\xff\xfe{}"
// row reaches the decoder byte for byte.
QByteArray frame(const char *json)
{
    return QByteArray(json);
}

// One row holds a message and all that is expected of its event. An empty team or id is a demand
// too: the accessor must then return no value, not merely an unchecked one.
struct Decoded {
    const char *message;
    Case kind;
    std::optional<QString> team; // team, or the id of teamUpdated
    std::optional<qint64> id;
    const char *description;
};

// Each row checks kind, team, history id and description together, so data that an event does not
// use must leave no trace: ContactUpdated with team "x" still expects no team.
TEST(RealTimeFrameTest, EveryNameDecodesToItsEvent)
{
    const QString T1 = QStringLiteral("T1");
    // The description is the name, plus "-" and the team when there is one: team "T1" with id "42"
    // gives "HistoryUpdated-T1", so the id never shows in it. Signs are accepted and both ends of
    // the qint64 range fit, while one above the maximum drops the id. The Notification and
    // SearchResult rows need an object under data, since without one they give no event.
    const Decoded table[] = {
        { R"({"name":"ActivityUpdated"})", Case::activityUpdated, {}, {}, "ActivityUpdated" },
        { R"({"name":"ContactUpdated","data":{"team":"x"}})", Case::contactUpdated, {}, {}, "ContactUpdated" },
        { R"({"name":"DraftUpdated","data":7})", Case::draftUpdated, {}, {}, "DraftUpdated" },
        { R"({"name":"MeUpdated"})", Case::meUpdated, {}, {}, "MeUpdated" },
        { R"({"name":"ShowInvitePrompt"})", Case::showInvitePrompt, {}, {}, "ShowInvitePrompt" },
        { R"({"name":"TelemetryRequested","extra":[1]})", Case::telemetryRequested, {}, {}, "TelemetryRequested" },
        { R"({"name":"HistoryUpdated","data":{"team":"T1","id":"42"}})", Case::historyUpdated, T1, 42,
            "HistoryUpdated-T1" },
        { R"({"name":"HistoryUpdated","data":{"id":"-7"}})", Case::historyUpdated, {}, -7, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":"+9223372036854775807"}})", Case::historyUpdated, {},
            Q_INT64_C(9223372036854775807), "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":"-9223372036854775808"}})", Case::historyUpdated, {},
            std::numeric_limits<qint64>::min(), "HistoryUpdated" },
        // Ids that are no decimal string are dropped; the event stays.
        { R"({"name":"HistoryUpdated","data":{"team":"T1","id":42}})", Case::historyUpdated, T1, {},
            "HistoryUpdated-T1" },
        { R"({"name":"HistoryUpdated","data":{"id":"4a2"}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":"9223372036854775808"}})", Case::historyUpdated, {}, {},
            "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":" 42"}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":"-"}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":""}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"id":"\u0664\u0662"}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":{"team":5}})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated"})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"HistoryUpdated","data":"T1"})", Case::historyUpdated, {}, {}, "HistoryUpdated" },
        { R"({"name":"TemplateUpdated"})", Case::templateUpdated, {}, {}, "TemplateUpdated" },
        { R"({"name":"TemplateUpdated","data":{"team":"T9"}})", Case::templateUpdated, QStringLiteral("T9"), {},
            "TemplateUpdated-T9" },
        { R"({"name":"TemplateUpdated","data":{"team":null}})", Case::templateUpdated, {}, {}, "TemplateUpdated" },
        { R"({"name":"TeamUpdated","data":{"id":"a b"}})", Case::teamUpdated, QStringLiteral("a b"), {},
            "TeamUpdated-a b" },
        { R"({"name":"TeamUpdated","data":{"id":12}})", Case::teamUpdated, {}, {}, "TeamUpdated" },
        { R"({"name":"TeamUpdated","data":[]})", Case::teamUpdated, {}, {}, "TeamUpdated" },
        { R"({"name":"Notification","data":{}})", Case::notification, {}, {}, "Notification" },
        { R"({"name":"SearchResult","data":{"tag":"t"}})", Case::searchResult, {}, {}, "SearchResult" },
    };
    for (const Decoded &row : table) {
        // Names the row in a failure, as all rows share the same assertion lines.
        SCOPED_TRACE(row.message);
        const std::optional<RealTimeEvent> event = RealTimeFrame::decode(frame(row.message));
        // The lines below dereference the event, so a row without one has to end the test here.
        // The rows after it are then not run.
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind(), row.kind);
        // Optionals are compared, so a missing team differs from a team that is an empty string.
        EXPECT_EQ(event->team(), row.team);
        EXPECT_EQ(event->historyId(), row.id);
        EXPECT_EQ(event->description(), QString::fromUtf8(row.description));
    }
}

TEST(RealTimeFrameTest, MessagesThatAreNoNoticeGiveNoEvent)
{
    // The rows go from the outside in: text that does not parse, a root that is no object, a name
    // that is missing or no string, a name that differs in case or by a trailing space, and last
    // the two names that need an object under data.
    const char *const messages[] = {
        "",
        "not json",
        R"({"name":"MeUpdated")",
        "[]",
        R"([{"name":"MeUpdated"}])",
        R"("MeUpdated")",
        "null",
        "42",
        "{}",
        R"({"data":{}})",
        R"({"name":null})",
        R"({"name":7})",
        R"({"name":["MeUpdated"]})",
        R"({"name":"meupdated"})",
        R"({"name":"MEUPDATED"})",
        R"({"name":"MeUpdated "})",
        R"({"name":"Unknown","data":{}})",
        R"({"name":"Notification"})",
        R"({"name":"Notification","data":"hello"})",
        R"({"name":"Notification","data":[{}]})",
        R"({"name":"SearchResult"})",
        R"({"name":"SearchResult","data":null})",
        "\xff\xfe{}",
    };
    for (const char *message : messages) {
        SCOPED_TRACE(message);
        // Nothing is dereferenced here, so a failing row lets the remaining ones run.
        EXPECT_FALSE(RealTimeFrame::decode(frame(message)).has_value());
    }
}

// A field of the wrong kind falls back to its default on its own; it neither drops the event nor
// gets converted.
TEST(RealTimeFrameTest, NotificationFieldsTakeOnlyValuesOfTheirKind)
{
    struct Row {
        // Only the value of "data"; the loop wraps it into a whole notice.
        const char *data;
        RealTimeNotification expected;
    };
    RealTimeNotification full;
    full.type = QStringLiteral("reminder");
    full.sound = true;
    full.title = QStringLiteral("Title");
    full.message = QStringLiteral("Body text");
    // A sent false must arrive as a set value, distinct from the empty optional that stands for a
    // missing field.
    full.first = false;
    full.thread = QStringLiteral("th-1");
    // Spelled out rather than default-constructed, so the defaults are checked too.
    RealTimeNotification defaults = full;
    defaults.type = QStringLiteral("mail");
    defaults.sound = false;
    defaults.title.clear();
    defaults.message.clear();
    defaults.first.reset();
    defaults.thread.reset();
    // The "body" key fills the message field, and a key named "message" has no effect. In the last
    // row every field has the wrong kind: "true" as a string does not switch sound on, and 0 does
    // not become a set false for first.
    const Row table[] = {
        { "{}", defaults },
        { R"({"type":"reminder","sound":true,"title":"Title","body":"Body text","first":false,"thread":"th-1",
              "message":"ignored"})",
            full },
        { R"({"type":1,"sound":"true","title":null,"body":[],"first":0,"thread":5})", defaults },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.data);
        // For "{}" this yields {"name":"Notification","data":{}}.
        const QByteArray message
            = QByteArray(R"({"name":"Notification","data":)") + QByteArray(row.data) + QByteArray("}");
        const std::optional<RealTimeEvent> event = RealTimeFrame::decode(message);
        ASSERT_TRUE(event.has_value());
        // The optional is dereferenced next, so an empty one must stop the test first.
        ASSERT_TRUE(event->notificationValue().has_value());
        EXPECT_EQ(*event->notificationValue(), row.expected);
    }
}

TEST(RealTimeFrameTest, SearchResultCarriesTheDataObjectUnchanged)
{
    // Nesting, a fraction and a null are included so that a payload flattened or filtered on the
    // way would show up.
    const QByteArray data = R"({"tag":"q-1","thread":{"id":"t","n":[1,2.5,null]},"flag":true})";
    const std::optional<RealTimeEvent> event
        = RealTimeFrame::decode(QByteArray(R"({"name":"SearchResult","data":)") + data + "}");
    ASSERT_TRUE(event.has_value());
    // The same bytes are parsed on their own and compared as objects, so the check is about
    // content and not about how the text was spelled.
    EXPECT_EQ(event->searchResultValue(), QJsonDocument::fromJson(data).object());

    // Listeners tell search results apart by their payload, never by equality.
    const std::optional<RealTimeEvent> other = RealTimeFrame::decode(R"({"name":"SearchResult","data":{}})");
    ASSERT_TRUE(other.has_value());
    // One payload has a tag and the other is empty, yet the events are equal. Code that skips
    // repeated events by equality would therefore lose the second result.
    EXPECT_TRUE(*event == *other);
}

} // namespace
