#pragma once

namespace orvanta {

// Where the saving of a draft stands, as the draft store's saveStatus reports
// it: saved locally or confirmed by the service (saved), or refused by the
// service (error). The library never reports saving; the composer shows it
// while its own save waits.
enum class DraftSaveStatus { saving, saved, error };

} // namespace orvanta
