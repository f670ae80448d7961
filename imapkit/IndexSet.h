#pragma once

#include <cstdint>
#include <vector>

namespace imapkit {

// A set of indexes (message UIDs), kept as sorted, disjoint ranges.
class IndexSet {
public:
    struct Range {
        std::uint64_t first = 0;
        std::uint64_t last = 0; // inclusive
        friend bool operator==(const Range &, const Range &) = default;
    };

    IndexSet() = default;
    explicit IndexSet(std::uint64_t index) { addIndex(index); }
    static IndexSet range(std::uint64_t first, std::uint64_t last);

    void addIndex(std::uint64_t index) { addRange(index, index); }
    // Adds first..last inclusive; nothing when last < first.
    void addRange(std::uint64_t first, std::uint64_t last);

    bool containsIndex(std::uint64_t index) const;
    bool isEmpty() const { return m_ranges.empty(); }
    // How many indexes the set holds, saturated at the largest value.
    std::uint64_t count() const;
    const std::vector<Range> &ranges() const { return m_ranges; }

    friend bool operator==(const IndexSet &, const IndexSet &) = default;

private:
    std::vector<Range> m_ranges;
};

} // namespace imapkit
