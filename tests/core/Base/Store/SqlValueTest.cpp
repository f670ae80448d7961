// The UTF-8 form of stored text: an unpaired surrogate becomes U+FFFD wherever
// it sits in a long text, while pairs and the units next to the surrogate
// range pass unchanged.
#include "Base/Store/SqlValue.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

const QString replacement(QChar::ReplacementCharacter);

TEST(SqlValueUtf8, AnUnpairedSurrogateIsReplacedAtEveryPositionOfALongText)
{
    const QString plain = QStringLiteral("abcdefghijklm"); // 13 units: whole words of four and a tail
    for (const char16_t surrogate : { u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF' }) {
        for (qsizetype at = 0; at < plain.size(); ++at) {
            QString text = plain;
            text[at] = QChar(surrogate);
            QString expected = plain;
            expected[at] = QChar::ReplacementCharacter;
            EXPECT_EQ(QString::fromUtf8(SqlValue::utf8(text)), expected)
                << "surrogate " << std::hex << int(surrogate) << " at " << std::dec << at;
        }
    }
}

TEST(SqlValueUtf8, PairsAndNeighboursOfTheSurrogateRangePassUnchanged)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const QString cases[] = {
        QStringLiteral("plain ascii text, long enough for several words"),
        QStringView(u"\xD7FF\xE000\xF800\xFFFD\x07FF\x5800 and more after them").toString(),
        QStringLiteral("abc") + pair + QStringLiteral("defgh") + pair,
        pair + pair + pair,
        QString(),
    };
    for (const QString &text : cases)
        EXPECT_EQ(QString::fromUtf8(SqlValue::utf8(text)), text) << text.toStdString();
}

TEST(SqlValueUtf8, AHalfPairNextToAWholeOneIsReplacedAlone)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const QString text = QStringLiteral("abcd") + pair + QChar(0xDC00) + QStringLiteral("efgh");
    EXPECT_EQ(QString::fromUtf8(SqlValue::utf8(text)), QStringLiteral("abcd") + pair + replacement + "efgh");
}

} // namespace
