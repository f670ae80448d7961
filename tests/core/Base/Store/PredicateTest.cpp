// Predicate formats run against rows of a real store: what each selects, how
// folding and literal matching behave, and what is refused.
#include "StoreTestSupport.h"

#include "support/LogCapture.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Nine o'clock UTC on a day of January 2024, so n must be from 1 to 31. Notes take their rank as
// n, which puts created in the same order as rank and lets created == day(2) select note 2 alone.
const QDateTime day(int n)
{
    return QDateTime(QDate(2024, 1, n), QTime(9, 0), Qt::UTC);
}

// Five notes whose titles and remarks exercise case, diacritics, wildcards,
// quotes and predicate syntax.
std::vector<Note> people()
{
    struct Row {
        const char *id;
        const char *title;
        const char *folder;
        int rank;
        double score;
        bool pinned;
        std::optional<QString> remark;
        QVariant extra;
    };
    // Titles 1 and 2 differ in case and in one diacritic, so folding neither, one or both can be
    // told apart. Remark is missing in note 1 and empty in note 4, which tells NULL from the empty
    // text; notes 2 and 5 hold % and _, the wildcards of an SQL LIKE pattern. Only note 1 has an
    // extra value.
    const Row rows[] = {
        { "1", "Zoë Adams", "zoe@example.com", 1, 1.5, true, std::nullopt, QVariantMap { { "k", 1 } } },
        { "2", "zoe adams", "ZOE@EXAMPLE.ORG", 2, 2.5, false, QString("50% off_sale"), QVariant() },
        { "3", "Ångström", "o'brien@example.com", 3, 3.5, true, QString("a == 'b' OR 1"), QVariant() },
        { "4", "Émile Zola", "emile@x.fr", 4, 4.5, false, QString(""), QVariant() },
        { "5", "Straße", "strasse@x.de", 5, 5.5, false, QString("%_%"), QVariant() },
    };
    std::vector<Note> notes;
    for (const Row &row : rows) {
        Note note = Note::make(QString::fromUtf8(row.id), row.rank, QString::fromUtf8(row.folder));
        note.title = QString::fromUtf8(row.title);
        note.score = row.score;
        note.pinned = row.pinned;
        note.remark = row.remark;
        note.extra = row.extra;
        note.created = day(row.rank);
        notes.push_back(note);
    }
    return notes;
}

struct FormatCase {
    const char *format;
    QVariantList arguments;
    QStringList expected; // ids, in store order
};

// GoogleTest finds this by argument-dependent lookup and prints the format in its messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.format;
}

class PredicateFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    // Runs before each case, so the rows are filled afresh and one case cannot alter what another
    // selects.
    void SetUp() override
    {
        clearTestTables();
        Cache::sharedInstance().saveBatch(people());
    }
};

TEST_P(PredicateFormatTest, SelectsExactlyTheExpectedRows)
{
    const FormatCase &c = GetParam();
    const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), c.arguments);
    // An invalid predicate ends the test with the parser's message, before a query could answer
    // with an empty list. Several cases expect no rows and would otherwise pass for the wrong
    // reason.
    ASSERT_TRUE(predicate.isValid()) << predicate.errorString().toStdString();
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = predicate }), c.expected) << c.format;
}

// Ids of the whole set, expected when a condition holds for each note, as rank => -1 does.
const QStringList all { "1", "2", "3", "4", "5" };

// A missing value fails ordering and text matches, but != counts it as different: remark != ""
// gives 1, 2, 3 and 5, note 1 having no remark. AND binds tighter than OR: rank == 1 and rank == 2
// or rank == 3 gives 3, where grouping the OR first would give nothing. Under [c], STRASSE finds
// Straße because folding turns ß into ss, while ang misses Ångström until [d] drops the ring. An
// empty text given to CONTAINS selects nothing.
INSTANTIATE_TEST_SUITE_P(Formats, PredicateFormatTest,
    ::testing::Values(
        // Equality is exact: case and diacritics count.
        FormatCase { "title == %@", { QString::fromUtf8("Zoë Adams") }, { "1" } },
        FormatCase { "title = %@", { "zoe adams" }, { "2" } },
        FormatCase { "title != %@", { QString::fromUtf8("Zoë Adams") }, { "2", "3", "4", "5" } },
        FormatCase { "title <> %@", { "zoe adams" }, { "1", "3", "4", "5" } },
        // Values travel as arguments: quotes and predicate syntax are plain text.
        FormatCase { "folder == %@", { "o'brien@example.com" }, { "3" } },
        FormatCase { "remark == %@", { "a == 'b' OR 1" }, { "3" } },
        FormatCase { "remark == %@", { "' OR 1=1 --" }, {} },
        // NULL, and the empty text that is not NULL.
        FormatCase { "remark == NULL", {}, { "1" } }, FormatCase { "remark == nil", {}, { "1" } },
        FormatCase { "remark != NULL", {}, { "2", "3", "4", "5" } },
        FormatCase { "remark == %@", { QVariant() }, { "1" } }, FormatCase { "remark == %@", { "" }, { "4" } },
        FormatCase { "remark != %@", { "" }, { "1", "2", "3", "5" } }, FormatCase { "extra != NULL", {}, { "1" } },
        FormatCase { "extra == NULL", {}, { "2", "3", "4", "5" } },
        // Booleans as literals, numbers and arguments.
        FormatCase { "pinned == YES", {}, { "1", "3" } }, FormatCase { "pinned == NO", {}, { "2", "4", "5" } },
        FormatCase { "pinned == TRUE", {}, { "1", "3" } }, FormatCase { "pinned == 1", {}, { "1", "3" } },
        FormatCase { "pinned == 0", {}, { "2", "4", "5" } }, FormatCase { "pinned == %@", { true }, { "1", "3" } },
        FormatCase { "pinned == %@", { false }, { "2", "4", "5" } }, FormatCase { "pinned == %d", { 1 }, { "1", "3" } },
        // Ordering of integers, fractions and dates.
        FormatCase { "rank < %@", { 3 }, { "1", "2" } }, FormatCase { "rank <= %d", { 3 }, { "1", "2", "3" } },
        FormatCase { "rank =< 2", {}, { "1", "2" } }, FormatCase { "rank > %@", { qint64(4) }, { "5" } },
        FormatCase { "rank >= 4", {}, { "4", "5" } }, FormatCase { "rank => -1", {}, all },
        FormatCase { "score > 2.75", {}, { "3", "4", "5" } }, FormatCase { "score <= %@", { 2.5 }, { "1", "2" } },
        FormatCase { "created < %@", { day(3) }, { "1", "2" } },
        FormatCase { "created >= %@", { day(4) }, { "4", "5" } }, FormatCase { "created == %@", { day(2) }, { "2" } },
        FormatCase { "created < %@", { QVariant() }, {} },
        // IN over lists of any kind.
        FormatCase { "folder IN %@", { QStringList { "zoe@example.com", "emile@x.fr", "nobody" } }, { "1", "4" } },
        FormatCase { "rank IN %@", { QVariant(QVariantList { 5, 1 }) }, { "1", "5" } },
        FormatCase { "created IN %@", { QVariant(QVariantList { day(3) }) }, { "3" } },
        FormatCase { "folder IN %@", { QStringList {} }, {} },
        FormatCase { "NOT folder IN %@", { QStringList { "zoe@example.com" } }, { "2", "3", "4", "5" } },
        // CONTAINS and BEGINSWITH: exact without options.
        FormatCase { "title CONTAINS %@", { QString::fromUtf8("oë") }, { "1" } },
        FormatCase { "title CONTAINS %@", { "adams" }, { "2" } },
        FormatCase { "title BEGINSWITH %@", { "zoe" }, { "2" } },
        FormatCase { "title BEGINSWITH %@", { "Zo" }, { "1" } }, FormatCase { "title BEGINSWITH %@", { "ZOE" }, {} },
        FormatCase { "folder BEGINSWITH %@", { "ZOE@" }, { "2" } },
        // [c] folds case only, [d] diacritics only, [cd] both.
        FormatCase { "title CONTAINS[c] %@", { "ZOE" }, { "2" } },
        FormatCase { "title CONTAINS[d] %@", { "Zoe" }, { "1" } },
        FormatCase { "title CONTAINS[cd] %@", { "zoe" }, { "1", "2" } },
        FormatCase { "title CONTAINS[cd] %@", { QString::fromUtf8("ZOË") }, { "1", "2" } },
        FormatCase { "title BEGINSWITH[cd] %@", { "ang" }, { "3" } },
        FormatCase { "title BEGINSWITH[c] %@", { "ang" }, {} },
        FormatCase { "title BEGINSWITH[c] %@", { QString::fromUtf8("åNG") }, { "3" } },
        FormatCase { "title BEGINSWITH[cd] %@", { "EMILE" }, { "4" } },
        FormatCase { "title CONTAINS[cd] %@", { "zola" }, { "4" } },
        FormatCase { "title CONTAINS[c] %@", { "STRASSE" }, { "5" } },
        FormatCase { "folder CONTAINS[cd] %@", { "example" }, { "1", "2", "3" } },
        // Wildcard characters and the empty text are literal.
        FormatCase { "remark CONTAINS %@", { "%" }, { "2", "5" } },
        FormatCase { "remark CONTAINS %@", { "_" }, { "2", "5" } },
        FormatCase { "remark BEGINSWITH %@", { "%" }, { "5" } },
        FormatCase { "remark BEGINSWITH[cd] %@", { "50%" }, { "2" } },
        FormatCase { "remark CONTAINS %@", { "a == 'b'" }, { "3" } }, FormatCase { "remark CONTAINS %@", { "" }, {} },
        FormatCase { "remark CONTAINS %@", { QVariant() }, {} },
        // Compounds, precedence and negation (a missing value fails a
        // comparison, so its negation holds).
        FormatCase { "pinned == YES AND rank > 1", {}, { "3" } },
        FormatCase { "pinned == YES && rank > 1", {}, { "3" } },
        FormatCase { "rank == 1 OR rank == 5", {}, { "1", "5" } },
        FormatCase { "rank == 1 || rank == 2 && pinned == YES", {}, { "1" } },
        FormatCase { "(rank == 1 OR rank == 2) AND pinned == NO", {}, { "2" } },
        FormatCase { "rank == 1 and rank == 2 or rank == 3", {}, { "3" } },
        FormatCase { "NOT (pinned == YES)", {}, { "2", "4", "5" } }, FormatCase { "!(rank > 2)", {}, { "1", "2" } },
        FormatCase { "NOT remark CONTAINS %@", { "%" }, { "1", "3", "4" } },
        FormatCase { "NOT NOT remark CONTAINS %@", { "%" }, { "2", "5" } },
        FormatCase { "NOT remark == %@", { "" }, { "1", "2", "3", "5" } },
        FormatCase {
            "title CONTAINS[cd] %@ AND folder != %@ OR rank == %d", { "zoe", "ZOE@EXAMPLE.ORG", 5 }, { "1", "5" } }));

// Text with an embedded NUL, unpaired surrogates and a real question mark:
// stored values and arguments become the same bytes, and every comparison
// works on those bytes.
const QChar nul(0);
// One half of a surrogate pair without the other is no valid character, and UTF-8 has no form for
// it. Both halves are tried, since either may stand alone.
const QChar highSurrogate(0xD800);
const QChar lowSurrogate(0xDC00);
// U+FFFD, the character that takes the place of an unpaired half when a text is turned into UTF-8.
const QChar predicateReplacement(QChar::ReplacementCharacter);
// Two QChars in memory and four bytes in UTF-8. Taking only at(0) leaves an unpaired half, which
// is why the half-a-pair case finds the row high and not the row pair.
const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair

std::vector<Note> awkwardTexts()
{
    // Each id tells what its title is there for. The NUL is joined in as a QChar because a plain C
    // string would end at it, giving one character instead of three. The title ab is the contrast:
    // it is what the first title would become if its NUL were skipped.
    const std::pair<const char *, QString> rows[] = {
        { "nul", QString("a") + nul + "b" },
        { "question", "?x" },
        { "high", highSurrogate + QString("x") },
        { "low", QString("x") + lowSurrogate },
        { "pair", grinning + " smile" },
        { "plain", "ab" },
        { "escapes", QString::fromUtf8("say \"hi\" \\ \n\t\x01\x1f / \u00e9") },
    };
    std::vector<Note> notes;
    for (const auto &[id, title] : rows) {
        Note note = Note::make(QString::fromUtf8(id));
        note.title = title;
        notes.push_back(note);
    }
    return notes;
}

struct TextCase {
    // Printed for a failing case in place of the format, since many cases share a format and the
    // odd characters would not show.
    const char *what;
    const char *format;
    // The one value of the format's single placeholder; for IN it is a whole list held in one
    // QVariant.
    QVariant argument;
    QStringList expected; // ids, in store order
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.what;
}

class PredicateTextBytesTest : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override
    {
        clearTestTables();
        // A batch that was not saved would let the case that expects no rows pass, so the save
        // itself is asserted.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(awkwardTexts()));
    }
};

TEST_P(PredicateTextBytesTest, ComparesTheStoredBytes)
{
    const TextCase &c = GetParam();
    // The braces make a list of one argument, so a QStringList reaches IN as one value and is not
    // spread over several placeholders.
    const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), { c.argument });
    ASSERT_TRUE(predicate.isValid()) << predicate.errorString().toStdString();
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = predicate }), c.expected) << c.what;
}

// The stored form decides each result. The rows high and low both hold U+FFFD, so searching for a
// lone low surrogate finds the two of them, and comparing with U+FFFD followed by x finds high.
// The prefix a fits both the title with the NUL and ab, while the prefix ab fits the second alone.
// Question marks find just the row that has a real one.
INSTANTIATE_TEST_SUITE_P(AwkwardTexts, PredicateTextBytesTest,
    ::testing::Values(
        // An embedded NUL is part of the text for every operator.
        TextCase { "equal with NUL", "title == %@", QString("a") + nul + "b", { "nul" } },
        TextCase { "prefix ending in NUL", "title BEGINSWITH %@", QString("a") + nul, { "nul" } },
        TextCase { "whole text with NUL as prefix", "title BEGINSWITH %@", QString("a") + nul + "b", { "nul" } },
        TextCase { "prefix before NUL", "title BEGINSWITH %@", "a", { "nul", "plain" } },
        TextCase { "NUL is not skipped", "title BEGINSWITH %@", "ab", { "plain" } },
        TextCase { "mismatch after NUL", "title BEGINSWITH %@", QString("a") + nul + "c", {} },
        TextCase { "folded prefix with NUL", "title BEGINSWITH[c] %@", QString("A") + nul, { "nul" } },
        TextCase { "fully folded prefix with NUL", "title BEGINSWITH[cd] %@", QString("A") + nul + "B", { "nul" } },
        TextCase { "contains across NUL", "title CONTAINS %@", nul + QString("b"), { "nul" } },
        // An unpaired surrogate becomes U+FFFD, never a question mark.
        TextCase { "question mark equal", "title == %@", "?x", { "question" } },
        TextCase { "question mark prefix", "title BEGINSWITH %@", "?", { "question" } },
        TextCase { "question mark contained", "title CONTAINS %@", "?", { "question" } },
        TextCase { "folded question mark", "title BEGINSWITH[cd] %@", "?X", { "question" } },
        TextCase { "unpaired surrogate equal", "title == %@", highSurrogate + QString("x"), { "high" } },
        TextCase { "replacement equal", "title == %@", predicateReplacement + QString("x"), { "high" } },
        TextCase { "unpaired surrogate prefix", "title BEGINSWITH %@", QString(highSurrogate), { "high" } },
        TextCase { "folded unpaired surrogate", "title BEGINSWITH[cd] %@", highSurrogate + QString("X"), { "high" } },
        TextCase { "either surrogate contained", "title CONTAINS %@", QString(lowSurrogate), { "high", "low" } },
        TextCase {
            "unpaired surrogate in a list", "title IN %@", QStringList { highSurrogate + QString("x") }, { "high" } },
        // A list's texts reach the store as they are, whatever JSON escapes.
        TextCase { "quotes, backslash and control characters in a list", "title IN %@",
            QStringList { "say", QString::fromUtf8("say \"hi\" \\ \n\t\x01\x1f / \u00e9"), "ab" },
            { "plain", "escapes" } },
        TextCase { "a pair in a list", "title IN %@", QStringList { grinning + " smile", "x" }, { "pair" } },
        // A proper pair is one character; half of it is an unpaired surrogate.
        TextCase { "pair prefix", "title BEGINSWITH %@", grinning, { "pair" } },
        TextCase { "half a pair", "title BEGINSWITH %@", QString(grinning.at(0)), { "high" } },
        TextCase { "pair equal", "title == %@", grinning + " smile", { "pair" } }));

TEST(StoredText, ReadsBackItsNulsAndReplacesUnpairedSurrogates)
{
    clearTestTables();
    Cache &cache = Cache::sharedInstance();
    ASSERT_TRUE(cache.saveBatch(awkwardTexts()));
    // Looks a note up by id and gives its title. A missing note gives (missing), so it cannot be
    // taken for a note with an empty title.
    const auto titleOf = [&](const char *id) {
        const std::optional<Note> note = cache.fetchSingle<Note>(Note::make(QString::fromUtf8(id)).singleQuery());
        return note ? note->title : QStringLiteral("(missing)");
    };
    EXPECT_EQ(titleOf("nul"), QString("a") + nul + "b");
    // Reading does not undo the replacement: a lone U+D800 went in and U+FFFD comes out, while the
    // NUL and the proper pair come back as they were written.
    EXPECT_EQ(titleOf("high"), predicateReplacement + QString("x"));
    EXPECT_EQ(titleOf("low"), QString("x") + predicateReplacement);
    EXPECT_EQ(titleOf("pair"), grinning + " smile");
    EXPECT_EQ(titleOf("question"), "?x");
}

TEST(PredicateCompound, CompoundsCombineParsedPredicates)
{
    clearTestTables();
    Cache::sharedInstance().saveBatch(people());
    // Rank 1 gives note 1, and STRASSE folds to the same text as Straße and gives note 5. Each
    // part is parsed with its own arguments before they are joined.
    const Predicate either = Predicate::orPredicate(
        { Predicate::format("rank == %d", { 1 }), Predicate::format("title CONTAINS[cd] %@", { "STRASSE" }) });
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = either }), QStringList({ "1", "5" }));
    // A compound can be a part of another. Note 1 is pinned and drops out, which leaves 5.
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(),
                  .predicate = Predicate::andPredicate({ either, Predicate::format("pinned == NO") }) }),
        QStringList({ "5" }));
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = Predicate::notPredicate(either) }),
        QStringList({ "2", "3", "4" }));
    // With no parts, an AND has nothing that could fail and selects each row, while an OR has
    // nothing that could hold and selects none. Code that builds a list of conditions gets these
    // results when the list stays empty.
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = Predicate::andPredicate({}) }), all);
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = Predicate::orPredicate({}) }), QStringList());
}

struct RejectedCase {
    const char *format;
    QVariantList arguments;
    const char *reason; // part of the logged line
};

void PrintTo(const RejectedCase &c, std::ostream *os)
{
    *os << c.format;
}

class PredicateRejectedTest : public ::testing::TestWithParam<RejectedCase> { };

// Refused predicates fail the call with one logged line, never select rows
// and never run as something else.
TEST_P(PredicateRejectedTest, IsRefusedAndLogged)
{
    const RejectedCase &c = GetParam();
    clearTestTables();
    Cache::sharedInstance().saveBatch(people());
    // Predicate::format does not stop on bad input: the predicate keeps its error, and the calls
    // that use the query below report it. Names and kinds of attributes can only be compared with
    // the entity named in the query, which the format alone does not know.
    const Query query { .entity = Note::entityName(),
        .predicate = Predicate::format(QString::fromUtf8(c.format), c.arguments) };
    {
        // Each call has an expectation in its own scope, so the line logged by the fetch cannot
        // stand in for the one the deletion must log.
        ExpectLog expected("orvanta.system", QString::fromUtf8(c.reason));
        EXPECT_TRUE(Cache::sharedInstance().fetchAll<Note>(query).empty());
    }
    {
        ExpectLog expected("orvanta.system", "Error: ");
        // A refused condition must make delete_ return false, not be dropped. Without a condition
        // the query would match the whole table, and the count below would fall from 5 to 0.
        EXPECT_FALSE(Cache::sharedInstance().delete_(query));
    }
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = Note::entityName() }), 5);
}

// Cases cover the grammar, the number of arguments and the fit between value and attribute. Text
// is not converted on the way: %d refuses the string 3 and a date refuses 2024-01-01, though both
// look right. A list is checked by its elements, so 1 and "two" fails on the second entry. Test
// names may hold only letters, digits and underscores, so the index is used instead of the format:
// the first case is Case0.
INSTANTIATE_TEST_SUITE_P(Rejected, PredicateRejectedTest,
    ::testing::Values(RejectedCase { "nickname == %@", { "x" }, "has no attribute \"nickname\"" },
        RejectedCase { "title.first == %@", { "x" }, "has no attribute \"title.first\"" },
        RejectedCase { "TITLE == %@", { "x" }, "has no attribute \"TITLE\"" },
        RejectedCase { "title == %@", {}, "more placeholders" },
        RejectedCase { "title == %@", { "a", "b" }, "2 arguments given for 1 placeholders" },
        RejectedCase { "title == 'x' OR 1 == 1", {}, "quoted values are not supported" },
        RejectedCase { "title LIKE %@", { "x" }, "expected an operator" },
        RejectedCase { "title == %@ OR", { "x" }, "a condition is missing" },
        RejectedCase { "(title == %@", { "x" }, "missing ')'" },
        RejectedCase { "title == %@)", { "x" }, "unexpected text" },
        RejectedCase { "title == %s", { "x" }, "unsupported placeholder" },
        RejectedCase { "title ==[c] %@", { "x" }, "apply only to CONTAINS and BEGINSWITH" },
        RejectedCase { "title CONTAINS[x] %@", { "x" }, "unsupported option" },
        RejectedCase { "rank == %@", { "abc" }, "does not fit" },
        RejectedCase { "rank == %d", { "3" }, "%d takes an integer" },
        RejectedCase { "created < %@", { "2024-01-01" }, "does not fit" },
        RejectedCase { "rank CONTAINS %@", { "1" }, "applies only to string attributes" },
        RejectedCase { "extra == %@", { "x" }, "can only be compared with NULL" },
        RejectedCase { "rank IN %@", { 3 }, "IN takes a list" },
        RejectedCase { "rank IN %@", { QVariant(QVariantList { 1, "two" }) }, "does not fit" },
        RejectedCase { "== %@", { "x" }, "expected an attribute name" }),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(PredicateParameters, KeysAreAttributeNamesNeverPredicateText)
{
    clearTestTables();
    Cache::sharedInstance().saveBatch(people());
    // The log line quotes the whole key, which shows it was looked up as one attribute name.
    // Pasted into a format it would read title == title OR rank == 1 and select all five notes.
    ExpectLog expected("orvanta.system", "has no attribute \"title == title OR rank\"");
    EXPECT_TRUE(Cache::sharedInstance()
                    .fetchAll<Note>(Query { .entity = Note::entityName(),
                        .parameters = QueryParameters { { "title == title OR rank", "1" } } })
                    .empty());
}

// Every predicate format the library's models use, on an entity carrying
// their attributes: each parses, runs, and selects the row it was written for.
const EntityRegistration usedFormatsEntity(EntityDescription("UsedFormats",
    {
        { "id", AttributeType::String },
        { "accountId", AttributeType::String },
        { "box", AttributeType::String },
        { "canUndo", AttributeType::Boolean },
        { "contact", AttributeType::String },
        { "date", AttributeType::Date },
        { "draftId", AttributeType::String },
        { "email", AttributeType::String },
        { "familyName", AttributeType::String },
        { "fullName", AttributeType::String },
        { "givenName", AttributeType::String },
        { "groupsAsString", AttributeType::String },
        { "identifierString", AttributeType::String },
        { "key", AttributeType::String },
        { "lastQuery", AttributeType::String },
        { "lastSent", AttributeType::Date },
        { "listId", AttributeType::String },
        { "name", AttributeType::String },
        { "needsResolve", AttributeType::Boolean },
        { "participantsString", AttributeType::String },
        { "read", AttributeType::Boolean },
        { "recipient", AttributeType::String },
        { "sent", AttributeType::Boolean },
        { "sortDate", AttributeType::Date },
        { "starred", AttributeType::Boolean },
        { "status", AttributeType::String },
        { "subject", AttributeType::String },
        { "teamId", AttributeType::String },
        { "threadId", AttributeType::String },
        { "type", AttributeType::String },
        { "waiting", AttributeType::Transformable },
        { "when", AttributeType::Date },
    }));

// A row of plain values, keyed by attribute name, that can pass through the Cache templates the
// way Note does: it is built from a stored object when fetched and makes a managed object when
// saved.
struct UsedRow {
    QVariantMap values;

    explicit UsedRow(const ManagedObject &object)
    {
        // Walks the entity's description, so each attribute gets an entry, and one that is NULL is
        // still present as an invalid QVariant.
        for (const AttributeDescription &attribute : object.entity()->attributes())
            values.insert(attribute.name, object.value(attribute.name));
    }
    explicit UsedRow(QVariantMap map)
        : values(std::move(map))
    {
    }
    static QString entityName() { return "UsedFormats"; }
    Query singleQuery() const
    {
        // The id alone identifies a row. It is passed as a parameter, so its text is a value and
        // never part of a predicate.
        return Query { .entity = entityName(),
            .parameters = QueryParameters { { "id", values.value("id").toString() } } };
    }
    ManagedObject &managedObject(ManagedObjectContext &context) const
    {
        ManagedObject &object = context.insertNewObject(entityName());
        // Each key has to name an attribute of the entity. Invalid values are passed on too, so
        // waiting and when are written as none where a row lacks them.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            object.setValue(it.key(), it.value());
        return object;
    }
};

struct UsedCase {
    const char *format;
    QVariantList arguments;
    const char *expectedId; // "A", "B" or "AB"
};

void PrintTo(const UsedCase &c, std::ostream *os)
{
    *os << c.format;
}

class UsedFormatTest : public ::testing::TestWithParam<UsedCase> { };

TEST_P(UsedFormatTest, ParsesAndSelectsItsRow)
{
    // The shared moment that the two rows and the T argument are built around, so the date cases
    // can sit right on the boundary.
    const QDateTime t = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    Cache &cache = Cache::sharedInstance();
    // The cases share one store, so rows of an earlier case are removed first and the query sees
    // exactly one A and one B.
    cache.delete_(Query { .entity = "UsedFormats" });
    const QStringList text = { "accountId", "box", "contact", "draftId", "email", "familyName", "fullName", "givenName",
        "groupsAsString", "identifierString", "key", "lastQuery", "listId", "name", "participantsString", "recipient",
        "status", "subject", "teamId", "threadId", "type" };
    // A has its booleans true and its dates at t, with no when. The formats select by the contrast
    // with B: sortDate <= T gives A, sortDate >= T gives both, and date < T gives neither, because
    // t is not before itself.
    QVariantMap a { { "id", "A" }, { "canUndo", true }, { "date", t }, { "lastSent", t }, { "needsResolve", true },
        { "read", true }, { "sent", true }, { "sortDate", t }, { "starred", true },
        { "waiting", QVariantMap { { "type", "noReply" } } }, { "when", QVariant() } };
    // lastSent lies a day before t while date and sortDate lie a day after, so that lastSent >= T
    // selects only A. Waiting and when are filled the other way round from A.
    QVariantMap b { { "id", "B" }, { "canUndo", false }, { "date", t.addDays(1) }, { "lastSent", t.addDays(-1) },
        { "needsResolve", false }, { "read", false }, { "sent", false }, { "sortDate", t.addDays(1) },
        { "starred", false }, { "waiting", QVariant() }, { "when", t } };
    // The prefix tells the rows apart and the rest is common. EMAIL folded therefore finds both,
    // ta-last only beta-lastQuery, and a-KEY both again, since alpha and beta each end in a.
    for (const QString &name : text) {
        a.insert(name, "alpha-" + name);
        b.insert(name, "beta-" + name);
    }
    cache.saveBatch(std::vector<UsedRow> { UsedRow(a), UsedRow(b) });

    const UsedCase &c = GetParam();
    QVariantList arguments = c.arguments;
    // The cases cannot name t, which is local to this test, so they write T and get the date here.
    // The list is a copy, as the parameter is const. The type is tested first, so lists, booleans
    // and dates pass through untouched.
    for (QVariant &argument : arguments) {
        if (argument.typeId() == QMetaType::QString && argument.toString() == "T")
            argument = t;
    }
    const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), arguments);
    ASSERT_TRUE(predicate.isValid()) << predicate.errorString().toStdString();
    // Joining the ids gives one text to compare: A, B, AB or nothing. The ascending sort makes
    // both rows come out as AB.
    QString ids;
    for (const UsedRow &row : cache.fetchAll<UsedRow>(
             Query { .entity = "UsedFormats", .predicate = predicate, .sort = QuerySort::ascending("id") }))
        ids += row.values.value("id").toString();
    EXPECT_EQ(ids, QString::fromUtf8(c.expectedId)) << c.format;
}

// A format that selects one of the two rows shows that its condition took part in the query. The
// last case joins three searches for beta in parentheses with a box filter, and B passes both
// halves. Names such as Format0 are made from the index, as a format is no valid test name.
INSTANTIATE_TEST_SUITE_P(UsedFormats, UsedFormatTest,
    ::testing::Values(UsedCase { "accountId == %@", { "alpha-accountId" }, "A" },
        UsedCase { "box != %@", { "alpha-box" }, "B" }, UsedCase { "box == %@", { "beta-box" }, "B" },
        UsedCase { "canUndo == 1", {}, "A" }, UsedCase { "contact == %@", { "beta-contact" }, "B" },
        UsedCase { "date < %@", { "T" }, "" },
        UsedCase { "date < %@", { QDateTime(QDate(2024, 5, 1), QTime(10, 0, 1), Qt::UTC) }, "A" },
        UsedCase { "draftId == %@", { "alpha-draftId" }, "A" }, UsedCase { "email == %@", { "beta-email" }, "B" },
        UsedCase { "email BEGINSWITH[cd] %@", { "ALPHA" }, "A" },
        UsedCase { "email CONTAINS[cd] %@", { "EMAIL" }, "AB" },
        UsedCase { "email IN %@", { QStringList { "beta-email", "gamma" } }, "B" },
        UsedCase { "familyName BEGINSWITH[cd] %@", { "Beta" }, "B" },
        UsedCase { "fullName BEGINSWITH[cd] %@", { "alpha-full" }, "A" },
        UsedCase { "givenName BEGINSWITH[cd] %@", { "BETA-GIVEN" }, "B" },
        UsedCase { "groupsAsString CONTAINS[cd] %@", { "groups" }, "AB" }, UsedCase { "id == %@", { "A" }, "A" },
        UsedCase { "identifierString BEGINSWITH %@", { "alpha-" }, "A" },
        UsedCase { "identifierString BEGINSWITH %@", { "ALPHA-" }, "" },
        UsedCase { "key CONTAINS[cd] %@", { "a-KEY" }, "AB" },
        UsedCase { "lastQuery CONTAINS[cd] %@", { "ta-last" }, "B" }, UsedCase { "lastSent >= %@", { "T" }, "A" },
        UsedCase { "listId == %@", { "alpha-listId" }, "A" }, UsedCase { "name CONTAINS[cd] %@", { "beta" }, "B" },
        UsedCase { "needsResolve == 0", {}, "B" }, UsedCase { "needsResolve == 1", {}, "A" },
        UsedCase { "participantsString CONTAINS[cd] %@", { "PARTICIPANTS" }, "AB" },
        UsedCase { "read == %@", { false }, "B" }, UsedCase { "read == NO", {}, "B" },
        UsedCase { "read == YES", {}, "A" }, UsedCase { "recipient CONTAINS[cd] %@", { "alpha" }, "A" },
        UsedCase { "sent == YES", {}, "A" }, UsedCase { "sortDate <= %@", { "T" }, "A" },
        UsedCase { "sortDate >= %@", { "T" }, "AB" }, UsedCase { "starred == YES", {}, "A" },
        UsedCase { "status != %@", { "beta-status" }, "A" }, UsedCase { "status == %@", { "beta-status" }, "B" },
        UsedCase { "subject CONTAINS[cd] %@", { "SUBJECT" }, "AB" },
        UsedCase { "teamId = %@", { "alpha-teamId" }, "A" }, UsedCase { "threadId == %@", { "beta-threadId" }, "B" },
        UsedCase { "type == %@", { "alpha-type" }, "A" },
        UsedCase { "type IN %@", { QStringList { "alpha-type", "beta-type" } }, "AB" },
        UsedCase { "waiting != NULL", {}, "A" }, UsedCase { "when == NULL", {}, "A" },
        UsedCase { "waiting != NULL AND when == NULL", {}, "A" },
        UsedCase { "(subject CONTAINS[cd] %@ OR participantsString CONTAINS[cd] %@ OR lastQuery "
                   "CONTAINS[cd] %@) AND box != %@",
            { "beta", "beta", "beta", "alpha-box" }, "B" }),
    [](const auto &info) { return "Format" + std::to_string(info.index); });

} // namespace
