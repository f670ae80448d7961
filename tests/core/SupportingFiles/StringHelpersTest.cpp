// Trimming, name lists, compose fonts and record identifiers.
#include "support/QtPrinters.h"

#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/StringHelpers.h"
#include "SupportingFiles/WebSafeFonts.h"

#include <gtest/gtest.h>

#include <QThread>

#include <unistd.h>

using namespace orvanta;

// Each case pins both what trim removes and what it must leave alone, because blanks inside the
// text and invisible characters that are not white space have to survive.
TEST(Trim, WhiteSpaceAndLineBreaksAtBothEnds)
{
    // More than ASCII blanks go: the no-break space, U+2028 (line separator) and U+0085 (next
    // line) are cut as well, while the blank between a and b stays.
    EXPECT_EQ(trim("\t\n a b \r\u00A0\u2028\u0085"), "a b");
    // U+200B, the zero width space, does not count as white space, so the text comes back
    // unchanged.
    EXPECT_EQ(trim("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trim(" \n "), "");
}

TEST(TrimLeftRight, WholeCharactersWithAMember)
{
    // The sets test whole code points, so one call can match U+1F600, which a QString stores as
    // two UTF-16 units.
    const CharacterSet commasAndBlanks = [](char32_t c) { return c == U',' || c == U' '; };
    const CharacterSet acute = [](char32_t c) { return c == U'\u0301'; };
    const CharacterSet smiley = [](char32_t c) { return c == U'\U0001F600'; };
    struct Case {
        QString text;
        CharacterSet set;
        QString left;
        QString right;
    } cases[] = {
        { " ,,a, b,, ", commasAndBlanks, "a, b,, ", " ,,a, b" },
        { ",,,", commasAndBlanks, "", "" },
        { "", commasAndBlanks, "", "" },
        // A letter with a combining mark is one character: it goes whole.
        { "e\u0301xe\u0301", acute, "xe\u0301", "e\u0301x" },
        { QString::fromUcs4(U"\U0001F600a\U0001F600"), smiley, QString::fromUcs4(U"a\U0001F600"),
            QString::fromUcs4(U"\U0001F600a") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Both results come from the same untouched text, so each side also proves that the other
        // end is left alone: " ,,a, b,, " loses three characters on the left and keeps its tail,
        // then the reverse on the right.
        EXPECT_EQ(trimLeft(c.text, c.set), c.left);
        EXPECT_EQ(trimRight(c.text, c.set), c.right);
    }
}

TEST(List, NamesForDisplay)
{
    const QStringList abc = { "A", "B", "C" };
    // A limit below 1 works as 1, and names over the limit are folded into a number: four names
    // with limit 2 show A and B, then 4 - 2 = 2 others. With limit 3 one is left over, so the
    // singular "other" is used. A single name has nothing to fold, so limit 0 still gives "A".
    struct Case {
        QStringList names;
        qint64 limit;
        QString expected;
    } cases[] = {
        { {}, 5, "" },
        { { "A" }, 5, "A" },
        { abc, std::numeric_limits<qint64>::max(), "A, B & C" },
        { abc, 3, "A, B & C" },
        { abc, 7, "A, B & C" },
        { { "A", "B", "C", "D" }, 2, "A, B & 2 others" },
        { { "A", "B", "C", "D" }, 3, "A, B, C & 1 other" },
        { { "A", "B" }, 1, "A & 1 other" },
        { { "A", "B" }, 0, "A & 1 other" },
        { { "A", "B" }, -4, "A & 1 other" },
        { { "A" }, 0, "A" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString() + " / " + std::to_string(c.limit));
        EXPECT_EQ(list(c.names, c.limit), c.expected);
    }
    EXPECT_EQ(list(abc), "A, B & C");
}

TEST(WebSafeFonts, TheComposeFontTable)
{
    const QMap<QString, QString> &fonts = WebSafeFonts();
    // The size is pinned, so adding or dropping a font means changing this number too.
    EXPECT_EQ(fonts.size(), 42);
    // The C++ literal is one backslash, so the value is a single character.
    EXPECT_EQ(fonts.value("Default"), "\\");
    EXPECT_EQ(fonts.value("Arial"), "Arial, 'Helvetica Neue', Helvetica, sans-serif");
    EXPECT_TRUE(fonts.value("Impact").endsWith(", sans serif"));
    EXPECT_EQ(fonts.value("Consolas"), "Consolas, monaco, monospace");
    EXPECT_EQ(fonts.value("Brush Script MT"), "'Brush Script MT', cursive");
    // QMap iterates in ascending key order, so keys() must equal its own sorted copy.
    QStringList sorted = fonts.keys();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(fonts.keys(), sorted);
    for (auto it = fonts.begin(); it != fonts.end(); ++it)
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
}

TEST(WebSafeFonts, BuiltOnceWhenThreadsArriveTogether)
{
    // All eight slots exist before a thread starts and each thread writes only its own, so no lock
    // is needed; resizing the vector while they run would break that.
    std::vector<const QMap<QString, QString> *> seen(8, nullptr);
    std::vector<QThread *> threads;
    // The index is captured by value, since the loop variable changes and ends before the threads
    // run.
    for (int i = 0; i < 8; ++i)
        threads.push_back(QThread::create([&seen, i] { seen[i] = &WebSafeFonts(); }));
    // Starting comes in a second loop, after every thread has been created, which brings the calls
    // closer together in time.
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        // A QThread must have finished before it is deleted, and waiting also makes its write to
        // the slot visible here.
        thread->wait();
        delete thread;
    }
    // Addresses are compared, not contents: two equal tables built separately would fail, and so
    // would a slot still null.
    for (const auto *table : seen)
        EXPECT_EQ(table, &WebSafeFonts());
}

TEST(MongoObjectId, LayoutOfTheTwelveBytes)
{
    // 1488722829 is 0x58bc1b8d, which is where the eight leading digits expected below come from.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1488722829, Qt::UTC);
    // The upper 16 bits of the process id, padded to four hex digits: process 70000 is 0x11170 and
    // gives "0001", and ids below 65536 give "0000".
    const QString pidBytes = QStringLiteral("%1").arg(quint32(getpid()) >> 16, 4, 16, QLatin1Char('0'));
    const QString first = MongoObjectId(now);
    // 999 ms later is still the same second, so the time digits must not change.
    const QString second = MongoObjectId(now.addMSecs(999));
    for (const QString &id : { first, second }) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_EQ(id.size(), 24);
        EXPECT_EQ(id, id.toLower());
        bool hex = false;
        // An id of 24 hex digits is 96 bits, too wide for one 64-bit number, so it is parsed in
        // two halves of 12 digits.
        id.mid(0, 12).toULongLong(&hex, 16);
        EXPECT_TRUE(hex);
        id.mid(12).toULongLong(&hex, 16);
        EXPECT_TRUE(hex);
        EXPECT_EQ(id.mid(0, 8), "58bc1b8d");
        EXPECT_EQ(id.mid(14, 4), pidBytes);
    }
    // Same second, same process: only the random digits differ.
    EXPECT_NE(first.mid(8, 6) + first.mid(18), second.mid(8, 6) + second.mid(18));

    // Times outside an unsigned 32-bit count of seconds are clamped, not wrapped: wrapping would
    // turn -5 into fffffffb and 2^33 into 00000000.
    EXPECT_TRUE(MongoObjectId(QDateTime::fromSecsSinceEpoch(-5, Qt::UTC)).startsWith("00000000"));
    EXPECT_TRUE(MongoObjectId(QDateTime::fromSecsSinceEpoch(1LL << 33, Qt::UTC)).startsWith("ffffffff"));

    // The clock is read before and after the call, so the check still holds when a new second
    // begins in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const qint64 stamped = MongoObjectId().left(8).toLongLong(nullptr, 16);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentSecsSinceEpoch());
}
