// The demo data: the same seed gives the same records, the views hold what
// the demo promises, and every thread's content can be read.
#include "LocalServiceFixture.h"

#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Tells whether at least one message has the flag set. A message without the key counts as not
// flagged, since toBool() of an absent value is false, and a thread without messages gives false.
bool anyMessage(const QJsonObject &thread, const char *flag)
{
    for (const QJsonValue &message : thread.value("messages").toArray())
        if (message.toObject().value(flag).toBool())
            return true;
    return false;
}

// Here an absent "read" key counts as unread, the opposite default to anyMessage. The two are no
// negation of each other either: a thread with one read and one unread message is unread, and
// anyMessage(thread, "read") is true for it as well.
bool unread(const QJsonObject &thread)
{
    for (const QJsonValue &message : thread.value("messages").toArray())
        if (!message.toObject().value("read").toBool())
            return true;
    return false;
}

} // namespace

TEST(DemoSeed, SameSeedAndStartGiveTheSameRecords)
{
    const auto first = seededState(7);
    const auto again = seededState(7);
    const auto other = seededState(8);
    // References into the three states, which have to stay alive until the last comparison.
    const auto &a = first->users.at("demo-user");
    const auto &b = again->users.at("demo-user");
    const auto &c = other->users.at("demo-user");
    EXPECT_EQ(a.threads, b.threads);
    EXPECT_EQ(a.drafts, b.drafts);
    EXPECT_EQ(a.gmailMessages, b.gmailMessages);
    // Without a second seed, a generator that ignored its seed would pass the three checks above.
    EXPECT_NE(a.threads, c.threads);
}

TEST(DemoSeed, ViewsHoldTheirThreadsAcrossBothAccounts)
{
    const auto state = seededState();
    const auto &demo = state->users.at("demo-user");
    // One pass over the threads fills all the tallies. They count threads, not messages, and
    // overlap: a single thread can be starred, sent and waiting at once.
    std::map<QString, int> perBox;
    int inboxUnread = 0, starred = 0, sent = 0, followUps = 0, google = 0, withAttachment = 0;
    for (const auto &[id, thread] : demo.threads) {
        const QString box = thread.value("box").toString();
        ++perBox[box];
        if (box == "inbox" && unread(thread))
            ++inboxUnread;
        // The bool adds 0 or 1, so a thread with three starred messages still counts once.
        starred += anyMessage(thread, "starred");
        // A thread counts as sent by having "lastSent", whichever box it lies in. That is why this
        // total can exceed the 40 sent threads of the archive.
        sent += thread.contains("lastSent");
        // A thread without "waiting" yields an empty object here, whose type equals nothing, so no
        // separate check for the key is needed.
        followUps += thread.value("waiting").toObject().value("type") == "noReply";
        google += thread.value("account") == "google";
        for (const QJsonValue &message : thread.value("messages").toArray())
            if (!message.toObject().value("attachments").toArray().isEmpty()) {
                // Leaving at the first message with a file keeps this a count of threads; two
                // files in one thread add 1.
                ++withAttachment;
                break;
            }
        const int messages = int(thread.value("messages").toArray().size());
        EXPECT_TRUE(messages >= 1 && messages <= 6) << id.toStdString();
        // The range is half open: a thread may be dated exactly 60 days before the start, but has
        // to be earlier than the start itself.
        const QDateTime sort = QDateTime::fromString(thread.value("sort").toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(sort < demoStart && sort >= demoStart.addDays(-60)) << id.toStdString();
    }
    // The boxes add up to 297 threads: 285 ordinary ones, 2 rich ones, 7 for the reading pane and
    // 3 with invitations. A new seeded thread changes its box here and, depending on what it
    // carries, the totals below. Comparing whole maps also catches a box name that is not listed.
    const std::map<QString, int> expected
        = { { "inbox", 132 }, { "archive", 120 }, { "later", 15 }, { "trash", 12 }, { "spam", 8 }, { "list", 10 } };
    // archive holds the 80 archived and the 40 sent; two rich threads, seven
    // of the reading pane's (the forward among them) and the three
    // invitation threads in the inbox
    EXPECT_EQ(perBox, expected);
    // The totals below follow from the same sums. For google, two thirds of 285 is 190, and 190 +
    // 1 + 4 + 3 = 198. For files, 29 of the ordinary threads, then 2 rich ones, 2 pictures, the
    // meeting and 3 invitations make 37.
    EXPECT_EQ(inboxUnread, 44); // with the three invitation threads
    EXPECT_EQ(starred, 20);
    EXPECT_EQ(sent, 44); // the 40 sent threads, the two rich ones, the walk-through and the meeting
    EXPECT_EQ(followUps, 5); // four sent threads, and one inbox thread whose time has passed
    // two thirds of 285, one rich thread, four of the reading pane's and the
    // three invitation threads
    EXPECT_EQ(google, 198);
    // one in ten, the rich threads, the two pictures, the meeting and the
    // three invitation threads
    EXPECT_EQ(withAttachment, 37);
    EXPECT_EQ(demo.drafts.size(), 11u);
    // Counts the drafts that pass a test. The map's entries are pairs of id and draft, and the
    // wrapper hands just the draft to the test.
    const auto draftsWhere = [&](const std::function<bool(const QJsonObject &)> &test) {
        return std::count_if(demo.drafts.begin(), demo.drafts.end(), [&](const auto &d) { return test(d.second); });
    };
    // Every draft says where it stands; the send-later ones have a date.
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) { return d.value("status").isString(); }), 11);
    // This count and the next belong together. A draft counted here has "scheduled" and so is
    // counted there too; as both are 3, they are the same three drafts. No other draft, the failed
    // one included, carries "scheduled" or "sendAt".
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) {
        return d.value("status") == "scheduled" && d.value("scheduled").isString();
    }),
        3);
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) { return d.contains("scheduled") || d.contains("sendAt"); }), 3);
    // One the service could not send, and it is no scheduled one.
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) { return d.value("status") == "failed"; }), 1);
    // A reply whose body ends in the quote it answers, one with a file, one
    // with an invitation.
    EXPECT_EQ(draftsWhere([&](const QJsonObject &d) {
        // The thread the draft names has to exist in the seed: a reply to an unknown id would
        // count 0 here, even with a quote in its body.
        return demo.threads.count(d.value("threadV2").toString()) == 1
            && d.value("body").toString().contains("<div class=\"gmail_extra\">");
    }),
        1);
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) { return d.value("attachments").toArray().size() == 1; }), 1);
    // The invitation has to be in both places, as an object on the draft and as markup in its
    // body; either one alone does not count.
    EXPECT_EQ(draftsWhere([](const QJsonObject &d) {
        return d.value("calendarInvite").isObject() && d.value("body").toString().contains("ov-calendar-invite");
    }),
        1);
    // A template without the "team" key is the user's own. The shared ones are left out here and
    // looked at in the next test.
    EXPECT_EQ(std::count_if(demo.templates.begin(), demo.templates.end(),
                  [](const auto &entry) { return !entry.second.contains("team"); }),
        7);
    EXPECT_EQ(demo.contacts.size(), 66u);
    EXPECT_EQ(demo.contactGroups.size(), 4u);
    EXPECT_EQ(demo.contactGroups.at("g3").value("team").toString(), "team-porthaven") << "the team's Board";
    EXPECT_EQ(demo.contactNotes.size(), 7u);
}

// The demo user's team: its members, the two templates it shares (neither
// found by the chooser's "meet"), a CRM ready to connect and the first
// record of its stream; both mailboxes name it.
TEST(DemoSeed, TheUsersTeamSharesTwoTemplatesAndStartsItsStream)
{
    const auto state = seededState();
    const auto &demo = state->users.at("demo-user");
    EXPECT_EQ(localservice::LocalServiceState::teamOf(demo), "team-porthaven");
    for (const QJsonValue &account : demo.user.value("accounts").toArray()) {
        const QJsonObject mailbox = account.toObject();
        // Aliases are passed over: the alias in the expected user further down has no "team" key,
        // unlike the google and imap accounts.
        if (mailbox.value("type") != "alias") {
            EXPECT_EQ(mailbox.value("team"), "team-porthaven") << mailbox.value("id").toString().toStdString();
        }
    }
    ASSERT_EQ(state->teams.size(), 1u);
    const localservice::TeamRecords &team = state->teams.at("team-porthaven");
    EXPECT_EQ(team.team.value("name"), "Porthaven Studio");
    // An exact match, so the demo user has to be the sole admin.
    EXPECT_EQ(team.team.value("admins"), QJsonArray { "demo-user" });
    QStringList members;
    // The names are gathered in stored order and compared as a list, so reordering the team's
    // members fails the test.
    for (const QJsonObject &member : team.members) {
        members << member.value("firstName").toString() + " " + member.value("lastName").toString();
        // The demo user is left out of these two checks: the expected user further down has an
        // address at another domain and picture 7, which neither check would accept.
        if (member.value("id") != "demo-user") {
            EXPECT_TRUE(member.value("email").toString().endsWith("@orvanta-demo.invalid"));
            // Anchored at both ends: the stored path has to be relative, with no host in front,
            // and name picture 4 or 6.
            EXPECT_TRUE(
                QRegularExpression("^img/avatar/[46]\\.png$").match(member.value("photoUrl").toString()).hasMatch());
        }
    }
    EXPECT_EQ(members, (QStringList { "Dana Demo", "Iris Marlow", "Teo Lindqvist" }));

    QStringList authors;
    for (const auto &[id, messageTemplate] : demo.templates) {
        // The user's own templates have no team and drop out here, so that authors ends up with
        // one entry for each shared template.
        if (messageTemplate.value("team") != "team-porthaven")
            continue;
        authors << messageTemplate.value("user").toString();
        // The search ignores case and looks inside words, so "Meeting" in a name, subject or body
        // would fail too.
        for (const char *key : { "name", "subject", "body" })
            EXPECT_FALSE(messageTemplate.value(key).toString().contains("meet", Qt::CaseInsensitive))
                << id.toStdString();
    }
    // The loop runs in the order of the template ids. Sorting makes the comparison depend on who
    // wrote the templates, not on how they are keyed.
    authors.sort();
    EXPECT_EQ(authors, (QStringList { "demo-user", "member-iris" }));

    EXPECT_EQ(state->integrations.at("team-porthaven").at("salesforce").value("status"), "ready");
    QStringList teamStream;
    // User and team entries share one history list. An entry belongs to a team when its team field
    // is filled, and then its userId has to be empty.
    for (const localservice::HistoryEntry &entry : state->history) {
        if (!entry.team.isEmpty()) {
            EXPECT_EQ(entry.team, "team-porthaven");
            EXPECT_TRUE(entry.userId.isEmpty());
            teamStream << entry.record.value("object").toString();
        }
    }
    // Exactly one team entry is expected in the seeded history, so a second one fails even if it
    // is also about the team.
    EXPECT_EQ(teamStream, QStringList { "team" });
}

// The thread rows' marks, each on a thread among the first of its view: sent
// threads whose last message is tracked with no opens and with three, mail to
// the user with two copies, a thread back from read later, one whose
// follow-up time has passed, one without subject.
TEST(DemoSeed, TheFirstRowsCarryTheRowsMarks)
{
    const auto state = seededState();
    const auto &demo = state->users.at("demo-user");
    // Each thread goes into one list at most. The inbox test comes first, so an inbox thread that
    // also has "lastSent" is not among the sent ones.
    std::vector<QJsonObject> inbox;
    std::vector<QJsonObject> sent;
    for (const auto &[id, thread] : demo.threads) {
        if (thread.value("box") == "inbox")
            inbox.push_back(thread);
        else if (thread.contains("lastSent"))
            sent.push_back(thread);
    }
    // Sorts in place, newest first, by comparing the timestamps as text. That gives the order in
    // time because they are ISO dates of one format, with the largest unit first:
    // "2026-01-05T09:30:00.000Z" sorts after "2026-01-05T09:00:00.000Z".
    const auto newestFirst = [](std::vector<QJsonObject> &threads, const char *key) {
        std::sort(threads.begin(), threads.end(), [key](const QJsonObject &a, const QJsonObject &b) {
            return a.value(key).toString() > b.value(key).toString();
        });
    };
    newestFirst(inbox, "sort");
    newestFirst(sent, "lastSent");
    // Fatal, because the loop below indexes the first two entries unchecked.
    ASSERT_GE(sent.size(), 2u);
    std::vector<int> opens;
    for (size_t i = 0; i < 2; ++i) {
        const QJsonObject last = sent[i].value("messages").toArray().last().toObject();
        EXPECT_TRUE(last.value("sent").toBool());
        EXPECT_TRUE(last.value("tracked").toBool());
        opens.push_back(last.value("tracks").toInt());
    }
    // The order counts: the newest sent thread has no opens, the one after it three. An absent
    // "tracks" also reads as 0, which is why "tracked" is checked separately in the loop.
    EXPECT_EQ(opens, (std::vector<int> { 0, 3 }));

    int copied = 0, backFromLater = 0, overdue = 0, noSubject = 0;
    // Eight rows are looked at, and the second condition keeps a shorter inbox from being read
    // past its end. Each mark has to occur exactly once among them, so a change to any of the
    // newest inbox threads can upset these counts.
    for (size_t i = 0; i < 8 && i < inbox.size(); ++i) {
        const QJsonObject &thread = inbox[i];
        const QJsonObject last = thread.value("messages").toArray().last().toObject();
        copied += last.value("to").toArray().size() == 1 && last.value("cc").toArray().size() == 2;
        // Back from later means a "when" after the mail came in and before the demo's start. Mail
        // from Monday set for Tuesday counts if the demo starts on Wednesday; set for Thursday it
        // would still be waiting.
        backFromLater += thread.contains("when")
            && thread.value("when").toString() > thread.value("internal").toString()
            && thread.value("when").toString() < demoStart.toString(Qt::ISODateWithMs);
        // The check for the key is needed: without "waiting" the date reads as an empty string,
        // which sorts before every date, and the thread would count as overdue.
        overdue += thread.contains("waiting")
            && thread.value("waiting").toObject().value("when").toString() < demoStart.toString(Qt::ISODateWithMs);
        noSubject += thread.value("subject").toString().isEmpty();
    }
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(backFromLater, 1);
    EXPECT_EQ(overdue, 1);
    EXPECT_EQ(noSubject, 1);
}

// The participants header needs mail to many: in both accounts, inbox
// threads with four To (the user's own address in other letter case among
// them) and two Cc from a sender whose contact has a picture, and sent
// messages to one blind copy alone; the headers the client reads (the Gmail
// interface's, the stored RFC text) say the same as the thread records.
TEST(DemoSeed, MailGoesToCrowdsAndToOneBlindCopy)
{
    const auto state = seededState();
    const auto &demo = state->users.at("demo-user");
    // Addresses of the contacts that have a picture, kept as written; the lookup further down is
    // therefore sensitive to letter case.
    QSet<QString> withPicture;
    for (const auto &[key, contact] : demo.contacts)
        if (!contact.value("photoUrl").toString().isEmpty())
            withPicture.insert(contact.value("email").toString());
    std::map<QString, QString> ownAddress;
    for (const QJsonValue &account : demo.user.value("accounts").toArray())
        ownAddress[account.toObject().value("id").toString()] = account.toObject().value("email").toString();
    const auto addressOf = [](const QString &recipient) {
        const qsizetype open = recipient.lastIndexOf('<');
        return open < 0 ? recipient : recipient.mid(open + 1).chopped(1);
    };
    // Reads a header from where the account's mail is kept: the Gmail payload's header list, or
    // the stored text of an IMAP message. An empty optional means there is no such header, which
    // differs from a header with an empty value.
    const auto headerOf = [&](const QJsonObject &message, const QString &account, const QString &name) {
        if (account == "google") {
            for (const QJsonValue &header : demo.gmailMessages.at(message.value("id").toString())
                                                .value("payload")
                                                .toObject()
                                                .value("headers")
                                                .toArray())
                if (header.toObject().value("name") == name)
                    return std::optional(header.toObject().value("value").toString());
            return std::optional<QString>();
        }
        // UIDs count from 1 and the folder is a vector, so UID 1 is at index 0. The same step from
        // UID to index recurs in the tests below.
        const QJsonObject location = message.value("imap").toArray().first().toObject();
        const QByteArray text
            = demo.imapFolders.at(location.value("folder").toString()).at(size_t(location.value("uid").toInt() - 1));
        // The line break in front of the name keeps a search for "Cc" from matching inside "Bcc".
        // The value runs up to the next carriage return.
        const QRegularExpressionMatch line
            = QRegularExpression("\r\n" + name + ": ([^\r]*)\r\n").match(QString::fromUtf8(text));
        return line.hasMatch() ? std::optional(line.captured(1)) : std::optional<QString>();
    };
    std::map<QString, int> crowds;
    std::map<QString, int> blind;
    for (const auto &[id, thread] : demo.threads) {
        const QString account = thread.value("account").toString();
        for (const QJsonValue &value : thread.value("messages").toArray()) {
            const QJsonObject message = value.toObject();
            const QStringList to = message.value("to").toVariant().toStringList();
            const QStringList cc = message.value("cc").toVariant().toStringList();
            const QStringList bcc = message.value("bcc").toVariant().toStringList();
            SCOPED_TRACE(id.toStdString());
            // Three or more recipients make a message a crowd. Mail to one or two is passed over,
            // and mail without any falls to the second branch below.
            if (to.size() >= 3) {
                EXPECT_EQ(thread.value("box"), "inbox");
                EXPECT_EQ(cc.size(), 2);
                const QString own = ownAddress[account];
                EXPECT_EQ(std::count_if(to.begin(), to.end(),
                              [&](const QString &r) { return addressOf(r).toLower() == own && addressOf(r) != own; }),
                    1)
                    << to.join(", ").toStdString();
                EXPECT_TRUE(withPicture.contains(addressOf(message.value("from").toString())));
                // The header has to list the recipients in the record's order, joined by a comma
                // and a space.
                EXPECT_EQ(headerOf(message, account, "To"), to.join(", "));
                EXPECT_EQ(headerOf(message, account, "Cc"), cc.join(", "));
                ++crowds[account];
            }
            if (to.isEmpty()) {
                EXPECT_TRUE(message.value("sent").toBool());
                EXPECT_TRUE(cc.isEmpty());
                // Fatal, since bcc.first() below needs an entry.
                ASSERT_EQ(bcc.size(), 1);
                // The header has to be absent altogether; a "To" with an empty value would fail
                // here.
                EXPECT_EQ(headerOf(message, account, "To"), std::nullopt);
                EXPECT_EQ(headerOf(message, account, "Bcc"), bcc.first());
                ++blind[account];
            }
        }
    }
    // The newest mail of each account's inbox is such a crowd.
    for (const QString account : { "google", "imap" }) {
        // Starts out empty, so its sort date reads as an empty string and the first matching
        // thread replaces it; after that the later date wins.
        QJsonObject newest;
        for (const auto &[id, thread] : demo.threads)
            if (thread.value("account") == account && thread.value("box") == "inbox"
                && thread.value("sort").toString() > newest.value("sort").toString())
                newest = thread;
        EXPECT_GE(newest.value("messages").toArray().last().toObject().value("to").toArray().size(), 3)
            << account.toStdString();
    }
    // These count messages, not threads. Without them the checks in the loop would pass on a seed
    // with no crowds at all. Blind copies need to occur in just one of the accounts.
    EXPECT_GT(crowds["google"], 10);
    EXPECT_GT(crowds["imap"], 10);
    EXPECT_GT(blind["google"] + blind["imap"], 0);
}

// The reading pane's threads: five messages whose third is unread, a small
// picture in each kind of mailbox, a meeting's calendar file on the last
// message alone. An IMAP mailbox lists every file under the part number the
// stored message gives it (the text is part 1), as the client fetches it.
TEST(DemoSeed, TheReadingPanesThreadsAndEveryIMAPFileIsAPartOfItsMessage)
{
    const auto state = seededState();
    const auto &demo = state->users.at("demo-user");
    // An unknown id is reported and gives an empty array, so the lookup never dereferences the end
    // iterator. The check is not a fatal one because GoogleTest allows those only in functions
    // that return void, and this lambda returns a value. Callers stop at their own size checks.
    const auto messagesOf = [&](const char *id) {
        const auto thread = demo.threads.find(QLatin1String(id));
        EXPECT_NE(thread, demo.threads.end()) << id;
        return thread == demo.threads.end() ? QJsonArray() : thread->second.value("messages").toArray();
    };
    const QJsonArray walk = messagesOf("readingthread00000000001");
    std::vector<bool> read;
    for (const QJsonValue &message : walk)
        read.push_back(message.toObject().value("read").toBool());
    // Comparing the whole list fixes the number of messages as well as the place of the unread
    // one.
    EXPECT_EQ(read, (std::vector<bool> { true, true, false, true, true }));
    EXPECT_EQ(demo.threads.at("readingthread00000000001").value("box"), "inbox");
    for (const char *badge : { "readingthread00000000002", "readingthread00000000003" }) {
        const QJsonArray messages = messagesOf(badge);
        ASSERT_EQ(messages.size(), 1) << badge;
        const QJsonArray files = messages.first().toObject().value("attachments").toArray();
        ASSERT_EQ(files.size(), 1) << badge;
        EXPECT_EQ(files.first().toObject().value("mime"), "image/png");
        EXPECT_LT(files.first().toObject().value("length").toInt(), 4096);
    }
    EXPECT_EQ(demo.threads.at("readingthread00000000003").value("account"), "imap");
    // The file has to be on the second message and not on the first, so both are looked at.
    const QJsonArray plan = messagesOf("readingthread00000000004");
    ASSERT_EQ(plan.size(), 2);
    EXPECT_TRUE(plan.first().toObject().value("attachments").toArray().isEmpty());
    EXPECT_EQ(
        plan.last().toObject().value("attachments").toArray().first().toObject().value("filename"), "planning.ics");

    // A newsletter in each kind of mailbox, linking to its unsubscribe page.
    for (const auto &[id, account] :
        { std::pair { "readingthread00000000005", "google" }, std::pair { "readingthread00000000006", "imap" } }) {
        SCOPED_TRACE(id);
        const QJsonArray news = messagesOf(id);
        ASSERT_EQ(news.size(), 1);
        EXPECT_EQ(demo.threads.at(QLatin1String(id)).value("account"), account);
        EXPECT_EQ(demo.threads.at(QLatin1String(id)).value("box"), "inbox");
    }
    // Walks down to the first part's body and decodes it. Gmail uses the URL-safe base64 alphabet,
    // with - and _ in place of + and /, hence the option.
    const QByteArray harbour = QByteArray::fromBase64(demo.gmailMessages.at("newsmessage00001")
                                                          .value("payload")
                                                          .toObject()
                                                          .value("parts")
                                                          .toArray()
                                                          .first()
                                                          .toObject()
                                                          .value("body")
                                                          .toObject()
                                                          .value("data")
                                                          .toString()
                                                          .toLatin1(),
        QByteArray::Base64UrlEncoding);
    // This is HTML source, so the ampersand in the link is still escaped: &amp; stands for the
    // single & between the two query fields.
    EXPECT_TRUE(harbour.contains(
        R"(<a href="http://news.harbour.invalid/unsubscribe?list=harbour&amp;member=demo">Unsubscribe</a>)"));
    const std::vector<QByteArray> &inbox = demo.imapFolders.at("INBOX");
    EXPECT_TRUE(std::any_of(inbox.begin(), inbox.end(), [](const QByteArray &mail) {
        // Its HTML part, in base64 on one line.
        const qsizetype html = mail.indexOf("base64\r\n\r\n");
        // The marker "base64" with its two line breaks is 10 characters long. Found at 200, it
        // puts the data at 210; with the next line break at 1210, mid() takes 1210 - 200 - 10 =
        // 1000 characters. The test for html >= 0 comes before the decoding, so a mail without the
        // marker is not cut at a wrong place.
        return mail.contains("Subject: Trail Club news") && html >= 0
            && QByteArray::fromBase64(mail.mid(html + 10, mail.indexOf("\r\n", html + 10) - html - 10))
                   .contains("http://news.trails.invalid/unsubscribe");
    }));

    // A forward in the IMAP-style mailbox: the forwarded message attached
    // whole, no file listed.
    const QJsonArray forward = messagesOf("readingthread00000000007");
    ASSERT_EQ(forward.size(), 1);
    EXPECT_EQ(demo.threads.at("readingthread00000000007").value("account"), "imap");
    EXPECT_EQ(demo.threads.at("readingthread00000000007").value("box"), "inbox");
    EXPECT_TRUE(forward.first().toObject().value("attachments").toArray().isEmpty());
    // The record names folder and UID; the message text itself is in the folder's list.
    const QJsonObject forwardPlace = forward.first().toObject().value("imap").toArray().first().toObject();
    const QByteArray forwarded = demo.imapFolders.at("INBOX").at(size_t(forwardPlace.value("uid").toInt() - 1));
    EXPECT_TRUE(forwarded.contains("Subject: FW: Roof inspection\r\n"));
    // The blank line ends the part's own headers, and the forwarded message has to start right
    // after it with its From line.
    EXPECT_TRUE(forwarded.contains("Content-Type: message/rfc822\r\n\r\nFrom: "));

    // Counts the files seen, so that the loop cannot pass by finding none to check.
    int imapFiles = 0;
    for (const auto &[id, thread] : demo.threads) {
        if (thread.value("account") != "imap")
            continue;
        for (const QJsonValue &value : thread.value("messages").toArray()) {
            const QJsonObject message = value.toObject();
            // The first location is the one used to find the stored text that the file list is
            // checked against.
            const QJsonObject location = message.value("imap").toArray().first().toObject();
            const QByteArray stored = demo.imapFolders.at(location.value("folder").toString())
                                          .at(size_t(location.value("uid").toInt() - 1));
            for (const QJsonValue &file : message.value("attachments").toArray()) {
                SCOPED_TRACE(id.toStdString());
                bool number = false;
                // An id such as "2" is a part number. "1" fails because that part is the text, and
                // an id that is no number leaves the flag false.
                const int part = file.toObject().value("id").toString().toInt(&number);
                EXPECT_TRUE(number && part >= 2) << file.toObject().value("id").toString().toStdString();
                EXPECT_TRUE(stored.contains("multipart/mixed"));
                // The name has to stand in the stored message in quotes and as UTF-8, the same as
                // in the record.
                EXPECT_TRUE(
                    stored.contains("filename=\"" + file.toObject().value("filename").toString().toUtf8() + "\""));
                ++imapFiles;
            }
        }
    }
    EXPECT_GT(imapFiles, 10);
}

TEST_F(LocalServiceTest, EveryThreadsContentCanBeRead)
{
    // Gmail-style threads through the Gmail interface with the account's
    // token; IMAP-style ones name a folder and UID for each message.
    const QString googleToken
        = call("POST", "/service/v1/me/accounts/google/token").json.toObject().value("token").toString();
    ASSERT_FALSE(googleToken.isEmpty());
    int read = 0;
    // A copy taken once, so the loop compares the service's answers with one fixed set of records.
    const localservice::UserRecords records = demo();
    for (const auto &[id, thread] : records.threads) {
        const QJsonArray messages = thread.value("messages").toArray();
        if (thread.value("account") == "imap") {
            // The mail server gets each folder's messages in UID order from 1.
            for (const QJsonValue &message : messages) {
                const QJsonObject location = message.toObject().value("imap").toArray().first().toObject();
                const auto folder = records.imapFolders.find(location.value("folder").toString());
                ASSERT_NE(folder, records.imapFolders.end());
                const int uid = location.value("uid").toInt();
                // Has to be fatal and come first: operator[] in the next check does not test its
                // index.
                ASSERT_TRUE(uid >= 1 && uid <= int(folder->second.size()));
                // The line break at the end makes the id match in full, so that one id being the
                // start of another is not taken for it.
                EXPECT_TRUE(folder->second[size_t(uid - 1)].contains(
                    "Message-ID: " + message.toObject().value("rfcId").toString().toUtf8() + "\r\n"));
            }
            // IMAP threads are checked against the stored folders and do not count towards the
            // total at the end.
            continue;
        }
        // The Gmail interface knows the thread by its "apiId", not by the key it has in the
        // records.
        HttpRequest r = request("GET", "/google/gmail/v1/users/me/threads/" + thread.value("apiId").toString());
        r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + googleToken.toLatin1())));
        const Answer answer = send(r);
        ASSERT_EQ(answer.status, 200) << id.toStdString();
        const QJsonArray bodies = answer.json.toObject().value("messages").toArray();
        // The interface has to serve as many messages as the record lists.
        ASSERT_EQ(bodies.size(), messages.size());
        for (const QJsonValue &body : bodies) {
            // The first part is the one that holds the text; any files come after it.
            const QJsonObject text
                = body.toObject().value("payload").toObject().value("parts").toArray().first().toObject();
            const QString data = text.value("body").toObject().value("data").toString();
            // Needed beside the padding check below, which empty data would pass. On that check: 5
            // bytes encode to 7 characters and one "=", and without the padding 7 % 4 would be 3.
            EXPECT_FALSE(QByteArray::fromBase64(data.toLatin1(), QByteArray::Base64UrlEncoding).isEmpty());
            // With its padding, as the client decodes it.
            EXPECT_EQ(data.size() % 4, 0) << id.toStdString();
        }
        ++read;
    }
    // The same number as the google threads counted in the views test, so no Gmail-style thread
    // was skipped.
    EXPECT_EQ(read, 198); // with the rich thread, the reading pane's and the invitation threads
}

TEST_F(LocalServiceTest, UserAndThreadGoOutWithTheWireKeys)
{
    const QJsonObject user = call("GET", "/service/v1/me").json.toObject();
    // The IMAP-style signature's picture, served where the library downloads it.
    const QByteArray picture = call("GET", "/service/v2/me/accounts/imap/signatureImages/sig-imap-logo/cloudFile").body;
    // The file signature shows that the body is a picture and no error text; its size goes into
    // the expected user below.
    EXPECT_TRUE(picture.startsWith("\x89PNG"));
    // The text is JSON only once SIGNATURE_LENGTH has become the picture's byte count, so the
    // replacement is done before parsing. A slip in the text gives an empty object: the loop below
    // would then check nothing, and the comparison of the key lists would fail.
    const QJsonObject expectedUser
        = QJsonDocument::fromJson(QByteArray(R"({
        "id": "demo-user", "email": "demo@orvanta.invalid", "firstName": "Dana", "lastName": "Demo",
        "organization": "Orvanta Demo", "position": "Product lead",
        "preferences": {"swipeShortLeft": "archive", "swipeLongLeft": "trash", "swipeShortRight": "later",
                        "swipeLongRight": "list", "blockTrackingPixels": true},
        "photoUrl": "http://127.0.0.1:1/service/img/avatar/7.png",
        "updated": "2026-01-05T09:00:00.000Z", "devices": [],
        "lists": [{"id": "projects", "name": "Projects", "color": "#3478f6", "hide": false,
                   "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z"},
                  {"id": "projects-2026", "name": "Projects/2026", "color": "#3478f6", "hide": false,
                   "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z"},
                  {"id": "clients", "name": "Clients", "color": "#d347ae", "hide": false,
                   "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z"},
                  {"id": "clients-work", "name": "Clients/Work", "color": "#d347ae", "hide": false,
                   "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z"}],
        "accounts": [
          {"id": "google", "email": "dana.demo@gmail.invalid", "team": "team-porthaven", "name": "Dana Demo",
           "type": "google", "status": "ok",
           "photoUrl": "http://127.0.0.1:1/service/img/avatar/3.png", "mailSynced": "2026-01-05T09:30:00.000Z",
           "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z", "signatureImages": [],
           "signature": "<div style=\"color:#555555\">Dana Demo<br>Product lead, Orvanta Demo</div>",
           "autoBcc": "dana.records@orvanta-demo.invalid"},
          {"id": "imap", "email": "dana@mail.orvanta.invalid", "team": "team-porthaven", "name": "Dana Demo",
           "type": "imap", "status": "ok",
           "photoUrl": "http://127.0.0.1:1/service/img/avatar/5.png", "mailSynced": "2026-01-05T09:30:00.000Z",
           "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z",
           "signatureImages": [{"id": "sig-imap-logo", "filename": "sig-imap-logo.png", "type": "image/png",
                                "length": SIGNATURE_LENGTH, "cloudFile": "demo-signature-imap.png",
                                "created": "2026-01-05T09:00:00.000Z", "updated": "2026-01-05T09:00:00.000Z"}],
           "signature": "<table cellpadding=\"0\" cellspacing=\"0\"><tr><td style=\"padding-right:10px\"><img data-ov-signature-image-id=\"sig-imap-logo\" src=\"sig-imap-logo\" alt=\"Orvanta Demo\" width=\"48\" height=\"48\"></td><td style=\"color:#555555\">Dana Demo<br>Orvanta Demo, Porthaven</td></tr></table>",
           "imap": {"host": "127.0.0.1", "port": 993, "ssl": true, "username": "dana"}},
          {"id": "alias", "email": "dana@orvanta-demo.invalid", "name": "Dana Demo", "type": "alias",
           "account": "google", "status": "ok", "created": "2026-01-05T09:00:00.000Z",
           "updated": "2026-01-05T09:00:00.000Z", "signatureImages": []}]
    })")
                                      .replace("SIGNATURE_LENGTH", QByteArray::number(picture.size())))
              .object();
    // Going key by key names the field that differs. Comparing the key lists afterwards catches
    // what the loop cannot see, a key the service sends and the text does not have.
    for (const QString &key : expectedUser.keys())
        EXPECT_EQ(user.value(key), expectedUser.value(key)) << key.toStdString();
    EXPECT_EQ(user.keys(), expectedUser.keys());
    EXPECT_FALSE(user.contains("password"));

    // The newest Gmail-style inbox thread of the default seed, key by key.
    const QJsonObject thread = call("GET", "/service/v2/threads", {}, { { "box", "inbox" }, { "account", "google" } })
                                   .json.toArray()
                                   .first()
                                   .toObject();
    // keys() returns the names sorted, so a new one has to be put in its alphabetical place.
    // Optional keys such as "lastSent", "waiting" or "when" are absent from this thread, and
    // adding one to it fails here.
    const QStringList threadKeys
        = { "account", "apiId", "box", "id", "internal", "messages", "sort", "status", "subject" };
    EXPECT_EQ(thread.keys(), threadKeys);
    EXPECT_EQ(thread.value("box"), "inbox");
    EXPECT_EQ(thread.value("status"), "resolved");
    const QJsonObject message = thread.value("messages").toArray().first().toObject();
    // Sorted for the same reason as the thread's keys.
    const QStringList messageKeys = { "attachments", "bcc", "cc", "from", "id", "internal", "read", "rfcId", "sent",
        "snippet", "starred", "status", "subject", "to" };
    EXPECT_EQ(message.keys(), messageKeys);
    // A display name, a space, then an address with a single @ in angle brackets at the very end.
    EXPECT_TRUE(message.value("from").toString().contains(QRegularExpression(" <[^@>]+@[^>]+>$")));

    // Snippets read as text: a heading or paragraph's end is a space, never
    // glued to the next block's first word.
    const QRegularExpression glued(QStringLiteral("[a-z][.!?:]?[A-Z][a-z]"));
    int snippets = 0;
    for (const auto &[id, stored] : demo().threads) {
        for (const QJsonValue &each : stored.value("messages").toArray()) {
            const QString snippet = each.toObject().value("snippet").toString();
            // The pattern finds a small letter followed directly, or after one punctuation mark,
            // by a capitalised word: "update.The" and "updateThe" match, "update. The" does not.
            // Seeded text with a word like "GitHub" in a snippet would match too.
            EXPECT_FALSE(snippet.contains(glued)) << snippet.toStdString();
            ++snippets;
        }
    }
    EXPECT_GT(snippets, 20);
}

TEST_F(LocalServiceTest, GmailBatchAnswersEachEmbeddedReadForTheTokensAccountOnly)
{
    const QString googleToken
        = call("POST", "/service/v1/me/accounts/google/token").json.toObject().value("token").toString();
    const localservice::UserRecords records = demo();
    // Any message does as the first target. The thread is then chosen so that it is not this
    // message's own, which keeps the two answers apart.
    const auto message = records.gmailMessages.begin();
    QString thread;
    for (const auto &[id, t] : records.threads)
        if (t.value("account") == "google" && t.value("apiId") != message->second.value("threadId")) {
            thread = t.value("apiId").toString();
            break;
        }
    const QByteArray boundary = "orvanta70234xdf798098324";
    QByteArray body;
    // A known message, a known thread and an unknown message. All entries of the braced list need
    // one type for the loop to deduce it, hence the explicit QByteArray on the last. The lines end
    // in a bare \n, which the service has to accept.
    for (const QByteArray &target : { "/gmail/v1/users/me/messages/" + message->first.toLatin1(),
             "/gmail/v1/users/me/threads/" + thread.toLatin1(), QByteArray("/gmail/v1/users/me/messages/unknown") })
        body += "--" + boundary + "\nContent-Type: application/http\n\nGET " + target + "\n\n";
    body += "--" + boundary + "--";
    HttpRequest batch = request("POST", "/google/batch");
    batch.body = body;
    batch.headers.append(qMakePair(QByteArray("Content-Type"), "multipart/mixed; boundary=" + boundary));
    // Copied before the token is added to the other request, so this one stays without it while
    // the rest is identical.
    HttpRequest anonymous = batch;
    batch.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + googleToken.toLatin1()));

    // Without a token the batch is refused as a whole, not part by part.
    EXPECT_EQ(send(anonymous).status, 401);
    // The handler is called directly to get at the reply itself, with the headers that name the
    // answer's boundary.
    std::optional<HttpReply> reply = gmail.handle(batch);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), 200);
    QByteArray type;
    // Header names do not depend on letter case, so they are compared without it.
    for (const auto &[name, value] : reply->headers())
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            type = value;
    ASSERT_TRUE(type.contains("boundary=")) << type.toStdString();
    const QByteArray answer = reply->body();
    // The outer status is 200 even though one read fails; each embedded answer has its own status
    // line, here two found and one not.
    EXPECT_EQ(answer.count("HTTP/1.1 200 OK"), 2);
    EXPECT_EQ(answer.count("HTTP/1.1 404 Not Found"), 1);
    EXPECT_TRUE(answer.contains("\"id\":\"" + message->first.toLatin1() + "\""));
    // Matched as text, so this relies on compact JSON with nothing between "id" and "messages".
    EXPECT_TRUE(answer.contains("\"id\":\"" + thread.toLatin1() + "\",\"messages\":["));
}

TEST_F(LocalServiceTest, GmailSingleReadsServeAMessageAndItsFileForTheTokensAccountOnly)
{
    const QString googleToken
        = call("POST", "/service/v1/me/accounts/google/token").json.toObject().value("token").toString();
    const localservice::UserRecords records = demo();
    QString messageId;
    QJsonObject file;
    // Both variables are set together, so the file belongs to the message. The loop does not stop
    // at the first find; the last one is used.
    for (const auto &[id, message] : records.gmailMessages) {
        for (const QJsonValue &part : message.value("payload").toObject().value("parts").toArray()) {
            if (part.toObject().value("body").toObject().contains("attachmentId")) {
                messageId = id;
                file = part.toObject().value("body").toObject();
            }
        }
    }
    ASSERT_FALSE(messageId.isEmpty());
    // Makes one read with the given token, so that the cases below differ only in path and token.
    const auto read = [&](const QString &path, const QString &bearer) {
        HttpRequest r = request("GET", "/google/gmail/" + path);
        r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toLatin1())));
        return send(r);
    };
    const QString attachment
        = "v1/users/me/messages/" + messageId + "/attachments/" + file.value("attachmentId").toString();
    // Each refusal changes one thing in a request that otherwise works. The encoded slash must not
    // be taken for a path separator after a valid message id, a file id must match to its last
    // character, and a valid path does not help an unknown token.
    const struct {
        const char *name;
        QString path;
        QString bearer;
        int status;
    } cases[] = {
        { "a message", "v1/users/me/messages/" + messageId, googleToken, 200 },
        { "its file", attachment, googleToken, 200 },
        { "an id with an encoded slash", "v1/users/me/messages/" + messageId + "%2Fx", googleToken, 404 },
        { "another file of the message", attachment + "x", googleToken, 404 },
        { "an unknown token", attachment, "not-a-token", 401 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.path, c.bearer).status, c.status);
    }
    const QJsonObject bytes = read(attachment, googleToken).json.toObject();
    // The file read on its own has to equal what the message's part holds, in data and in size.
    EXPECT_EQ(bytes.value("data"), file.value("data"));
    EXPECT_EQ(bytes.value("size"), file.value("size"));
}

// The demo's "Project update" carries the brief as a plain file: listed
// with the template, its upload served whole, copied into a draft that takes
// the template, and gone from the template after its DELETE.
TEST_F(LocalServiceTest, TheProjectUpdateTemplateCarriesTheBriefAsAFile)
{
    // Stays empty if the template is not listed; the size check below then stops the test.
    QJsonObject update;
    for (const QJsonValue &value : call("GET", "/service/v1/templates").json.toArray()) {
        if (value.toObject().value("id") == "tpl-update")
            update = value.toObject();
    }
    const QJsonArray files = update.value("attachments").toArray();
    ASSERT_EQ(files.size(), 1);
    const QJsonObject brief = files.first().toObject();
    EXPECT_EQ(brief.value("filename"), "project-brief.pdf");
    EXPECT_EQ(brief.value("type"), "application/pdf");
    EXPECT_EQ(brief.value("template"), "tpl-update");
    EXPECT_FALSE(brief.value("inline").toBool());
    EXPECT_FALSE(brief.value("cloud").toBool());
    const Answer file = send(request("GET", "/service/uploads/" + brief.value("cloudFile").toString()));
    ASSERT_EQ(file.status, 200);
    EXPECT_TRUE(file.body.startsWith("%PDF"));
    // The length in the listing has to be the real byte count of the upload.
    EXPECT_EQ(file.body.size(), brief.value("length").toInteger());

    const localservice::UserRecords records = demo();
    ASSERT_FALSE(records.drafts.empty());
    // Any draft will do, so the first one is taken; the check above makes sure there is one.
    const QString draftId = records.drafts.begin()->first;
    // The request names the template and the file's id and sends no bytes: the service makes the
    // copy itself.
    const Answer copied = call("POST", "/service/v1/drafts/" + draftId + "/attachments",
        QJsonObject { { "template", "tpl-update" }, { "id", brief.value("id") } });
    ASSERT_EQ(copied.status, 200);
    const QString copy = copied.json.toObject().value("cloudFile").toString();
    // The copy needs a name of its own. With a shared one, the DELETE below could take the draft's
    // file along with the template's.
    EXPECT_NE(copy, brief.value("cloudFile").toString());
    EXPECT_EQ(send(request("GET", "/service/uploads/" + copy)).body, file.body);

    EXPECT_EQ(
        call("DELETE", "/service/v1/templates/tpl-update/attachments/" + brief.value("id").toString()).status, 200);
    // demo() is called again because records was taken before the DELETE.
    EXPECT_TRUE(demo().templates.at("tpl-update").value("attachments").toArray().isEmpty());
    // The draft's copy stays.
    EXPECT_EQ(send(request("GET", "/service/uploads/" + copy)).status, 200);
}
