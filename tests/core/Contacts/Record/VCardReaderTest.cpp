// The vCard reader over the versions and encodings address books write, and
// over files that are not what they claim: limits, broken escapes, markup.
#include "support/QtPrinters.h"

#include "Contacts/VCardReader.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Each line passed in must bring its own CRLF. Without it END:VCARD would be glued to the last
// property and the card would have no end.
QByteArray card(const QByteArray &lines)
{
    return "BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

TEST(VCardReaderTest, ReadsNamesAndAddressesOfEveryVersion)
{
    // The people column lists given name, family name, additional name and addresses, while N in a
    // card puts the family name first. So "N:Brandt;Ivo;K" is expected as Ivo, Brandt, K.
    struct Row {
        const char *name;
        QByteArray file;
        std::vector<AddressBookPerson> people;
    };
    // The row with bad bytes passes the length 13 because the text starts with a NUL, which would
    // otherwise end it at once: 3 raw bytes, a blank, 7 letters, CR and LF. Its last card has no
    // END:VCARD and yields no person, yet the read still reports no error.
    const std::vector<Row> rows {
        { "3.0", card("VERSION:3.0\r\nN:Brandt;Ivo;K;;\r\nFN:Ivo Brandt\r\nEMAIL;TYPE=INTERNET:ivo@brandt.example\r\n"),
            { { "Ivo", "Brandt", "K", { "ivo@brandt.example" } } } },
        { "4.0 with a group prefix and LF only",
            "BEGIN:VCARD\nVERSION:4.0\nN:Quill;Nora;;;\nitem1.EMAIL;PREF=1:nora@quill.example\nEND:VCARD\n",
            { { "Nora", "Quill", "", { "nora@quill.example" } } } },
        { "2.1 quoted-printable in its charset",
            card("VERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\n"
                 "EMAIL;INTERNET:jm@x.example\r\n"),
            { { QString::fromUtf8("Jörg"), QString::fromUtf8("Müller"), "", { "jm@x.example" } } } },
        { "2.1 soft line break", card("VERSION:2.1\r\nN;QUOTED-PRINTABLE:Lo=\r\nng;Ann\r\nEMAIL:a@x.example\r\n"),
            { { "Ann", "Long", "", { "a@x.example" } } } },
        { "folded N", card("VERSION:3.0\r\nN:Ver\r\n ylong;Fo\r\n\tlded;;;\r\nEMAIL:v@x.example\r\n"),
            { { "Folded", "Verylong", "", { "v@x.example" } } } },
        { "escaped ;", card("VERSION:3.0\r\nN:Smith\\; Jones;Al\\,ex;;;\r\nEMAIL:s@x.example\r\n"),
            { { "Al,ex", "Smith; Jones", "", { "s@x.example" } } } },
        { "no EMAIL", card("VERSION:3.0\r\nN:Nobody;No;;;\r\n"), { { "No", "Nobody", "", {} } } },
        { "three EMAILs, markup and blanks left out",
            card("VERSION:3.0\r\nN:Tri;Ple;;;\r\nEMAIL:one@x.example\r\nEMAIL;TYPE=work:two@x.example\r\n"
                 "EMAIL:<script>@x\r\nEMAIL:\r\nEMAIL:mailto:three@x.example\r\n"),
            { { "Ple", "Tri", "", { "one@x.example", "two@x.example", "three@x.example" } } } },
        { "unknown charset read as UTF-8, broken escape kept",
            card("VERSION:2.1\r\nN;CHARSET=X-NONE;QUOTED-PRINTABLE:=ZZ=C3=A9;B\r\nEMAIL:b@x.example\r\n"),
            { { "B", QString::fromUtf8("=ZZé"), "", { "b@x.example" } } } },
        { "bad bytes between cards",
            QByteArray("\x00\xff\xfe garbage\r\n", 13) + card("N:Ok;Ay;;;\r\nEMAIL:ok@x.example\r\n")
                + "BEGIN:VCARD\r\nN:Cut;Off", // unterminated: dropped
            { { "Ay", "Ok", "", { "ok@x.example" } } } },
    };
    for (const Row &row : rows) {
        const VCardReader::Result read = VCardReader::read(row.file);
        EXPECT_FALSE(read.error) << row.name;
        EXPECT_EQ(read.people, row.people) << row.name;
    }
}

TEST(VCardReaderTest, HostileFilesStopAtTheLimitsOrFailClearly)
{
    // The length 10 is spelled out so that the two closing NUL bytes are part of the input.
    EXPECT_EQ(VCardReader::read(QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)).error, "The file holds no vCard.");
    EXPECT_EQ(VCardReader::read(QByteArray()).error, "The file holds no vCard.");
    EXPECT_TRUE(VCardReader::read(QByteArray(VCardReader::maxBytes + 1, 'x')).error);

    QByteArray endless = "BEGIN:VCARD\r\nN:A;B;;;\r\nNOTE:x";
    // Every blank becomes CRLF, blank, y, so the physical lines are tiny and only the unfolded
    // NOTE, "x" plus maxLineBytes letters, is over the limit. A check on physical lines alone
    // would let it through.
    endless += QByteArray(VCardReader::maxLineBytes, ' ').replace(' ', "\r\n y");
    endless += "\r\nEMAIL:kept@x.example\r\nEND:VCARD\r\n";
    const VCardReader::Result folded = VCardReader::read(endless);
    // ASSERT rather than EXPECT, because people[0] is read next.
    ASSERT_EQ(folded.people.size(), 1u) << "an endless folded line is dropped, the card kept";
    EXPECT_EQ(folded.people[0].emails, QStringList { "kept@x.example" });

    // Here the name is one unfolded line of over 100000 bytes. Losing it costs the card its name
    // but not its address.
    const QByteArray longName = card("N:" + QByteArray(100000, 'n') + ";A;;;\r\nEMAIL:a@x.example\r\n");
    const VCardReader::Result named = VCardReader::read(longName);
    ASSERT_EQ(named.people.size(), 1u);
    EXPECT_EQ(named.people[0].familyName, "") << "a name line past the line limit is dropped";
    EXPECT_EQ(named.people[0].emails, QStringList { "a@x.example" });

    const QByteArray one = card("N:A;B;;;\r\nEMAIL:a@x.example\r\n");
    QByteArray many;
    many.reserve(one.size() * (VCardReader::maxCards + 5));
    // Five cards more than the cap are written, all alike, so the result also shows that equal
    // cards are not merged.
    for (std::size_t i = 0; i < VCardReader::maxCards + 5; ++i)
        many += one;
    const VCardReader::Result capped = VCardReader::read(many);
    EXPECT_EQ(capped.people.size(), VCardReader::maxCards);
    // Reaching the cap is no failure: the first maxCards people are delivered, truncated is set
    // and error stays unset. A file over maxBytes, in contrast, is an error.
    EXPECT_TRUE(capped.truncated);
    EXPECT_FALSE(capped.error);
}
