/*
 * Finds out which body part a literal belongs to by scanning the reply text, without keeping state
 * between reports. positionOf looks back from the end of the reply for the announcement; at walks
 * forward from the first byte to a given position, following lines, quotes, lists and earlier
 * literals. The forward walk is needed because bytes inside a string or a literal may look just
 * like an item. The FETCH list, its depth, the last UID and the last word, tracked on the way,
 * name the owner on arrival.
 */
#include "imapkit/internal/LiteralOwner.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace imapkit {

namespace {

// More digits than any literal size or UID has.
constexpr std::size_t maximumDigits = 19;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

// The start of an announcement "{digits}" CRLF that ends at `end`, and its
// number.
std::optional<std::pair<std::size_t, std::uint64_t>> announcementEndingAt(std::string_view reply, std::size_t end)
{
    if (end < 4 || end > reply.size() || reply.substr(end - 3, 3) != "}\r\n")
        return std::nullopt;
    const std::size_t digitsEnd = end - 3;
    std::size_t first = digitsEnd;
    // Stops after 19 digits: the largest such number, 9999999999999999999, still fits 64 bits, so
    // value cannot overflow. A longer run leaves a digit where "{" is due and gives nothing.
    while (first > 0 && isDigit(reply[first - 1]) && digitsEnd - first < maximumDigits)
        --first;
    if (first == digitsEnd || first == 0 || reply[first - 1] != '{')
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = first; i < digitsEnd; ++i)
        value = value * 10 + std::uint64_t(reply[i] - '0');
    // For "BODY[1] {12}" CRLF, digitsEnd is 11 and first is 9, so the result is position 8, the
    // "{", and the number 12.
    return std::make_pair(first - 1, value);
}

// The part id of "BODY[1.2]" or "BODY[1.2]<0>", as a part id is written.
std::optional<std::string> partOf(std::string_view item)
{
    constexpr std::string_view prefix = "BODY[";
    if (item.size() <= prefix.size() || !equalsIgnoringCase(item.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::size_t close = item.find(']', prefix.size());
    if (close == std::string_view::npos)
        return std::nullopt;
    // What follows "]" must be empty or "<digits>". The size test refuses "<>", for which all_of
    // would hold with nothing to check.
    const std::string_view origin = item.substr(close + 1);
    if (!origin.empty()
        && (origin.size() < 3 || origin.front() != '<' || origin.back() != '>'
            || !std::all_of(origin.begin() + 1, origin.end() - 1, isDigit)))
        return std::nullopt;
    std::string id;
    std::uint64_t number = 0;
    bool digits = false;
    // Runs one step onto the "]", so the last number is closed by the same branch as one before a
    // dot: "BODY[1.2]" adds "1" at the dot and ".2" at the bracket. "BODY[]", "BODY[1..2]" and
    // "BODY[0]" fail there for want of a number above 0, and "BODY[HEADER]" fails at its first
    // letter.
    for (std::size_t i = prefix.size(); i <= close; ++i) {
        if (i == close || item[i] == '.') {
            if (!digits || number == 0)
                return std::nullopt;
            // Writing the number anew drops leading zeros, so "01" and "1" give the same id.
            id += (id.empty() ? "" : ".") + std::to_string(number);
            number = 0;
            digits = false;
        } else if (isDigit(item[i])) {
            number = number * 10 + std::uint64_t(item[i] - '0');
            digits = true;
            // Tested after each digit, which keeps number far below the 64-bit range however many
            // digits come.
            if (number > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return id;
}

// Gives 0 for anything that is not a 32-bit number in digits. The largest, 4294967295, has ten
// digits, so value cannot overflow.
std::uint32_t uidOf(std::string_view word)
{
    std::uint64_t value = 0;
    if (word.empty() || word.size() > 10 || !std::all_of(word.begin(), word.end(), isDigit))
        return 0;
    for (const char c : word)
        value = value * 10 + std::uint64_t(c - '0');
    return value > std::numeric_limits<std::uint32_t>::max() ? 0 : std::uint32_t(value);
}

} // namespace

std::optional<std::size_t> LiteralOwner::positionOf(std::string_view reply, std::size_t size)
{
    // While its bytes arrive the reply ends with the announcement; once they
    // are all in, libetpan has cut it to "{0}".
    if (const auto last = announcementEndingAt(reply, reply.size());
        last && (last->second == size || last->second == 0))
        return last->first;
    // A literal that came whole with the line before it stays in the text.
    if (size > 0 && size <= reply.size()) {
        if (const auto before = announcementEndingAt(reply, reply.size() - size); before && before->second == size)
            return before->first;
    }
    return std::nullopt;
}

std::optional<LiteralOwner> LiteralOwner::at(std::string_view reply, std::size_t position)
{
    if (position >= reply.size() || reply[position] != '{')
        return std::nullopt;
    constexpr std::size_t none = std::string_view::npos;
    bool lineStart = true;
    bool fetch = false; // in the item list of a FETCH response
    std::size_t depth = 0;
    std::uint32_t uid = 0;
    bool uidNext = false;
    std::string_view item; // the word right before, at the top of the list
    std::size_t atomStart = none;

    // Closes the word begun at atomStart, if one is open. Words count only at depth 1 of a FETCH
    // list; deeper ones, such as those of an envelope, must not replace the item.
    const auto endAtom = [&](std::size_t end) {
        if (atomStart == none)
            return;
        const std::string_view word = reply.substr(atomStart, end - atomStart);
        atomStart = none;
        if (!fetch || depth != 1)
            return;
        // The word after UID is its value and no item: in "UID 7 BODY[1] {5}" uid becomes 7 and
        // BODY[1] the item.
        if (uidNext) {
            uid = uidOf(word);
            uidNext = false;
            item = {};
            return;
        }
        uidNext = equalsIgnoringCase(word, "UID");
        item = word;
    };
    // A value that is no word (a string, a literal, a list) ends an item.
    const auto value = [&] {
        item = {};
        uidNext = false;
    };

    std::size_t i = 0;
    while (i < position) {
        // Resetting here keeps one response's UID from passing to the next. Text after a literal
        // continues the same response, so the literal branch leaves lineStart alone.
        if (lineStart) {
            lineStart = false;
            fetch = false;
            depth = 0;
            uid = 0;
            value();
            // "* <number> FETCH ("
            if (reply.substr(i, 2) == "* ") {
                std::size_t j = i + 2;
                const std::size_t digits = j;
                while (j < position && isDigit(reply[j]))
                    ++j;
                if (j > digits && equalsIgnoringCase(reply.substr(j, 8), " FETCH (")) {
                    fetch = true;
                    depth = 1;
                    // The opening bracket is skipped along with the keyword, which is why depth is
                    // set to 1 by hand.
                    i = j + 8;
                    continue;
                }
            }
        }
        const char c = reply[i];
        if (c == '"') {
            endAtom(i);
            // If the string reaches past position, the walk ends with no item, so a "{" inside
            // quotes has no owner.
            for (++i; i < position && reply[i] != '"'; ++i) {
                if (reply[i] == '\\')
                    ++i;
            }
            ++i;
            value();
        } else if (c == '{') {
            endAtom(i);
            // An announcement: its bytes follow (none once cut to "{0}").
            std::size_t j = i + 1;
            std::uint64_t size = 0;
            while (j < reply.size() && isDigit(reply[j]) && j - i <= maximumDigits)
                size = size * 10 + std::uint64_t(reply[j++] - '0');
            if (j > i + 1 && reply.substr(j, 3) == "}\r\n") {
                // Jumps over the literal's bytes, so brackets, quotes and line breaks in them
                // change nothing. The clamp keeps i within the reply when fewer bytes are there
                // than announced.
                i = std::size_t(std::min<std::uint64_t>(reply.size(), j + 3 + size));
                value();
            } else {
                // No announcement, so "{" simply starts a word.
                atomStart = i++;
            }
        } else if (c == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') {
            endAtom(i);
            lineStart = true;
            i += 2;
        } else if (c == '(' || c == ')' || c == ' ') {
            // The word is closed before depth changes because it belongs to the list it stands in:
            // in "FLAGS (x)" FLAGS counts at depth 1 and x at 2.
            endAtom(i);
            if (c == '(')
                ++depth;
            else if (c == ')' && depth > 0)
                --depth;
            // A space leaves the item standing, since one separates "BODY[1]" from its "{5}".
            if (c != ' ')
                value();
            ++i;
        } else if (c == '[') {
            // A section may hold spaces and lists ("HEADER.FIELDS (To)").
            if (atomStart == none)
                atomStart = i;
            const std::size_t close = reply.find(']', i);
            // When the section is still open at position, the word ends without its "]" and partOf
            // refuses it.
            i = close == none || close >= position ? position : close + 1;
        } else {
            if (atomStart == none)
                atomStart = i;
            ++i;
        }
    }
    endAtom(position);
    // The item is empty when a string, list or other literal came between the last word and
    // position.
    if (!fetch || depth != 1 || item.empty())
        return std::nullopt;
    std::optional<std::string> partID = partOf(item);
    if (!partID)
        return std::nullopt;
    return LiteralOwner { position, uid, std::move(*partID) };
}

} // namespace imapkit
