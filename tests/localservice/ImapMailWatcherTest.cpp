// The local service's watch of its Dovecot: a message appended to a folder of
// the demo's IMAP-style account becomes a thread the client reads from the
// service and learns of in realtime; hostile messages each get a thread that
// shows safely, and the watch goes on.
#include "LocalServiceFixture.h"

#include "localservice/ImapMailWatcher.h"
#include "localservice/PrivateDovecot.h"

#include "support/Wait.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

namespace orvanta::test {
namespace {

// Appends messages over IMAP, as a mail client or a delivery would.
class ImapAppender {
public:
    // Connects over TLS and logs in, so a constructed appender is ready for append(). The given
    // certificate replaces the socket's list of authorities and must be set before connecting,
    // because the handshake checks the server against it.
    ImapAppender(quint16 port, const QByteArray &caPem, const QString &username, const QString &password)
    {
        QSslConfiguration tls = m_socket.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(caPem));
        m_socket.setSslConfiguration(tls);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // The unconnected state ends the wait at once when the connection fails, rather than at
        // the timeout; the LOGIN below then fails in its turn.
        EXPECT_TRUE(waitFor([&] {
            return m_socket.canReadLine() || m_socket.state() == QAbstractSocket::UnconnectedState;
        })) << m_socket.errorString().toStdString();
        // Drops the server's greeting, so that the next reply read holds only what answers the
        // LOGIN.
        m_socket.readAll();
        EXPECT_TRUE(command("LOGIN " + username.toUtf8() + " \"" + password.toUtf8() + "\"").contains(" OK "));
    }

    // The UID the server gave the message; 0 when it refused it.
    std::uint32_t append(const QByteArray &message, const QByteArray &folder = "INBOX")
    {
        // APPEND takes two steps. The command announces the size, as in "a2 APPEND INBOX {5}", and
        // the message may follow only after the server has answered with a line starting with "+".
        const QByteArray tag = nextTag();
        m_socket.write(tag + " APPEND " + folder + " {" + QByteArray::number(message.size()) + "}\r\n");
        // Also stops at the tagged line, since a server that refuses the command sends that and no
        // "+"; waiting for "+" alone would run into the timeout.
        QByteArray reply
            = readUntil([&](const QByteArray &text) { return text.startsWith("+") || text.contains(tag + ' '); });
        if (!reply.startsWith("+"))
            return 0;
        // The line break ends the command and is not part of the message, whose length was
        // announced. A message without a final line break is therefore stored as it is.
        m_socket.write(message + "\r\n");
        reply = readUntil([&](const QByteArray &text) { return text.contains(tag + ' '); });
        // The server names the new message in its tagged reply: from "[APPENDUID 5 7]" this takes
        // 7, the UID, and passes over 5, the folder's UIDVALIDITY. A reply without it, such as a
        // NO, gives 0.
        static const QRegularExpression appendUid(QStringLiteral("APPENDUID \\d+ (\\d+)"));
        const QRegularExpressionMatch match = appendUid.match(QString::fromLatin1(reply));
        return match.hasMatch() ? match.captured(1).toUInt() : 0;
    }

private:
    // A new tag for each command keeps a late line of one from passing for the end of another. The
    // searches add a space to the tag, so "a1 " is not found in "a11 OK".
    QByteArray nextTag() { return "a" + QByteArray::number(++m_tags); }
    QByteArray command(const QByteArray &text)
    {
        const QByteArray tag = nextTag();
        m_socket.write(tag + ' ' + text + "\r\n");
        return readUntil([&](const QByteArray &reply) { return reply.contains(tag + ' '); });
    }
    // Gathers whatever arrives until done accepts it and it ends in a line break; without the
    // second condition a tagged line cut in two by the network would be returned half read. On a
    // timeout the failure is recorded and the text so far returned.
    QByteArray readUntil(const std::function<bool(const QByteArray &)> &done)
    {
        QByteArray reply;
        EXPECT_TRUE(waitFor([&] {
            reply += m_socket.readAll();
            return done(reply) && reply.endsWith("\r\n");
        }));
        return reply;
    }

    QSslSocket m_socket;
    int m_tags = 0;
};

// Runs a Dovecot of its own for each test, with the demo's mail placed in it, and watches it only
// when a test calls pass(). The appender plays the outside world; frames(), historySize() and
// demo() show what the service made of it.
class ImapMailWatcherTest : public LocalServiceTest {
protected:
    void SetUp() override
    {
        // Comes first because everything below needs the state that the base fixture prepares.
        LocalServiceTest::SetUp();
        // The service's time, after every seeded thread: a new one is the newest.
        state->clock = [] { return demoStart.addSecs(3600); };
        localservice::PrivateDovecot::Options options;
        options.username = QStringLiteral("demo");
        dovecot = std::make_unique<localservice::PrivateDovecot>(options);
        ASSERT_TRUE(dovecot->start()) << dovecot->error().toStdString();
        // The optional holds an error text, so none means success. The message after the assertion
        // is evaluated only on failure, when there is a text to read.
        const std::optional<QString> placed = localservice::DemoSeed::placeImapMail(*state, *dovecot);
        ASSERT_EQ(placed, std::nullopt) << placed->toStdString();
        const std::optional<QString> account
            = localservice::ImapMailWatcher::imapAccount(*state, QStringLiteral("demo-user"));
        ASSERT_TRUE(account);
        accountId = *account;
        // Needs the running server and accountId, so it cannot move above them.
        watcher = makeWatcher(dovecot->tlsPort());
        appender = std::make_unique<ImapAppender>(
            dovecot->tlsPort(), dovecot->caCertificatePem(), dovecot->username(), dovecot->password());
    }

    // Tests call it for a second watcher on the same state and account, with a port nobody serves
    // or with tighter limits. All watchers made here log into the same logLines.
    std::unique_ptr<localservice::ImapMailWatcher> makeWatcher(
        quint16 port, imapkit::ResponseLimits limits = imapkit::ResponseLimits())
    {
        imapkit::SessionConfiguration imap;
        imap.limits = limits;
        imap.hostname = "127.0.0.1";
        imap.port = port;
        imap.username = dovecot->username().toStdString();
        imap.password = dovecot->password().toStdString();
        // The server's certificate comes from its own authority, which the watcher has to be told
        // of to accept the connection.
        imap.additionalTrustedCertificates = dovecot->caCertificatePem().toStdString();
        auto made
            = std::make_unique<localservice::ImapMailWatcher>(state, QStringLiteral("demo-user"), accountId, imap);
        made->log = [this](const QString &line) { logLines.append(line); };
        return made;
    }

    // One pass of the watch, to its end.
    void pass(localservice::ImapMailWatcher &watch)
    {
        // Read before poll(), so that a pass which ends within the call itself is counted too. A
        // pass that fails to reach the server must also raise the count, or the wait would time
        // out.
        const int before = watch.passes();
        watch.poll();
        ASSERT_TRUE(waitFor([&] { return watch.passes() > before; }));
    }

    // The IMAP-style threads whose message is at this UID of INBOX.
    std::vector<QJsonObject> threadsAt(std::uint32_t uid) const
    {
        std::vector<QJsonObject> found;
        // Reads the service's records directly rather than through the client's interface, so a
        // thread is found whatever box it is listed in.
        for (const auto &[id, thread] : demo().threads) {
            if (thread.value("account").toString() != accountId)
                continue;
            for (const QJsonValue &message : thread.value("messages").toArray()) {
                // Only the first location of a message is looked at. A message without one gives
                // an undefined value here, whose folder matches nothing. The folder is compared as
                // well because a UID is unique only within its folder.
                const QJsonObject location = message.toObject().value("imap").toArray().at(0).toObject();
                if (location.value("folder") == "INBOX" && location.value("uid").toInteger() == uid)
                    found.push_back(thread);
            }
        }
        return found;
    }

    // Declared before the watcher and the appender so that it is destroyed after them, while their
    // connections still have a server.
    std::unique_ptr<localservice::PrivateDovecot> dovecot;
    QString accountId;
    std::unique_ptr<localservice::ImapMailWatcher> watcher;
    std::unique_ptr<ImapAppender> appender;
    QStringList logLines;
};

// A text part, then an attachment, so the table is the second part; the test expects "2" as its
// id. Other tests append the same bytes more than once, and each copy must be taken although the
// Message-ID repeats.
const QByteArray goodMessage = "From: Ada Lovelace <ada@example.invalid>\r\n"
                               "To: Dana Demo <demo@orvanta.invalid>\r\n"
                               "Cc: Grace <grace@example.invalid>\r\n"
                               "Subject: Notes on the engine\r\n"
                               "Date: Tue, 1 Dec 2026 09:00:00 +0000\r\n"
                               "Message-ID: <notes-1@example.invalid>\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
                               "\r\n"
                               "--b\r\n"
                               "Content-Type: text/plain; charset=utf-8\r\n"
                               "\r\n"
                               "The second table is ready for you.\r\n"
                               "--b\r\n"
                               "Content-Type: text/plain; name=\"table.txt\"\r\n"
                               "Content-Disposition: attachment; filename=\"table.txt\"\r\n"
                               "\r\n"
                               "1 2 3\r\n"
                               "--b--\r\n";

TEST_F(ImapMailWatcherTest, AnAppendedMessageIsAThreadTheClientReadsAndIsAnnounced)
{
    // The seeded mail is the service's already.
    const size_t threadsBefore = demo().threads.size();
    // Kept as a baseline: the checks below ask for one record more than this, not for a fixed
    // number that would change with the seed.
    const size_t historyBefore = historySize();
    pass(*watcher);
    EXPECT_EQ(watcher->added(), 0);
    EXPECT_EQ(demo().threads.size(), threadsBefore);
    EXPECT_EQ(historySize(), historyBefore);
    EXPECT_TRUE(frames().empty());

    const std::uint32_t uid = appender->append(goodMessage);
    // IMAP UIDs start at 1, so 0 can stand for a refused message.
    ASSERT_NE(uid, 0u);
    pass(*watcher);
    ASSERT_EQ(watcher->added(), 1) << logLines.join('\n').toStdString();

    // The newest thread of the account's inbox, as the client lists it.
    const Answer listed = call("GET", QStringLiteral("/service/v2/threads"), {},
        { { QStringLiteral("box"), QStringLiteral("inbox") }, { QStringLiteral("account"), accountId } });
    ASSERT_EQ(listed.status, 200);
    // Index 0 is the newest thread, which the new one is because SetUp() puts the service's clock
    // an hour past demoStart.
    const QJsonObject thread = listed.json.toArray().at(0).toObject();
    EXPECT_EQ(thread.value("subject"), "Notes on the engine");
    EXPECT_EQ(thread.value("box"), "inbox");
    EXPECT_EQ(thread.value("account"), accountId);
    const QJsonArray messages = thread.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject message = messages.at(0).toObject();
    EXPECT_EQ(message.value("from"), "Ada Lovelace <ada@example.invalid>");
    EXPECT_EQ(message.value("to").toArray(), QJsonArray { "Dana Demo <demo@orvanta.invalid>" });
    EXPECT_EQ(message.value("cc").toArray(), QJsonArray { "Grace <grace@example.invalid>" });
    EXPECT_EQ(message.value("rfcId"), "<notes-1@example.invalid>");
    // Taken from the text part alone; the attachment is plain text too, and its "1 2 3" must not
    // run into the snippet.
    EXPECT_EQ(message.value("snippet"), "The second table is ready for you.");
    EXPECT_FALSE(message.value("read").toBool());
    EXPECT_FALSE(message.value("sent").toBool());
    const QJsonObject location = message.value("imap").toArray().at(0).toObject();
    EXPECT_EQ(location.value("folder"), "INBOX");
    EXPECT_EQ(location.value("uid").toInteger(), uid);
    // A UID holds only together with the folder's UIDVALIDITY: when that changes, the same number
    // may mean another message.
    EXPECT_EQ(location.value("uidValidity").toInteger(), dovecot->uidValidity(QStringLiteral("INBOX")));
    const QJsonObject attachment = message.value("attachments").toArray().at(0).toObject();
    EXPECT_EQ(attachment.value("id"), "2");
    EXPECT_EQ(attachment.value("filename"), "table.txt");
    EXPECT_EQ(attachment.value("mime"), "text/plain");
    // The client reads it by id too.
    EXPECT_EQ(
        call("GET", QStringLiteral("/service/v2/threads/") + thread.value("id").toString()).json.toObject(), thread);

    // One history record with the new thread, announced, then the notification of it.
    const Answer history = call("GET", QStringLiteral("/service/v3/history"), {},
        { { QStringLiteral("to"), QString::number(state->firstHistoryId()) } });
    // One new message makes one history record, which carries both the thread's id and the whole
    // thread as the client listed it.
    ASSERT_EQ(historySize(), historyBefore + 1);
    const QJsonObject record = history.json.toArray().at(0).toObject();
    EXPECT_EQ(record.value("new").toArray(), QJsonArray { thread.value("id") });
    EXPECT_EQ(record.value("threads").toArray(), QJsonArray { thread });
    // The order is part of the check: the history update comes before the notification that names
    // the thread. It also has to stop the test on a mismatch, as both frames are read by index
    // below.
    ASSERT_EQ(frameNames(), (QStringList { QStringLiteral("HistoryUpdated"), QStringLiteral("Notification") }));
    EXPECT_EQ(frames().at(0).first, QStringLiteral("demo-user"));
    EXPECT_EQ(frames().at(0).second.value("data").toObject().value("id").toString(), record.value("id").toString());
    const QJsonObject notification = frames().at(1).second.value("data").toObject();
    EXPECT_EQ(notification.value("type"), "mail");
    // The title is the sender's display name without the address; the body is the subject, a line
    // break and the snippet.
    EXPECT_EQ(notification.value("title"), "Ada Lovelace");
    EXPECT_EQ(notification.value("body"), "Notes on the engine\nThe second table is ready for you.");
    EXPECT_EQ(notification.value("thread"), thread.value("id"));

    // Taken once.
    clearFrames();
    pass(*watcher);
    // added() is a running total over all passes, so a 1 that stays 1 means the second pass took
    // nothing.
    EXPECT_EQ(watcher->added(), 1);
    EXPECT_EQ(threadsAt(uid).size(), 1u);
    EXPECT_TRUE(frames().empty());
    // The log lines are printed when a check fails, so a password in them would end up in the
    // test's output.
    EXPECT_FALSE(logLines.join('\n').contains(dovecot->password()));
}

// What a row shows may hold no control character and no more than its limit.
void expectShowable(const QString &text, qsizetype limit, const char *what)
{
    EXPECT_LE(text.size(), limit) << what;
    // The category covers U+0000 to U+001F and U+007F to U+009F, so a line break or a tab fails as
    // well as an escape. The limit above counts UTF-16 units, as QString does.
    for (const QChar c : text)
        EXPECT_NE(c.category(), QChar::Other_Control) << what << " holds U+" << std::hex << unsigned(c.unicode());
}

TEST_F(ImapMailWatcherTest, HostileMessagesEachShowSafelyAndTheWatchGoesOn)
{
    // Each turn opens a multipart and at once starts its first part, whose header is the next
    // turn's: boundary n0 holds n1, and so on to n299, which holds the text. No boundary is ever
    // closed, so the message is also cut short at every level.
    QByteArray nested = "From: deep@example.invalid\r\nSubject: Nested\r\nMIME-Version: 1.0\r\n";
    for (int depth = 0; depth < 300; ++depth)
        nested += "Content-Type: multipart/mixed; boundary=\"n" + QByteArray::number(depth) + "\"\r\n\r\n--n"
            + QByteArray::number(depth) + "\r\n";
    nested += "Content-Type: text/plain\r\n\r\ndeep\r\n";

    struct Case {
        const char *name;
        QByteArray message;
        // An empty QString() is not none: the first case demands an empty subject, while nullopt
        // leaves the subject unchecked.
        std::optional<QString> subject; // none: only that it shows safely
        // Whether the message has an rfcId at all; its value is not compared. "Message-ID: <<>>"
        // counts as having one, malformed as it is.
        bool rfcId;
    };
    // The huge subject shows how text is cut: the result is exactly subjectLimit long, its last
    // character being the ellipsis U+2026. With a limit of 10 that would be nine x and the
    // ellipsis. In the rows with \x escapes, the character after an escape must not be a hex
    // digit, or it would be read as part of it.
    const std::vector<Case> cases {
        { "no header at all", "just a line of text\r\n", QString(), false },
        { "no Message-ID and no Date", "From: a@example.invalid\r\nSubject: Undated\r\n\r\nbody\r\n",
            QStringLiteral("Undated"), false },
        { "malformed headers",
            "From: <<<@@@>>> \"unclosed\r\nTo: ,,,;;; <\r\nSubject: =?utf-8?B?!!!not-base64?=\r\n"
            "Date: the day after tomorrow\r\nMessage-ID: <<>>\r\nContent-Type: multipart/mixed\r\n\r\nbody\r\n",
            std::nullopt, true },
        { "a header line without a colon", "this is not a header\r\nSubject: After\r\n\r\nbody\r\n", std::nullopt,
            false },
        { "a huge subject", "Subject: " + QByteArray(300000, 'x') + "\r\nFrom: big@example.invalid\r\n\r\nbody\r\n",
            QString(localservice::ImapMailWatcher::subjectLimit - 1, u'x') + QChar(0x2026), false },
        { "8-bit junk",
            "From: \x81\x82\xff <junk@example.invalid>\r\nSubject: caf\xe9 \xff\xfe\x80\r\n\r\n\x01\xff\xfe\r\n",
            std::nullopt, false },
        { "control characters", "Subject: one\x01two\x1b[31mthree\x7f\r\n\r\nbody\r\n", std::nullopt, false },
        { "a structure nested 300 deep", nested, QStringLiteral("Nested"), false },
        { "a header and no body", "Subject: Header only", QStringLiteral("Header only"), false },
    };
    // Runs parallel to cases: uids[i] is where the message of cases[i] was stored. All are
    // appended before the single pass, so one that stopped the watch would leave the count short.
    std::vector<std::uint32_t> uids;
    for (const Case &c : cases) {
        uids.push_back(appender->append(c.message));
        // A message the server refused would never reach the watcher, and its case would test
        // nothing.
        ASSERT_NE(uids.back(), 0u) << c.name;
    }
    pass(*watcher);
    ASSERT_EQ(watcher->added(), int(cases.size())) << logLines.join('\n').toStdString();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<QJsonObject> threads = threadsAt(uids[i]);
        // Exactly one: a message must neither be lost nor taken twice, and threads[0] is read
        // below.
        ASSERT_EQ(threads.size(), 1u);
        const QJsonObject message = threads[0].value("messages").toArray().at(0).toObject();
        const QString subject = message.value("subject").toString();
        if (c.subject) {
            EXPECT_EQ(subject, *c.subject);
        }
        // The subject is kept on the thread and on its message; both must hold the same shortened
        // and cleaned text.
        EXPECT_EQ(threads[0].value("subject").toString(), subject);
        expectShowable(subject, localservice::ImapMailWatcher::subjectLimit, "subject");
        expectShowable(message.value("from").toString(), localservice::ImapMailWatcher::addressLimit, "from");
        expectShowable(message.value("snippet").toString(), localservice::ImapMailWatcher::snippetLimit, "snippet");
        for (const QJsonValue &to : message.value("to").toArray())
            expectShowable(to.toString(), localservice::ImapMailWatcher::addressLimit, "to");
        EXPECT_EQ(message.contains("rfcId"), c.rfcId);
        // The client reads it as it reads any thread.
        EXPECT_EQ(call("GET", QStringLiteral("/service/v2/threads/") + threads[0].value("id").toString()).status, 200);
    }

    // A good message after them is taken as ever.
    const std::uint32_t good = appender->append(goodMessage);
    pass(*watcher);
    ASSERT_EQ(threadsAt(good).size(), 1u) << logLines.join('\n').toStdString();
    EXPECT_EQ(threadsAt(good)[0].value("subject"), "Notes on the engine");
}

TEST_F(ImapMailWatcherTest, AMessageTheKitCannotTakeShowsAsUnreadableAndTheOthersStillCome)
{
    // Past the literal limit of this watch: its header cannot be fetched at all.
    imapkit::ResponseLimits limits;
    // 16384 bytes: well above goodMessage, well below the subject of 65536 characters that
    // follows, so only the big message goes past it.
    limits.maximumLiteralSize = 16 * 1024;
    const std::unique_ptr<localservice::ImapMailWatcher> strict = makeWatcher(dovecot->tlsPort(), limits);
    // Good messages on both sides of the big one show that the failed fetch spoils neither what
    // came before it nor what comes after.
    const std::uint32_t before = appender->append(goodMessage);
    const std::uint32_t big
        = appender->append("Subject: " + QByteArray(64 * 1024, 'y') + "\r\nFrom: big@example.invalid\r\n\r\nbody\r\n");
    const std::uint32_t after = appender->append(goodMessage);
    pass(*strict);
    // The unreadable message counts as added, since it gets a thread like the others.
    ASSERT_EQ(strict->added(), 3) << logLines.join('\n').toStdString();
    EXPECT_EQ(threadsAt(before).at(0).value("subject"), "Notes on the engine");
    EXPECT_EQ(threadsAt(after).at(0).value("subject"), "Notes on the engine");
    // The thread stands in for what could not be fetched: a fixed subject and an empty sender, but
    // the true UID of the message in its location.
    const QJsonObject unreadable = threadsAt(big).at(0);
    EXPECT_EQ(unreadable.value("subject"), "(unreadable message)");
    const QJsonObject message = unreadable.value("messages").toArray().at(0).toObject();
    EXPECT_EQ(message.value("from"), "");
    EXPECT_EQ(message.value("imap").toArray().at(0).toObject().value("uid").toInteger(), big);
    // The log says which message, never what it holds.
    EXPECT_TRUE(logLines.join('\n').contains(QStringLiteral("UID %1 of INBOX cannot be read").arg(big)))
        << logLines.join('\n').toStdString();
    // Four letters are enough to catch even a shortened piece of the subject, which is nothing but
    // y.
    EXPECT_FALSE(logLines.join('\n').contains("yyyy"));

    // The next pass takes nothing again.
    pass(*strict);
    // A message that cannot be read is taken once as well; it is not tried again as new in each
    // pass.
    EXPECT_EQ(strict->added(), 3);
}

TEST_F(ImapMailWatcherTest, AnEmptyMessageInTheStoreGetsAThreadAndTheWatchGoesOn)
{
    // IMAP refuses an empty message; a delivery straight into the store does not.
    ASSERT_EQ(appender->append(QByteArray()), 0u);
    // Gives back what doveadm then saves into INBOX; an empty string means that the file could not
    // be written.
    const QString empty = dovecot->writeMessage(QStringLiteral("empty.eml"), QByteArray());
    ASSERT_FALSE(empty.isEmpty());
    ASSERT_TRUE(dovecot->doveadm({ "save", "-u", dovecot->username(), "-m", "INBOX" }, empty))
        << dovecot->error().toStdString();
    pass(*watcher);
    ASSERT_EQ(watcher->added(), 1) << logLines.join('\n').toStdString();
    // A save through doveadm yields no UID to this test, so threadsAt() cannot be used; the thread
    // is found as the first of the inbox instead.
    const QJsonObject thread = call("GET", QStringLiteral("/service/v2/threads"), {},
        { { QStringLiteral("box"), QStringLiteral("inbox") }, { QStringLiteral("account"), accountId } })
                                   .json.toArray()
                                   .at(0)
                                   .toObject();
    EXPECT_EQ(thread.value("subject"), "");
    EXPECT_EQ(thread.value("messages").toArray().at(0).toObject().value("from"), "");

    // The empty message must not hold up the ones that arrive after it, so a good one is taken in
    // a further pass.
    const std::uint32_t good = appender->append(goodMessage);
    pass(*watcher);
    EXPECT_EQ(threadsAt(good).size(), 1u);
}

TEST_F(ImapMailWatcherTest, AServerOutOfReachIsLoggedOnceAndNothingIsAdded)
{
    // A port nothing listens on: the one just freed.
    quint16 closed = 0;
    {
        // Listening without a port lets the system choose a free one. The server closes at the end
        // of this block, before the watcher is made, and leaves the number behind.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        closed = server.serverPort();
    }
    const std::unique_ptr<localservice::ImapMailWatcher> away = makeWatcher(closed);
    // Two passes on purpose: the same failure comes twice, and the single log line expected below
    // shows that the second was not logged again.
    pass(*away);
    pass(*away);
    EXPECT_EQ(away->added(), 0);
    // The watcher from SetUp() writes to the same list but is not polled in this test, so the line
    // comes from the one out of reach.
    ASSERT_EQ(logLines.size(), 1) << logLines.join('\n').toStdString();
    EXPECT_TRUE(logLines[0].contains("cannot select")) << logLines[0].toStdString();
    EXPECT_FALSE(logLines[0].contains(dovecot->password()));
    // The failure stays in the log; the client gets neither a history update nor a notification of
    // it.
    EXPECT_TRUE(frames().empty());
}

} // namespace
} // namespace orvanta::test
