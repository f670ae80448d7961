#include "imapkit/IndexSet.h"

#include <algorithm>
#include <limits>

namespace imapkit {

IndexSet IndexSet::range(std::uint64_t first, std::uint64_t last)
{
    IndexSet set;
    set.addRange(first, last);
    return set;
}

void IndexSet::addRange(std::uint64_t first, std::uint64_t last)
{
    if (last < first)
        return;
    // The first range that ends at or after first - 1 may touch the new one.
    auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
        [](const Range &range, std::uint64_t value) { return range.last < value && range.last + 1 < value; });
    Range merged { first, last };
    auto end = at;
    while (end != m_ranges.end() && (last == std::numeric_limits<std::uint64_t>::max() || end->first <= last + 1)) {
        merged.first = std::min(merged.first, end->first);
        merged.last = std::max(merged.last, end->last);
        ++end;
    }
    at = m_ranges.erase(at, end);
    m_ranges.insert(at, merged);
}

bool IndexSet::containsIndex(std::uint64_t index) const
{
    auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), index,
        [](const Range &range, std::uint64_t value) { return range.last < value; });
    return at != m_ranges.end() && at->first <= index;
}

std::uint64_t IndexSet::count() const
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 0;
    for (const Range &range : m_ranges) {
        const std::uint64_t size = range.last - range.first; // one less than the count
        if (size == most || total > most - size - 1)
            return most;
        total += size + 1;
    }
    return total;
}

} // namespace imapkit
