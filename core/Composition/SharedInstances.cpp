// The process-wide instances that wire collaborators, and the registrations
// made at load that connect one floor to another. Everything below the top
// floor declares these; only this file knows how they are put together.
// Registrations run top to bottom when the library loads.

#include "Activity/ActivityDataSource.h"
#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"
#include "Base/Commits/CommitDispatch.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Commits/ResourceType.h"
#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/API.h"
#include "Base/Network/MachineReachability.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Network/SystemReachabilityMonitor.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheResetHooks.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Sync/APISyncDependencies.h"
#include "Base/Sync/InitialAPISyncDependencies.h"
#include "Base/Sync/ModelStoreDependencies.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/ICalendarFolderBackend.h"
#include "Configuration/CoreManager.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactNoteSync.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactSync.h"
#include "Contacts/ContactsDataSource.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Contacts/TeamContactGroupSync.h"
#include "Contacts/TeamContactNoteSync.h"
#include "Contacts/TeamContactSync.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "History/HistoryPageApplier.h"
#include "History/HistorySync.h"
#include "History/TeamHistorySync.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Providers/GmailProvider.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Providers/MailProvider.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Providers/Office365Provider.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/PublishSubject.h"
#include "Observables/SingleEmitObservable.h"
#include "Reporting/Analytics.h"
#include "Reporting/RecordPoster.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/RemoteRecordSink.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "Track/TrackStore.h"
#include "User/Account.h"
#include "User/ListStore.h"
#include "User/LoadedUserTeams.h"
#include "User/Session/PreferenceStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <algorithm>

namespace orvanta {

// ---- Process-wide instances, each made on first use and never released.

Session &Session::instance()
{
    static auto *session = new Session;
    return *session;
}

Cache &Cache::sharedInstance()
{
    // The stack manager lives as long as the process too.
    static auto *cache = new Cache(std::shared_ptr<ManagedPrivateQueueContext>(
        &CoreDataStackManager::sharedManager(), [](ManagedPrivateQueueContext *) {}));
    return *cache;
}

KeyValueStore &KeyValueStore::sharedInstance()
{
    static auto *store = new KeyValueStore(Cache::sharedInstance());
    return *store;
}

NetworkStore &NetworkStore::sharedInstance()
{
    static NetworkStore *const instance = new NetworkStore(SystemReachabilityMonitor::create());
    return *instance;
}

Analytics &Analytics::sharedInstance()
{
    static auto *instance = new Analytics(API::create());
    return *instance;
}

namespace {
// Whether the realtime client was made: the end of a session closes its
// socket only when it exists.
std::atomic<bool> realTimeMade = false;
} // namespace

RealTime &RealTime::sharedInstance()
{
    static RealTime *const instance = [] {
        auto *made = new RealTime([] { return SystemReachabilityMonitor::create(); });
        realTimeMade = true;
        return made;
    }();
    return *instance;
}

UserStore &UserStore::sharedInstance()
{
    static UserStore *store = new UserStore(API::create());
    return *store;
}

PreferenceStore &PreferenceStore::sharedInstance()
{
    static PreferenceStore *store = new PreferenceStore;
    return *store;
}

ListStore &ListStore::instance()
{
    static auto *store = new ListStore(API::create());
    return *store;
}

TeamStore &TeamStore::sharedInstance()
{
    static TeamStore *store = new TeamStore(Dependencies::standard());
    return *store;
}

IntegrationStore &IntegrationStore::instance()
{
    static auto *store = new IntegrationStore(API::create());
    return *store;
}

MailDispatcher &MailDispatcher::sharedInstance()
{
    static auto *dispatcher = new MailDispatcher;
    return *dispatcher;
}

namespace {

std::atomic<bool> threadStoreMade { false };

} // namespace

std::shared_ptr<ThreadStore> ThreadStore::sharedPointer()
{
    static auto *store = [] {
        auto *made = new std::shared_ptr<ThreadStore>(create(Dependencies::standard()));
        threadStoreMade.store(true);
        // From now on the history engine's pages are applied to this store.
        HistoryPageHandOff::install(std::make_shared<HistoryPageApplier>(HistoryPageApplier::Dependencies {
            .threads = made->get(),
            .commits = &CommitStore::instance(),
            .cache = &Cache::sharedInstance(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .contacts = &ContactDispatcher::instance(),
            .groups = &ContactGroupStore::instance(),
            .notes = &ContactNoteStore::instance(),
        }));
        return made;
    }();
    return *store;
}

ThreadStore &ThreadStore::instance()
{
    return *sharedPointer();
}

std::shared_ptr<ThreadStore> ThreadStore::existing()
{
    return threadStoreMade.load() ? sharedPointer() : nullptr;
}

ThreadStore::Dependencies ThreadStore::Dependencies::standard()
{
    return Dependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .realtime = &RealTime::sharedInstance(),
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .drafts = &DraftStore::sharedInstance(),
        .resolve
        = [](ThreadStore &store,
              const std::vector<Thread> &threads) { HistorySync::resolve(threads, store, CommitStore::instance()); },
    };
}

MailProvider::Dependencies MailProvider::Dependencies::standard()
{
    return Dependencies {
        .cache = &Cache::sharedInstance(),
        .threadStore = [] { return ThreadStore::sharedPointer(); },
        .pendingCommits = [](const QStringList &ids) { return CommitStore::instance().fetchUnresolvedCommits(ids); },
        .realtime = &RealTime::sharedInstance(),
        .networkStore = &NetworkStore::sharedInstance(),
        .sessionGeneration = [] { return UserStore::sharedInstance().sessionGeneration(); },
        .clearToken = [](const Account &account) { UserStore::sharedInstance().clearToken(account); },
        .reauthenticateAccount = [](const QString &id) { UserStore::sharedInstance().reauthenticateAccount(id); },
        .fetchToken = [](const QString &id) { return UserStore::sharedInstance().fetchToken(id); },
        .beforeSave = {},
    };
}

namespace {
// Whether the draft engine was made: clearing marks it only when it exists,
// since making it starts its passes.
std::atomic<bool> draftSyncMade = false;
// The user's history stream, relayed from the moment it is made, so that an
// engine can follow its deletions without making it (making it starts its
// passes).
std::atomic<bool> userHistoryMade = false;
PublishSubject<HistorySyncAction> &userHistoryRelay()
{
    static auto *const relay = new PublishSubject<HistorySyncAction>();
    return *relay;
}
} // namespace

const std::shared_ptr<DraftSync> &DraftSync::sharedInstance()
{
    static auto *const engine = [] {
        // The thread store makes the draft store, and so this engine, with
        // itself. The engine's passes wait for the user's history stream,
        // which the host's sync start makes before the drafts start, so
        // that the thread store alone never sets drafts moving.
        APISyncDependencies dependencies = APISyncDependencies::standard();
        dependencies.userHistory
            = [] { return std::optional<Observable<HistorySyncAction>>(userHistoryRelay().asObservable()); };
        dependencies.hasSignedInUser = [] { return userHistoryMade && Session::instance().hasSignedInUser(); };
        auto *made = new std::shared_ptr<DraftSync>(create<DraftSync>(std::move(dependencies)));
        draftSyncMade = true;
        return made;
    }();
    return *engine;
}

DraftStore::Dependencies DraftStore::Dependencies::standard()
{
    // The template store, the upload queue and the thread store are made
    // at their first use, never with the draft store (each reaches it).
    return Dependencies {
        .api = API::create(),
        .sync = DraftSync::sharedInstance(),
        .cache = &Cache::sharedInstance(),
        .networkStore = &NetworkStore::sharedInstance(),
        .storedTemplate = [](const QString &id) { return MessageTemplateStore::sharedInstance().fetch(id); },
        .resolveDeletedTemplateAttachments =
            [](MessageTemplate &messageTemplate, const HtmlDocument &document) {
                return MessageTemplateStore::sharedInstance().resolveDeletedAttachments(messageTemplate, document);
            },
        .attachments = [] { return &AttachmentCommitStore::sharedInstance(); },
        .storedThread = [](const QString &id) { return ThreadStore::instance().fetchThread(id); },
    };
}

namespace {
std::atomic<bool> draftStoreMade = false;
} // namespace

DraftStore &DraftStore::sharedInstance()
{
    static auto *const store = [] {
        auto *made = new std::shared_ptr<DraftStore>(make(Dependencies::standard()));
        draftStoreMade = true;
        // The engine's first pass began when it was made and may have
        // published pages before the store listened: a fresh full pass
        // brings them again.
        DraftSync::sharedInstance()->sync(true);
        return made;
    }();
    return **store;
}

MessageStore &MessageStore::instance()
{
    static auto *const store = new std::shared_ptr<MessageStore>(MessageStore::create(
        MessageStore::Dependencies { .api = API::create(), .cache = &Cache::sharedInstance(), .currentTeam = {} }));
    return **store;
}

APIQueryStore &APIQueryStore::instance()
{
    static APIQueryStore *const store = new APIQueryStore();
    return *store;
}

namespace {

CommitDispatch *installedCommitDispatch()
{
    CommitDispatch *dispatch = CommitDispatch::shared();
    if (!dispatch)
        qFatal("The commit store needs the mail dispatcher, which is installed when the library loads");
    return dispatch;
}

} // namespace

namespace {

// Applies thread commits through the process-wide thread store, which it
// makes only when the first commit comes (making it starts nothing).
class ThreadCommits : public StoreCommittable {
public:
    Observable<bool> execute(const Commit &commit) override { return ThreadStore::instance().execute(commit); }
};

} // namespace

namespace {
// Whether the commit queue and its worker were made: the end of a session
// reaches them only when they exist.
std::atomic<bool> commitStoreMade = false;
std::atomic<bool> commitSyncMade = false;
} // namespace

CommitStore &CommitStore::instance()
{
    return *sharedPointer();
}

std::shared_ptr<CommitStore> CommitStore::sharedPointer()
{
    // The worker is looked up when it is first woken, so making it (over
    // this store) cannot come back here.
    static auto *store = new std::shared_ptr<CommitStore>(create(Dependencies {
        .dispatcher = installedCommitDispatch(),
        .cache = &Cache::sharedInstance(),
        // Thread commits reach the thread store, made at the first one.
        .stores = { { rawValue(ResourceType::Thread), std::make_shared<ThreadCommits>() } },
        .validAccountsPredicate = User::validAccountsPredicate,
        .worker = [] { return CommitSync::sharedPointer(); },
        .writesFailing =
            [](bool failing) {
                if (const auto configuration = CoreManager::sharedConfiguration())
                    configuration->storeWritesFailing(failing);
            },
    }));
    commitStoreMade = true;
    return *store;
}

std::shared_ptr<CommitSync> CommitSync::sharedPointer()
{
    static auto *worker = new std::shared_ptr<CommitSync>(create(Dependencies {
        .store = CommitStore::sharedPointer(),
        .api = API::create(),
        .hasSignedInUser = [] { return Session::instance().hasSignedInUser(); },
    }));
    commitSyncMade = true;
    return *worker;
}

CommitSync &CommitSync::instance()
{
    return *sharedPointer();
}

namespace {
// The team's history stream, relayed from the moment it is made, so that the
// team's template engine can follow its deletions without making it (making
// it starts its passes; the host's sync makes it).
std::atomic<bool> teamHistoryMade = false;
PublishSubject<HistorySyncAction> &teamHistoryRelay()
{
    static auto *const relay = new PublishSubject<HistorySyncAction>();
    return *relay;
}
} // namespace

TeamStore::Dependencies TeamStore::Dependencies::standard()
{
    return Dependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = RealTime::sharedInstance(),
        .teamHistory = teamHistoryRelay().asObservable(),
        .refreshUser =
            [] {
                return UserStore::sharedInstance().refresh().subscribe(
                    [](const std::shared_ptr<User> &) {}, [](const Error &) {});
            },
        .userTeam = []() -> std::optional<QString> {
            const std::shared_ptr<User> user = Session::instance().currentUser();
            return user ? user->team() : std::nullopt;
        },
    };
}

TeamHistorySync::Dependencies TeamHistorySync::Dependencies::standard()
{
    return Dependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = RealTime::sharedInstance(),
        .network = NetworkStore::sharedInstance(),
        .realtimeConnected = [] { return RealTime::sharedInstance().isConnected(); },
        .hasSignedInUser = [] { return Session::instance().hasSignedInUser(); },
        .userTeam = []() -> std::optional<QString> {
            const std::shared_ptr<User> user = Session::instance().currentUser();
            return user ? user->team() : std::nullopt;
        },
        .loadedUserTeams = orvanta::loadedUserTeams(Session::instance()),
        .logger = &Logger::instance(),
        .page = TeamHistoryPage::Dependencies {
            .cache = &Cache::sharedInstance(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .contacts = &ContactDispatcher::instance(),
            .groups = &ContactGroupStore::instance(),
            .notes = &ContactNoteStore::instance(),
            .integrations = &IntegrationStore::instance(),
            .existingThreads = [] { return ThreadStore::existing(); },
            .requestSync =
                [] {
                    if (const std::shared_ptr<CoreConfiguration> configuration = CoreManager::sharedConfiguration())
                        configuration->sync(false);
                },
        },
    };
}

TeamHistorySync &TeamHistorySync::sharedInstance()
{
    // Everything it starts lives as long as it does.
    static auto *const engine = [] {
        auto *made = new std::shared_ptr<TeamHistorySync>(create(Dependencies::standard()));
        (*made)
            ->subscribeNext([](const HistorySyncAction &action) { teamHistoryRelay().onNext(action); })
            .addTo((*made)->forever());
        teamHistoryMade = true;
        return made;
    }();
    return **engine;
}

HistorySync &HistorySync::sharedInstance()
{
    // Everything it starts lives as long as it does.
    static auto *const engine = [] {
        auto *made = new std::shared_ptr<HistorySync>(create());
        (*made)
            ->subscribeNext([](const HistorySyncAction &action) { userHistoryRelay().onNext(action); })
            .addTo((*made)->forever());
        userHistoryMade = true;
        return made;
    }();
    return **engine;
}

ContactStore &ContactStore::instance()
{
    static auto *const store
        = new std::shared_ptr<ContactStore>(create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **store;
}

namespace {
// Whether the activity engine was made: clearing marks it only then, since
// making it starts its passes.
std::atomic<bool> activitySyncMade = false;
} // namespace

const std::shared_ptr<ActivitySync> &ActivitySync::sharedInstance()
{
    static auto *const engine = [] {
        auto *made = new std::shared_ptr<ActivitySync>(create<ActivitySync>(APISyncDependencies::standard()));
        activitySyncMade = true;
        return made;
    }();
    return *engine;
}

ActivityStore &ActivityStore::sharedInstance()
{
    static auto *const store = new std::shared_ptr<ActivityStore>(
        create<ActivityStore>(ActivitySync::sharedInstance(), ModelStoreDependencies::standard()));
    return **store;
}

TrackStore &TrackStore::sharedInstance()
{
    static auto *const store = new std::shared_ptr<TrackStore>(std::make_shared<TrackStore>(Dependencies::standard()));
    return **store;
}

ContactDispatcher &ContactDispatcher::instance()
{
    static auto *const dispatcher = new ContactDispatcher;
    return *dispatcher;
}

ContactGroupStore &ContactGroupStore::instance()
{
    static auto *const store = new std::shared_ptr<ContactGroupStore>(
        create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **store;
}

ContactNoteStore &ContactNoteStore::instance()
{
    static auto *const store = new std::shared_ptr<ContactNoteStore>(
        create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **store;
}

ContactNoteSync &ContactNoteSync::instance()
{
    static auto *const engine
        = new std::shared_ptr<ContactNoteSync>(create<ContactNoteSync>(InitialAPISyncDependencies::standard()));
    return **engine;
}

TeamContactNoteSync &TeamContactNoteSync::instance()
{
    static auto *const engine
        = new std::shared_ptr<TeamContactNoteSync>(create<TeamContactNoteSync>(InitialAPISyncDependencies::standard()));
    return **engine;
}

namespace {
// Whether the contact and group engines were made: clearing reaches only
// engines that exist, since making a team engine starts following the user.
std::atomic<bool> contactSyncMade = false;
std::atomic<bool> teamContactSyncMade = false;
std::atomic<bool> contactGroupSyncMade = false;
std::atomic<bool> teamContactGroupSyncMade = false;

template<class Model, class Engine> Engine &madeEngine(std::atomic<bool> &made)
{
    static auto *const engine = new std::shared_ptr<Engine>(
        InitialAPISync<Model>::template create<Engine>(InitialAPISyncDependencies::standard()));
    made = true;
    return **engine;
}
} // namespace

ContactSync &ContactSync::instance()
{
    return madeEngine<Contact, ContactSync>(contactSyncMade);
}

bool ContactSync::made()
{
    return contactSyncMade;
}

TeamContactSync &TeamContactSync::instance()
{
    return madeEngine<Contact, TeamContactSync>(teamContactSyncMade);
}

bool TeamContactSync::made()
{
    return teamContactSyncMade;
}

ContactGroupSync &ContactGroupSync::instance()
{
    return madeEngine<ContactGroup, ContactGroupSync>(contactGroupSyncMade);
}

bool ContactGroupSync::made()
{
    return contactGroupSyncMade;
}

TeamContactGroupSync &TeamContactGroupSync::instance()
{
    return madeEngine<ContactGroup, TeamContactGroupSync>(teamContactGroupSyncMade);
}

bool TeamContactGroupSync::made()
{
    return teamContactGroupSyncMade;
}

namespace {
// Whether the template engines were made: clearing marks only engines that
// exist, since making one starts its passes.
std::atomic<bool> messageTemplateSyncMade = false;
std::atomic<bool> teamTemplateSyncMade = false;
} // namespace

const std::shared_ptr<MessageTemplateSync> &MessageTemplateSync::sharedInstance()
{
    static auto *const engine = [] {
        auto *made
            = new std::shared_ptr<MessageTemplateSync>(create<MessageTemplateSync>(APISyncDependencies::standard()));
        messageTemplateSyncMade = true;
        return made;
    }();
    return *engine;
}

const std::shared_ptr<TeamTemplateSync> &TeamTemplateSync::sharedInstance()
{
    static auto *const engine = [] {
        auto *made = new std::shared_ptr<TeamTemplateSync>(create<TeamTemplateSync>(APISyncDependencies::standard()));
        teamTemplateSyncMade = true;
        return made;
    }();
    return *engine;
}

AttachmentCommitStore::Dependencies AttachmentCommitStore::Dependencies::standard()
{
    return Dependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .drafts = &DraftStore::sharedInstance(),
        .messages = &MessageStore::instance(),
    };
}

AttachmentCommitStore &AttachmentCommitStore::sharedInstance()
{
    static auto *const store
        = new std::shared_ptr<AttachmentCommitStore>(std::make_shared<AttachmentCommitStore>(Dependencies::standard()));
    return **store;
}

MessageTemplateStore &MessageTemplateStore::sharedInstance()
{
    static auto *const store = [] {
        auto *made = new std::shared_ptr<MessageTemplateStore>(
            make(MessageTemplateSync::sharedInstance(), MessageTemplateStoreDependencies::standard()));
        // Both engines' first passes began when they were made and may have
        // published pages before the store listened: fresh full passes bring
        // them again (the team's engine is made with the store's
        // dependencies, so its pass is as early).
        MessageTemplateSync::sharedInstance()->sync(true);
        TeamTemplateSync::sharedInstance()->sync(true);
        return made;
    }();
    return **store;
}

// ---- The collaborators engines and stores are built with.

MessageTemplateStoreDependencies MessageTemplateStoreDependencies::standard()
{
    return MessageTemplateStoreDependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .teamSync = TeamTemplateSync::sharedInstance(),
        .attachments = AttachmentCommitStore::sharedInstance().shared_from_this(),
        .track = [](AnalyticsEvent event) { Analytics::sharedInstance().track(event); },
    };
}

APISyncDependencies APISyncDependencies::standard()
{
    return APISyncDependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = RealTime::sharedInstance(),
        // Made only when an engine follows deletions.
        .userHistory = [] { return std::optional<Observable<HistorySyncAction>>(HistorySync::sharedInstance()); },
        .teamHistory = [] { return std::optional<Observable<HistorySyncAction>>(teamHistoryRelay().asObservable()); },
        .hasSignedInUser = [] { return Session::instance().hasSignedInUser(); },
        .userTeam = []() -> std::optional<QString> {
            const std::shared_ptr<User> user = Session::instance().currentUser();
            return user ? user->team() : std::nullopt;
        },
        .loadedUserTeams = orvanta::loadedUserTeams(Session::instance()),
    };
}

namespace {

std::optional<QString> currentTeamId()
{
    const std::optional<Team> team = TeamStore::sharedInstance().currentTeam();
    return team ? std::optional(team->id) : std::nullopt;
}

} // namespace

InitialAPISyncDependencies InitialAPISyncDependencies::standard()
{
    return InitialAPISyncDependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .hasSignedInUser = [] { return Session::instance().hasSignedInUser(); },
        .currentTeam = currentTeamId,
        .loadedUserTeams = orvanta::loadedUserTeams(Session::instance()),
    };
}

ContactsDataSource::Dependencies ContactsDataSource::Dependencies::standard()
{
    return Dependencies { .contacts = &ContactStore::instance() };
}

ContactBookStore::Dependencies ContactBookStore::Dependencies::standard()
{
    return Dependencies { .api = API::create(), .contacts = &ContactStore::instance() };
}

ContactBookStore &ContactBookStore::instance()
{
    static auto *const store = new std::shared_ptr<ContactBookStore>(create(Dependencies::standard()));
    return **store;
}

CalendarStoreDependencies CalendarStoreDependencies::standard()
{
    // An attendee is the user when its address is one of the signed-in
    // user's mailboxes, as they are at the time of asking.
    auto mailboxAddresses = [] {
        QStringList addresses;
        if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
            for (const std::shared_ptr<Account> &mailbox : user->accounts())
                addresses.append(mailbox->email());
        }
        return addresses;
    };
    return CalendarStoreDependencies {
        .api = API::create(),
        .backend = std::make_shared<ICalendarFolderBackend>(ICalendarFolderBackend::standardFolder(), mailboxAddresses),
        .places = std::make_shared<GeocoderPlaceSearch>(Scheduler::serial(Queue::Sync)),
        .keyValues = &KeyValueStore::sharedInstance(),
        .fetchToken = [](const QString &id) { return UserStore::sharedInstance().fetchToken(id); },
    };
}

CalendarStore &CalendarStore::instance()
{
    static auto *const store = new CalendarStore(CalendarStoreDependencies::standard());
    return *store;
}

ActivityDataSource::Dependencies ActivityDataSource::Dependencies::standard()
{
    return Dependencies { .activities = &ActivityStore::sharedInstance() };
}

ResourceDataSource::Dependencies ResourceDataSource::Dependencies::standard()
{
    return Dependencies {
        .threads = &ThreadStore::instance(),
        .notes = &ContactNoteStore::instance(),
        .activities = &ActivityStore::sharedInstance(),
    };
}

ModelStoreDependencies ModelStoreDependencies::standard()
{
    return ModelStoreDependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .currentTeam = currentTeamId,
    };
}

// ---- Registrations made at load.

namespace {

// The posters take what is logged from load on; records made before (by
// other libraries' start-up) waited in the hand-off.
const bool posterInstalled = RemoteRecordHandOff::instance().install(RecordPoster::sink());

// The commit queue (below Mail) reaches the process-wide dispatcher through this.
const bool commitDispatchInstalled = [] {
    CommitDispatch::install(&MailDispatcher::sharedInstance());
    return true;
}();

// The message stores (below the providers) make each account's provider
// through the makers its kind installed.
const bool providerFactoryInstalled = [] {
    MessageStore::installStandardProviderFactory(
        [](const std::shared_ptr<Account> &account) -> std::shared_ptr<MailSource> {
            return MailProviderFactory::instance().make(*account);
        });
    return true;
}();

// Password-based mailboxes (every kind but Gmail and Office 365) are read
// through the application's IMAP sessions.
const bool imapProviderInstalled = [] {
    IMAPAccountProvider::installMaker();
    return true;
}();

// Gmail mailboxes are read through the Gmail web interface.
const bool gmailProviderInstalled = [] {
    GmailProvider::installMaker();
    return true;
}();

// Clearing the local store reaches the floors above it through these points.
// Key-value records go through the shared store, so its memory goes with the rows.
const ResetHookRegistration keyValuesOnClear(CacheResetHooks::KeyValuePoint {
    .removePrefix = [](const QString &prefix) { KeyValueStore::sharedInstance().removePrefix(prefix); },
    .forgetMemory = [] { KeyValueStore::sharedInstance().forgetMemory(); },
});
// A clearing of the store asks the application to refill it.
const ResetHookRegistration syncAfterClear(
    CacheResetHooks::HostPoint { .requestSync = [] { CoreManager::sharedConfiguration()->sync(false); } });
// Clearing a team's local data forgets the current team.
const ResetHookRegistration forgetTeamOnClear(
    CacheResetHooks::TeamStoreCurrentTeam, [] { TeamStore::sharedInstance().setCurrentTeam(std::nullopt); });
// Clearing resets the thread store, but never makes it: making it starts passes.
const ResetHookRegistration threadStoreOnReset(CacheResetHooks::ThreadStoreReset, [] {
    if (const std::shared_ptr<ThreadStore> store = ThreadStore::existing())
        store->reset();
});
// A wipe makes every history engine drop the page it is waiting for.
const ResetHookRegistration historyClearedOnReset(
    CacheResetHooks::HistorySyncCleared, [] { HistorySync::clearEveryEngine(); });
const ResetHookRegistration teamHistoryClearedOnReset(
    CacheResetHooks::TeamHistorySyncCleared, [] { TeamHistorySync::clearEveryEngine(); });
// Clearing a team's data makes the team's history engines forget the team.
const ResetHookRegistration teamHistoryTeamOnReset(
    CacheResetHooks::TeamHistorySyncTeam, [] { TeamHistorySync::forgetTeamOfEveryEngine(); });
// A wipe makes the draft engine drop its next page.
const ResetHookRegistration draftsClearedOnReset(CacheResetHooks::DraftSyncCleared, [] {
    if (draftSyncMade)
        DraftSync::sharedInstance()->setCleared(true);
});
// A wipe makes the activity engine drop its next page.
const ResetHookRegistration activitiesClearedOnReset(CacheResetHooks::ActivitySyncCleared, [] {
    if (activitySyncMade)
        ActivitySync::sharedInstance()->setCleared(true);
});
// A wipe makes the template engines drop their next page; the team engine
// forgets its team.
const ResetHookRegistration messageTemplatesClearedOnReset(CacheResetHooks::MessageTemplateSyncCleared, [] {
    if (messageTemplateSyncMade)
        MessageTemplateSync::sharedInstance()->setCleared(true);
});
const ResetHookRegistration teamTemplatesClearedOnReset(CacheResetHooks::TeamTemplateSyncCleared, [] {
    if (teamTemplateSyncMade)
        TeamTemplateSync::sharedInstance()->setCleared(true);
});
const ResetHookRegistration teamTemplatesTeamOnReset(CacheResetHooks::TeamTemplateSyncTeam, [] {
    if (teamTemplateSyncMade)
        TeamTemplateSync::sharedInstance()->setTeam(std::nullopt);
});
// A wipe makes every contact-note engine drop its run, so the previous user's
// notes and checkpoint never reach the fresh store.
const ResetHookRegistration contactNotesClearedOnReset(
    CacheResetHooks::ContactNoteSyncCleared, [] { InitialContactNoteSync::clearEveryEngine(); });
// A wipe makes the contact and group engines drop their next page; the
// team engines forget their team when the team's data is cleared.
const ResetHookRegistration contactsClearedOnReset(CacheResetHooks::ContactSyncCleared, [] {
    if (ContactSync::made())
        ContactSync::instance().setCleared(true);
});
const ResetHookRegistration teamContactsClearedOnReset(CacheResetHooks::TeamContactSyncCleared, [] {
    if (TeamContactSync::made())
        TeamContactSync::instance().setCleared(true);
});
const ResetHookRegistration contactGroupsClearedOnReset(CacheResetHooks::ContactGroupSyncCleared, [] {
    if (ContactGroupSync::made())
        ContactGroupSync::instance().setCleared(true);
});
const ResetHookRegistration teamContactGroupsClearedOnReset(CacheResetHooks::TeamContactGroupSyncCleared, [] {
    if (TeamContactGroupSync::made())
        TeamContactGroupSync::instance().setCleared(true);
});
const ResetHookRegistration teamContactsTeamOnReset(CacheResetHooks::TeamContactSyncTeam, [] {
    if (TeamContactSync::made())
        TeamContactSync::instance().setTeam(std::nullopt);
});
const ResetHookRegistration teamContactGroupsTeamOnReset(CacheResetHooks::TeamContactGroupSyncTeam, [] {
    if (TeamContactGroupSync::made())
        TeamContactGroupSync::instance().setTeam(std::nullopt);
});

// The service client (below the user session) reaches the session through
// these. A 401 answered to any request of the session signs out, once: while
// a sign-out runs, the 401 its own requests may draw starts nothing more.
const bool signOutInstalled = [] {
    SessionHooks::installLogout([]() -> Observable<Empty> {
        UserStore &store = UserStore::sharedInstance();
        if (store.isSigningOut())
            return SingleEmitObservable(Empty {});
        return store.logout();
    });
    return true;
}();
// Clearing a session first stops what works for it: the commit queue's pass,
// its retry and the changes it holds in memory, the draft store's pushes, the
// history chain, the realtime socket and the engines' passes, so that nothing
// of the ending session is written into the cleared store or sent under the
// next one. Only what exists is reached: making an engine starts it.
const bool sessionWorkStopInstalled = [] {
    SessionHooks::installStopSessionWork([] {
        if (commitSyncMade)
            CommitSync::instance().endSession();
        else if (commitStoreMade)
            Queue(Queue::Commit).queue().sync([] { CommitStore::instance().forgetUnsaved(); });
        if (draftStoreMade)
            DraftStore::sharedInstance().endSession();
        if (draftSyncMade)
            DraftSync::sharedInstance()->cancel();
        if (userHistoryMade)
            HistorySync::sharedInstance().endSession();
        if (teamHistoryMade)
            TeamHistorySync::sharedInstance().endSession();
        if (realTimeMade)
            RealTime::sharedInstance().endSession();
        if (messageTemplateSyncMade)
            MessageTemplateSync::sharedInstance()->cancel();
        if (teamTemplateSyncMade)
            TeamTemplateSync::sharedInstance()->cancel();
        if (ContactSync::made())
            ContactSync::instance().cancel();
        if (TeamContactSync::made())
            TeamContactSync::instance().cancel();
        if (ContactGroupSync::made())
            ContactGroupSync::instance().cancel();
        if (TeamContactGroupSync::made())
            TeamContactGroupSync::instance().cancel();
    });
    return true;
}();
// Every mailbox a 403 names: only the service's OAuth mailboxes are asked
// about again; an id that names none of the user's mailboxes (an alias,
// another user's) goes on to reauthenticateAccount too.
const bool reauthenticationInstalled = [] {
    SessionHooks::installReauthenticateAccount([](const QString &id) {
        UserStore &store = UserStore::sharedInstance();
        if (const std::shared_ptr<User> user = store.currentUser()) {
            const QList<std::shared_ptr<Account>> mailboxes = user->accounts();
            const auto found = std::find_if(mailboxes.begin(), mailboxes.end(),
                [&](const std::shared_ptr<Account> &mailbox) { return mailbox->id() == id; });
            if (found != mailboxes.end()) {
                const AccountType type = (*found)->type();
                if (type != AccountType::google && type != AccountType::office365)
                    return;
            }
        }
        store.reauthenticateAccount(id);
    });
    return true;
}();

// What a failed host lookup or connection means (below the store) follows the
// shared store's view of the system's network.
const bool machineReachabilityInstalled = [] {
    installSystemReachability([] {
        const ReachabilityMonitor *monitor = NetworkStore::sharedInstance().reachability();
        return monitor ? monitor->status() : ReachabilityStatus::unknown;
    });
    return true;
}();

// The message store makes an Office 365 mailbox's provider through the factory.
const bool office365ProviderInstalled = [] {
    Office365Provider::installMaker();
    return true;
}();

} // namespace

} // namespace orvanta
