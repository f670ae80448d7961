// The UTF-8 form of stored text: an unpaired surrogate becomes U+FFFD wherever
// it sits in a long text, while pairs and the units next to the surrogate
// range pass unchanged.
#include "Base/Store/SqlValue.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

const QString sqlReplacement(QChar::ReplacementCharacter);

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
    EXPECT_EQ(QString::fromUtf8(SqlValue::utf8(text)), QStringLiteral("abcd") + pair + sqlReplacement + "efgh");
}

TEST(SqlValueUtf8, ValidTextEncodesAsQtDoesWhateverItsMixAndLength)
{
    // Runs of ASCII are taken eight units at a time: each piece is placed at
    // every offset of a text longer than two such runs, at every length.
    const QString pieces[] = {
        QStringLiteral("a"),
        QString(QChar(0x7F)),
        QString(QChar(0x80)),
        QString(QChar(0xE9)),
        QString(QChar(0x7FF)),
        QString(QChar(0x800)),
        QString(QChar(0x4E2D)),
        QString(QChar(0xFFFD)),
        QString(QChar(0xFFFF)),
        QString::fromUcs4(U"\U00010000", 1),
        QString::fromUcs4(U"\U0010FFFF", 1),
        QString(QChar(0)),
    };
    const QString ascii = QStringLiteral("0123456789abcdefghijklmn");
    for (const QString &piece : pieces) {
        for (qsizetype length = 0; length <= ascii.size(); ++length) {
            for (qsizetype at = 0; at <= length; ++at) {
                QString text = ascii.left(length);
                text.insert(at, piece);
                text += piece + piece; // and a run of them at the end
                EXPECT_EQ(SqlValue::utf8(text), text.toUtf8()) << "piece " << std::hex << int(piece.front().unicode())
                                                               << std::dec << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_TRUE(SqlValue::utf8(QString()).isNull());
    EXPECT_FALSE(SqlValue::utf8(QStringLiteral("")).isNull());
}

TEST(SqlValueSetText, ReusedValuesHoldEachTextWholeAndNeverWriteIntoSharedBytes)
{
    const QString long1 = QString(300, QChar(0x4E2D)) + QStringLiteral("tail");
    const QString texts[] = {
        long1,
        QStringLiteral("short"),
        QString(),
        QStringLiteral("x") + QChar(0xD800), // an unpaired surrogate at the end
        QString(500, QLatin1Char('a')),
        QStringLiteral(""),
        long1,
    };
    SqlValue value = SqlValue::fromInteger(7);
    for (const QString &text : texts) {
        const QByteArray before = value.bytes; // shares the bytes value holds
        const QByteArray beforeCopy(before.constData(), before.size());
        value.setText(text);
        EXPECT_EQ(value.kind, SqlValue::Kind::Text);
        EXPECT_EQ(value.bytes, SqlValue::utf8(text));
        EXPECT_EQ(before, beforeCopy) << "the text before " << text.left(10).toStdString() << " was overwritten";
    }
}

} // namespace
