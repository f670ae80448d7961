#pragma once

namespace orvanta {

// The sections of the contact sidebar's header, in the order shown.
enum class RSBSection { contactProfile, activityFeed, salesforce };

} // namespace orvanta
