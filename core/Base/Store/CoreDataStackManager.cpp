/*
 * Decides once where the local store lives, and opens it there. storePath() obtains the data
 * folder, probes it for writing and, if writing is refused, switches to a temporary file for this
 * session; store() opens the path the shared manager settled on, and contexts are built on leases
 * from that store. Folder, path and store each have their own once_flag and are reached in the
 * order store, path, folder, so concurrent first callers wait for one result, and later changes of
 * permission do not move the store.
 */
#include "Base/Store/CoreDataStackManager.h"

#include "Base/Store/SQLiteStore.h"
#include "Base/Store/StoreLoss.h"
#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

namespace {

// Ends the process without a core dump: nothing can be stored, and going on
// would lose the user's work silently.
[[noreturn]] void stop(const QString &message)
{
    qCCritical(systemLog).noquote() << message;
    // _Exit runs no atexit handlers or destructors and need not flush open streams, so the message
    // could be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Only computes the path and creates nothing, which lets storeFileSummary() and
// adoptSchemaGeneration() look for the folder without bringing it into being.
QString dataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName());
}

// What of the store's place cannot be written, and why.
struct UnwritableStore {
    QString path;
    QString reason;
};

// Just these errors move the session to a temporary store. Others, such as ENOSPC or EMFILE, give
// false and leave the usual file in use.
bool refusesWriting(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder must take new files (the journal, the record beside the store)
// and the store's files must open for writing; a file mode, an immutable
// flag or a read-only mount all show here. Other failures (a full disk) are
// the store's to report as they come.
std::optional<UnwritableStore> unwritableStore(const QString &folder, const QString &file)
{
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.orvanta-write-check-XXXXXX"));
    // Creating a real file also shows a read-only mount, which mode bits would not. mkostemp
    // replaces the X's in probe itself, so the unlink below removes the file actually made.
    const int created = ::mkostemp(probe.data(), O_CLOEXEC);
    if (created < 0) {
        const int error = errno;
        if (refusesWriting(error))
            return UnwritableStore { folder, errorText(error) };
    } else {
        ::close(created);
        ::unlink(probe.constData());
    }
    for (const char *suffix : { "", "-wal", "-shm" }) {
        const QString path = file + QLatin1String(suffix);
        // A missing file is no obstacle, as the companions need not exist between sessions.
        // Symbolic links are passed over because O_NOFOLLOW would refuse them whatever their
        // target allows.
        if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
            continue;
        // Without O_CREAT the check cannot leave an empty store file behind.
        const int opened = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (opened >= 0) {
            ::close(opened);
            continue;
        }
        const int error = errno;
        if (refusesWriting(error))
            return UnwritableStore { path, errorText(error) };
    }
    return std::nullopt;
}

std::string &sessionStoreFolder()
{
    static auto *folder = new std::string; // read at exit
    return *folder;
}

void removeSessionStore()
{
    std::error_code ignored;
    // The error_code form reports failure without a filesystem exception; one escaping an exit
    // handler would terminate the process.
    std::filesystem::remove_all(std::filesystem::path(sessionStoreFolder()), ignored);
}

// A store file of this session's own, in a new folder of the temporary
// folder that goes when the process ends; empty when none can be made.
QString sessionStorePath()
{
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/orvanta-session-XXXXXX"));
    if (!::mkdtemp(folder.data()))
        return {};
    // One slot is enough: this is reached only from the shared manager's storePath(), inside its
    // call_once. mkdtemp has by now put the real name into folder, with access for the user alone.
    sessionStoreFolder() = folder.toStdString();
    std::atexit(removeSessionStore);
    return QFile::decodeName(folder) + QLatin1Char('/') + CoreDataStackManager::mainStoreFileName();
}

} // namespace

CoreDataStackManager &CoreDataStackManager::sharedManager()
{
    static auto *manager = new CoreDataStackManager; // lives as long as the process
    return *manager;
}

QString CoreDataStackManager::applicationSupportDirectory()
{
    std::call_once(m_folderOnce, [this] {
        const QString folder = dataFolderPath();
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir()) {
            stop(QStringLiteral("Error occured: Could not access the application data folder. Found a file in its "
                                "place: %1 (%2 error %3). Move or remove that file, then start Orvanta again.")
                     .arg(folder, errorDomain())
                     .arg(dataFolderErrorCode));
        }
        if (!info.exists()) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
            // Looked at again after creation, so the process goes on only with a folder that is
            // really there; without a system error the reason reads "not a folder".
            if (error || !QFileInfo(folder).isDir()) {
                const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
                stop(QStringLiteral("Could not create application documents directory at %1 (%2). Make sure the "
                                    "folder %3 can be created and written to, then start Orvanta again.")
                         .arg(folder, reason, QFileInfo(folder).absolutePath()));
            }
        }
        m_folder = folder;
    });
    return m_folder;
}

QUrl CoreDataStackManager::storeURL()
{
    // Only the shared manager probes and may switch files. Another instance names the file in the
    // data folder, even while its contexts run on the session's store.
    if (this == &sharedManager())
        return QUrl::fromLocalFile(storePath());
    return QUrl::fromLocalFile(applicationSupportDirectory() + QLatin1Char('/') + mainStoreFileName());
}

QString CoreDataStackManager::storePath()
{
    std::call_once(m_pathOnce, [this] {
        const QString folder = applicationSupportDirectory();
        const QString file = folder + QLatin1Char('/') + mainStoreFileName();
        // Set before the probe, so both early returns below keep the usual path: when it is
        // writable, and when no temporary folder can be made either.
        m_storePath = file;
        const std::optional<UnwritableStore> unwritable = unwritableStore(folder, file);
        if (!unwritable)
            return;
        const QString session = sessionStorePath();
        if (session.isEmpty()) {
            qCCritical(systemLog).noquote()
                << QStringLiteral("Error: %1 cannot be written (%2), and no store for this session can be made in %3")
                       .arg(unwritable->path, unwritable->reason, QDir::tempPath());
            return;
        }
        m_storePath = session;
        // Asked of the file being left behind; m_storePath already names the session's file.
        const std::optional<qint64> recorded = SQLiteStore::recordedUndelivered(file);
        qCCritical(systemLog).noquote() << QStringLiteral(
            "Error: the local store cannot be kept: %1 cannot be written (%2). Changes made now "
            "are kept only for this session, in %3; the changes not yet delivered in %4 stay in "
            "it for a session that can write it")
                                               .arg(unwritable->path, unwritable->reason, session, file);
        // This still runs inside the call_once, so anything called from here must not ask this
        // manager for its store path on the same thread: it would wait for itself.
        StoreLossReports::report(StoreLoss { StoreLoss::Kind::notWritable, unwritable->path, recorded, 0 });
    });
    return m_storePath;
}

std::shared_ptr<SQLiteStore> CoreDataStackManager::store()
{
    // Goes through sharedManager() whichever instance asks, so the write probe and its loss report
    // happen once per process.
    std::call_once(m_storeOnce, [this] { m_store = SQLiteStore::at(sharedManager().storePath()); });
    return m_store;
}

void CoreDataStackManager::checkStoreAhead()
{
    store()->checkAhead();
}

std::optional<StoreError> CoreDataStackManager::recordUndelivered()
{
    return store()->recordUndelivered();
}

// Each call takes a fresh lease and moves it into the new context, which owns it from then on. If
// the lease is refused, its error is returned and no context is built.
ContextOrError CoreDataStackManager::createPrivateQueueContext()
{
    std::variant<StoreLease, StoreError> lease = store()->lease();
    if (auto *error = std::get_if<StoreError>(&lease))
        return *error;
    return std::make_unique<ManagedObjectContext>(std::move(std::get<StoreLease>(lease)));
}

bool CoreDataStackManager::runWithStoreClosed(const std::function<void()> &whileClosed)
{
    return store()->runClosed(whileClosed);
}

SQLiteStore::FileSummary CoreDataStackManager::storeFileSummary()
{
    // Asking the store for its path would stop the process over a folder
    // that cannot be had.
    if (!QFileInfo(dataFolderPath()).isDir())
        return {};
    return store()->summary();
}

std::optional<StoreError> CoreDataStackManager::adoptSchemaGeneration(int schemaGeneration)
{
    // No folder means no store file to adopt, and the nullopt returned reads the same to the
    // caller as success.
    if (!QFileInfo(dataFolderPath()).isDir())
        return std::nullopt;
    return store()->adoptSchemaGeneration(schemaGeneration);
}

quint64 CoreDataStackManager::storeGeneration()
{
    return store()->generation();
}

} // namespace orvanta
