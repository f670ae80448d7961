#pragma once

#include "state/PreferenceCategory.h"

namespace orvanta {

// Told of the category the user chose in the preferences menu, before the
// menu's table selects its row.
class PreferencesMenuViewControllerDelegate {
public:
    virtual ~PreferencesMenuViewControllerDelegate() = default;
    virtual void categoryWasSelected(PreferenceCategory category) = 0;
};

} // namespace orvanta
