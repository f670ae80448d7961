#pragma once

namespace orvanta {

// The two orders of contact lists: by the last-sent date, or by the sort name.
enum class ContactSort { lastSent, name };

} // namespace orvanta
