// The application's IMAP session against a real Dovecot: flags, whole
// messages as values, downloads with progress and cancellation, STARTTLS and
// a self-signed server, hostile addresses. Every event arrives on the MailSync
// queue.
#include "mailkit/IMAPKitError.h"
#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Drafts/ReplyRecipients.h"
#include "Mail/Records/Message.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"

#include "support/HostileAddresses.h"
#include "support/Json.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"
#include "support/imap/DovecotServer.h"

#include "imapkit/Session.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <atomic>
#include <memory>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Sets just the id, which is the part number within the message; folder, UID and encoding go to
// fetchPart as arguments of their own.
Attachment dovecotAttachment(const QString &id)
{
    Attachment attachment;
    attachment.id = id;
    return attachment;
}

// The attachments text is pasted in as it stands, so it must be a complete JSON array. With
// (false, true) the summary reads {"id":"m1","read":false,"starred":true,"attachments":[]}.
ThreadMessage dovecotMessageMeta(bool read, bool starred, const char *attachments = "[]")
{
    return ThreadMessage(jsonObject(QByteArray(R"({"id":"m1","read":)") + (read ? "true" : "false") + R"(,"starred":)"
                             + (starred ? "true" : "false") + R"(,"attachments":)" + attachments + "}"),
        "a1", "t1", std::nullopt);
}

// Waits until MailSync has run what was handed to it before.
void drainQueue()
{
    // Shared with the job, so a job that runs after the wait has timed out still writes to a live
    // flag.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    Scheduler::serial(Queue::MailSync).schedule([ran] { *ran = true; });
    EXPECT_TRUE(waitFor([&] { return ran->load(); }));
}

// Subscribes, waits for the end, and notes whether every event came on the
// MailSync queue.
template<class T> struct Run {
    // The values are in order of arrival. A stream that ends well sets completed and leaves error
    // empty; one that does not end in time has neither. onMailSync starts true and one event on
    // another queue turns it false for good.
    std::vector<T> values;
    std::optional<Error> error;
    bool completed = false;
    bool onMailSync = true;
};

// Blocks the test's thread until the stream ends, so it must not be called on the MailSync queue
// itself. The callbacks share ownership of the result because an event may still come after a
// timed-out wait.
template<class T> Run<T> run(const Observable<T> &stream)
{
    auto run = std::make_shared<Run<T>>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Asked inside the callback, the one place where the current queue is the one that delivered
    // the event.
    const auto here = [run] {
        if (!Scheduler::serial(Queue::MailSync).isCurrent())
            run->onMailSync = false;
    };
    const Disposable subscription = stream.subscribe(
        [run, here](const T &value) {
            here();
            run->values.push_back(value);
        },
        [run, here, ended](const Error &error) {
            here();
            run->error = error;
            *ended = true;
        },
        [run, here, ended] {
            here();
            run->completed = true;
            *ended = true;
        });
    // A timeout does not stop the caller here, so tests check completed, error or the number of
    // values before they use a result.
    EXPECT_TRUE(waitFor([&] { return ended->load(); }));
    // The queue has handed everything over once it has run what it holds.
    drainQueue();
    return *run;
}

// One server serves the whole suite, while configuration and session are set up anew for each
// test. Folders that a test adds stay on the server, so each such test uses a folder name of its
// own.
class SessionDovecot : public testing::Test {
protected:
    // The flags set here are what FlagsFollowTheServer expects: UID 1 has none, 2 is read, 3 is
    // starred, 4 is both. A failure is kept as text, and SetUp fails each test with it before a
    // session is made.
    static void SetUpTestSuite()
    {
        server = std::make_unique<DovecotServer>();
        if (!server->start())
            startError = server->error().toStdString();
        else if (!server->addFlags("INBOX", 2, "\\Seen") || !server->addFlags("INBOX", 3, "\\Flagged")
            || !server->addFlags("INBOX", 4, "\\Seen \\Flagged"))
            startError = server->error().toStdString();
    }
    // Ends the server with the suite; otherwise the static pointer would hold it until the process
    // exits.
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(startError.empty()) << startError;
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        session = sessionFor(*server, imapkit::ConnectionType::TLS, true);
    }

    // type picks the server's port and ssl is what the account says, so the two must agree: TLS
    // goes with true, StartTLS with false. insecure is the account's permission for a certificate
    // that cannot be verified. The server's own CA is handed to the session.
    static std::shared_ptr<OSXIMAPSession> sessionFor(
        const DovecotServer &dovecot, imapkit::ConnectionType type, bool ssl, bool insecure = false)
    {
        auto session = OSXIMAPSession::create({ dovecot.caCertificatePem() });
        EXPECT_TRUE(session->configure(IMAP(QString::fromStdString(dovecot.username()),
            QString::fromStdString(dovecot.password()), ssl, "localhost", dovecot.port(type), std::nullopt, insecure)));
        return session;
    }

    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<OSXIMAPSession> session;
};

} // namespace

TEST_F(SessionDovecot, FlagsFollowTheServer)
{
    // For UIDs 1 to 4 the given flags differ from the server's in at least one place, so a fetch
    // that merely returned what it was given would fail. UID 2 is given as unread and must come
    // back read.
    const struct {
        quint32 uid;
        bool givenRead, givenStarred;
        bool read, starred;
    } cases[] = {
        { 1, true, true, false, false }, { 2, false, false, true, false }, { 3, false, false, false, true },
        { 4, false, false, true, true }, { 999, true, false, true, false }, // gone: the meta comes back as given
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid);
        const auto result = run(session->fetchFlags("INBOX", c.uid, dovecotMessageMeta(c.givenRead, c.givenStarred)));
        ASSERT_TRUE(result.completed);
        EXPECT_TRUE(result.onMailSync);
        ASSERT_EQ(result.values.size(), 1u);
        ASSERT_TRUE(result.values[0].has_value());
        const IMAPLocationRequest &location = *result.values[0];
        EXPECT_EQ(location.folder, "INBOX");
        EXPECT_EQ(location.uid, c.uid);
        EXPECT_EQ(location.message.read, c.read);
        EXPECT_EQ(location.message.starred, c.starred);
        // The rest of the given message is carried along; the flags alone follow the server.
        EXPECT_EQ(location.message.id, "m1");
    }
}

TEST_F(SessionDovecot, MessagesBecomeValues)
{
    RemoteLogCapture remote;
    const auto alternative = run(session->fetchMessage("INBOX", 2, dovecotMessageMeta(false, false)));
    ASSERT_TRUE(alternative.completed);
    EXPECT_TRUE(alternative.onMailSync);
    ASSERT_EQ(alternative.values.size(), 1u);
    ASSERT_TRUE(alternative.values[0]);
    const IMAPMessage &message = *alternative.values[0];
    EXPECT_EQ(message.rfcId, "<alternative@example.org>");
    EXPECT_EQ(message.from, "Bob Example <bob@example.org>");
    EXPECT_EQ(message.to, QStringList({ "Tester <tester@example.org>" }));
    EXPECT_EQ(message.cc, QStringList({ "Carol <carol@example.org>" }));
    EXPECT_EQ(message.subject, "Alternative bodies");
    // Of the two alternatives, the HTML one becomes the body and the plain one the preview.
    EXPECT_EQ(message.body, "<html><body><p>The <b>HTML</b> version, with an é in it.</p></body></html>");
    EXPECT_EQ(message.preview, "The plain version, with an é in it.");
    EXPECT_TRUE(message.attachments.isEmpty());

    // Files and inline images, each described once.
    const auto files = run(session->fetchMessage("INBOX", 3,
        dovecotMessageMeta(false, false,
            R"([{"id":"2","filename":"report.pdf","mime":"application/pdf","length":114,"encoding":"base64"}])")));
    // The summary passed in already names part 2, and the message on the server holds it as well.
    // The list must have it once, followed by part 3, which the summary did not name.
    ASSERT_EQ(files.values.size(), 1u);
    ASSERT_TRUE(files.values[0]);
    QStringList ids;
    for (const IMAPAttachment &attachment : files.values[0]->attachments)
        ids.append(attachment.uniqueId + "=" + attachment.filename.value_or("-"));
    EXPECT_EQ(ids, QStringList({ "2=report.pdf", "3=notes.txt" }));
    const auto inlineImage = run(session->fetchMessage("INBOX", 4, dovecotMessageMeta(false, false)));
    ASSERT_TRUE(inlineImage.values.size() == 1 && inlineImage.values[0]);
    ASSERT_EQ(inlineImage.values[0]->attachments.size(), 1);
    EXPECT_EQ(inlineImage.values[0]->attachments[0].contentId, "logo@example.org");

    // Two Reply-To, a Message-ID without brackets, an emoji of several code
    // points counted once in the preview.
    const auto replyTo = run(session->fetchMessage("INBOX", 12, dovecotMessageMeta(false, false)));
    ASSERT_TRUE(replyTo.values.size() == 1 && replyTo.values[0]);
    EXPECT_EQ(replyTo.values[0]->replyTo, "First Reply <first@example.org>");
    EXPECT_EQ(replyTo.values[0]->rfcId, "<bare-id@example.org>");
    // The preview is 100 characters long: the emoji counts as 1, the text with its spaces as 14,
    // the x's as 85. Counted in UTF-16 units it would be 107, so a cut at 100 units would drop
    // seven of the x's.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    EXPECT_EQ(replyTo.values[0]->preview, emoji + " Family news: " + QString(85, u'x'));

    // A UID the folder does not hold: absent, and nothing failed.
    const auto gone = run(session->fetchMessage("INBOX", 999, dovecotMessageMeta(false, false)));
    ASSERT_EQ(gone.values.size(), 1u);
    // The stream still delivers one value, a null pointer, so callers must test the pointer and
    // not just the number of values.
    EXPECT_FALSE(gone.values[0]);
    // Covers all the fetches above, the missing UID among them: an absent message is no error to
    // report.
    EXPECT_TRUE(remote.logs().empty());
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server->password())));
}

// The whole way in: each fixture fetched through the bridge and built into
// the core's message, then a kept attachment fetched by the location the
// message gave it.
TEST_F(SessionDovecot, EveryFixtureBecomesACoreMessage)
{
    // Declared outside the loop, as the download below needs it after the message that owned it is
    // gone.
    std::shared_ptr<Attachment> report;
    for (quint32 uid = 1; uid <= quint32(DovecotServer::inboxMessageCount); ++uid) {
        SCOPED_TRACE(uid);
        // Unread and starred whatever the server says. UID 2 is read there, yet the message must
        // come out unread: the core takes both flags from this summary.
        const ThreadMessage summary = dovecotMessageMeta(false, true);
        const auto result = run(session->fetchMessage("INBOX", uid, summary));
        ASSERT_TRUE(result.values.size() == 1 && result.values[0]);
        const IMAPMessage &fetched = *result.values[0];
        const Message message = Message::fromIMAPMessage(fetched, summary, "INBOX", uid);
        EXPECT_EQ(message.id, "m1");
        EXPECT_EQ(message.smtpId, fetched.rfcId);
        EXPECT_EQ(message.from, fetched.from);
        EXPECT_EQ(message.subject, fetched.subject);
        EXPECT_FALSE(message.read);
        EXPECT_TRUE(message.starred);
        ASSERT_TRUE(message.body);
        // The filter returns whether it had to change anything, so false on a second run means
        // that the stored body has already been through it.
        HtmlDocument again(*message.body);
        EXPECT_FALSE(HtmlSanitizer::sanitize(again)) << "left for the filter: " << message.body->toStdString();

        // A part counts if it has a filename or a content id. One with neither gets no attachment
        // in the core's message, so the two lists may differ in length.
        qsizetype shown = 0;
        for (const IMAPAttachment &part : fetched.attachments)
            shown += part.filename || part.contentId ? 1 : 0;
        ASSERT_EQ(message.attachments.size(), shown);
        for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
            EXPECT_EQ(attachment->folder, "INBOX");
            EXPECT_EQ(attachment->uid, qint64(uid));
            EXPECT_EQ(attachment->messageId, "m1");
            if (attachment->name == "report.pdf")
                report = attachment;
        }
    }
    ASSERT_TRUE(report);
    // Folder, UID, encoding and part id all come from the attachment itself, which shows that the
    // stored record is enough to fetch its bytes later.
    const auto download = run(session->fetchPart(*report->folder, quint32(*report->uid), *report->encoding, *report));
    ASSERT_TRUE(download.completed);
    ASSERT_FALSE(download.values.empty());
    const APIDownload &last = download.values.back();
    ASSERT_EQ(last.kind(), APIDownload::Kind::result);
    EXPECT_TRUE(last.data().startsWith("%PDF-1.4"));
}

TEST_F(SessionDovecot, EveryFixtureAndHostileMessageIsReadWhole)
{
    RemoteLogCapture remote;
    for (quint32 uid = 1; uid <= quint32(DovecotServer::inboxMessageCount); ++uid) {
        SCOPED_TRACE(uid);
        const auto result = run(session->fetchMessage("INBOX", uid, dovecotMessageMeta(false, false)));
        ASSERT_TRUE(result.completed);
        ASSERT_EQ(result.values.size(), 1u);
        ASSERT_TRUE(result.values[0]);
        // Holds for a message whose header gives the id without brackets too, such as UID 12.
        EXPECT_TRUE(result.values[0]->rfcId.startsWith(u'<'));
        EXPECT_FALSE(result.values[0]->from.isEmpty());
        EXPECT_FALSE(result.values[0]->body.isEmpty());
    }
    // Whatever a hostile message holds, the fetch ends with one value or an
    // absent one, never a failure.
    const quint32 hostile = quint32(DovecotServer::hostileMessages().size());
    // UIDs in a fresh folder count up from 1, so the number of messages is also the last UID.
    for (quint32 uid = 1; uid <= hostile; ++uid) {
        SCOPED_TRACE(uid);
        const auto result
            = run(session->fetchMessage(DovecotServer::hostileFolder, uid, dovecotMessageMeta(false, false)));
        EXPECT_TRUE(result.completed);
        ASSERT_EQ(result.values.size(), 1u);
        if (!result.values[0])
            continue;
        // What the core makes of it holds nothing the filter would take out.
        const Message message = Message::fromIMAPMessage(
            *result.values[0], dovecotMessageMeta(false, false), DovecotServer::hostileFolder, uid);
        // A hostile message may end up without a body, unlike the fixtures, where a body is
        // required.
        if (message.body) {
            HtmlDocument again(*message.body);
            EXPECT_FALSE(HtmlSanitizer::sanitize(again));
        }
    }
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server->password())));
}

// The same headers as the Gmail provider's test, read by the real parser and
// kept in the store: the same names and addresses, none cut short, no part
// of a header passed off as an address.
TEST_F(SessionDovecot, HostileAddressesAreStoredWholeAndNeverCut)
{
    const QList<HostileAddressCase> cases = hostileAddressCases();
    std::vector<QByteArray> messages;
    for (int i = 0; i < cases.size(); ++i)
        messages.push_back(hostileAddressMessage(cases[i], i));
    // The messages get their UIDs in the order given, so case i is read back as UID i + 1.
    ASSERT_TRUE(server->addFolder("Addresses", messages)) << server->error().toStdString();

    for (int i = 0; i < cases.size(); ++i) {
        const HostileAddressCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const quint32 uid = quint32(i + 1);
        ThreadMessage summary = dovecotMessageMeta(false, false);
        // Each case is stored under an id of its own. With the shared m1 they would all claim one
        // record in the cache, and a lookup could find another case's addresses.
        summary.id = QString("addresses-%1").arg(i);
        const auto result = run(session->fetchMessage("Addresses", uid, summary));
        ASSERT_TRUE(result.values.size() == 1 && result.values[0]);
        // Saved and read back, so the comparison covers the stored form of the addresses and not
        // just the parsed one.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(
            std::vector<Message> { Message::fromIMAPMessage(*result.values[0], summary, "Addresses", uid) }));
        const std::optional<Message> message = Cache::sharedInstance().fetchSingle<Message>(
            Query { .entity = Message::entityName(), .parameters = QueryParameters { { "id", summary.id } } });
        ASSERT_TRUE(message);
        EXPECT_EQ(message->from, c.expectedFrom);
        EXPECT_EQ(message->to, c.expectedTo);
        EXPECT_EQ(message->cc, c.expectedCc);
    }
}

// Three Cc lines in three letter cases: every one counts, and reply all
// answers everyone on them.
TEST_F(SessionDovecot, EveryCcLineCountsAndReplyAllAnswersThemAll)
{
    const QByteArray raw = "From: Bob <bob@example.org>\r\nTo: Ada <ada@example.org>\r\n"
                           "Cc: One <one@example.org>\r\nCC: Two <two@example.org>, three@example.org\r\n"
                           "cc: Four <four@example.org>\r\nSubject: Many Cc\r\nMessage-ID: <cc@example.org>\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHello.\r\n";
    ASSERT_TRUE(server->addFolder("ManyCc", { raw })) << server->error().toStdString();
    ThreadMessage summary = dovecotMessageMeta(false, false);
    summary.id = "many-cc";
    const auto result = run(session->fetchMessage("ManyCc", 1, summary));
    ASSERT_TRUE(result.values.size() == 1 && result.values[0]);
    const Message message = Message::fromIMAPMessage(*result.values[0], summary, "ManyCc", 1);
    // In the order of the header lines, and within a line in the order written: the second line
    // adds two, which makes four. An address without a name stays bare.
    const QStringList cc { "One <one@example.org>", "Two <two@example.org>", "three@example.org",
        "Four <four@example.org>" };
    EXPECT_EQ(message.cc, cc);
    // The sender comes first among the recipients, followed by the original To; the Cc list is
    // kept as it is.
    const ReplyRecipients all = replyRecipients(message, true);
    EXPECT_EQ(all.to, QStringList({ "Bob <bob@example.org>", "Ada <ada@example.org>" }));
    EXPECT_EQ(all.cc, cc);
}

TEST_F(SessionDovecot, DownloadsAreTheDecodedPartWithRisingProgress)
{
    // The encoding is in capitals here and in small letters below: its case must not matter.
    const auto pdf = run(session->fetchAttachment("INBOX", 3, dovecotMessageMeta(false, false),
        ThreadMessageAttachment(jsonObject(R"({"id":"2","filename":"report.pdf","encoding":"BASE64"})"))));
    ASSERT_TRUE(pdf.completed) << (pdf.error ? pdf.error->description().toStdString() : "");
    ASSERT_FALSE(pdf.values.empty());
    EXPECT_EQ(pdf.values.back().kind(), APIDownload::Kind::result);
    EXPECT_TRUE(pdf.values.back().data().startsWith("%PDF-1.4"));

    const QByteArray big = DovecotServer::bigAttachment();
    const auto download = run(session->fetchPart(DovecotServer::bigFolder, 1, "base64", dovecotAttachment("2")));
    ASSERT_TRUE(download.completed);
    EXPECT_TRUE(download.onMailSync);
    // At least two progress events and the result, so there is something to compare.
    ASSERT_GE(download.values.size(), 3u);
    double last = 0;
    // Stops before the last event, which is the result and has no part in the progress checks.
    // Writing i + 1 < size also keeps an empty list from wrapping round.
    for (std::size_t i = 0; i + 1 < download.values.size(); ++i) {
        const APIDownload &event = download.values[i];
        ASSERT_EQ(event.kind(), APIDownload::Kind::progress);
        EXPECT_GE(event.fraction(), last);
        EXPECT_LE(event.fraction(), 1.0);
        last = event.fraction();
    }
    // Progress has to reach the whole before the result is delivered.
    EXPECT_EQ(last, 1.0);
    ASSERT_EQ(download.values.back().kind(), APIDownload::Kind::result);
    EXPECT_EQ(download.values.back().data(), big);
    // The result carries its bytes in memory and points to no file.
    EXPECT_FALSE(download.values.back().url().has_value());
}

TEST_F(SessionDovecot, AThreadsDownloadsStartedTogetherEachGetTheirOwnProgressAndBytes)
{
    // Two connections: the first two take one each, and the others queue
    // and go out together.
    struct Download {
        // Events and the completed flag are held by shared pointers, so the callbacks and this
        // list see the same ones even when the vector moves its elements.
        quint32 uid;
        int part;
        std::shared_ptr<std::vector<APIDownload>> events = std::make_shared<std::vector<APIDownload>>();
        std::shared_ptr<std::atomic<bool>> completed = std::make_shared<std::atomic<bool>>(false);
    };
    std::vector<Download> downloads;
    for (quint32 uid = 1; uid <= quint32(DovecotServer::attachmentsMessageCount); ++uid)
        downloads.push_back({ uid, 2 });
    // A second part of the last message, so two downloads differ in the part alone and a mix-up
    // within one message would show too.
    downloads.push_back({ quint32(DovecotServer::attachmentsMessageCount), 3 });
    // Counts failures as well as completions, so a failed download ends the wait; its completed
    // flag then stays false and tells which one it was.
    std::atomic<int> ended = 0;
    std::vector<Disposable> subscriptions;
    for (const Download &download : downloads) {
        subscriptions.push_back(
            session
                ->fetchAttachment(DovecotServer::attachmentsFolder, download.uid, dovecotMessageMeta(false, false),
                    ThreadMessageAttachment(jsonObject(
                        QByteArray(R"({"id":")") + QByteArray::number(download.part) + R"(","encoding":"base64"})")))
                .subscribe(
                    // Events arrive on the one MailSync queue, one at a time.
                    [events = download.events](const APIDownload &event) { events->push_back(event); },
                    [&ended](const Error &) { ++ended; },
                    [&ended, completed = download.completed] {
                        *completed = true;
                        // Raised after completed is set, so a test that sees the full count also
                        // sees the flags.
                        ++ended;
                    }));
    }
    ASSERT_TRUE(waitFor([&] { return ended == int(downloads.size()); }));
    // Lets the last callbacks return before the lists are read on this thread.
    drainQueue();

    for (const Download &download : downloads) {
        SCOPED_TRACE(std::to_string(download.uid) + "/" + std::to_string(download.part));
        ASSERT_TRUE(download.completed->load());
        const std::vector<APIDownload> &events = *download.events;
        ASSERT_GE(events.size(), 3u);
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            ASSERT_EQ(events[i].kind(), APIDownload::Kind::progress);
            if (i > 0) {
                // Strictly rising within one download. A count taken from another download would
                // be likely to break the order.
                EXPECT_GT(events[i].totalCompleted(), events[i - 1].totalCompleted());
            }
        }
        // As sent: 76 characters and CRLF a line, but for the last CRLF.
        const QByteArray expected = DovecotServer::attachment(download.uid, download.part);
        // Base64 turns every 3 bytes, or a started group, into 4 characters. For 100 bytes that is
        // 136 characters on 2 lines, so 136 + 4 - 2 = 138 bytes are sent. Progress counts these
        // encoded bytes, not the decoded ones.
        const qsizetype encoded = (expected.size() + 2) / 3 * 4;
        EXPECT_EQ(events[events.size() - 2].fraction(), 1.0);
        EXPECT_EQ(events[events.size() - 2].totalCompleted(), double(encoded + 2 * ((encoded + 75) / 76) - 2));
        ASSERT_EQ(events.back().kind(), APIDownload::Kind::result);
        EXPECT_EQ(events.back().data(), expected);
    }
}

TEST_F(SessionDovecot, DisposingADownloadCancelsIt)
{
    std::atomic<int> progress = 0;
    std::atomic<bool> ended = false;
    Disposable subscription;
    subscription = session->fetchPart(DovecotServer::bigFolder, 1, "base64", dovecotAttachment("2"))
                       .subscribe(
                           [&](const APIDownload &event) {
                               // The result, an error and completion all set the same flag, so
                               // whichever way the download might end after dispose, it shows.
                               if (event.kind() == APIDownload::Kind::result)
                                   ended = true;
                               else
                                   ++progress;
                           },
                           [&](const Error &) { ended = true; }, [&] { ended = true; });
    // Disposing after the first progress catches the download while it runs, not while it is still
    // queued.
    ASSERT_TRUE(waitFor([&] { return progress > 0; }));
    subscription.dispose();
    // The session's next download runs: the cancelled one freed its connection.
    const auto next = run(session->fetchPart("INBOX", 3, "base64", dovecotAttachment("2")));
    EXPECT_TRUE(next.completed);
    // Read after another download has gone through and the queue has been drained, which gives a
    // late event of the disposed one time to arrive.
    EXPECT_FALSE(ended.load());
}

TEST_F(SessionDovecot, BadDownloadsFailAsTheyShould)
{
    // The names must match in full: 7bit is an encoding of mail, "7 bit" with a space is not.
    const QString unknown[] = { "x-uuencode", "base32", "7 bit" };
    for (const QString &encoding : unknown) {
        const auto result = run(session->fetchPart("INBOX", 3, encoding, dovecotAttachment("2")));
        ASSERT_TRUE(result.error.has_value()) << encoding.toStdString();
        ASSERT_TRUE(result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::clientError);
        // No progress is reported before the error either.
        EXPECT_TRUE(result.values.empty());
    }
    // A bad part id or UID 0 fails with the kit's error, unchanged.
    for (const auto &[uid, partID] : { std::pair<quint32, QString> { 3, "2]\r\nA LOGOUT" }, { 0, "2" } }) {
        // The first part id holds a closing bracket and a line break, which in a command would end
        // the section and begin a new line. UID 0 is not valid in IMAP, where UIDs start at 1.
        // Both must come back as an error on the stream.
        const auto result = run(session->fetchPart("INBOX", uid, "base64", dovecotAttachment(partID)));
        ASSERT_TRUE(result.error.has_value());
        ASSERT_TRUE(result.error->is<IMAPKitError>());
        EXPECT_EQ(result.error->as<IMAPKitError>()->error.code, imapkit::ErrorCode::CommandFailed);
    }
}

TEST_F(SessionDovecot, StartTLSWhenTheAccountSaysNoSsl)
{
    const auto startTLS = sessionFor(*server, imapkit::ConnectionType::StartTLS, false);
    // Checked on the kit's own configuration, since a fetch that succeeds does not tell how the
    // connection was made.
    ASSERT_EQ(startTLS->session()->configuration().connectionType, imapkit::ConnectionType::StartTLS);
    const auto result = run(startTLS->fetchFlags("INBOX", 2, dovecotMessageMeta(false, false)));
    ASSERT_EQ(result.values.size(), 1u);
    ASSERT_TRUE(result.values[0].has_value());
    // UID 2 was given as unread, so a read message means that the flags really came over this
    // connection.
    EXPECT_TRUE(result.values[0]->message.read);
}

TEST_F(SessionDovecot, ASelfSignedServerOnlyWhenTheAccountAllowsIt)
{
    // A server of its own, as the suite's has a certificate from the CA the sessions are given. No
    // flags are set on it, so its UID 1 is unread and not starred.
    DovecotServer selfSigned(DovecotServer::Certificate::SelfSigned);
    ASSERT_TRUE(selfSigned.start()) << selfSigned.error().toStdString();
    RemoteLogCapture remote;
    {
        const auto refused = run(sessionFor(selfSigned, imapkit::ConnectionType::TLS, true)
                                     ->fetchFlags("INBOX", 1, dovecotMessageMeta(true, true)));
        EXPECT_TRUE(refused.values.empty());
        ASSERT_TRUE(refused.error.has_value());
        ASSERT_TRUE(refused.error->is<IMAPKitError>());
        EXPECT_EQ(refused.error->as<IMAPKitError>()->error.code, imapkit::ErrorCode::CertificateNotTrusted);
        // The lookup goes by the logged text, so the spelling here has to stay the same as where
        // it is logged.
        const auto records
            = remote.logsWithMessage("Sesssion message failed when fetching flags for folder, uid, message");
        ASSERT_EQ(records.size(), 1u);
        const QJsonObject properties = records[0].value("properties").toObject();
        EXPECT_EQ(properties.value("type"), "imap");
        EXPECT_EQ(properties.value("host"), "localhost");
        EXPECT_EQ(properties.value("code"), int(imapkit::ErrorCode::CertificateNotTrusted));
        EXPECT_FALSE(properties.value("error").toString().isEmpty());
        EXPECT_EQ(records[0].value("level"), "error");
    }
    // Set up before the session is made, so that the warning is caught whether it comes with the
    // configuration or with the connection.
    ExpectLog insecure("orvanta.system", "are not checked");
    const auto allowed = run(sessionFor(selfSigned, imapkit::ConnectionType::TLS, true, true)
                                 ->fetchFlags("INBOX", 1, dovecotMessageMeta(true, true)));
    ASSERT_EQ(allowed.values.size(), 1u);
    ASSERT_TRUE(allowed.values[0].has_value());
    // Given as read, and unread on the server: the answer is the server's and not the given
    // message handed back.
    EXPECT_FALSE(allowed.values[0]->message.read);
    EXPECT_EQ(insecure.matched(), 1);
}
