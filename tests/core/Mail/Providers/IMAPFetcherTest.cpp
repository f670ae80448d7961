// The IMAP account's reads through a scripted session: which of a message's
// recorded places is asked and read, the thread's unfetched messages, the
// attachment race and file, and the flag checks of client assist.
#include "Mail/Providers/IMAPFetcher.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"

#include "IMAP/IMAPMessage.h"
#include "support/Fixtures.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedIMAPSession.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// Every scripted failure in this file carries this error, so finding "server down" at the
// subscriber shows that the session's own error came through and was not replaced by another.
const Error fetcherServerDown(ErrorCategory::Retryable, "server down");

class IMAPFetcherTest : public ::testing::Test {
protected:
    // The clock starts at a fixed time and moves only by advance(), so a reply scripted with a
    // delay stays pending until the test moves on.
    void SetUp() override { clock = &VirtualClock::install(utc(2024, 3, 1, 12, 0, 0)); }

    // The lookup lambda captures the fixture and reads stored when it is called, so a thread
    // pushed before the fetch is found. The fetchers made here are mostly temporaries that live
    // until the end of their statement.
    IMAPFetcher fetcher(std::shared_ptr<IMAPSession> with) const
    {
        return IMAPFetcher("box1", std::move(with), [this](const QString &id) -> std::optional<Thread> {
            for (const Thread &thread : stored) {
                if (thread.id == id)
                    return thread;
            }
            // A thread that is not in stored is reported as nullopt, which the attachment test
            // uses for its thread "gone".
            return std::nullopt;
        });
    }

    // Subscribes and waits until the stream ends; time is moved on by
    // advance after the subscription.
    template<class T> BlockingResult<T> outcome(const Observable<T> &stream, Duration advance = Duration::zero())
    {
        // The result and its mutex are shared with the callbacks. If the wait below times out and
        // this function returns, a late callback still writes to live memory.
        auto result = std::make_shared<BlockingResult<T>>();
        auto mutex = std::make_shared<std::mutex>();
        const Disposable subscription = stream.subscribe(
            [result, mutex](const T &value) {
                std::lock_guard lock(*mutex);
                result->values.push_back(value);
            },
            [result, mutex](const Error &error) {
                std::lock_guard lock(*mutex);
                result->error = error;
            },
            [result, mutex] {
                std::lock_guard lock(*mutex);
                result->completed = true;
            });
        // The queue is emptied before the clock moves, so requests issued there are already
        // waiting. With time moved first, a reply due after 2 s would be counted from the later
        // time and might not arrive.
        EXPECT_TRUE(drain(Queue::MailSync));
        if (advance > Duration::zero())
            clock->advance(advance);
        // Polls under the lock, because the callbacks may run on another thread than the test.
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard lock(*mutex);
            return result->ended();
        }));
        // The copy is made before the lock is released, so a callback cannot change the lists
        // while they are copied.
        std::lock_guard lock(*mutex);
        return *result;
    }

    // Not owned, and null until SetUp has run.
    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    // One session serves all the fetchers of a test, so calls() adds up over several fetches.
    // Later checks must count or filter with that in mind.
    std::shared_ptr<ScriptedIMAPSession> session = std::make_shared<ScriptedIMAPSession>();
    // The threads the fetcher's lookup can find. Empty unless a test fills it.
    std::vector<Thread> stored;
};

// The imap text is spliced in as raw JSON, so it must be a complete array. Both flags are stored
// as false, so a true one in a result can only have come from the server's answer.
ThreadMessage fetcherSummary(const char *id, const char *imap)
{
    return ThreadMessage(
        jsonObject(QByteArray(R"({"id": ")") + id + R"(", "read": false, "starred": false, "imap": )" + imap + "}"),
        "box1", "t1", std::nullopt);
}

// Nothing here names a folder or a UID, so those found on the result's attachment must come from
// the place the message was read from. The subject tells which of several scripted messages was
// delivered.
std::shared_ptr<IMAPMessage> fetchedIMAPMessage(const QString &subject)
{
    auto message = std::make_shared<IMAPMessage>();
    message->subject = subject;
    message->body = "<p>" + subject + "</p>";
    IMAPAttachment file;
    file.uniqueId = "2";
    file.filename = "a.pdf";
    file.encoding = "base64";
    message->attachments = { file };
    return message;
}

} // namespace

TEST_F(IMAPFetcherTest, AMessageIsReadFromTheFirstConfirmedPlaceInListOrder)
{
    // The folder is stored under its readable name, while the session is scripted under the name
    // in modified UTF-7: "ü" is U+00FC, written "&APw-". Without that conversion the scripted
    // answers would not match.
    const char *const twoPlaces = R"([{"folder": "Entwürfe", "uid": 5}, {"folder": "INBOX", "uid": 9}])";
    session->answerMessage("Entw&APw-rfe", 5, fetchedIMAPMessage("from drafts"));
    session->answerMessage("INBOX", 9, fetchedIMAPMessage("from inbox"));

    // Only the second confirmed.
    session->answerFlags("Entw&APw-rfe", 5, std::nullopt);
    // The pair is read, then starred. No pair at all, as for the drafts above, means that the
    // message is not at that place.
    session->answerFlags("INBOX", 9, std::pair(true, true));
    const auto second = outcome(fetcher(session).fetch(fetcherSummary("m1", twoPlaces)));
    ASSERT_EQ(second.values.size(), 1u);
    ASSERT_TRUE(second.values[0]);
    EXPECT_EQ(second.values[0]->subject, "from inbox");
    EXPECT_TRUE(second.values[0]->read); // the summary as the server answered it
    EXPECT_TRUE(second.values[0]->starred);
    EXPECT_EQ(second.values[0]->attachments[0]->folder, "INBOX");
    EXPECT_EQ(second.values[0]->attachments[0]->uid, 9);

    // Both confirmed, the second answering first: the first in list order.
    session->answerFlags("Entw&APw-rfe", 5, std::pair(false, false), 2s);
    session->answerFlags("INBOX", 9, std::pair(false, false), 1s);
    // INBOX confirms after 1 s and the drafts after 2 s, and 5 s covers both. A fetcher that took
    // the quickest confirmation would deliver "from inbox" here.
    const auto first = outcome(fetcher(session).fetch(fetcherSummary("m1", twoPlaces)), 5s);
    ASSERT_TRUE(first.values.size() == 1 && first.values[0]);
    EXPECT_EQ(first.values[0]->subject, "from drafts");
    EXPECT_EQ(first.values[0]->attachments[0]->folder, "Entw&APw-rfe"); // the server's name
    // The list covers both fetches above, one read each. With two places confirmed, the second one
    // is still not read.
    EXPECT_EQ(session->calls().filter("fetchMessage"),
        QStringList({ "fetchMessage INBOX 9", "fetchMessage Entw&APw-rfe 5" }));
}

TEST_F(IMAPFetcherTest, NothingToReadIsNoneAndACheckOrReadFailureFails)
{
    // The capture is set up before the first fetch and stays for the whole loop, so the counts at
    // the end cover all four cases.
    RemoteLogCapture remote;
    session->answerFlags("INBOX", 1, std::nullopt);
    session->answerFlags("INBOX", 2, std::pair(true, false));
    session->failMessage("INBOX", 2, fetcherServerDown);
    session->failFlags("INBOX", 3, fetcherServerDown);

    const struct {
        const char *name;
        const char *imap;
        bool fails;
    } cases[] = {
        { "no usable place", R"([{"folder": "INBOX"}, {"uid": 4}])", false },
        { "no place confirmed", R"([{"folder": "INBOX", "uid": 1}])", false },
        // A read that failed says nothing of the message: none would have
        // its thread deleted.
        { "the read fails", R"([{"folder": "INBOX", "uid": 2}])", true },
        { "a check fails", R"([{"folder": "INBOX", "uid": 1}, {"folder": "INBOX", "uid": 3}])", true },
    };
    // In the last case UID 1 is answered as absent and UID 3 fails. The failure decides, because
    // the message may still be at the place that gave no answer.
    for (const auto &c : cases) {
        const auto result = outcome(fetcher(session).fetch(fetcherSummary("m1", c.imap)));
        if (c.fails) {
            ASSERT_TRUE(result.error) << c.name;
            EXPECT_EQ(result.error->description(), "server down");
        } else {
            EXPECT_TRUE(result.completed) << c.name;
            // None is one value that is empty, followed by completion. It is not a stream without
            // values.
            ASSERT_EQ(result.values.size(), 1u) << c.name;
            EXPECT_FALSE(result.values[0]) << c.name;
        }
    }
    // One record, for the message without a usable place; none of those
    // places was asked.
    const auto records = remote.logsWithMessage("Message did not have any valid requests to process");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("properties").toObject(), jsonObject(R"({"type": "imap"})"));
    EXPECT_EQ(records[0].value("account"), "box1");
    // A single record in total also shows that the failed read and the failed check left none of
    // their own.
    EXPECT_EQ(remote.logs().size(), 1u);
    // The place {"uid": 4} has no folder. If a missing folder were taken as INBOX, this call would
    // appear.
    EXPECT_FALSE(session->calls().contains("fetchFlags INBOX 4"));
}

TEST_F(IMAPFetcherTest, AThreadFetchesOnlyItsUnfetchedMessages)
{
    // Message a is unfetched and confirmed, b is already resolved, and c is unfetched but not
    // found on the server.
    session->answerFlags("INBOX", 1, std::pair(false, false));
    session->answerMessage("INBOX", 1, fetchedIMAPMessage("first"));
    session->answerFlags("INBOX", 3, std::nullopt);
    Thread thread(jsonObject(R"({"id": "t1", "account": "box1", "messages": [
        {"id": "a", "status": "meta", "internal": "2024-01-01T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 1}]},
        {"id": "b", "status": "resolved", "internal": "2024-01-02T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 2}]},
        {"id": "c", "status": "meta", "internal": "2024-01-03T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 3}]}]})"));
    const auto result = outcome(fetcher(session).fetchMessages(thread));
    ASSERT_EQ(result.values.size(), 1u);
    // The message c that was not found is left out of the list and does not make the whole thread
    // fail.
    ASSERT_EQ(result.values[0].size(), 1);
    EXPECT_EQ(result.values[0][0].id, "a");
    EXPECT_FALSE(session->calls().contains("fetchFlags INBOX 2"));

    for (ThreadMessage &message : thread.messages)
        message.status = ThreadStatus::resolved;
    // The session still holds the calls of the first fetch, so only the difference counts.
    const qsizetype callsBefore = session->calls().size();
    const auto nothing = outcome(fetcher(session).fetchMessages(thread));
    // With nothing left to fetch the stream still gives one value, an empty list, and the session
    // is not asked.
    ASSERT_EQ(nothing.values.size(), 1u);
    EXPECT_TRUE(nothing.values[0].isEmpty());
    EXPECT_EQ(session->calls().size(), callsBefore);
}

TEST_F(IMAPFetcherTest, WithoutASessionEveryMessageFailsAndIsLogged)
{
    RemoteLogCapture remote;
    // Neither message has a recorded place. With a session that would end in none; without one it
    // is an error, so the session is looked at before the places.
    const Thread thread(jsonObject(R"({"id": "t1", "messages": [
        {"id": "a", "status": "meta", "internal": "2024-01-01T00:00:00.000Z"},
        {"id": "b", "status": "meta", "internal": "2024-01-02T00:00:00.000Z"}]})"));
    const auto result = outcome(fetcher(nullptr).fetchMessages(thread));
    ASSERT_TRUE(result.error);
    ASSERT_TRUE(result.error->is<APIError>());
    EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::clientError);
    // One record for each message: the failure of the first does not keep the second from being
    // tried. The thread adds a single record of its own.
    EXPECT_EQ(remote.logsWithMessage("Failed to fetch session").size(), 2u);
    EXPECT_EQ(remote.logsWithMessage("Failed to fetch thread").size(), 1u);
}

TEST_F(IMAPFetcherTest, AttachmentsComeFromDiskOrTheFirstPlaceThatDelivers)
{
    // Both messages list the same attachment: id, file name, length and type agree. Only their
    // places differ, so the calls show which listing was used.
    stored.push_back(Thread(jsonObject(R"({"id": "t1", "messages": [
        {"id": "m1", "internal": "2024-01-01T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 1}, {"folder": "Old", "uid": 7}],
         "attachments": [{"id": "2", "filename": "a.pdf", "length": 10, "mime": "application/pdf", "encoding": "base64"}]},
        {"id": "m2", "internal": "2024-01-02T00:00:00.000Z", "imap": [{"folder": "Sent", "uid": 4}],
         "attachments": [{"id": "2", "filename": "a.pdf", "length": 10, "mime": "application/pdf", "encoding": "base64"}]}]})")));
    Attachment attachment;
    attachment.id = "2";
    attachment.name = "a.pdf";
    attachment.fileSize = 10;
    attachment.fileType = "application/pdf";
    attachment.threadId = "t1";
    attachment.messageId = "m1";

    // The later listing wins: its message's place is asked. A place failing
    // fast drops out of the race; the own place answers later.
    attachment.folder = "Archive";
    // The record's own folder and UID form a place besides the listed ones. Its encoding goes
    // along in the fetchPart call, while a listed place is asked with fetchAttachment.
    attachment.uid = 12;
    attachment.encoding = "base64";
    // Sent fails at once, while Archive delivers after 1 s. The error must not end the stream as
    // long as another place is still running.
    session->answerDownload("Sent", 4, "2", {}, fetcherServerDown);
    session->answerDownload(
        "Archive", 12, "2", { APIDownload::progress(0.5, 5), APIDownload::result("0123456789") }, std::nullopt, 1s);
    const auto raced = outcome(fetcher(session).fetch(attachment), 3s);
    // INBOX 1 and Old 7 are not asked, although the record names m1: the listing in m2 comes later
    // and replaces the one in m1.
    EXPECT_EQ(session->calls(), QStringList({ "fetchAttachment Sent 4 2", "fetchPart Archive 12 base64 2" }));
    EXPECT_TRUE(raced.completed);
    ASSERT_EQ(raced.values.size(), 2u);
    // The first value is the progress report, the second the content.
    EXPECT_EQ(raced.values[1], APIDownload::result("0123456789"));

    // A UID beyond 32 bits is no place, and nothing listed matches: nowhere
    // to ask. So with the thread not stored.
    Attachment unmatched = attachment;
    // A length of 11 against the listed 10 breaks the match, which takes away the listed places.
    // The UID is 2^32, one above the largest 32-bit value 4294967295, which takes away the own
    // place too.
    unmatched.fileSize = 11;
    unmatched.uid = 4294967296LL;
    Attachment unstored = attachment;
    // This copy keeps Archive 12, a usable place, and still fails: without its thread not even the
    // own place is asked.
    unstored.threadId = "gone";
    for (const Attachment &nowhere : { unmatched, unstored }) {
        const auto result = outcome(fetcher(session).fetch(nowhere));
        ASSERT_TRUE(result.error && result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::clientError);
    }

    // A file already written is read from disk, session or not.
    const QString path = attachment.expectedFilePath();
    // The folder of the expected path may not exist yet, and open() does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("on disk");
    // Closing flushes the buffered bytes, so the fetch below reads the whole text. The file is
    // written last because the fetches above would otherwise be answered from disk.
    file.close();
    const auto local = outcome(fetcher(nullptr).fetch(attachment));
    ASSERT_EQ(local.values.size(), 1u);
    EXPECT_EQ(local.values[0], APIDownload::result("on disk"));
}

TEST_F(IMAPFetcherTest, ClientAssistReportsEachDifferingThreadOnceUntilDropped)
{
    // In t1 only message a differs from the server, b agrees. The check of t2 fails, and the only
    // place of t3 has no folder.
    const std::vector<Thread> threads {
        Thread(jsonObject(R"({"id": "t1", "messages": [
            {"id": "a", "read": false, "internal": "2024-01-01T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 1}]},
            {"id": "b", "read": true, "internal": "2024-01-02T00:00:00.000Z", "imap": [{"folder": "INBOX", "uid": 2}]}]})")),
        Thread(jsonObject(R"({"id": "t2", "messages": [
            {"id": "c", "read": true, "imap": [{"folder": "INBOX", "uid": 3}]}]})")),
        Thread(jsonObject(R"({"id": "t3", "messages": [{"id": "d", "imap": [{"uid": 4}]}]})")),
    };
    session->answerFlags("INBOX", 1, std::pair(true, false));
    session->answerFlags("INBOX", 2, std::pair(true, false));
    session->failFlags("INBOX", 3, fetcherServerDown);

    // Reports may arrive on another thread than the test's, so the list is guarded.
    std::mutex mutex;
    QStringList reported;
    // Reads the flag of the thread it is handed. "t1:read" therefore shows the corrected copy,
    // since a is stored as unread.
    const auto report = [&](const Thread &thread) {
        std::lock_guard lock(mutex);
        reported << thread.id + ":" + (thread.messages[0].read ? "read" : "unread");
    };
    // Ties the running checks to the caller: disposing it cancels them.
    const CompositeDisposable holder;
    fetcher(session).clientAssist(threads, report, holder);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(reported, QStringList { "t1:read" }); // t2's check failed, t3 has no usable place
    EXPECT_EQ(session->calls(), QStringList({ "fetchFlags INBOX 1", "fetchFlags INBOX 2", "fetchFlags INBOX 3" }));

    // Replies after the holder was disposed become nothing.
    session->answerFlags("INBOX", 1, std::pair(true, false), 1s);
    const CompositeDisposable later;
    fetcher(session).clientAssist({ threads[0] }, report, later);
    // Disposed while the reply is still 1 s away. The clock then moves 2 s, past the time it was
    // due, so a report that was not dropped would show up.
    later.dispose();
    clock->advance(2s);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(reported, QStringList { "t1:read" });
    EXPECT_TRUE(session->cancellations().contains("cancel fetchFlags INBOX 1"));

    // Without a session nothing is asked.
    fetcher(nullptr).clientAssist(threads, report, holder);
    // Three calls come from the first round and two from the second, one for each message of t1.
    // The round without a session adds none.
    EXPECT_EQ(session->calls().size(), 5);
}
