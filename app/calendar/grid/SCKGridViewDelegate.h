#pragma once

#include "calendar/grid/SCKUnavailableTimeRange.h"

#include <optional>
#include <vector>

namespace orvanta {

class SCKGridView;

// The configuration of an hour grid, read whenever it reads its defaults.
class SCKGridViewDelegate {
public:
    virtual ~SCKGridViewDelegate() = default;

    // The stretches to shade; std::nullopt when the delegate gives none.
    virtual std::optional<std::vector<SCKUnavailableTimeRange>> unavailableTimeRanges(SCKGridView *)
    {
        return std::nullopt;
    }
};

} // namespace orvanta
