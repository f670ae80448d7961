// Reading history records from the service's JSON: every malformed field
// degrades to its start value and never takes the rest of the record along.
#include "support/Json.h"
#include "support/VirtualClock.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "History/History.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The tests below set the virtual clock to this moment before they parse, so a record without a
// readable date takes it as its update time and describeHistory can print it as now.
const QDateTime parseTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

// The record's fields in one line, so a table row names all it expects.
QString describeHistory(const History &history)
{
    // A thread without an id prints as an underscore, so one such thread can be told from an empty
    // list, which would otherwise join to the same empty text.
    QStringList threadIds;
    for (const Thread &thread : history.threads)
        threadIds << (thread.id.isEmpty() ? QStringLiteral("_") : thread.id);
    QStringList memberIds;
    for (const TeamMember &member : history.teamMembers)
        memberIds << member.email;
    QStringList contactMails;
    for (const Contact &contact : history.contacts)
        contactMails << contact.email + QLatin1Char('/') + rawValue(contact.type);
    QStringList groupIds;
    for (const ContactGroup &group : history.contactGroups)
        groupIds << group.id;
    QStringList noteIds;
    for (const ContactNote &note : history.contactNotes)
        noteIds << note.id;
    // The first call fills the nine lowest placeholders, the second the remaining four. Text put
    // in by the first is searched again by the second, so no value may hold a percent sign
    // followed by a digit.
    return QStringLiteral("id=%1 object=%2 clear=%3 account=%4 date=%5 new=%6 updated=%7 deleted=%8 "
                          "threads=%9 members=%10 contacts=%11 groups=%12 notes=%13")
        .arg(history.id, rawValue(history.object), rawValue(history.clear), history.clearAccount.value_or("-"),
            history.updatedDate == parseTime ? QStringLiteral("now") : history.updatedDate.toString(Qt::ISODate),
            history.new_.join(','), history.updated.join(','), history.deleted.join(','), threadIds.join(','))
        .arg(memberIds.join(','), contactMails.join(','), groupIds.join(','), noteIds.join(','));
}

// Rows copy this before calling replace, which edits in place and changes each match. The replaced
// piece must therefore occur just once: id= does, while d= would also hit updated= and deleted=.
const QString startValues = QStringLiteral("id= object=unknown clear=none account=- date=now new= updated= deleted= "
                                           "threads= members= contacts= groups= notes=");

struct Case {
    const char *name;
    const char *json;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failure would show the
// row as raw bytes.
void PrintTo(const Case &row, std::ostream *os)
{
    *os << row.name;
}

class HistoryRecordTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { VirtualClock::install(parseTime); }
};

TEST_P(HistoryRecordTest, ReadsWhatItCanAndKeepsStartValuesElsewhere)
{
    // Comparing the whole line also checks the fields a row does not mention, so a bad field that
    // disturbs its neighbours fails here.
    EXPECT_EQ(describeHistory(History(jsonObject(GetParam().json))), GetParam().expected) << GetParam().json;
}

// The key updated has two forms: an array fills the id list and leaves the date at now, a string
// is tried as a date and leaves the list empty. Lists are all or nothing: "d1" next to the number
// 2 yields no ids at all. A numeric id is not converted, and a contact without a type reads as
// generated.
INSTANTIATE_TEST_SUITE_P(Json, HistoryRecordTest,
    ::testing::Values(Case { "Empty", "{}", startValues },
        Case { "Complete",
            R"({"id":"905","object":"contact","updated":"2024-03-02T10:00:00.000Z","new":["n1"],"deleted":["d1","d2"],
                "threads":[{"id":"t1"}],"teamMembers":[{"email":"m@x.io"}],"contacts":[{"email":"c@x.io"}],
                "clear":"queries","clearAccount":"acc1","contactGroups":[{"id":"g1"}],"contactNotes":[{"id":"n9"}]})",
            "id=905 object=contact clear=queries account=acc1 date=2024-03-02T10:00:00Z new=n1 updated= deleted=d1,d2 "
            "threads=t1 members=m@x.io contacts=c@x.io/generated groups=g1 notes=n9" },
        Case { "NumberId", R"({"id":905})", startValues },
        Case { "UnknownObject", R"({"id":"1","object":"mailbox"})", QString(startValues).replace("id=", "id=1") },
        Case { "ObjectInOtherCase", R"({"object":"Thread"})", startValues },
        Case { "ObjectUnknownWord", R"({"object":"unknown"})", startValues },
        Case { "ObjectTemplate", R"({"object":"template"})", QString(startValues).replace("unknown", "template") },
        Case { "UpdatedAsIdList", R"({"updated":["u1","u2"]})",
            QString(startValues).replace("updated=", "updated=u1,u2") },
        Case { "UpdatedAsDate", R"({"updated":"2024-03-02T10:00:00Z"})",
            QString(startValues).replace("date=now", "date=2024-03-02T10:00:00Z") },
        Case { "UpdatedUnparsableDate", R"({"updated":"yesterday"})", startValues },
        Case { "IdListWithNumber", R"({"deleted":["d1",2],"new":"n1"})", startValues },
        Case { "ThreadsWithNumber", R"({"threads":[{"id":"t1"},3]})", startValues },
        Case { "ThreadsFromEmptyObjects", R"({"threads":[{},{}]})",
            QString(startValues).replace("threads=", "threads=_,_") },
        Case { "ContactsNotAnArray", R"({"contacts":{"email":"c@x.io"},"contactNotes":[null]})", startValues },
        Case { "UnknownClear", R"({"clear":"everything"})", startValues },
        Case { "ClearAll", R"({"clear":"all"})", QString(startValues).replace("clear=none", "clear=all") },
        Case { "NullClearAccount", R"({"clearAccount":null})", startValues },
        Case { "UnknownKeys", R"({"drafts":[{"id":"x"}],"templates":["y"]})", startValues }),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(HistoryRecord, JsonKeepsOnlyIdAndObject)
{
    VirtualClock::install(parseTime);
    // The clear, the deleted ids and the thread are set here so that their absence after the round
    // trip shows they were not written.
    const History history(
        jsonObject(R"({"id":"77","object":"thread","clear":"all","deleted":["a"],"threads":[{"id":"t"}]})"));
    EXPECT_EQ(history.json(), jsonObject(R"({"id":"77","object":"thread"})"));
    EXPECT_EQ(describeHistory(History(history.json())),
        QString(startValues).replace("id=", "id=77").replace("object=unknown", "object=thread"));
}

TEST(HistoryRecord, StoredRowReadsBackAsStartValues)
{
    VirtualClock::install(parseTime);
    const History history(jsonObject(R"({"id":"77","object":"thread","deleted":["a"]})"));
    ManagedObject row(EntityRegistry::instance().entity(History::entityName()));
    row.setValue(u"id", QStringLiteral("77"));
    // The row holds an id, yet the record built from it has none. The query below comes from the
    // record parsed from JSON, whose id is 77.
    EXPECT_EQ(describeHistory(History(row)), startValues);
    EXPECT_EQ(history.singleQuery().entity, QStringLiteral("History"));
    EXPECT_EQ(history.singleQuery().parameters, (QueryParameters { { QStringLiteral("id"), QStringLiteral("77") } }));
}

} // namespace
