/*
 * Keeps row heights in m_heights and their partial sums in a Fenwick tree, so that changing one
 * height, finding a row's top and finding the row at an offset each take O(log n) steps. Inserting
 * or removing a row shifts the indices after it, so the tree is rebuilt in O(n).
 */
#include "kit/RowHeights.h"

namespace orvanta::kit {

void RowHeights::reset(std::vector<double> heights)
{
    m_heights = std::move(heights);
    rebuild();
}

void RowHeights::rebuild()
{
    const size_t n = m_heights.size();
    m_tree.assign(n + 1, 0.0);
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        // i & (~i + 1) is the lowest set bit of i: 6 gives 2, so entry 6 passes its sum on to
        // entry 8.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

void RowHeights::setHeight(int row, double height)
{
    const double delta = height - m_heights[size_t(row)];
    m_heights[size_t(row)] = height;
    for (size_t i = size_t(row) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void RowHeights::insert(int row, double height)
{
    m_heights.insert(m_heights.begin() + row, height);
    rebuild();
}

void RowHeights::remove(int row)
{
    m_heights.erase(m_heights.begin() + row);
    rebuild();
}

// Sums the rows before this one, so y(count()) is the total height.
double RowHeights::y(int row) const
{
    double sum = 0;
    for (size_t i = size_t(row); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

int RowHeights::rowAt(double y) const
{
    if (y < 0 || m_heights.empty())
        return -1;
    // The largest prefix whose sum is at most y, by binary lifting.
    size_t position = 0;
    size_t step = 1;
    while (step * 2 < m_tree.size())
        step *= 2;
    double remaining = y;
    // Heights 10, 20, 30 and y = 30: step 2 takes 30 and leaves 0, step 1 fails, and the answer is
    // row 2.
    for (; step > 0; step /= 2) {
        const size_t next = position + step;
        if (next < m_tree.size() && m_tree[next] <= remaining) {
            position = next;
            remaining -= m_tree[next];
        }
    }
    // position rows lie wholly at or above y; zero-height rows are skipped.
    const int row = int(position);
    return row < count() ? row : -1;
}

} // namespace orvanta::kit
