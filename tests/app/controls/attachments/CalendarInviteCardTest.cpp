// The invitation card over a real message store and calendar store, against
// the service double's Gmail and Google Calendar bases and a scratch calendar
// folder: a file not yet on disk is downloaded first and still shows its
// event, as text; the answer given is marked once the calendar confirms it;
// a file that cannot be read says what the calendar needs; a reply file, the
// user's own meeting and a file with no event show nothing; the preview
// panel shows the file.
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "kit/PreviewPanel.h"

#include "Calendar/CalendarEvent.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/ICalendarFolderBackend.h"
#include "KeyValue/KeyValueStore.h"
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
#include <QPlainTextEdit>

namespace orvanta::test {
namespace {

// One Google and one IMAP account. The Google address also serves as the organizer in the test of
// the user's own meeting, so changing it here changes what counts as their own.
const char *const inviteCardUser = R"({"id": "u", "accounts": [
    {"id": "g1", "type": "google", "email": "me@gmail.example", "status": "ok"},
    {"id": "i1", "type": "imap", "email": "me@imap.example", "status": "ok"}]})";

// Each event gets the id gid-1 whatever its UID, so one PATCH route serves them all and the UID
// alone tells them apart. It runs from 14:00 to 15:30, which the card shows as "(1h 30m)". It
// names no attendees, so it carries no answer yet.
QJsonObject inviteCardEvent(const char *uid, const char *summary)
{
    return QJsonObject { { "id", "gid-1" }, { "iCalUID", uid }, { "summary", summary },
        { "start", QJsonObject { { "dateTime", "2026-03-02T14:00:00Z" } } },
        { "end", QJsonObject { { "dateTime", "2026-03-02T15:30:00Z" } } } };
}

// Another controller of the shared panel, as an attachment tile is.
class OtherPreview final : public kit::PreviewPanelDataSource, public kit::PreviewPanelController {
public:
    int numberOfPreviewItems(kit::PreviewPanel *) override { return 0; }
    QUrl previewItemAt(kit::PreviewPanel *, int) override { return QUrl(); }
    bool acceptsPreviewPanelControl(kit::PreviewPanel *) override { return true; }
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override { panel->setDataSource(this); }
    void endPreviewPanelControl(kit::PreviewPanel *panel) override
    {
        // Clears the data source only if it is still this object, so that a controller that has
        // already put in its own source does not lose it.
        if (panel->dataSource() == this)
            panel->setDataSource(nullptr);
    }
};

// Runs the card against real stores with the service double behind them. Tests give it a file with
// configure(), wait for open(), click, and read the looks back; everything it fetches needs a
// route allowed first.
class CalendarInviteCardTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(inviteCardUser);
        // The stores have to exist before the card, which is built from the message store and the
        // calendar store. The sign-in comes first so that the accounts are known by then.
        stores.make();
        card = std::make_unique<CalendarInviteViewController>(stores->messageStore(), stores->calendarStore());
        // Calls to Google need a token for the account first, so every test has this route even if
        // it makes no calendar request.
        service.allow("POST", "/service/v1/me/accounts/g1/token")
            .reply(200, R"({"token": "gmail-token", "ttl": 3600})");
        service.allow("POST", "/service/v1/analytics/track");
        // The card opens inside its pane; a window of height 0 is never
        // active.
        host.resize(720, 2 * CalendarInviteViewController::cardHeight);
        card->view()->setParent(&host);
        // The card starts at height 0, its collapsed state. open() compares against the full
        // height, so a card that never opened reads as closed.
        card->view()->resize(720, 0);
        showActive(&host);
    }
    // Takes things down from the outside in: the card is collapsed, the panel closed and the card
    // destroyed while the stores still exist. Then the analytics are waited for, the providers
    // removed and the user signed out before the base class ends the service.
    void TearDown() override
    {
        // A test may have destroyed the card itself, as the preview test does, so it can be null
        // here.
        if (card)
            card->hide();
        if (kit::PreviewPanel::sharedPreviewPanelExists())
            kit::PreviewPanel::shared()->close();
        card.reset();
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
        // A copy left by an earlier run would be taken as already downloaded, and the test would
        // then pass without any download.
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
        // Truncate drops the rest of a longer file from an earlier run. The file is closed, and
        // its content flushed, when it goes out of scope at the return.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        return file;
    }
    // The smallest text that still works as an invitation: a method, a UID and an organizer. It
    // has no title and no times, so whatever the card shows of these must have come from the
    // calendar's event and not from the file.
    static QByteArray invitationText(const char *method, const char *uid, const char *organizer = "ana@example.test")
    {
        return QByteArray("BEGIN:VCALENDAR\r\nMETHOD:") + method + "\r\nBEGIN:VEVENT\r\nUID:" + uid
            + "\r\nORGANIZER:mailto:" + organizer + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    // The Google Calendar's copy of the event, found by its UID.
    void serveEvent(const char *uid, const char *summary)
    {
        service.allow("GET", QStringLiteral("/google/calendar/v3/calendars/primary/events?iCalUID=%1").arg(uid))
            .reply(200, QJsonObject { { "items", QJsonArray { inviteCardEvent(uid, summary) } } });
    }
    int calendarRequests(const char *method = nullptr) const
    {
        int count = 0;
        // Adds 1 for each request that matches. Without a method all calendar requests count,
        // lookups and answers alike; token and mail requests lie under other paths and are left
        // out.
        for (const HttpRequest &request : service.requests())
            count += request.path.startsWith("/google/calendar/") && (!method || request.method == method);
        return count;
    }
    // True at the full height alone. The card also opens to show a message, so a test that needs
    // the event has to check calendarEvent() as well.
    bool open() { return card->view()->height() == CalendarInviteViewController::cardHeight; }
    // Everything the card started has answered.
    void settle()
    {
        // First the queue runs empty, then the results it posted to this thread are handled. The
        // other order would leave those results undelivered. A failed assertion returns from this
        // helper only, so a caller that must stop wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(drain(Queue::MailSync));
        QCoreApplication::processEvents();
    }
    // The answer buttons' looks: the chosen one (if any) white on blue with
    // its marked title, the others neutral; all with the blue border.
    void expectMarked(std::optional<CalendarEventStatus> chosen)
    {
        const struct {
            CalendarEventStatus status;
            const char *title;
            const char *marked;
        } buttons[] = {
            { CalendarEventStatus::accepted, "Accept", "Accepted" },
            { CalendarEventStatus::tentative, "Maybe", "Maybe" },
            { CalendarEventStatus::declined, "Decline", "Declined" },
        };
        for (const auto &b : buttons) {
            SCOPED_TRACE(b.title);
            Button *button = card->replyButton(b.status);
            const bool isChosen = chosen == b.status;
            EXPECT_EQ(button->text(), isChosen ? b.marked : b.title);
            EXPECT_EQ(
                button->palette().color(QPalette::ButtonText), isChosen ? ColorPalette::white() : ColorPalette::blue());
            EXPECT_EQ(button->backgroundColor(), isChosen ? ColorPalette::blue() : ColorPalette::white());
            EXPECT_EQ(button->borderColor(), ColorPalette::blue());
            EXPECT_DOUBLE_EQ(button->borderWidth(), 1.5);
            EXPECT_DOUBLE_EQ(button->cornerRadius(), 3);
        }
    }
    // What the card shows beside an event and hides when it shows a message. The name label is
    // left out because it carries the message in that case.
    std::vector<QWidget *> details() const
    {
        return { card->timeLabel(), card->previewButton(), card->replyButton(CalendarEventStatus::accepted),
            card->replyButton(CalendarEventStatus::tentative), card->replyButton(CalendarEventStatus::declined) };
    }

    // The members are destroyed in reverse order, so the card goes before the window its view sits
    // in, and both go before the stores.
    ScreenStores stores;
    QWidget host;
    std::unique_ptr<CalendarInviteViewController> card;
};

} // namespace

TEST_F(CalendarInviteCardTest, AFileNotYetOnDiskShowsItsEventAndTakesAReply)
{
    const std::shared_ptr<Attachment> file = served("ics-1", invitationText("REQUEST", "card-1"));
    serveEvent("card-1", "<b>Plan</b> & review");
    card->configure(file);
    // Opening needs the whole chain to finish: the file is downloaded, its UID read and the event
    // found in the calendar. Waiting for the height covers all of it.
    ASSERT_TRUE(waitFor([&] { return open(); }));
    EXPECT_EQ(card->view()->height(), 50);
    EXPECT_TRUE(QFile::exists(file->expectedFilePath()));
    // The title has markup in it, and the label must show those characters as they are, which the
    // plain text format on the next line ensures.
    EXPECT_EQ(card->nameLabel()->fullText(), "<b>Plan</b> & review");
    EXPECT_EQ(card->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->timeLabel()->fullText(), card->calendarEvent()->timestamp());
    // From 14:00 to 15:30 is 90 minutes, so the line ends in "(1h 30m)". Just the end is compared
    // here; the whole line is checked against the event's own timestamp above.
    EXPECT_TRUE(card->timeLabel()->fullText().endsWith("(1h 30m)")) << card->timeLabel()->text().toStdString();
    EXPECT_EQ(card->timeLabel()->textFormat(), Qt::PlainText);
    for (QWidget *shown : details())
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    // An event waiting for an answer marks none.
    expectMarked(std::nullopt);
    // The name over the time at the left, the buttons at the right, all
    // inside the strip.
    const QRect strip = card->view()->rect();
    EXPECT_LT(card->nameLabel()->geometry().bottom(), card->timeLabel()->geometry().top());
    EXPECT_LT(card->nameLabel()->geometry().right(), card->previewButton()->geometry().left());
    EXPECT_LT(
        card->previewButton()->geometry().right(), card->replyButton(CalendarEventStatus::accepted)->geometry().left());
    for (QWidget *shown : details())
        EXPECT_TRUE(strip.contains(shown->geometry())) << shown->objectName().toStdString();

    QJsonObject answered = inviteCardEvent("card-1", "<b>Plan</b> & review");
    // The answer from the service names the event but holds no attendees. The mark therefore
    // follows from the reply that was sent and the matching UID, not from a status read out of
    // this body.
    service.allow("PATCH", "/google/calendar/v3/calendars/primary/events/gid-1").reply(200, answered);
    click(card->replyButton(CalendarEventStatus::tentative));
    // Waits for the button as well as the status: the buttons are disabled while an answer is on
    // its way, and being enabled again shows that it is over.
    ASSERT_TRUE(waitFor([&] {
        return card->replyButton(CalendarEventStatus::tentative)->isEnabled()
            && card->calendarEvent()->status == CalendarEventStatus::tentative;
    }));
    expectMarked(CalendarEventStatus::tentative);
    EXPECT_FALSE(card->messageLabel()->isVisible());
    const std::vector<HttpRequest> requests = service.requests();
    const auto patch
        = std::find_if(requests.begin(), requests.end(), [](const HttpRequest &r) { return r.method == "PATCH"; });
    ASSERT_NE(patch, requests.end());
    // The reply travels as the response status of the first attendee, so this checks what was
    // really sent and not just what the card shows.
    EXPECT_EQ(
        patch->json.toObject().value("attendees").toArray().at(0).toObject().value("responseStatus"), "tentative");
}

TEST_F(CalendarInviteCardTest, AnAnswerMovesTheMarkOnlyOnceTheCalendarConfirmsIt)
{
    const std::shared_ptr<Attachment> file = served("ics-6", invitationText("REQUEST", "card-6"));
    serveEvent("card-6", "Review");
    card->configure(file);
    ASSERT_TRUE(waitFor([&] { return open(); }));
    // The handle is kept because the same route is made to answer at once, then to hold its
    // answer, then to release it.
    ServiceExpectation patch = service.allow("PATCH", "/google/calendar/v3/calendars/primary/events/gid-1")
                                   .reply(200, inviteCardEvent("card-6", "Review"));
    click(card->replyButton(CalendarEventStatus::accepted));
    ASSERT_TRUE(waitFor([&] { return card->replyButton(CalendarEventStatus::accepted)->isEnabled(); }));
    expectMarked(CalendarEventStatus::accepted);

    // While Decline is on its way Accept stays marked and nothing can be
    // sent again.
    patch.held();
    // The second PATCH in all, so the wait below is for two calls: Accept has been answered and
    // Decline has reached the service but gets no answer yet.
    click(card->replyButton(CalendarEventStatus::declined));
    ASSERT_TRUE(waitFor([&] { return patch.calls() == 2; }));
    QCoreApplication::processEvents();
    expectMarked(CalendarEventStatus::accepted);
    // Neither click may send anything while Decline is waiting. If one did, the count at the end
    // would be 3 instead of 2.
    click(card->replyButton(CalendarEventStatus::declined));
    click(card->replyButton(CalendarEventStatus::tentative));
    patch.release();
    ASSERT_TRUE(waitFor([&] { return card->replyButton(CalendarEventStatus::declined)->isEnabled(); }));
    expectMarked(CalendarEventStatus::declined);
    settle();
    EXPECT_EQ(calendarRequests("PATCH"), 2);
}

// Each round goes through three answers: Accept is confirmed, Decline fails, Maybe is confirmed.
// The failure thus has an earlier mark to keep, and the last answer shows that the card recovers.
TEST_F(CalendarInviteCardTest, AFailedReplyShowsInTheTimesPlaceAndKeepsTheLastConfirmedMark)
{
    const struct {
        const char *what;
        HttpReply answer;
        const char *message; // none: the service's own words
    } cases[] = {
        { "a failure of the service", HttpReply::empty(500), nullptr },
        { "an answer that is no event", HttpReply::json(200, QJsonArray {}),
            "\u26A0\uFE0F Your reply could not be recorded." },
        { "an answer about another event", HttpReply::json(200, inviteCardEvent("someone-else", "Other")),
            "\u26A0\uFE0F Your reply could not be recorded." },
    };
    // Allowed once for all rounds. Each new reply() replaces the one before, which lets one route
    // confirm, fail and confirm again.
    ServiceExpectation patch = service.allow("PATCH", "/google/calendar/v3/calendars/primary/events/gid-1");
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round has its own UID, "card-2-1", "card-2-2" and so on. With a shared one, the
        // event cached in an earlier round would already carry an answer.
        const QByteArray uid = "card-2-" + QByteArray::number(++n);
        const std::shared_ptr<Attachment> file
            = served(("ics-2-" + QByteArray::number(n)).constData(), invitationText("REQUEST", uid.constData()));
        serveEvent(uid.constData(), "Review");
        card->configure(file);
        ASSERT_TRUE(waitFor([&] { return open() && card->calendarEvent(); }));
        patch.reply(200, inviteCardEvent(uid.constData(), "Review"));
        click(card->replyButton(CalendarEventStatus::accepted));
        // The first answer has to be confirmed before the route is changed to the failing reply,
        // or the failure would hit Accept and leave no mark to keep.
        ASSERT_TRUE(waitFor([&] { return card->calendarEvent()->status == CalendarEventStatus::accepted; }));

        patch.reply(c.answer);
        // Only the 500 is expected in the log. The object lives to the end of the round, so it
        // also covers lines logged after the click.
        std::optional<ExpectLog> failed;
        if (!c.message)
            failed.emplace("", "500");
        click(card->replyButton(CalendarEventStatus::declined));
        ASSERT_TRUE(waitFor([&] { return !card->messageLabel()->isHidden(); }));
        if (c.message)
            EXPECT_EQ(card->messageLabel()->fullText(), QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(card->messageLabel()->fullText().startsWith(QStringLiteral("\u26A0\uFE0F ")))
                << card->messageLabel()->fullText().toStdString();
        // The message stands out by its colour and takes the place of the time, so name and
        // buttons stay where they were and the user can answer again.
        EXPECT_EQ(card->messageLabel()->palette().color(QPalette::WindowText), ColorPalette::red());
        // In the time's place, inside the strip.
        EXPECT_TRUE(card->timeLabel()->isHidden());
        EXPECT_TRUE(card->view()->rect().contains(card->messageLabel()->geometry()));
        EXPECT_GT(card->messageLabel()->geometry().top(), card->nameLabel()->geometry().bottom());
        expectMarked(CalendarEventStatus::accepted);
        EXPECT_EQ(card->calendarEvent()->status, CalendarEventStatus::accepted);
        // The button that failed must be usable again, otherwise a single failure would leave the
        // user unable to decline.
        EXPECT_TRUE(card->replyButton(CalendarEventStatus::declined)->isEnabled());

        // The next answer shows the time again.
        patch.reply(200, inviteCardEvent(uid.constData(), "Review"));
        click(card->replyButton(CalendarEventStatus::tentative));
        ASSERT_TRUE(waitFor([&] { return card->calendarEvent()->status == CalendarEventStatus::tentative; }));
        EXPECT_TRUE(card->messageLabel()->isHidden());
        EXPECT_TRUE(card->timeLabel()->isVisible());
        expectMarked(CalendarEventStatus::tentative);
    }
}

TEST_F(CalendarInviteCardTest, ACachedTentativeAnswerOpensTheCardWithMaybeMarked)
{
    // This event is put into the local store and no calendar route is allowed for it, so the card
    // can have it from the cache alone.
    CalendarEvent cached;
    cached.uid = QStringLiteral("card-7");
    cached.accountId = QStringLiteral("g1");
    // Names from mail: right-to-left text and emoji, far longer than the
    // strip, shown cut and as text.
    cached.name = QStringLiteral("\u05E4\u05D2\u05D9\u05E9\u05D4 \U0001F389 <i>") + QString(400, u'\u05D0');
    cached.start = QDateTime(QDate(2026, 3, 2), QTime(14, 0), Qt::UTC);
    cached.end = QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC);
    cached.status = CalendarEventStatus::tentative;
    // The key is made from the account and the UID, and both must match the file given to the card
    // below: account g1 and UID card-7. With another key the card would have to ask the calendar.
    KeyValueStore::sharedInstance().save(CalendarStore::eventKey("g1", cached.uid), cached);

    card->configure(served("ics-7", invitationText("REQUEST", "card-7")));
    ASSERT_TRUE(waitFor([&] { return open() && card->calendarEvent(); }));
    expectMarked(CalendarEventStatus::tentative);
    EXPECT_EQ(card->nameLabel()->fullText(), cached.name);
    // The full text keeps the whole name while the drawn text is cut. The two must differ here,
    // since 400 letters do not fit in the strip.
    EXPECT_NE(card->nameLabel()->text(), cached.name);
    EXPECT_LE(
        card->nameLabel()->fontMetrics().horizontalAdvance(card->nameLabel()->text()), card->nameLabel()->width());
    // No request of any kind, so neither a lookup nor a refresh went out for a cached event.
    EXPECT_EQ(calendarRequests(), 0);

    // Collapsing empties the card and makes the buttons neutral.
    card->hide();
    EXPECT_EQ(card->view()->height(), 0);
    EXPECT_TRUE(card->nameLabel()->fullText().isEmpty());
    EXPECT_TRUE(card->timeLabel()->fullText().isEmpty());
    expectMarked(std::nullopt);
}

TEST_F(CalendarInviteCardTest, AFileThatCannotBeReadAsksForCalendarAccess)
{
    const QString folder = ICalendarFolderBackend::standardFolder();
    CalendarStore &calendar = stores->calendarStore();
    // Two ways to fail at reading the calendar: account x9 is not among the user's accounts, and
    // for g1 the calendar folder itself is made unreadable.
    const struct {
        const char *what;
        const char *account;
        bool unreadableFolder;
    } cases[] = {
        { "a mailbox the user does not have", "x9", false },
        { "a calendar folder that cannot be read", "g1", true },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray id = "ics-8-" + QByteArray::number(++n);
        const std::shared_ptr<Attachment> file
            = onDisk(id.constData(), invitationText("REQUEST", ("card-" + id).constData()), c.account);
        if (c.unreadableFolder) {
            // A file where the folder belongs: the folder can be neither made
            // nor read, and access is asked anew.
            QDir(folder).removeRecursively();
            // Only the parent folder is made, so that a plain file can then take the folder's own
            // name.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            calendar.setStatus(AccessStatus::needAccess);
        }
        const int before = calendarRequests();
        std::optional<ExpectLog> refused;
        if (c.unreadableFolder)
            refused.emplace("", "The calendar folder cannot be read");
        // The file is already on disk, so the failure comes from the calendar and not from a
        // download.
        card->configure(file);
        // The card opens for the message as it does for an event. Its height alone therefore does
        // not say which of the two is shown, and the checks below tell them apart.
        ASSERT_TRUE(waitFor([&] { return open(); }));
        EXPECT_EQ(card->nameLabel()->fullText(),
            QStringLiteral("\U0001F4C5 Please allow Orvanta to access Calendar in System Preferences to show to "
                           "invites."));
        for (QWidget *hidden : details())
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_FALSE(card->calendarEvent());

        // Nothing to answer: nothing is sent and nothing marked.
        card->respond(CalendarEventStatus::accepted);
        settle();
        expectMarked(std::nullopt);
        EXPECT_EQ(calendarRequests(), before);
        if (c.unreadableFolder) {
            // Removes the blocking file so that the folder can be made again, and sets the status
            // back so that access is asked for once more. Without both, the next invitation would
            // fail in the same way.
            QFile::remove(folder);
            calendar.setStatus(AccessStatus::needAccess);
        }

        // The next invitation shows its event and its buttons again.
        const QByteArray next = "card-9-" + QByteArray::number(n);
        serveEvent(next.constData(), "Next");
        card->configure(
            served(("ics-9-" + QByteArray::number(n)).constData(), invitationText("REQUEST", next.constData())));
        // Waits for the event as well as the height: the card is still open from the message, so
        // the height alone could be true before the new invitation has loaded.
        ASSERT_TRUE(waitFor([&] { return open() && card->calendarEvent(); }));
        EXPECT_EQ(card->nameLabel()->fullText(), "Next");
        for (QWidget *shown : details())
            EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    }
}

TEST_F(CalendarInviteCardTest, AReplyTheUsersOwnMeetingAndAFileWithNoEventShowNothing)
{
    // Multiplying by 37, an odd number, takes the low byte through all 256 values before it
    // repeats. The 4096 bytes therefore hold each value, NUL included, sixteen times.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    QByteArray huge = invitationText("REQUEST", "card-15");
    // The padding is a line of its own inside the event, so the text is still a well-formed
    // invitation with a UID and just its size, over 16 million bytes, sets it apart.
    huge.insert(huge.indexOf("END:VEVENT"), "X-PAD:" + QByteArray(16 * 1024 * 1024, 'x') + "\r\n");
    const QByteArray longUid(100000, 'u');
    service.allow("GET", "/google/calendar/v3/calendars/primary/events?iCalUID=card-13")
        .reply(200, QJsonObject { { "items", QJsonArray {} } });
    const struct {
        const char *what;
        std::shared_ptr<Attachment> file;
        int calendarRequests;
    } cases[] = {
        { "a reply to the user's own meeting", served("ics-3", invitationText("REPLY", "card-3")), 0 },
        { "the user's own meeting", served("ics-10", invitationText("REQUEST", "card-10", "ME@gmail.example")), 0 },
        { "an invitation to the IMAP mailbox, on disk", onDisk("ics-4", invitationText("REQUEST", "card-4"), "i1"), 0 },
        { "a file without a UID",
            served("ics-11", "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
            0 },
        { "a binary file", served("ics-12", binary), 0 },
        { "a file of 16 MB", onDisk("ics-15", huge, "g1"), 0 },
        { "a UID of 100,000 characters", served("ics-16", invitationText("REQUEST", longUid.constData())), 0 },
        { "an event the calendar does not hold", served("ics-13", invitationText("REQUEST", "card-13")), 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Requests add up over the cases, so each one is measured from its own start.
        const int before = calendarRequests();
        // Collapsed while the event is looked for, and after.
        card->configure(c.file);
        EXPECT_FALSE(open());
        // Holds at once for the files written beforehand. For the served ones it waits for the
        // download, since a card that is closed because nothing has arrived yet would prove
        // nothing.
        ASSERT_TRUE(waitFor([&] { return QFile::exists(c.file->expectedFilePath()); }));
        // A lookup goes out on a connection of its own: wait for the service to
        // have it rather than for the queues to empty.
        if (c.calendarRequests > 0)
            ASSERT_TRUE(waitFor([&] { return calendarRequests() - before >= c.calendarRequests; }));
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(open());
        EXPECT_FALSE(card->calendarEvent());
        EXPECT_EQ(calendarRequests() - before, c.calendarRequests);
    }
}

TEST_F(CalendarInviteCardTest, CollapsingWhileTheEventIsLookedForLeavesNoCard)
{
    // Two ways to collapse the card, which must come to the same result although only one of them
    // goes through configure().
    const struct {
        const char *what;
        std::function<void(CalendarInviteViewController &)> collapse;
    } cases[] = {
        { "hidden", [](CalendarInviteViewController &c) { c.hide(); } },
        { "given no file", [](CalendarInviteViewController &c) { c.configure(nullptr); } },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new UID for each round, so that the lookup goes out to the service and is not answered
        // from an event cached in the round before.
        const QByteArray uid = "card-5-" + QByteArray::number(++n);
        const std::shared_ptr<Attachment> first
            = served(("ics-5-" + QByteArray::number(n)).constData(), invitationText("REQUEST", uid.constData()));
        ServiceExpectation slow
            = service
                  .allow("GET",
                      QStringLiteral("/google/calendar/v3/calendars/primary/events?iCalUID=%1")
                          .arg(QString::fromLatin1(uid)))
                  .reply(200, QJsonObject { { "items", QJsonArray { inviteCardEvent(uid.constData(), "Old") } } })
                  .held();
        card->configure(first);
        // The lookup has to be on its way before the card collapses, as the case under test is an
        // answer that arrives too late.
        ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
        c.collapse(*card);
        // The late answer holds a real event for the old file. The card must drop it, or it would
        // open again with "Old" after the user had moved on.
        slow.release();
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(open());
        EXPECT_FALSE(card->calendarEvent());
        EXPECT_TRUE(card->nameLabel()->fullText().isEmpty());
    }
}

TEST_F(CalendarInviteCardTest, PreviewShowsTheFileAsTextAndLetsGoOfThePanel)
{
    const QByteArray text = invitationText("REQUEST", "card-14");
    const std::shared_ptr<Attachment> file = served("ics-14", text);
    // The title with the script tag comes from the calendar and is not in the file, so the panel's
    // text can be compared with the file alone.
    serveEvent("card-14", "<script>alert(1)</script>");
    card->configure(file);
    ASSERT_TRUE(waitFor([&] { return open(); }));
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    using Content = kit::PreviewPanel::Content;

    click(card->previewButton());
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // The card has to be both controller and data source. The panel asks the data source what to
    // show and tells the controller when its control ends.
    EXPECT_EQ(panel->controller(), card.get());
    EXPECT_EQ(panel->dataSource(), card.get());
    EXPECT_EQ(panel->currentItem(), QUrl::fromLocalFile(file->expectedFilePath()));
    ASSERT_EQ(panel->content(), Content::text);
    // The text view keeps lines, not their CR LF ends.
    EXPECT_EQ(panel->textView()->toPlainText(), QString::fromLatin1(text).replace("\r\n", "\n"));

    // Another controller takes the panel.
    OtherPreview other;
    // The card loses control here and must not clear the data source that the new controller has
    // set, whichever of the two happens first.
    panel->makeKeyAndOrderFront(&other);
    EXPECT_EQ(panel->controller(), &other);
    EXPECT_EQ(panel->dataSource(), &other);

    // A file gone before the preview.
    QFile::remove(file->expectedFilePath());
    click(card->previewButton());
    EXPECT_EQ(panel->controller(), card.get());
    EXPECT_EQ(panel->content(), Content::noPreview);

    // Closing ends the card's control.
    panel->close();
    EXPECT_EQ(panel->controller(), nullptr);
    EXPECT_EQ(panel->dataSource(), nullptr);

    // Without a file there is nothing to show.
    card->configure(nullptr);
    EXPECT_EQ(card->numberOfPreviewItems(panel), 0);
    EXPECT_EQ(card->previewItemAt(panel, 0), QUrl());
    // Gives the card control once more, now without a file, so that the next line destroys it
    // while the panel still points to it.
    panel->makeKeyAndOrderFront(card.get());
    // Destroying the card has to release the panel, which lives on. If either pointer stayed, the
    // next use of the panel would reach a dead object.
    card.reset();
    EXPECT_EQ(panel->controller(), nullptr);
    EXPECT_EQ(panel->dataSource(), nullptr);
}

} // namespace orvanta::test
