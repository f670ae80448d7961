#pragma once

#include <atomic>

namespace orvanta {

// Whether service, apps and realtime addresses use the staging hosts. False at
// load; the application sets it at launch. Every address is built from its
// value at that moment, so a change takes effect with the next one built.
extern std::atomic<bool> IsStagingMode;

} // namespace orvanta
