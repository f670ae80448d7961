#pragma once

#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/ManagedPrivateQueueContext.h"
#include "Base/Store/SQLiteStore.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <variant>

namespace orvanta::test {

// The contexts of a store file at any path, beside the process's own store:
// for a store the test hands to one component, or writes the way the library
// writes it without opening the process's store.
class FileContexts : public ManagedPrivateQueueContext {
public:
    explicit FileContexts(QString path)
        : m_path(std::move(path))
    {
    }
    QUrl storeURL() override { return QUrl::fromLocalFile(m_path); }
    ContextOrError createPrivateQueueContext() override
    {
        std::variant<StoreLease, StoreError> lease = SQLiteStore::at(m_path)->lease();
        if (auto *error = std::get_if<StoreError>(&lease))
            return *error;
        return std::make_unique<ManagedObjectContext>(std::move(std::get<StoreLease>(lease)));
    }
    bool runWithStoreClosed(const std::function<void()> &whileClosed) override
    {
        return SQLiteStore::at(m_path)->runClosed(whileClosed);
    }

private:
    QString m_path;
};

} // namespace orvanta::test
