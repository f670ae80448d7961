// The signed-in user and its accounts and preferences are shared between
// threads: one thread replaces the user and changes its records while others
// read them.
#include "support/SignIn.h"

#include "Base/Network/Session.h"
#include "User/Account.h"
#include "User/Preferences.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvanta;
using orvanta::test::jsonObject;

namespace {

// The id is also the name of the "box" account, so a reader can tell a mix of two users:
// generation 7 gives the id "u7" and a box named "u7". The alias is given with a display name and
// capitals, while the readers expect its bare address in lower case.
std::shared_ptr<User> makeUser(int generation)
{
    const QString id = QStringLiteral("u%1").arg(generation);
    return std::make_shared<User>(jsonObject(QStringLiteral(R"({"id": "%1", "preferences": {"defaultAccount": "box"},
        "accounts": [{"id": "box", "type": "imap", "preset": "fastmail", "name": "%1"},
                     {"id": "al", "type": "alias", "account": "box", "email": "A <A@Example.com>"}]})")
                                                 .arg(id)
                                                 .toUtf8()
                                                 .constData()));
}

} // namespace

TEST(SharedRecords, ReadersSeeWholeRecordsWhileAWriterReplacesAndChangesThem)
{
    constexpr int readsPerReader = 400;
    constexpr int readerCount = 3;
    // A user has to be in place before the threads start, because the readers use currentUser()
    // without a null check.
    Session::instance().setCurrentUser(makeUser(0));
    std::atomic<int> readersDone = 0;
    std::atomic<int> inconsistencies = 0;
    // A plain int is enough: the writer thread alone changes it, and the main thread reads it
    // after joining the writer.
    int generation = 0;

    // The writer keeps replacing and changing the user until every reader has
    // done its reads.
    std::thread writer([&] {
        while (readersDone < readerCount) {
            const std::shared_ptr<User> user = makeUser(++generation);
            Session::instance().setCurrentUser(user);
            const std::shared_ptr<Account> box = user->accountForId("box");
            // The values 0 to 4 are the range that the readers accept for followUp below; change
            // both together.
            for (int change = 0; change < 5; ++change) {
                // This writes the name the account already has, so the rule that the name equals
                // the user's id holds before, during and after the write.
                box->setName(user->id());
                box->setSignature(QStringLiteral("<p>%1</p>").arg(change));
                Preferences::sharedPreferences()->update(
                    [change](Preferences::Settings &settings) { settings.followUp = change; });
            }
        }
    });

    std::vector<std::thread> readers;
    for (int r = 0; r < readerCount; ++r) {
        readers.emplace_back([&] {
            for (int read = 0; read < readsPerReader; ++read) {
                // The shared pointer keeps this user alive for the whole pass, even when the
                // writer puts another one in its place meanwhile.
                const std::shared_ptr<User> user = Session::instance().currentUser();
                // Id and account name are taken from one JSON value, so a mismatch means that the
                // record itself was mixed, not that two reads fell on either side of a change.
                const QJsonObject json = user->json();
                const QJsonObject box = json.value("accounts").toArray().at(0).toObject();
                // An account's name always names the user that holds it.
                if (box.value("name").toString() != json.value("id").toString())
                    ++inconsistencies;
                const std::shared_ptr<Account> account = user->accountForId("box");
                // The writer changes none of these, and each generation is built with the same
                // values, so they can be compared exactly.
                if (account->mailProviderType() != MailProviderType::fastMail
                    || account->aliases() != QStringList({ "a@example.com" }) || account->indexString() != "00000000")
                    ++inconsistencies;
                // The shared preferences are asked for afresh and may belong to a later user than
                // the one above, so just the range is checked. A missing key reads as 0, which is
                // within it.
                const qint64 followUp = Preferences::sharedPreferences()->json().value("followUp").toInteger();
                if (followUp < 0 || followUp > 4)
                    ++inconsistencies;
            }
            ++readersDone;
        });
    }
    // The threads hold references to locals of this test, so all of them must be joined before it
    // returns.
    for (std::thread &reader : readers)
        reader.join();
    writer.join();
    EXPECT_EQ(inconsistencies, 0);
    // The writer raises the number and installs that user in the same round, so after the join the
    // last number and the current user belong together.
    EXPECT_EQ(Session::instance().currentUser()->id(), QStringLiteral("u%1").arg(generation));
}
