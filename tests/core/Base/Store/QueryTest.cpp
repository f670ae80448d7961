// How a Query becomes a fetch request.
#include "Base/Store/Query.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// A missing limit arrives as fetchLimit 0, the same number an explicit limit of 0 gives in
// SortAndLimitPassThrough.
TEST(Query, ABareQueryFetchesEverythingInStoreOrder)
{
    const FetchRequest request = Query { .entity = "Thread" }.fetchRequest();
    EXPECT_EQ(request.entityName, "Thread");
    EXPECT_FALSE(request.predicate.has_value());
    EXPECT_TRUE(request.sortDescriptors.empty());
    EXPECT_EQ(request.fetchLimit, 0);
}

TEST(Query, ParametersBecomeAnAndOfEqualities)
{
    // The quote and the SQL-like tail must reach the comparison node character for character, as
    // part of one value; they may not end a literal or add a condition on the way.
    const FetchRequest request = Query {
        .entity = "Message", .parameters = QueryParameters { { "id", "m1" }, { "accountId", "a\" OR 1" } }
    }.fetchRequest();
    ASSERT_TRUE(request.predicate.has_value());
    const PredicateNode *root = request.predicate->root();
    ASSERT_EQ(root->kind, PredicateNode::Kind::And);
    ASSERT_EQ(root->children.size(), 2u);
    // Gathering the children in a map leaves their order open. The size check above is still
    // needed, since the map would merge two conditions on the same key.
    QMap<QString, QVariant> conditions;
    for (const auto &child : root->children) {
        EXPECT_EQ(child->kind, PredicateNode::Kind::Comparison);
        EXPECT_EQ(child->op, PredicateNode::Operator::Equal);
        conditions.insert(child->key, child->value);
    }
    EXPECT_EQ(conditions, (QMap<QString, QVariant> { { "id", "m1" }, { "accountId", "a\" OR 1" } }));

    // One parameter keeps the And root with a single child, so code that walks the tree meets the
    // same shape for one condition as for two.
    const FetchRequest one
        = Query { .entity = "Thread", .parameters = QueryParameters { { "id", "t" } } }.fetchRequest();
    ASSERT_TRUE(one.predicate.has_value());
    EXPECT_EQ(one.predicate->root()->kind, PredicateNode::Kind::And);
    EXPECT_EQ(one.predicate->root()->children.size(), 1u);

    // An engaged but empty parameter set yields no predicate at all, not an And without children.
    const Query empty { .entity = "Thread", .parameters = QueryParameters {} };
    EXPECT_FALSE(empty.fetchRequest().predicate.has_value());
}

TEST(Query, APredicateTakesPrecedenceOverParameters)
{
    const Predicate predicate = Predicate::format("box == %@", { "inbox" });
    const FetchRequest request
        = Query { .entity = "Thread", .parameters = QueryParameters { { "id", "t" } }, .predicate = predicate }
              .fetchRequest();
    ASSERT_TRUE(request.predicate.has_value());
    // The roots are compared as pointers, so this also shows that the id parameter was dropped:
    // combining the two would have needed a new root above the box condition.
    EXPECT_EQ(request.predicate->root(), predicate.root()); // shared, not copied
}

TEST(Query, SortAndLimitPassThrough)
{
    struct Case {
        std::optional<QuerySort> sort;
        std::optional<qint64> limit;
        std::vector<std::pair<QString, bool>> descriptors;
        qint64 fetchLimit;
    };
    const std::vector<Case> cases = {
        { QuerySort::ascending("created"), std::nullopt, { { "created", true } }, 0 },
        { QuerySort::descending("sortDate"), 20, { { "sortDate", false } }, 20 },
        { std::nullopt, 0, {}, 0 },
        { std::nullopt, 1, {}, 1 },
    };
    for (const Case &c : cases) {
        const FetchRequest request = Query { .entity = "Thread", .sort = c.sort, .limit = c.limit }.fetchRequest();
        // Flattening the descriptors into pairs lets one comparison check key, direction, order
        // and number together; an absent sort must give an empty list.
        std::vector<std::pair<QString, bool>> descriptors;
        for (const SortDescriptor &sort : request.sortDescriptors)
            descriptors.emplace_back(sort.key, sort.ascending);
        EXPECT_EQ(descriptors, c.descriptors);
        EXPECT_EQ(request.fetchLimit, c.fetchLimit);
    }
}

TEST(Query, CopiesShareThePredicateAndKeepTheirOwnFields)
{
    Query original { .entity = "Thread",
        .parameters = QueryParameters { { "id", "1" } },
        .predicate = Predicate::format("read == NO"),
        .sort = QuerySort::descending("sortDate"),
        .limit = 5 };
    // The parameters and the limit live inside each Query, so editing the copy must leave "1" and
    // 5 in the original, while both keep pointing at one predicate tree.
    Query copy = original;
    copy.parameters->insert("id", "2");
    copy.limit = 6;
    EXPECT_EQ(original.parameters->value("id"), "1");
    EXPECT_EQ(original.limit, 5);
    EXPECT_EQ(copy.predicate->root(), original.predicate->root());
}

} // namespace
