/*
 * Turns a raw header block into a MessageHeader in two passes: splitFields sorts the lines into
 * one list of raw values per Field, then parse hands each value to the reader for its kind.
 * Between the passes, address lists that reached the size limit are cut back to a comma and NUL
 * bytes are replaced, so that the readers can pass the text to libetpan's C functions. The
 * address, id and date readers strip comments, let libetpan parse, and fall back or give nothing
 * where it fails. What libetpan allocates is freed in the function that asked for it, once its
 * contents are copied into our own values.
 */
#include "imapkit/internal/HeaderParser.h"

#include "imapkit/Charset.h"
#include "imapkit/EncodedWords.h"

#include <libetpan/libetpan.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace imapkit {

namespace {

// The values index both fieldNames and the array splitFields returns, so a new field needs its
// name at the same place in fieldNames. Count stays last because it sizes both.
enum class Field { MessageID, References, Date, From, To, Cc, Bcc, ReplyTo, Subject, Count };

// Lower case throughout, because fieldIndex lowers the incoming name and compares for equality.
constexpr std::array<std::string_view, std::size_t(Field::Count)> fieldNames
    = { "message-id", "references", "date", "from", "to", "cc", "bcc", "reply-to", "subject" };

// Picks the fields whose values cutAddressList may shorten at a comma; in a subject or a date a
// comma is plain text.
bool isAddressList(Field field)
{
    return field == Field::From || field == Field::To || field == Field::Cc || field == Field::Bcc
        || field == Field::ReplyTo;
}

std::string trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

int fieldIndex(std::string_view name)
{
    // The longest known name has 10 characters, so a name past 16 can match nothing; refusing it
    // first keeps a huge name from being copied.
    if (name.size() > 16)
        return -1;
    std::string lower;
    // The cast matters for bytes above 0x7F: tolower accepts no negative value but EOF, and char
    // may be signed.
    for (const char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames[i] == lower)
            return int(i);
    }
    return -1;
}

// Recipient fields count at every occurrence, as readers of RFC 5322 take
// them; of every other field only the first is read.
bool isRepeatable(Field field)
{
    return field == Field::To || field == Field::Cc || field == Field::Bcc;
}

// The unfolded values of the fields we read, each occurrence kept apart.
std::array<std::vector<std::string>, std::size_t(Field::Count)> splitFields(std::string_view bytes)
{
    std::array<std::vector<std::string>, std::size_t(Field::Count)> fields;
    // The value that folded lines continue. It is null while the field at hand is one we skip, so
    // that its folded lines are dropped with it, and it is reset before the next emplace_back
    // could move what it points to.
    std::string *current = nullptr;
    bool full = false;
    const auto append = [&](std::string_view text) {
        if (!current || full)
            return;
        // This cannot wrap, since a value does not grow past maximumFieldSize. With 65,530 bytes
        // held and a 10-byte line to add, room is 6: six bytes are kept and the field is full.
        const std::size_t room = HeaderParser::maximumFieldSize - current->size();
        if (text.size() > room) {
            text = text.substr(0, room);
            full = true;
        }
        current->append(text);
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Lines end at LF, with or without a CR before it; a last line without LF runs to the end
        // of the bytes.
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break; // the end of the header
        // Must come before the search for a colon: a folded line such as " Re: more" would
        // otherwise pass for a field of its own.
        if (line.front() == ' ' || line.front() == '\t') {
            append(line); // a folded line: the line break goes, the white space stays
            continue;
        }
        current = nullptr;
        full = false;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        // Blanks before the colon are dropped, so "Subject : x" still counts as a subject.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        const int index = fieldIndex(name);
        // The test is for an earlier occurrence, not for earlier text: an empty "Subject:" still
        // keeps a later one out.
        if (index < 0 || (!fields[std::size_t(index)].empty() && !isRepeatable(Field(index))))
            continue;
        current = &fields[std::size_t(index)].emplace_back();
        append(line.substr(colon + 1));
    }
    return fields;
}

// NUL would end the C strings libetpan works on, and whatever followed it
// would be lost from view.
std::string withoutNul(std::string text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Each NUL becomes U+FFFD, three bytes in UTF-8, so the result may be longer than the
        // input and than maximumFieldSize.
        if (c == '\0')
            result += "\xEF\xBF\xBD";
        else
            result += c;
    }
    return result;
}

// Comments (parenthesised, nestable) carry nothing we read; taking them out
// here keeps libetpan's recursive comment parser from seeing them.
std::string withoutComments(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // A counter instead of recursion, so nesting costs no stack. Each outermost comment leaves one
    // blank to keep the words around it apart: "a(x(y))b" becomes "a b". A comment that is not
    // closed takes the rest of the text with it.
    std::size_t depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (depth > 0) {
            // An escaped bracket neither opens nor closes a comment, so the character after the
            // backslash is skipped.
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                result += ' ';
            continue;
        }
        // Parentheses inside quotes are text: "Sales (EU)" in quotes comes through unchanged,
        // escapes included.
        if (quoted) {
            result += c;
            if (c == '\\' && i + 1 < text.size())
                result += text[++i];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        if (c == '(')
            depth = 1;
        else
            result += c;
    }
    return result;
}

// Gives an empty name for null. Quotes and escapes are resolved before decoding, so that quotes or
// backslashes which only appear through decoding are not taken for syntax here.
std::string displayNameOf(const char *raw)
{
    if (!raw)
        return {};
    std::string_view name(raw);
    std::string unquoted;
    // libetpan leaves the quotes around a quoted name that holds encoded words.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '\\' && i + 1 < name.size())
                ++i;
            unquoted += name[i];
        }
    } else {
        unquoted = name;
    }
    return trimmed(EncodedWords::decode(unquoted));
}

// The mailbox must not be null, though either of its strings may be. Unlike the display name, the
// address does not go through EncodedWords::decode.
Address addressOf(const mailimf_mailbox *mailbox)
{
    Address address;
    address.displayName = displayNameOf(mailbox->mb_display_name);
    if (mailbox->mb_addr_spec)
        address.mailbox = trimmed(EncodedWords::readable(Charset::unlabelledToUtf8(mailbox->mb_addr_spec)));
    return address;
}

// Where the list element that starts at `from` ends: the next comma outside
// quotes, angle brackets and groups ("name: a, b;"), or the end.
std::size_t elementEnd(std::string_view text, std::size_t from)
{
    // In the list "A, B" <a@x>, c@y the comma at offset 2 is inside quotes, so the search from 0
    // returns 12, the comma behind the closing angle bracket.
    bool quoted = false;
    bool group = false;
    int angle = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (angle == 0 && c == ':') {
            // A colon inside angle brackets opens no group; it may belong to a source route such
            // as <@a,@b:c@d>.
            group = true;
        } else if (angle == 0 && c == ';') {
            group = false;
        } else if (c == ',' && angle == 0 && !group) {
            return i;
        }
    }
    // A quote, bracket or group left open also ends up here, so the element takes in the rest of
    // the text.
    return text.size();
}

// A group adds its members one by one and its own name is dropped. An empty group adds nothing but
// still counts as read, so addressesOf keeps no fallback name for it.
void appendAddresses(std::vector<Address> &addresses, const mailimf_address &address)
{
    if (address.ad_type == MAILIMF_ADDRESS_MAILBOX && address.ad_data.ad_mailbox) {
        addresses.push_back(addressOf(address.ad_data.ad_mailbox));
    } else if (address.ad_type == MAILIMF_ADDRESS_GROUP && address.ad_data.ad_group
        && address.ad_data.ad_group->grp_mb_list) {
        for (clistiter *i = clist_begin(address.ad_data.ad_group->grp_mb_list->mb_list); i; i = clist_next(i))
            addresses.push_back(addressOf(static_cast<mailimf_mailbox *>(clist_content(i))));
    }
}

// Goes through the list one element at a time, so that a piece libetpan cannot read costs only
// itself and not the addresses around it.
std::vector<Address> addressesOf(const std::string &raw)
{
    const std::string text = withoutComments(raw);
    std::vector<Address> addresses;
    std::size_t at = 0;
    while (at < text.size()) {
        // Skips empty elements, as in "a@x,,b@y". Afterwards at stands on something other than a
        // comma, so elementEnd returns a larger offset and the loop is sure to advance.
        while (at < text.size() && (text[at] == ',' || std::isspace(static_cast<unsigned char>(text[at]))))
            ++at;
        if (at >= text.size())
            break;
        std::size_t next = at;
        mailimf_address *parsed = nullptr;
        const std::size_t end = elementEnd(text, at);
        // With end given as the length, libetpan sees nothing of the elements that follow; next
        // comes back as the offset where it stopped.
        if (mailimf_address_parse(text.data(), end, &next, &parsed) == MAILIMF_NO_ERROR) {
            // Owns the parse from here on, so it is freed both on the continue below and on the
            // way to the fallback.
            std::unique_ptr<mailimf_address, decltype(&mailimf_address_free)> address(parsed, mailimf_address_free);
            // An address followed by more words is not one libetpan read
            // whole; one without a domain may be words it ran together.
            const bool whole = next > at && trimmed(std::string_view(text).substr(next, end - next)).empty();
            const bool domainless = address->ad_type == MAILIMF_ADDRESS_MAILBOX && address->ad_data.ad_mailbox
                && (!address->ad_data.ad_mailbox->mb_addr_spec
                    || !std::strchr(address->ad_data.ad_mailbox->mb_addr_spec, '@'));
            if (whole && !domainless) {
                appendAddresses(addresses, *address);
                at = end;
                continue;
            }
        }
        // Not an address libetpan can read: keep its text, whole, as a name
        // rather than lose it. It is no address: a part of it in angle
        // brackets would pass for the sender's.
        std::string element = trimmed(EncodedWords::decode(std::string_view(text).substr(at, end - at)));
        if (!element.empty())
            addresses.push_back(Address { std::move(element), {} });
        at = end;
    }
    return addresses;
}

std::string messageIDText(std::string_view id)
{
    return trimmed(EncodedWords::readable(Charset::unlabelledToUtf8(id)));
}

std::optional<std::string> messageIDOf(const std::string &raw)
{
    const std::string text = withoutComments(raw);
    std::size_t at = 0;
    char *id = nullptr;
    if (mailimf_msg_id_parse(text.data(), text.size(), &at, &id) == MAILIMF_NO_ERROR) {
        // The id must be copied before it is freed on the next line.
        std::string result = messageIDText(id);
        mailimf_msg_id_free(id);
        if (!result.empty())
            return result;
    }
    // Without an id from libetpan the whole text serves as one. A bracket comes off each end
    // independently, so "<abc" and "abc>" both give "abc"; trimming goes first because a blank
    // would hide the bracket.
    std::string fallback = trimmed(text);
    if (!fallback.empty() && fallback.front() == '<')
        fallback.erase(0, 1);
    if (!fallback.empty() && fallback.back() == '>')
        fallback.pop_back();
    fallback = messageIDText(fallback);
    if (fallback.empty())
        return std::nullopt;
    return fallback;
}

// Has no fallback, unlike messageIDOf: where libetpan reads no list, the result is empty. Ids keep
// their order in the header.
std::vector<std::string> referencesOf(const std::string &raw)
{
    const std::string text = withoutComments(raw);
    std::vector<std::string> ids;
    std::size_t at = 0;
    clist *list = nullptr;
    if (mailimf_msg_id_list_parse(text.data(), text.size(), &at, &list) == MAILIMF_NO_ERROR) {
        for (clistiter *i = clist_begin(list); i; i = clist_next(i)) {
            if (std::string id = messageIDText(static_cast<const char *>(clist_content(i))); !id.empty())
                ids.push_back(std::move(id));
        }
        // clist_free releases the list's cells but not what they point to, so the ids have to be
        // freed first.
        for (clistiter *i = clist_begin(list); i; i = clist_next(i))
            mailimf_msg_id_free(static_cast<char *>(clist_content(i)));
        clist_free(list);
    }
    return ids;
}

std::optional<std::chrono::sys_seconds> dateOf(const std::string &raw)
{
    const std::string text = withoutComments(raw);
    std::size_t at = 0;
    mailimf_date_time *parsed = nullptr;
    if (mailimf_date_time_parse(text.data(), text.size(), &at, &parsed) != MAILIMF_NO_ERROR)
        return std::nullopt;
    // Copied by value so that the parse can be freed before the early return below.
    const mailimf_date_time date = *parsed;
    mailimf_date_time_free(parsed);

    // For example 24 becomes 2024, 99 becomes 1999 and 124 becomes 2024; from 1000 up the year
    // stands as written.
    int year = date.dt_year;
    if (year >= 0 && year < 50)
        year += 2000; // two-digit years, as RFC 5322 reads them
    else if (year >= 50 && year < 1000)
        year += 1900;
    const int zone = date.dt_zone; // +hhmm as a number
    // Splits the absolute value, so that the sign later covers hours and minutes alike: -0330
    // gives 3 and 30, hence an offset of -210 minutes.
    const int zoneHours = std::abs(zone) / 100, zoneMinutes = std::abs(zone) % 100;
    const std::chrono::year_month_day day { std::chrono::year(year), std::chrono::month(unsigned(date.dt_month)),
        std::chrono::day(unsigned(date.dt_day)) };
    // Day.ok() refuses days the month lacks, such as 30 February. Second 60 is let through for
    // leap seconds and runs over into the next minute.
    if (year < 1900 || year > 9999 || date.dt_month < 1 || date.dt_month > 12 || date.dt_day < 1 || !day.ok()
        || date.dt_hour < 0 || date.dt_hour > 23 || date.dt_min < 0 || date.dt_min > 59 || date.dt_sec < 0
        || date.dt_sec > 60 || zoneHours > 23 || zoneMinutes > 59)
        return std::nullopt;
    // Taking the offset away gives UTC: 10:00 at +0200 has an offset of 120 minutes and becomes
    // 08:00.
    const auto offset = std::chrono::minutes((zone < 0 ? -1 : 1) * (zoneHours * 60 + zoneMinutes));
    return std::chrono::sys_days(day) + std::chrono::hours(date.dt_hour) + std::chrono::minutes(date.dt_min)
        + std::chrono::seconds(date.dt_sec) - offset;
}

// An address list cut at the field limit ends at its last whole element.
void cutAddressList(std::string &value)
{
    if (value.size() < HeaderParser::maximumFieldSize)
        return;
    // A value exactly at the limit cannot be told from a cut one, so it gives up its last element
    // too. Without a comma the value stays as it is.
    if (const std::size_t comma = value.rfind(','); comma != std::string::npos)
        value.resize(comma);
}

} // namespace

MessageHeader HeaderParser::parse(std::string_view bytes)
{
    auto fields = splitFields(bytes.substr(0, std::min(bytes.size(), maximumHeaderSize)));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::string &value : fields[i]) {
            // The cut must come before withoutNul: each replaced NUL adds two bytes, which could
            // lift an uncut list to the limit and cost it an address it holds whole.
            if (isAddressList(Field(i)))
                cutAddressList(value);
            value = withoutNul(std::move(value));
        }
    }
    // Null means the header lacks the field; a field that is present but empty gives a pointer to
    // an empty string.
    const auto field = [&](Field f) -> const std::string * {
        const std::vector<std::string> &values = fields[std::size_t(f)];
        return values.empty() ? nullptr : &values.front();
    };
    const auto everyAddress = [&](Field f) {
        std::vector<Address> addresses;
        for (const std::string &value : fields[std::size_t(f)]) {
            std::vector<Address> more = addressesOf(value);
            addresses.insert(
                addresses.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        return addresses;
    };

    MessageHeader header;
    if (field(Field::MessageID))
        header.messageID = messageIDOf(*field(Field::MessageID));
    if (field(Field::References))
        header.references = referencesOf(*field(Field::References));
    if (field(Field::Date))
        header.date = dateOf(*field(Field::Date));
    // Only the first entry of a From list is kept; if none can be read, header.from stays as it
    // was constructed.
    if (field(Field::From)) {
        std::vector<Address> from = addressesOf(*field(Field::From));
        if (!from.empty())
            header.from = std::move(from.front());
    }
    header.to = everyAddress(Field::To);
    header.cc = everyAddress(Field::Cc);
    header.bcc = everyAddress(Field::Bcc);
    if (field(Field::ReplyTo))
        header.replyTo = addressesOf(*field(Field::ReplyTo));
    // Parentheses are ordinary text in a subject, so withoutComments is not applied.
    if (field(Field::Subject))
        header.subject = trimmed(EncodedWords::decode(*field(Field::Subject)));
    return header;
}

} // namespace imapkit
