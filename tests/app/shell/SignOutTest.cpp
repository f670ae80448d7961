// Signing out with work of the session still under way: nothing of it
// reaches the next user's session.
#include "DemoServiceFixture.h"

#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "compose/DraftRecipientsView.h"
#include "kit/PreviewPanel.h"
#include "kit/SharedWebProfile.h"

#include "Base/Commits/Commit.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Dispatch/Queue.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Account.h"

#include "support/LogCapture.h"

#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>

#include <variant>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class SignOutTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        delegate.subscribeUserStore();
        // The provider's sign-in page sets its session cookie.
        service.allow("GET", "/google/signin").handle([](const HttpRequest &) {
            return HttpReply::raw(200, "<html><body>Signed in</body></html>", "text/html")
                .withHeader("Set-Cookie", "providerSession=ann-7; Path=/; HttpOnly");
        });
    }
    // Loads the page in a page of the shared web profile, as the web sign-in
    // does; the request the service saw.
    HttpRequest openSignInPage()
    {
        const int before = int(service.requests().size());
        SharedWebPage page;
        bool loaded = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&](bool) { loaded = true; });
        page.load(service.url(QStringLiteral("/google/signin")));
        EXPECT_TRUE(waitFor([&] { return loaded; }));
        for (const HttpRequest &request : service.requests()) {
            if (request.sequence > before && request.path == QStringLiteral("/google/signin"))
                return request;
        }
        ADD_FAILURE() << "the sign-in page was not asked for";
        return {};
    }
    static qint64 readyCommits()
    {
        const auto count = CommitStore::instance().remainingCount();
        return std::holds_alternative<qint64>(count) ? std::get<qint64>(count) : -1;
    }
};

TEST_F(SignOutTest, NothingOfTheSignedOutUserIsSentOrKeptForTheNext)
{
    ASSERT_TRUE(signInAndLoad());
    const std::shared_ptr<User> ann = UserStore::sharedInstance().currentUser();
    ASSERT_FALSE(ann->accounts().isEmpty());
    EXPECT_FALSE(openSignInPage().hasHeader("Cookie"));
    EXPECT_EQ(openSignInPage().header("Cookie"), "providerSession=ann-7");

    // A change of the user's, waiting for its delivery pass.
    CommitStore::instance();
    Commit archive;
    archive.accountId = ann->accounts().front()->id();
    archive.method = HTTPMethod::patch;
    archive.url = QStringLiteral("v2/threads/ann-thread-1");
    archive.resourceType = ResourceType::Thread;
    archive.resourceId = QStringLiteral("ann-thread-1");
    archive.identifier = QStringLiteral("move-inbox-to-archive");
    archive.params = QJsonObject { { "box", "archive" } };
    MailDispatcher::sharedInstance().announceCommit(archive);
    ASSERT_TRUE(waitFor([] { return readyCommits() == 1 && CommitSync::instance().isRunning(); }));

    Outcome<Empty> signedOut;
    signedOut.subscribe(UserStore::sharedInstance().logout());
    ASSERT_TRUE(signedOut.waitForEnd());
    ASSERT_TRUE(signedOut.completed());
    ASSERT_FALSE(UserStore::isLoggedIn());

    // The next user signs up and in.
    auto bo = std::make_shared<User>(QStringLiteral("bo@orvanta.invalid"), QStringLiteral("pw-Bo-12345"));
    Outcome<std::shared_ptr<User>> created;
    created.subscribe(UserStore::sharedInstance().create(bo));
    ASSERT_TRUE(created.waitForEnd());
    ASSERT_TRUE(signIn(QStringLiteral("bo@orvanta.invalid"), QStringLiteral("pw-Bo-12345")));
    const QByteArray boToken = "ZQ " + UserStore::getUserAuthToken()->toUtf8();
    Outcome<std::shared_ptr<User>> loaded;
    loaded.subscribe(UserStore::sharedInstance().fetch(true));
    ASSERT_TRUE(loaded.waitForEnd());
    const int signedIn = service.requests().back().sequence;
    CommitSync::instance().start();
    run(std::chrono::milliseconds(qint64(CommitSync::passDelay * 1000)) + 500ms);
    ASSERT_TRUE(drain(Queue::Commit));
    run(500ms);

    // Nothing of the first user went out under the second, nor under its own
    // ended session.
    for (const HttpRequest &request : service.requests()) {
        if (request.sequence <= signedIn)
            continue;
        SCOPED_TRACE(request.summary().toStdString());
        EXPECT_NE(request.path, QStringLiteral("/service/v2/batch"));
        EXPECT_FALSE(request.body.contains("ann-thread-1"));
        if (request.hasHeader("Authorization")) {
            EXPECT_EQ(request.header("Authorization"), boToken);
        }
    }
    EXPECT_EQ(readyCommits(), 0);
    EXPECT_FALSE(CommitSync::instance().isRunning());
    // The provider's page no longer knows the first user.
    EXPECT_FALSE(openSignInPage().hasHeader("Cookie"));
}

// The thread store's pass pages the mailboxes in the background: a page
// still out when the user signs out is let go with the session, never
// answered (or refused) into the next one.
TEST_F(SignOutTest, TheThreadStoresPageUnderWayEndsWithTheSession)
{
    service.allow("GET", "/service/v2/threads").reply(200, "[]").held();
    ASSERT_TRUE(signInAndLoad());
    const std::shared_ptr<ThreadStore> threads = ThreadStore::sharedPointer();
    threads->run();
    const auto pagesAsked = [&] {
        int asked = 0;
        for (const HttpRequest &request : service.requests())
            asked += request.path == QStringLiteral("/service/v2/threads") ? 1 : 0;
        return asked;
    };
    ASSERT_TRUE(waitFor([&] { return pagesAsked() == 1; }));
    ASSERT_EQ(threads->heldSubscriptions(), 1);

    Outcome<Empty> signedOut;
    signedOut.subscribe(UserStore::sharedInstance().logout());
    ASSERT_TRUE(signedOut.waitForEnd());
    ASSERT_TRUE(signedOut.completed());
    EXPECT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    EXPECT_EQ(threads->heldSubscriptions(), 0);
    EXPECT_FALSE(threads->isRunning());
    EXPECT_EQ(pagesAsked(), 1);
}

// A composer popped out in its own window, with a change typed and not yet
// saved, when the user signs out: the window closes, and its draft is neither
// saved nor sent under the next user.
// One file shown, as an attachment tile hands its file over.
class PreviewItems final : public kit::PreviewPanelDataSource, public kit::PreviewPanelController {
public:
    QUrl item;
    int numberOfPreviewItems(kit::PreviewPanel *) override { return 1; }
    QUrl previewItemAt(kit::PreviewPanel *, int) override { return item; }
    bool acceptsPreviewPanelControl(kit::PreviewPanel *) override { return true; }
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override { panel->setDataSource(this); }
    void endPreviewPanelControl(kit::PreviewPanel *panel) override { panel->setDataSource(nullptr); }
};

TEST_F(SignOutTest, APoppedOutComposerClosesWithItsDraftUnsaved)
{
    ASSERT_TRUE(signInAndLoad());
    delegate.showComposeDraftWindow(std::make_shared<Draft>(
        MessageNewDraftOptions::mailTo(QStringLiteral("mailto:bo@orvanta.invalid?subject=Plans")), std::nullopt,
        nullptr));
    auto *compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
    ASSERT_TRUE(compose && compose->composeDraftView() && compose->draft());
    const QString draftId = compose->draft()->id;
    QPointer<QWidget> window(compose->window());
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_EQ(ComposeDraftWindowController::openWindowCount(), 1);
    QLineEdit *subject = compose->composeDraftView()->recipientsView()->subjectTextField();
    subject->setText(QStringLiteral("Ann's plans"));
    Q_EMIT subject->textEdited(subject->text()); // as typed, for autosave
    ASSERT_TRUE(compose->composeDraftView()->hasPendingChange());
    const int before = service.requests().back().sequence;
    // And a preview of one of the user's files.
    QTemporaryDir files;
    QFile shown(files.filePath(QStringLiteral("plans.txt")));
    ASSERT_TRUE(shown.open(QIODevice::WriteOnly) && shown.write("Ann's plans") > 0);
    shown.close();
    PreviewItems previewed;
    previewed.item = QUrl::fromLocalFile(shown.fileName());
    kit::PreviewPanel::shared()->makeKeyAndOrderFront(&previewed);
    ASSERT_TRUE(kit::PreviewPanel::shared()->isVisible());

    Outcome<Empty> signedOut;
    signedOut.subscribe(UserStore::sharedInstance().logout());
    ASSERT_TRUE(signedOut.waitForEnd());
    ASSERT_TRUE(signedOut.completed());
    run(100ms);
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_FALSE(kit::PreviewPanel::shared()->isVisible());
    EXPECT_EQ(kit::PreviewPanel::shared()->content(), kit::PreviewPanel::Content::none);
    EXPECT_EQ(ComposeDraftWindowController::openWindowCount(), 0);
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());

    auto bo = std::make_shared<User>(QStringLiteral("bo@orvanta.invalid"), QStringLiteral("pw-Bo-12345"));
    Outcome<std::shared_ptr<User>> created;
    created.subscribe(UserStore::sharedInstance().create(bo));
    ASSERT_TRUE(created.waitForEnd());
    ASSERT_TRUE(signIn(QStringLiteral("bo@orvanta.invalid"), QStringLiteral("pw-Bo-12345")));
    Outcome<std::shared_ptr<User>> loaded;
    loaded.subscribe(UserStore::sharedInstance().fetch(true));
    ASSERT_TRUE(loaded.waitForEnd());
    // Past autosave's wait and the draft store's passes.
    run(3000ms);
    ASSERT_TRUE(drain(Queue::Sync));
    run(500ms);

    EXPECT_FALSE(DraftStore::sharedInstance().fetch(draftId).has_value());
    for (const HttpRequest &request : service.requests()) {
        if (request.sequence <= before)
            continue;
        SCOPED_TRACE(request.summary().toStdString());
        EXPECT_FALSE(request.path.contains(QStringLiteral("/drafts")));
        EXPECT_FALSE(request.body.contains("Ann's plans"));
    }
}

} // namespace
} // namespace orvanta::test
