#pragma once

#include "Base/Lists/KeyTable.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The rows of a keyed list in display order, each key unique. Rows live in
// short runs (chunks) whose sizes are kept in a binary indexed tree, so a
// key's position is found, and the rows behind a change shift, without
// rewriting an entry per later row: finding a position is a hash look-up, a
// scan of one run and a walk of the tree; inserting or removing moves at most
// one run's rows and updates logarithmically many sizes. A row that
// moves keeps its key's entry (takeOut, then putBack), so a move costs one
// look-up.
//
// Not thread-safe; the owner serialises every call. Positions passed in must
// lie inside the rows (insert: up to size()); the owner checks them.
template<class Item> class KeyedRows {
    struct Chunk;

public:
    // A key's entry: where its row lies, found once and used for the rest of
    // one change. Valid until the key is removed or the rows are cleared.
    class Entry {
        friend class KeyedRows;
        Chunk *chunk = nullptr; // none while the row is taken out for a move
        // Where the row was in its run when last placed or found: rows placed
        // or taken in front of it since have moved it by one each.
        mutable std::uint32_t slot = 0;
    };

    KeyedRows() = default;
    KeyedRows(const KeyedRows &) = delete;
    KeyedRows &operator=(const KeyedRows &) = delete;

    qint64 size() const { return m_size; }

    const Item &at(qint64 position) const
    {
        const auto [chunk, slot] = locate(position);
        return m_rowsOf[chunk][slot];
    }

    // The entry of key, or null.
    Entry *find(const QString &key)
    {
        const auto node = m_entries.find(key);
        return node ? &node->value : nullptr;
    }

    // Where the row of an entry in the rows lies.
    qint64 positionOf(const Entry *entry) const
    {
        const Chunk &chunk = *entry->chunk;
        const std::vector<Entry *> &entries = chunk.entries;
        const std::size_t count = entries.size();
        const std::size_t hint = std::min<std::size_t>(entry->slot, count - 1);
        std::size_t slot = hint;
        // Looked for outward from the hint: a few changes in its run have
        // moved it by a few slots at most.
        for (std::size_t distance = 1; entries[slot] != entry && distance < count; ++distance) {
            if (hint + distance < count && entries[hint + distance] == entry)
                slot = hint + distance;
            else if (distance <= hint)
                slot = hint - distance;
        }
        entry->slot = std::uint32_t(slot);
        return startOf(chunk.index) + qint64(slot);
    }

    // None also while the row is taken out for a move.
    std::optional<qint64> position(const QString &key) const
    {
        const auto node = m_entries.find(key);
        if (!node || !node->value.chunk)
            return std::nullopt;
        return positionOf(&node->value);
    }

    void insert(qint64 position, const QString &key, Item item)
    {
        place(position, &m_entries.insert(key)->value, std::move(item));
    }

    // Takes the row at position (the entry's) out but keeps its key for
    // putBack(); meanwhile the key has no position.
    void takeOut(Entry *entry, qint64 position)
    {
        unplace(position);
        entry->chunk = nullptr;
    }
    void putBack(qint64 position, Entry *entry, Item item) { place(position, entry, std::move(item)); }

    // Replaces the row at position with a value of the same key.
    void replace(qint64 position, Item item)
    {
        const auto [chunk, slot] = locate(position);
        m_chunks[chunk]->items[slot] = std::move(item);
    }

    // Takes the row of key out; its former position, or none when key is not
    // among the rows.
    std::optional<qint64> remove(const QString &key)
    {
        const auto node = m_entries.find(key);
        if (!node)
            return std::nullopt;
        const qint64 position = positionOf(&node->value);
        unplace(position);
        m_entries.erase(node);
        return position;
    }

    void clear()
    {
        m_entries.clear();
        m_chunks.clear();
        m_sizes.clear();
        m_rowsOf.clear();
        m_size = 0;
    }

    // The first position whose row is not less than a new one, by bisection
    // over all rows taken as ascending without checking, probing the positions
    // lo + (hi - lo) / 2 in turn. rowLess(row) says whether row sorts before
    // the new one. Rows left out of order therefore place as this exact probe
    // sequence decides. Needs at least one row.
    template<class RowLess> qint64 lowerBound(RowLess rowLess) const
    {
        qint64 lo = 0;
        qint64 hi = m_size - 1;
        while (lo < hi) {
            // Once lo to hi lie in one run or two neighbouring ones, the
            // remaining probes index those runs' rows instead of walking the
            // tree for each.
            if (hi - lo < qint64(2 * maxRun)) {
                const auto [chunk, slot] = locate(lo);
                const qint64 firstStart = lo - qint64(slot);
                const qint64 secondStart = firstStart + qint64(m_chunks[chunk]->items.size());
                const bool oneRun = hi < secondStart;
                if (oneRun
                    || (chunk + 1 < m_chunks.size() && hi < secondStart + qint64(m_chunks[chunk + 1]->items.size()))) {
                    const Item *first = m_rowsOf[chunk];
                    const Item *second = oneRun ? first : m_rowsOf[chunk + 1];
                    const auto row = [&](qint64 at) -> const Item & {
                        return at < secondStart ? first[at - firstStart] : second[at - secondStart];
                    };
                    while (lo < hi) {
                        const qint64 mid = lo + (hi - lo) / 2;
                        // Either probe that may follow loads while this one
                        // is compared.
                        __builtin_prefetch(&row(lo + (mid - lo) / 2));
                        __builtin_prefetch(&row(std::min(hi, mid + 1 + (hi - mid - 1) / 2)));
                        if (rowLess(row(mid)))
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                    return rowLess(row(lo)) ? m_size : lo;
                }
            }
            const qint64 mid = lo + (hi - lo) / 2;
            if (rowLess(at(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return rowLess(at(lo)) ? m_size : lo;
    }

private:
    struct Chunk {
        Chunk() { items.reserve(maxRun + 1); }
        std::vector<Item> items; // never grown past its first capacity, so its rows stay put
        std::vector<Entry *> entries; // beside items, slot for slot
        std::size_t index = 0; // in m_chunks
    };

    // Runs split when they pass this many rows and merge with a neighbour when
    // they fall below a quarter of it.
    static constexpr std::size_t maxRun = 128;

    // The run and slot of position: a descent of the tree of run sizes to the
    // last run that starts at or before position (no run is empty).
    std::pair<std::size_t, std::size_t> locate(qint64 position) const
    {
        const std::size_t runs = m_chunks.size();
        std::size_t index = 0;
        qint64 rest = position;
        // Without branches: the turns are random, and the tree's tail past
        // the last run is padded so every step may look.
        for (std::size_t step = std::bit_floor(runs); step; step >>= 1) {
            const std::size_t next = index + step;
            const qint64 size = m_sizes[next];
            const bool take = size <= rest;
            index = take ? next : index;
            rest = take ? rest - size : rest;
        }
        return { index, std::size_t(rest) };
    }

    // The position of run's first row.
    qint64 startOf(std::size_t run) const
    {
        qint64 start = 0;
        for (std::size_t i = run; i > 0; i &= i - 1)
            start += m_sizes[i];
        return start;
    }

    void resize(std::size_t run, qint64 delta)
    {
        for (std::size_t i = run + 1; i <= m_chunks.size(); i += i & (~i + 1))
            m_sizes[i] += delta;
    }

    // After runs were added, removed or merged: numbers them and rebuilds the
    // tree of their sizes.
    void reindex()
    {
        const std::size_t runs = m_chunks.size();
        // A descent's steps reach below twice the largest power of two in runs.
        m_sizes.assign(std::max(runs + 1, 2 * std::bit_floor(runs)), std::numeric_limits<qint64>::max());
        std::fill(m_sizes.begin(), m_sizes.begin() + std::ptrdiff_t(runs + 1), 0);
        m_rowsOf.resize(runs);
        for (std::size_t run = 0; run < runs; ++run) {
            m_chunks[run]->index = run;
            m_rowsOf[run] = m_chunks[run]->items.data();
            m_sizes[run + 1] += qint64(m_chunks[run]->items.size());
            const std::size_t parent = (run + 1) + ((run + 1) & (~(run + 1) + 1));
            if (parent <= runs)
                m_sizes[parent] += m_sizes[run + 1];
        }
    }

    void place(qint64 position, Entry *entry, Item item)
    {
        if (m_chunks.empty()) {
            m_chunks.push_back(std::make_unique<Chunk>());
            reindex();
        }
        std::size_t chunk = 0;
        std::size_t slot = 0;
        if (position == m_size) {
            chunk = m_chunks.size() - 1;
            slot = m_chunks[chunk]->items.size();
        } else {
            std::tie(chunk, slot) = locate(position);
        }
        Chunk &target = *m_chunks[chunk];
        entry->chunk = &target;
        entry->slot = std::uint32_t(slot);
        target.items.insert(target.items.begin() + slot, std::move(item));
        target.entries.insert(target.entries.begin() + slot, entry);
        resize(chunk, 1);
        ++m_size;
        if (target.items.size() > maxRun)
            split(chunk);
    }

    void unplace(qint64 position)
    {
        const auto [chunk, slot] = locate(position);
        Chunk &target = *m_chunks[chunk];
        target.items.erase(target.items.begin() + slot);
        target.entries.erase(target.entries.begin() + slot);
        resize(chunk, -1);
        --m_size;
        if (target.items.empty())
            eraseChunk(chunk);
        else if (target.items.size() < maxRun / 4)
            mergeSmall(chunk);
    }

    void split(std::size_t chunk)
    {
        Chunk &full = *m_chunks[chunk];
        const std::size_t keep = full.items.size() / 2;
        auto tail = std::make_unique<Chunk>();
        tail->items.assign(
            std::make_move_iterator(full.items.begin() + keep), std::make_move_iterator(full.items.end()));
        tail->entries.assign(full.entries.begin() + keep, full.entries.end());
        full.items.erase(full.items.begin() + keep, full.items.end());
        full.entries.erase(full.entries.begin() + keep, full.entries.end());
        for (std::size_t slot = 0; slot < tail->entries.size(); ++slot) {
            tail->entries[slot]->chunk = tail.get();
            tail->entries[slot]->slot = std::uint32_t(slot);
        }
        m_chunks.insert(m_chunks.begin() + chunk + 1, std::move(tail));
        reindex();
    }

    void eraseChunk(std::size_t chunk)
    {
        m_chunks.erase(m_chunks.begin() + chunk);
        reindex();
    }

    // Moves a small run's rows into a neighbour when both fit in half a run.
    void mergeSmall(std::size_t chunk)
    {
        if (m_chunks.size() < 2)
            return;
        const std::size_t into = chunk + 1 < m_chunks.size() ? chunk : chunk - 1;
        Chunk &front = *m_chunks[into];
        Chunk &back = *m_chunks[into + 1];
        if (front.items.size() + back.items.size() > maxRun / 2)
            return;
        for (std::size_t slot = 0; slot < back.entries.size(); ++slot) {
            back.entries[slot]->chunk = &front;
            back.entries[slot]->slot = std::uint32_t(front.entries.size() + slot);
        }
        front.items.insert(
            front.items.end(), std::make_move_iterator(back.items.begin()), std::make_move_iterator(back.items.end()));
        front.entries.insert(front.entries.end(), back.entries.begin(), back.entries.end());
        eraseChunk(into + 1);
    }

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // The sizes of the runs as a binary indexed tree (1-based): a run's start
    // and the run of a position in logarithmic time, and a change of one
    // run's size touches logarithmically many entries.
    std::vector<qint64> m_sizes;
    // Each run's rows: a probe of the bisection reads the row without first
    // loading its run.
    std::vector<const Item *> m_rowsOf;
    // An entry keeps its address (held by its run) while its key is in.
    KeyTable<Entry> m_entries;
    qint64 m_size = 0;
};

} // namespace orvanta
