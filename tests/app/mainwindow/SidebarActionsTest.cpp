// The contact card's buttons: a group picked in the popover (the contact
// stored at the group's level first, the chain run to its end when someone
// else is chosen meanwhile), sharing a private contact with the team and a
// new message to the contact, against the service double serving the demo
// state, its requests recorded.
#include "ContactCardFixture.h"

#include "controls/Button.h"
#include "controls/ViewFades.h"
#include "kit/Popover.h"
#include "popovers/ContactGroupPopoverViewController.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace orvanta::test {
namespace {

const QString kiraRecipient = QStringLiteral("Kira Novak <kira.novak@tailspin.invalid>");
const QString mayaSender = QStringLiteral("Maya Okafor <maya.okafor@northwind.invalid>");

// The main window's part: the recipients it is asked to write to.
struct WrittenRecipients : ExpandRequests {
    QStringList written;
    void emailAddressWasSelected(const QString &email) override { written << email; }
};

bool actionAlertShown()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(window) && window->isVisible())
            return true;
    }
    return false;
}

class SidebarActionsTest : public ContactCardFixture {
protected:
    void SetUp() override
    {
        ContactCardFixture::SetUp();
        TeamStore::sharedInstance().setCurrentTeam(porthaven());
    }
    void TearDown() override
    {
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        ContactCardFixture::TearDown();
    }
    // The POST paths that reached the service under v2/contacts, in order.
    QStringList contactPosts() const
    {
        QStringList paths;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path.startsWith("/service/v2/contacts"))
                paths << request.path;
        }
        return paths;
    }
    // The alert that opens next, read and answered; empty until it has.
    std::shared_ptr<QString> readNextAlert()
    {
        auto told = std::make_shared<QString>();
        answerNextMessageBox(QStringLiteral("Ok"),
            [told](QMessageBox *box) { *told = box->text() + QLatin1Char('|') + box->informativeText(); });
        return told;
    }
    bool waitUntil(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    static ContactGroup board() { return storedGroup(QStringLiteral("g3")); }
    QString teamApplyPath() const
    {
        return QStringLiteral("/service/v2/contacts/") + sidebar->contact()->idHash(ContactType::team)
            + QStringLiteral("/apply");
    }
};

TEST_F(SidebarActionsTest, AddToGroupOpensThePickerAtTheButtonAndAPickWithoutAContactSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    sidebar->configureEmptyWithNoContactSelected(true);
    // The button stays usable while hidden from the empty card.
    sidebar->addToGroupButtonPressed();
    run(100ms);
    Popover *popover = sidebar->popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->behavior(), Popover::Behavior::transient);
    EXPECT_TRUE(dynamic_cast<ContactGroupPopoverViewController *>(popover->contentViewController()));

    sidebar->contactGroupWasSelected(board());
    run(300ms);
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(contactPosts().isEmpty());

    // With a contact, the picker sits at the button's top, or under it when
    // the window has no room above.
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    click(sidebar->addToGroupButton());
    run(100ms);
    ASSERT_TRUE(sidebar->popover());
    EXPECT_TRUE(sidebar->popover()->isShown());
    const QRect button(
        sidebar->addToGroupButton()->mapTo(sidebar->view(), QPoint(0, 0)), sidebar->addToGroupButton()->size());
    const QRect frame(
        sidebar->popover()->frame()->mapTo(sidebar->view(), QPoint(0, 0)), sidebar->popover()->frame()->size());
    if (sidebar->popover()->shownEdge() == Popover::Edge::top)
        EXPECT_LE(frame.bottom(), button.top());
    else
        EXPECT_GE(frame.top(), button.bottom());
}

TEST_F(SidebarActionsTest, ATeamGroupStoresAPersonalContactForTheTeamThenAddsItAndTellsTheFirstFailureOnce)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    struct Row {
        const char *name;
        // A contact of the user's alone, a new one for each row.
        const char *email;
        // None: served by the demo state.
        std::optional<int> upsertStatus;
        std::optional<int> applyStatus;
        QStringList posted;
        bool alert;
    };
    const std::vector<Row> rows {
        { "the team record fails", kiraEmail, 500, std::nullopt, { "/service/v2/contacts" }, true },
        { "the group change fails", mayaEmail, std::nullopt, 500, { "/service/v2/contacts", "apply" }, true },
        { "both succeed", "dev.murphy@contoso.invalid", std::nullopt, std::nullopt, { "/service/v2/contacts", "apply" },
            false },
    };
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(showAddress(QString::fromLatin1(row.email)));
        run(300ms);
        ASSERT_FALSE(sidebar->contact()->patchLevel.contains(ContactPatchLevel::team));
        const QString apply = teamApplyPath();
        row.posted.replaceInStrings(QStringLiteral("apply"), apply);
        std::optional<ServiceExpectation> upsert;
        std::optional<ServiceExpectation> change;
        if (row.upsertStatus)
            upsert = service.expect("POST", "/service/v2/contacts").reply(*row.upsertStatus, R"({"message":"down"})");
        if (row.applyStatus)
            change = service.expect("POST", apply).reply(*row.applyStatus, R"({"message":"down"})");
        std::optional<ExpectLog> failed;
        if (row.alert)
            failed.emplace(QStringLiteral("orvanta.system"), QStringLiteral("/service/v2/contacts"));
        const int before = int(contactPosts().size());
        std::shared_ptr<QString> told;
        if (row.alert)
            told = readNextAlert();

        sidebar->contactGroupWasSelected(board());
        ASSERT_TRUE(waitUntil([&] { return contactPosts().size() - before == row.posted.size(); }));
        if (told) {
            ASSERT_TRUE(waitUntil([&] { return !told->isEmpty(); }));
            EXPECT_TRUE(told->startsWith("Error adding Group|We had an issue adding the contact to this group. "
                                         "Please try again later!\n error: "))
                << told->toStdString();
        }
        run(500ms);
        EXPECT_EQ(contactPosts().mid(before), row.posted);
        EXPECT_FALSE(actionAlertShown()) << "one alert at most";
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(SidebarActionsTest, AGroupChangeRunsToItsEndWhenAnotherThreadIsChosenAndTellsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    const QString apply = teamApplyPath();
    ServiceExpectation upsert
        = service.expect("POST", "/service/v2/contacts")
              .held()
              .reply(200,
                  QJsonObject { { "id", sidebar->contact()->idHash(ContactType::team) }, { "email", kiraEmail },
                      { "team", "team-porthaven" }, { "givenName", "Kira" } });
    ServiceExpectation change = service.expect("POST", apply).reply(500, R"({"message":"down"})");
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("/apply"));

    sidebar->contactGroupWasSelected(board());
    ASSERT_TRUE(waitUntil([&] { return upsert.calls() == 1; }));
    emitState(StateStoreAction::ThreadSelected { threadFrom("t-maya", mayaSender, { danaGmail }), nullptr });
    ASSERT_TRUE(settle());
    ASSERT_EQ(sidebar->contact()->email, mayaEmail);

    upsert.release();
    EXPECT_TRUE(waitUntil([&] { return change.calls() == 1; })) << "the group change still went out";
    run(500ms);
    EXPECT_FALSE(actionAlertShown()) << "its failure belongs to a contact no longer shown";
    EXPECT_EQ(service.abandonedCount(), 0);
    EXPECT_TRUE(service.verify());
}

TEST_F(SidebarActionsTest, ThePrivateLockSharesThePersonAndFadesOutOnlyOnSuccess)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    struct Row {
        const char *name;
        bool personal;
        const char *email;
        // None: served by the demo state.
        std::optional<int> status;
        QString posted;
        bool fades;
    };
    const std::vector<Row> rows {
        { "a personal contact is shared", true, kiraEmail, std::nullopt, "/share", true },
        { "an enriched contact, not the user's, is stored as the team's", false, "", std::nullopt,
            "/service/v2/contacts", true },
        { "a failed share", true, mayaEmail, 500, "/share", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.personal) {
            ASSERT_NO_FATAL_FAILURE(showAddress(QString::fromLatin1(row.email)));
        } else {
            // A computed contact, never stored as the user's.
            emitState(
                StateStoreAction::ContactSelected { person("omar.haddad@tailspin.invalid", "Omar Haddad"), false });
            ASSERT_TRUE(settle());
        }
        run(300ms);
        ASSERT_TRUE(sidebar->shareButton()->isVisible());
        std::optional<ServiceExpectation> share;
        std::optional<ExpectLog> failed;
        std::shared_ptr<QString> told;
        if (row.status) {
            share = service
                        .expect("POST",
                            QStringLiteral("/service/v2/contacts/") + sidebar->contact()->id + QStringLiteral("/share"))
                        .reply(*row.status, R"({"message":"down"})");
            failed.emplace(QStringLiteral("orvanta.system"), QStringLiteral("/share"));
            told = readNextAlert();
        }
        const int before = int(contactPosts().size());

        click(sidebar->shareButton());
        ASSERT_TRUE(waitUntil([&] { return contactPosts().size() == before + 1; }));
        EXPECT_TRUE(contactPosts().last().endsWith(row.posted)) << contactPosts().last().toStdString();
        if (told) {
            ASSERT_TRUE(waitUntil([&] { return !told->isEmpty(); }));
            EXPECT_TRUE(told->startsWith(
                "Error sharing contact|We had an issue sharing this contact. Please try again later!\n error: "))
                << told->toStdString();
            run(500ms);
            EXPECT_TRUE(sidebar->shareButton()->isVisible() && !isFadingOut(sidebar->shareButton()))
                << "the lock stays";
        } else {
            EXPECT_TRUE(waitUntil([&] {
                return isFadingOut(sidebar->shareButton()) || !sidebar->shareButton()->isVisible();
            })) << "the lock fades out";
            run(500ms);
        }
        EXPECT_EQ(contactPosts().size(), before + 1) << "one request";
        EXPECT_TRUE(service.verify());
        emitState(StateStoreAction::ThreadsSelected { {} });
        run(300ms);
    }
}

TEST_F(SidebarActionsTest, NewMessageHandsTheContactsRecipientTextToTheMainWindowOnce)
{
    WrittenRecipients recipients;
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    sidebar->setDelegate(&recipients);
    click(sidebar->newMessageButton());
    EXPECT_TRUE(recipients.written.isEmpty()) << "no contact, no message";

    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    click(sidebar->newMessageButton());
    EXPECT_EQ(recipients.written, QStringList { kiraRecipient });
    sidebar->setDelegate(nullptr);
    sidebar->newMessageButtonPressed();
    EXPECT_EQ(recipients.written.size(), 1);
}

} // namespace
} // namespace orvanta::test
