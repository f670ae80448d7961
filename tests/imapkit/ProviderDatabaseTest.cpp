// The provider database: reading providers files, matching addresses to
// providers and filling the fallback provider's host names.
#include "imapkit/ProviderDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace imapkit;

namespace {

// "exact" and "shadowed" claim the same domain, so a lookup of example.com shows that the earlier
// entry wins. "default" lists no domains and is reached by identifier only, with {domain} left for
// forAddress() to fill.
const char *const testProviders = R"({
  "providers": [
    { "identifier": "exact", "domains": ["example.com", "xn--bcher-kva.example"],
      "imap": [ { "host": "imap.example.com", "port": 993, "security": "tls" } ],
      "smtp": [ { "host": "smtp.example.com", "port": 587, "security": "starttls" } ],
      "folders": { "sent": "Sent Items", "trash": "Bin" } },
    { "identifier": "suffix", "domains": ["*.corp.example"],
      "imap": [ { "port": 143, "security": "starttls" } ] },
    { "identifier": "shadowed", "domains": ["example.com"] },
    { "identifier": "default",
      "imap": [ { "host": "imap.{domain}", "port": 993, "security": "tls" } ],
      "smtp": [ { "host": "{domain}", "port": 465, "security": "tls" },
                { "host": "fixed.example", "port": 25, "security": "clear" } ] }
  ]
})";

class ProviderDatabaseTest : public testing::Test {
protected:
    // Registration returns nothing on success and the reason on failure. A fatal failure here
    // keeps GoogleTest from running the test body, so the tests may rely on the four providers
    // being there.
    void SetUp() override { ASSERT_EQ(database.registerProvidersJSON(testProviders), std::nullopt); }
    ProviderDatabase database;
};

TEST_F(ProviderDatabaseTest, ReadsEveryFieldOfAProvider)
{
    const std::optional<Provider> found = database.providerForIdentifier("exact");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->imapServices.size(), 1u);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(found->imapServices[0], (NetService { "imap.example.com", 993, NetService::tls }));
    ASSERT_EQ(found->smtpServices.size(), 1u);
    EXPECT_EQ(found->smtpServices[0], (NetService { "smtp.example.com", 587, NetService::startTLS }));
    EXPECT_EQ(found->sentMailFolderPath, "Sent Items");
    EXPECT_EQ(found->trashFolderPath, "Bin");
    // The entry names no spam folder; an absent one is reported as no value rather than an empty
    // path.
    EXPECT_EQ(found->spamFolderPath, std::nullopt);
    // An entry without a host keeps none.
    const std::optional<Provider> suffix = database.providerForIdentifier("suffix");
    ASSERT_TRUE(suffix);
    ASSERT_EQ(suffix->imapServices.size(), 1u);
    EXPECT_EQ(suffix->imapServices[0].hostname, std::nullopt);
    EXPECT_EQ(database.providerForIdentifier("none"), std::nullopt);
}

TEST_F(ProviderDatabaseTest, MatchesTheDomainAfterTheLastAt)
{
    struct Case {
        const char *email;
        const char *identifier; // null: no provider
    };
    // Domains compare without regard to case, and what follows the last @ decides, so the @ in a
    // quoted local part is passed over. "*.corp.example" takes one or more labels in front
    // (a.b.corp.example) but neither corp.example itself nor xcorp.example. The non-ASCII literals
    // are split because a hex escape takes in every hex digit after it, and the "c" of "cher" is
    // one.
    const Case cases[] = {
        { "ann@example.com", "exact" },
        { "Ann@EXAMPLE.Com", "exact" },
        { "\"a@b\"@example.com", "exact" },
        { "ann@example.com@elsewhere.example", nullptr },
        { "ann@elsewhere.example@example.com", "exact" },
        { "ann@mail.example.com", nullptr },
        { "ann@b\xC3\xBC"
          "cher.example",
            "exact" }, // IDN, matched in its ASCII form
        { "ann@B\xC3\x9C"
          "CHER.example",
            "exact" },
        { "ann@mail.corp.example", "suffix" },
        { "ann@a.b.corp.example", "suffix" },
        { "ann@corp.example", nullptr },
        { "ann@xcorp.example", nullptr },
        { "example.com", nullptr },
        { "ann@", nullptr },
        { "", nullptr },
        { "@example.com", "exact" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        const std::optional<Provider> found = database.providerForEmail(c.email);
        // A null identifier cannot be compared with the found one, so these cases end here.
        if (!c.identifier) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->identifier, c.identifier);
    }
}

TEST_F(ProviderDatabaseTest, FillsTheDomainOnlyWithAPlainHostName)
{
    // Taken by value once; forAddress() returns a filled copy, so one unfilled provider serves
    // every case below.
    const Provider fallback = *database.providerForIdentifier("default");
    // As the file gives it, unfilled.
    EXPECT_EQ(fallback.imapServices[0].hostname, "imap.{domain}");
    struct Case {
        std::string email;
        std::optional<std::string> imapHost;
    };
    // The domain is lowercased and put in its ASCII form before it replaces {domain}; one that
    // cannot be a host name leaves the service without a host. The long domain in four parts has
    // labels of 61 characters, within the DNS limit of 63, so that only the total length can
    // refuse it: 4 * 61, 3 dots and 3 for ".ex" make 250. "{domain}" as the address's own domain
    // is refused too, so the placeholder does not come back through the address.
    const Case cases[] = {
        { "ann@Mail.Example.ORG", "imap.mail.example.org" },
        { "ann@b\xC3\xBC"
          "cher.example",
            "imap.xn--bcher-kva.example" },
        { "ann@a/b", std::nullopt },
        { "ann@x y", std::nullopt },
        { "ann@" + std::string(300, 'a') + ".example", std::nullopt },
        { "ann@" + std::string(61, 'a') + "." + std::string(61, 'b') + "." + std::string(61, 'c') + "."
                + std::string(61, 'd') + ".ex",
            std::nullopt }, // a domain of 250 characters: 255 with "imap."
        { "ann@{domain}", std::nullopt },
        { "no address", std::nullopt },
    };
    for (const Case &c : cases) {
        // Cuts the 300-character domain to a readable trace.
        SCOPED_TRACE(c.email.substr(0, 80));
        const Provider filled = fallback.forAddress(c.email);
        EXPECT_EQ(filled.imapServices[0].hostname, c.imapHost);
        // A host without the placeholder is left as it is.
        EXPECT_EQ(filled.smtpServices[1].hostname, "fixed.example");
        // A refused domain costs the service its host only; the port stays.
        EXPECT_EQ(filled.smtpServices[0].port, 465u);
    }
}

TEST(ProviderDatabaseFiles, ABrokenFileLeavesTheDatabaseEmptyAndSaysWhy)
{
    // The texts fail at different depths: no JSON, a wrong type at the top, a missing identifier,
    // a port outside 1 to 65535, an unknown security, a wrong field type. 70000 would turn into
    // 4464 if it were cut to 16 bits. In the last text the first entry is good by itself, yet
    // nothing of the file may stay.
    const char *const broken[] = {
        "",
        "not json",
        "[]",
        R"({"providers": {}})",
        R"({"providers": [ {"domains": ["a.example"]} ]})",
        R"({"providers": [ {"identifier": "a", "imap": [ {"host": "h", "port": 0, "security": "tls"} ]} ]})",
        R"({"providers": [ {"identifier": "a", "imap": [ {"host": "h", "port": 70000, "security": "tls"} ]} ]})",
        R"({"providers": [ {"identifier": "a", "imap": [ {"host": "h", "port": 993, "security": "ssl"} ]} ]})",
        R"({"providers": [ {"identifier": "a", "domains": "a.example"} ]})",
        R"({"providers": [ {"identifier": "a", "folders": {"sent": 1}} ]})",
        R"({"providers": [ {"identifier": "a"}, {"identifier": "a"} ]})",
    };
    for (const char *text : broken) {
        SCOPED_TRACE(text);
        ProviderDatabase database;
        // A good file goes in first, so the empty database afterwards shows that a failed load
        // also drops what an earlier one registered.
        ASSERT_EQ(database.registerProvidersJSON(testProviders), std::nullopt);
        const std::optional<std::string> why = database.registerProvidersJSON(text);
        ASSERT_TRUE(why);
        EXPECT_FALSE(why->empty());
        EXPECT_TRUE(database.providers().empty());
        EXPECT_EQ(database.providerForEmail("ann@example.com"), std::nullopt);
    }
}

TEST(ProviderDatabaseFiles, ReadsAFileOnDiskAndNamesAMissingOne)
{
    const std::string path = testing::TempDir() + "providers-test.json";
    {
        // The block closes the stream, and so flushes it, before the database reads the file.
        std::ofstream file(path, std::ios::binary);
        file << testProviders;
    }
    ProviderDatabase database;
    EXPECT_EQ(database.registerProvidersFile(path), std::nullopt);
    EXPECT_EQ(database.providers().size(), 4u);
    {
        // Rewritten with JSON that breaks off, so the reason comes from the content and must still
        // name the path.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << R"({"providers": [)";
    }
    const std::optional<std::string> why = database.registerProvidersFile(path);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(path), std::string::npos);
    EXPECT_TRUE(database.providers().empty());
    // From here the same path is a missing file, which must give a reason as well.
    std::remove(path.c_str());
    EXPECT_TRUE(database.registerProvidersFile(path));
    EXPECT_TRUE(database.registerProvidersFile("no-such-file.json"));
}

TEST(ProviderDatabaseFiles, TheKitsOwnFileKnowsTheCommonProviders)
{
    ProviderDatabase &database = ProviderDatabase::shared();
    // The relative path makes this test depend on the working directory it runs in.
    ASSERT_EQ(database.registerProvidersFile("providers.json"), std::nullopt);
    struct Case {
        const char *email;
        const char *identifier;
        const char *imapHost;
    };
    const Case cases[] = {
        { "ann@icloud.com", "icloud", "imap.mail.me.com" },
        { "ann@me.com", "icloud", "imap.mail.me.com" },
        { "ann@yahoo.com", "yahoo", "imap.mail.yahoo.com" },
        { "ann@fastmail.com", "fastmail", "imap.fastmail.com" },
        { "ann@outlook.com", "outlook", "outlook.office365.com" },
        { "ann@gmail.com", "gmail", "imap.gmail.com" },
        { "ann@aol.com", "aol", "imap.aol.com" },
        { "ann@gmx.com", "gmx", "imap.gmx.com" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        const std::optional<Provider> found = database.providerForEmail(c.email);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->identifier, c.identifier);
        ASSERT_FALSE(found->imapServices.empty());
        EXPECT_EQ(found->imapServices[0].hostname, c.imapHost);
        EXPECT_EQ(found->imapServices[0].connectionType, NetService::tls);
        EXPECT_FALSE(found->smtpServices.empty());
    }
    // No entry takes an unknown domain, not even "default"; a caller has to ask for that one by
    // identifier and fill it in, as below.
    EXPECT_EQ(database.providerForEmail("ann@mailhost.invalid"), std::nullopt);
    const std::optional<Provider> fallback = database.providerForIdentifier("default");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->forAddress("ann@mailhost.invalid").imapServices.at(0).hostname, "imap.mailhost.invalid");
}

} // namespace
