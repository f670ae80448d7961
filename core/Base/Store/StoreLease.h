#pragma once

#include <memory>

namespace orvanta {

class SQLiteConnection;
class SQLiteStore;

// The right of one thread to use its connection to the store, for as long as
// the lease lives. While any lease lives the store is not closed (cleared);
// a context holds one for its whole life.
class StoreLease {
public:
    StoreLease(std::shared_ptr<SQLiteStore> store, SQLiteConnection *connection);
    StoreLease(StoreLease &&other) noexcept;
    StoreLease &operator=(StoreLease &&) = delete;
    StoreLease(const StoreLease &) = delete;
    StoreLease &operator=(const StoreLease &) = delete;
    ~StoreLease();

    SQLiteStore &store() const { return *m_store; }
    SQLiteConnection &connection() const { return *m_connection; }

private:
    std::shared_ptr<SQLiteStore> m_store;
    SQLiteConnection *m_connection;
};

} // namespace orvanta
