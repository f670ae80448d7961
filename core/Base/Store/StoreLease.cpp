/*
 * Gives the connection back to the store when the lease ends; a moved-from lease holds neither
 * pointer, so its destructor releases nothing.
 */
#include "Base/Store/StoreLease.h"

#include "Base/Store/SQLiteStore.h"

namespace orvanta {

StoreLease::StoreLease(std::shared_ptr<SQLiteStore> store, SQLiteConnection *connection)
    : m_store(std::move(store))
    , m_connection(connection)
{
}

StoreLease::StoreLease(StoreLease &&other) noexcept
    : m_store(std::move(other.m_store))
    , m_connection(other.m_connection)
{
    // Moving a raw pointer only copies it.
    other.m_connection = nullptr;
}

StoreLease::~StoreLease()
{
    if (m_store && m_connection)
        m_store->release(m_connection);
}

} // namespace orvanta
