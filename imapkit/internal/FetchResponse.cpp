/*
 * Turns what libetpan parsed from a FETCH answer into the kit's own values: UID, flags, raw header
 * and tree of parts, or the bytes of the part sections it holds. The public functions walk the
 * attribute list and pass a body structure to readBody, which picks readSingle or readMultipart;
 * those call readBody again for nested bodies, handing down the section number and the depth. Text
 * from the server goes through charset and readability helpers on its way into a Part or
 * MessageHeader. No state is kept between calls, and libetpan's data is read but neither changed
 * nor freed here.
 */
#include "imapkit/internal/FetchResponse.h"

#include "imapkit/Charset.h"
#include "imapkit/EncodedWords.h"
#include "imapkit/MimeParameters.h"
#include "imapkit/internal/HeaderParser.h"

#include <libetpan/libetpan.h>

#include <cctype>

namespace imapkit {

namespace {

// Text the server sent, as readable UTF-8: a literal may hold anything.
std::string textOf(const char *text)
{
    return text ? EncodedWords::readable(Charset::unlabelledToUtf8(text)) : std::string();
}

// For names compared without regard to case, such as "BASE64" or "Attachment"; null gives an empty
// string.
std::string lowered(const char *text)
{
    std::string result = textOf(text);
    for (char &c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Copies the pointers of a clist into a vector, so callers can use a range-for. A null list counts
// as empty and null entries are dropped, so callers need not test the items. The items still
// belong to libetpan, and the cast is unchecked: T must be the type that the list really holds.
template<class T> std::vector<T *> itemsOf(clist *list)
{
    std::vector<T *> items;
    if (!list)
        return items;
    for (clistiter *i = clist_begin(list); i; i = clist_next(i)) {
        if (clist_content(i))
            items.push_back(static_cast<T *>(clist_content(i)));
    }
    return items;
}

// Parameters lacking a name or a value are passed over; the rest go to MimeParameters in the order
// sent, and value() is then asked for them by name.
MimeParameters parametersOf(const mailimap_body_fld_param *parameters)
{
    MimeParameters result;
    if (!parameters)
        return result;
    for (const mailimap_single_body_fld_param *parameter :
        itemsOf<mailimap_single_body_fld_param>(parameters->pa_list)) {
        if (parameter->pa_name && parameter->pa_value)
            result.add(parameter->pa_name, parameter->pa_value);
    }
    return result;
}

// A missing encoding is 7bit, the default in MIME. The known types map directly; anything else is
// compared by its lowered name, so "Base64", which arrives as an unknown type, still becomes
// Encoding::Base64. Other is left for names that match nothing.
Encoding encodingOf(const mailimap_body_fld_enc *encoding)
{
    if (!encoding)
        return Encoding::SevenBit;
    switch (encoding->enc_type) {
    case MAILIMAP_BODY_FLD_ENC_7BIT:
        return Encoding::SevenBit;
    case MAILIMAP_BODY_FLD_ENC_8BIT:
        return Encoding::EightBit;
    case MAILIMAP_BODY_FLD_ENC_BINARY:
        return Encoding::Binary;
    case MAILIMAP_BODY_FLD_ENC_BASE64:
        return Encoding::Base64;
    case MAILIMAP_BODY_FLD_ENC_QUOTED_PRINTABLE:
        return Encoding::QuotedPrintable;
    default:
        break;
    }
    // libetpan knows the names in upper case only.
    const std::string name = lowered(encoding->enc_value);
    if (name == "7bit")
        return Encoding::SevenBit;
    if (name == "8bit")
        return Encoding::EightBit;
    if (name == "binary")
        return Encoding::Binary;
    if (name == "base64")
        return Encoding::Base64;
    if (name == "quoted-printable")
        return Encoding::QuotedPrintable;
    return Encoding::Other;
}

// The name of a transfer encoding the kit does not know, as sent.
std::optional<std::string> otherEncodingName(const mailimap_body_fld_enc *encoding)
{
    // Asks encodingOf first, so a known encoding in unusual case gets no name here.
    if (!encoding || encodingOf(encoding) != Encoding::Other)
        return std::nullopt;
    std::string name = lowered(encoding->enc_value);
    if (name.size() > 64)
        name.resize(64);
    return name;
}

// Trims blanks, then takes off one pair of brackets: " <a@b> " becomes "a@b". A lone "<" stays as
// it is, and "<>" becomes empty, which the callers treat as no ID at all.
std::string withoutAngleBrackets(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    // The test for npos comes first because blank text has no first or last character to cut at.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    return text;
}

// The fields every single part has.
void readFields(Part &part, const mailimap_body_fields *fields)
{
    // Without fields the part keeps its defaults, including its encoding and size.
    if (!fields)
        return;
    const MimeParameters parameters = parametersOf(fields->bd_parameter);
    if (std::optional<std::string> charset = parameters.value("charset"); charset && !charset->empty())
        part.charset = lowered(charset->c_str());
    // The name parameter is only a first choice of file name: readDisposition runs later and
    // replaces it when the disposition has a filename.
    if (std::optional<std::string> name = parameters.value("name"); name && !name->empty())
        part.filename = std::move(name);
    if (fields->bd_id) {
        if (std::string id = withoutAngleBrackets(textOf(fields->bd_id)); !id.empty())
            part.contentID = std::move(id);
    }
    if (fields->bd_description) {
        // One line, as a file's name stands in a list.
        std::string description
            = EncodedWords::readable(EncodedWords::decode(Charset::unlabelledToUtf8(fields->bd_description)));
        for (char &c : description) {
            if (c == '\r' || c == '\n' || c == '\t')
                c = ' ';
        }
        if (description.size() > 200) {
            // Cut at a character's start, so the text stays UTF-8.
            std::size_t end = 200;
            // Bytes of the form 10xxxxxx continue a character. If a two-byte character sits at 199
            // and 200, byte 200 is such a byte, so end steps back to 199 and the whole character
            // is dropped. Reading description[200] is valid because the size is over 200.
            while (end > 0 && (static_cast<unsigned char>(description[end]) & 0xC0) == 0x80)
                --end;
            description.resize(end);
        }
        // A description of nothing but spaces, perhaps line breaks a moment ago, is left unset.
        if (description.find_first_not_of(' ') != std::string::npos)
            part.description = std::move(description);
    }
    part.encoding = encodingOf(fields->bd_encoding);
    part.encodingName = otherEncodingName(fields->bd_encoding);
    part.size = fields->bd_size;
}

// Builds "mailbox@host" for each address that has both halves. Only the display name is decoded
// for encoded words; the mailbox and host are merely made readable.
std::vector<Address> addressesOf(clist *list)
{
    std::vector<Address> addresses;
    for (const mailimap_address *address : itemsOf<mailimap_address>(list)) {
        // A group's start and end markers carry no host or no mailbox.
        if (!address->ad_mailbox_name || !address->ad_host_name)
            continue;
        addresses.push_back(Address { address->ad_personal_name
                ? EncodedWords::readable(EncodedWords::decode(Charset::unlabelledToUtf8(address->ad_personal_name)))
                : std::string(),
            textOf(address->ad_mailbox_name) + "@" + textOf(address->ad_host_name) });
    }
    return addresses;
}

// What the structure of an attached message says of its header.
MessageHeader envelopeOf(const mailimap_envelope *envelope)
{
    MessageHeader header;
    if (envelope->env_date) {
        // The date is read as the header parser reads it; a line break in it
        // must not start another field.
        std::string field = "Date: ";
        // The limit counts the six characters of "Date: ", so at most 250 characters of the
        // server's date reach the parser.
        for (const char *c = envelope->env_date; *c && field.size() < 256; ++c)
            field += (*c == '\r' || *c == '\n') ? ' ' : *c;
        header.date = HeaderParser::parse(field + "\r\n").date;
    }
    if (envelope->env_subject)
        header.subject = EncodedWords::readable(EncodedWords::decode(Charset::unlabelledToUtf8(envelope->env_subject)));
    if (envelope->env_message_id) {
        if (std::string id = withoutAngleBrackets(textOf(envelope->env_message_id)); !id.empty())
            header.messageID = std::move(id);
    }
    // The header holds a single sender, so the first usable From address is taken and further ones
    // are dropped. With none usable, from stays unset.
    if (envelope->env_from) {
        std::vector<Address> from = addressesOf(envelope->env_from->frm_list);
        if (!from.empty())
            header.from = std::move(from.front());
    }
    if (envelope->env_to)
        header.to = addressesOf(envelope->env_to->to_list);
    if (envelope->env_cc)
        header.cc = addressesOf(envelope->env_cc->cc_list);
    if (envelope->env_bcc)
        header.bcc = addressesOf(envelope->env_bcc->bcc_list);
    if (envelope->env_reply_to)
        header.replyTo = addressesOf(envelope->env_reply_to->rt_list);
    return header;
}

// Must run after readFields, so that the filename given here wins over the name parameter. A type
// other than attachment or inline leaves the disposition as it was, but its filename still counts.
void readDisposition(Part &part, const mailimap_body_fld_dsp *disposition)
{
    if (!disposition)
        return;
    const std::string type = lowered(disposition->dsp_type);
    if (type == "attachment")
        part.disposition = Part::Disposition::Attachment;
    else if (type == "inline")
        part.disposition = Part::Disposition::Inline;
    // The disposition's file name is the one the sender meant for saving.
    if (std::optional<std::string> name = parametersOf(disposition->dsp_attributes).value("filename");
        name && !name->empty())
        part.filename = std::move(name);
}

// Section numbers as IMAP writes them: child 2 of the root (empty parent) is "2", and child 3 of
// "1.2" is "1.2.3".
std::string childID(const std::string &parent, std::size_t index)
{
    return parent.empty() ? std::to_string(index) : parent + "." + std::to_string(index);
}

// Declared early because readSingle and readMultipart both recurse through it.
Part readBody(const mailimap_body *body, const std::string &partID, int depth);

// Reads a body that is not multipart. The part starts as application/octet-stream, which remains
// when the structure is missing or its type is not handled, so the caller gets a part with a valid
// section number in any case.
Part readSingle(const mailimap_body_type_1part *single, const std::string &partID, int depth)
{
    Part part;
    part.partID = partID;
    part.mimeType = "application/octet-stream";
    if (!single)
        return part;
    switch (single->bd_type) {
    case MAILIMAP_BODY_TYPE_1PART_TEXT:
        if (const mailimap_body_type_text *text = single->bd_data.bd_type_text) {
            // "Content-Type: text" alone is plain text.
            const std::string subtype = text->bd_media_text ? lowered(text->bd_media_text) : std::string();
            part.mimeType = "text/" + (subtype.empty() ? std::string("plain") : subtype);
            readFields(part, text->bd_fields);
        }
        break;
    case MAILIMAP_BODY_TYPE_1PART_BASIC:
        if (const mailimap_body_type_basic *basic = single->bd_data.bd_type_basic) {
            if (const mailimap_media_basic *media = basic->bd_media_basic) {
                // Indexed by distance from MAILIMAP_MEDIA_BASIC_APPLICATION, so the order must
                // follow libetpan's enumeration. The range check before the lookup sends other
                // values to the name the server gave.
                static const char *types[] = { "application", "audio", "image", "message", "video" };
                const std::string type = media->med_type >= MAILIMAP_MEDIA_BASIC_APPLICATION
                        && media->med_type <= MAILIMAP_MEDIA_BASIC_VIDEO
                    ? types[media->med_type - MAILIMAP_MEDIA_BASIC_APPLICATION]
                    : lowered(media->med_basic_type);
                const std::string subtype = lowered(media->med_subtype);
                // A type without its subtype ("Content-Type: text"), which
                // servers send as empty, is plain text, as a part without a
                // readable type is.
                part.mimeType = subtype.empty() && (type.empty() || type == "text") ? std::string("text/plain")
                                                                                    : type + "/" + subtype;
            }
            readFields(part, basic->bd_fields);
        }
        break;
    case MAILIMAP_BODY_TYPE_1PART_MSG:
        part.kind = Part::Kind::Message;
        part.mimeType = "message/rfc822";
        if (const mailimap_body_type_msg *message = single->bd_data.bd_type_msg) {
            readFields(part, message->bd_fields);
            if (message->bd_envelope)
                part.envelope = envelopeOf(message->bd_envelope);
            // The body of an attached message: a multipart body shares the
            // message's section, a single one is its part 1.
            if (message->bd_body && depth < FetchResponse::maximumPartDepth) {
                const bool multipart = message->bd_body->bd_type == MAILIMAP_BODY_MPART;
                // For an attached message in section "2", a multipart body is also "2" and its
                // children are "2.1" and "2.2", while a single body is "2.1".
                part.parts.push_back(readBody(message->bd_body, multipart ? partID : childID(partID, 1), depth + 1));
            }
        }
        break;
    default:
        break;
    }
    if (single->bd_ext_1part)
        readDisposition(part, single->bd_ext_1part->bd_disposition);
    return part;
}

// Multipart bodies get their ID from the caller and number their children from 1. Past the depth
// limit the part stays, with no children. Without a subtype it remains multipart/mixed.
Part readMultipart(const mailimap_body_type_mpart *multipart, const std::string &partID, int depth)
{
    Part part;
    part.kind = Part::Kind::Multipart;
    part.partID = partID;
    part.mimeType = "multipart/mixed";
    if (!multipart)
        return part;
    if (multipart->bd_media_subtype)
        part.mimeType = "multipart/" + lowered(multipart->bd_media_subtype);
    if (depth < FetchResponse::maximumPartDepth) {
        std::size_t index = 0;
        for (const mailimap_body *child : itemsOf<mailimap_body>(multipart->bd_list))
            part.parts.push_back(readBody(child, childID(partID, ++index), depth + 1));
    }
    if (multipart->bd_ext_mpart) {
        readDisposition(part, multipart->bd_ext_mpart->bd_disposition);
        if (std::optional<std::string> start = parametersOf(multipart->bd_ext_mpart->bd_parameter).value("start")) {
            // Brackets are removed as for contentID, so "<root@x>" and a part's ID have the same
            // form.
            if (std::string id = withoutAngleBrackets(*start); !id.empty())
                part.startID = std::move(id);
        }
    }
    return part;
}

// A null body goes to readSingle as null and comes back as a default part rather than a failure.
Part readBody(const mailimap_body *body, const std::string &partID, int depth)
{
    if (body && body->bd_type == MAILIMAP_BODY_MPART)
        return readMultipart(body->bd_data.bd_body_mpart, partID, depth);
    return readSingle(body ? body->bd_data.bd_body_1part : nullptr, partID, depth);
}

// Combines the system flags into one bit set; keywords and other flags fall to the default case
// and are ignored.
MessageFlag flagsOf(const mailimap_msg_att_dynamic *dynamic)
{
    MessageFlag flags = MessageFlag::None;
    if (!dynamic)
        return flags;
    for (const mailimap_flag_fetch *fetched : itemsOf<mailimap_flag_fetch>(dynamic->att_list)) {
        // \Recent is reported by libetpan as a separate kind with no fl_flag to look into, hence
        // both tests.
        if (fetched->fl_type != MAILIMAP_FLAG_FETCH_OTHER || !fetched->fl_flag)
            continue;
        switch (fetched->fl_flag->fl_type) {
        case MAILIMAP_FLAG_SEEN:
            flags |= MessageFlag::Seen;
            break;
        case MAILIMAP_FLAG_ANSWERED:
            flags |= MessageFlag::Answered;
            break;
        case MAILIMAP_FLAG_FLAGGED:
            flags |= MessageFlag::Flagged;
            break;
        case MAILIMAP_FLAG_DELETED:
            flags |= MessageFlag::Deleted;
            break;
        case MAILIMAP_FLAG_DRAFT:
            flags |= MessageFlag::Draft;
            break;
        default:
            break;
        }
    }
    return flags;
}

// True for the whole header, BODY[HEADER], and not for a selection such as HEADER.FIELDS. BODY[]
// has no sec_spec and the header of a nested part has another sec_type, so neither matches.
bool isHeaderSection(const mailimap_section *section)
{
    return section && section->sec_spec && section->sec_spec->sec_type == MAILIMAP_SECTION_SPEC_SECTION_MSGTEXT
        && section->sec_spec->sec_data.sec_msgtext
        && section->sec_spec->sec_data.sec_msgtext->sec_type == MAILIMAP_SECTION_MSGTEXT_HEADER;
}

} // namespace

// Returns 0 when the answer has no UID, which no message can have, since IMAP UIDs start at 1.
// Servers may send flag updates without one.
std::uint32_t FetchResponse::uidOf(const mailimap_msg_att *attributes)
{
    std::uint32_t uid = 0;
    if (!attributes)
        return uid;
    for (const mailimap_msg_att_item *item : itemsOf<mailimap_msg_att_item>(attributes->att_list)) {
        const mailimap_msg_att_static *value = item->att_data.att_static;
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC && value && value->att_type == MAILIMAP_MSG_ATT_UID)
            uid = value->att_data.att_uid;
    }
    return uid;
}

// Pairs section numbers with their bytes, in the order sent. The views point into libetpan's
// memory and copy nothing, so they must not be used once the fetch result behind attributes is
// freed.
std::vector<std::pair<std::string, std::string_view>> FetchResponse::partSectionsOf(const mailimap_msg_att *attributes)
{
    std::vector<std::pair<std::string, std::string_view>> sections;
    if (!attributes)
        return sections;
    for (const mailimap_msg_att_item *item : itemsOf<mailimap_msg_att_item>(attributes->att_list)) {
        const mailimap_msg_att_static *value = item->att_data.att_static;
        if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || !value
            || value->att_type != MAILIMAP_MSG_ATT_BODY_SECTION)
            continue;
        const mailimap_msg_att_body_section *body = value->att_data.att_body_section;
        const mailimap_section *section = body ? body->sec_section : nullptr;
        // Only a bare part number: BODY[1.MIME] or BODY[1.TEXT] is not the part.
        if (!section || !section->sec_spec || section->sec_spec->sec_type != MAILIMAP_SECTION_SPEC_SECTION_PART
            || section->sec_spec->sec_text || !section->sec_spec->sec_data.sec_part)
            continue;
        std::string id;
        for (const std::uint32_t *number : itemsOf<std::uint32_t>(section->sec_spec->sec_data.sec_part->sec_id))
            id += (id.empty() ? "" : ".") + std::to_string(*number);
        if (id.empty())
            continue;
        // The length comes from sec_length, not from a terminator, so binary data with zero bytes
        // stays whole. NIL gives an empty view and the section is still listed.
        sections.emplace_back(std::move(id),
            body->sec_body_part ? std::string_view(body->sec_body_part, body->sec_length) : std::string_view());
    }
    return sections;
}

// Starts the recursion at depth 0. A multipart root gets an empty ID, which makes its children
// "1", "2" and so on; a null body yields a default part numbered "1".
Part FetchResponse::readStructure(const mailimap_body *body)
{
    // A message that is not multipart is its own part 1.
    const bool multipart = body && body->bd_type == MAILIMAP_BODY_MPART;
    return readBody(body, multipart ? std::string() : std::string("1"), 0);
}

// Collects one message's attributes, which may come in any order and may be partly absent; what
// was not sent keeps its default. If an attribute is repeated, the later one replaces the earlier.
FetchResponse FetchResponse::read(const mailimap_msg_att *attributes)
{
    FetchResponse response;
    if (!attributes)
        return response;
    for (const mailimap_msg_att_item *item : itemsOf<mailimap_msg_att_item>(attributes->att_list)) {
        // Flags are the dynamic item and live in another member of the att_data union, so the type
        // must be checked before att_dyn or att_static is followed.
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
            response.flags = flagsOf(item->att_data.att_dyn);
            continue;
        }
        const mailimap_msg_att_static *value = item->att_data.att_static;
        if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || !value)
            continue;
        switch (value->att_type) {
        case MAILIMAP_MSG_ATT_UID:
            response.uid = value->att_data.att_uid;
            break;
        case MAILIMAP_MSG_ATT_BODYSTRUCTURE:
            if (value->att_data.att_bodystructure)
                response.structure = readStructure(value->att_data.att_bodystructure);
            break;
        case MAILIMAP_MSG_ATT_BODY_SECTION:
            // Sections other than the header are passed over here; partSectionsOf reads those of
            // parts. The header is copied, so the response outlives libetpan's result.
            if (const mailimap_msg_att_body_section *section = value->att_data.att_body_section;
                section && isHeaderSection(section->sec_section)) {
                // NIL reads as an empty header.
                response.header
                    = section->sec_body_part ? std::string(section->sec_body_part, section->sec_length) : std::string();
            }
            break;
        default:
            break;
        }
    }
    return response;
}

} // namespace imapkit
