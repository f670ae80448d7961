// The paging record of a thread query: its deterministic id, its stored
// dictionary and the date a page moves it to.
#include "Mail/Records/APIQuery.h"
#include "Mail/Records/Thread.h"

#include "support/Fixtures.h"
#include "support/ListBoxes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QVariantList>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

namespace {

const QString name = QStringLiteral("Thread");

} // namespace

// Expected ids are FNV-1a digests of the texts named beside them, worked out
// independently.
TEST(APIQuery, IdsHashTheSortedParameterText)
{
    // The two maps are filled in opposite orders, yet both expect the digest of "a:1b:2". The
    // parameters are taken in key order, so the order in which a caller inserts them cannot split
    // one query into two records.
    QVariantMap ba;
    ba.insert("b", "2");
    ba.insert("a", "1");
    QVariantMap ab;
    ab.insert("a", "1");
    ab.insert("b", "2");

    // A string value is joined to its key by a colon, while a date follows its key directly, hence
    // "from2017-05-04T10:00:00.000Z". The digest is printed in upper-case hex without padding, so
    // 0DF517BF appears as the seven digits DF517BF. Padding it would change the id of a record
    // that is already stored.
    const struct {
        QVariantMap parameters;
        QString id;
    } cases[] = {
        { { { "box", "starred" } }, "query.Thread.DF517BF" }, // "box:starred", low half 0DF517BF
        { {}, "query.Thread.9F431FA8" }, // "noparams"
        { ba, "query.Thread.3B977519" }, // "a:1b:2"
        { ab, "query.Thread.3B977519" },
        { { { "from", utc(2017, 5, 4, 10, 0, 0) } }, "query.Thread.14A49E7F" }, // "from2017-05-04T10:00:00.000Z"
        { { { "box", "inbox-acc1" } }, "query.Thread.921D711B" },
        { { { "email", "ann@example.com" } }, "query.Thread.C69C41CF" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.id.toStdString());
        EXPECT_EQ(APIQuery::idFor(name, entry.parameters), entry.id);
    }
    // The name is only the prefix and is not hashed: with no parameters "Draft" ends in the same
    // 9F431FA8 as "Thread".
    EXPECT_EQ(APIQuery::idFor("Draft", {}), "query.Draft.9F431FA8");
}

// Any value but a string or a date is logged and leaves only its key: such
// queries share the id of the text without the value.
TEST(APIQuery, UnsupportedValuesAreLoggedAndLeaveTheirKey)
{
    // The last entry holds no type at all, so its type name can be a null pointer; the trace below
    // substitutes "null" for it.
    const QVariant unsupported[] = { 5, true, QVariantList { "x" }, QVariantMap { { "k", "v" } }, QVariant() };
    for (const QVariant &value : unsupported) {
        SCOPED_TRACE(value.typeName() ? value.typeName() : "null");
        // A new guard for each value starts the count at zero. The two idFor calls below each
        // carry one unsupported value, which gives the two matches; the string under "b" adds
        // none.
        ExpectLog guard("orvanta.system", "~~~~~UNSUPPORTED QUERY PARAMETER VALUE~~~~~");
        EXPECT_EQ(APIQuery::idFor(name, { { "a", value }, { "b", "2" } }), "query.Thread.EED406A6"); // "ab:2"
        EXPECT_EQ(APIQuery::idFor(name, { { "", value } }), "query.Thread.9F431FA8"); // nothing left: "noparams"
        EXPECT_EQ(guard.matched(), 2);
    }
}

// A record must come back equal from its own dictionary, both with a page date and without one.
TEST(APIQuery, DictionaryRoundTrip)
{
    // The 123 milliseconds must survive the trip, as a page date cut to whole seconds would no
    // longer equal the original.
    const APIQuery paged("query.Thread.DF517BF", { { "box", "starred" } }, utc(2017, 5, 4, 10, 0, 0, 123), true);
    const QJsonObject json = paged.json();
    EXPECT_EQ(json, jsonObject(R"({"id": "query.Thread.DF517BF", "parameters": {"box": "starred"}, "done": true,
                   "from": "2017-05-04T10:00:00.123Z"})"));
    EXPECT_EQ(APIQuery(json), paged);

    // Without a page date the "from" key is left out rather than written as null, while an empty
    // "parameters" and a false "done" are still written.
    const APIQuery unpaged("query.Thread.9F431FA8", {});
    EXPECT_EQ(unpaged.json(), jsonObject(R"({"id": "query.Thread.9F431FA8", "parameters": {}, "done": false})"));
    EXPECT_EQ(APIQuery(unpaged.json()), unpaged);

    // A date among the parameters is kept as its wire text.
    const APIQuery dated("query.Thread.14A49E7F", { { "from", utc(2017, 5, 4, 10, 0, 0) } });
    EXPECT_EQ(dated.json().value("parameters").toObject(), jsonObject(R"({"from": "2017-05-04T10:00:00.000Z"})"));

    // A stored date without milliseconds is accepted too.
    EXPECT_EQ(APIQuery(jsonObject(R"({"from": "2017-05-04T10:00:00Z"})")).from, utc(2017, 5, 4, 10, 0, 0));
}

// Each text has one key of the wrong kind or form, and that key falls back to its default without
// failing the whole read. A day without a time is no date here, an array of pairs is no parameter
// map, and neither "true" nor 1 counts as done.
TEST(APIQuery, MalformedDictionariesGiveTheEmptyRecord)
{
    const APIQuery empty;
    EXPECT_EQ(APIQuery(QJsonObject()), empty);
    for (const char *json : {
             R"({"id": 5})",
             R"({"parameters": [["box", "starred"]]})",
             R"({"parameters": "box:starred"})",
             R"({"from": "2017-05-04"})",
             R"({"from": 1493892000000})",
             R"({"done": "true"})",
             R"({"done": 1})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(APIQuery(jsonObject(json)), empty);
    }
}

// The first rule that applies decides which date of the thread becomes from;
// id, parameters and done are kept.
TEST(APIQuery, PatchTakesTheDateThatOrdersTheList)
{
    // All four dates differ, so the value found in from tells which field it was taken from, or
    // that the old page date was left in place.
    const QDateTime internal = utc(2024, 1, 1, 0, 0, 0);
    const QDateTime sort = utc(2024, 1, 2, 0, 0, 0);
    const QDateTime sent = utc(2024, 1, 3, 0, 0, 0);
    const QDateTime previous = utc(2023, 1, 1, 0, 0, 0);

    enum class Date { internal, sort, sent, none };
    // A forced internal date wins over any box. Otherwise sent and followUp take the last sent
    // date, starred the internal date and the other boxes listed the sort date. With no box the
    // thread's own box decides: inbox and later give the sort date, the rest the internal one. An
    // archived thread listed in the inbox box therefore gets January 2, but January 1 when no box
    // is given.
    const struct {
        Box threadBox;
        std::optional<MailBox> box;
        bool forceInternal;
        bool hasLastSent;
        Date expected;
    } cases[] = {
        { Box::inbox, MailBox(Kind::sent), true, true, Date::internal },
        { Box::inbox, std::nullopt, true, true, Date::internal },
        { Box::inbox, MailBox(Kind::starred), false, true, Date::internal },
        { Box::inbox, MailBox(Kind::followUp, "acc1"), false, true, Date::sent },
        { Box::inbox, MailBox(Kind::sent), false, true, Date::sent },
        { Box::inbox, MailBox(Kind::sent), false, false, Date::none },
        { Box::inbox, MailBox(Kind::followUp), false, false, Date::none },
        { Box::archive, MailBox(Kind::inbox, "acc1"), false, true, Date::sort },
        { Box::inbox, MailBox(Kind::trash), false, true, Date::sort },
        { Box::inbox, MailBox(Kind::archive), false, true, Date::sort },
        { Box::inbox, MailBox(Kind::spam), false, true, Date::sort },
        { Box::inbox, MailBox(Kind::readLater), false, true, Date::sort },
        { Box::inbox, listBox("L1"), false, true, Date::sort },
        { Box::inbox, std::nullopt, false, true, Date::sort },
        { Box::later, std::nullopt, false, true, Date::sort },
        { Box::archive, std::nullopt, false, true, Date::internal },
        { Box::trash, std::nullopt, false, true, Date::internal },
        { Box::spam, std::nullopt, false, true, Date::internal },
        { Box::list, std::nullopt, false, true, Date::internal },
    };
    // The query starts with a date and with done set, so a date that should be cleared and a flag
    // that should be kept both show in the result.
    const APIQuery query("query.Thread.X", { { "box", "b" } }, previous, true);
    for (const auto &entry : cases) {
        SCOPED_TRACE(::testing::Message() << "thread box " << rawValue(entry.threadBox).toStdString() << ", box "
                                          << (entry.box ? entry.box->compareCode().toStdString() : "none")
                                          << ", forced " << entry.forceInternal << ", last sent " << entry.hasLastSent);
        // A thread is built anew for each row, so a last sent date set for one row cannot leak
        // into the next.
        Thread thread(jsonObject(R"({"id": "t1", "account": "acc1"})"));
        thread.box = entry.threadBox;
        thread.internalDate = internal;
        thread.sortDate = sort;
        if (entry.hasLastSent)
            thread.lastSent = sent;

        const APIQuery patched = query.patch(thread, entry.box, entry.forceInternal);
        // Date::none becomes an empty optional: a sent or followUp list whose thread has no last
        // sent date must clear from, not keep the previous date.
        const std::optional<QDateTime> expected = entry.expected == Date::internal ? std::optional(internal)
            : entry.expected == Date::sort                                         ? std::optional(sort)
            : entry.expected == Date::sent                                         ? std::optional(sent)
                                                                                   : std::nullopt;
        EXPECT_EQ(patched.from, expected);
        EXPECT_EQ(patched.id, query.id);
        EXPECT_EQ(patched.parameters, query.parameters);
        EXPECT_TRUE(patched.done);
    }
}
