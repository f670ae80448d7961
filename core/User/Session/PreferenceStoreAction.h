#pragma once

#include "User/PreferenceSettings.h"

namespace orvanta {

// What PreferenceStore announces:
//
// | case        | payload | when, and on which thread                                      |
// |-------------|---------|----------------------------------------------------------------|
// | syncNeeded  | full    | the service accepted a settings change; main thread             |
// | displayMode | mode    | the thread-list density was just changed; the caller's thread   |
//
// full asks for a full rather than an incremental sync (a Gmail category
// change).
class PreferenceStoreAction {
public:
    enum class Case { syncNeeded, displayMode };

    static PreferenceStoreAction syncNeeded(bool full) { return PreferenceStoreAction(Case::syncNeeded, full, {}); }
    static PreferenceStoreAction displayMode(DisplayMode mode)
    {
        return PreferenceStoreAction(Case::displayMode, false, mode);
    }

    Case kind() const { return m_case; }
    // The payloads; false and Expanded for the other case.
    bool full() const { return m_full; }
    DisplayMode mode() const { return m_mode; }

    friend bool operator==(const PreferenceStoreAction &, const PreferenceStoreAction &) = default;

private:
    PreferenceStoreAction(Case kind, bool full, DisplayMode mode)
        : m_case(kind)
        , m_full(full)
        , m_mode(mode)
    {
    }

    Case m_case;
    bool m_full;
    DisplayMode m_mode;
};

} // namespace orvanta
