#pragma once

#include <cstddef>
#include <vector>

namespace orvanta::kit {

// The heights of a table's rows and their running sums: the y of a row and
// the row at a y in O(log n), a height changed in O(log n); inserting or
// removing rows rebuilds it (O(n)).
class RowHeights {
public:
    void reset(std::vector<double> heights);
    int count() const { return int(m_heights.size()); }
    double height(int row) const { return m_heights[std::size_t(row)]; }
    void setHeight(int row, double height);
    void insert(int row, double height);
    void remove(int row);

    // The top of the row (the sum of the heights above it); row may be count().
    double y(int row) const;
    double total() const { return y(count()); }
    // The row that covers y; -1 above the first row or past the last.
    int rowAt(double y) const;

private:
    void rebuild();

    std::vector<double> m_heights;
    std::vector<double> m_tree; // Fenwick tree, 1-based
};

} // namespace orvanta::kit
