// Regular expressions: UTF-16 offsets, captures, caching, runaway input.
#include "support/LogCapture.h"

#include "support/QtPrinters.h"

#include "SupportingFiles/Regex.h"

#include <gtest/gtest.h>

using namespace orvanta;

// Runs patterns through Regex and reads the outcome from MatchResult: the matched text, the ranges
// and the captures. ranges() begins with the whole match and goes on with the groups, while
// captures() holds the groups alone, so group n is ranges()[n] but captures()[n - 1]. The later
// tests cover texts shared between copies, a search that has to be given up, and a text of ten
// million characters.
TEST(Regex, MatchesGiveTheMatchedCodeUnits)
{
    const QString astral = QString::fromUcs4(U"\U0001F600\U0001F601");
    const QString combining = QStringLiteral("e\u0301");
    struct Case {
        const char *pattern;
        QString text;
        // nullopt means no match, an empty text means a match of no length: "a?" and "x" are both
        // tried on "" and differ in just this.
        std::optional<QString> first;
    } cases[] = {
        { "a?", "", QString("") },
        { "x", "", std::nullopt },
        { "b+", "aabbbc", QString("bbb") },
        { "[a-z]+", astral + "word" + astral, QString("word") },
        // A base letter matched without its combining mark: exactly the unit.
        { "e", combining, QString("e") },
        { "\\p{Mn}", combining, QString("\u0301") },
        { "\\d+", "no digits", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const Regex regex(c.pattern);
        const auto match = regex.match(c.text);
        EXPECT_EQ(regex.matches(c.text), c.first.has_value());
        // Ends the test on a mismatch, so *c.first below has a value whenever match has one.
        ASSERT_EQ(match.has_value(), c.first.has_value());
        if (match) {
            // QString compares code units without normalising, so an "e" returned together with
            // its combining mark would fail.
            EXPECT_EQ(match->matchedString(), *c.first);
        }
    }
}

TEST(Regex, RangesCountUtf16Units)
{
    const QString text = QString::fromUcs4(U"\U0001F600ab");
    const auto match = Regex("(a)(b)").match(text);
    ASSERT_TRUE(match);
    // The whole match, then each group. The emoji fills units 0 and 1, so "ab" starts at 2 and "b"
    // at 3.
    const QList<TextRange> expected = { { 2, 2 }, { 2, 1 }, { 3, 1 } };
    EXPECT_EQ(match->ranges(), expected);
}

TEST(Regex, AllMatchesInTextOrder)
{
    const QList<MatchResult> matches = Regex("[0-9]+").allMatches("a1bb22ccc333d");
    QStringList texts;
    for (const MatchResult &m : matches)
        texts.append(m.matchedString());
    EXPECT_EQ(texts, QStringList({ "1", "22", "333" }));
    EXPECT_TRUE(Regex("[0-9]+").allMatches("none").isEmpty());
}

TEST(Regex, CapturesOnePerGroup)
{
    const auto twoGroups = Regex("(\\w+)@(\\w+)").match("mail jane@host now");
    ASSERT_TRUE(twoGroups);
    EXPECT_EQ(twoGroups->captures(), QStringList({ "jane", "host" }));

    const auto noGroups = Regex("[0-9]+").match("x42");
    ASSERT_TRUE(noGroups);
    EXPECT_TRUE(noGroups->captures().isEmpty());

    // A group that took no part keeps its place as an empty text.
    const auto optional = Regex("(a)|(b)").match("b");
    ASSERT_TRUE(optional);
    EXPECT_EQ(optional->captures(), QStringList({ "", "b" }));
    // Index 0 is the whole match, so 1 is "(a)". The range tells a group that took no part from
    // one that matched an empty text; captures() gives "" for both.
    EXPECT_FALSE(optional->ranges().at(1).isFound());
}

TEST(Regex, TextsAreComputedOnceAndSharedByCopies)
{
    const auto match = Regex("(b+)(c)").match("abbbcd");
    ASSERT_TRUE(match);
    // Copied before any text is asked for. If each copy worked out its own texts, they would be
    // equal but not shared, and isSharedWith would be false.
    const MatchResult copy = *match;
    const QStringList first = match->captures();
    EXPECT_TRUE(first.isSharedWith(copy.captures()));
    EXPECT_TRUE(first.isSharedWith(match->captures()));
    const QString whole = copy.matchedString();
    EXPECT_TRUE(whole.isSharedWith(match->matchedString()));
    EXPECT_EQ(whole, "bbbc");
}

TEST(Regex, Descriptions)
{
    // Written with "=" on purpose of the check: it compiles only while a string literal converts
    // to Regex implicitly.
    const Regex regex = "a+b";
    EXPECT_EQ(regex.description(), "a+b");
    EXPECT_EQ(regex.debugDescription(), "/a+b/");
}

TEST(Regex, RunawayBacktrackingStopsAndIsLogged)
{
    // Has to exist before the search runs, as the message is logged during match().
    test::ExpectLog expected("orvanta.system", "stopped early");
    // The "!" keeps "$" from matching after the letters, and the nested "+" can split 40 letters
    // in 2^39 ways, about 550 thousand million, before the first start position is given up.
    const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    // Unbounded, this search would take hours.
    EXPECT_FALSE(Regex("(a+)+$").match(text));
}

TEST(Regex, LargeTextsAreSearchedWhole)
{
    QString text(10 * 1024 * 1024, QLatin1Char('x'));
    text.append(QStringLiteral("needle"));
    const auto match = Regex("ne+dle").match(text);
    ASSERT_TRUE(match);
    // The offset equals the number of "x" before the word, so nothing was cut off or skipped.
    EXPECT_EQ(match->ranges().first().location, 10 * 1024 * 1024);
}
