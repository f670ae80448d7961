#include "ThreadList/ThreadsDataSource.h"
#include "controls/Button.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TextField.h"
#include "controls/ThreadActionPresentation.h"
#include "kit/BaseWindowController.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "popovers/SearchViewController.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ThreadDetailViewController.h"
#include "rows/ThreadTableCellView.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/NotificationViewController.h"
#include "shell/OSXCoreConfiguration.h"
#include "shell/WindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/AppPasswordViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/TitleViewController.h"
#include "signin/WebViewController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Base/Commits/CommitSync.h"
#include "Base/Network/API.h"
#include "Base/Network/BatchRequest.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactSync.h"
#include "History/History.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <mutex>
#include <unistd.h>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

std::map<QString, QString> readReadyFile(const QString &path)
{
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

QString storePath()
{
    return CoreDataStackManager::sharedManager().storeURL().toLocalFile();
}

// Makes the store file refuse new commits, or take them again, through a
// connection of the test's own. Tests run as root, whom file modes do not
// stop: the file itself refuses the writes, as a read-only file or a full
// disk does.
bool storeFileRefusesCommits(bool refuse)
{
    const QByteArray sql = refuse
        ? "CREATE TRIGGER refuseCommitInsert BEFORE INSERT ON \"Commit\" BEGIN SELECT RAISE(ABORT, 'the disk "
          "refuses'); END; CREATE TRIGGER refuseCommitDelete BEFORE DELETE ON \"Commit\" BEGIN SELECT "
          "RAISE(ABORT, 'the disk refuses'); END;"
        : "DROP TRIGGER refuseCommitInsert; DROP TRIGGER refuseCommitDelete;";
    sqlite3 *db = nullptr;
    bool done
        = sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    done = done && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (message)
        ADD_FAILURE() << message;
    sqlite3_free(message);
    sqlite3_close(db);
    return done;
}

// The ids of the commits in the store file, read past the program.
QStringList storedCommitIds()
{
    QStringList ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM \"Commit\"", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            ids << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ids;
}

// Records the history pages the engine hands on, and hands them on to the
// stores' own hand-off.
class RecordingHandOff : public HistoryPageHandOff {
public:
    explicit RecordingHandOff(std::shared_ptr<HistoryPageHandOff> stores)
        : m_stores(std::move(stores))
    {
    }
    void applyPage(HistorySync &engine, const QList<History> &page) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_records.append(page);
        }
        if (m_stores)
            m_stores->applyPage(engine, page);
    }
    void runThreadWorkers() override
    {
        if (m_stores)
            m_stores->runThreadWorkers();
    }
    const std::shared_ptr<HistoryPageHandOff> &stores() const { return m_stores; }
    // Whether a record named the id as new, updated or deleted (change).
    bool recorded(const QString &change, const QString &id) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            const QStringList &ids
                = change == "new" ? record.new_ : (change == "updated" ? record.updated : record.deleted);
            if (ids.contains(id))
                return true;
        }
        return false;
    }
    // Whether a record moved the thread to the archive.
    bool archived(const QString &threadId) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            for (const Thread &thread : record.threads) {
                if (thread.id == threadId && thread.box == Box::archive)
                    return true;
            }
        }
        return false;
    }

private:
    const std::shared_ptr<HistoryPageHandOff> m_stores;
    mutable std::mutex m_mutex;
    QList<History> m_records;
};

// The local service program as a child, its bases exported to this process.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString ready = folder.filePath(QStringLiteral("ready.env"));
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--port", "0", "--ready-file", ready });
        ASSERT_TRUE(service.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(ready) || service.state() == QProcess::NotRunning; }));
        for (const auto &[key, value] : readReadyFile(ready))
            qputenv(key.toUtf8().constData(), value.toUtf8());
        ASSERT_FALSE(qEnvironmentVariable("ORVANTA_SERVICE_URL").isEmpty());
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        app::installAppDelegate(&delegate);
    }
    void TearDown() override
    {
        // No request may still be out when the user signs out and the service
        // stops: the thread store's pass, the history sync and the commit
        // queue are let end first.
        EXPECT_TRUE(settle(clock,
            [] {
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing()
                    && !CommitSync::instance().isRunning() && !ContactSync::instance().isFullSyncing()
                    && !ContactGroupSync::instance().isFullSyncing();
            },
            durationFromSeconds(CommitSync::passDelay),
            { Queue::History, Queue::Sync, Queue::Commit, Queue::Contact }));
        HistoryPageHandOff::install(stores);
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
        service.terminate();
        EXPECT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitCode(), 0);
    }
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 50ms) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
    }
    // Launches the program and signs the demo user in by typing, from the
    // title screen, as a person does; the login screen filled in is saved as
    // the screenshot given, if any.
    void launchAndSignInByTyping(const QString &screenshot = {})
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(delegate.loginWindowController);
        EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());

        LoginWindowController *login = delegate.loginWindowController.get();
        showActive(login->window());
        click(login->titleViewController()->loginButton());
        LoginViewController *screen = login->loginViewController();
        ASSERT_EQ(login->shownScreen(), screen);
        run(600ms);
        type(screen->emailTextField(), QStringLiteral("demo@orvanta.invalid"));
        click(screen->passwordTextField());
        type(screen->passwordTextField(), QStringLiteral("orvanta-demo"));
        if (!screenshot.isEmpty())
            saveScreenshot(login->window(), screenshot);
        pressKey(screen->passwordTextField(), Key::return_);
        ASSERT_TRUE(waitFor(
            [&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
        EXPECT_FALSE(delegate.loginWindowController->window()->isVisible());
    }
    // Drags the left sidebar's edge to x as a user does.
    void dragLeftTo(SplitView *split, int x)
    {
        QSplitterHandle *handle = split->handle(1);
        const QPoint grab(SplitView::grabMargin, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        const QPoint to(x - handle->geometry().x(), grab.y());
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        run(50ms);
    }
    // Whether the demo's inbox reaches the local store.
    bool inboxStored()
    {
        run(3000ms);
        // Passes start after their draws and retry on the virtual clock.
        return waitFor([&] {
            clock.advance(20ms);
            return ThreadStore::instance().count(MailBox(MailBox::Kind::inbox)) > 0;
        });
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<HistoryPageHandOff> stores; // the stores' own, put back at the end
    QTemporaryDir folder;
    QProcess service;
    AppDelegate delegate;
};

TEST_F(EndToEndTest, TheDemoUserSignsInAndTheMainWindowShowsTheStoredMail)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping(QStringLiteral("demo-login")));

    // This computer is registered and the realtime connection is open.
    const QString deviceId = CoreManager::sharedConfiguration()->deviceId();
    EXPECT_TRUE(waitFor([&] {
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user)
            return false;
        for (const auto &device : user->devices()) {
            if (device->deviceId == deviceId)
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(waitFor([] { return RealTime::sharedInstance().isConnected(); }));

    // The demo's threads land in the local store, box by box.
    EXPECT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->splitView()->isVisible());
    delegate.mainWindowController->window()->resize(1000, 700);
    run(100ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("demo-main-window"));

    // An archive made elsewhere comes back to the program as history.
    const std::optional<Thread> inboxThread = []() -> std::optional<Thread> {
        const std::vector<Thread> stored = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
        return stored.empty() ? std::nullopt : std::optional(stored.front());
    }();
    ASSERT_TRUE(inboxThread);
    // What the history sync hands on from now, recorded on its way to the stores.
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    const BatchRequest archive { HTTPMethod::patch, "/v2/threads/" + API::pathSegment(inboxThread->id),
        QJsonObject { { "box", "archive" } } };
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(
        HTTPMethod::post, QStringLiteral("v2/batch"), QJsonObject { { "requests", QJsonArray { archive.json() } } }));
    ASSERT_TRUE(answer.waitForEnd());
    // The realtime notice is debounced 0.1 s on the history queue's virtual
    // time; the clock moves only to such steps, never while the history
    // request is out.
    ASSERT_TRUE(settle(clock, [&] { return pages->archived(inboxThread->id); }, 100ms, {}));
    if (pages->stores()) {
        EXPECT_TRUE(waitFor([&] {
            const std::optional<Thread> stored = ThreadStore::instance().fetchThread(inboxThread->id);
            return stored && stored->box == Box::archive;
        }));
    }
    EXPECT_TRUE(waitFor([&] { return delegate.mainWindowController->window()->isVisible(); }));
}

// After sign-in the first syncs bring the demo's contacts and groups into
// the local store under the keys the library computes; no screen shows them yet.
TEST_F(EndToEndTest, TheFirstSyncsStoreTheDemosContactsAndGroups)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    const auto storedOf = [](ContactType type) {
        std::vector<Contact> found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query {
                 .entity = Contact::entityName(), .parameters = QueryParameters { { "type", rawValue(type) } } }))
            found.push_back(contact);
        return found;
    };
    const auto groups
        = [] { return Cache::sharedInstance().fetchAll<ContactGroup>(Query { .entity = ContactGroup::entityName() }); };
    // Each start comes within 3 s of the sign-in's sync.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return storedOf(ContactType::personal).size() == 60 && groups().size() == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);

    const std::vector<Contact> personal = storedOf(ContactType::personal);
    std::map<QString, Contact> computed;
    for (const Contact &contact : storedOf(ContactType::computed))
        computed.emplace(contact.email, contact);
    int grouped = 0;
    std::optional<Contact> withoutPicture;
    for (const Contact &contact : personal) {
        SCOPED_TRACE(contact.email.toStdString());
        EXPECT_EQ(contact.id, contact.idHash(ContactType::personal)) << "the service's key is the library's";
        EXPECT_FALSE(contact.givenName.isEmpty());
        EXPECT_EQ(contact.fullName, contact.givenName + " " + contact.familyName.value_or(QString()));
        EXPECT_FALSE(contact.phoneNumbers.isEmpty());
        for (const QString &group : contact.groups)
            EXPECT_TRUE(QStringList({ "g1", "g2", "g3", "g4" }).contains(group));
        grouped += contact.groups.isEmpty() ? 0 : 1;
        ASSERT_TRUE(contact.photoUrl);
        if (contact.photoUrl->contains("/v1/avatars/initials/") && !withoutPicture)
            withoutPicture = contact;
        const auto found = computed.find(contact.email);
        ASSERT_NE(found, computed.end()) << "each address has its computed record";
        EXPECT_EQ(found->second.id, contact.id);
        EXPECT_TRUE(found->second.patchLevel.contains(ContactPatchLevel::personal));
    }
    EXPECT_GT(grouped, 0);
    QStringList names;
    for (const ContactGroup &group : groups())
        names << group.name;
    names.sort();
    EXPECT_EQ(names, QStringList({ "Board", "Customers", "Friends", "Suppliers" }));

    // The initials address of a contact without a picture loads from the service.
    ASSERT_TRUE(withoutPicture);
    EXPECT_TRUE(withoutPicture->photoUrl->startsWith(qEnvironmentVariable("ORVANTA_SERVICE_URL")));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(*withoutPicture->photoUrl))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png");
    EXPECT_TRUE(reply->readAll().startsWith("\x89PNG"));
}

// The group and note stores write through the service as the contacts page
// and the contact sidebar will: the service's listings and its history show
// each change. No screen shows groups or notes yet.
TEST_F(EndToEndTest, GroupsAndNotesAreWrittenThroughTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactGroupStore &groups = ContactGroupStore::instance();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return groups.count() == 4 && !ContactGroupSync::instance().isFullSyncing();
    }));
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    const auto listed = [](const QString &path) {
        Outcome<std::vector<QJsonObject>> listing;
        listing.subscribe(
            API::create()->request(HTTPMethod::get, path, std::nullopt).map([](const std::optional<QJsonValue> &value) {
                std::vector<QJsonObject> records;
                for (const QJsonValue &record : value.value_or(QJsonValue()).toArray())
                    records.push_back(record.toObject());
                return records;
            }));
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        for (const QJsonObject &record : listing.values().empty() ? std::vector<QJsonObject>() : listing.values()[0])
            byId[record.value("id").toString()] = record;
        return byId;
    };
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };

    Outcome<ContactGroup> created;
    created.subscribe(groups.save(ContactGroup(QStringLiteral("Partners"))));
    ASSERT_TRUE(finished(created));
    ContactGroup group = created.values().at(0);
    ASSERT_FALSE(group.id.isEmpty());
    group.name = QStringLiteral("Key partners");
    Outcome<ContactGroup> renamed;
    renamed.subscribe(groups.save(group));
    ASSERT_TRUE(finished(renamed));
    drain(Queue::Sync);
    EXPECT_EQ(groups.fetch(group.id)->name, "Key partners");
    EXPECT_EQ(groups.search("key PART").size(), 1u);
    EXPECT_EQ(listed("v1/contactGroups")[group.id].value("name").toString(), "Key partners");

    Outcome<Empty> groupDeleted;
    groupDeleted.subscribe(groups.delete_(group.id));
    ASSERT_TRUE(finished(groupDeleted));
    drain(Queue::Sync);
    EXPECT_FALSE(groups.fetch(group.id));
    EXPECT_FALSE(listed("v1/contactGroups").count(group.id));
    EXPECT_EQ(listed("v1/contactGroups").size(), 4u);

    ContactNoteStore &notes = ContactNoteStore::instance();
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    Outcome<ContactNote> saved;
    saved.subscribe(notes.save(ContactNote(QStringLiteral("<p>Lunch on Friday</p>"), kira, ContactType::personal)));
    ASSERT_TRUE(finished(saved));
    const ContactNote note = saved.values().at(0);
    EXPECT_EQ(note.contact, kira.idHash(ContactType::personal));
    bool fetched = false;
    for (const ContactNote &stored : notes.fetch(kira))
        fetched = fetched || stored.id == note.id;
    EXPECT_TRUE(fetched) << "the contact's notes hold it";
    const QJsonObject servedNote = listed("v1/contactNotes")[note.id];
    EXPECT_EQ(servedNote.value("body").toString(), "<p>Lunch on Friday</p>");
    EXPECT_EQ(servedNote.value("contact").toString(), note.contact);
    EXPECT_EQ(servedNote.value("user").toString(), "demo-user");

    Outcome<Empty> noteDeleted;
    noteDeleted.subscribe(notes.delete_(note.id));
    ASSERT_TRUE(finished(noteDeleted));
    EXPECT_FALSE(notes.fetch(note.id));
    EXPECT_FALSE(listed("v1/contactNotes").count(note.id));

    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            return pages->recorded("new", group.id) && pages->recorded("updated", group.id)
                && pages->recorded("deleted", group.id) && pages->recorded("new", note.id)
                && pages->recorded("deleted", note.id);
        },
        100ms, {}));
}

TEST_F(EndToEndTest, TheThreadPaneListsTheInboxOpensAClickedThreadAndPagesOn)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    const std::shared_ptr<ThreadsDataSource> &list = pane->threadsDataSource();
    ASSERT_TRUE(list);
    // The first page is in, ending with the row that loads the next.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() > 1 && (*list)[list->count() - 1].kind() == ThreadsDataSourceItem::Kind::loadMore;
    }));
    delegate.mainWindowController->window()->resize(1000, 700);
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    auto *first = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->thread());
    EXPECT_EQ(first->thread()->id, (*list)[0].threadValue()->id);
    EXPECT_FALSE(first->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-inbox"));

    // A click opens the thread, the pane's adaptor its sender.
    std::vector<std::pair<QString, const QObject *>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
            opened.emplace_back(selected->thread.id, selected->sender);
    });
    click(table->viewport(), table->rectOfRow(1).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (*list)[1].threadValue()->id);
    EXPECT_EQ(opened[0].second, static_cast<const QObject *>(pane->dataSourceDelegate().get()));
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });

    // Scrolled to the end, the load-more row pages on: the spinner turns
    // and the inbox's paging record moves past the page asked for.
    const auto record
        = [] { return APIQueryStore::instance().fetch(ThreadStore::queryId(MailBox(MailBox::Kind::inbox))); };
    const std::optional<APIQuery> before = record();
    ASSERT_TRUE(before && before->from);
    const int last = table->numberOfRows() - 1;
    QStringList firstPage;
    for (const ThreadsDataSourceItem &item : *list) {
        if (item.threadValue())
            firstPage << item.threadValue()->id;
    }
    ASSERT_EQ(firstPage.size(), last);
    table->scrollRowToVisible(last);
    run(100ms);
    auto *more = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(more);
    const QRect rect = table->rectOfRow(last).translated(0, -table->verticalScrollBar()->value());
    click(table->viewport(), rect.center());
    EXPECT_TRUE(more->activityIndicator()->isVisible());
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        const std::optional<APIQuery> now = record();
        return now && now->from && *now->from < *before->from;
    }));
    // The list grows by the next page, older than the first, under it; the
    // inbox holds more, so the load-more row stays last.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return list->count() == qint64(firstPage.size() + ThreadStore::FetchLimit + 1);
    })) << list->count();
    run(300ms);
    EXPECT_EQ(table->numberOfRows(), int(list->count()));
    for (qint64 row = 0; row < list->count() - 1; ++row) {
        const std::optional<Thread> &thread = (*list)[row].threadValue();
        ASSERT_TRUE(thread) << row;
        if (row < firstPage.size())
            EXPECT_EQ(thread->id, firstPage[row]) << row;
        else
            EXPECT_LT(thread->sortDate, *before->from) << row;
    }
    EXPECT_EQ((*list)[list->count() - 1].kind(), ThreadsDataSourceItem::Kind::loadMore);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    table->scrollRowToVisible(last);
    run(100ms);
    auto *paged = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, last));
    ASSERT_TRUE(paged);
    ASSERT_TRUE(paged->thread());
    EXPECT_EQ(paged->thread()->id, (*list)[last].threadValue()->id);
    EXPECT_FALSE(paged->subjectLabel()->text().isEmpty());
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("thread-table-next-page"));
    watching.dispose();
}

// The thread list's header after sign-in: all inboxes with their rows, a
// search typed with its contact suggestions, its results, Escape back to the
// tab, and another tab chosen in the sidebar.
TEST_F(EndToEndTest, TheThreadListSearchesAsTypedAndFollowsTheSidebar)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 760);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return pane->count() > ThreadStore::FetchLimit / 2 && table->numberOfRows() == int(pane->count());
    }));
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_EQ(pane->filterButton()->text(), QStringLiteral("ALL"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::inbox));
    saveScreenshot(window, QStringLiteral("thread-list-inbox"));

    // The demo's contacts are stored by the first contact sync.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return !ContactStore::instance().fetch(QStringLiteral("kira"), std::nullopt).empty();
    }));
    ASSERT_TRUE(pane->popover());
    click(pane->searchField());
    for (const QChar c : QStringLiteral("kira")) {
        type(pane->searchField(), QString(c));
        run(50ms);
    }
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    ASSERT_TRUE(pane->popover()->isShown());
    auto *suggestions = dynamic_cast<SearchViewController *>(pane->popover()->contentViewController());
    ASSERT_TRUE(suggestions);
    QStringList offered;
    for (const SuggestedContact &contact : suggestions->contacts())
        offered << contact.email;
    EXPECT_TRUE(offered.contains(QStringLiteral("kira.novak@tailspin.invalid"))) << offered.join(' ').toStdString();
    EXPECT_EQ(suggestions->tableView()->selectedRowIndexes(), std::set<int> { SearchViewController::queryRow });
    saveScreenshot(window, QStringLiteral("thread-list-search-suggestions"));

    // Return takes the query row: the list shows what the search finds.
    pressKey(pane->searchField(), Key::return_);
    run(400ms);
    EXPECT_FALSE(pane->popover()->isShown());
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Search: kira"));
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::search);
    EXPECT_EQ(pane->currentMode().query, QStringLiteral("kira"));
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return pane->count() > 0 && table->numberOfRows() == int(pane->count());
    }));
    // The service's results come 0.5 s after the text, as realtime frames.
    run(2000ms);
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return table->numberOfRows() == int(pane->count());
    }));
    for (qint64 row = 0; row < pane->count(); ++row) {
        const ThreadsDataSourceItem item = pane->item(row);
        const std::optional<Thread> &thread = item.threadValue();
        ASSERT_TRUE(thread) << row;
        bool mentionsKira = thread->subject.contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        for (const Thread::Message &message : thread->messages)
            mentionsKira = mentionsKira
                || (QStringList { message.from, message.snippet } + message.to + message.cc)
                       .join(' ')
                       .contains(QStringLiteral("kira"), Qt::CaseInsensitive);
        EXPECT_TRUE(mentionsKira) << thread->id.toStdString();
    }
    saveScreenshot(window, QStringLiteral("thread-list-search-results"));

    // Escape in the field goes back to the sidebar's tab.
    click(pane->searchField());
    pressKey(pane->searchField(), Key::escape);
    run(400ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("All Inboxes"));
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_EQ(pane->currentMode().kind, ThreadsDataSourceMode::Kind::mail);
    EXPECT_TRUE(table->hasFocus());

    // Another tab chosen in the sidebar.
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::TabSelected { Tab::archive() }));
    run(300ms);
    EXPECT_EQ(pane->titleLabel()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(pane->currentMode().mailbox, MailBox(MailBox::Kind::archive));
}

// After the first syncs the contact store answers lookups as the recipient
// fields and thread rows will, and writes contacts and their groups through
// the service. No screen of its own yet.
TEST_F(EndToEndTest, TheContactStoreFindsMergesAndWritesContacts)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactStore &store = ContactStore::instance();
    const auto kinds = [](const QString &email) {
        QStringList found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(
                 Query { .entity = Contact::entityName(), .parameters = QueryParameters { { "email", email } } }))
            found << rawValue(contact.type);
        found.sort();
        return found;
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.fetch(ContactType::personal).size() == 60 && ContactGroupStore::instance().count() == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    drain(Queue::Contact);
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();

    const std::vector<Contact> found = store.fetch(QStringLiteral("kir"), std::nullopt);
    QList<Contact> kiras;
    for (const Contact &contact : found) {
        EXPECT_EQ(contact.type, ContactType::computed);
        if (contact.email == "kira.novak@tailspin.invalid")
            kiras << contact;
    }
    ASSERT_EQ(kiras.size(), 1);
    EXPECT_EQ(kiras[0].fullName, "Kira Novak");
    ASSERT_TRUE(kiras[0].photoUrl);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> picture(network.get(QNetworkRequest(QUrl(*kiras[0].photoUrl))));
    ASSERT_TRUE(waitFor([&] { return picture->isFinished(); }));
    EXPECT_EQ(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(picture->readAll().startsWith("\x89PNG"));

    const QString zoe = QStringLiteral("zoe.unknown@example.invalid");
    const Contact sender = store.computed(QStringLiteral("Zoe Unknown <Zoe.Unknown@example.invalid>"));
    EXPECT_EQ(sender.email, zoe);
    EXPECT_EQ(kinds(zoe), QStringList({ "computed", "generated" }));

    const auto listed = [] {
        Outcome<std::optional<QJsonValue>> listing;
        listing.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v2/contacts"), std::nullopt));
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        if (!listing.values().empty()) {
            for (const QJsonValue &record : listing.values()[0].value_or(QJsonValue()).toArray())
                byId[record.toObject().value("id").toString()] = record.toObject();
        }
        return byId;
    };
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };
    const QString key = sender.idHash(ContactType::personal);

    Outcome<Contact> upserted;
    upserted.subscribe(store.upsert(sender));
    ASSERT_TRUE(finished(upserted));
    EXPECT_EQ(upserted.values().at(0).id, key);
    EXPECT_TRUE(listed().count(key));

    const std::optional<ContactGroup> customers = ContactGroupStore::instance().fetch(QStringLiteral("g1"));
    ASSERT_TRUE(customers);
    Outcome<Contact> added;
    added.subscribe(store.addGroup(upserted.values().at(0), *customers));
    ASSERT_TRUE(finished(added));
    EXPECT_EQ(listed()[key].value("groups").toArray(), QJsonArray { "g1" });

    // The history brings the personal record, which the deletion removes.
    ASSERT_TRUE(settle(clock, [&] { return !pages->stores() || kinds(zoe).contains("personal"); }, 100ms, {}));
    ASSERT_TRUE(pages->stores());
    Outcome<Empty> deleted;
    deleted.subscribe(store.delete_(QList<Contact> { sender }));
    ASSERT_TRUE(finished(deleted));
    EXPECT_FALSE(listed().count(key));
    EXPECT_FALSE(kinds(zoe).contains("personal"));
    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            return pages->recorded("new", key) && pages->recorded("updated", key) && pages->recorded("deleted", key);
        },
        100ms, {}));
}

TEST_F(EndToEndTest, TheBarSaysChangesAreNotBeingSavedWhileTheStoreFileRefusesThem)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    auto *windowController = dynamic_cast<WindowController *>(delegate.mainWindowController.get());
    ASSERT_TRUE(windowController);
    NotificationViewController *bar = windowController->notificationViewController();
    delegate.mainWindowController->window()->resize(1000, 700);
    run(400ms);
    ASSERT_FALSE(bar->isShowingNotice()) << bar->notificationText().toStdString();
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread &thread = inbox.front();
    const QString notSaved = QStringLiteral("Changes are not being saved");
    // The commit queue's first pass, begun at the start, is let end: a pass
    // falling due below would send the held change and save it itself, and
    // then the notice could go before the next change reached the file.
    ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
        durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));

    // The user stars a thread while the store file refuses it.
    Commit starred;
    Commit unstarred;
    {
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("Error: "));
        ASSERT_TRUE(storeFileRefusesCommits(true));
        starred = MailDispatcher::sharedInstance().handleStar(thread, true);
        ASSERT_TRUE(waitFor([&] { return bar->isShowingNotice(); }));
        run(400ms);
        EXPECT_EQ(bar->notificationText(), notSaved);
        EXPECT_EQ(bar->view()->height(), int(NotificationViewController::shownHeight));
        EXPECT_FALSE(storedCommitIds().contains(starred.id)) << "the store file took the change";
        saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("store-writes-failing"));

        // Once the file takes writes again, the next change brings the held
        // one with it and the notice goes.
        ASSERT_TRUE(storeFileRefusesCommits(false));
        unstarred = MailDispatcher::sharedInstance().handleStar(thread, false);
        ASSERT_TRUE(waitFor([&] { return !bar->isShowingNotice(); })) << bar->notificationText().toStdString();
    }
    const QStringList stored = storedCommitIds();
    EXPECT_TRUE(stored.contains(starred.id)) << stored.join(", ").toStdString();
    EXPECT_TRUE(stored.contains(unstarred.id)) << stored.join(", ").toStdString();
    run(400ms);
    EXPECT_EQ(bar->view()->height(), int(NotificationViewController::hiddenHeight));
}

TEST_F(EndToEndTest, TheSplitViewTakesTheKeyAndTheDragAndAReopenedWindowKeepsTheWidths)
{
    // The window as big as a desktop's, from the frame a last quit saved.
    {
        QWidget frame;
        frame.setGeometry(0, 0, 1400, 800);
        WindowFrames::save(&frame, app::oldFrameName);
    }
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    QWidget *window = delegate.mainWindowController->window();
    run(200ms);
    EXPECT_EQ(window->width(), 1400);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    SplitView *split = main->splitView();
    ASSERT_EQ(split->count(), 5);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    saveScreenshot(window, QStringLiteral("main-window-split-view"));

    // The contact-sidebar key, as typed: hidden, then back.
    const auto toggleKey = [&] {
        QWidget *focus = window->focusWidget() ? window->focusWidget() : split;
        pressKey(focus, Key::backSlash, { KeyModifier::command });
        run(400ms);
    };
    toggleKey();
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(main->threadDetailViewController()->contactButton()->isVisible());
    toggleKey();
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));

    // The left divider dragged to 60 collapses the sidebar.
    QSplitterHandle *handle = split->handle(1);
    const QPoint grab(SplitView::grabMargin, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    const QPoint to(60 - handle->geometry().x(), grab.y());
    QTest::mouseMove(handle, to);
    run(50ms);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::collapsed);
    EXPECT_EQ(split->position(0), 78);
    run(600ms); // the menu follows the bus half a second later
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Expand Left Sidebar"));
    saveScreenshot(window, QStringLiteral("main-window-sidebar-collapsed"));

    // The menu's Preferences take the whole window, and give it back.
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::leftSideBarPane));
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));

    // The menu expands it again; the thread list is given a width of its own.
    delegate.collapseLeftSideBarMenuItemSelected();
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::expanded);
    split->setPosition(0, 240);
    QSplitterHandle *threads = split->handle(2);
    QTest::mousePress(threads, Qt::LeftButton, {}, grab);
    const QPoint wider(760 - threads->geometry().x(), grab.y());
    QTest::mouseMove(threads, wider);
    QTest::mouseRelease(threads, Qt::LeftButton, {}, wider);
    run(50ms);
    ASSERT_EQ(split->position(1), 760);
    dragLeftTo(split, 240);
    ASSERT_EQ(split->position(0), 240);

    // A new main window in the same home, as the next launch makes it: the
    // frame saved as a quit saves it.
    WindowFrames::save(window, app::oldFrameName);
    window->close();
    delegate.windowController.reset();
    delegate.mainWindowController.reset();
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    run(200ms);
    auto *again = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(again);
    ASSERT_NE(again, main);
    EXPECT_EQ(again->splitView()->position(0), 240);
    EXPECT_EQ(again->splitView()->position(1), 760);
}

// The mailboxes the service holds for the signed-in user, as it answers "v1/me".
QJsonArray serviceAccounts()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt));
    if (!answer.waitForEnd() || answer.values().empty() || !answer.values().front())
        return {};
    return answer.values().front()->toObject().value(QLatin1String("accounts")).toArray();
}

QJsonObject serviceAccount(const QString &email)
{
    for (const QJsonValue &account : serviceAccounts()) {
        if (account.toObject().value(QLatin1String("email")).toString() == email)
            return account.toObject();
    }
    return {};
}

TEST_F(EndToEndTest, MailboxesAreConnectedFromTheAddAccountMenu)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    const auto mainWindowShown = [&] {
        return delegate.mainWindowController->window()->isVisible()
            && !(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    };
    const auto openChooser = [&]() -> AddAccountViewController * {
        delegate.addAccountMenuItem->trigger();
        LoginWindowController *login = delegate.loginWindowController.get();
        if (!login || !login->window()->isVisible())
            return nullptr;
        showActive(login->window());
        run(400ms);
        return dynamic_cast<AddAccountViewController *>(login->shownScreen());
    };
    const auto chooseRow = [&](AddAccountViewController *chooser, MailProviderType provider) {
        const auto found = std::find(chooser->providers.begin(), chooser->providers.end(), provider);
        const int row = int(found - chooser->providers.begin());
        KitTableView *table = chooser->tableView();
        table->scrollRowToVisible(row);
        click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
        run(600ms);
    };

    // iCloud: the prompt's Continue, then the address and the app password.
    AddAccountViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->titleLabel()->text(), QStringLiteral("Add an Account"));
    saveScreenshot(delegate.loginWindowController->window(), QStringLiteral("provider-chooser"));
    chooseRow(chooser, MailProviderType::icloud);
    LoginWindowController *login = delegate.loginWindowController.get();
    auto *icloud = dynamic_cast<AddImapAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(icloud);
    PopoverWindowController *prompt = AppPasswordViewController::popover();
    ASSERT_TRUE(prompt && prompt->isShown());
    click(static_cast<AppPasswordViewController *>(prompt->contentViewController())->continueButton());
    run(300ms);
    EXPECT_FALSE(prompt->isShown());
    showActive(login->window());
    const QString icloudAddress = QStringLiteral("dana.demo@icloud.com");
    click(icloud->emailTextField());
    type(icloud->emailTextField(), icloudAddress);
    click(icloud->passwordTextField());
    type(icloud->passwordTextField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    saveScreenshot(login->window(), QStringLiteral("password-form-icloud"));
    click(icloud->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(icloudAddress).isEmpty(); }));
    const QJsonObject added = serviceAccount(icloudAddress);
    EXPECT_EQ(added.value(QLatin1String("type")).toString(), QStringLiteral("icloud"));
    EXPECT_FALSE(added.contains(QLatin1String("password")));
    ASSERT_TRUE(waitFor(mainWindowShown));

    // Any IMAP server: an address at a domain the database does not know
    // gets the default preset.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooseRow(chooser, MailProviderType::imap);
    login = delegate.loginWindowController.get();
    auto *step = dynamic_cast<EnterEmailViewController *>(login->contentViewController());
    ASSERT_TRUE(step);
    const QString imapAddress = QStringLiteral("pat@mailhost.invalid");
    type(step->emailTextField(), imapAddress);
    click(step->continueButton());
    run(600ms);
    auto *custom = dynamic_cast<AddCustomIMAPAccountViewController *>(login->contentViewController());
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->imapHostTextField()->text(), QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(custom->imapPortTextField()->text(), QStringLiteral("993"));
    EXPECT_EQ(custom->smtpHostTextField()->text(), QStringLiteral("smtp.mailhost.invalid"));
    EXPECT_EQ(custom->smtpPortTextField()->text(), QStringLiteral("465"));
    click(custom->passwordTextField());
    type(custom->passwordTextField(), QStringLiteral("account-password"));
    click(custom->imapPasswordTextField());
    type(custom->imapPasswordTextField(), QStringLiteral("imap-password"));
    click(custom->smtpPasswordTextField());
    type(custom->smtpPasswordTextField(), QStringLiteral("smtp-password"));
    saveScreenshot(login->window(), QStringLiteral("custom-imap-form"));
    click(custom->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !serviceAccount(imapAddress).isEmpty(); }));
    const QJsonObject imap = serviceAccount(imapAddress);
    EXPECT_EQ(imap.value(QLatin1String("type")).toString(), QStringLiteral("imap"));
    EXPECT_EQ(imap.value(QLatin1String("imap")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("imap.mailhost.invalid"));
    EXPECT_EQ(imap.value(QLatin1String("smtp")).toObject().value(QLatin1String("host")).toString(),
        QStringLiteral("smtp.mailhost.invalid"));
    const QByteArray kept = QJsonDocument(serviceAccounts()).toJson();
    for (const char *secret : { "abcd-efgh-ijkl-mnop", "account-password", "imap-password", "smtp-password" })
        EXPECT_FALSE(kept.contains(secret)) << secret;
    ASSERT_TRUE(waitFor(mainWindowShown));
}

TEST_F(EndToEndTest, AMicrosoftMailboxIsAddedOnTheServicesSignInPage)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    const qsizetype accountsBefore = UserStore::sharedInstance().currentUser()->accounts().size();

    // Add Account, then Outlook in the provider chooser.
    ASSERT_TRUE(delegate.addAccountMenuItem && delegate.addAccountMenuItem->isVisible());
    delegate.addAccountMenuItem->trigger();
    ASSERT_TRUE(delegate.loginWindowController && delegate.loginWindowController->window()->isVisible());
    LoginWindowController *login = delegate.loginWindowController.get();
    showActive(login->window());
    run(400ms);
    auto *chooser = dynamic_cast<AddAccountViewController *>(login->shownScreen());
    ASSERT_TRUE(chooser);
    const auto outlook = std::find(chooser->providers.begin(), chooser->providers.end(), MailProviderType::outlook);
    ASSERT_NE(outlook, chooser->providers.end());
    const int row = int(outlook - chooser->providers.begin());
    KitTableView *table = chooser->tableView();
    table->scrollRowToVisible(row);
    click(table->viewport(), table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value()));
    ASSERT_TRUE(
        waitFor([&] { return delegate.authWindowController && delegate.authWindowController->window()->isVisible(); }));
    QWidget *authWindow = delegate.authWindowController->window();
    EXPECT_EQ(authWindow->windowTitle(), QStringLiteral("Add Microsoft Account"));
    auto *page = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(page && page->webView());
    QWebEngineView *view = page->webView();
    ASSERT_TRUE(waitFor([&] { return view->title() == QStringLiteral("Sign in with Microsoft"); }));

    // Where the page shows its link, as its own script reports it.
    QPoint link(-1, -1);
    ASSERT_TRUE(waitFor([&] {
        view->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('signin')"
                           ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
                const QVariantList at = value.toList();
                if (at.size() == 2)
                    link = QPoint(int(at[0].toDouble()), int(at[1].toDouble()));
            });
        run(50ms);
        return link.x() > 0;
    }));
    run(300ms);
    saveScreenshot(authWindow, QStringLiteral("web-signin-microsoft"));
    ASSERT_TRUE(view->focusProxy());
    click(view->focusProxy(), link);

    // The callback page's values make the mailbox; the window closes.
    ASSERT_TRUE(waitFor([&] { return !authWindow->isVisible(); }));
    std::shared_ptr<Account> added;
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
        if (!user || user->accounts().size() != accountsBefore + 1)
            return false;
        added = user->accounts().last();
        return true;
    }));
    EXPECT_EQ(added->type(), AccountType::office365);
    EXPECT_TRUE(added->initialSynced());
    // Its mail, copied from the demo's threads, reaches the local store.
    EXPECT_TRUE(waitFor([&] {
        clock.advance(20ms);
        for (const Thread &thread : ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox))) {
            if (thread.accountId == added->id())
                return true;
        }
        return false;
    }));
}

TEST_F(EndToEndTest, AnArchiveIsReportedOverTheThreadListAndItsUndoReachesTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1400, 800);
    run(200ms);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    UndoPopUpController *toast = main->undoPopUpController();
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->containerView(), main->threadsViewController()->view());

    // What the service holds of a thread, as the user's session reads it.
    const auto serviceBox = [&](const QString &id) {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(
            API::create()->request(HTTPMethod::get, QStringLiteral("v2/threads/") + API::pathSegment(id), {}));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QString();
        return answer.values().front()->toObject().value(QStringLiteral("box")).toString();
    };

    // The thread list archives its first thread, as its rows will.
    const std::vector<Thread> inbox = ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox));
    ASSERT_FALSE(inbox.empty());
    const Thread thread = inbox.front();
    ThreadActionPresentation::perform(ThreadAction::archive, thread);
    run(600ms); // reported after 0.25 s, faded in over 0.2 s
    ASSERT_TRUE(toast->popover()->isShown());
    EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("Moved to Archive"));
    saveScreenshot(window, QStringLiteral("undo-toast-archive"));

    // The move reaches the service; Undo, pressed while the toast shows,
    // brings the thread back to the inbox there.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("archive");
    })) << serviceBox(thread.id).toStdString();
    ASSERT_TRUE(toast->popover()->isShown());
    click(toast->undoButton());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(thread.id) == QLatin1String("inbox");
    })) << serviceBox(thread.id).toStdString();
    EXPECT_FALSE(toast->popover()->isShown());

    // A sent message is reported over the reading pane.
    UndoPopUpController *sent = main->threadDetailViewController()->undoPopUpController();
    ASSERT_TRUE(sent);
    auto message = std::make_shared<Message>();
    message->id = QStringLiteral("sent-1");
    message->to = QStringList { QStringLiteral("\"Ann Lee\" <ann@example.invalid>"),
        QStringLiteral("Bob Stone <bob@example.invalid>") };
    message->cancelBy = TimeSource::instance().currentDateTime().addSecs(20);
    StateStore::sharedInstance().emit(StateStoreAction::UndoShow { message });
    run(400ms);
    ASSERT_TRUE(sent->popover()->isShown());
    EXPECT_EQ(sent->messageLabel()->text(), QStringLiteral("Your message to Ann Lee & Bob Stone has been sent!"));
    saveScreenshot(window, QStringLiteral("undo-toast-send"));
    run(20000ms);
    EXPECT_FALSE(sent->popover()->isShown());
}

// The run command's script, offscreen, in a demo home of the test's own.
class StartDemoTest : public ::testing::Test {
protected:
    QProcessEnvironment environment(const QString &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("ORVANTA_")))
                env.remove(key);
        }
        env.insert(QStringLiteral("ORVANTA_DEMO_HOME"), home);
        env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral(ORVANTA_PROGRAM));
        env.insert(QStringLiteral("ORVANTA_LOCAL_SERVICE_PROGRAM"), QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    QTemporaryDir folder;
};

TEST_F(StartDemoTest, SigtermEndsTheProgramAndTheServiceCleanly)
{
    const QString home = folder.filePath(QStringLiteral("demo home"));
    QProcess script;
    script.setProcessEnvironment(environment(home));
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForStarted());
    // The program has configured its store in the demo home.
    const QString store = home + QStringLiteral("/data/Orvanta/orvanta.sqlite");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(store) || script.state() == QProcess::NotRunning; }))
        << script.readAllStandardError().toStdString();
    ASSERT_EQ(script.state(), QProcess::Running) << script.readAllStandardError().toStdString();

    script.terminate();
    ASSERT_TRUE(script.waitForFinished(60000));
    const QString errors = QString::fromUtf8(script.readAllStandardError());
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Orvanta ended with status 0"))) << errors.toStdString();
    const QRegularExpressionMatch stopped
        = QRegularExpression(QStringLiteral("local service \\(pid (\\d+)\\) stopped with status 0")).match(errors);
    ASSERT_TRUE(stopped.hasMatch()) << errors.toStdString();
    EXPECT_NE(::kill(stopped.captured(1).toInt(), 0), 0); // gone
}

// As root the web engine refuses its sandbox and ends the program at its first
// web view, so the script, often run as root on a fresh machine, turns it off
// there, and only there.
TEST_F(StartDemoTest, TheWebEngineRunsWithoutItsSandboxOnlyForRoot)
{
    QProcessEnvironment env = environment(folder.filePath(QStringLiteral("demo home")));
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")); // this test program sets it for itself
    env.insert(QStringLiteral("ORVANTA_PROGRAM"), QStringLiteral("/usr/bin/env"));
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const QStringList programEnvironment = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n');
    EXPECT_EQ(programEnvironment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")), ::geteuid() == 0);
    EXPECT_TRUE(programEnvironment.contains(QStringLiteral("ORVANTA_KEYCHAIN=memory")));
}

TEST_F(StartDemoTest, RefusesADemoHomeItCannotSafelyEmpty)
{
    for (const QString &home : { QString(), QStringLiteral("/"), QStringLiteral("//") }) {
        SCOPED_TRACE(home.toStdString());
        QProcess script;
        script.setProcessEnvironment(environment(home));
        script.start(QStringLiteral("bash"), { QStringLiteral(ORVANTA_START_DEMO_SCRIPT) });
        ASSERT_TRUE(script.waitForFinished(30000));
        EXPECT_EQ(script.exitCode(), 2);
        EXPECT_TRUE(script.readAllStandardError().contains("refusing"));
    }
    EXPECT_TRUE(QDir(QStringLiteral("/")).exists(QStringLiteral("etc"))); // nothing emptied
}

} // namespace
} // namespace orvanta::test
