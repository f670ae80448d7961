// The expanded message row's actions offscreen: a delegate recording what it
// hears, the share link through the message store against the service
// double, and attachment tiles pressed over real files in the test home with
// the desktop's file opener replaced by a recorder.
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/PopUpController.h"
#include "controls/Spinner.h"
#include "kit/ClickModifiers.h"
#include "kit/OpenLocalFile.h"
#include "kit/ViewAlpha.h"
#include "popovers/GemButton.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"

#include "Configuration/CoreManager.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/MessageStore.h"
#include "User/Session/UserStore.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <limits>

#include <string>
#include <vector>

namespace orvanta::test {

// Records the links handed to the desktop.
class CellActionsLinkRecorder : public QObject {
    Q_OBJECT
public:
    // Keeps the links in the order they arrive and repeats them if they come twice, so a check on
    // the size also catches a link opened more than once.
    QList<QUrl> opened;
    // setUrlHandler looks this method up by the name "open", so it has to stay invokable with one
    // QUrl parameter. The tests pass that name as a string, which the compiler does not check
    // against a rename.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

// The account ids are what a file's accountId is matched with. "google" and "imap" belong to this
// user; "nobody", used for a stranger's file below, does not.
constexpr const char *cellActionsUser = R"({"id": "u1", "email": "dana@example.org", "accounts": [
    {"id": "google", "type": "google", "email": "dana@example.org"},
    {"id": "imap", "type": "imap", "email": "dana@imap.example.org"}]})";

// Every call the cell makes, in order, as text.
class CellActionsRecorder : public MessageTableCellViewDelegate {
public:
    std::vector<std::string> calls;

    void messageTableCellViewCollapseCellClicked(MessageTableCellView *) override { calls.push_back("collapse"); }
    // Both flags have a fixed place in the text, with a dash for false: true and true give "height
    // participants history", false and false give "height - -".
    void messageTableCellViewDidUpdateHeight(MessageTableCellView *, bool participants, bool history) override
    {
        calls.push_back(
            std::string("height ") + (participants ? "participants" : "-") + " " + (history ? "history" : "-"));
    }
    // Body heights stay out of the list because they come whenever the page has been measured, at
    // no fixed point after an action. Recorded here, they would mix into the exact lists that the
    // control test compares.
    void messageTableCellViewDidGetMessageContentHeight(MessageTableCellView *, double, bool) override { }
    void messageTableCellViewReplyButtonPressed(MessageTableCellView *, Button *) override { calls.push_back("reply"); }
    void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *, Button *) override
    {
        calls.push_back("replyAll");
    }
    void messageTableCellViewForwardButtonPressed(MessageTableCellView *, Button *) override
    {
        calls.push_back("forward");
    }
};

class MessageCellActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cell built further down takes three of these stores in its constructor, so they have
        // to be made first.
        stores.make();
        service.exportEnvironment();
        service.allow("GET", "/service/v1/avatars/*").reply(200);
        // The expectation is kept so that the share tests can count the posts: one for a
        // successful share, two for the two links that come back in the failure table.
        analytics = service.allow("POST", "/service/v1/analytics/track");
        analytics->reply(200, "{}");
        configuration = TestCoreConfiguration::configure();
        signIn(cellActionsUser);
        UserStore::setOnboarding(std::nullopt);
        // Returning true tells the caller that the file was opened. The lambda writes to the
        // fixture's list, so it must not outlive the fixture; TearDown puts an empty opener back.
        kit::setLocalFileOpener([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        PopUpController::setCurrentWindow([this] { return &window; });
        window.resize(540, 700);
        cell = new MessageTableCellView(stores->userStore(), stores->messageStore(), stores->contactStore(), &window);
        cell->setGeometry(0, 0, 540, 700);
        showActive(&window);
    }
    void TearDown() override
    {
        // The cell has to go while its stores are alive. Members are destroyed in reverse order of
        // declaration, so the stores go before the window; a cell left to its parent window would
        // be deleted after them.
        delete cell;
        PopUpController::sharedInstance().close();
        // The pop-up controller is shared and outlives the fixture, while the callback set in
        // SetUp hands out the fixture's own window. Clearing it keeps the next user from getting a
        // destroyed one.
        PopUpController::setCurrentWindow({});
        kit::setLocalFileOpener({});
        signIn(nullptr);
    }

    // Makes a fresh record on each call, so heights or files put on one message don't carry over
    // to the next case. The ids are fixed because the service paths in the tests contain them:
    // "m-actions" in the attachment request, "t-actions" in the query for shares.
    static std::shared_ptr<Message> actionsMessage()
    {
        auto message = std::make_shared<Message>();
        message->id = QStringLiteral("m-actions");
        message->threadId = QStringLiteral("t-actions");
        message->smtpId = QStringLiteral("<actions@x.org>");
        message->from = QStringLiteral("Ann Lee <ann@x.org>");
        message->to = { QStringLiteral("dana@example.org") };
        message->body = QStringLiteral("<p>Hello</p>");
        return message;
    }
    // The id is built from the name, so "c.pdf" gets "a-c.pdf", which is the last part of the
    // mailbox path that one test answers. The size is 12 whatever bytes the test stores; the tests
    // compare contents instead.
    static std::shared_ptr<Attachment> actionsFile(const QString &name, const QString &account = "google")
    {
        auto file = std::make_shared<Attachment>();
        file->id = QStringLiteral("a-") + name;
        file->name = name;
        file->fileType = QStringLiteral("application/octet-stream");
        file->fileSize = 12;
        file->messageId = QStringLiteral("m-actions");
        file->accountId = account;
        return file;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // Opening a QFile for writing does not create missing folders, so they are made first. If
        // the assertion after this fails, it leaves this helper but not the test that called it,
        // which then goes on without the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        // A missing file and an empty one both give an empty array. Where the difference matters,
        // the tests ask QFileInfo::exists instead.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Shows the message with these files and returns the tiles.
    std::vector<AttachmentCollectionViewItem *> showFiles(const QList<std::shared_ptr<Attachment>> &files)
    {
        auto message = actionsMessage();
        message->attachments = files;
        // The strip is read right after this call with no wait, so configure has to fill it before
        // it returns. The tiles still belong to the strip; callers get plain pointers.
        cell->configure(message, &recorder, false, false);
        std::vector<AttachmentCollectionViewItem *> tiles;
        AttachmentCollectionView *strip = cell->attachmentCollectionView();
        for (int i = 0; i < strip->itemCount(); ++i)
            tiles.push_back(dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(i)));
        return tiles;
    }
    // click() runs the connected handlers before it returns, so an open can be checked on the next
    // line. A download finishes later and has to be waited for.
    static void press(AttachmentCollectionViewItem *tile) { tile->downloadButton()->click(); }
    QString downloads() const { return CoreManager::sharedConfiguration()->downloadsDirectory(); }

    // Declared first and so initialised first: the virtual clock is in place before the service,
    // the window and the cell exist.
    VirtualClock &clock = VirtualClock::install(utc(2024, 5, 1, 9, 0, 0));
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    QWidget window;
    MessageTableCellView *cell = nullptr;
    CellActionsRecorder recorder;
    QStringList opened;
    // A share link counts as a usage event, posted on its own queue.
    std::optional<ServiceExpectation> analytics;
    ScreenStores stores;
};

// Drives the controls through a table, once with a delegate and once with none. The cell may only
// ask: it reports the flags it wants and leaves its own as they were configured.
TEST_F(MessageCellActionsTest, EachControlReachesOnlyItsDelegateCallAndNothingWithoutADelegate)
{
    struct Case {
        const char *name;
        bool showParticipants;
        bool showHistory;
        std::function<void(MessageTableCellView *)> act;
        std::vector<std::string> heard;
    };
    // A button that is not one of the cell's three reply actions. Handing it over as the sender
    // has to end in no call, not in a default one.
    Button stranger(QStringLiteral("Other"));
    // The two controls treat the flags differently. The history button asks for history whatever
    // the flag says, so false and true give "height - history" again. The disclosure button flips
    // the participants flag and keeps the other: false and true give "height participants
    // history", true and false give "height - -".
    const std::vector<Case> cases = {
        { "reply", false, false, [](auto *c) { c->replyButton()->click(); }, { "reply" } },
        { "reply all", false, false, [](auto *c) { c->replyAllButton()->click(); }, { "replyAll" } },
        { "forward", false, false, [](auto *c) { c->forwardButton()->click(); }, { "forward" } },
        { "another sender", false, false, [&](auto *c) { c->replyActionsPressed(&stranger); }, {} },
        { "history keeps the participants flag", true, false, [](auto *c) { c->showMessageHistoryButtonPressed(); },
            { "height participants history" } },
        { "history asks to show even when shown", false, true, [](auto *c) { c->showMessageHistoryButtonPressed(); },
            { "height - history" } },
        { "disclosure opens", false, true, [](auto *c) { c->messageParticipantsView()->disclosureButton()->click(); },
            { "height participants history" } },
        { "disclosure closes", true, false, [](auto *c) { c->messageParticipantsView()->disclosureButton()->click(); },
            { "height - -" } },
        { "a press on the header collapses", false, false,
            [](auto *c) { click(c->messageParticipantsView(), QPoint(c->messageParticipantsView()->width() / 2, 2)); },
            { "collapse" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second round has a null delegate, so the same press must pass quietly without
        // reaching the recorder, which would otherwise still be there to hear it.
        for (const bool withDelegate : { true, false }) {
            recorder.calls.clear();
            cell->configure(actionsMessage(), withDelegate ? &recorder : nullptr, c.showParticipants, c.showHistory);
            c.act(cell);
            EXPECT_EQ(recorder.calls, withDelegate ? c.heard : std::vector<std::string>());
            // The flags are the pane's to change.
            EXPECT_EQ(cell->shouldShowParticipants(), c.showParticipants);
            EXPECT_EQ(cell->shouldShowMessageHistory(), c.showHistory);
        }
    }
}

// Follows one share from the click to the browser: the button gives way to the indicator, the
// service returns a link, the link lands on the clipboard, and the card's button opens that same
// link.
TEST_F(MessageCellActionsTest, AShareLinkGoesToTheClipboardAndItsCardOpensItInTheBrowser)
{
    CellActionsLinkRecorder links;
    // The handler is registered for the whole process, so it is taken off again at the end of the
    // test, before the recorder goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    // An empty list means that the thread has no share yet, so the link has to come from the POST
    // answered below.
    service.allow("GET", "/service/v1/shares?type=message&thread=t-actions").reply(200, "[]");
    service.allow("POST", "/service/v1/shares").reply(200, R"({"link": "https://share.example/s/1"})");
    // A known text beforehand keeps the wait further down from being satisfied by something an
    // earlier test left on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    cell->configure(actionsMessage(), &recorder, false, false);

    cell->shareButton()->click();
    // Checked before the event loop can deliver an answer, so the indicator has to start within
    // the click itself.
    EXPECT_TRUE(cell->shareActivityIndicator()->isAnimating());
    EXPECT_TRUE(cell->shareButton()->isHidden());
    ASSERT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text() == "https://share.example/s/1"; }));
    // These checks don't wait. By the time the link is seen on the clipboard, the indicator must
    // have stopped and the button must be back.
    EXPECT_FALSE(cell->shareActivityIndicator()->isAnimating());
    EXPECT_FALSE(cell->shareButton()->isHidden());
    EXPECT_EQ(kit::alpha(cell->shareButton()), 1.0);
    PopUpController &card = PopUpController::sharedInstance();
    EXPECT_EQ(card.titleLabel()->text(), "Share Link Copied!");
    EXPECT_EQ(card.descriptionLabel()->text(),
        "The Share Link for this message has been copied to your clipboard and is ready to share!");
    ASSERT_NE(card.imageView()->pixmap().isNull(), true);
    EXPECT_EQ(card.button()->text(), "View in Browser");
    card.button()->click();
    ASSERT_TRUE(waitFor([&] { return links.opened.size() == 1; }));
    EXPECT_EQ(links.opened.front(), QUrl(QStringLiteral("https://share.example/s/1")));
    EXPECT_TRUE(waitFor([&] { return analytics->calls() == 1; }));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// Separates two outcomes. A failed request or an answer without a link leaves the clipboard alone;
// a link with an unwanted scheme is copied as text, but the card's button must not open it.
TEST_F(MessageCellActionsTest, AFailedOrUnsafeShareLeavesNothingOpenedAndTheButtonBack)
{
    struct Case {
        const char *name;
        int status;
        const char *answer;
        bool copied;
    };
    CellActionsLinkRecorder links;
    // The schemes of the table's links are registered too, so a link that did get through would be
    // recorded and fail the test instead of reaching the desktop.
    for (const char *scheme : { "https", "http", "javascript", "file" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
    // The script link needs the longer raw string delimiter because its text contains a closing
    // bracket followed by a quote, which would end a plain raw string early.
    const std::vector<Case> cases = {
        { "a server error", 500, R"({"error": "down"})", false },
        { "an answer without a link", 200, R"({"id": "s1"})", false },
        { "a script link", 200, R"x({"link": "javascript:alert(1)"})x", true },
        { "a local file", 200, R"({"link": "file:///etc/passwd"})", true },
    };
    service.allow("GET", "/service/v1/shares?type=message&thread=t-actions").reply(200, "[]");
    ServiceExpectation create = service.allow("POST", "/service/v1/shares");
    ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("/service/v1/shares"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the one POST expectation a new answer for this case; the path and the expectation
        // itself stay the same through the loop.
        create.reply(c.status, c.answer);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The card is one shared object, so the card of the case before is closed first. Otherwise
        // its button could be mistaken for the new one.
        PopUpController::sharedInstance().close();
        cell->configure(actionsMessage(), &recorder, false, false);
        cell->shareButton()->click();
        // Waits on the indicator because the failing cases change nothing on the clipboard that
        // could be waited for.
        ASSERT_TRUE(waitFor([&] { return !cell->shareActivityIndicator()->isAnimating(); }));
        EXPECT_FALSE(cell->shareButton()->isHidden());
        EXPECT_EQ(kit::alpha(cell->shareButton()), 1.0);
        if (c.copied) {
            EXPECT_NE(QGuiApplication::clipboard()->text(), "before");
            PopUpController::sharedInstance().button()->click();
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        }
        // Lets an opening that was queued by the press come through before the list is checked.
        // The list is not cleared between cases, so it has to stay empty over the whole table.
        QCoreApplication::processEvents();
        EXPECT_TRUE(links.opened.isEmpty());
    }
    // Only the links that came count.
    EXPECT_TRUE(waitFor([&] { return analytics->calls() == 2; }));
    for (const char *scheme : { "https", "http", "javascript", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Takes one tile through its states: no url yet, so a press downloads; a url with its file, so a
// press opens it; a url whose file is gone, so a press downloads again and opens nothing.
TEST_F(MessageCellActionsTest, ATileDownloadsOnceOpensOnTheNextPressAndDownloadsAgainWhenDeleted)
{
    const auto report = actionsFile(QStringLiteral("report.pdf"));
    // With the stored copy in place the bytes need not come from the mailbox, and this test gives
    // the service no answer for it.
    writeFile(report->expectedFilePath(), "stored bytes");
    const auto tiles = showFiles({ report });
    ASSERT_EQ(tiles.size(), 1u);
    AttachmentCollectionViewItem *tile = tiles.front();

    press(tile);
    ASSERT_TRUE(waitFor([&] { return tile->url().has_value(); }));
    const QString saved = tile->url()->toLocalFile();
    EXPECT_EQ(saved, downloads() + "/report.pdf");
    EXPECT_EQ(contents(saved), "stored bytes");
    EXPECT_TRUE(opened.isEmpty());

    press(tile);
    EXPECT_EQ(opened, QStringList({ saved }));

    QFile::remove(saved);
    press(tile);
    // The tile had a url before the file was removed, so waiting on url() could end at once. The
    // file itself shows that the second download is done.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(saved); }));
    EXPECT_EQ(opened.size(), 1);
}

// A name from a message must not choose the folder. "../x.desktop" and "a/b.pdf" have to land
// directly in Downloads, an empty name still has to give a file, and a lower case ".ics" is not
// copied there at all.
TEST_F(MessageCellActionsTest, ADownloadLandsAsOneFileInTheFolderItsNameAllows)
{
    struct Case {
        const char *name;
        QString fileName;
        // True when the tile's url should be the message's own stored file, with Downloads left
        // empty.
        bool toOwnPath;
        // A file of the user's own already has the name in Downloads.
        bool taken = false;
    };
    const std::vector<Case> cases = {
        { "an invitation", QStringLiteral("invite.ics"), true },
        { "upper case is not the invitation type", QStringLiteral("INVITE.ICS"), false },
        { "a parent folder", QStringLiteral("../x.desktop"), false },
        { "a sub folder", QStringLiteral("a/b.pdf"), false },
        { "an empty name", QString(), false },
        { "a name already taken", QStringLiteral("report.pdf"), false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case because the entries in it are counted exactly
        // afterwards.
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        const QString users = downloads() + "/" + c.fileName;
        if (c.taken)
            writeFile(users, "the user's own");
        const auto file = actionsFile(c.fileName);
        // The bytes carry the file's name, so a tile that delivered another case's file would be
        // noticed. For the odd names this relies on expectedFilePath() giving a path that can be
        // written.
        writeFile(file->expectedFilePath(), "bytes of " + c.fileName.toUtf8());
        const auto tiles = showFiles({ file });
        ASSERT_EQ(tiles.size(), 1u);
        press(tiles.front());
        if (c.toOwnPath) {
            ASSERT_TRUE(waitFor([&] { return tiles.front()->url().has_value(); }));
            EXPECT_EQ(tiles.front()->url()->toLocalFile(), file->expectedFilePath());
            EXPECT_TRUE(QDir(downloads()).isEmpty());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return tiles.front()->url().has_value(); }));
        const QFileInfo landed(tiles.front()->url()->toLocalFile());
        EXPECT_EQ(landed.absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        // Hidden entries count too, so a partial or temporary file left behind fails the case. A
        // taken name gives 2, the user's file and the new one; the others give 1.
        EXPECT_EQ(QDir(downloads()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
            c.taken ? 2 : 1);
        EXPECT_EQ(contents(landed.filePath()), "bytes of " + c.fileName.toUtf8());
        if (c.taken) {
            EXPECT_NE(landed.absoluteFilePath(), QFileInfo(users).absoluteFilePath());
            EXPECT_EQ(contents(users), "the user's own");
        }
    }
    // Nothing went beside the Downloads folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(downloads()).absolutePath() + "/x.desktop"));
}

TEST_F(MessageCellActionsTest, ADownloadedProgramOpensItsFolder)
{
    const auto launcher = actionsFile(QStringLiteral("run.desktop"));
    writeFile(launcher->expectedFilePath(), "[Desktop Entry]\nType=Application\nExec=sh\n");
    const auto tiles = showFiles({ launcher });
    press(tiles.front());
    ASSERT_TRUE(waitFor([&] { return tiles.front()->url().has_value(); }));
    // The first press fetched the file and set the url. This one would open an ordinary file, but
    // for a launcher the opener gets the folder that holds it.
    press(tiles.front());
    EXPECT_EQ(opened, QStringList({ QFileInfo(downloads()).absoluteFilePath() }));
}

TEST_F(MessageCellActionsTest, AFailedDownloadHidesTheBarAndAFileOfAnotherAccountDoesNothing)
{
    // No stored copy and a mailbox that fails.
    service.allow("GET", "/google/*").reply(500, "{}");
    service.allow("POST", "/service/v1/me/accounts/*").reply(500, "{}");
    ExpectLog failed(QStringLiteral("orvanta.messagecell"), QStringLiteral("attachment download failed"));
    ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    const auto missing = actionsFile(QStringLiteral("gone.pdf"));
    // This file is on disk, so the account alone is what stops it: "nobody" is not among the
    // signed-in user's accounts.
    const auto stranger = actionsFile(QStringLiteral("other.pdf"), QStringLiteral("nobody"));
    writeFile(stranger->expectedFilePath(), "bytes");
    const auto tiles = showFiles({ missing, stranger });
    ASSERT_EQ(tiles.size(), 2u);
    // Gives the bar some width beforehand. Starting from zero, the wait below could succeed before
    // the download had failed.
    tiles[0]->showDownloadProgress(0.4);
    press(tiles[0]);
    ASSERT_TRUE(waitFor([&] { return tiles[0]->progressWidth() == 0 && !tiles[0]->isAnimatingProgress(); }));
    EXPECT_FALSE(tiles[0]->url());
    press(tiles[1]);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tiles[1]->url());
    EXPECT_FALSE(QFileInfo::exists(downloads() + "/other.pdf"));
}

TEST_F(MessageCellActionsTest, AltPressOpensAFileOnDiskElseAsksWhereToSave)
{
    const auto onDisk = actionsFile(QStringLiteral("a.pdf"));
    const auto imapFile = actionsFile(QStringLiteral("b.pdf"), QStringLiteral("imap"));
    writeFile(onDisk->expectedFilePath(), "google bytes");
    writeFile(imapFile->expectedFilePath(), "imap bytes");
    const auto tiles = showFiles({ onDisk, imapFile });
    ASSERT_EQ(tiles.size(), 2u);
    // A plain press first, so that the tile has a url and a file on disk for the Alt press to
    // find.
    press(tiles[0]);
    ASSERT_TRUE(waitFor([&] { return tiles[0]->url().has_value(); }));
    // A click made by code carries no keyboard state, so the modifiers are supplied for the length
    // of this call.
    kit::withClickModifiers(KeyModifiers { KeyModifier::alt }, [&] { press(tiles[0]); });
    EXPECT_EQ(opened, QStringList({ tiles[0]->url()->toLocalFile() }));

    // Not on disk: the dialog, and the IMAP file is copied to the choice.
    const QString chosen = downloads() + "/chosen/b-copy.pdf";
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    QString title;
    QString proposed;
    // Set up before the press because the dialog is modal and runs inside it. The title and the
    // proposed name are therefore filled in by the time the press returns.
    onNextModal([&](QWidget *dialog) {
        auto *panel = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(panel);
        title = panel->windowTitle();
        proposed = panel->findChild<QLineEdit *>()->text();
        panel->selectFile(chosen);
        // QFileDialog declares accept() protected; going through the meta-object reaches it as a
        // slot.
        QMetaObject::invokeMethod(panel, "accept");
    });
    kit::withClickModifiers(KeyModifiers { KeyModifier::alt }, [&] { press(tiles[1]); });
    EXPECT_EQ(title, "Save File");
    EXPECT_EQ(proposed, "b.pdf");
    ASSERT_TRUE(waitFor([&] { return contents(chosen) == "imap bytes"; }));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MessageCellActionsTest, AltPressOnAGoogleFileDownloadsItFromTheMailboxToTheChoice)
{
    service.allow("POST", "/service/v1/me/accounts/google/token")
        .reply(200, R"({"token": "gmail-token", "ttl": 3600})");
    const QByteArray bytes = "bytes from the mailbox";
    ServiceExpectation mailbox
        = service.allow("GET", "/google/gmail/v1/users/me/messages/m-actions/attachments/a-c.pdf");
    // The mailbox wraps the file in JSON, with the bytes in URL-safe base64. Comparing the saved
    // file with the raw bytes shows that it was decoded.
    mailbox.reply(200,
        QJsonObject { { "size", int(bytes.size()) },
            { "data", QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)) } });
    const auto file = actionsFile(QStringLiteral("c.pdf"));
    const auto tiles = showFiles({ file });
    ASSERT_EQ(tiles.size(), 1u);
    AttachmentCollectionViewItem *tile = tiles.front();
    // A folder of the user's, neither Downloads nor the messages folder.
    const QString chosen = QFileInfo(downloads()).absolutePath() + "/Documents/c-copy.pdf";
    QDir().mkpath(QFileInfo(chosen).absolutePath());

    // Cancelled: nothing asked of the mailbox, nothing written.
    onNextModal([](QWidget *dialog) {
        auto *panel = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(panel);
        panel->reject();
    });
    kit::withClickModifiers(KeyModifiers { KeyModifier::alt }, [&] { press(tile); });
    // Gives a request that was queued despite the cancel the chance to go out before the calls are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(mailbox.calls(), 0);
    EXPECT_FALSE(tile->url());
    EXPECT_FALSE(QFileInfo::exists(chosen));

    onNextModal([&](QWidget *dialog) {
        auto *panel = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(panel);
        panel->selectFile(chosen);
        QMetaObject::invokeMethod(panel, "accept");
    });
    kit::withClickModifiers(KeyModifiers { KeyModifier::alt }, [&] { press(tile); });
    ASSERT_TRUE(waitFor([&] { return tile->url().has_value(); }));
    EXPECT_EQ(tile->url()->toLocalFile(), chosen);
    EXPECT_EQ(contents(chosen), bytes);
    // The bytes go straight to the chosen place; no second copy is left in the message's folder.
    EXPECT_FALSE(QFileInfo::exists(file->expectedFilePath()));
    EXPECT_TRUE(opened.isEmpty());
    // The next press opens the chosen copy; a file put there otherwise is
    // still not opened.
    press(tile);
    EXPECT_EQ(opened, QStringList({ chosen }));
    const QString planted = QFileInfo(chosen).absolutePath() + "/planted.pdf";
    writeFile(planted, "planted");
    // Points the tile at an existing file in the same folder that no download put there. A url on
    // the tile is not enough to have it opened.
    tile->setUrl(QUrl::fromLocalFile(planted));
    ExpectLog refused(QStringLiteral("orvanta.messagecell"), QStringLiteral("not opened"));
    press(tile);
    EXPECT_EQ(opened, QStringList({ chosen }));
}

// Checks the static calculation alone, without a window or stores. No value means that there is no
// progress to show, which is not the same as a fraction of zero.
TEST(MessageCellTileProgress, AStepShowsItsFractionOrTheBytesDoneOfTheFileSize)
{
    struct Case {
        double fraction;
        double done;
        double size;
        std::optional<double> shown;
    };
    // A usable fraction wins, so 0.25 stays although 90 of 100 bytes are done. Zero, negative or
    // infinite fractions fall back to the bytes: 10 of 100 gives 0.1. A size of 0 gives nothing
    // instead of a division, and 300 of 100 is held at 1.0.
    const std::vector<Case> cases = {
        { 0, 0, 100, std::nullopt },
        { 0, 50, 100, 0.5 },
        { 0.25, 90, 100, 0.25 },
        { 0, 50, 0, std::nullopt },
        { 0, 0, 0, std::nullopt },
        { std::numeric_limits<double>::infinity(), 10, 100, 0.1 },
        { -1, -5, 100, std::nullopt },
        { 0, 300, 100, 1.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " " << c.done << " " << c.size);
        EXPECT_EQ(MessageTableCellView::tileDownloadFraction(c.fraction, c.done, c.size), c.shown);
    }
}

} // namespace

} // namespace orvanta::test

#include "MessageCellActionsTest.moc"
