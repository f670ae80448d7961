// The track of a sent message: read from the service's JSON, flattened newest
// first, compared, and kept in a real store file through the cache with every
// field of every action.
#include "Track/Track.h"

#include "Base/Store/Cache.h"

#include "support/FileContexts.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QDateTime readTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

QDateTime utc(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 11, 30), QTime(hour, minute, second, ms), Qt::UTC);
}

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// reader: "date type url filename" per action, "-" for an absent field.
QStringList describe(const Track &track)
{
    QStringList lines;
    for (const auto &[reader, list] : track.actions) {
        QStringList actions;
        for (const TrackAction &action : list)
            actions << QStringLiteral("%1 %2 %3 %4")
                           .arg(action.date.toString(Qt::ISODateWithMs), action.type ? rawValue(*action.type) : "-",
                               action.url.value_or("-"), action.filename.value_or("-"));
        lines << reader + QStringLiteral(": ") + actions.join(QStringLiteral(" | "));
    }
    return lines;
}

TrackAction actionAt(const QDateTime &date, std::optional<TrackType> type = std::nullopt)
{
    TrackAction action;
    action.date = date;
    action.type = type;
    return action;
}

class TrackTest : public testing::Test {
protected:
    VirtualClock &clock = VirtualClock::install(readTime);
};

class StoredTrackTest : public TrackTest {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::vector<Track> stored() const { return cache.fetchAll<Track>(Query { .entity = Track::entityName() }); }

    QTemporaryDir folder;
    Cache cache { std::make_shared<FileContexts>(folder.filePath(QStringLiteral("tracks.sqlite"))) };
};

} // namespace

TEST_F(TrackTest, AnActionTakesADateItCanReadAndATypeOfTheTwoExactNames)
{
    struct Case {
        const char *json;
        QDateTime date;
        std::optional<TrackType> type;
        std::optional<QString> url;
        std::optional<QString> filename;
    };
    const Case cases[] = {
        { R"({"date": "2026-11-30T10:15:30.250Z"})", utc(10, 15, 30, 250), std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T10:15:30Z"})", utc(10, 15, 30), std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T12:15:30.004+02:00"})", utc(10, 15, 30, 4), std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T05:45:30-04:30"})", utc(10, 15, 30), std::nullopt, {}, {} },
        // Dates it cannot read are the time of the read.
        { R"({})", readTime, std::nullopt, {}, {} },
        { R"({"date": 1796033730000})", readTime, std::nullopt, {}, {} },
        { R"({"date": "2026-11-30"})", readTime, std::nullopt, {}, {} },
        { R"({"date": "2026-13-45T99:99:99Z"})", readTime, std::nullopt, {}, {} },
        { R"({"date": "30 Nov 2026 10:15:30 +0000"})", readTime, std::nullopt, {}, {} },
        { R"({"date": null})", readTime, std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T10:15:30Z", "type": "link", "url": "https://a.invalid/x?y=1"})", utc(10, 15, 30),
            TrackType::Link, QStringLiteral("https://a.invalid/x?y=1"), {} },
        { R"({"date": "2026-11-30T10:15:30Z", "type": "attachment", "filename": "plan.pdf"})", utc(10, 15, 30),
            TrackType::Attachment, {}, QStringLiteral("plan.pdf") },
        // Other letter case, a number or another text: an open.
        { R"({"date": "2026-11-30T10:15:30Z", "type": "Link", "url": "https://a.invalid"})", utc(10, 15, 30),
            std::nullopt, QStringLiteral("https://a.invalid"), {} },
        { R"({"date": "2026-11-30T10:15:30Z", "type": 1})", utc(10, 15, 30), std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T10:15:30Z", "type": "read"})", utc(10, 15, 30), std::nullopt, {}, {} },
        { R"({"date": "2026-11-30T10:15:30Z", "url": 5, "filename": ["a"]})", utc(10, 15, 30), std::nullopt, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const TrackAction action(object(c.json));
        EXPECT_EQ(action.date, c.date);
        EXPECT_EQ(action.type, c.type);
        EXPECT_EQ(action.url, c.url);
        EXPECT_EQ(action.filename, c.filename);
    }
}

TEST_F(TrackTest, AnActionWritesWhatItReadsBack)
{
    struct Case {
        const char *json;
        const char *written;
    };
    const Case cases[] = {
        { R"({"date": "2026-11-30T12:15:30.004+02:00"})", R"({"date": "2026-11-30T10:15:30.004Z"})" },
        { R"({"date": "2026-11-30T10:15:30Z", "type": "link", "url": "https://a.invalid"})",
            R"({"date": "2026-11-30T10:15:30.000Z", "type": "link", "url": "https://a.invalid"})" },
        { R"({"date": "2026-11-30T10:15:30Z", "type": "attachment", "filename": "plan.pdf"})",
            R"({"date": "2026-11-30T10:15:30.000Z", "type": "attachment", "filename": "plan.pdf"})" },
        // A type it does not know is not written, the link is.
        { R"({"date": "2026-11-30T10:15:30Z", "type": "pixel", "url": "u"})",
            R"({"date": "2026-11-30T10:15:30.000Z", "url": "u"})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject written = TrackAction(object(c.json)).json();
        EXPECT_EQ(written, object(c.written));
        const TrackAction again(written);
        EXPECT_EQ(again.json(), written);
    }
}

TEST_F(TrackTest, ATrackKeepsTheReadersWhoseValueIsAListOfObjects)
{
    struct Case {
        const char *name;
        const char *json;
        QString threadId;
        QString messageId;
        QStringList readers;
    };
    const Case cases[] = {
        { "no actions", R"({"thread": "t1", "message": "m1"})", "t1", "m1", {} },
        { "actions a list", R"({"thread": "t1", "message": "m1", "actions": [{"date": "2026-11-30T10:00:00Z"}]})", "t1",
            "m1", {} },
        { "actions a text", R"({"thread": "t1", "message": "m1", "actions": "none"})", "t1", "m1", {} },
        { "actions a number", R"({"thread": "t1", "message": "m1", "actions": 3})", "t1", "m1", {} },
        { "ids of another kind", R"({"thread": 7, "message": null, "actions": {}})", "", "", {} },
        { "entries of every kind",
            R"({"thread": "t1", "message": "m1", "actions": {
                "object": {"date": "2026-11-30T10:00:00Z"},
                "text": "2026-11-30T10:00:00Z",
                "number": 4,
                "mixed": [{"date": "2026-11-30T10:00:00Z"}, "x"],
                "nested": [[{"date": "2026-11-30T10:00:00Z"}]],
                "empty": [],
                "ann@a.invalid": [{"date": "2026-11-30T10:00:00Z"}, {"date": "2026-11-30T11:00:00Z"}]}})",
            "t1", "m1",
            { "ann@a.invalid: 2026-11-30T10:00:00.000Z - - - | 2026-11-30T11:00:00.000Z - - -", "empty: " } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Track track(object(c.json));
        EXPECT_EQ(track.threadId, c.threadId);
        EXPECT_EQ(track.messageId, c.messageId);
        EXPECT_EQ(describe(track), c.readers);
    }
}

TEST_F(TrackTest, AllReadsListsEveryActionNewestFirstAndEqualDatesInReaderAndListOrder)
{
    struct Case {
        const char *name;
        std::map<QString, std::vector<TrackAction>> actions;
        QStringList expected; // reader, time and kind
    };
    const Case cases[] = {
        { "none", {}, {} },
        { "an empty list", { { "ann", {} } }, {} },
        { "two readers", { { "ann", { actionAt(utc(10, 0)) } }, { "bo", { actionAt(utc(11, 0)) } } },
            { "bo 11:00", "ann 10:00" } },
        { "one reader's three actions, kinds alike",
            { { "ann",
                { actionAt(utc(9, 0)), actionAt(utc(11, 30), TrackType::Link),
                    actionAt(utc(10, 0), TrackType::Attachment) } } },
            { "ann 11:30 link", "ann 10:00 attachment", "ann 09:00" } },
        { "equal dates",
            { { "bo", { actionAt(utc(10, 0)), actionAt(utc(10, 0), TrackType::Link) } },
                { "ann", { actionAt(utc(10, 0), TrackType::Attachment) } } },
            { "ann 10:00 attachment", "bo 10:00", "bo 10:00 link" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Track track;
        track.actions = c.actions;
        QStringList seen;
        for (const auto &[reader, action] : track.allReads()) {
            QString line = reader + u' ' + action.date.toString(QStringLiteral("HH:mm"));
            if (action.type)
                line += u' ' + rawValue(*action.type);
            seen << line;
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(TrackTest, TracksAreEqualByTheirIdsAndTheirNumberOfReaders)
{
    Track base;
    base.threadId = QStringLiteral("t1");
    base.messageId = QStringLiteral("m1");
    base.actions = { { "ann", { actionAt(utc(10, 0)) } }, { "bo", {} } };
    struct Case {
        const char *name;
        std::function<void(Track &)> change;
        bool equal;
    };
    const Case cases[] = {
        { "the same", [](Track &) {}, true },
        { "other actions of the same readers",
            [](Track &t) {
                t.actions["ann"] = { actionAt(utc(3, 0), TrackType::Link), actionAt(utc(4, 0)) };
            },
            true },
        { "other readers, as many",
            [](Track &t) {
                t.actions = { { "cy", {} }, { "di", {} } };
            },
            true },
        { "a reader more", [](Track &t) { t.actions["cy"] = {}; }, false },
        { "another message", [](Track &t) { t.messageId = QStringLiteral("m2"); }, false },
        { "another thread", [](Track &t) { t.threadId = QStringLiteral("t2"); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Track other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal);
        EXPECT_EQ(other == base, c.equal);
    }
}

TEST_F(TrackTest, APatchIsTheTrackGivenFieldForField)
{
    Track stored;
    stored.threadId = QStringLiteral("t1");
    stored.messageId = QStringLiteral("m1");
    Track given;
    given.threadId = QStringLiteral("t2");
    given.messageId = QStringLiteral("m2");
    given.actions = { { "ann", { actionAt(utc(10, 0), TrackType::Link) } } };
    given.actions["ann"].front().url = QStringLiteral("https://a.invalid");

    const Track patched = stored.patch(given, Commit());

    EXPECT_EQ(patched.json(), given.json());
    EXPECT_EQ(describe(patched), describe(given));
}

TEST_F(StoredTrackTest, AStoredTrackReadsBackWithEveryReaderActionAndField)
{
    Track track(object(R"({"thread": "t1", "message": "m1", "actions": {
        "Ann Lee <ann@a.invalid>": [
            {"date": "2026-11-30T10:04:00.123Z"},
            {"date": "2026-11-30T10:09:00.007+01:00", "type": "link", "url": "https://a.invalid/p?q=1#f"},
            {"date": "2026-11-30T09:47:00Z"}],
        "someone": [{"date": "2026-11-30T10:21:00.999Z"},
            {"date": "2026-11-30T10:23:00Z", "type": "attachment", "filename": "site plan.pdf"}],
        "quiet": []}})"));
    // Reader keys as received mail may make them.
    track.actions[QString()] = { actionAt(utc(1, 2, 3, 4)) };
    track.actions[QString(10000, u'k')] = { actionAt(utc(1, 2, 3, 5)) };
    track.actions[QStringLiteral("<b onclick=\"x()\">Eve</b> \u202Egnp.exe")] = { actionAt(utc(1, 2, 3, 6)) };
    track.actions[QStringLiteral("nul") + QChar(0) + QStringLiteral("after")] = { actionAt(utc(1, 2, 3, 7)) };

    ASSERT_TRUE(cache.save(track));
    const std::vector<Track> rows = stored();

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().threadId, "t1");
    EXPECT_EQ(rows.front().messageId, "m1");
    EXPECT_EQ(describe(rows.front()), describe(track));
    EXPECT_EQ(rows.front().json(), track.json());
    EXPECT_EQ(describe(rows.front()).filter(QStringLiteral("Ann Lee")),
        QStringList { "Ann Lee <ann@a.invalid>: 2026-11-30T10:04:00.123Z - - - | "
                      "2026-11-30T09:09:00.007Z link https://a.invalid/p?q=1#f - | "
                      "2026-11-30T09:47:00.000Z - - -" });
}

TEST_F(StoredTrackTest, OneRowIsKeptPerThreadAndMessage)
{
    const auto track = [](const char *thread, const char *message, const char *reader) {
        Track made;
        made.threadId = QString::fromUtf8(thread);
        made.messageId = QString::fromUtf8(message);
        made.actions[QString::fromUtf8(reader)] = { actionAt(utc(10, 0)) };
        return made;
    };
    EXPECT_TRUE(cache.save(track("t1", "m1", "ann")));
    EXPECT_FALSE(cache.save(track("t1", "m1", "bo"))) << "the second save of the pair replaces the first";
    EXPECT_TRUE(cache.save(track("t1", "m2", "cy")));
    EXPECT_TRUE(cache.save(track("t2", "m1", "di")));

    QStringList rows;
    for (const Track &row : stored())
        rows << row.threadId + u'/' + row.messageId + u' ' + row.actions.begin()->first;
    rows.sort();
    EXPECT_EQ(rows, (QStringList { "t1/m1 bo", "t1/m2 cy", "t2/m1 di" }));

    Track asked;
    asked.threadId = QStringLiteral("t1");
    asked.messageId = QStringLiteral("m2");
    const std::optional<Track> found = cache.fetchSingle<Track>(asked.singleQuery());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->actions.begin()->first, "cy");
}
