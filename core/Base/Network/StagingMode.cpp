/*
 * Defines the staging switch as an atomic, so threads can read it while another sets it.
 */
#include "Base/Network/StagingMode.h"

namespace orvanta {

std::atomic<bool> IsStagingMode = false;

} // namespace orvanta
