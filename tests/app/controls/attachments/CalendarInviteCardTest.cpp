// The invitation card over a real message store and calendar store, against
// the service double's Gmail and Google Calendar bases: a file not yet on
// disk is downloaded first and still shows its event, as text; a reply is
// sent by a click and marks the choice; a reply file, and a file whose
// mailbox is no Google one, show nothing.
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"

#include "Calendar/CalendarEvent.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MessageStore.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>

namespace orvanta::test {
namespace {

const char *const inviteCardUser = R"({"id": "u", "accounts": [
    {"id": "g1", "type": "google", "email": "me@gmail.example", "status": "ok"},
    {"id": "i1", "type": "imap", "email": "me@imap.example", "status": "ok"}]})";

QJsonObject inviteCardEvent(const char *uid, const char *summary)
{
    return QJsonObject { { "id", "gid-1" }, { "iCalUID", uid }, { "summary", summary },
        { "start", QJsonObject { { "dateTime", "2026-03-02T14:00:00Z" } } },
        { "end", QJsonObject { { "dateTime", "2026-03-02T15:30:00Z" } } } };
}

class CalendarInviteCardTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(inviteCardUser);
        stores.make();
        card = std::make_unique<CalendarInviteViewController>(stores->messageStore(), stores->calendarStore());
        service.allow("POST", "/service/v1/me/accounts/g1/token")
            .reply(200, R"({"token": "gmail-token", "ttl": 3600})");
        service.allow("POST", "/service/v1/analytics/track");
        // The card opens inside its pane; a window of height 0 is never
        // active.
        host.resize(600, 2 * CalendarInviteViewController::cardHeight);
        card->view()->setParent(&host);
        card->view()->resize(600, 0);
        showActive(&host);
    }
    void TearDown() override
    {
        card->hide();
        EXPECT_TRUE(waitForAnalyticsIdle());
        MessageStore::instance().removeAllProviders();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }
    // A message's calendar file, served by the Gmail-style interface
    // and not yet on disk.
    std::shared_ptr<Attachment> served(const char *id, const QByteArray &text, const char *account = "g1")
    {
        auto file = std::make_shared<Attachment>();
        file->id = QString::fromLatin1(id);
        file->name = QStringLiteral("invite.ics");
        file->fileType = QStringLiteral("text/calendar");
        file->fileSize = int(text.size());
        // A message of its own, so that no two files share a path.
        file->messageId = QStringLiteral("m-") + QString::fromLatin1(id);
        file->threadId = QStringLiteral("t1");
        file->accountId = QString::fromLatin1(account);
        QFile::remove(file->expectedFilePath());
        service.allow("GET", QStringLiteral("/google/gmail/v1/users/me/messages/m-%1/attachments/%1").arg(id))
            .reply(200,
                QJsonObject { { "size", int(text.size()) },
                    { "data", QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding)) } });
        return file;
    }
    // The file already where it is expected.
    static std::shared_ptr<Attachment> onDisk(const char *id, const QByteArray &text, const char *account)
    {
        auto file = std::make_shared<Attachment>();
        file->id = QString::fromLatin1(id);
        file->name = QStringLiteral("invite.ics");
        // A message of its own, so that no two files share a path.
        file->messageId = QStringLiteral("m-") + QString::fromLatin1(id);
        file->threadId = QStringLiteral("t1");
        file->accountId = QString::fromLatin1(account);
        const QString path = file->expectedFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        return file;
    }
    static QByteArray invitationText(const char *method, const char *uid)
    {
        return QByteArray("BEGIN:VCALENDAR\r\nMETHOD:") + method + "\r\nBEGIN:VEVENT\r\nUID:" + uid
            + "\r\nORGANIZER:mailto:ana@example.test\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    int calendarRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path.startsWith("/google/calendar/");
        return count;
    }
    bool open() { return card->view()->height() == CalendarInviteViewController::cardHeight; }

    ScreenStores stores;
    QWidget host;
    std::unique_ptr<CalendarInviteViewController> card;
};

} // namespace

TEST_F(CalendarInviteCardTest, AFileNotYetOnDiskShowsItsEventAndTakesAReply)
{
    const std::shared_ptr<Attachment> file = served("ics-1", invitationText("REQUEST", "card-1"));
    service.allow("GET", "/google/calendar/v3/calendars/primary/events?iCalUID=card-1")
        .reply(200, QJsonObject { { "items", QJsonArray { inviteCardEvent("card-1", "<b>Plan</b> & review") } } });
    card->configure(file);
    ASSERT_TRUE(waitFor([&] { return open(); }));
    EXPECT_TRUE(QFile::exists(file->expectedFilePath()));
    EXPECT_EQ(card->nameLabel()->text(), "<b>Plan</b> & review");
    EXPECT_EQ(card->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->timeLabel()->text(), card->calendarEvent()->timestamp());
    EXPECT_TRUE(card->timeLabel()->text().endsWith("(1h 30m)")) << card->timeLabel()->text().toStdString();
    EXPECT_EQ(card->timeLabel()->textFormat(), Qt::PlainText);
    for (const auto &[status, title] :
        { std::pair { CalendarEventStatus::accepted, "Accept" }, std::pair { CalendarEventStatus::tentative, "Maybe" },
            std::pair { CalendarEventStatus::declined, "Decline" } })
        EXPECT_EQ(card->replyButton(status)->text(), title);

    QJsonObject answered = inviteCardEvent("card-1", "<b>Plan</b> & review");
    service.allow("PATCH", "/google/calendar/v3/calendars/primary/events/gid-1").reply(200, answered);
    click(card->replyButton(CalendarEventStatus::tentative));
    ASSERT_TRUE(waitFor([&] {
        return card->replyButton(CalendarEventStatus::tentative)->isEnabled()
            && card->calendarEvent()->status == CalendarEventStatus::tentative;
    }));
    EXPECT_EQ(card->replyButton(CalendarEventStatus::tentative)->text(), "Maybe");
    EXPECT_EQ(card->replyButton(CalendarEventStatus::accepted)->text(), "Accept");
    EXPECT_FALSE(card->messageLabel()->isVisible());
    const std::vector<HttpRequest> requests = service.requests();
    const auto patch
        = std::find_if(requests.begin(), requests.end(), [](const HttpRequest &r) { return r.method == "PATCH"; });
    ASSERT_NE(patch, requests.end());
    EXPECT_EQ(
        patch->json.toObject().value("attendees").toArray().at(0).toObject().value("responseStatus"), "tentative");

    // Accepting afterwards moves the mark.
    click(card->replyButton(CalendarEventStatus::accepted));
    ASSERT_TRUE(waitFor([&] { return card->replyButton(CalendarEventStatus::accepted)->text() == "Accepted"; }));
    EXPECT_EQ(card->replyButton(CalendarEventStatus::tentative)->text(), "Maybe");
}

TEST_F(CalendarInviteCardTest, AFailedReplySaysSoAndKeepsTheChoiceOpen)
{
    const std::shared_ptr<Attachment> file = served("ics-2", invitationText("REQUEST", "card-2"));
    service.allow("GET", "/google/calendar/v3/calendars/primary/events?iCalUID=card-2")
        .reply(200, QJsonObject { { "items", QJsonArray { inviteCardEvent("card-2", "Review") } } });
    card->configure(file);
    ASSERT_TRUE(waitFor([&] { return open(); }));
    ExpectLog failed("", "500");
    service.expect("PATCH", "/google/calendar/v3/calendars/primary/events/gid-1").reply(500);
    click(card->replyButton(CalendarEventStatus::declined));
    ASSERT_TRUE(waitFor([&] { return !card->messageLabel()->isHidden(); }));
    EXPECT_TRUE(card->messageLabel()->text().startsWith(QStringLiteral("\u26A0\uFE0F ")));
    EXPECT_EQ(card->replyButton(CalendarEventStatus::declined)->text(), "Decline");
    EXPECT_TRUE(card->replyButton(CalendarEventStatus::declined)->isEnabled());
}

TEST_F(CalendarInviteCardTest, AReplyFileAndANonGoogleMailboxShowNothing)
{
    const struct {
        const char *what;
        std::shared_ptr<Attachment> file;
    } cases[] = {
        { "a reply to the user's own meeting", served("ics-3", invitationText("REPLY", "card-3")) },
        { "an invitation to the IMAP mailbox, on disk", onDisk("ics-4", invitationText("REQUEST", "card-4"), "i1") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Collapsed while the event is looked for, and after.
        card->configure(c.file);
        EXPECT_FALSE(open());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(c.file->expectedFilePath()); }));
        ASSERT_TRUE(drain(Queue::MailSync));
        QCoreApplication::processEvents();
        EXPECT_FALSE(open());
        EXPECT_FALSE(card->calendarEvent());
    }
    EXPECT_EQ(calendarRequests(), 0);
}

TEST_F(CalendarInviteCardTest, AnotherFileReplacesTheCardAndAnswersForTheOldOneAreDropped)
{
    const std::shared_ptr<Attachment> first = served("ics-5", invitationText("REQUEST", "card-5"));
    ServiceExpectation slow
        = service.allow("GET", "/google/calendar/v3/calendars/primary/events?iCalUID=card-5")
              .reply(200, QJsonObject { { "items", QJsonArray { inviteCardEvent("card-5", "Old") } } })
              .held();
    card->configure(first);
    ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
    card->configure(nullptr);
    slow.release();
    ASSERT_TRUE(drain(Queue::MailSync));
    QCoreApplication::processEvents();
    EXPECT_FALSE(open());
    EXPECT_FALSE(card->calendarEvent());
}

} // namespace orvanta::test
