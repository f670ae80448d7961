/*
 * Serves messages and attachments from the cache or from disk where it can, and otherwise asks the
 * mail provider of the account whose mailbox holds them. provider() makes these providers on
 * demand and keeps one per mailbox account; single() runs them and the fetch methods read through
 * them. Share links and repairs of a thread's index go to the service through api() instead.
 * m_mutex guards the provider map and the store's factory. Asynchronous steps that need the store
 * capture self(), so a store must be owned by a shared_ptr, as create() arranges.
 */
#include "Mail/Stores/MessageStore.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MailSource.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/TransientSubscriptions.h"
#include "Observables/Zip.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/WireDates.h"
#include "User/Account.h"
#include "User/SignatureFolders.h"
#include "User/User.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

struct StandardProviderFactory {
    std::mutex mutex;
    MessageStore::ProviderFactory factory;
};

// A function-local static is set up on first call, even when several threads arrive together, so a
// factory can be installed during static initialisation of another source file.
StandardProviderFactory &standardFactory()
{
    static auto *standard = new StandardProviderFactory; // lives as long as the process
    return *standard;
}

// Gives a copy, so the caller runs the factory without holding this lock. The copy is empty until
// a factory has been installed, and provider() tests for that.
MessageStore::ProviderFactory standardProviderFactory()
{
    StandardProviderFactory &standard = standardFactory();
    std::lock_guard lock(standard.mutex);
    return standard.factory;
}

} // namespace

MessageStore::MessageStore(Dependencies dependencies)
    : LazyStore(std::move(dependencies))
    , m_requests(std::make_shared<TransientSubscriptions>())
{
}

std::shared_ptr<MessageStore> MessageStore::create(Dependencies dependencies)
{
    std::shared_ptr<MessageStore> store(new MessageStore(std::move(dependencies)));
    // The store's long-lived subscriptions end with it.
    store->forever().add(store->m_requests->asDisposable());
    return store;
}

// Callbacks capture this pointer to keep the store alive until their request has ended.
std::shared_ptr<MessageStore> MessageStore::self()
{
    return std::static_pointer_cast<MessageStore>(shared_from_this());
}

QString MessageStore::attachmentsDirectory(
    const std::optional<QString> &messageId, const std::optional<QString> &draftId) const
{
    return orvanta::attachmentsDirectory(messageId, draftId);
}

QString MessageStore::attachmentsDirectory(
    const QString &folder, const std::optional<QString> &messageId, const std::optional<QString> &draftId)
{
    return orvanta::attachmentsDirectory(folder, messageId, draftId);
}

// mkpath() also makes missing parent folders and succeeds when the folder exists, so this can run
// before every write. A failure is only logged; the caller goes on, and the result of its write
// decides.
void MessageStore::createDirectoryForAttachment(const Attachment &attachment) const
{
    const QString folder = attachmentsDirectory(attachment.messageId, std::nullopt);
    if (!QDir().mkpath(folder))
        qCWarning(systemLog) << "Failed to create directory" << folder;
}

std::optional<QString> MessageStore::signaturesDirectory(const std::optional<QString> &accountId) const
{
    return orvanta::signaturesDirectory(accountId);
}

std::optional<QString> MessageStore::signaturesDirectory(const QString &folder, const std::optional<QString> &accountId)
{
    return orvanta::signaturesDirectory(folder, accountId);
}

std::optional<QString> MessageStore::attachmentPath(const QUrl &url, const QString &name) const
{
    return attachmentFilePath(url, name);
}

std::optional<QUrl> MessageStore::saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const
{
    return writeAttachmentFile(data, url, name);
}

// Writes to the attachment's own expected place, where fetchWithProgress() looks before it
// downloads; saveAttachment() writes to a place the caller names.
std::optional<QUrl> MessageStore::saveAttachmentFile(const QByteArray &data, const Attachment &attachment) const
{
    return writeOwnAttachmentFile(data, attachment.expectedFilePath());
}

void MessageStore::single()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user) {
        m_isRunning.store(false);
        return;
    }
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        // provider() maps an alias to its mailbox's account, so without this skip that mailbox's
        // provider would be run once more for each alias.
        if (account->type() == AccountType::alias)
            continue;
        if (const std::shared_ptr<MailSource> mailProvider = provider(account->id()))
            mailProvider->run();
    }
}

QMap<QString, std::shared_ptr<MailSource>> MessageStore::providers() const
{
    std::lock_guard lock(m_mutex);
    return m_providers;
}

// Gives null without an account id, a signed-in user, a matching account or a factory that makes
// something, so callers must test the result. The map is keyed by the mailbox's account: if alias
// A belongs to mailbox B, asking for A or for B gives the one provider stored under B.
std::shared_ptr<MailSource> MessageStore::provider(const std::optional<QString> &accountId)
{
    if (!accountId)
        return nullptr;
    const std::shared_ptr<User> user = Session::instance().currentUser();
    std::shared_ptr<Account> account = user ? user->accountForId(*accountId) : nullptr;
    // Mail sent from an alias (and its attachments) lives in the alias's
    // mailbox, so only the mailbox's provider can read it.
    if (account && account->type() == AccountType::alias) {
        const std::optional<QString> mailbox = account->aliasAccountId();
        // user cannot be null here, since account was found through it. Only one step is followed:
        // an alias that points to another alias gets no provider.
        account = mailbox ? user->accountForId(*mailbox) : nullptr;
        if (account && account->type() == AccountType::alias)
            account = nullptr;
    }
    if (!account)
        return nullptr;
    const QString key = account->id();
    ProviderFactory factory;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_providers.constFind(key); found != m_providers.constEnd())
            return *found;
        // A factory set on this store goes first; the process-wide one is used only when this copy
        // is empty.
        factory = m_factory;
    }
    // Made outside the lock: a provider may ask the store about others.
    if (!factory)
        factory = standardProviderFactory();
    std::shared_ptr<MailSource> made = factory ? factory(account) : nullptr;
    if (!made)
        return nullptr;
    // value() gives the provider already stored, or made when there is none, and insert() writes
    // that back. If one thread stored P1 while another was making P2, the second puts P1 in again
    // and returns it, and P2 is let go.
    std::lock_guard lock(m_mutex);
    // Two threads may have made one at once: the first kept wins.
    return *m_providers.insert(key, m_providers.value(key, made));
}

// Hands the providers over to the caller and leaves the map empty. A later provider() call makes a
// new one for the same account, even if the caller still holds the old one.
QMap<QString, std::shared_ptr<MailSource>> MessageStore::takeAllProviders()
{
    QMap<QString, std::shared_ptr<MailSource>> taken;
    std::lock_guard lock(m_mutex);
    taken.swap(m_providers);
    return taken;
}

void MessageStore::installStandardProviderFactory(ProviderFactory factory)
{
    StandardProviderFactory &standard = standardFactory();
    std::lock_guard lock(standard.mutex);
    standard.factory = std::move(factory);
}

// Counts only for providers not made yet; those already in the map stay in use until
// takeAllProviders() removes them.
void MessageStore::setProviderFactory(ProviderFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_factory = std::move(factory);
}

namespace {

Query messageQuery(std::optional<QueryParameters> parameters, std::optional<Predicate> predicate = std::nullopt,
    std::optional<QuerySort> sort = std::nullopt)
{
    return Query { .entity = Message::entityName(),
        .parameters = std::move(parameters),
        .predicate = std::move(predicate),
        .sort = std::move(sort) };
}

// The sort is stable, so messages with equal dates keep the order in which they were given.
QList<Message> byDate(QList<Message> messages)
{
    std::stable_sort(messages.begin(), messages.end(),
        [](const Message &left, const Message &right) { return left.date < right.date; });
    return messages;
}

// An error that is not an APIError gives a null cause and matches no kind, so callers pass it on
// unchanged.
bool isCause(const Error &error, APIError::Case kind)
{
    const APIError *cause = error.as<APIError>();
    return cause && cause->kind() == kind;
}

} // namespace

// Takes one of three routes. For summaries a, b and c: with nothing stored, the provider is asked
// for the whole thread; with a, b and c stored, the cache answers alone; with a, b and d stored,
// each summary is fetched by itself, so a and b come from the cache, c from the provider, and d is
// left out.
Observable<QList<Message>> MessageStore::fetch(const Thread &thread)
{
    const std::vector<Message> stored
        = cache().fetchAll<Message>(messageQuery(QueryParameters { { QStringLiteral("threadId"), thread.id } },
            std::nullopt, QuerySort::ascending(QStringLiteral("date"))));
    // One request replaces one per message, and this route also folds the content into the thread
    // and saves it.
    if (stored.empty())
        return fetchProvider(thread);

    // Served as stored only when they are exactly the summaries' messages: a
    // thread whose index changed by one message in, one out has the same
    // count and still needs the new one.
    QSet<QString> storedIds;
    for (const Message &message : stored)
        storedIds.insert(message.id);
    QSet<QString> summaryIds;
    for (const ThreadMessage &summary : thread.messages)
        summaryIds.insert(summary.id);
    // Both tests are needed: stored ids a, a, b and summaries a, b give equal sets but sizes of 3
    // and 2.
    if (stored.size() == size_t(thread.messages.size()) && storedIds == summaryIds)
        return SingleEmitObservable(QList<Message>(stored.begin(), stored.end()));

    std::vector<Observable<std::optional<FetchedMessage>>> members;
    members.reserve(size_t(thread.messages.size()));
    for (const ThreadMessage &summary : thread.messages)
        members.push_back(fetch(summary));
    // zip gives the results in the order of its members, so the list follows the thread's
    // summaries. One failing member fails the whole, which is why fetch(const ThreadMessage &)
    // turns a message that is gone into an empty result.
    return zip(std::move(members)).map([store = self()](const std::vector<std::optional<FetchedMessage>> &results) {
        QList<Message> messages;
        std::vector<Message> fetched;
        for (const std::optional<FetchedMessage> &result : results) {
            if (!result)
                continue;
            messages.append(result->message);
            if (result->new_)
                fetched.push_back(result->message);
        }
        // Only what came from the provider is written; the other messages were read from the cache
        // just now.
        if (!fetched.empty())
            store->cache().saveBatch(fetched, false);
        return messages;
    });
}

// One stored message is enough for true, so this does not tell whether the whole thread is stored;
// fetch(const Thread &) compares the ids for that.
bool MessageStore::hasStoredMessages(const QString &threadId) const
{
    return cache().count(messageQuery(QueryParameters { { QStringLiteral("threadId"), threadId } })) > 0;
}

Observable<std::optional<MessageStore::FetchedMessage>> MessageStore::fetch(const ThreadMessage &message)
{
    // The id alone does not decide: the account predicate must match too, so a message with the
    // same id in an unrelated account is not taken.
    const Predicate predicate = Predicate::andPredicate({
        Predicate::format(QStringLiteral("id == %@"), { message.id }),
        User::relatedAccountsPredicate(message.accountId),
    });
    if (const std::optional<Message> stored = cache().fetchSingle<Message>(messageQuery(std::nullopt, predicate)))
        return SingleEmitObservable(std::optional<FetchedMessage>(FetchedMessage { *stored, false }));

    using Result = std::optional<FetchedMessage>;
    return fetchProvider(message)
        .map([](const std::optional<Message> &fetched) {
            // The true marks a message the cache does not have yet. Nothing is saved here;
            // fetch(const Thread &) gathers the marked ones and saves them in one batch.
            return fetched ? Result(FetchedMessage { *fetched, true }) : Result();
        })
        .catch_([store = self(), threadId = message.threadId](const Error &error) -> Observable<Result> {
            // A message the mailbox no longer has: the service's index of the
            // thread is stale, and the thread's other messages still show.
            if (isCause(error, APIError::Case::badRequest) || isCause(error, APIError::Case::notFound)) {
                // The repair is not waited for: the empty result goes out at once, whatever
                // becomes of the request.
                store->repair(threadId);
                return SingleEmitObservable(Result());
            }
            // An edgeCase error whose message starts with "af" also counts as no message, but asks
            // for no repair. Any other error goes on to the caller and, inside a thread fetch,
            // fails that fetch.
            const APIError *cause = error.as<APIError>();
            if (cause && cause->kind() == APIError::Case::edgeCase && cause->message().startsWith(u"af"))
                return SingleEmitObservable(Result());
            return ImmediateErrorObservable<Result>(error);
        });
}

Observable<QList<Message>> MessageStore::fetchProvider(const Thread &thread)
{
    const std::shared_ptr<MailSource> mailProvider = provider(thread.accountId);
    if (!mailProvider)
        return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
    // The captured pointer keeps the provider alive until the content arrives, even if
    // takeAllProviders() empties the map meanwhile. resolveAndSave() has already written the
    // messages it returns, so they only need sorting here.
    return mailProvider->fetchMessages(thread).map([mailProvider, thread](const QList<Message> &messages) {
        return byDate(mailProvider->resolveAndSave(thread, messages).messages);
    });
}

Observable<std::optional<Message>> MessageStore::fetchProvider(const ThreadMessage &message)
{
    const std::shared_ptr<MailSource> mailProvider = provider(message.accountId);
    if (!mailProvider)
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    // Nothing is saved on this route, unlike the one for a whole thread; that is left to the
    // caller.
    return mailProvider->fetch(message);
}

Observable<QList<std::shared_ptr<Attachment>>> MessageStore::fetchAttachments(const Message &message)
{
    std::vector<Observable<std::shared_ptr<Attachment>>> members;
    members.reserve(size_t(message.attachments.size()));
    for (const std::shared_ptr<Attachment> &attachment : message.attachments)
        members.push_back(fetch(attachment));
    // One failed attachment fails the whole list; on success the list has the order and length of
    // message.attachments.
    return zip(std::move(members)).map([](const std::vector<std::shared_ptr<Attachment>> &attachments) {
        return QList<std::shared_ptr<Attachment>>(attachments.begin(), attachments.end());
    });
}

// An attachment already saved is returned without asking a provider, so this also works when its
// account no longer has one.
Observable<std::shared_ptr<Attachment>> MessageStore::fetch(const std::shared_ptr<Attachment> &attachment)
{
    if (!attachment || !attachment->messageId)
        return ImmediateErrorObservable<std::shared_ptr<Attachment>>(APIError::clientError());
    if (attachment->saved())
        return SingleEmitObservable(attachment);
    return fetchProvider(attachment);
}

Observable<std::shared_ptr<Attachment>> MessageStore::fetchProvider(
    const std::shared_ptr<Attachment> &attachment, const std::optional<QUrl> &path)
{
    const std::shared_ptr<MailSource> mailProvider = attachment ? provider(attachment->accountId) : nullptr;
    if (!mailProvider)
        return ImmediateErrorObservable<std::shared_ptr<Attachment>>(APIError::clientError());
    using Result = std::shared_ptr<Attachment>;
    // Progress events are filtered out, so a subscriber gets the attachment itself, and only once
    // its bytes have been written. The provider gets the attachment by reference, while the
    // callback keeps a shared pointer to it for the write.
    return mailProvider->fetch(*attachment)
        .filter([](const APIDownload &event) { return event.kind() == APIDownload::Kind::result; })
        .flatMap([store = self(), attachment, path](const APIDownload &event) -> Observable<Result> {
            store->createDirectoryForAttachment(*attachment);
            const std::optional<QUrl> written = path ? store->saveAttachment(event.data(), *path, attachment->name)
                                                     : store->saveAttachmentFile(event.data(), *attachment);
            // A failed write is an error here, because the attachment is returned as a sign that
            // its file is in place.
            if (!written)
                return ImmediateErrorObservable<Result>(APIError::clientError());
            return SingleEmitObservable(attachment);
        });
}

Observable<APIDownload> MessageStore::fetchWithProgress(
    const std::shared_ptr<Attachment> &attachment, const std::optional<QUrl> &path)
{
    if (!attachment)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    // A link planted at the file or a folder on the way is refused (logged):
    // the attachment is downloaded again instead.
    const QByteArray bytes = readOwnAttachmentFile(attachment->expectedFilePath()).value_or(QByteArray());
    // A file that is missing, refused or empty gives no bytes, and each of these cases leads to
    // the download.
    if (!bytes.isEmpty()) {
        // Without a path nothing is written, as the bytes came from the attachment's own file; the
        // result then carries no URL.
        const std::optional<QUrl> written = path ? saveAttachment(bytes, *path, attachment->name) : std::nullopt;
        return SingleEmitObservable(APIDownload::result(bytes, written));
    }
    const std::shared_ptr<MailSource> mailProvider = provider(attachment->accountId);
    if (!mailProvider)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    return mailProvider->fetch(*attachment)
        .flatMap([store = self(), attachment, path](const APIDownload &event) -> Observable<APIDownload> {
            if (event.kind() != APIDownload::Kind::result)
                return SingleEmitObservable(event);
            store->createDirectoryForAttachment(*attachment);
            const std::optional<QUrl> written = path ? store->saveAttachment(event.data(), *path, attachment->name)
                                                     : store->saveAttachmentFile(event.data(), *attachment);
            // The bytes are delivered even when the write failed. An empty URL is then the only
            // sign, so a caller that needs the file must test it, whereas fetchProvider() reports
            // an error.
            return SingleEmitObservable(APIDownload::result(event.data(), written));
        });
}

// Looks for a link among those of the message's thread, creates one when there is none, and gives
// its URL. If the thread has links for messages x and y and the call is for z, neither matches and
// z gets a new link.
Observable<QString> MessageStore::shareLink(const Message &message)
{
    const QJsonObject parameters {
        { QStringLiteral("type"), QStringLiteral("message") },
        { QStringLiteral("thread"), message.threadId },
    };
    const Observable<ShareLink> existing
        = api()
              ->request(HTTPMethod::get, QStringLiteral("v1/shares"), parameters, Scheduler::serial(syncQueue()))
              .flatMap([rfcId = message.smtpId](const std::optional<QJsonValue> &answer) -> Observable<ShareLink> {
                  // Links of the thread's other messages do not count; an
                  // answer that lists nothing reads as no link yet.
                  const QJsonArray links = answer && answer->isArray() ? answer->toArray() : QJsonArray();
                  for (const QJsonValue &element : links) {
                      if (!element.isObject())
                          continue;
                      const ShareLink link(element.toObject());
                      if (link.rfcId == rfcId)
                          return SingleEmitObservable(link);
                  }
                  // Used as a signal to the catch_ step below, which answers it by creating a
                  // link. A notFound from the request itself takes the same way.
                  return ImmediateErrorObservable<ShareLink>(APIError::notFound());
              });
    return existing
        .catch_([store = self(), message](const Error &error) -> Observable<ShareLink> {
            if (isCause(error, APIError::Case::notFound))
                return store->createShareLink(message);
            return ImmediateErrorObservable<ShareLink>(error);
        })
        .flatMap([](const ShareLink &link) -> Observable<QString> {
            // This step stands after catch_, so the notFound given for a link without a URL goes
            // to the caller and does not start another creation.
            if (!link.link)
                return ImmediateErrorObservable<QString>(APIError::notFound());
            // Recorded for a link that was found as well as for a new one, but only when there is
            // a URL to give.
            Analytics::sharedInstance().track(AnalyticsEvent::ShareMessage);
            return SingleEmitObservable(*link.link);
        });
}

Observable<ShareLink> MessageStore::createShareLink(const Message &message)
{
    // A missing smtpId still gets its key in the body, while body and history get a key only when
    // the message has them.
    QJsonObject body {
        { QStringLiteral("type"), QStringLiteral("message") },
        { QStringLiteral("subject"), message.subject },
        { QStringLiteral("from"), message.from },
        { QStringLiteral("to"), QJsonArray::fromStringList(message.to) },
        { QStringLiteral("cc"), QJsonArray::fromStringList(message.cc) },
        { QStringLiteral("bcc"), QJsonArray::fromStringList(message.bcc) },
        { QStringLiteral("thread"), message.threadId },
        { QStringLiteral("rfcId"), message.smtpId.value_or(QString()) },
        { QStringLiteral("account"), message.accountId },
        { QStringLiteral("message"), message.id },
        { QStringLiteral("internal"), toISO8601String(message.date) },
    };
    if (message.body)
        body.insert(QStringLiteral("body"), *message.body);
    if (message.history)
        body.insert(QStringLiteral("history"), *message.history);
    return api()->requestObject<ShareLink>(
        HTTPMethod::post, QStringLiteral("v1/shares"), body, Scheduler::serial(syncQueue()));
}

void MessageStore::repair(const QString &threadId)
{
    // Nobody subscribes to this request from outside, so m_requests holds its subscription;
    // create() ties m_requests to the store's lifetime, so repairs still running end with the
    // store. pathSegment() keeps an id that contains a slash from splitting the path.
    m_requests->hold(api()->requestEmpty(HTTPMethod::post,
        QStringLiteral("v2/threads/") + API::pathSegment(threadId) + QStringLiteral("/repair"), std::nullopt,
        Scheduler::serial(syncQueue())));
}

int MessageStore::pendingRepairs() const
{
    // repair() is what puts requests into m_requests here, so the number held is the number of
    // repairs still running.
    return m_requests->count();
}

} // namespace orvanta
