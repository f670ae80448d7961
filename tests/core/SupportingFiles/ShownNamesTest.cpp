// Names of participants as lines show them: no direction control survives,
// a name that could reorder its surroundings is isolated, and a name that
// reads as another address brings the real one.
#include "support/QtPrinters.h"

#include "SupportingFiles/ShownNames.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

const QString fsi = QStringLiteral("\u2068");
const QString pdi = QStringLiteral("\u2069");

} // namespace

TEST(ShownNames, DirectionControlsGoAndNamesThatCouldReorderAreIsolated)
{
    const struct {
        const char *what;
        QString name;
        QString isolated;
    } cases[] = {
        { "plain", QStringLiteral("Dana Demo"), QStringLiteral("Dana Demo") },
        { "override", QStringLiteral("\u202Etset.knab@ecivres"), fsi + QStringLiteral("tset.knab@ecivres") + pdi },
        // A stray end of isolate would close ours and leave the override open.
        { "stray end of isolate", QStringLiteral("a\u2069\u202Ebc"), fsi + QStringLiteral("abc") + pdi },
        { "every control", QStringLiteral("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067x"),
            fsi + QStringLiteral("x") + pdi },
        { "right-to-left letters", QStringLiteral("\u05D3\u05E0\u05D4"),
            fsi + QStringLiteral("\u05D3\u05E0\u05D4") + pdi },
        { "empty", QString(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isolatedName(c.name), c.isolated);
        QString kept = c.isolated;
        if (kept.startsWith(fsi))
            kept = kept.mid(1, kept.size() - 2);
        EXPECT_EQ(withoutDirectionControls(c.name), kept);
    }
    EXPECT_FALSE(isDirectionControl(u'a'));
    EXPECT_FALSE(isDirectionControl(0x2065));
    EXPECT_FALSE(isDirectionControl(0x202F));
}

TEST(ShownNames, ANameThatReadsAsAnotherAddressShowsTheRealOne)
{
    const struct {
        const char *what;
        QString addressText;
        QString shown;
    } cases[] = {
        { "override look-alike", QStringLiteral("\u202Etset.knab@ecivres <attacker@evil.test>"),
            fsi + QStringLiteral("tset.knab@ecivres") + pdi + QStringLiteral(" <attacker@evil.test>") },
        { "plain look-alike", QStringLiteral("service@bank.test <attacker@evil.test>"),
            QStringLiteral("service@bank.test <attacker@evil.test>") },
        { "full-width at sign", QStringLiteral("service\uFF20bank.test <attacker@evil.test>"),
            QStringLiteral("service\uFF20bank.test <attacker@evil.test>") },
        { "quoted within words", QStringLiteral("\"Bank (service@bank.test)\" <attacker@evil.test>"),
            QStringLiteral("Bank (service@bank.test) <attacker@evil.test>") },
        { "its own address, case aside", QStringLiteral("Jane@Example.com <jane@example.com>"),
            QStringLiteral("Jane@Example.com") },
        { "its own address in a sentence", QStringLiteral("Jane Roe (jane@example.com) <jane@example.com>"),
            QStringLiteral("Jane Roe (jane@example.com)") },
        { "a bare address", QStringLiteral("ada@example.com"), QStringLiteral("ada@example.com") },
        // Without an address in angle brackets the text is its own name,
        // marked when it names no address it could be answered at.
        { "a text naming no address", QStringLiteral("Mallory \u2039m@x.org\u203A bank@bank.test"),
            QStringLiteral("Mallory \u2039m@x.org\u203A bank@bank.test (no valid address)") },
        { "a name alone", QStringLiteral("Nobody"), QStringLiteral("Nobody (no valid address)") },
        { "an empty address", QStringLiteral("<>"), QString() },
        { "an empty address kept raw", QStringLiteral(" \u2039\u203A"), QString() },
        { "a bare override", QStringLiteral("\u202Etset.knab@ecivres"),
            fsi + QStringLiteral("tset.knab@ecivres") + pdi },
        { "a name", QStringLiteral("Dana Demo <dana@demo.test>"), QStringLiteral("Dana Demo") },
        { "no address to show", QStringLiteral("service@bank.test <>"), QStringLiteral("service@bank.test <>") },
        { "a controlled real address", QStringLiteral("service@bank.test <\u202Eattacker@evil.test>"),
            QStringLiteral("service@bank.test <") + fsi + QStringLiteral("attacker@evil.test") + pdi + u'>' },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownSender(c.addressText).text(), c.shown);
    }

    // A long look-alike is cut so the real address stays in reach.
    const ShownName longName = shownSender(QString(500, u'x') + QStringLiteral("@bank.test <attacker@evil.test>"));
    EXPECT_EQ(longName.name, QString(ShownName::lookAlikeLimit, u'x') + QChar(0x2026));
    EXPECT_EQ(longName.addressSuffix(), QStringLiteral(" <attacker@evil.test>"));
    // Another name is never cut here.
    EXPECT_EQ(shownSender(QString(500, u'y') + QStringLiteral(" <y@x.org>")).name, QString(500, u'y'));
}
