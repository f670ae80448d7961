/*
 * Turns raw MIME parameters into readable UTF-8 values. add() stores each pair under its
 * lower-case name; value() lowers the name it is asked for and first tries extendedValue(), which
 * gathers the starred forms (name*, name*0, name*1*) from the same list, joins them in number
 * order and decodes them. When that finds nothing, the first plain parameter of the name is taken
 * and its encoded words decoded. Both routes trim spaces last.
 */
#include "imapkit/MimeParameters.h"

#include "imapkit/Charset.h"
#include "imapkit/EncodedWords.h"

#include <cctype>
#include <map>

namespace imapkit {

namespace {

// Continuations past these are not a file name any more but an attack.
constexpr int maximumSections = 100;
constexpr int maximumSectionNumber = 999;

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Gives -1 for anything but a hex digit, which is how percentDecoded() tells an escape from a
// plain "%".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is kept: "50%" stays as it is, while "%41" gives 4
        // * 16 + 1 = 65, "A".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

void MimeParameters::add(std::string name, std::string value)
{
    m_parameters.emplace_back(lowered(name), std::move(value));
}

std::optional<std::string> MimeParameters::extendedValue(std::string_view name) const
{
    struct Section {
        std::string value;
        bool encoded = false;
    };
    std::map<int, Section> sections;
    const std::string prefix = std::string(name) + "*";
    for (const auto &[key, value] : m_parameters) {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string_view rest = std::string_view(key).substr(prefix.size());
        if (rest.empty()) { // name*: one encoded value
            // Assigning overwrites a name*0 seen earlier, and try_emplace() below never replaces,
            // so name* wins in either order.
            sections[0] = { value, true };
            continue;
        }
        const bool encoded = rest.back() == '*';
        if (encoded)
            rest.remove_suffix(1);
        // Three characters at most keep number from overflowing, even when they turn out not to be
        // digits.
        if (rest.empty() || rest.size() > 3 || (rest.size() > 1 && rest.front() == '0'))
            continue;
        int number = 0;
        bool digits = true;
        for (const char c : rest) {
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
            number = number * 10 + (c - '0');
        }
        if (!digits || number > maximumSectionNumber || sections.size() >= std::size_t(maximumSections))
            continue;
        sections.try_emplace(number, Section { value, encoded });
    }
    // Without a section 0 value() falls back to the plain parameter.
    if (sections.empty() || sections.begin()->first != 0)
        return std::nullopt;

    std::string charset;
    std::string bytes;
    int expected = 0;
    for (const auto &[number, section] : sections) {
        if (number != expected++)
            break; // a missing section ends the value
        std::string_view value = section.value;
        if (number == 0 && section.encoded) {
            // charset'language'value
            const std::size_t first = value.find('\'');
            // "utf-8'en'a%20b" gives charset "utf-8" and leaves "a%20b"; with fewer than two
            // quotes the whole text is the value.
            const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos) {
                charset = std::string(value.substr(0, first));
                value.remove_prefix(second + 1);
            }
        }
        // Bytes are joined before the charset conversion, so a character split between two
        // sections still decodes.
        bytes += section.encoded ? percentDecoded(value) : std::string(value);
    }
    return trimmed(EncodedWords::readable(Charset::toUtf8(bytes, charset)));
}

std::optional<std::string> MimeParameters::value(std::string_view name) const
{
    const std::string key = lowered(name);
    if (std::optional<std::string> extended = extendedValue(key))
        return extended;
    for (const auto &[parameter, value] : m_parameters) {
        if (parameter == key)
            return trimmed(EncodedWords::decode(value));
    }
    return std::nullopt;
}

} // namespace imapkit
