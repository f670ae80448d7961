// Charsets, transfer encodings and MIME parameters of received mail: labels
// lie and encodings break, so every case must come out as readable UTF-8 and
// bytes, with nothing silently dropped.
#include "imapkit/Charset.h"
#include "imapkit/MimeParameters.h"
#include "imapkit/TransferEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace imapkit;
using namespace std::string_literals;

namespace {

// U+FFFD, the Unicode replacement character, as UTF-8. It marks the place of a byte that could not
// be decoded.
const std::string decodedReplacement = "\xEF\xBF\xBD";

// Turns a case's description into a test name by putting an underscore for whatever is not a
// letter or digit. The three parameterised suites of this file share it; names have to be unique
// only within one suite.
std::string decodingCaseName(const char *text)
{
    std::string name;
    for (const char *c = text; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct DecodeCharsetCase {
    const char *name;
    // Holds its own length, so the case written with the s suffix keeps its NUL. A plain literal
    // would end at the NUL.
    std::string bytes;
    // The label as the mail gives it, possibly quoted, padded with spaces, unknown or empty.
    const char *charset;
    std::string text;
};

// In UTF-8 text a broken sequence costs one replacement character per byte: the cut-off E2 82
// gives two, and the five bytes of the overlong and surrogate forms give five. With an unknown
// charset, valid UTF-8 is read as such and anything else as single-byte text, so E9 74 E9 becomes
// "été". A us-ascii label on 8-bit text gets the same reading.
const DecodeCharsetCase decodeCharsetCases[] = {
    { "latin 1", "Bonjour, voil\xE0 un caf\xE9 cr\xE8me", "iso-8859-1", "Bonjour, voilà un café crème" },
    // Mail labelled Latin-1 is often Windows-1252: curly quotes and the euro.
    { "latin 1 label on windows 1252 text", "\x93quoted\x94 \x80", "ISO-8859-1", "“quoted” €" },
    { "koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!", "koi8-r", "Привет, мир!" },
    { "a quoted charset name with spaces", "\xF0\xD2\xC9\xD7\xC5\xD4", " \"KOI8-R\" ", "Привет" },
    { "shift jis", "\x93\xFA\x96\x7B", "shift_jis", "日本" },
    { "a stateful encoding", "\x1B$BF|K\\\x1B(B", "iso-2022-jp", "日本" },
    { "utf-8 with a broken sequence", "ok \xC3 and \xE2\x82", "utf-8",
        "ok " + decodedReplacement + " and " + decodedReplacement + decodedReplacement },
    { "utf-8 overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "UTF-8",
        decodedReplacement + decodedReplacement + decodedReplacement + decodedReplacement + decodedReplacement },
    { "invalid bytes in a known charset", "a\x80z", "shift_jis", "a" + decodedReplacement + "z" },
    { "unknown charset with utf-8 text", "\xC3\xA9t\xC3\xA9", "x-unknown-charset", "été" },
    { "unknown charset with 8-bit text", "\xE9t\xE9", "x-unknown-charset", "été" },
    { "us-ascii label on 8-bit text", "caf\xE9", "us-ascii", "café" },
    { "no label", "caf\xC3\xA9", "", "café" },
    { "NUL bytes are text too", "a\0b"s, "iso-8859-1", "a\0b"s },
};

class CharsetTest : public testing::TestWithParam<DecodeCharsetCase> { };

} // namespace

TEST_P(CharsetTest, ConvertsToUtf8)
{
    const DecodeCharsetCase &c = GetParam();
    const std::string text = Charset::toUtf8(c.bytes, c.charset);
    EXPECT_EQ(text, c.text);
    // Checks the validator against the converter: replacement characters and NUL must count as
    // valid UTF-8.
    EXPECT_TRUE(Charset::isValidUtf8(text));
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetTest, testing::ValuesIn(decodeCharsetCases),
    [](const auto &info) { return decodingCaseName(info.param.name); });

namespace {

struct EncodingCase {
    const char *name;
    Encoding encoding;
    // Binary cases need the s suffix here and in the decoded value, or the string would end at its
    // first NUL.
    std::string encoded;
    std::string decoded;
};

// Base64 skips characters outside its alphabet but ends at the first "=": "SGk=IGFnYWlu" is "Hi"
// and the rest is ignored. Quoted-printable removes white space at the end of a line and of the
// input, also between a soft break's "=" and its line end, and leaves escapes it cannot read, such
// as "=XY", as they are. The other encodings return the input byte for byte, even where it looks
// like an escape.
const EncodingCase encodingCases[] = {
    { "base64 in lines", Encoding::Base64, "SGVsbG8s\r\nIHdvcmxk\r\nIQ==\r\n", "Hello, world!" },
    { "base64 without padding", Encoding::Base64, "SGVsbG8", "Hello" },
    { "base64 with junk between", Encoding::Base64, "SG*Vs\tbG 8=", "Hello" },
    { "base64 stops at padding", Encoding::Base64, "SGk=IGFnYWlu", "Hi" },
    { "base64 of binary", Encoding::Base64, "AP8AgA==", "\0\xFF\0\x80"s },
    { "quoted-printable escapes in either case", Encoding::QuotedPrintable, "caf=C3=a9", "café" },
    { "quoted-printable soft line breaks", Encoding::QuotedPrintable, "one=\r\ntwo=  \r\nthree=\nfour",
        "onetwothreefour" },
    { "quoted-printable hard line breaks stay", Encoding::QuotedPrintable, "a\r\nb\nc", "a\r\nb\nc" },
    { "quoted-printable drops trailing white space", Encoding::QuotedPrintable, "end  \r\nnext\t\nlast ",
        "end\r\nnext\nlast" },
    { "quoted-printable keeps inner white space", Encoding::QuotedPrintable, "a  b\tc", "a  b\tc" },
    { "quoted-printable keeps a broken escape", Encoding::QuotedPrintable, "100% =XY =4", "100% =XY =4" },
    { "quoted-printable encoded line breaks", Encoding::QuotedPrintable, "one=0D=0Atwo", "one\r\ntwo" },
    { "7bit passes through", Encoding::SevenBit, "a=C3\r\n", "a=C3\r\n" },
    { "8bit passes through", Encoding::EightBit, "\xE9t\xE9", "\xE9t\xE9" },
    { "binary passes through", Encoding::Binary, "\0\x01\x02"s, "\0\x01\x02"s },
    { "an unknown encoding passes through", Encoding::Other, "begin 644 x\r\n", "begin 644 x\r\n" },
};

class TransferEncodingTest : public testing::TestWithParam<EncodingCase> { };

} // namespace

TEST_P(TransferEncodingTest, Decodes)
{
    const EncodingCase &c = GetParam();
    EXPECT_EQ(TransferEncoding::decode(c.encoded, c.encoding), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Encodings, TransferEncodingTest, testing::ValuesIn(encodingCases),
    [](const auto &info) { return decodingCaseName(info.param.name); });

namespace {

struct ParameterCase {
    const char *name;
    // Pairs in the order in which they are added, which need not be the order of the sections.
    std::vector<std::pair<std::string, std::string>> parameters;
    const char *asked;
    // nullopt means that the parameter is absent, which is not the same as an empty value.
    std::optional<std::string> value;
};

// Sections are joined by number, not by arrival: *1 " part", *0* "été" and *2* ".txt" give "été
// part.txt". Joining stops at the first gap, so sections 0 and 2 give only section 0. Without a
// section 0 the plain value is used. A section number with a leading zero, as in name*01, does not
// count as a section.
const ParameterCase parameterCases[] = {
    { "a plain value, by any case of name", { { "NAME", "report.pdf" } }, "name", "report.pdf" },
    { "encoded words in a value", { { "name", "=?UTF-8?B?csOpc3Vtw6kucGRm?=" } }, "name", "résumé.pdf" },
    { "an extended value with charset and language", { { "filename*", "iso-8859-1'fr'r%E9sum%E9.pdf" } }, "filename",
        "résumé.pdf" },
    { "continuations in order, some encoded",
        { { "filename*1", " part" }, { "filename*0*", "utf-8''%C3%A9t%C3%A9" }, { "filename*2*", "%2Etxt" } },
        "filename", "été part.txt" },
    { "the extended value wins over the plain one", { { "filename", "plain.txt" }, { "filename*", "''extended.txt" } },
        "filename", "extended.txt" },
    { "a missing section ends the value", { { "name*0", "one" }, { "name*2", "three" } }, "name", "one" },
    { "continuations without section zero fall back to the plain value", { { "name*1", "one" }, { "name", "plain" } },
        "name", "plain" },
    { "malformed section numbers are ignored", { { "name*01", "x" }, { "name*a", "y" }, { "name*0", "ok" } }, "name",
        "ok" },
    { "an extended value without quotes is percent-decoded only", { { "name*", "a%20b" } }, "name", "a b" },
    { "a NUL in an extended value", { { "name*", "utf-8''a%00b" } }, "name", "a" + decodedReplacement + "b" },
    { "a parameter that is not there", { { "charset", "utf-8" } }, "name", std::nullopt },
};

class MimeParametersTest : public testing::TestWithParam<ParameterCase> { };

} // namespace

TEST_P(MimeParametersTest, DecodesValues)
{
    const ParameterCase &c = GetParam();
    MimeParameters parameters;
    // All parameters are added before the value is asked for, since a later one can complete or
    // override an earlier one, as filename* does with filename.
    for (const auto &[name, value] : c.parameters)
        parameters.add(name, value);
    EXPECT_EQ(parameters.value(c.asked), c.value);
}

INSTANTIATE_TEST_SUITE_P(Parameters, MimeParametersTest, testing::ValuesIn(parameterCases),
    [](const auto &info) { return decodingCaseName(info.param.name); });

TEST(MimeParametersLimits, AThousandContinuationsStopAtTheSectionLimit)
{
    MimeParameters parameters;
    // One character per section, so the length of the result is the number of sections that were
    // joined.
    for (int i = 0; i < 1000; ++i)
        parameters.add("name*" + std::to_string(i), "x");
    const std::optional<std::string> value = parameters.value("name");
    ASSERT_TRUE(value.has_value());
    // Sections 0 to 99 are kept and the other 900 ignored; going over the limit shortens the value
    // but does not discard it. The limit is written out here, so changing it in the parser means
    // changing this number.
    EXPECT_EQ(value->size(), 100u);
}
