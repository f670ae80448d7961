#pragma once

// The group rows a suggestion list has laid out: each counted its members in
// the store when it was configured, which the bare reference counts too.

#include "kit/KitTableView.h"
#include "popovers/ContactsSuggestionViewController.h"

#include <cstddef>

namespace orvanta::bench {

inline int shownGroupRows(ContactsSuggestionViewController &controller)
{
    KitTableView *table = controller.tableView();
    int shown = 0;
    for (std::size_t row = 0; table && row < controller.items().size(); ++row) {
        if (controller.items()[row].group() && table->viewAt(0, int(row)))
            ++shown;
    }
    return shown;
}

} // namespace orvanta::bench
