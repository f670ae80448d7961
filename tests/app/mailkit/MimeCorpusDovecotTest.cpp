// What a reader sees of real-world MIME structures, the whole way in: each
// raw message of fixtures/ stored in a private Dovecot, fetched and rendered
// through the application's session and built into the core's message. A
// forward, a digest and a bounce show their text in the body, never folded
// into the history; inline text parts and text typed without a subtype are
// shown; an image the body does not name is a file; nameless files take
// their description; files are listed at their decoded size.
#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Mail/Records/Message.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlNode.h"

#include "support/Json.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"
#include "support/imap/DovecotServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <atomic>
#include <memory>

using namespace orvanta;
using namespace orvanta::test;

namespace {

namespace mimecorpus {

constexpr const char *folder = "MimeCorpus";

// The fixtures in file-name order, which is their UID order in the folder.
QStringList fixtureNames()
{
    return QDir(ORVANTA_MIME_FIXTURES_DIR).entryList({ "*.eml" }, QDir::Files, QDir::Name);
}

ThreadMessage summary()
{
    return ThreadMessage(jsonObject(R"({"id":"m1","read":true,"attachments":[]})"), "a1", "t1", std::nullopt);
}

// The fetched value of one message, or none when the fetch did not end with one.
std::shared_ptr<IMAPMessage> fetched(OSXIMAPSession &session, quint32 uid)
{
    auto value = std::make_shared<std::shared_ptr<IMAPMessage>>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const Disposable subscription
        = session.fetchMessage(folder, uid, summary())
              .subscribe([value](const std::shared_ptr<IMAPMessage> &message) { *value = message; },
                  [ended](const Error &) { *ended = true; }, [ended] { *ended = true; });
    EXPECT_TRUE(waitFor([&] { return ended->load(); }));
    // Whatever was handed over has arrived once MailSync ran what it holds.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    Scheduler::serial(Queue::MailSync).schedule([ran] { *ran = true; });
    EXPECT_TRUE(waitFor([&] { return ran->load(); }));
    return *value;
}

QString textOf(const std::optional<QString> &html)
{
    return html ? HtmlDocument(*html).body().text().simplified() : QString();
}

struct ListedFile {
    QString name;
    qint64 decodedSize;
    std::optional<QString> contentId;
};

struct CorpusCase {
    const char *fixture;
    // Each shown in the body, none of it in the history.
    QStringList shown;
    // The message's files, in order.
    std::vector<ListedFile> files;
};

// Base64 is listed before its bytes are fetched, from its size as sent: the
// padding it ends with is not known then.
constexpr qint64 base64Slack = 2;

const CorpusCase corpusCases[] = {
    { "01-forward.eml",
        { "Forwarding the inspector's report", "From: Clara Eriksen", "Subject: Roof inspection", "To: Nils Moreau",
            "Date: Mon, 03 Jun 2024 15:10:00 +0000", "The north side of the roof needs new flashing",
            "On Friday the scaffold comes down." },
        {} },
    { "02-digest.eml",
        { "Today's topics", "From: Hugo Haddad", "Subject: Saturday walk", "starts at the north gate at nine",
            "From: Rosa Moreau", "Subject: Lost map", "it is at the desk now" },
        {} },
    { "03-bounce.eml",
        { "could not be delivered", "Final-Recipient: rfc822; nobody@fabrikam.invalid",
            "Diagnostic-Code: smtp; 550 5.1.1", "Recipient address rejected: User unknown",
            "Subject: Budget for next year" },
        { { "Delivery report", 0, std::nullopt }, { "Undelivered Message Headers", 0, std::nullopt } } },
    { "04-inline-text-parts.eml",
        { "the log is below", "step 3 of 5: linking failed with exit code 2", "pin the linker version" },
        { { "build.log", 46, std::nullopt }, { "next-steps.txt", 48, std::nullopt } } },
    { "05-text-without-subtype.eml", { "This body is typed as text without a subtype." }, {} },
    { "06-cid-images.eml", { "The entrance as built:" },
        { { "entrance.png", 1208, QString("entrance.png@tailspin.invalid") },
            { "site-map@tailspin.invalid", 2008, std::nullopt } } },
    { "07-sizes-and-descriptions.eml", { "The brief and the quarterly figures are attached." },
        { { "brief.pdf", 5000, std::nullopt }, { "Quarterly figures", 3000, std::nullopt } } },
};

} // namespace mimecorpus

using namespace mimecorpus;

class MimeCorpusDovecot : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<DovecotServer>();
        if (!server->start()) {
            startError = server->error().toStdString();
            return;
        }
        std::vector<QByteArray> messages;
        for (const QString &name : fixtureNames()) {
            QFile file(QDir(ORVANTA_MIME_FIXTURES_DIR).filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                startError = "cannot read " + name.toStdString();
                return;
            }
            messages.push_back(file.readAll());
        }
        if (!server->addFolder(folder, messages))
            startError = server->error().toStdString();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(startError.empty()) << startError;
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        session = OSXIMAPSession::create({ server->caCertificatePem() });
        ASSERT_TRUE(session->configure(
            IMAP(QString::fromStdString(server->username()), QString::fromStdString(server->password()), true,
                "localhost", server->port(imapkit::ConnectionType::TLS), std::nullopt, false)));
    }

    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<OSXIMAPSession> session;
};

} // namespace

TEST_F(MimeCorpusDovecot, EachMessageShowsItsTextAndListsItsFiles)
{
    const QStringList names = fixtureNames();
    ASSERT_EQ(names.size(), qsizetype(std::size(corpusCases)));
    for (const CorpusCase &c : corpusCases) {
        SCOPED_TRACE(c.fixture);
        const qsizetype index = names.indexOf(c.fixture);
        ASSERT_GE(index, 0);
        const quint32 uid = quint32(index + 1);
        const std::shared_ptr<IMAPMessage> value = fetched(*session, uid);
        ASSERT_TRUE(value);
        const Message message = Message::fromIMAPMessage(*value, summary(), folder, uid);

        const QString body = textOf(message.body);
        const QString history = textOf(message.history);
        for (const QString &text : c.shown) {
            EXPECT_TRUE(body.contains(text)) << text.toStdString() << "\nin the body: " << body.toStdString();
            EXPECT_FALSE(history.contains(text)) << text.toStdString() << "\nfolded: " << history.toStdString();
        }

        // Each case reports on its own.
        EXPECT_EQ(message.attachments.size(), qsizetype(c.files.size()));
        if (message.attachments.size() != qsizetype(c.files.size()))
            continue;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const ListedFile &expected = c.files[i];
            const Attachment &attachment = *message.attachments[qsizetype(i)];
            SCOPED_TRACE(expected.name.toStdString());
            EXPECT_EQ(attachment.name, expected.name);
            EXPECT_EQ(attachment.contentId, expected.contentId);
            // A report's parts are as sent, no transfer encoding to undo.
            if (expected.decodedSize == 0)
                continue;
            if (attachment.encoding == "base64") {
                EXPECT_GE(attachment.fileSize, expected.decodedSize);
                EXPECT_LE(attachment.fileSize, expected.decodedSize + base64Slack);
            } else {
                EXPECT_EQ(attachment.fileSize, expected.decodedSize);
            }
        }
    }
}
