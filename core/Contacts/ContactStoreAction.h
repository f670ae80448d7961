#pragma once

namespace orvanta {

// The contact store's own events, carried by APIStoreAction::completed; the
// contacts subsystem adds its cases.
enum class ContactStoreAction {};

} // namespace orvanta
