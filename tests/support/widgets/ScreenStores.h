#pragma once

#include "state/LibraryStores.h"

#include <optional>

namespace orvanta::test {

// The stores a screen test hands to the screens it makes: the library's
// stores over the store file, settings and service double this test process
// configured on its scratch home (each test process starts with none made,
// and a store is made when a screen first asks for it), and the source the
// controller registrations make screens with while this object lives.
class ScreenStores {
public:
    ScreenStores() = default;
    ScreenStores(const ScreenStores &) = delete;
    ScreenStores &operator=(const ScreenStores &) = delete;

    // Takes the stores (once) and registers every floor's controllers with
    // them as the source; makes no store.
    const LibraryStores &make();

    bool made() const { return m_stores.has_value(); }
    // After make().
    const LibraryStores &operator*() const { return *m_stores; }
    const LibraryStores *operator->() const { return &*m_stores; }
    LibraryStoresSource source() const;

private:
    std::optional<LibraryStores> m_stores;
};

} // namespace orvanta::test
