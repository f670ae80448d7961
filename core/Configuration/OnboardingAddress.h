#pragma once

#include <QString>

namespace orvanta {

// The service's onboarding mailbox, where a first tracked message goes: the
// environment's ORVANTA_ONBOARDING_ADDRESS, else the setting
// "Network/onboardingAddress", else "onboarding@orvanta.invalid". Read at
// every call, from any thread.
QString onboardingAddress();

} // namespace orvanta
