/*
 * Runs an IMAP account provider over a table of stored threads and reads back what became of them.
 * The mailbox script and the table have to agree on folders, UIDs and subjects, since the expected
 * texts are made of those. A run signs in, fills the process-wide cache and starts the provider
 * when constructed; pass() then does the work, and stored() and the repair queries read the cache
 * and the service double afterwards. Destroying the run stops the provider and signs out again.
 */
#include "support/IMAPProviderTable.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "Base/Store/Cache.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include "IMAP/IMAPMessage.h"
#include "support/Fixtures.h"
#include "support/OneIMAPSessionPool.h"
#include "support/ScriptedIMAPSession.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>

namespace orvanta::test {

namespace {

using namespace std::chrono_literals;

// Indexed by UID - 1. The same words appear in the table's expected texts, so change both
// together.
const char *const subjects[]
    = { "Plain text", "Alternative bodies", "Nested parts with attachments", "Inline image", "Latin-1 body" };

std::shared_ptr<IMAPMessage> fixture(int uid)
{
    auto message = std::make_shared<IMAPMessage>();
    message->rfcId = QStringLiteral("<fixture-%1@example.org>").arg(uid);
    message->from = QStringLiteral("Bob Example <bob@example.org>");
    message->subject = QString::fromUtf8(subjects[uid - 1]);
    message->body = QStringLiteral("<p>") + message->subject + QStringLiteral("</p>");
    return message;
}

} // namespace

// Message ids must differ across the whole table, because stored() looks messages up by id alone,
// without their thread.
const std::vector<IMAPProviderCase> &imapProviderCases()
{
    // In "t-order" INBOX 2 and INBOX 4 both exist and 4 answers first when the script takes time,
    // yet UID 2's subject is expected, as it is listed first. In "t-bad" 4294967298 is 2^32 + 2:
    // cut to 32 bits it would be UID 2 and show up as "Alternative bodies" instead of UID 3's
    // subject.
    static const std::vector<IMAPProviderCase> cases {
        { "the first confirmed place in list order", "t-order",
            R"([{"id": "a", "imap": [{"folder": "Nowhere", "uid": 1}, {"folder": "INBOX", "uid": 2},
                {"folder": "INBOX", "uid": 4}]}])",
            "a=Alternative bodies read" },
        { "no place confirmed", "t-unconfirmed", R"([{"id": "b", "imap": [{"folder": "Nowhere", "uid": 3}]}])",
            "deleted" },
        { "a confirmed place with nothing to read", "t-gone",
            R"([{"id": "c", "imap": [{"folder": "INBOX", "uid": 999}]}])", "deleted" },
        { "only unfetched messages are read", "t-unfetched",
            R"([{"id": "d", "status": "resolved", "imap": [{"folder": "INBOX", "uid": 5}]},
                {"id": "e", "imap": [{"folder": "INBOX", "uid": 4}]}])",
            "d; e=Inline image read starred" },
        { "a message not found leaves its thread", "t-partly",
            R"([{"id": "f", "imap": [{"folder": "INBOX", "uid": 1}]},
                {"id": "g", "imap": [{"folder": "Nowhere", "uid": 2}]}])",
            "f=Plain text" },
        { "places without folder or UID or beyond 32 bits are skipped", "t-bad",
            R"([{"id": "h", "imap": [{"folder": "INBOX"}, {"uid": 2}, {"folder": "INBOX", "uid": 4294967298},
                {"folder": "INBOX", "uid": 3}]}])",
            "h=Nested parts with attachments" },
        // Never asked: the place has no answer in the scripted mailbox.
        { "a thread with nothing unfetched", "t-done",
            R"([{"id": "j", "status": "resolved", "imap": [{"folder": "Nowhere", "uid": 9}]}])", "j" },
        { "a folder name outside ASCII", "t-utf7", R"([{"id": "i", "imap": [{"folder": "Entwürfe", "uid": 1}]}])",
            "i=Latin-1 body" },
    };
    return cases;
}

void scriptIMAPProviderMailbox(ScriptedIMAPSession &session, bool atOnce)
{
    // Read, then starred, for UIDs 1 to 5. They come back as " read" and " starred" in the stored
    // text.
    const std::pair<bool, bool> flags[]
        = { { false, false }, { true, false }, { false, false }, { true, true }, { false, false } };
    // Unless atOnce, UID 1 answers after 6 - 1 = 5 seconds and UID 5 after 1. "Nowhere" answers
    // with no flags, which is how a place is denied.
    for (int uid = 1; uid <= 5; ++uid) {
        // Higher UIDs answer sooner: the order of answers is not the order listed.
        session.answerFlags(QStringLiteral("INBOX"), quint32(uid), flags[uid - 1],
            atOnce ? Duration::zero() : Duration(std::chrono::seconds(6 - uid)));
        session.answerMessage(QStringLiteral("INBOX"), quint32(uid), fixture(uid));
        session.answerFlags(
            QStringLiteral("Nowhere"), quint32(uid), std::nullopt, atOnce ? Duration::zero() : Duration(1s));
    }
    // The flags confirm this place but the message is null, which sets "t-gone" apart from a place
    // that was denied.
    session.answerFlags(QStringLiteral("INBOX"), 999, std::pair(false, false));
    session.answerMessage(QStringLiteral("INBOX"), 999, nullptr);
    // IMAP's modified UTF-7 for "Entwürfe": &APw- encodes U+00FC. The table holds the readable
    // name, so the case passes only if the name is encoded before the session is asked.
    session.answerFlags(QStringLiteral("Entw&APw-rfe"), 1, std::pair(false, false));
    session.answerMessage(QStringLiteral("Entw&APw-rfe"), 1, fixture(5));
}

IMAPProviderRun::IMAPProviderRun(
    TestCoreConfiguration &configuration, std::shared_ptr<IMAPSession> session, const std::vector<Thread> &more)
{
    m_service.exportEnvironment();
    SessionToken::save(QStringLiteral("session-secret"));
    m_service.allow("POST", "/service/v2/threads/*/repair").reply(200, "{}");
    m_service.allow("POST", "/service/*").reply(200, "[]");
    signIn(R"({"id": "u", "accounts": [{"id": "box1", "type": "imap", "email": "me@example.org", "status": "ok"}]})");
    configuration.setImapSessionManager(
        std::make_shared<OneIMAPSessionPool>(QStringLiteral("box1"), std::move(session)));

    // Cases lie one minute apart, from 09:00 for the first to 09:07 for the eighth, so their dates
    // differ. The minute has to stay below 60 for QTime to be valid.
    std::vector<Thread> threads;
    int minute = 0;
    for (const IMAPProviderCase &c : imapProviderCases()) {
        const QString date = QDateTime(QDate(2024, 3, 1), QTime(9, minute++), Qt::UTC).toString(Qt::ISODateWithMs);
        QJsonArray messages = jsonArray(c.messages);
        for (QJsonValueRef entry : messages) {
            // toObject() gives a copy, so the changed message has to be assigned back to the entry
            // below. Messages that name no status become "meta", the unfetched state; a "resolved"
            // one keeps its status.
            QJsonObject message = entry.toObject();
            if (!message.contains(QStringLiteral("status")))
                message.insert(QStringLiteral("status"), QStringLiteral("meta"));
            message.insert(QStringLiteral("internal"), date);
            entry = message;
        }
        threads.emplace_back(QJsonObject { { "id", c.thread }, { "account", "box1" }, { "box", "inbox" },
            { "status", "meta" }, { "internal", date }, { "sort", date }, { "messages", messages } });
    }
    // The caller's threads go in unchanged and are saved in the same batch, before the provider
    // starts.
    threads.insert(threads.end(), more.begin(), more.end());
    Cache::sharedInstance().saveBatch(threads);

    m_threads = ThreadStore::create(ThreadStore::Dependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .realtime = nullptr,
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .resolve = {},
    });
    // Its own pass would page mailboxes from the service: held off.
    m_threads->setRunning(true);

    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    // The lambda holds a shared pointer, so the thread store lives at least as long as the
    // provider's dependencies do.
    dependencies.threadStore = [store = m_threads] { return store; };
    // A constant, so the session does not appear to change during a run.
    dependencies.sessionGeneration = [] { return quint64(1); };
    m_provider = IMAPAccountProvider::create(QStringLiteral("box1"), dependencies);
    m_provider->start();
}

// The provider is cleaned up before the thread store it works with is disposed of. Signing out and
// removing the token undo process-wide state that would otherwise reach the next test.
IMAPProviderRun::~IMAPProviderRun()
{
    m_provider->cleanup();
    m_threads->dispose();
    signIn(nullptr);
    SessionToken::remove();
}

// poll runs before the check in every round, so a test with a hand-driven clock moves time on
// until the delayed answers are due. The limit is 60 seconds.
bool IMAPProviderRun::pass(const std::function<void()> &poll)
{
    m_provider->single();
    return waitFor(
        [&] {
            if (poll)
                poll();
            return !m_provider->isRunning();
        },
        std::chrono::seconds(60));
}

// Covers the table's threads only; those passed in as more are left out. For "t-unfetched" the
// parts "d" and "e=Inline image read starred" are joined into one line.
QMap<QString, QString> IMAPProviderRun::stored() const
{
    QHash<QString, Message> messages;
    for (const Message &message : Cache::sharedInstance().fetchAll<Message>(Query { .entity = Message::entityName() }))
        messages.insert(message.id, message);
    QMap<QString, QString> result;
    for (const IMAPProviderCase &c : imapProviderCases()) {
        const std::optional<Thread> thread = Cache::sharedInstance().fetchSingle<Thread>(Query {
            .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), c.thread } } });
        // A missing thread is told apart from one that lost its messages, which would give an
        // empty string.
        if (!thread) {
            result.insert(c.thread, QStringLiteral("deleted"));
            continue;
        }
        QStringList summaries;
        for (const ThreadMessage &summary : thread->messages) {
            QString line = summary.id;
            const auto read = messages.constFind(summary.id);
            // A message in the store is the sign that it was read; without one the line stays the
            // bare id.
            if (read != messages.cend())
                line += QLatin1Char('=') + read->subject;
            if (summary.read)
                line += QStringLiteral(" read");
            if (summary.starred)
                line += QStringLiteral(" starred");
            summaries.append(line);
        }
        result.insert(c.thread, summaries.join(QStringLiteral("; ")));
    }
    return result;
}

// Picks the thread ids out of the recorded requests by path. Other requests are passed over, and a
// thread asked for twice is listed twice.
QStringList IMAPProviderRun::repairs() const
{
    static const QRegularExpression repair(QStringLiteral("^/service/v2/threads/([^/]+)/repair$"));
    QStringList threads;
    for (const HttpRequest &request : m_service.requests()) {
        const QRegularExpressionMatch match = repair.match(request.path);
        if (match.hasMatch())
            threads.append(match.captured(1));
    }
    return threads;
}

QStringList IMAPProviderRun::sortedRepairs(int count) const
{
    // The result of the wait is dropped on purpose: after a timeout the caller gets what did
    // arrive and its comparison shows the difference. More than count are returned too.
    waitFor([&] { return repairs().size() >= count; });
    QStringList threads = repairs();
    threads.sort();
    return threads;
}

} // namespace orvanta::test
