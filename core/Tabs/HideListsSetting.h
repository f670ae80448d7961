#pragma once

namespace orvanta {

// Whether the sidebar hides the user's lists: the Boolean under "hideLists" in
// the host's user defaults. A missing or non-Boolean value reads false. The
// library must be configured first.
bool storedHideLists();
void storeHideLists(bool hide);

} // namespace orvanta
