// A thread shown in the reading pane as the message store loads it: header,
// buttons, rows, scroll position, files, the invitation card, the undo toast
// and the stored draft; drafts opened in the pane, new ones and forwards.
#include "compose/ComposeDraftView.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ElidedLabel.h"
#include "kit/LayoutConstant.h"
#include "kit/SegmentedControl.h"
#include "popovers/ThreadActionButton.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/StateStore.h"

#include "Drafts/AttachmentCommit.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Session/UserStore.h"

#include "app/reading/ReadingPaneRoad.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"

#include <QMessageBox>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Puts threads and drafts into a reading pane and checks what it then shows: labels, buttons,
// rows, scroll offset, toasts and requests. A case either hands messages straight to showMessages
// or goes through configure, which looks for them in the local store or asks the service. Slides,
// delays and store passes run on a virtual clock, so a check made before run() sees the immediate
// effect and one made after it sees the settled state. Several cases share one pane, so each loop
// gives its threads fresh ids and clears what the case before could leave behind.
class ThreadShowingTest : public ReadingPaneRoadTest {
protected:
    // The messages shown, by identity: a reload brings new objects.
    std::vector<const Message *> shownObjects() const
    {
        // The pane's shared pointers own the messages. These raw ones are for comparing addresses
        // and may dangle after a reload, so they must not be dereferenced later.
        std::vector<const Message *> shown;
        for (const std::shared_ptr<Message> &message : pane->messages)
            shown.push_back(message.get());
        return shown;
    }
    // The draft the service was asked to create for those recipients,
    // waited for.
    QJsonObject createdDraft(const QStringList &to)
    {
        // Stays empty if no request matches in time: the wait then fails without ending the test,
        // and the caller gets an empty object. With several matches the last one wins, as the loop
        // does not stop at the first.
        QJsonObject found;
        // The store's passes are spaced on the virtual clock.
        EXPECT_TRUE(waitFor([&] {
            // Time has to move inside the wait, or the store would never reach the pass that sends
            // the draft.
            run(50ms);
            for (const HttpRequest &request : service.requests()) {
                const QJsonObject draft = request.json.toObject();
                // The recipients must match in order as well as in content. The path is compared
                // by its end, so the service's base address does not matter.
                if (request.method == "POST" && request.path.endsWith(QLatin1String("v1/drafts"))
                    && draft.value("to").toVariant().toStringList() == to)
                    found = draft;
            }
            return !found.isEmpty();
        })) << to.join(' ').toStdString();
        return found;
    }
    // The state bus's undo toasts, with when they came.
    struct Toasts {
        std::vector<std::pair<QString, Instant>> shown;
    };
    // The callback keeps a reference to the caller's Toasts, which therefore has to outlive the
    // subscription: declare it before the Disposable, so that it is destroyed after it.
    Disposable recordToasts(Toasts &toasts)
    {
        return StateStore::sharedInstance().subscribe([&toasts](const StateStoreAction &action) {
            // Other actions on the bus give a null payload here and are passed over.
            if (const auto *toast = action.payload<StateStoreAction::UndoShow>())
                toasts.shown.emplace_back(toast->message->id, TimeSource::instance().now());
        });
    }
};

// Each case goes into the same pane, so a button selected for one box must also be cleared by the
// next. The subject, list and star come from the thread, the unsubscribe link from a message.
TEST_F(ThreadShowingTest, AThreadShowsItsSubjectParticipantsListAndButtonsByItsBox)
{
    struct Case {
        const char *name;
        const char *box;
        const char *subject;
        const char *list;
        bool starred;
        bool unsubscribable;
        const char *shownSubject;
        const char *shownList;
        std::vector<bool> selected; // inbox, list, later, archive, delete, mark as unread, star
    };
    // Spam has no button of its own in this row, so that case leaves every box button unselected
    // and only the star set. The last case holds tags and a right-to-left override, which must
    // come through character for character.
    const std::vector<Case> cases = {
        { "inbox", "inbox", "Plans", "", false, false, "Plans", "", { 1, 0, 0, 0, 0, 0, 0 } },
        { "no subject", "inbox", "", "", false, false, "(No Subject)", "", { 1, 0, 0, 0, 0, 0, 0 } },
        { "a list", "list", "Plans", "projects", false, true, "Plans", "Projects", { 0, 1, 0, 0, 0, 0, 0 } },
        { "read later", "later", "Plans", "", true, false, "Plans", "", { 0, 0, 1, 0, 0, 0, 1 } },
        { "archive", "archive", "Plans", "", false, true, "Plans", "", { 0, 0, 0, 1, 0, 0, 0 } },
        { "trash", "trash", "Plans", "", false, false, "Plans", "", { 0, 0, 0, 0, 1, 0, 0 } },
        { "spam", "spam", "Plans", "", true, false, "Plans", "", { 0, 0, 0, 0, 0, 0, 1 } },
        { "markup and an override", "inbox", "<b>Plans</b> \u202Etxt.exe", "", false, false,
            "<b>Plans</b> \u202Etxt.exe", "", { 1, 0, 0, 0, 0, 0, 0 } },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per case (boxes0, boxes1 and so on) keeps the pane from taking the next case
        // for the thread it already shows, which it would skip when no messages were added.
        Thread thread = roadThread(QStringLiteral("boxes%1").arg(number++), { true, false }, QLatin1String(c.box),
            QString::fromUtf8(c.subject), QLatin1String(c.list));
        // The star sits on the last message alone, which is enough for the thread's star button to
        // be selected.
        thread.messages.last().starred = c.starred;
        // Mark as unread is never left selected.
        pane->markAsUnreadButton()->setSelected(true);
        QList<Message> messages = loaded(thread);
        // The link is put on the first of two messages, so the button has to show even when the
        // last message has none.
        if (c.unsubscribable)
            messages.first().unsubscribeUrl = QStringLiteral("https://lists.example.invalid/leave");
        pane->showMessages(messages, thread);
        ASSERT_TRUE(pane->thread());
        EXPECT_EQ(pane->thread()->id, thread.id);
        EXPECT_EQ(pane->subjectLabel()->fullText(), QString::fromUtf8(c.shownSubject));
        // With plain text the label draws the tags of a subject as characters; automatic detection
        // could render them as rich text.
        EXPECT_EQ(pane->subjectLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(pane->participantsLabel()->fullText(), thread.participantNamesString());
        EXPECT_EQ(pane->listLabel()->fullText(), QLatin1String(c.shownList));
        // An empty list name starts with its terminator, so the row's expected height is 0;
        // "projects" gives the full row height.
        EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(),
            *c.list ? ThreadDetailViewController::listRowHeight : 0);
        const std::vector<ThreadActionButton *> buttons
            = { pane->inboxButton(), pane->listButton(), pane->readLaterButton(), pane->archiveButton(),
                  pane->deleteButton(), pane->markAsUnreadButton(), pane->starButton() };
        // The buttons above stand in the same order as the flags of a case; a change to one order
        // needs the same change in the other. The index is printed on failure to tell which button
        // differs.
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isSelected(), c.selected[i]) << i;
        EXPECT_EQ(pane->unsubscribeButton()->isHidden(), !c.unsubscribable);
        EXPECT_FALSE(pane->replySegmentedControl()->isHidden());
        EXPECT_EQ(table()->numberOfRows(), 2);
        // Gives the header's slide time to end. The selection and row checks above hold without
        // it, the label visibility below does not.
        run(500ms);
        // The header is in, its labels shown once it is.
        EXPECT_EQ(pane->headerViewTopConstraint()->constant(), 0);
        EXPECT_TRUE(pane->subjectLabel()->isVisible());
        EXPECT_TRUE(pane->participantsLabel()->isVisible());
    }

    // A subject of 100,000 characters shows cut, whole in the label's text.
    const QString longSubject(100000, QLatin1Char('w'));
    const Thread huge = roadThread(QStringLiteral("huge"), { true }, "inbox", longSubject);
    pane->showMessages(loaded(huge), huge);
    EXPECT_EQ(pane->subjectLabel()->fullText(), longSubject);
    // fullText() is the subject as given, text() what the label was handed to draw. The cut keeps
    // layout from measuring 100,000 characters.
    EXPECT_LT(pane->subjectLabel()->text().size(), 1000);
}

// A second load of the thread on show is taken up only if it brings more messages than are there.
// That keeps the rows, and what the reader opened in them, through repeated loads.
TEST_F(ThreadShowingTest, TheSameThreadWithNoMoreMessagesChangesNothingAndOneMoreReloads)
{
    const Thread thread = roadThread(QStringLiteral("skip"), { true, true, false });
    const QList<Message> three = loaded(thread);
    pane->showMessages(three, thread);
    const std::vector<const Message *> shown = shownObjects();
    ASSERT_EQ(shown.size(), 3u);
    // Serves as a marker: a reload empties this set and a skipped load leaves it alone, so it
    // tells the two apart without looking at the messages.
    pane->showParticipantsRows = { 1 };

    struct Case {
        const char *name;
        QList<Message> messages;
        bool reloads;
    };
    Thread longer = thread;
    longer.messages.append(thread.messages.last());
    // The added message is a copy of the last one, so it needs an id of its own to count as a
    // fourth message.
    longer.messages.last().id = QStringLiteral("skip-3");
    QList<Message> four = three;
    four.append(three.last());
    four.last().id = QStringLiteral("skip-3");
    // The reloading case must stay last: the objects noted above are replaced by it, and a later
    // case would be compared with messages no longer shown.
    for (const Case &c : std::vector<Case> {
             { "nothing", {}, false },
             { "fewer", three.mid(0, 2), false },
             { "as many", three, false },
             { "one more", four, true },
         }) {
        SCOPED_TRACE(c.name);
        pane->showMessages(c.messages, c.reloads ? longer : thread);
        // Compares addresses, so even a reload with equal contents would count as one.
        EXPECT_EQ(shownObjects() == shown, !c.reloads);
        EXPECT_EQ(pane->showParticipantsRows.empty(), c.reloads);
    }
    EXPECT_EQ(table()->numberOfRows(), 4);
    // Another thread with as many messages is shown.
    const Thread other = roadThread(QStringLiteral("other"), { true, true, true, true });
    // Four messages are on show and four come in, so the count alone would mean a skip; the
    // different thread id is what makes the pane take them.
    pane->showMessages(loaded(other), other);
    EXPECT_EQ(pane->thread()->id, other.id);
}

// The first unread message is placed without animation as the thread is shown. With none, or with
// one that has no row, the table scrolls to its end over time instead.
TEST_F(ThreadShowingTest, TheFirstUnreadRowIsCentredAtOnceElseTheEndScrollsIntoView)
{
    struct Case {
        const char *name;
        int messages;
        int summaries;
        int unread; // -1: none
        bool centred;
    };
    int number = 0;
    // Thirty rows are enough to overflow the pane, which the offsets need. In the last case the
    // thread lists 30 messages but only 20 are loaded: the unread one, index 25, has no row to
    // centre, so the end is scrolled to.
    for (const Case &c : std::vector<Case> {
             { "unread in the middle", 30, 30, 20, true },
             { "unread first", 30, 30, 0, true },
             { "all read", 30, 30, -1, false },
             { "the unread summary past the rows", 20, 30, 25, false },
         }) {
        SCOPED_TRACE(c.name);
        std::vector<bool> read(size_t(c.summaries), true);
        if (c.unread >= 0)
            read[size_t(c.unread)] = false;
        const Thread thread = roadThread(QStringLiteral("scroll%1").arg(number++), read);
        QList<Message> messages = loaded(thread).mid(0, c.messages);
        // Starts from the top, so that the offset reached is the work of this load and not left
        // over from the previous case.
        table()->verticalScrollBar()->setValue(0);
        pane->showMessages(messages, thread);
        QScrollBar *bar = table()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        if (c.centred) {
            const QRect row = table()->rectOfRow(c.unread);
            // The row's middle goes to the viewport's middle, within the bar's range. A row at
            // 2000, 100 high, in a viewport of 600 gives 2000 + (100 - 600) / 2 = 1750. For row 0
            // the sum is negative when the row is lower than the viewport, and the clamp makes it
            // 0.
            EXPECT_EQ(bar->value(),
                std::clamp(row.y() + (row.height() - table()->viewport()->height()) / 2, 0, bar->maximum()));
            EXPECT_FALSE(table()->isScrollingToEnd());
        } else {
            // Checked before the clock moves: the scroll has been started, and only the run below
            // brings it to the end.
            EXPECT_TRUE(table()->isScrollingToEnd());
            run(600ms);
            EXPECT_EQ(bar->value(), bar->maximum());
        }
    }
}

// The scroll bar outlives a change of thread, so its old value would carry over if showing a
// thread did not set it anew.
TEST_F(ThreadShowingTest, AnotherThreadNeverOpensAtTheOffsetReadInTheOneBefore)
{
    const Thread before = roadThread(QStringLiteral("before"), std::vector<bool>(30, true));
    pane->showMessages(loaded(before), before);
    run(600ms);
    QScrollBar *bar = table()->verticalScrollBar();
    struct Case {
        const char *name;
        int unread; // -1: none
        double bodyHeight; // of the first unread message
    };
    int number = 0;
    for (const Case &c : std::vector<Case> {
             { "all read: from its top to its end", -1, 0 },
             { "an unread message taller than the pane: its start", 5, 3000 },
             { "an unread message that fits: centred", 20, 0 },
         }) {
        SCOPED_TRACE(c.name);
        // The reader was somewhere down the thread before.
        ASSERT_GT(bar->maximum(), 400);
        // Half of more than 400 is at least 200 from the top, so an offset carried over cannot
        // pass for a fresh start at 0.
        bar->setValue(bar->maximum() / 2);
        const int readBefore = bar->value();
        std::vector<bool> read(30, true);
        if (c.unread >= 0)
            read[size_t(c.unread)] = false;
        const Thread thread = roadThread(QStringLiteral("next%1").arg(number++), read);
        QList<Message> messages = loaded(thread);
        // Raises the height of the unread message's body, so that its row becomes taller than the
        // viewport and takes the other branch below.
        if (c.bodyHeight > 0)
            messages[c.unread].bodyContentHeight = c.bodyHeight;
        pane->showMessages(messages, thread);
        ASSERT_GT(bar->maximum(), 0);
        if (c.unread < 0) {
            // The new thread starts at its top before the scroll to the end begins, so the reader
            // sees it run through this thread and not from an offset of the last.
            EXPECT_EQ(bar->value(), 0) << "read before: " << readBefore;
            EXPECT_TRUE(table()->isScrollingToEnd());
            run(600ms);
            EXPECT_EQ(bar->value(), bar->maximum());
            continue;
        }
        const QRect row = table()->rectOfRow(c.unread);
        const int viewport = table()->viewport()->height();
        EXPECT_FALSE(table()->isScrollingToEnd());
        // Centring a row taller than the viewport would hide its beginning: 3000 high in a
        // viewport of 600, the offset would lie 1200 below the row's start. Such a row is shown
        // from its start instead.
        if (row.height() > viewport)
            EXPECT_EQ(bar->value(), row.y());
        else
            EXPECT_EQ(bar->value(), std::clamp(row.y() + (row.height() - viewport) / 2, 0, bar->maximum()));
        // Lets whatever the load started finish, so that the next case sets its offset on a table
        // at rest.
        run(600ms);
    }
}

// Names run in the order sender, to, cc. An entry that yields neither name nor address is dropped
// together with its comma, and one with an address alone shows the address.
TEST_F(ThreadShowingTest, TheParticipantsLineHasNoGapForAMissingName)
{
    struct Case {
        const char *name;
        QString from;
        QStringList to;
        QStringList cc;
        QString shown;
    };
    int number = 0;
    // The fourth case has blanks in both lists: "Kira", an empty entry, "Ann Lee" and two spaces
    // become "Kira, Ann Lee", with no double or trailing comma.
    for (const Case &c :
        std::vector<Case> {
            { "no sender", QString(), { "Ann Lee <ann@x.org>" }, {}, "Ann Lee" },
            { "a blank sender", QStringLiteral("   "), { "Ann Lee <ann@x.org>", "bo@x.org" }, {}, "Ann Lee, bo@x.org" },
            { "a sender with an empty name", QStringLiteral("\"\" <>"), { "Ann Lee <ann@x.org>" }, {}, "Ann Lee" },
            { "an empty recipient between", QStringLiteral("Kira <k@x.org>"), { "", "Ann Lee <ann@x.org>" }, { "  " },
                "Kira, Ann Lee" },
            { "nobody at all", QString(), {}, {}, "" },
            { "sender and recipients", QStringLiteral("Kira <k@x.org>"), { "Ann Lee <ann@x.org>" }, { "bo@x.org" },
                "Kira, Ann Lee, bo@x.org" },
        }) {
        SCOPED_TRACE(c.name);
        Thread thread = roadThread(QStringLiteral("names%1").arg(number++), { true });
        thread.messages.last().from = c.from;
        thread.messages.last().to = c.to;
        thread.messages.last().cc = c.cc;
        pane->showMessages(loaded(thread), thread);
        EXPECT_EQ(pane->participantsLabel()->fullText(), c.shown);
    }
}

// The old thread, its message objects and its rows all have to survive, since the pane is to
// change only once there is something to put in it.
TEST_F(ThreadShowingTest, ALoadThatFailsOrBringsNothingKeepsWhatThePaneShows)
{
    const Thread shown = roadThread(QStringLiteral("kept"), { true, false });
    // Without stored messages this first load would fail like the next one, and there would be
    // nothing on show to keep.
    storedMessages(shown);
    configureAndLoad(shown);
    ASSERT_EQ(pane->thread()->id, shown.id);
    const std::vector<const Message *> before = [&] {
        std::vector<const Message *> objects;
        for (const std::shared_ptr<Message> &message : pane->messages)
            objects.push_back(message.get());
        return objects;
    }();
    // Nothing stored and no mailbox thread to read it from: the load fails.
    const Thread unreadable = roadThread(QStringLiteral("unreadable"), { true });
    configureAndLoad(unreadable);
    // A thread without account loads nothing at all.
    Thread accountless = roadThread(QStringLiteral("accountless"), { true });
    accountless.accountId.clear();
    configureAndLoad(accountless);
    // One entry per call shows that the two fruitless loads did reach the pane; otherwise the
    // checks below would pass without testing anything.
    EXPECT_EQ(road()->configured.size(), 3u);
    EXPECT_EQ(pane->thread()->id, shown.id);
    // Stops the test here on a different count, as the loop below indexes both lists by the size
    // of the older one.
    ASSERT_EQ(pane->messages.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(pane->messages[i].get(), before[i]);
    EXPECT_EQ(table()->numberOfRows(), 2);
}

// The card takes the first file whose name ends in .ics, looking at the last message alone. The
// comparison is case sensitive.
TEST_F(ThreadShowingTest, OnlyTheLastMessagesFirstCalendarFileOpensTheInvitationCard)
{
    struct Case {
        const char *name;
        std::vector<QString> earlier; // files of the first message
        std::vector<QString> last; // files of the last message
        QString offered;
    };
    int number = 0;
    // Each file is given the calendar type, even brief.pdf, so it is the name that decides: in the
    // first case brief.pdf is passed over, and invite.ics comes before other.ics.
    for (const Case &c : std::vector<Case> {
             { "the last message's first", {}, { "brief.pdf", "invite.ics", "other.ics" }, "invite.ics" },
             { "only on an earlier message", { "invite.ics" }, { "brief.pdf" }, {} },
             { "the suffix in capitals", {}, { "INVITE.ICS" }, {} },
             { "no files", {}, {}, {} },
         }) {
        SCOPED_TRACE(c.name);
        // Empties the card first, so that a file offered in the case before cannot be mistaken for
        // this one's.
        pane->calendarInviteViewController()->configure(nullptr);
        const Thread thread = roadThread(QStringLiteral("ics%1").arg(number++), { true, true });
        QList<Message> messages = loaded(thread);
        for (const QString &name : c.earlier)
            messages.first().attachments.append(fileOnDisk(messages.first(), name, "text/calendar"));
        for (const QString &name : c.last)
            messages.last().attachments.append(fileOnDisk(messages.last(), name, "text/calendar"));
        pane->showMessages(messages, thread);
        // Null when nothing was offered, which the line below turns into an empty name to compare
        // with the case.
        const std::shared_ptr<Attachment> &card = pane->calendarInviteViewController()->attachment();
        EXPECT_EQ(card ? card->name : QString(), c.offered);
    }
}

// The last message that has a cancel time decides, and it must still be open. The toast comes
// between 400 and 450 ms after the load, once.
TEST_F(ThreadShowingTest, AMessageStillToBeTakenBackAsksForOneToastAfterItsDelay)
{
    Toasts toasts;
    const Disposable recording = recordToasts(toasts);
    // Read from the virtual clock, which the pane's deadlines are measured on here. The cases
    // together move it under two seconds, so the margins of 5 to 30 seconds hold throughout.
    const QDateTime now = TimeSource::instance().currentDateTime();
    struct Case {
        const char *name;
        std::vector<std::optional<QDateTime>> cancelBy;
        QString toasted;
    };
    int number = 0;
    // In the first case message 2, open for 10 more seconds, wins over message 0 with its 30. In
    // the second, message 1 has passed, and message 0 is not fallen back on although it is still
    // open.
    for (const Case &c : std::vector<Case> {
             { "the last one still open", { now.addSecs(30), std::nullopt, now.addSecs(10) }, "toast0-2" },
             { "the last open one has passed", { now.addSecs(30), now.addSecs(-5), std::nullopt }, {} },
             { "none", { std::nullopt, std::nullopt }, {} },
         }) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        // The vector only sets how many messages there are, one per cancel time; its flags are all
        // false.
        const Thread thread = roadThread(QStringLiteral("toast%1").arg(number++), std::vector<bool>(c.cancelBy.size()));
        QList<Message> messages = loaded(thread);
        for (qsizetype i = 0; i < messages.size(); ++i)
            messages[i].cancelBy = c.cancelBy[size_t(i)];
        const Instant loadedAt = TimeSource::instance().now();
        pane->showMessages(messages, thread);
        run(300ms);
        // At 300 ms it is too early for any case. The second run goes to 600 ms, past the delay,
        // so an empty list then means that no toast was asked for.
        EXPECT_TRUE(toasts.shown.empty());
        run(300ms);
        if (c.toasted.isEmpty()) {
            EXPECT_TRUE(toasts.shown.empty());
            continue;
        }
        ASSERT_EQ(toasts.shown.size(), 1u);
        EXPECT_EQ(toasts.shown.front().first, c.toasted);
        const auto after
            = std::chrono::duration_cast<std::chrono::milliseconds>(toasts.shown.front().second - loadedAt);
        EXPECT_GE(after.count(), 400);
        EXPECT_LT(after.count(), 450);
    }
}

// Files are loaded message by message from the first. A picture that has loaded makes its
// message's row reload; other files do not.
TEST_F(ThreadShowingTest, FilesLoadTillAMessageOfAnUnknownAccountAndEachPictureReloadsItsRow)
{
    const Thread thread = roadThread(QStringLiteral("files"), { false, false, false, false });
    QList<Message> messages = loaded(thread);
    // Message 0: two pictures and a PDF; 1: a PDF; 2: of an account the
    // user does not have; 3: a picture, after the walk stopped.
    messages[0].attachments = { fileOnDisk(messages[0], "a.png", "image/png"),
        fileOnDisk(messages[0], "brief.pdf", "application/pdf"), fileOnDisk(messages[0], "b.jpg", "image/jpeg") };
    messages[1].attachments = { fileOnDisk(messages[1], "c.pdf", "application/pdf") };
    messages[2].accountId = QStringLiteral("nobody");
    messages[2].attachments = { fileOnDisk(messages[2], "d.png", "image/png") };
    messages[3].attachments = { fileOnDisk(messages[3], "e.png", "image/png") };
    pane->showMessages(messages, thread);
    // Drops the height queries made while the rows were first laid out, so that what is counted
    // below comes from finished loads alone. Row 0 then has two pictures, each worth two queries:
    // 4.
    road()->clearRowCounts();
    run(100ms);
    // Each reload asks the row's height twice: made again, then noted.
    EXPECT_EQ(road()->reloadQueries(), (std::map<int, int> { { 0, 4 } }));

    // A file without its message's id fails its load: no row reloads.
    const Thread other = roadThread(QStringLiteral("nameless"), { false, false });
    QList<Message> nameless = loaded(other);
    // The last argument leaves the message's id off the file. The picture of message 1 is
    // complete, yet its row does not reload either.
    nameless[0].attachments = { fileOnDisk(nameless[0], "f.png", "image/png", false) };
    nameless[1].attachments = { fileOnDisk(nameless[1], "g.png", "image/png") };
    pane->showMessages(nameless, other);
    road()->clearRowCounts();
    run(100ms);
    EXPECT_TRUE(road()->reloadQueries().empty());

    // 500 files of one message are one load, and the picture among them one
    // reload.
    const Thread crowd = roadThread(QStringLiteral("crowd"), { false });
    QList<Message> many = loaded(crowd);
    // With the picture added below, this makes 500 files. The picture comes last, so its reload
    // also shows that the load got through all the others.
    for (int i = 0; i < 499; ++i)
        many[0].attachments.append(fileOnDisk(many[0], QStringLiteral("n%1.txt").arg(i), "text/plain"));
    many[0].attachments.append(fileOnDisk(many[0], "last.png", "image/png"));
    pane->showMessages(many, crowd);
    road()->clearRowCounts();
    run(100ms);
    // One reload makes two queries. A reload per file would give 1000.
    EXPECT_EQ(road()->reloadQueries(), (std::map<int, int> { { 0, 2 } }));
}

// Loading a thread also looks up its draft in the local store. One that is found takes the row
// after the messages and replaces the reply control.
TEST_F(ThreadShowingTest, TheThreadsStoredDraftShowsInTheInlineRowAndTheReplyControlHides)
{
    const Thread thread = roadThread(QStringLiteral("drafted"), { true, false });
    storedMessages(thread);
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { thread }));
    Draft stored;
    stored.id = QStringLiteral("stored-reply");
    stored.threadId = thread.id;
    stored.accountId = QStringLiteral("google");
    stored.subject = QStringLiteral("Re: Entrance plans");
    stored.status = DraftStatus::Draft;
    stored.isNew = true;
    // A sent one of the thread is not offered.
    Draft sent = stored;
    // Same thread and account as the other, so the status is what keeps this one from being
    // chosen.
    sent.id = QStringLiteral("sent-reply");
    sent.status = DraftStatus::Sending;
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Draft> { stored, sent }));

    configureAndLoad(thread);
    ASSERT_TRUE(pane->thread());
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->id, stored.id);
    // Two messages and the draft. Rows count from 0, so the draft is row 2, and the cast below
    // gives null if another kind of view stands there.
    EXPECT_EQ(table()->numberOfRows(), 3);
    EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
    EXPECT_TRUE(dynamic_cast<ComposeDraftTableCellView *>(table()->viewAt(0, 2)));

    // A thread without one: the reply control shows.
    const Thread bare = roadThread(QStringLiteral("bare"), { true });
    storedMessages(bare);
    configureAndLoad(bare);
    EXPECT_EQ(pane->thread()->id, bare.id);
    // The draft of the thread before must be let go, or it would be shown under this one.
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_FALSE(pane->replySegmentedControl()->isHidden());
}

// Four ways in: a draft that is its own thread, a reply whose thread is stored, one whose thread
// has to be fetched, and one whose thread cannot be had. The order matters, as the last keeps the
// thread shown by the third.
TEST_F(ThreadShowingTest, ADraftOpensAloneOrWithItsThreadFromTheStoreOrTheService)
{
    // A draft that is its own thread: alone, the header out.
    auto alone = readingPaneDraft(QStringLiteral("alone"));
    // Equal thread and message ids mark the draft as the start of its own thread, so there are no
    // messages to look for.
    alone->threadId = QStringLiteral("<own@x>");
    alone->smtpId = QStringLiteral("<own@x>");
    pane->configure(alone);
    run(400ms);
    // The very object passed in is shown here. A draft that comes with its thread is read from the
    // store, which is why the next part compares ids instead.
    EXPECT_EQ(pane->draftMessage, alone);
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_EQ(table()->numberOfRows(), 1);
    // Looks at where the slide is heading, so it does not depend on how far it has come.
    EXPECT_LT(pane->headerViewTopConstraint()->target(), 0);
    EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
    EXPECT_TRUE(pane->unsubscribeButton()->isHidden());
    EXPECT_TRUE(pane->noSelectionLabel()->isHidden());

    // A reply in a stored thread: the thread at once, then its draft.
    const Thread thread = roadThread(QStringLiteral("replied"), { true, true });
    storedMessages(thread);
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { thread }));
    auto reply = readingPaneDraft(QStringLiteral("reply"));
    reply->threadId = thread.id;
    ASSERT_TRUE(Cache::sharedInstance().save(*reply));
    // Forgets earlier calls, so that the count below is of this draft's thread alone.
    road()->configured.clear();
    pane->configure(reply);
    // Checked before the clock moves: a stored thread is configured within the call itself.
    ASSERT_EQ(road()->configured.size(), 1u);
    EXPECT_EQ(road()->configured.front().threadId, thread.id);
    run(400ms);
    EXPECT_EQ(pane->thread()->id, thread.id);
    EXPECT_EQ(table()->numberOfRows(), 3);
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->id, reply->id);

    // A reply in a thread the local store lacks: read from the service.
    const QString served = QStringLiteral("readingthread00000000001");
    // If an earlier step had stored this thread, the pane would not need the service and the part
    // below would test the wrong path.
    ASSERT_FALSE(ThreadStore::instance().fetchThread(served));
    auto far = readingPaneDraft(QStringLiteral("far"));
    far->threadId = served;
    road()->configured.clear();
    pane->configure(far);
    // The counterpart of the stored case: nothing is configured until the service has answered.
    EXPECT_TRUE(road()->configured.empty());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->thread() && pane->thread()->id == served;
    }));
    EXPECT_EQ(road()->configured.size(), 1u);
    EXPECT_EQ(table()->numberOfRows(), 5);
    // Held in one local, so that both iterators below belong to the same list.
    const std::vector<HttpRequest> requests = service.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const HttpRequest &request) {
        return request.method == "GET" && request.path.endsWith(QStringLiteral("v2/threads/") + served);
    }));

    // One the service does not have either: the pane keeps what it shows.
    auto lost = readingPaneDraft(QStringLiteral("lost"));
    lost->threadId = QStringLiteral("nosuchthread");
    {
        // Has to be in place before the request goes out and stay until the refusal is logged,
        // hence the block around both waits.
        const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
        pane->configure(lost);
        // First waits for the request to be sent, then for its refusal. Without the second wait
        // the check after the block could run before the pane had heard the answer.
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            const std::vector<HttpRequest> all = service.requests();
            return std::any_of(all.begin(), all.end(),
                [](const HttpRequest &request) { return request.path.endsWith(QStringLiteral("nosuchthread")); });
        }));
        // The refusal comes back over the loopback in real time, which a slow
        // machine takes longer for than any step of the virtual clock.
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return refused.matched() > 0;
        }));
    }
    EXPECT_EQ(pane->thread()->id, served);
}

// Both kinds of draft take the place of the thread on show and are created at the service.
// Recipients passed in the call win over those of the draft that came with it.
TEST_F(ThreadShowingTest, ANewMessageOrForwardOpensAloneAndIsSaved)
{
    const Thread thread = roadThread(QStringLiteral("forwarded"), { true });
    pane->showMessages(loaded(thread), thread);
    // A height left from an earlier draft. It must be cleared when another opens, or the new one
    // would start at 700.
    pane->draftHeight = 700;

    // A forward: the message's files, to the addresses given, else to those
    // of the draft that came with the request.
    Message original = *pane->messages.front();
    original.subject = QStringLiteral("Entrance plans");
    original.attachments
        = { fileOnDisk(original, "plan.png", "image/png"), fileOnDisk(original, "brief.pdf", "application/pdf") };
    auto given = readingPaneDraft(QStringLiteral("given"));
    given->to = { QStringLiteral("given@example.invalid") };
    struct Case {
        const char *name;
        QStringList recipients;
        QStringList to;
    };
    // The composer tells of each copy that ends so, in an alert of its own.
    QStringList alerts;
    // One registration answers one dialog, so the handler registers itself again until the fourth:
    // two cases with two files each. It refers to itself and to the list by reference, so both
    // must live until the last alert is closed.
    std::function<void()> answerAlerts = [&] {
        onNextModal([&](QWidget *dialog) {
            alerts << static_cast<QMessageBox *>(dialog)->text();
            static_cast<QMessageBox *>(dialog)->accept();
            if (alerts.size() < 4)
                answerAlerts();
        });
    };
    answerAlerts();
    for (const Case &c : std::vector<Case> {
             { "to the addresses given", { QStringLiteral("ana@example.invalid") },
                 { QStringLiteral("ana@example.invalid") } },
             { "to the given draft's", {}, { QStringLiteral("given@example.invalid") } },
         }) {
        SCOPED_TRACE(c.name);
        // The message's files go to the draft as copies for the service, one
        // per file, which the composer takes up as it shows the draft; this
        // message is not in the store with these files, so each copy ends
        // there.
        const ExpectLog takenUp(QStringLiteral("orvanta.system"), QStringLiteral("failed for good"));
        // Each case gets its own copy of the message, so nothing done to the first can show up in
        // the second.
        pane->configure(given, std::make_shared<Message>(original), c.recipients);
        ASSERT_TRUE(pane->draftMessage);
        // The forward is a new draft. The given one only lends its recipients and is used again by
        // the next case.
        EXPECT_NE(pane->draftMessage, given);
        EXPECT_EQ(pane->draftMessage->to, c.to);
        EXPECT_EQ(pane->draftMessage->subject, QStringLiteral("Fwd: Entrance plans"));
        // Both conditions are needed: the log tells that two copies failed, the empty store that
        // none is still waiting and could fail during the next case.
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return takenUp.matched() == 2
                && AttachmentCommitStore::sharedInstance().fetchUnresolvedCommits(pane->draftMessage->id).empty();
        }));
        EXPECT_EQ(takenUp.matched(), 2);
        EXPECT_FALSE(pane->draftHeight);
        EXPECT_TRUE(pane->messages.empty());
        EXPECT_EQ(table()->numberOfRows(), 1);
        const QJsonObject created = createdDraft(c.to);
        EXPECT_EQ(created.value("subject"), "Fwd: Entrance plans");
    }
    // The alerts may come later than the log lines, so they are waited for on their own. All four
    // must be answered before the test goes on to the new message.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return alerts.size() == 4;
    }));
    EXPECT_EQ(alerts, QStringList(4, QStringLiteral("Oh no")));

    // A new message from the main window, to one address.
    pane->composeNewMessageToRecipients({ QStringLiteral("kira@example.invalid") });
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_EQ(pane->draftMessage->to, QStringList { QStringLiteral("kira@example.invalid") });
    // No thread id here and none in the created draft below: the message must not be attached to
    // the thread that was on show before.
    EXPECT_FALSE(pane->draftMessage->threadId);
    EXPECT_TRUE(pane->draftMessage->attachments.isEmpty());
    EXPECT_EQ(table()->numberOfRows(), 1);
    run(400ms);
    EXPECT_LT(pane->headerViewTopConstraint()->constant(), 0);
    EXPECT_TRUE(pane->replySegmentedControl()->isHidden());
    const QJsonObject created = createdDraft({ QStringLiteral("kira@example.invalid") });
    EXPECT_FALSE(created.contains("threadV2"));
}

// A hide that finds the header already out must not start the slide again, while a hide during the
// slide in has to turn it round.
TEST_F(ThreadShowingTest, HidingTheHeaderTwiceAnimatesOnce)
{
    const Thread thread = roadThread(QStringLiteral("header"), { true }, "list", "Plans", "projects");
    pane->showMessages(loaded(thread), thread);
    pane->calendarInviteViewController()->configure(nullptr);
    run(500ms);
    ASSERT_EQ(pane->headerViewTopConstraint()->constant(), 0);
    ASSERT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), ThreadDetailViewController::listRowHeight);

    pane->setHeaderVisible(false);
    EXPECT_TRUE(pane->headerViewTopConstraint()->isAnimating());
    // The list row closes at once, while the header itself still slides.
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), 0);
    run(500ms);
    const double out = pane->headerViewTopConstraint()->constant();
    // The header moves up by its own height less the strip that stays. Were it 90 high with a
    // remainder of 10, it would rest at -80.
    EXPECT_EQ(out, ThreadDetailViewController::headerRemainder - pane->headerHeight());
    EXPECT_FALSE(pane->subjectLabel()->isVisible());
    EXPECT_FALSE(pane->headerViewBottomBorder()->isVisible());

    // Out already: the list row and the card are all it does.
    pane->listLabelContainerViewHeightConstraint()->setConstant(ThreadDetailViewController::listRowHeight);
    // The list row was opened again by hand just before, so its height of 0 below can only come
    // from this call.
    pane->setHeaderVisible(false);
    EXPECT_FALSE(pane->headerViewTopConstraint()->isAnimating());
    EXPECT_EQ(pane->headerViewTopConstraint()->constant(), out);
    EXPECT_EQ(pane->listLabelContainerViewHeightConstraint()->constant(), 0);

    // In again, the labels show once it is; a hide during the slide keeps
    // them hidden.
    pane->setHeaderVisible(true);
    // Part of the way in. The labels wait for the end of the slide, so they are still hidden.
    run(100ms);
    EXPECT_FALSE(pane->subjectLabel()->isVisible());
    pane->setHeaderVisible(false);
    // Longer than a whole slide, so a showing of the labels still pending from the way in would
    // have happened by now.
    run(600ms);
    EXPECT_FALSE(pane->subjectLabel()->isVisible());
    EXPECT_LT(pane->headerViewTopConstraint()->constant(), 0);
}

} // namespace
} // namespace orvanta::test
