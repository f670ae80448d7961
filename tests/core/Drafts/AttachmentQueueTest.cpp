// The attachment queue against the local service's drafts, templates and
// uploads routes on a state of the test's own: uploads to drafts and
// templates, removals, the queue of prepared copies, its retries on virtual
// time with scripted draws, and the final failures, on a real store file.
// Forwards download their files through the local service's Gmail interface
// (held back where a test needs a download under way) and a scripted IMAP
// session.
#include "Drafts/AttachmentCommitStore.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Drafts/DraftStore.h"
#include "Mail/Providers/GmailProvider.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Stores/MessageStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "localservice/GmailInterfaceRoutes.h"
#include "localservice/LocalServiceRoutes.h"
#include "localservice/LocalServiceState.h"

#include "support/IdleDraftStore.h"
#include "support/LogCapture.h"
#include "support/OneIMAPSessionPool.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedIMAPSession.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceRequestFixture.h"
#include "support/Settle.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// The signed-in user for most tests. The account ids matter: g1 is the Google account and i1 the
// IMAP one, and drafts, stored messages, the accounts written to the service's record and the
// providers refer to them by these ids.
const char *const queueTestUser = R"({"id": "u1", "accounts": [
    {"id": "g1", "type": "google", "email": "ada@gmail.example"},
    {"id": "i1", "type": "imap", "email": "ada@imap.example"}]})";
// The same user id with the cloud preference on and g1 alone. The id has to stay u1, because the
// helpers read and write the service's records under that key.
const char *const queueTestCloudUser = R"({"id": "u1", "preferences": {"cloudAttachments": true}, "accounts": [
    {"id": "g1", "type": "google", "email": "ada@gmail.example"}]})";

// Holds both ends of the queue: the service's records in `state`, reached under its mutex, and the
// local store behind `Cache::sharedInstance()`. A test puts records on one side or both, calls the
// queue, waits with `reaches` for a commit's status in the store, then compares requests, records,
// files on disk and the event lines in `events`. Status and events are separate signals, so a test
// that needs a late event waits for that too.
class AttachmentQueueTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        state = serveSignedInUser();
        signIn(queueTestUser);
        drafts = idleDraftStore();
        // Subscribed before the queue exists, so the draft store's events are recorded from the
        // first upload on. The subscription ends with the draft store, through `forever()`.
        drafts
            ->subscribeNext([this](const DraftStore::StoreAction &action) {
                QString line;
                if (action.kind() == DraftStore::StoreAction::Case::updated) {
                    line = "updated " + action.model()->id;
                } else if (const DraftStoreAction *own = action.action()) {
                    switch (own->kind()) {
                    case DraftStoreAction::Case::attachmentProgress:
                        line = "progress";
                        break;
                    case DraftStoreAction::Case::attachmentAdded:
                        line = "added " + own->draft()->id + " " + own->attachment()->name;
                        break;
                    case DraftStoreAction::Case::attachmentRemoved:
                        line = "removed " + own->draft()->id + " " + own->attachment()->id;
                        break;
                    case DraftStoreAction::Case::attachmentError:
                        line = "error " + own->error()->description();
                        break;
                    // Other draft store actions leave no line at all, so the exact lists compared
                    // in the tests are about updates and attachments alone.
                    default:
                        return;
                    }
                } else {
                    return;
                }
                // Taken after the line is built, and the same mutex guards `published()`: events
                // may arrive while the test's thread is reading the list.
                std::lock_guard lock(eventsMutex);
                // Progress steps are many; one line says they came.
                if (line != "progress" || events.isEmpty() || events.last() != "progress")
                    events << line;
            })
            .addTo(drafts->forever());
        // The queue gets plain pointers to the cache, the draft store and the message store. The
        // draft store is owned by the fixture, so it has to outlive the queue; `TearDown` resets
        // them in that order.
        store = std::make_shared<AttachmentCommitStore>(AttachmentCommitStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .drafts = drafts.get(),
            .messages = &MessageStore::instance(),
        });
        store
            ->subscribeNext([this](const AttachmentCommitAction &action) {
                // The line stays empty for other kinds of action, and an empty line is recorded
                // like the rest. An action a test did not expect therefore breaks an exact
                // comparison of `published()`.
                QString line;
                if (action.kind == AttachmentCommitAction::Case::templateAttachment)
                    line = "template " + action.messageTemplate.id + " " + action.attachment.id;
                else if (action.kind == AttachmentCommitAction::Case::templateAttachmentProgress)
                    line = "template progress " + action.templateId;
                else if (action.kind == AttachmentCommitAction::Case::templateAttachmentRemoved)
                    line = "template removed " + action.attachment.id;
                std::lock_guard lock(eventsMutex);
                // Drops a line equal to the one before it, so a run of progress steps for one
                // template counts once. Template events share one list with the draft store's
                // events, which keeps their order relative to each other visible.
                if (events.isEmpty() || events.last() != line)
                    events << line;
            })
            .addTo(store->forever());
    }
    void TearDown() override
    {
        // Work still on the sync queue uses the stores, so it finishes before anything is taken
        // down.
        drain(Queue::Sync);
        // `MessageStore` is a singleton and outlives the test. The factory set by
        // `downloadThroughProviders` goes first, then the providers already made, so that neither
        // is carried into the next test.
        MessageStore::instance().setProviderFactory({});
        for (const std::shared_ptr<MailSource> &provider : MessageStore::instance().takeAllProviders())
            provider->cleanup();
        // The queue before the draft store, since it holds a plain pointer to it. The drain that
        // follows lets work queued by the two resets end while the user is still signed in.
        store.reset();
        drafts.reset();
        drain(Queue::Sync);
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // A draft the service and the local store both hold.
    Draft draftOnBothSides(const QString &id)
    {
        Draft draft;
        draft.id = id;
        draft.accountId = "g1";
        draft.subject = "Notes";
        draft.body = "<p>Hi</p>";
        {
            std::lock_guard lock(state->mutex);
            state->users[QStringLiteral("u1")].drafts[id] = draft.json();
        }
        // An EXPECT, as the ASSERT macros return without a value and cannot be used in a function
        // that returns a draft.
        EXPECT_TRUE(Cache::sharedInstance().save(draft));
        return draft;
    }
    // A template with attachments ta1..taN on the service, each with a put upload.
    MessageTemplate templateOnService(const QString &id, int attachments)
    {
        QJsonArray list;
        std::lock_guard lock(state->mutex);
        for (int i = 1; i <= attachments; ++i) {
            const QString cloudFile = QStringLiteral("tplfile%1").arg(i);
            state->uploads[cloudFile] = QByteArray("template file ") + QByteArray::number(i);
            list.append(QJsonObject { { "id", QStringLiteral("ta%1").arg(i) },
                { "filename", QStringLiteral("terms%1.pdf").arg(i) }, { "cloudFile", cloudFile }, { "template", id } });
        }
        state->users[QStringLiteral("u1")].templates[id]
            = QJsonObject { { "id", id }, { "name", "Terms" }, { "attachments", list } };
        MessageTemplate messageTemplate;
        messageTemplate.id = id;
        return messageTemplate;
    }
    // Returns a copy made under the lock, so the caller can look at it while the service goes on
    // working. Empty when the service has no such draft; the user u1 has to exist, since `at()`
    // does not create it.
    std::optional<QJsonObject> serviceDraft(const QString &id) const
    {
        std::lock_guard lock(state->mutex);
        const auto &all = state->users.at(QStringLiteral("u1")).drafts;
        const auto found = all.find(id);
        return found == all.end() ? std::nullopt : std::optional(found->second);
    }
    // Reads the store anew on each call. The key object carries the id alone, which is what
    // `singleQuery()` looks up, so a result shows what was written and not an object the test
    // holds.
    static std::optional<AttachmentCommit> storedCommit(const QString &id)
    {
        AttachmentCommit key;
        key.id = id;
        return Cache::sharedInstance().fetchSingle<AttachmentCommit>(key.singleQuery());
    }
    static std::optional<Draft> storedDraft(const QString &id)
    {
        Draft key;
        key.id = id;
        return Cache::sharedInstance().fetchSingle<Draft>(key.singleQuery());
    }
    // Polls the stored commit until it has the status. A commit that is not stored yet counts as
    // not there yet, so this can be called right after the queue was started. It suits statuses a
    // commit stays in, such as Complete or Error; one passed through quickly could fall between
    // two looks.
    static bool reaches(const QString &commitId, CommitStatus status)
    {
        return waitFor([&] {
            const std::optional<AttachmentCommit> commit = storedCommit(commitId);
            return commit && commit->status == status;
        });
    }
    // A template copy ready in the store, made at the clock's time.
    AttachmentCommit readyTemplateCopy(const QString &attachmentId, const QString &draftId)
    {
        Attachment ofTemplate;
        ofTemplate.id = attachmentId;
        ofTemplate.name = attachmentId + ".pdf";
        ofTemplate.template_ = "t1";
        // The commit takes the template attachment's id as its own: the copy of ta3 is stored as
        // ta3 and posted with that id. Two copies of one attachment therefore share a key in the
        // store, and the clock has to move between copies where their order matters.
        AttachmentCommit commit(ofTemplate, draftId);
        store->saveCommit(commit);
        return commit;
    }
    // The names of the draft's files, on the service and in the store.
    QStringList serviceFileNames(const QString &draftId) const
    {
        QStringList names;
        const QJsonArray files = serviceDraft(draftId)->value("attachments").toArray();
        for (const QJsonValue &value : files)
            names << value.toObject().value("filename").toString();
        return names;
    }
    static QStringList storedFileNames(const QString &draftId)
    {
        QStringList names;
        const std::optional<Draft> stored = storedDraft(draftId);
        for (const std::shared_ptr<Attachment> &attachment : stored->attachments)
            names << attachment->name;
        return names;
    }
    // A file of the user's uploaded to the stored draft, to the end.
    void uploadToStoredDraft(const QString &draftId, const QString &name)
    {
        const Draft draft = *storedDraft(draftId);
        const AttachmentCommit commit(draft, QString());
        store->addAttachment(commit, draft, QByteArray("%PDF-1.4 ") + name.toUtf8(), name);
        ASSERT_TRUE(reaches(commit.id, CommitStatus::Complete));
        drain(Queue::Sync);
    }
    // GET of the draft answered by the local service as the request came,
    // the answer held back until released.
    ServiceExpectation heldDraftFetch(const QString &draftId)
    {
        // Shared and captured by value, so the routes live as long as the handler. They work on
        // the test's own `state`, which makes the answer a true picture of the draft at the time
        // of the request; a request they do not know gets a 500.
        const auto routes = std::make_shared<localservice::LocalServiceRoutes>(state);
        return service.expect("GET", "/service/v1/drafts/" + draftId)
            .held()
            .handle([routes](const HttpRequest &request) {
                return routes->handle(request).value_or(HttpReply::empty(500));
            });
    }
    // The bodies posted to a path, in order.
    std::vector<QJsonObject> posted(const QString &path) const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == path)
                bodies.push_back(request.json.toObject());
        }
        return bodies;
    }
    // The queue's draws: ceilings of its waits, at most 300 s (the service
    // client draws too, with larger bounds).
    std::vector<quint32> retryBounds() const
    {
        std::vector<quint32> bounds;
        for (quint32 bound : random.bounds()) {
            if (bound <= 300)
                bounds.push_back(bound);
        }
        return bounds;
    }
    QStringList published() const
    {
        std::lock_guard lock(eventsMutex);
        return events;
    }
    static QString fileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no file)");
    }

    // The providers the forwards download through, made without a pass of
    // their own: g1 reads the local service's Gmail interface with a token
    // from its account route, i1 the scripted IMAP session.
    void downloadThroughProviders()
    {
        {
            std::lock_guard lock(state->mutex);
            state->users[QStringLiteral("u1")].user.insert("accounts",
                QJsonArray { QJsonObject { { "id", "g1" }, { "type", "google" }, { "email", "ada@gmail.example" } },
                    QJsonObject { { "id", "i1" }, { "type", "imap" }, { "email", "ada@imap.example" } } });
        }
        // Hands out the fixture's `imap` session for i1, so a test scripts answers on `imap` and
        // later reads the calls made to it.
        configuration->setImapSessionManager(std::make_shared<OneIMAPSessionPool>("i1", imap));
        MessageStore::instance().setProviderFactory(
            [](const std::shared_ptr<Account> &account) -> std::shared_ptr<MailSource> {
                MailProvider::Dependencies dependencies;
                dependencies.cache = &Cache::sharedInstance();
                // A constant, so the session counts as the same one for the whole test.
                dependencies.sessionGeneration = [] { return quint64(1); };
                dependencies.fetchToken = [](const QString &id) { return UserStore::sharedInstance().fetchToken(id); };
                if (account->type() == AccountType::google)
                    return GmailProvider::create(account->id(), dependencies);
                return IMAPAccountProvider::create(account->id(), dependencies);
            });
        // After the factory is set: providers made before it are dropped, and the next ones asked
        // for come from it.
        MessageStore::instance().removeAllProviders();
    }
    // The Gmail message m1 of g1 on the service, in thread gth1, whose part
    // ga1 holds the bytes.
    void gmailMessageOnService(const QByteArray &bytes)
    {
        std::lock_guard lock(state->mutex);
        localservice::UserRecords &user = state->users[QStringLiteral("u1")];
        user.threads["th1"] = QJsonObject { { "id", "th1" }, { "apiId", "gth1" }, { "account", "g1" } };
        // `size` counts the raw bytes and `data` holds them in base64url, the encoding the Gmail
        // API uses for attachment bodies. The attachment id ga1 is the last part of the download
        // path the tests count.
        const QJsonObject part { { "partId", "1" }, { "mimeType", "application/pdf" }, { "filename", "report.pdf" },
            { "body",
                QJsonObject { { "attachmentId", "ga1" }, { "size", int(bytes.size()) },
                    { "data", QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)) } } } };
        user.gmailMessages["m1"] = QJsonObject { { "id", "m1" }, { "threadId", "gth1" },
            { "payload", QJsonObject { { "mimeType", "multipart/mixed" }, { "parts", QJsonArray { part } } } } };
    }
    // The stored message m1 of the account with one attachment, whose file
    // is not on disk; an IMAP part has its message's place.
    static std::shared_ptr<Attachment> storedForwardedMessage(const QString &accountId, const QString &attachmentId,
        const QString &name, const std::optional<std::pair<QString, quint32>> &imapPlace = std::nullopt)
    {
        Message message;
        message.id = "m1";
        message.threadId = "th1";
        message.accountId = accountId;
        auto attachment = std::make_shared<Attachment>();
        attachment->id = attachmentId;
        attachment->name = name;
        attachment->messageId = "m1";
        attachment->threadId = "th1";
        attachment->accountId = accountId;
        // An IMAP part is fetched by folder, UID and part id, and decoded by its encoding, so
        // these have to be on the attachment. Gmail attachments are found by message and
        // attachment id and leave them unset.
        if (imapPlace) {
            attachment->folder = imapPlace->first;
            attachment->uid = imapPlace->second;
            attachment->encoding = "base64";
        }
        message.attachments = { attachment };
        EXPECT_TRUE(Cache::sharedInstance().save(message));
        // The tests built on this need a download to happen. With a file already at that path the
        // queue would upload it straight away, so a leftover is reported here and not as a
        // puzzling request count later.
        EXPECT_FALSE(QFileInfo::exists(attachment->expectedFilePath()));
        return attachment;
    }
    // The draft d1 on both sides, and the stored message m1 of g1 whose
    // attachment ga1, "report.pdf", only the service has, with these bytes.
    std::shared_ptr<Attachment> gmailReportToForward(const QByteArray &bytes)
    {
        downloadThroughProviders();
        gmailMessageOnService(bytes);
        draftOnBothSides("d1");
        return storedForwardedMessage("g1", "ga1", "report.pdf");
    }
    // The bytes the service keeps for each attachment of its draft, in order.
    QList<QByteArray> uploadedToDraft(const QString &id) const
    {
        QList<QByteArray> files;
        // `serviceDraft` takes the state's mutex itself, so it is called before the lock below and
        // not under it.
        const std::optional<QJsonObject> draft = serviceDraft(id);
        if (!draft)
            return files;
        std::lock_guard lock(state->mutex);
        for (const QJsonValue &attachment : draft->value("attachments").toArray()) {
            const auto found = state->uploads.find(attachment.toObject().value("cloudFile").toString());
            // An attachment whose cloud file was not uploaded keeps its place in the list with a
            // readable marker, so a comparison fails at the right position.
            files << (found == state->uploads.end() ? QByteArray("(no upload)") : found->second);
        }
        return files;
    }
    int requestsTo(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == method && request.path == path;
        return count;
    }

    // Installed while the fixture is built, before `SetUp` makes the stores that draw from it.
    // With the highest draw as fallback, a ceiling of 8 gives a wait of 7 s, so tests know how far
    // to move the clock.
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<DraftStore> drafts;
    std::shared_ptr<AttachmentCommitStore> store;
    // Mutable so that `published()`, a const method, can lock it.
    mutable std::mutex eventsMutex;
    QStringList events;
    std::shared_ptr<ScriptedIMAPSession> imap = std::make_shared<ScriptedIMAPSession>();
};

// Follows one upload through its places: the commit, the stored draft, the service's draft and the
// file in the draft's folder. "hello bytes" has 11 bytes, which is the size the stored attachment
// must show.
TEST_F(AttachmentQueueTest, UploadToDraftReachesTheServiceTheStoreAndTheDisk)
{
    const Draft draft = draftOnBothSides("d1");
    const AttachmentCommit commit(draft, QString());
    store->addAttachment(commit, draft, QByteArray("hello bytes"), "notes.txt");
    // Stored open before the call returns: a send right after sees it.
    const std::vector<AttachmentCommit> open = store->fetchUnresolvedCommits("d1");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front().status, CommitStatus::Processing);

    ASSERT_TRUE(reaches(commit.id, CommitStatus::Complete));
    // The completed commit can be seen in the store before the draft's last event has been
    // delivered, so the exact list is compared after that event has come.
    EXPECT_TRUE(waitFor([&] { return published().contains("updated d1"); }));
    EXPECT_EQ(published(), QStringList({ "progress", "added d1 notes.txt", "updated d1" }));
    const std::optional<Draft> stored = storedDraft("d1");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1);
    EXPECT_EQ(stored->attachments.front()->name, "notes.txt");
    EXPECT_EQ(stored->attachments.front()->fileSize, 11);
    EXPECT_EQ(stored->attachments.front()->draftId, "d1");
    const QJsonArray onService = serviceDraft("d1")->value("attachments").toArray();
    ASSERT_EQ(onService.size(), 1);
    EXPECT_EQ(onService.at(0).toObject().value("filename"), "notes.txt");
    EXPECT_EQ(fileText(MessageStore::instance().attachmentsDirectory(std::nullopt, QString("d1")) + "notes.txt"),
        "hello bytes");
    // A completed commit no longer counts as unresolved, so it does not hold up a send.
    EXPECT_TRUE(store->fetchUnresolvedCommits("d1").empty());
}

// The rows show two rules. The cloud flag needs the preference, and gives way to inline and to
// forwarded. The commit's id is posted for an inline or a cloud attachment, and otherwise an empty
// one, which leaves the id to the service. In the row "cloud preference, inline" the post is
// inline, not cloud, and carries the id.
TEST_F(AttachmentQueueTest, PostedBodyFollowsTheInlineAndCloudRules)
{
    const struct {
        const char *name;
        const char *user; // nullptr: nobody signed in
        bool inlineArgument;
        bool inlineCommit;
        bool forward;
        bool commitId; // posted with the commit's id, else an empty one
        bool inline_;
        bool cloud;
    } cases[] = {
        { "a plain file", queueTestUser, false, false, false, false, false, false },
        { "an inline image", queueTestUser, true, false, false, true, true, false },
        { "an inline commit", queueTestUser, false, true, false, true, true, false },
        { "cloud preference on", queueTestCloudUser, false, false, false, true, false, true },
        { "cloud preference, inline", queueTestCloudUser, true, false, false, true, true, false },
        { "cloud preference, forwarded", queueTestCloudUser, false, false, true, false, false, false },
        { "nobody signed in", nullptr, false, false, false, false, false, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.user);
        // A draft of its own for each row, p1 to p7, so that the one post expected per path is not
        // mixed up with those of earlier rows.
        const Draft draft = draftOnBothSides(QStringLiteral("p%1").arg(++n));
        // Built field by field and not from the draft, so that the inline mark can sit on the
        // commit while the call's own argument stays false. Either of the two is enough to make
        // the post inline.
        AttachmentCommit commit;
        commit.draftId = draft.id;
        commit.inline_ = c.inlineCommit;
        store->addAttachment(commit, draft, QByteArray("png bytes"), "image.png", c.inlineArgument, c.forward);
        ASSERT_TRUE(reaches(commit.id, CommitStatus::Complete));
        const std::vector<QJsonObject> bodies = posted("/service/v1/drafts/" + draft.id + "/attachments");
        ASSERT_EQ(bodies.size(), 1u);
        const QJsonObject body = bodies.front();
        EXPECT_EQ(body.value("id").toString(), c.commitId ? commit.id : QString());
        EXPECT_EQ(body.value("inline"), c.inline_);
        EXPECT_EQ(body.value("cloud"), c.cloud);
        EXPECT_EQ(body.value("draftId"), draft.id);
        EXPECT_EQ(body.value("filename"), "image.png");
        EXPECT_EQ(body.value("type"), "");
        EXPECT_EQ(body.value("length"), 0);
        EXPECT_FALSE(body.value("cloudFile").toString().isEmpty());
        // An inline copy is named by the id the service returned.
        const QString folder = MessageStore::instance().attachmentsDirectory(std::nullopt, draft.id);
        EXPECT_EQ(fileText(folder + (c.inline_ ? commit.id : QStringLiteral("image.png"))), "png bytes");
    }
}

// A template's upload differs from a draft's in three ways seen here: the commit's id is posted
// although the file is neither inline nor cloud, the body names `template` and has no `draftId`,
// and the events come from the queue itself and not from the draft store.
TEST_F(AttachmentQueueTest, TemplateUploadsCarryTheCommitsIdOnTheQueuesStream)
{
    MessageTemplate messageTemplate = templateOnService("t1", 0);
    // Saved locally first, so that the upload has a stored template to add its attachment to; it
    // has no attachments before.
    ASSERT_TRUE(Cache::sharedInstance().save(messageTemplate));
    const AttachmentCommit commit;
    store->addAttachment(commit, messageTemplate, QByteArray("logo"), "logo.png");
    ASSERT_TRUE(reaches(commit.id, CommitStatus::Complete));
    const std::vector<QJsonObject> bodies = posted("/service/v1/templates/t1/attachments");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies.front().value("id"), commit.id);
    EXPECT_EQ(bodies.front().value("template"), "t1");
    EXPECT_FALSE(bodies.front().contains("draftId"));
    EXPECT_EQ(published(), QStringList({ "template progress t1", "template t1 " + commit.id }));
    MessageTemplate key;
    key.id = "t1";
    const std::optional<MessageTemplate> stored
        = Cache::sharedInstance().fetchSingle<MessageTemplate>(key.singleQuery());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1);
    EXPECT_EQ(stored->attachments.front().template_, "t1");
    // With neither a message nor a draft, the directory is the common one, and the file goes there
    // under its plain name.
    EXPECT_EQ(fileText(MessageStore::instance().attachmentsDirectory(std::nullopt, std::nullopt) + "logo.png"), "logo");
}

// Three removals on one draft: one that succeeds, one answered with 404 and one answered with 500.
// The first two take the attachment off the stored draft; the last ends in an error and leaves it.
TEST_F(AttachmentQueueTest, RemovalFromADraft)
{
    Draft draft = draftOnBothSides("d1");
    // Two local entries of one id, one the service has; another kept.
    const auto entry = [](const QString &id) {
        auto attachment = std::make_shared<Attachment>();
        attachment->id = id;
        attachment->name = id + ".txt";
        return attachment;
    };
    draft.attachments = { entry("a1"), entry("a1"), entry("a2") };
    Cache::sharedInstance().write(draft);
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].drafts["d1"] = draft.json();
    }
    Outcome<Draft> removed;
    // The attachment passed in is a new object with the same id, so entries are matched by id and
    // not by pointer. Both entries named a1 go at once, which takes the list from three to one.
    removed.subscribe(store->removeAttachment(*entry("a1"), draft));
    ASSERT_TRUE(removed.waitForEnd());
    ASSERT_EQ(removed.values().size(), 1u);
    EXPECT_EQ(removed.values().front().attachments.size(), 1);
    EXPECT_EQ(storedDraft("d1")->attachments.size(), 1);
    EXPECT_EQ(storedDraft("d1")->attachments.front()->id, "a2");
    EXPECT_EQ(published(), QStringList({ "removed d1 a1", "updated d1" }));

    // One the service no longer has: done all the same.
    {
        std::lock_guard lock(state->mutex);
        // Emptied behind the queue's back, while the local store still lists a2. The DELETE then
        // gets a 404, which already is the wanted end state.
        state->users[QStringLiteral("u1")].drafts["d1"].insert("attachments", QJsonArray());
    }
    ExpectLog notFound("orvanta.system", "Status Code: 404");
    Outcome<Draft> gone;
    gone.subscribe(store->removeAttachment(*entry("a2"), *storedDraft("d1")));
    ASSERT_TRUE(gone.waitForEnd());
    EXPECT_FALSE(gone.error());
    EXPECT_TRUE(storedDraft("d1")->attachments.isEmpty());

    // Any other failure changes nothing.
    Draft kept = *storedDraft("d1");
    kept.attachments = { entry("a3") };
    // Written to the local store alone. The service need not know a3, as the next line scripts the
    // answer to its removal.
    Cache::sharedInstance().write(kept);
    service.expect("DELETE", "/service/v1/drafts/d1/attachments/a3").reply(500);
    ExpectLog failures("orvanta.system", QString());
    Outcome<Draft> failed;
    failed.subscribe(store->removeAttachment(*entry("a3"), kept));
    ASSERT_TRUE(failed.waitForEnd());
    EXPECT_TRUE(failed.error());
    // The local entry goes after the service has agreed, so a refused removal leaves the draft as
    // it was and can be tried again.
    EXPECT_EQ(storedDraft("d1")->attachments.size(), 1);
}

// The same rules for templates: entries are dropped by id, here from ta1, ta1, ta2 to ta2, and a
// 404 counts as done. The event comes on the queue's own stream and names the attachment.
TEST_F(AttachmentQueueTest, RemovalFromATemplate)
{
    MessageTemplate messageTemplate = templateOnService("t1", 2);
    Attachment first;
    first.id = "ta1";
    Attachment second;
    second.id = "ta2";
    messageTemplate.attachments = { first, first, second };
    Outcome<MessageTemplate> removed;
    removed.subscribe(store->removeAttachment(first, messageTemplate));
    ASSERT_TRUE(removed.waitForEnd());
    ASSERT_EQ(removed.values().size(), 1u);
    ASSERT_EQ(removed.values().front().attachments.size(), 1);
    EXPECT_EQ(removed.values().front().attachments.front().id, "ta2");
    EXPECT_EQ(published(), QStringList({ "template removed ta1" }));
    // Gone from the service already: done.
    ExpectLog notFound("orvanta.system", "Status Code: 404");
    Outcome<MessageTemplate> again;
    // Works on the template the first removal returned, which no longer lists ta1, so both sides
    // have let go of it by now.
    again.subscribe(store->removeAttachment(first, removed.values().front()));
    ASSERT_TRUE(again.waitForEnd());
    EXPECT_FALSE(again.error());
}

// The order comes from the time each copy was made, so the clock moves 60 s between them. With
// equal times ta3, ta2, ta1 would not be a sure order.
TEST_F(AttachmentQueueTest, TemplateCopiesGoNewestFirstAndBackToBack)
{
    draftOnBothSides("d1");
    templateOnService("t1", 3);
    const AttachmentCommit oldest = readyTemplateCopy("ta1", "d1");
    clock.advance(60s);
    const AttachmentCommit middle = readyTemplateCopy("ta2", "d1");
    clock.advance(60s);
    const AttachmentCommit newest = readyTemplateCopy("ta3", "d1");
    const std::vector<AttachmentCommit> ready = store->fetchReadyCommits("d1");
    ASSERT_EQ(ready.size(), 3u);
    EXPECT_EQ(ready.front().id, "ta3");

    store->resolveAttachmentCommits(*storedDraft("d1"));
    // The oldest goes last, so once it is complete the posts of the other two have been made as
    // well.
    ASSERT_TRUE(reaches(oldest.id, CommitStatus::Complete));
    EXPECT_TRUE(reaches(middle.id, CommitStatus::Complete));
    EXPECT_TRUE(reaches(newest.id, CommitStatus::Complete));
    QStringList order;
    for (const QJsonObject &body : posted("/service/v1/drafts/d1/attachments"))
        order << body.value("id").toString() + " " + body.value("template").toString();
    // Each draft event follows its copy; none of them waited.
    EXPECT_EQ(order, QStringList({ "ta3 t1", "ta2 t1", "ta1 t1" }));
    EXPECT_EQ(published(), QStringList({ "updated d1", "updated d1", "updated d1" }));
    // The service's draft holds the copies, each with a file of its own.
    const QJsonArray onService = serviceDraft("d1")->value("attachments").toArray();
    ASSERT_EQ(onService.size(), 3);
    // ta3 went first, so its copy is at index 0. Its cloud file differs from the template's
    // tplfile3: the draft refers to a file of its own and not to the template's.
    EXPECT_NE(onService.at(0).toObject().value("cloudFile"), "tplfile3");
    // No draw means no wait: the queue went from one copy to the next without the clock being
    // moved.
    EXPECT_TRUE(retryBounds().empty());
}

// The ceiling of the wait doubles with each failure in a row, 2, 4, 8, 16, and the scripted
// highest draw is one below it: 1, 3, 7, 15 s. A failed copy is not repeated after its wait; the
// queue moves to the next commit, and the failed one stays Ready for a later resolve.
TEST_F(AttachmentQueueTest, RetriesWaitLongerEachTimeAndShorterAfterASuccess)
{
    draftOnBothSides("d1");
    templateOnService("t1", 6);
    std::vector<AttachmentCommit> commits;
    // Counts down so that ta6 is the oldest and ta1 the newest, which makes ta1 the first to be
    // posted.
    for (int i = 6; i >= 1; --i) {
        commits.push_back(readyTemplateCopy(QStringLiteral("ta%1").arg(i), "d1"));
        clock.advance(1s);
    }
    // Newest first: ta1, ta2, ta3, ta4 fail, ta5 goes through, ta6 fails.
    service.expect("POST", "/service/v1/drafts/d1/attachments").reply(500).times(4);
    store->resolveAttachmentCommits(*storedDraft("d1"));
    ExpectLog failures("orvanta.system", QString());
    for (quint32 wait : { 1u, 3u, 7u, 15u }) {
        // The number of draws tells which failure has been reached: a wait of 1 s belongs to draw
        // 1, as log2(2) is 1, and one of 15 s to draw 4, as log2(16) is 4. Moving the clock before
        // the draw would let time pass that no wait has started to count.
        ASSERT_TRUE(waitFor([&] { return retryBounds().size() == std::size_t(std::log2(wait + 1)); }));
        // The draw comes before the wait begins. The drain lets the sync queue finish setting it
        // up, so that the advance below runs it out.
        drain(Queue::Sync);
        clock.advance(std::chrono::seconds(wait));
    }
    // ta5 was taken up after the fourth wait and was copied.
    ASSERT_TRUE(reaches("ta5", CommitStatus::Complete));
    EXPECT_EQ(retryBounds(), std::vector<quint32>({ 2, 4, 8, 16 }));
    // Ready and not Error: a failure that may pass leaves the copy in the store for the next
    // resolve, which needs nothing but the stored commit.
    for (const char *id : { "ta1", "ta2", "ta3", "ta4" })
        EXPECT_EQ(storedCommit(id)->status, CommitStatus::Ready) << id;
    EXPECT_TRUE(service.verify());

    // After the success the next failure waits below 1 s again.
    service.expect("POST", "/service/v1/drafts/d1/attachments").reply(503);
    store->resolveAttachmentCommits(*storedDraft("d1"));
    ASSERT_TRUE(waitFor([&] { return retryBounds().size() == 5; }));
    // The fifth draw has the first ceiling again, 2 and not 32, because the success of ta5 started
    // the count anew.
    EXPECT_EQ(retryBounds().back(), 2u);
    drain(Queue::Sync);
}

// A refusal for good differs from the failures that are retried: the commit ends as Error, an
// error event is published, and the next commit is taken up. Here "nope" is a second newer than
// ta1, so its error comes before the other's update.
TEST_F(AttachmentQueueTest, FinalFailuresEndTheCommitAndTheQueueGoesOn)
{
    draftOnBothSides("d1");
    templateOnService("t1", 1);
    // The newest names no attachment of the template: refused for good.
    const AttachmentCommit fine = readyTemplateCopy("ta1", "d1");
    clock.advance(1s);
    const AttachmentCommit refused = readyTemplateCopy("nope", "d1");
    ExpectLog failures("orvanta.system", QString());
    store->resolveAttachmentCommits(*storedDraft("d1"));
    ASSERT_TRUE(reaches(refused.id, CommitStatus::Error));
    EXPECT_TRUE(reaches(fine.id, CommitStatus::Complete));
    EXPECT_TRUE(waitFor([&] { return published().size() == 2; }));
    // An ASSERT, so the two lines read by index below are known to exist.
    ASSERT_EQ(published().size(), 2);
    EXPECT_TRUE(published().at(0).startsWith("error "));
    EXPECT_EQ(published().at(1), "updated d1");

    // A commit whose draft is no longer stored: Error, and no event.
    const AttachmentCommit orphan = readyTemplateCopy("ta1", "gone");
    Draft gone;
    gone.id = "gone";
    store->resolveAttachmentCommits(gone);
    ASSERT_TRUE(reaches(orphan.id, CommitStatus::Error));
    // An event published late would be in the list after this drain, so the unchanged count of 2
    // means that none came.
    drain(Queue::Sync);
    EXPECT_EQ(published().size(), 2);
}

// Four commits, each ended by a different route or account, and four error events counted at the
// end. Open commits hold up a send, so one that cannot finish has to reach Error.
TEST_F(AttachmentQueueTest, CommitsThatCouldNeverFinishEndAsErrors)
{
    const Draft draft = draftOnBothSides("d1");
    ExpectLog failures("orvanta.system", QString());

    // An upload answered without the name of the stored file.
    service.expect("POST", "/service/v1/uploads/url")
        .reply(200, QJsonObject { { "url", service.url("/service/uploads/x").toString() }, { "cloudFile", "" } });
    // The upload of the bytes itself succeeds, so what ends this commit is the answer before it
    // and not a failed transfer.
    service.expect("PUT", "/service/uploads/x").reply(200);
    const AttachmentCommit unnamed(draft, QString());
    store->addAttachment(unnamed, draft, QByteArray("a"), "a.txt");
    ASSERT_TRUE(reaches(unnamed.id, CommitStatus::Error));

    // A retryable failure of the user's file: its bytes are not kept, so it
    // ends at once instead of waiting for a retry that cannot upload it.
    service.expect("POST", "/service/v1/uploads/url").reply(500);
    const AttachmentCommit failing(draft, QString());
    store->addAttachment(failing, draft, QByteArray("b"), "b.txt");
    ASSERT_TRUE(reaches(failing.id, CommitStatus::Error));
    // The same status 500 that makes a template copy wait ends this one without a draw.
    EXPECT_TRUE(retryBounds().empty());

    // A forward of a message that is not there: ended, whatever the account.
    for (const char *account : { "i1", "g1" }) {
        Attachment forwarded;
        forwarded.id = "fa1";
        forwarded.name = "scan.pdf";
        forwarded.messageId = QStringLiteral("missing-") + account;
        forwarded.accountId = account;
        const AttachmentCommit forward(forwarded, "d1");
        store->saveCommit(forward);
        store->resolveAttachmentCommits(draft);
        ASSERT_TRUE(reaches(forward.id, CommitStatus::Error)) << account;
    }
    // Error counts as resolved just as Complete does, so none of the four keeps the draft from
    // being sent.
    EXPECT_TRUE(store->fetchUnresolvedCommits("d1").empty());
    EXPECT_TRUE(service.verify());
    drain(Queue::Sync);
    QStringList errors;
    for (const QString &line : published()) {
        if (line.startsWith("error "))
            errors << line;
    }
    EXPECT_EQ(errors.size(), 4);
}

// The preference for cloud attachments is on, which shows that the forward sets the flag to false
// and not the user's settings. The file is saved under the attachment's place beforehand, and no
// provider is set up for a download.
TEST_F(AttachmentQueueTest, ForwardOfAFileAlreadyOnDiskUploadsItWithoutADownload)
{
    signIn(queueTestCloudUser);
    const Draft draft = draftOnBothSides("d1");
    Message message;
    message.id = "m1";
    message.threadId = "th1";
    message.accountId = "g1";
    auto attachment = std::make_shared<Attachment>();
    attachment->id = "ga1";
    attachment->name = "photo.jpg";
    attachment->messageId = "m1";
    attachment->accountId = "g1";
    message.attachments = { attachment };
    ASSERT_TRUE(Cache::sharedInstance().save(message));
    // Puts the file where the queue looks for it before asking a provider. The name, message and
    // account on the attachment have to be set by now, as they lead to its path.
    ASSERT_TRUE(MessageStore::instance().saveAttachmentFile(QByteArray("jpeg bytes"), *attachment));

    const AttachmentCommit forward(*attachment, "d1");
    // The commit was given an account id alone; its type has been worked out from that on
    // construction.
    EXPECT_EQ(forward.accountType, AccountType::google);
    store->saveCommit(forward);
    store->resolveAttachmentCommits(draft);
    ASSERT_TRUE(reaches(forward.id, CommitStatus::Complete));
    const std::vector<QJsonObject> bodies = posted("/service/v1/drafts/d1/attachments");
    ASSERT_EQ(bodies.size(), 1u);
    // Forwarded: never a cloud attachment, the service picks the id.
    EXPECT_EQ(bodies.front().value("id"), "");
    EXPECT_EQ(bodies.front().value("cloud"), false);
    EXPECT_EQ(bodies.front().value("filename"), "photo.jpg");
    // The Gmail interface's paths contain "/gmail/", so a download would show among the requests.
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.path.contains("/gmail/")) << request.path.toStdString();
    const QJsonArray onService = serviceDraft("d1")->value("attachments").toArray();
    ASSERT_EQ(onService.size(), 1);
    // "jpeg bytes" has 10 bytes. The length is the service's own record of the file, so the whole
    // content arrived.
    EXPECT_EQ(onService.at(0).toObject().value("length"), 10);
}

// A symbolic link planted at the forwarded attachment's file is not its
// file: the attachment is downloaded again, and what the link points at is
// neither uploaded nor changed.
TEST_F(AttachmentQueueTest, ForwardOfAFileReachedThroughALinkDownloadsItAgain)
{
    const QByteArray bytes("%PDF-1.4 quarterly report");
    const std::shared_ptr<Attachment> attachment = gmailReportToForward(bytes);
    const Draft draft = *storedDraft("d1");
    // Outside the attachments' folders, and filled with other bytes than the real file, so that
    // uploading it or writing through the link would show in the comparisons below.
    const QString outside = QDir::homePath() + "/outside-report.pdf";
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's bytes");
    }
    const QString path = attachment->expectedFilePath();
    // Nothing has been saved for this message yet, so its folder may not exist, and a link cannot
    // be made in a folder that is not there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(outside, path));
    ExpectLog refused("orvanta.system", path);

    const AttachmentCommit forward(*attachment, "d1");
    store->saveCommit(forward);
    store->resolveAttachmentCommits(draft);
    ASSERT_TRUE(reaches(forward.id, CommitStatus::Complete));
    drain(Queue::Sync);
    // One download although something was found at the path: the link did not count as the file.
    EXPECT_EQ(requestsTo("GET", "/google/gmail/v1/users/me/messages/m1/attachments/ga1"), 1);
    EXPECT_EQ(uploadedToDraft("d1"), QList<QByteArray> { bytes });
    EXPECT_EQ(fileText(outside), QStringLiteral("someone else's bytes"));
    // The downloaded file took the link's place. Had the bytes been written through it, the
    // outside file would have changed and the link would still be here.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

TEST_F(AttachmentQueueTest, UnreadableFileDoesNothingAtAll)
{
    const Draft draft = draftOnBothSides("d1");
    ExpectLog failures("orvanta.system", QString());
    const AttachmentCommit commit(draft, QString());
    store->addAttachment(commit, draft, QUrl::fromLocalFile(QDir::tempPath() + "/no-such-file-here"), "x.txt");
    // Checked straight after the call, without waiting: an accepted upload is stored before the
    // call returns, so if none is there now, none was made. A commit stored for a file that cannot
    // be read would stay open with nothing to upload.
    EXPECT_FALSE(storedCommit(commit.id));
    drain(Queue::Sync);
    EXPECT_TRUE(published().isEmpty());
}

// A forward takes two steps, download and upload, and the queue does not stand still for them: the
// older template copy is handled as well. Their order of arrival is not fixed, so the test
// compares counts and sorted contents.
TEST_F(AttachmentQueueTest, GmailForwardDownloadsItsFileFirstThenUploadsItAndTheQueueGoesOn)
{
    const QByteArray bytes("%PDF-1.4 quarterly report");
    const std::shared_ptr<Attachment> attachment = gmailReportToForward(bytes);
    const Draft draft = *storedDraft("d1");
    // An older template copy, taken up as soon as the forward is handed over.
    templateOnService("t1", 1);
    const AttachmentCommit copy = readyTemplateCopy("ta1", "d1");
    // Makes the forward a second newer than the copy, so it is taken up first.
    clock.advance(1s);
    const AttachmentCommit forward(*attachment, "d1");
    ASSERT_EQ(forward.accountType, AccountType::google);
    store->saveCommit(forward);

    store->resolveAttachmentCommits(draft);
    ASSERT_TRUE(reaches(forward.id, CommitStatus::Complete));
    ASSERT_TRUE(reaches(copy.id, CommitStatus::Complete));
    // One update for the copy and one for the forwarded file. Both have to be in before the events
    // are compared.
    ASSERT_TRUE(waitFor([&] { return published().count("updated d1") == 2; }));
    drain(Queue::Sync);

    // Downloaded once, with the account's token, into the message's folder.
    EXPECT_EQ(requestsTo("POST", "/service/v1/me/accounts/g1/token"), 1);
    EXPECT_EQ(requestsTo("GET", "/google/gmail/v1/users/me/messages/m1/attachments/ga1"), 1);
    EXPECT_EQ(fileText(attachment->expectedFilePath()), QString::fromLatin1(bytes));
    // Then uploaded as a new attachment of the draft; the copy went too.
    std::optional<QJsonObject> forwarded;
    int copies = 0;
    for (const QJsonObject &body : posted("/service/v1/drafts/d1/attachments")) {
        // A template copy names its template in the body, while a forwarded file is posted like a
        // new upload. That is how the two posts are told apart here.
        if (body.value("template") == "t1")
            ++copies;
        else
            forwarded = body;
    }
    EXPECT_EQ(copies, 1);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->value("filename"), "report.pdf");
    EXPECT_EQ(forwarded->value("id"), "");
    EXPECT_EQ(forwarded->value("inline"), false);
    EXPECT_EQ(forwarded->value("cloud"), false);
    QList<QByteArray> onService = uploadedToDraft("d1");
    // Sorted because either may have reached the draft first. The bytes beginning with "%" come
    // before "template file 1".
    std::sort(onService.begin(), onService.end());
    EXPECT_EQ(onService, QList<QByteArray>({ bytes, "template file 1" }));
    // The stored draft holds the forwarded file, with a copy in its folder.
    const std::optional<Draft> stored = storedDraft("d1");
    ASSERT_TRUE(stored);
    // One attachment here against two on the service: the upload writes its attachment to the
    // stored draft, while the template copy, at this point, is on the service's draft alone.
    ASSERT_EQ(stored->attachments.size(), 1);
    EXPECT_EQ(stored->attachments.front()->name, "report.pdf");
    EXPECT_EQ(stored->attachments.front()->fileSize, bytes.size());
    EXPECT_EQ(fileText(MessageStore::instance().attachmentsDirectory(std::nullopt, QString("d1")) + "report.pdf"),
        QString::fromLatin1(bytes));
    const QStringList seen = published();
    EXPECT_EQ(seen.count("added d1 report.pdf"), 1);
    EXPECT_EQ(seen.filter("error ").size(), 0);
    EXPECT_TRUE(store->fetchUnresolvedCommits("d1").empty());
}

TEST_F(AttachmentQueueTest, ImapForwardFetchesThePartThroughTheSessionAndUploadsIt)
{
    downloadThroughProviders();
    // Line ends are CR LF, so a change to them on the way through the session, the disk or the
    // upload would show in the comparisons.
    const QByteArray bytes("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n");
    const Draft draft = draftOnBothSides("d1");
    // The message is at INBOX 7; its part 2 has not been fetched yet.
    ASSERT_TRUE(Cache::sharedInstance().save(Thread(QJsonObject { { "id", "th1" }, { "account", "i1" },
        { "messages",
            QJsonArray { QJsonObject { { "id", "m1" }, { "internal", "2024-03-01T09:00:00.000Z" },
                { "imap", QJsonArray { QJsonObject { { "folder", "INBOX" }, { "uid", 7 } } } } } } } })));
    const std::shared_ptr<Attachment> attachment
        = storedForwardedMessage("i1", "2", "ada.vcf", std::pair(QStringLiteral("INBOX"), 7u));
    // Scripted for exactly this folder, UID and part: a progress step at half the size, then the
    // full bytes. The upload may use the bytes of the result alone, not the progress step.
    imap->answerDownload("INBOX", 7, "2", { APIDownload::progress(0.5, bytes.size() / 2), APIDownload::result(bytes) });

    const AttachmentCommit forward(*attachment, "d1");
    ASSERT_EQ(forward.accountType, AccountType::imap);
    store->saveCommit(forward);
    store->resolveAttachmentCommits(draft);
    ASSERT_TRUE(reaches(forward.id, CommitStatus::Complete));
    ASSERT_TRUE(waitFor([&] { return published().contains("updated d1"); }));
    drain(Queue::Sync);

    // The call in the order folder, UID, encoding, part id. The encoding comes from the stored
    // attachment; one entry means the part was fetched once.
    EXPECT_EQ(imap->calls(), QStringList({ "fetchPart INBOX 7 base64 2" }));
    EXPECT_TRUE(imap->cancellations().isEmpty());
    EXPECT_EQ(fileText(attachment->expectedFilePath()), QString::fromLatin1(bytes));
    // The part's bytes, and nothing else, reached the service's draft.
    EXPECT_EQ(uploadedToDraft("d1"), QList<QByteArray>({ bytes }));
    const std::vector<QJsonObject> bodies = posted("/service/v1/drafts/d1/attachments");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies.front().value("filename"), "ada.vcf");
    EXPECT_EQ(bodies.front().value("cloud"), false);
    const std::optional<Draft> stored = storedDraft("d1");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1);
    EXPECT_EQ(stored->attachments.front()->fileSize, bytes.size());
    EXPECT_EQ(published(), QStringList({ "progress", "added d1 ada.vcf", "updated d1" }));
    EXPECT_TRUE(store->fetchUnresolvedCommits("d1").empty());
}

// Resolving a draft again must not leave two downloads running for one commit, since both would go
// on to upload. The first is given up and the second carries the commit to its end.
TEST_F(AttachmentQueueTest, ASecondResolveCancelsARunningDownloadAndTheFileGoesUpOnce)
{
    const QByteArray bytes("%PDF-1.4 held back");
    const std::shared_ptr<Attachment> attachment = gmailReportToForward(bytes);
    const Draft draft = *storedDraft("d1");
    const AttachmentCommit forward(*attachment, "d1");
    store->saveCommit(forward);
    // The local service's Gmail interface answers the downloads, held back
    // until released.
    const auto gmail = std::make_shared<localservice::GmailInterfaceRoutes>(state);
    // Two held answers, one for the download that is dropped and one for its successor. Holding
    // them keeps the first under way until the second resolve has happened.
    ServiceExpectation download = service.expect("GET", "/google/gmail/v1/users/me/messages/m1/attachments/ga1")
                                      .times(2)
                                      .held()
                                      .handle([gmail](const HttpRequest &request) {
                                          return gmail->handle(request).value_or(HttpReply::empty(500));
                                      });

    store->resolveAttachmentCommits(draft);
    ASSERT_TRUE(waitFor([&] { return download.calls() == 1; }));
    drain(Queue::Sync);
    // While its file is on the way the commit is open: a send waits.
    EXPECT_EQ(storedCommit(forward.id)->status, CommitStatus::Ready);
    EXPECT_EQ(store->fetchUnresolvedCommits("d1").size(), 1u);

    // The draft loaded again: the download under way is dropped, and the
    // commit is taken up from the start.
    store->resolveAttachmentCommits(draft);
    // Both parts are needed: the second request shows the new start, and the one abandoned request
    // shows that the first download was given up before any answer came.
    ASSERT_TRUE(waitFor([&] { return download.calls() == 2 && service.abandonedCount() == 1; }));
    drain(Queue::Sync);
    EXPECT_EQ(storedCommit(forward.id)->status, CommitStatus::Ready);
    download.release();
    ASSERT_TRUE(reaches(forward.id, CommitStatus::Complete));
    ASSERT_TRUE(waitFor([&] { return published().contains("updated d1"); }));
    drain(Queue::Sync);

    // One upload, one attachment: nothing lost, nothing twice.
    EXPECT_EQ(requestsTo("POST", "/service/v1/uploads/url"), 1);
    EXPECT_EQ(posted("/service/v1/drafts/d1/attachments").size(), 1u);
    EXPECT_EQ(uploadedToDraft("d1"), QList<QByteArray>({ bytes }));
    const std::optional<Draft> stored = storedDraft("d1");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1);
    EXPECT_EQ(stored->attachments.front()->name, "report.pdf");
    EXPECT_EQ(fileText(attachment->expectedFilePath()), QString::fromLatin1(bytes));
    EXPECT_EQ(published(), QStringList({ "progress", "added d1 report.pdf", "updated d1" }));
    EXPECT_TRUE(store->fetchUnresolvedCommits("d1").empty());
    EXPECT_TRUE(service.verify());
}

// A pass that fetched the draft before the second upload holds an old list of files. If it wrote
// that list back to the service or to the store, plan-2.pdf would be lost. The test puts the
// upload exactly between the fetch's answer and its delivery.
TEST_F(AttachmentQueueTest, AFileThatGoesUpWhileItsDraftIsResolvedStaysOnTheDraftAndTheService)
{
    draftOnBothSides("d1");
    ASSERT_NO_FATAL_FAILURE(uploadToStoredDraft("d1", "plan-1.pdf"));
    // The user types on, later than the service's stamp of the first file
    // (the wall clock's): the pass sends the change.
    clock.advance(std::chrono::milliseconds(clock.currentDateTime().msecsTo(QDateTime::currentDateTimeUtc())) + 1h);
    // Read from the store after the first upload, so the draft saved with the new body still lists
    // plan-1.pdf.
    Draft typed = *storedDraft("d1");
    typed.body = "<p>Hi, and the plans</p>";
    drafts->save(typed);
    // In place before the pass starts, so the pass's fetch is the request that gets held.
    ServiceExpectation fetch = heldDraftFetch("d1");
    drafts->run();
    ASSERT_TRUE(waitFor([&] { return fetch.calls() == 1; }));

    // A second file goes up while the pass waits for the service's copy,
    // which was read before it.
    ASSERT_NO_FATAL_FAILURE(uploadToStoredDraft("d1", "plan-2.pdf"));
    fetch.release();
    // The worker's passes run, time moving only to their pacing.
    ASSERT_TRUE(settle(
        clock, [&] { return !drafts->isRunning(); }, durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
    ASSERT_FALSE(storedDraft("d1")->needsResolve);
    drain(Queue::Sync);

    // One PATCH carries the new body. The file lists below show that it took neither file off the
    // draft.
    EXPECT_EQ(requestsTo("PATCH", "/service/v1/drafts/d1"), 1);
    EXPECT_EQ(serviceDraft("d1")->value("body").toString(), "<p>Hi, and the plans</p>");
    EXPECT_EQ(serviceFileNames("d1"), QStringList({ "plan-1.pdf", "plan-2.pdf" }));
    EXPECT_EQ(storedFileNames("d1"), QStringList({ "plan-1.pdf", "plan-2.pdf" }));
    EXPECT_EQ(storedDraft("d1")->body, "<p>Hi, and the plans</p>");
    EXPECT_TRUE(service.verify());
}

// A file the service's copy does not list can mean two things: the copy is older than the upload,
// or the file was taken off. Until a copy has shown the file, the first is assumed and it stays;
// after that the service's list decides. The three fetches go through these cases in turn.
TEST_F(AttachmentQueueTest, AFileThatGoesUpWhileASyncFetchesTheDraftStaysUntilTheServiceDropsIt)
{
    draftOnBothSides("d1");
    ASSERT_NO_FATAL_FAILURE(uploadToStoredDraft("d1", "plan-1.pdf"));
    const std::shared_ptr<APISync<Draft>> engine = drafts->dependencies().sync;
    // Fetches the draft through the draft store's own sync engine and waits until the result has
    // been worked into the store. It is false when the fetch ends without completing, hence the
    // ASSERT at its uses.
    const auto fetched = [&] {
        Outcome<Draft> copy;
        copy.subscribe(engine->get("d1"));
        const bool ended = copy.waitForEnd() && copy.completed();
        drain(Queue::Sync);
        return ended;
    };
    {
        // A sync's fetch of the draft, answered before the second file went
        // up and heard after it: the file stays, once.
        ServiceExpectation fetch = heldDraftFetch("d1");
        Outcome<Draft> copy;
        copy.subscribe(engine->get("d1"));
        ASSERT_TRUE(waitFor([&] { return fetch.calls() == 1; }));
        ASSERT_NO_FATAL_FAILURE(uploadToStoredDraft("d1", "plan-2.pdf"));
        fetch.release();
        ASSERT_TRUE(copy.waitForEnd());
        drain(Queue::Sync);
        ASSERT_EQ(copy.values().size(), 1u);
        // The fetched copy itself has just plan-1.pdf, which proves it was read before the second
        // upload. The store keeps both names all the same.
        EXPECT_EQ(copy.values().front().attachments.size(), 1);
        EXPECT_EQ(storedFileNames("d1"), QStringList({ "plan-1.pdf", "plan-2.pdf" }));
        ASSERT_TRUE(service.verify());
    }
    // Heard again, from a copy that holds both.
    ASSERT_TRUE(fetched());
    EXPECT_EQ(storedFileNames("d1"), QStringList({ "plan-1.pdf", "plan-2.pdf" }));
    EXPECT_EQ(serviceFileNames("d1"), QStringList({ "plan-1.pdf", "plan-2.pdf" }));

    // Once a copy of the service showed it, the service says whether the
    // draft has it: taken off there, it leaves the draft here.
    {
        std::lock_guard lock(state->mutex);
        // A reference into the shared records, valid for use while the lock is held. The block
        // ends before the next fetch, in which the service reads the same records.
        QJsonObject &onService = state->users[QStringLiteral("u1")].drafts["d1"];
        QJsonArray files = onService.value("attachments").toArray();
        // Takes off plan-2.pdf, the later of the two.
        files.removeLast();
        onService.insert("attachments", files);
        // A stamp one minute ahead of the wall clock, so the service's copy is later than the
        // uploads' stamps and is taken as the newer one.
        onService.insert("updated", QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODateWithMs));
    }
    ASSERT_TRUE(fetched());
    EXPECT_EQ(storedFileNames("d1"), QStringList({ "plan-1.pdf" }));
}

} // namespace
