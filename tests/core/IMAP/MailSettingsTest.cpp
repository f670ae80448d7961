// Provider kinds and the IMAP and SMTP settings of password-based mailboxes.
#include "IMAP/IMAP.h"
#include "IMAP/MailProviderType.h"
#include "IMAP/SMTP.h"
#include "support/Json.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

TEST(MailProviderType, NamesEachKind)
{
    struct Case {
        MailProviderType type;
        const char *raw, *display, *api;
    } cases[] = {
        { MailProviderType::icloud, "icloud", "iCloud", "icloud" },
        { MailProviderType::gmail, "gmail", "Gmail", "google" },
        { MailProviderType::outlook, "outlook", "Outlook", "microsoft" },
        { MailProviderType::yahoo, "yahoo", "Yahoo", "imap" },
        { MailProviderType::office365, "office365", "Office365", "office365" },
        { MailProviderType::fastMail, "fastmail", "FastMail", "imap" },
        { MailProviderType::imap, "imap", "IMAP", "imap" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(text(rawValue(c.type)), c.raw);
        EXPECT_EQ(text(displayName(c.type)), c.display);
        EXPECT_EQ(text(apiName(c.type)), c.api);
        EXPECT_EQ(mailProviderTypeFromRawValue(QString::fromLatin1(c.raw)), c.type);
    }
    for (const char *other : { "fastMail", "Gmail", "google", " imap", "" })
        EXPECT_FALSE(mailProviderTypeFromRawValue(QString::fromLatin1(other))) << other;
}

TEST(IMAP, ReadsEachFieldOnlyWithItsKind)
{
    struct Case {
        const char *json;
        const char *username, *password, *host;
        bool ssl;
        qint64 port;
        bool idle, insecureSsl, hasFolders;
    } cases[] = {
        { R"({})", "", "", "", false, 0, true, false, false },
        { R"({"username": "jane", "password": "s3cret", "ssl": true, "host": "imap.example.com", "port": 993,
              "idle": false, "insecureSsl": true, "folders": {}})",
            "jane", "s3cret", "imap.example.com", true, 993, false, true, true },
        { R"({"port": "993"})", "", "", "", false, 0, true, false, false },
        { R"({"port": 993.5})", "", "", "", false, 0, true, false, false },
        { R"({"ssl": 1, "idle": 0, "insecureSsl": "true"})", "", "", "", false, 0, true, false, false },
        { R"({"idle": null, "username": null, "folders": null})", "", "", "", false, 0, true, false, false },
        { R"({"folders": ["INBOX"]})", "", "", "", false, 0, true, false, false },
        { R"({"username": 7, "host": false})", "", "", "", false, 0, true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const IMAP imap(jsonObject(c.json));
        EXPECT_EQ(text(imap.username), c.username);
        EXPECT_EQ(text(imap.password), c.password);
        EXPECT_EQ(text(imap.host), c.host);
        EXPECT_EQ(imap.ssl, c.ssl);
        EXPECT_EQ(imap.port, c.port);
        EXPECT_EQ(imap.idle, c.idle);
        EXPECT_EQ(imap.insecureSsl, c.insecureSsl);
        EXPECT_EQ(imap.folders().has_value(), c.hasFolders);
    }
}

TEST(IMAP, WritesSevenKeysAndFoldersOnlyWhenPresent)
{
    const IMAP plain("jane", "s3cret", true, "imap.example.com", 993, std::nullopt, false);
    EXPECT_EQ(plain.json(), jsonObject(R"({"username": "jane", "password": "s3cret", "ssl": true,
        "host": "imap.example.com", "port": 993, "idle": true, "insecureSsl": false})"));

    const IMAP withFolders(jsonObject(R"({"host": "h", "port": 143, "folders": {"sent": "Sent", "archive": "All Mail",
        "readLater": "Later", "junk": "x"}})"));
    EXPECT_EQ(withFolders.json().value("folders").toObject(),
        jsonObject(R"({"inbox": "INBOX", "sent": "Sent", "archive": "All Mail", "trash": "Deleted Messages",
            "spam": "Spam", "readLater": "Read Later"})"));
    EXPECT_TRUE(withFolders.json().value("port").isDouble());
}

TEST(IMAP, EqualityIgnoresIdleCertificatesAndFolders)
{
    const IMAP base("jane", "pw", true, "h", 993, std::nullopt, false);
    IMAP relaxed = base;
    relaxed.insecureSsl = true;
    relaxed.idle = false;
    EXPECT_TRUE(relaxed == base);
    const IMAP withFolders("jane", "pw", true, "h", 993,
        IMAPFolders(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
        false);
    EXPECT_TRUE(withFolders == base);

    IMAP other = base;
    other.password = "changed";
    EXPECT_FALSE(other == base);
    other = base;
    other.port = 143;
    EXPECT_FALSE(other == base);
    other = base;
    other.ssl = false;
    EXPECT_FALSE(other == base);
}

TEST(IMAPFolders, KeepsWhatItIsGivenAndDefaultsTheRest)
{
    const IMAPFolders announced(std::nullopt, QStringLiteral("Starred"), QStringLiteral("All Mail"), std::nullopt,
        QStringLiteral("Drafts"), std::nullopt, QStringLiteral("Important"));
    EXPECT_EQ(announced.json(),
        jsonObject(R"({"inbox": "INBOX", "sent": "Sent Messages", "archive": "All Mail", "trash": "Deleted Messages",
            "spam": "Spam", "readLater": "Read Later"})"));

    const IMAPFolders read(jsonObject(R"({"inbox": "Posteingang", "sent": 5, "trash": "Bin", "spam": "Junk",
        "readLater": "Someday"})"));
    EXPECT_EQ(text(read.inbox()), "Posteingang");
    EXPECT_EQ(text(read.sent()), "Sent Messages");
    EXPECT_EQ(text(read.archive()), "Archive");
    EXPECT_EQ(text(read.trash()), "Bin");
    EXPECT_EQ(text(read.spam()), "Junk");
    EXPECT_EQ(text(read.readLater()), "Read Later");
    EXPECT_EQ(IMAPFolders(read.json()), read);
}

TEST(SMTP, WritesSevenKeysOfTheirKinds)
{
    const SMTP empty("", "", true, true, "", 0, false);
    EXPECT_EQ(empty.json(), jsonObject(R"({"username": "", "password": "", "starttls": true, "ssl": true, "host": "",
        "port": 0, "insecureSsl": false})"));

    const SMTP smtp("jane@example.com", "pw", false, true, "smtp.example.com", 587, true);
    const QJsonObject json = smtp.json();
    EXPECT_EQ(json.size(), 7);
    EXPECT_FALSE(json.contains("type"));
    EXPECT_TRUE(json.value("port").isDouble());
    EXPECT_EQ(json.value("port").toInteger(), 587);
    EXPECT_EQ(json.value("ssl"), QJsonValue(false));
    EXPECT_EQ(json.value("starttls"), QJsonValue(true));
    EXPECT_EQ(json.value("insecureSsl"), QJsonValue(true));
}

TEST(MailSettings, DebugOutputLeavesPasswordsOut)
{
    const IMAP imap("jane", "imap-pass-51", true, "imap.example.com", 993, std::nullopt, false);
    const SMTP smtp("jane", "smtp-pass-73", true, false, "smtp.example.com", 465, false);
    QString written;
    QDebug(&written) << imap << smtp;
    EXPECT_TRUE(written.contains("imap.example.com")) << text(written);
    EXPECT_TRUE(written.contains("465")) << text(written);
    EXPECT_FALSE(written.contains("pass")) << text(written);
}
