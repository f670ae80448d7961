#include "imapkit/FetchMessagesOperation.h"

#include "imapkit/internal/Connection.h"
#include "imapkit/internal/FetchResponse.h"
#include "imapkit/internal/HeaderParser.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace imapkit {

namespace {

constexpr std::uint64_t largestUid = std::numeric_limits<std::uint32_t>::max();
constexpr auto knownKinds = std::uint32_t(MessagesRequestKind::Flags) | std::uint32_t(MessagesRequestKind::Structure)
    | std::uint32_t(MessagesRequestKind::FullHeaders);

// The ranges of a set that can be UIDs.
IndexSet uidsIn(const IndexSet &set)
{
    IndexSet uids;
    for (const IndexSet::Range &range : set.ranges()) {
        if (range.last >= 1 && range.first <= largestUid)
            uids.addRange(std::max<std::uint64_t>(range.first, 1), std::min(range.last, largestUid));
    }
    return uids;
}

struct SetDeleter {
    void operator()(mailimap_set *set) const { mailimap_set_free(set); }
};
struct FetchTypeDeleter {
    void operator()(mailimap_fetch_type *type) const { mailimap_fetch_type_free(type); }
};

std::unique_ptr<mailimap_set, SetDeleter> imapSetOf(const IndexSet &uids)
{
    std::unique_ptr<mailimap_set, SetDeleter> set(mailimap_set_new_empty());
    for (const IndexSet::Range &range : uids.ranges()) {
        if (!set
            || mailimap_set_add_interval(set.get(), std::uint32_t(range.first), std::uint32_t(range.last))
                != MAILIMAP_NO_ERROR)
            return nullptr;
    }
    return set;
}

std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> fetchTypeOf(MessagesRequestKind kind)
{
    std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> type(mailimap_fetch_type_new_fetch_att_list_empty());
    if (!type)
        return nullptr;
    const auto add = [&](mailimap_fetch_att *attribute) {
        if (!attribute)
            return false;
        if (mailimap_fetch_type_new_fetch_att_list_add(type.get(), attribute) != MAILIMAP_NO_ERROR) {
            mailimap_fetch_att_free(attribute);
            return false;
        }
        return true;
    };
    bool ok = add(mailimap_fetch_att_new_uid());
    if (ok && requests(kind, MessagesRequestKind::Flags))
        ok = add(mailimap_fetch_att_new_flags());
    if (ok && requests(kind, MessagesRequestKind::Structure))
        ok = add(mailimap_fetch_att_new_bodystructure());
    if (ok && requests(kind, MessagesRequestKind::FullHeaders)) {
        mailimap_section *section = mailimap_section_new_header();
        mailimap_fetch_att *attribute = section ? mailimap_fetch_att_new_body_peek_section(section) : nullptr;
        if (section && !attribute)
            mailimap_section_free(section);
        ok = add(attribute);
    }
    return ok ? std::move(type) : nullptr;
}

void ignoreProgress(std::size_t, std::size_t, void *) { }

} // namespace

FetchMessagesOperation::FetchMessagesOperation(
    std::shared_ptr<SessionCore> core, std::string folder, MessagesRequestKind requestKind, IndexSet uids)
    : Operation(std::move(core))
    , m_folder(std::move(folder))
    , m_requestKind(requestKind)
    , m_uids(std::move(uids))
{
}

void FetchMessagesOperation::start(Completion completion)
{
    if (!claimStart())
        return;
    m_completion = std::move(completion);
    enqueue();
}

void FetchMessagesOperation::received(mailimap_msg_att *attributes, void *operation)
{
    static_cast<FetchMessagesOperation *>(operation)->take(attributes);
}

void FetchMessagesOperation::take(const mailimap_msg_att *attributes)
{
    const FetchResponse response = FetchResponse::read(attributes);
    // Unsolicited FETCH responses (flag changes made elsewhere) may come in
    // the middle; only the messages asked for count.
    if (response.uid == 0 || !m_uids.containsIndex(response.uid))
        return;
    auto [at, added] = m_indexOfUid.try_emplace(response.uid, m_messages.size());
    if (added) {
        m_messages.emplace_back();
        m_messages.back().uid = response.uid;
    }
    Message &message = m_messages[at->second];
    if (response.flags && requests(m_requestKind, MessagesRequestKind::Flags))
        message.flags = *response.flags;
    if (response.structure && requests(m_requestKind, MessagesRequestKind::Structure))
        message.mainPart = response.structure;
    if (response.header && requests(m_requestKind, MessagesRequestKind::FullHeaders))
        message.header = HeaderParser::parse(*response.header);
    if (!added || !m_progress)
        return;
    // About a hundred reports for a large fetch, each message for a small one.
    const std::uint32_t received = std::uint32_t(m_messages.size());
    const std::uint32_t step = std::max<std::uint32_t>(1, m_expected / 100);
    if (received == m_expected || received - m_reported >= step) {
        m_reported = received;
        reportProgress([this, received, expected = m_expected] { m_progress(received, expected); });
    }
}

std::optional<Error> FetchMessagesOperation::execute(Connection &connection)
{
    m_messages.clear();
    m_indexOfUid.clear();
    m_reported = 0;
    if ((std::uint32_t(m_requestKind) & ~knownKinds) != 0)
        return Error { ErrorCode::CommandFailed, "The message fetch asks for something the kit does not know." };
    const IndexSet uids = uidsIn(m_uids);
    if (uids.isEmpty())
        return Error { ErrorCode::CommandFailed, "The message fetch names no valid UID." };
    m_expected = std::uint32_t(std::min(uids.count(), largestUid));

    if (Result<void> selected = connection.ensureSelected(m_folder); !selected.ok())
        return selected.error();
    auto set = imapSetOf(uids);
    auto type = fetchTypeOf(m_requestKind);
    if (!set || !type)
        return Error { ErrorCode::CommandFailed, "Out of memory for a message fetch." };

    // Each message is read as it arrives, and libetpan frees it at once.
    // libetpan calls the handler only while a progress function is set.
    mailimap *imap = connection.imap();
    mailimap_set_msg_att_handler(imap, &FetchMessagesOperation::received, this);
    mailimap_set_progress_callback(imap, nullptr, &ignoreProgress, nullptr);
    clist *unclaimed = nullptr;
    const int r = mailimap_uid_fetch(imap, set.get(), type.get(), &unclaimed);
    mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
    mailimap_set_msg_att_handler(imap, nullptr, nullptr);
    // The list is ours only on success; on failure it may point anywhere.
    if (r == MAILIMAP_NO_ERROR && unclaimed)
        mailimap_fetch_list_free(unclaimed);
    if (r != MAILIMAP_NO_ERROR) {
        m_messages.clear();
        return connection.failure(r, "UID FETCH in " + m_folder);
    }
    return std::nullopt;
}

void FetchMessagesOperation::complete(const std::optional<Error> &error)
{
    Completion completion = std::move(m_completion);
    if (completion)
        completion(error ? Result<std::vector<Message>>(*error) : Result<std::vector<Message>>(std::move(m_messages)));
}

} // namespace imapkit
