// The keyed rows' hash table against a plain map, through growth and removals,
// under hashes that crowd keys together: every key in it is found at the node
// it was given, and no key taken out is found.
#include "Base/Lists/KeyTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace orvanta;

namespace {

std::size_t numberOf(const QString &key)
{
    return key.mid(1).toULongLong();
}

// Every key in one run of slots.
struct OneHash {
    std::size_t operator()(const QString &) const { return 5; }
};
// Homes in the last slots, so runs wrap past the end of the array.
struct LastSlotsHash {
    std::size_t operator()(const QString &key) const { return ~std::size_t(0) - numberOf(key) % 3; }
};
// A few homes, runs of different homes running into each other.
struct FewHashes {
    std::size_t operator()(const QString &key) const { return (numberOf(key) % 5) * 3; }
};

template<class Hash> class KeyTableAgainstMap : public testing::Test {
};
using Hashes = testing::Types<OneHash, LastSlotsHash, FewHashes, KeyTableHash>;
TYPED_TEST_SUITE(KeyTableAgainstMap, Hashes);

TYPED_TEST(KeyTableAgainstMap, FindsEveryKeyAtItsNodeThroughInsertsAndRemovals)
{
    using Table = KeyTable<int, TypeParam>;
    Table table;
    std::map<QString, std::pair<int, typename Table::Node *>> model;
    std::mt19937 random(7);
    const auto check = [&](int step) {
        ASSERT_EQ(table.size(), model.size()) << "step " << step;
        for (std::size_t n = 0; n < 300; ++n) {
            const QString key = QStringLiteral("k%1").arg(n);
            const auto expected = model.find(key);
            typename Table::Node *node = table.find(key);
            if (expected == model.end()) {
                ASSERT_EQ(node, nullptr) << qPrintable(key) << " at step " << step;
                continue;
            }
            ASSERT_EQ(node, expected->second.second) << qPrintable(key) << " at step " << step;
            ASSERT_EQ(node->key, key);
            ASSERT_EQ(node->value, expected->second.first);
        }
    };
    // Fills to 300 keys (growth from 16 slots), then churns with removals
    // taking the table down and up again.
    for (int step = 0; step < 3000; ++step) {
        const QString key = QStringLiteral("k%1").arg(random() % 300);
        const bool remove = step >= 600 && random() % 2 == 0;
        const auto known = model.find(key);
        if (remove) {
            if (known == model.end())
                continue;
            table.erase(table.find(key));
            model.erase(known);
        } else {
            typename Table::Node *node = table.insert(key);
            if (known != model.end()) {
                ASSERT_EQ(node, known->second.second) << "a known key keeps its node";
                ASSERT_EQ(node->value, known->second.first) << "and its value";
                continue;
            }
            ASSERT_EQ(node->value, 0) << "a new key starts value-initialised";
            node->value = step + 1;
            model[key] = { step + 1, node };
        }
        if (step % 50 == 0 || step > 2900)
            check(step);
    }
    check(3000);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(QStringLiteral("k1")), nullptr);
    EXPECT_EQ(table.insert(QStringLiteral("k1"))->value, 0) << "usable again after clearing";
}

} // namespace
