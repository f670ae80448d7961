// Where the IMAP provider asks the session for a message and what it makes of
// the flags the server holds: usable locations in modified UTF-7, 32-bit UIDs,
// the attachment key, and the corrections of read and starred flags.
#include "Mail/Providers/IMAPLocations.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The account "box1" and the thread "t1" are fixed, since the tests look only at places and flags.
ThreadMessage locatedSummary(const char *json)
{
    return ThreadMessage(jsonObject(json), "box1", "t1", std::nullopt);
}

Thread locatedThread(const char *json)
{
    return Thread(jsonObject(json));
}

// Builds what a flag check hands back: the message summary with the server's flags in it. Folder
// and UID are the same in every reply, so a correction can find its message only by id.
IMAPLocationRequest reply(const QString &messageId, bool read, bool starred)
{
    ThreadMessage message = locatedSummary(R"({"id": "x"})");
    message.id = messageId;
    message.read = read;
    message.starred = starred;
    return IMAPLocationRequest { QStringLiteral("INBOX"), 1, message };
}

// Writes a thread as text that can be compared, "r" for read, "s" for starred and "-" for neither:
// "t1 a:r- c:rs" has a read, and c read and starred.
QString flags(const Thread &thread)
{
    QStringList texts;
    for (const ThreadMessage &message : thread.messages)
        texts << message.id + ":" + (message.read ? "r" : "-") + (message.starred ? "s" : "-");
    return thread.id + " " + texts.join(' ');
}

} // namespace

TEST(IMAPLocations, UsableLocationsInOrderWithServerFolderNames)
{
    // Of the five places two lack a folder or a UID and drop out. A UID of 0 and the largest
    // 32-bit UID both stay.
    const ThreadMessage message = locatedSummary(R"({"id": "m1", "imap": [
        {"folder": "Entwürfe", "uid": 12}, {"uid": 3}, {"folder": "INBOX"}, {"folder": "INBOX", "uid": 4294967295},
        {"folder": "Archive/2024 & co", "uid": 0}]})");
    QStringList places;
    for (const IMAPLocationRequest &request : imapLocationRequests(message)) {
        places << request.folder + "#" + QString::number(request.uid);
        EXPECT_EQ(request.message.id, "m1"); // the whole summary goes along
    }
    // In modified UTF-7 "&" opens an encoded run, so a plain "&" is written "&-". The order is
    // that of the stored list.
    EXPECT_EQ(places, QStringList({ "Entw&APw-rfe#12", "INBOX#4294967295", "Archive/2024 &- co#0" }));
    EXPECT_TRUE(
        imapLocationRequests(locatedSummary(R"({"id": "m2", "imap": [{"uid": 1}, {"folder": "x"}]})")).isEmpty());

    // A name the conversion cannot take goes as stored.
    const QString broken = QStringLiteral("Sent") + QChar(0xD800);
    EXPECT_EQ(imapServerFolder(broken), broken);
}

TEST(IMAPLocations, OnlyThirtyTwoBitUidsAreUids)
{
    // The cases sit on both sides of each bound. Cast without a check, -1 would become 4294967295
    // and 4294967296 would become 0, both of which look like real UIDs.
    const std::pair<std::optional<qint64>, std::optional<quint32>> cases[] = {
        { std::nullopt, std::nullopt },
        { -1, std::nullopt },
        { 0, 0u },
        { 4294967295LL, 4294967295u },
        { 4294967296LL, std::nullopt },
    };
    // A failure prints the stored value, or -99 where there was none.
    for (const auto &[stored, uid] : cases)
        EXPECT_EQ(imapUid(stored), uid) << (stored ? *stored : -99);
}

TEST(IMAPLocations, AnAttachmentIsTheListedOneWhenAllFourKeysAgree)
{
    const ThreadMessageAttachment listed(jsonObject(
        R"({"id": "2", "filename": "a.pdf", "length": 10, "mime": "application/pdf", "encoding": "base64"})"));
    // A matching record made anew for each check, so that exactly one key differs at a time.
    const auto record = [] {
        Attachment attachment;
        attachment.id = "2";
        attachment.name = "a.pdf";
        attachment.fileSize = 10;
        attachment.fileType = "application/pdf";
        attachment.encoding = "7bit"; // takes no part
        return attachment;
    };
    EXPECT_TRUE(isSameAttachment(listed, record()));
    Attachment other = record();
    other.id = "3";
    EXPECT_FALSE(isSameAttachment(listed, other));
    other = record();
    // Names are compared with their case, and so is the type further down: "A.pdf" is another file
    // than "a.pdf".
    other.name = "A.pdf";
    EXPECT_FALSE(isSameAttachment(listed, other));
    other = record();
    other.fileSize = 11;
    EXPECT_FALSE(isSameAttachment(listed, other));
    other = record();
    other.fileType = "application/PDF";
    EXPECT_FALSE(isSameAttachment(listed, other));
}

TEST(IMAPLocations, FlagCorrectionsCarryEveryDifferenceOnce)
{
    // The stored flags are a:--, b:r-, c:rs and d:r-. Each expected text below shows the whole
    // thread, so messages without a reply must keep these flags.
    const std::vector<Thread> threads {
        locatedThread(R"({"id": "t1", "messages": [
            {"id": "a", "read": false, "starred": false, "internal": "2024-01-01T00:00:00.000Z"},
            {"id": "b", "read": true, "starred": false, "internal": "2024-01-02T00:00:00.000Z"},
            {"id": "c", "read": true, "starred": true, "internal": "2024-01-03T00:00:00.000Z"}]})"),
        locatedThread(R"({"id": "t2", "messages": [{"id": "d", "read": true, "starred": false}]})"),
    };
    // Where b has two replies, the first says unread and starred and gives b:-s; the second, which
    // agrees with the stored flags, is ignored. Where the replies name d before c, the result
    // still lists t1 before t2, in the order of the threads.
    const struct {
        const char *name;
        QList<IMAPLocationRequest> replies;
        QStringList corrected;
    } cases[] = {
        { "seen on the server", { reply("a", true, false) }, { "t1 a:r- b:r- c:rs" } },
        { "two messages, one report", { reply("a", true, true), reply("b", false, false) }, { "t1 a:rs b:-- c:rs" } },
        { "the first place that answered decides", { reply("b", false, true), reply("b", true, false) },
            { "t1 a:-- b:-s c:rs" } },
        { "agreeing messages are not reported", { reply("b", true, false), reply("d", true, false) }, {} },
        { "each thread that differs", { reply("d", false, false), reply("c", true, false) },
            { "t1 a:-- b:r- c:r-", "t2 d:--" } },
        { "a message of no thread", { reply("zz", true, true) }, {} },
        { "no replies", {}, {} },
    };
    // Every case starts from the same threads, so a correction has to be made on a copy.
    for (const auto &c : cases) {
        QStringList corrected;
        for (const Thread &thread : imapFlagCorrections(threads, c.replies))
            corrected << flags(thread);
        // Comparing whole lists also catches a thread reported twice, as could happen when two of
        // its messages differ.
        EXPECT_EQ(corrected, c.corrected) << c.name;
    }
}
