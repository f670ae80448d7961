#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace orvanta {

// The hash of a key as the keyed rows take it.
struct KeyTableHash {
    std::size_t operator()(const QString &key) const { return qHash(key); }
};

// A hash table from text keys to values that keep their address while their
// key is in it. Open addressing with linear probing over a power-of-two array
// of (hash, node) slots: a look-up usually reads one line of slots and then
// its node, compares texts only on a full hash match, and adds or removes no
// allocation per key (nodes come from blocks and go back to a free list). A
// removal shifts the slots behind it back, so no tombstones build up.
//
// Not thread-safe.
template<class Value, class Hash = KeyTableHash> class KeyTable {
public:
    struct Node {
        QString key;
        std::size_t hash = 0;
        Value value {};
    };

    KeyTable() = default;
    KeyTable(const KeyTable &) = delete;
    KeyTable &operator=(const KeyTable &) = delete;

    std::size_t size() const { return m_size; }

    // The node of key, or null.
    Node *find(const QString &key) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t hash = Hash()(key);
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const Slot &slot = m_slots[at];
            if (!slot.node)
                return nullptr;
            if (slot.hash == hash && slot.node->key == key)
                return slot.node;
        }
    }

    // The node of key, added with a value-initialised value when key was not
    // in the table.
    Node *insert(const QString &key)
    {
        if ((m_size + 1) * 5 > m_slots.size() * 4)
            grow();
        const std::size_t hash = Hash()(key);
        std::size_t at = hash & mask();
        for (; m_slots[at].node; at = (at + 1) & mask()) {
            if (m_slots[at].hash == hash && m_slots[at].node->key == key)
                return m_slots[at].node;
        }
        Node *node = takeNode();
        node->key = key;
        node->hash = hash;
        m_slots[at] = { hash, node };
        ++m_size;
        return node;
    }

    // Takes a node of this table out; it is not to be used afterwards.
    void erase(Node *node)
    {
        std::size_t hole = node->hash & mask();
        while (m_slots[hole].node != node)
            hole = (hole + 1) & mask();
        // Each slot further along the run moves into the hole when the hole
        // lies between its home and where it is, so every key stays reachable
        // from its home without gaps.
        for (std::size_t at = (hole + 1) & mask(); m_slots[at].node; at = (at + 1) & mask()) {
            const std::size_t home = m_slots[at].hash & mask();
            if (((at - home) & mask()) >= ((at - hole) & mask())) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = {};
        node->key = QString();
        node->value = Value {};
        m_free.push_back(node);
        --m_size;
    }

    void clear()
    {
        m_slots.clear();
        m_blocks.clear();
        m_free.clear();
        m_size = 0;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        Node *node = nullptr; // none: empty
    };

    static constexpr std::size_t blockSize = 512;

    std::size_t mask() const { return m_slots.size() - 1; }

    // Doubles the slots (at least 16) and places every node again by its
    // kept hash; nodes stay where they are.
    void grow()
    {
        std::vector<Slot> slots(m_slots.empty() ? 16 : 2 * m_slots.size());
        const std::size_t newMask = slots.size() - 1;
        for (const Slot &slot : m_slots) {
            if (!slot.node)
                continue;
            std::size_t at = slot.hash & newMask;
            while (slots[at].node)
                at = (at + 1) & newMask;
            slots[at] = slot;
        }
        m_slots = std::move(slots);
    }

    Node *takeNode()
    {
        if (m_free.empty()) {
            m_blocks.push_back(std::make_unique<Node[]>(blockSize));
            Node *block = m_blocks.back().get();
            for (std::size_t i = blockSize; i > 0; --i)
                m_free.push_back(block + i - 1);
        }
        Node *node = m_free.back();
        m_free.pop_back();
        return node;
    }

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    std::vector<Node *> m_free;
    std::size_t m_size = 0;
};

} // namespace orvanta
