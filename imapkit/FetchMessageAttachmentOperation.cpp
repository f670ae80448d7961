#include "imapkit/FetchMessageAttachmentOperation.h"

#include "imapkit/TransferEncoding.h"
#include "imapkit/internal/Connection.h"
#include "imapkit/internal/FetchResponse.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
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

// UID FETCH <uid> (UID BODY.PEEK[<part>] ...)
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
{
}

void FetchMessageAttachmentOperation::start(Completion completion)
{
    if (!claimStart())
        return;
    m_completion = std::move(completion);
    enqueue();
}

void FetchMessageAttachmentOperation::received(std::size_t current, std::size_t maximum, void *operation)
{
    static_cast<FetchMessageAttachmentOperation *>(operation)->progressed(current, maximum);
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
    m_data.reset();
    m_reported = 0;
    const std::optional<std::vector<std::uint32_t>> numbers = sectionNumbers(m_partID);
    if (!numbers)
        return Error { ErrorCode::CommandFailed, "\"" + m_partID.substr(0, 64) + "\" is not a part id." };
    if (m_uid == 0)
        return Error { ErrorCode::CommandFailed, "A message has no UID 0." };
    if (Result<void> selected = connection.ensureSelected(m_folder); !selected.ok())
        return selected.error();
    std::unique_ptr<mailimap_set, SetDeleter> set(mailimap_set_new_single(m_uid));
    auto type = partsFetchType({ *numbers });
    if (!set || !type)
        return Error { ErrorCode::CommandFailed, "Out of memory for a part fetch." };

    mailimap *imap = connection.imap();
    mailimap_set_progress_callback(imap, &FetchMessageAttachmentOperation::received, nullptr, this);
    clist *responses = nullptr;
    const int r = mailimap_uid_fetch(imap, set.get(), type.get(), &responses);
    mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
    if (r != MAILIMAP_NO_ERROR) {
        // The list is ours only on success; on failure it may point anywhere.
        return connection.failure(r, "UID FETCH of a part in " + m_folder);
    }
    if (!responses)
        return std::nullopt;
    for (clistiter *i = clist_begin(responses); i; i = clist_next(i)) {
        const auto *attributes = static_cast<const mailimap_msg_att *>(clist_content(i));
        // Unsolicited responses about other messages may come along.
        if (FetchResponse::uidOf(attributes) != m_uid)
            continue;
        if (const std::optional<std::string_view> bytes = FetchResponse::partSectionOf(attributes))
            m_data = TransferEncoding::decode(*bytes, m_encoding);
    }
    mailimap_fetch_list_free(responses);
    return std::nullopt;
}

bool FetchMessageAttachmentOperation::joinable() const
{
    return !m_progress && m_uid != 0 && sectionNumbers(m_partID);
}

bool FetchMessageAttachmentOperation::sharesCommandWith(const Operation &first) const
{
    const auto *other = dynamic_cast<const FetchMessageAttachmentOperation *>(&first);
    return other && other->m_folder == m_folder && joinable() && other->joinable();
}

std::size_t FetchMessageAttachmentOperation::commandSize(
    const std::vector<std::shared_ptr<Operation>> &candidates) const
{
    // One command asks every message in it for the same sections, so the
    // longest run where each message wants exactly all of them.
    std::map<std::uint32_t, std::set<std::string>> wanted;
    std::set<std::string> all;
    std::size_t size = 1;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const auto *operation = static_cast<const FetchMessageAttachmentOperation *>(candidates[k].get());
        const std::string id = canonicalPartID(*sectionNumbers(operation->m_partID));
        wanted[operation->m_uid].insert(id);
        all.insert(id);
        if (std::all_of(wanted.begin(), wanted.end(), [&](const auto &entry) { return entry.second == all; }))
            size = k + 1;
    }
    return size;
}

std::optional<Error> FetchMessageAttachmentOperation::executeTogether(
    Connection &connection, const std::vector<std::shared_ptr<Operation>> &group)
{
    std::vector<FetchMessageAttachmentOperation *> operations;
    std::vector<std::string> ids; // canonical, one per operation
    std::vector<std::uint32_t> uids;
    std::vector<std::string> sectionIDs;
    std::vector<std::vector<std::uint32_t>> sections;
    for (const auto &member : group) {
        auto *operation = static_cast<FetchMessageAttachmentOperation *>(member.get());
        operation->m_data.reset();
        operations.push_back(operation);
        std::vector<std::uint32_t> numbers = *sectionNumbers(operation->m_partID);
        ids.push_back(canonicalPartID(numbers));
        if (std::find(uids.begin(), uids.end(), operation->m_uid) == uids.end())
            uids.push_back(operation->m_uid);
        if (std::find(sectionIDs.begin(), sectionIDs.end(), ids.back()) == sectionIDs.end()) {
            sectionIDs.push_back(ids.back());
            sections.push_back(std::move(numbers));
        }
    }
    if (Result<void> selected = connection.ensureSelected(m_folder); !selected.ok())
        return selected.error();
    std::unique_ptr<mailimap_set, SetDeleter> set(mailimap_set_new_empty());
    for (std::size_t i = 0; set && i < uids.size(); ++i) {
        if (mailimap_set_add_single(set.get(), uids[i]) != MAILIMAP_NO_ERROR)
            set.reset();
    }
    auto type = partsFetchType(sections);
    if (!set || !type)
        return Error { ErrorCode::CommandFailed, "Out of memory for a part fetch." };

    clist *responses = nullptr;
    const int r = mailimap_uid_fetch(connection.imap(), set.get(), type.get(), &responses);
    if (r != MAILIMAP_NO_ERROR)
        return connection.failure(r, "UID FETCH of parts in " + m_folder);
    if (!responses)
        return std::nullopt;
    for (clistiter *i = clist_begin(responses); i; i = clist_next(i)) {
        const auto *attributes = static_cast<const mailimap_msg_att *>(clist_content(i));
        const std::uint32_t uid = FetchResponse::uidOf(attributes);
        if (uid == 0 || std::find(uids.begin(), uids.end(), uid) == uids.end())
            continue;
        for (const auto &[id, bytes] : FetchResponse::partSectionsOf(attributes)) {
            for (std::size_t k = 0; k < operations.size(); ++k) {
                if (operations[k]->m_uid == uid && ids[k] == id)
                    operations[k]->m_data = TransferEncoding::decode(bytes, operations[k]->m_encoding);
            }
        }
    }
    mailimap_fetch_list_free(responses);
    return std::nullopt;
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
