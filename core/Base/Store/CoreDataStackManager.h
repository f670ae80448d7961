#pragma once

#include "Base/Store/ManagedPrivateQueueContext.h"
#include "Base/Store/SQLiteStore.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// Owns the location of the local store: the data folder "Orvanta" in the
// user's data folder (XDG_DATA_HOME, by default ~/.local/share) and the file
// "orvanta.sqlite" in it, in WAL mode with its "-wal" and "-shm" companions.
// Hands out a new context for every store operation.
//
// When the data folder cannot be had (a file stands in its place, or it
// cannot be created) the library cannot keep its records: the process stops
// with a message that names the path and what to do.
//
// A data folder or store file that is there but cannot be written would take
// no change: the session then runs on a store file of its own in the
// temporary folder, removed when the process ends, and says why (the path
// and "cannot be written") in the log and to StoreLossReports. The file that
// cannot be written is left as it is, with its changes not yet delivered for
// a later session.
class CoreDataStackManager : public ManagedPrivateQueueContext {
public:
    static CoreDataStackManager &sharedManager();

    // Other instances compute their own folder, but their contexts use the
    // store of sharedManager().
    CoreDataStackManager() = default;

    static QString applicationDocumentsDirectoryName() { return QStringLiteral("Orvanta"); }
    static QString mainStoreFileName() { return QStringLiteral("orvanta.sqlite"); }
    static QString errorDomain() { return QStringLiteral("CoreDataStackManager"); }
    // The code of the error for a file standing where the data folder belongs.
    static constexpr int dataFolderErrorCode = 201;

    // The data folder, created on first use.
    QString applicationSupportDirectory();

    // The shared manager's is the store in use (the session's own when the
    // data folder cannot be written).
    QUrl storeURL() override;
    ContextOrError createPrivateQueueContext() override;
    bool runWithStoreClosed(const std::function<void()> &whileClosed) override;
    std::optional<StoreError> recordUndelivered() override;

    // The store file's own account of itself (SQLiteStore::summary), taken
    // without creating the data folder: where it cannot be had, no store is.
    SQLiteStore::FileSummary storeFileSummary();
    // SQLiteStore::adoptSchemaGeneration on the store file.
    std::optional<StoreError> adoptSchemaGeneration(int schemaGeneration);

    // Grows each time the store is closed for clearing; a connection opened
    // in an older generation reopens before its next use.
    quint64 storeGeneration();
    // Starts the store's once-a-process check of its file beside the rest of
    // the program's start (SQLiteStore::checkAhead); the first use waits for it.
    void checkStoreAhead();

private:
    std::shared_ptr<SQLiteStore> store();
    // The shared manager's decision of the store file, once.
    QString storePath();

    std::once_flag m_folderOnce;
    QString m_folder;
    std::once_flag m_pathOnce;
    QString m_storePath;
    std::once_flag m_storeOnce;
    std::shared_ptr<SQLiteStore> m_store;
};

} // namespace orvanta
