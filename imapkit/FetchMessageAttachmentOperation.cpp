#include "imapkit/FetchMessageAttachmentOperation.h"

#include "imapkit/TransferEncoding.h"
#include "imapkit/internal/Connection.h"
#include "imapkit/internal/FetchResponse.h"
#include "imapkit/internal/LiteralOwner.h"

#include <libetpan/libetpan.h>

// libetpan's senders behind its own commands, exported but not in its
// installed headers: pipelined commands are written with them.
extern "C" {
int mailimap_crlf_send(mailstream *fd);
int mailimap_uid_fetch_send(mailstream *fd, struct mailimap_set *set, struct mailimap_fetch_type *fetch_type);
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace imapkit {

namespace {

// Progress is reported at most every this many bytes, and at the end.
constexpr std::size_t progressStep = 64 * 1024;
// Deeper than any real message nests, and far below what the server allows.
constexpr std::size_t maximumPartLevels = 64;

// The numbers of a part id, or nothing when it is not one.
std::optional<std::vector<std::uint32_t>> sectionNumbers(const std::string &partID)
{
    std::vector<std::uint32_t> numbers;
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= partID.size(); ++i) {
        if (i == partID.size() || partID[i] == '.') {
            if (!digits || value == 0 || numbers.size() == maximumPartLevels)
                return std::nullopt;
            numbers.push_back(std::uint32_t(value));
            value = 0;
            digits = false;
        } else if (partID[i] >= '0' && partID[i] <= '9') {
            value = value * 10 + std::uint64_t(partID[i] - '0');
            digits = true;
            if (value > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

struct FetchTypeDeleter {
    void operator()(mailimap_fetch_type *type) const { mailimap_fetch_type_free(type); }
};
struct SetDeleter {
    void operator()(mailimap_set *set) const { mailimap_set_free(set); }
};

// PEEK leaves the message unread.
void freeNumbers(clist *list)
{
    for (clistiter *i = clist_begin(list); i; i = clist_next(i))
        std::free(clist_content(i));
    clist_free(list);
}

// BODY.PEEK[<part>]
mailimap_fetch_att *bodySection(const std::vector<std::uint32_t> &numbers)
{
    clist *list = clist_new();
    if (!list)
        return nullptr;
    for (const std::uint32_t number : numbers) {
        auto *value = static_cast<std::uint32_t *>(std::malloc(sizeof(std::uint32_t)));
        if (!value || clist_append(list, value) < 0) {
            std::free(value);
            freeNumbers(list);
            return nullptr;
        }
        *value = number;
    }
    mailimap_section_part *part = mailimap_section_part_new(list);
    if (!part) {
        freeNumbers(list);
        return nullptr;
    }
    mailimap_section *section = mailimap_section_new_part(part);
    if (!section) {
        mailimap_section_part_free(part);
        return nullptr;
    }
    mailimap_fetch_att *body = mailimap_fetch_att_new_body_peek_section(section);
    if (!body)
        mailimap_section_free(section);
    return body;
}

bool addAttribute(mailimap_fetch_type *type, mailimap_fetch_att *attribute)
{
    if (!attribute)
        return false;
    if (mailimap_fetch_type_new_fetch_att_list_add(type, attribute) != MAILIMAP_NO_ERROR) {
        mailimap_fetch_att_free(attribute);
        return false;
    }
    return true;
}

// The items (UID BODY.PEEK[<part>] ...)
std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> partsFetchType(
    const std::vector<std::vector<std::uint32_t>> &parts)
{
    std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> type(mailimap_fetch_type_new_fetch_att_list_empty());
    if (!type || !addAttribute(type.get(), mailimap_fetch_att_new_uid()))
        return nullptr;
    for (const std::vector<std::uint32_t> &numbers : parts) {
        if (!addAttribute(type.get(), bodySection(numbers)))
            return nullptr;
    }
    return type;
}

// The part id as the server writes it back ("01.2" is asked as "1.2").
std::string canonicalPartID(const std::vector<std::uint32_t> &numbers)
{
    std::string id;
    for (const std::uint32_t number : numbers)
        id += (id.empty() ? "" : ".") + std::to_string(number);
    return id;
}

} // namespace

FetchMessageAttachmentOperation::FetchMessageAttachmentOperation(
    std::shared_ptr<SessionCore> core, std::string folder, std::uint32_t uid, std::string partID, Encoding encoding)
    : Operation(std::move(core))
    , m_folder(std::move(folder))
    , m_uid(uid)
    , m_partID(std::move(partID))
    , m_encoding(encoding)
    , m_sectionNumbers(sectionNumbers(m_partID))
    , m_sectionID(m_sectionNumbers ? canonicalPartID(*m_sectionNumbers) : std::string())
{
}

void FetchMessageAttachmentOperation::start(Completion completion)
{
    if (!claimStart())
        return;
    m_completion = std::move(completion);
    enqueue();
}

struct FetchMessageAttachmentOperation::ProgressRouting {
    mailimap *imap;
    const std::vector<FetchMessageAttachmentOperation *> &operations;
    bool oneMessage; // every operation asks the same UID
    // The literal being read (where the reply announced it) and whom it answers.
    std::optional<std::size_t> literal;
    std::vector<FetchMessageAttachmentOperation *> owners;
};

void FetchMessageAttachmentOperation::received(std::size_t current, std::size_t maximum, void *context)
{
    auto *routing = static_cast<ProgressRouting *>(context);
    if (routing->operations.size() == 1) {
        routing->operations.front()->progressed(current, maximum);
        return;
    }
    const MMAPString *buffer = routing->imap->imap_stream_buffer;
    if (maximum == 0 || !buffer)
        return;
    const std::string_view reply(buffer->str, buffer->len);
    const std::optional<std::size_t> position = LiteralOwner::positionOf(reply, maximum);
    if (!position)
        return;
    if (position != routing->literal) {
        routing->literal = position;
        routing->owners.clear();
        // A server may send the UID after the part: the part id alone then
        // tells only within one message, and the others get their report
        // when the answer is in.
        if (const std::optional<LiteralOwner> owner = LiteralOwner::at(reply, *position);
            owner && (owner->uid != 0 || routing->oneMessage)) {
            for (FetchMessageAttachmentOperation *operation : routing->operations) {
                if (operation->m_sectionID == owner->partID && (owner->uid == 0 || operation->m_uid == owner->uid))
                    routing->owners.push_back(operation);
            }
        }
    }
    for (FetchMessageAttachmentOperation *operation : routing->owners)
        operation->progressed(current, maximum);
}

void FetchMessageAttachmentOperation::progressed(std::size_t current, std::size_t maximum)
{
    if (!m_progress || maximum == 0)
        return;
    const bool done = current >= maximum;
    if (done ? m_reported >= maximum : current < m_reported + progressStep)
        return;
    m_reported = current;
    const auto clamp = [](std::size_t value) {
        return std::uint32_t(std::min<std::size_t>(value, std::numeric_limits<std::uint32_t>::max()));
    };
    reportProgress([this, current = clamp(current), maximum = clamp(maximum)] { m_progress(current, maximum); });
}

std::optional<Error> FetchMessageAttachmentOperation::execute(Connection &connection)
{
    if (!m_sectionNumbers)
        return Error { ErrorCode::CommandFailed, "\"" + m_partID.substr(0, 64) + "\" is not a part id." };
    if (m_uid == 0)
        return Error { ErrorCode::CommandFailed, "A message has no UID 0." };
    return fetch(connection, { this });
}

bool FetchMessageAttachmentOperation::joinable() const
{
    return m_uid != 0 && m_sectionNumbers;
}

bool FetchMessageAttachmentOperation::sharesCommandWith(const Operation &first) const
{
    const auto *other = dynamic_cast<const FetchMessageAttachmentOperation *>(&first);
    return other && other->m_folder == m_folder && joinable() && other->joinable();
}

std::size_t FetchMessageAttachmentOperation::commandSize(
    const std::vector<std::shared_ptr<Operation>> &candidates) const
{
    // However their parts differ, they go out in one exchange: commands of
    // the same sections, sent together (see fetch()).
    return candidates.size();
}

std::optional<Error> FetchMessageAttachmentOperation::executeTogether(
    Connection &connection, const std::vector<std::shared_ptr<Operation>> &group)
{
    std::vector<FetchMessageAttachmentOperation *> operations;
    for (const auto &member : group)
        operations.push_back(static_cast<FetchMessageAttachmentOperation *>(member.get()));
    return fetch(connection, operations);
}

namespace {

// The tag and condition of the tagged line that ends libetpan's last parsed
// answer, still in its buffer: the line comes last, after any literal.
struct TaggedLine {
    std::string tag;
    std::string condition; // "OK", "NO", "BAD"
};

std::optional<TaggedLine> lastTaggedLine(const MMAPString *buffer)
{
    if (!buffer || buffer->len < 2)
        return std::nullopt;
    std::string_view text(buffer->str, buffer->len);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const std::size_t start = text.rfind('\n');
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0)
        return std::nullopt;
    TaggedLine tagged { std::string(line.substr(0, space)), {} };
    line.remove_prefix(space + 1);
    tagged.condition = std::string(line.substr(0, line.find(' ')));
    for (char &c : tagged.condition)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return tagged;
}

} // namespace

std::vector<std::size_t> FetchMessageAttachmentOperation::commandEnds(
    const std::vector<FetchMessageAttachmentOperation *> &operations)
{
    // One command asks every message in it for the same sections: each
    // command is the longest run from where the last ended where each
    // message wants exactly all of them.
    std::vector<std::size_t> ends;
    std::size_t begin = 0;
    while (begin < operations.size()) {
        std::map<std::uint32_t, std::set<std::string>> wanted;
        std::set<std::string> all;
        std::size_t end = begin + 1;
        for (std::size_t k = begin; k < operations.size(); ++k) {
            wanted[operations[k]->m_uid].insert(operations[k]->m_sectionID);
            all.insert(operations[k]->m_sectionID);
            if (std::all_of(wanted.begin(), wanted.end(), [&](const auto &entry) { return entry.second == all; }))
                end = k + 1;
        }
        ends.push_back(end);
        begin = end;
    }
    return ends;
}

void FetchMessageAttachmentOperation::take(
    const clist_s *responses, const std::vector<FetchMessageAttachmentOperation *> &operations)
{
    if (!responses)
        return;
    for (clistiter *i = clist_begin(const_cast<clist *>(responses)); i; i = clist_next(i)) {
        const auto *attributes = static_cast<const mailimap_msg_att *>(clist_content(i));
        // Unsolicited responses about other messages may come along.
        const std::uint32_t uid = FetchResponse::uidOf(attributes);
        if (uid == 0)
            continue;
        for (const auto &[id, bytes] : FetchResponse::partSectionsOf(attributes)) {
            for (FetchMessageAttachmentOperation *operation : operations) {
                if (operation->m_uid != uid || operation->m_sectionID != id)
                    continue;
                operation->m_data = TransferEncoding::decode(bytes, operation->m_encoding);
                // Whatever the routing could not place ends at its size too.
                if (operations.size() > 1)
                    operation->progressed(bytes.size(), bytes.size());
            }
        }
    }
}

std::optional<Error> FetchMessageAttachmentOperation::fetch(
    Connection &connection, const std::vector<FetchMessageAttachmentOperation *> &operations)
{
    const std::string &folder = operations.front()->m_folder;
    for (FetchMessageAttachmentOperation *operation : operations)
        operation->m_data.reset();
    if (Result<void> selected = connection.ensureSelected(folder); !selected.ok())
        return selected.error();

    // UID FETCH <uids> (UID BODY.PEEK[<part>] ...) for each command, each UID
    // and section once in it.
    struct Command {
        std::unique_ptr<mailimap_set, SetDeleter> set;
        std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> type;
    };
    std::vector<Command> commands;
    std::size_t begin = 0;
    for (const std::size_t end : commandEnds(operations)) {
        std::vector<std::uint32_t> uids;
        std::vector<std::string> sectionIDs;
        std::vector<std::vector<std::uint32_t>> sections;
        for (std::size_t k = begin; k < end; ++k) {
            const FetchMessageAttachmentOperation *operation = operations[k];
            if (std::find(uids.begin(), uids.end(), operation->m_uid) == uids.end())
                uids.push_back(operation->m_uid);
            if (std::find(sectionIDs.begin(), sectionIDs.end(), operation->m_sectionID) == sectionIDs.end()) {
                sectionIDs.push_back(operation->m_sectionID);
                sections.push_back(*operation->m_sectionNumbers);
            }
        }
        begin = end;
        std::unique_ptr<mailimap_set, SetDeleter> set(mailimap_set_new_empty());
        for (std::size_t i = 0; set && i < uids.size(); ++i) {
            if (mailimap_set_add_single(set.get(), uids[i]) != MAILIMAP_NO_ERROR)
                set.reset();
        }
        auto type = partsFetchType(sections);
        if (!set || !type)
            return Error { ErrorCode::CommandFailed, "Out of memory for a part fetch." };
        commands.push_back({ std::move(set), std::move(type) });
    }

    mailimap *imap = connection.imap();
    ProgressRouting routing { imap, operations,
        std::all_of(operations.begin(), operations.end(),
            [&](const auto *operation) { return operation->m_uid == operations.front()->m_uid; }),
        std::nullopt, {} };
    const bool followed = std::any_of(
        operations.begin(), operations.end(), [](const auto *operation) { return operation->m_progress; });
    const std::string what
        = std::string("UID FETCH of ") + (operations.size() == 1 ? "a part" : "parts") + " in " + folder;

    if (commands.size() == 1) {
        if (followed)
            mailimap_set_progress_callback(imap, &FetchMessageAttachmentOperation::received, nullptr, &routing);
        clist *responses = nullptr;
        const int r = mailimap_uid_fetch(imap, commands.front().set.get(), commands.front().type.get(), &responses);
        mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
        // The list is ours only on success; on failure it may point anywhere.
        if (r != MAILIMAP_NO_ERROR)
            return connection.failure(r, what);
        take(responses, operations);
        if (responses)
            mailimap_fetch_list_free(responses);
        return std::nullopt;
    }

    // Several commands go out at once and their answers are read as they
    // come: one round trip for all of them. Each answer's responses are
    // placed by UID and section, so the order the server answers in does
    // not matter.
    std::set<int> awaited;
    for (const Command &command : commands) {
        int r = mailimap_send_current_tag(imap);
        if (r == MAILIMAP_NO_ERROR)
            r = mailimap_uid_fetch_send(imap->imap_stream, command.set.get(), command.type.get());
        if (r == MAILIMAP_NO_ERROR)
            r = mailimap_crlf_send(imap->imap_stream);
        if (r != MAILIMAP_NO_ERROR)
            return connection.failure(r, what);
        awaited.insert(imap->imap_tag);
    }
    const int lastTag = imap->imap_tag;
    if (mailstream_flush(imap->imap_stream) == -1)
        return connection.failure(MAILIMAP_ERROR_STREAM, what);
    connection.awaitMoreAnswers(commands.size() - 1);

    if (followed)
        mailimap_set_progress_callback(imap, &FetchMessageAttachmentOperation::received, nullptr, &routing);
    std::optional<Error> refused;
    std::optional<Error> failed;
    while (!awaited.empty() && !failed) {
        // libetpan takes an answer for the tag it expects; another of ours
        // is recognised below.
        imap->imap_tag = *awaited.begin();
        routing.literal.reset();
        if (!mailimap_read_line(imap)) {
            failed = connection.failure(MAILIMAP_ERROR_STREAM, what);
            break;
        }
        mailimap_response *response = nullptr;
        const int r = mailimap_parse_response(imap, &response);
        if (r != MAILIMAP_NO_ERROR && r != MAILIMAP_ERROR_PROTOCOL) {
            failed = connection.failure(r, what);
            break;
        }
        if (response)
            mailimap_response_free(response);
        // The answer's FETCH responses, whichever command it ends.
        if (mailimap_response_info *info = imap->imap_response_info; info && info->rsp_fetch_list) {
            clist *responses = info->rsp_fetch_list;
            info->rsp_fetch_list = nullptr;
            take(responses, operations);
            mailimap_fetch_list_free(responses);
        }
        const std::optional<TaggedLine> tagged = lastTaggedLine(imap->imap_stream_buffer);
        const auto which = std::find_if(
            awaited.begin(), awaited.end(), [&](int tag) { return tagged && tagged->tag == std::to_string(tag); });
        if (which == awaited.end() || tagged->condition == "BAD") {
            // Not an answer to any of ours, or a rejection: the conversation
            // is lost.
            failed = connection.failure(MAILIMAP_ERROR_PROTOCOL, what);
            break;
        }
        awaited.erase(which);
        if (tagged->condition != "OK" && !refused) {
            // A refusal leaves the conversation as it was, and the other
            // answers are still read; unless it was interrupted.
            refused = connection.failure(MAILIMAP_ERROR_UID_FETCH, what);
            if (!connection.isOpen())
                failed = refused;
        }
    }
    mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
    if (failed)
        return failed;
    imap->imap_tag = lastTag;
    return refused;
}

void FetchMessageAttachmentOperation::complete(const std::optional<Error> &error)
{
    Completion completion = std::move(m_completion);
    if (!completion)
        return;
    if (error)
        completion(*error);
    else
        completion(Result<std::optional<std::string>>(std::move(m_data)));
}

} // namespace imapkit
