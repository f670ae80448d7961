/*
 * Turns the list of shown parts into a single libetpan fetch request, runs it in the message's
 * folder and hands the collected bytes to BodyRenderer. The same part list serves twice in
 * execute: to build the request, and afterwards to check that each part arrived. The rendered text
 * travels from execute to complete through m_text, so complete has to run after execute. The
 * helpers build a tree of C objects in which each node takes over its children once it is created,
 * so every failure path frees just what has no owner yet.
 */
#include "imapkit/BodyRenderingOperation.h"

#include "imapkit/internal/Connection.h"
#include "imapkit/internal/FetchResponse.h"

#include <libetpan/libetpan.h>

#include <cstdlib>
#include <memory>

namespace imapkit {

namespace {

struct SetDeleter {
    void operator()(mailimap_set *set) const { mailimap_set_free(set); }
};
struct FetchTypeDeleter {
    void operator()(mailimap_fetch_type *type) const { mailimap_fetch_type_free(type); }
};

// BODY.PEEK[<id>] of one part id ("2.1"); null when it is not one.
mailimap_fetch_att *peekOf(const std::string &partID)
{
    // The numbers go into a list of separately malloc'd integers because libetpan frees them with
    // free() once the section part owns the list.
    clist *numbers = clist_new();
    if (!numbers)
        return nullptr;
    // Usable only while the list still belongs to this function: it frees the numbers first, as
    // clist_free releases the cells but not their contents.
    const auto fail = [&] {
        for (clistiter *i = clist_begin(numbers); i; i = clist_next(i))
            std::free(clist_content(i));
        clist_free(numbers);
        return nullptr;
    };
    std::size_t start = 0;
    // The comparison is <= so that an empty last piece is still seen. "2.1" gives "2" and "1",
    // then start is 4, past the size 3, and the loop ends; "2." comes round with start 2, finds an
    // empty piece and is refused, as is an empty id.
    while (start <= partID.size()) {
        std::size_t end = partID.find('.', start);
        if (end == std::string::npos)
            end = partID.size();
        const std::string digits = partID.substr(start, end - start);
        // Nine digits at most keep the value within 999999999, so stoul cannot throw and the cast
        // to 32 bits loses nothing.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return fail();
        auto *number = static_cast<std::uint32_t *>(std::malloc(sizeof(std::uint32_t)));
        if (!number)
            return fail();
        *number = std::uint32_t(std::stoul(digits));
        // Part numbers count from 1, so 0 is refused. The number is not in the list yet when
        // either test fails, hence its own free before fail().
        if (*number == 0 || clist_append(numbers, number) < 0) {
            std::free(number);
            return fail();
        }
        start = end + 1;
    }
    // On success the part owns the list, and from here on freeing the part or the section frees
    // the numbers too; fail() would then free them twice.
    mailimap_section_part *part = mailimap_section_part_new(numbers);
    if (!part)
        return fail();
    mailimap_section *section = mailimap_section_new_part(part);
    if (!section) {
        mailimap_section_part_free(part);
        return nullptr;
    }
    mailimap_fetch_att *attribute = mailimap_fetch_att_new_body_peek_section(section);
    if (!attribute)
        mailimap_section_free(section);
    return attribute;
}

// One id that peekOf refuses makes the whole request null, rather than leaving that part out.
// Attributes already added are freed with the type.
std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> fetchTypeOf(const std::vector<Part> &parts)
{
    std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter> type(mailimap_fetch_type_new_fetch_att_list_empty());
    if (!type)
        return nullptr;
    const auto add = [&](mailimap_fetch_att *attribute) {
        if (!attribute)
            return false;
        // The list takes the attribute only when the add succeeds.
        if (mailimap_fetch_type_new_fetch_att_list_add(type.get(), attribute) != MAILIMAP_NO_ERROR) {
            mailimap_fetch_att_free(attribute);
            return false;
        }
        return true;
    };
    // The UID is requested along with the sections because execute matches responses to the
    // message by it.
    if (!add(mailimap_fetch_att_new_uid()))
        return nullptr;
    for (const Part &part : parts) {
        if (!add(peekOf(part.partID)))
            return nullptr;
    }
    return type;
}

} // namespace

BodyRenderingOperation::BodyRenderingOperation(
    std::shared_ptr<SessionCore> core, Message message, std::string folder, BodyRendering rendering)
    : Operation(std::move(core))
    , m_message(std::move(message))
    , m_folder(std::move(folder))
    , m_rendering(rendering)
{
}

void BodyRenderingOperation::start(Completion completion)
{
    // Claimed before the completion is stored, so a repeated call cannot replace the first
    // caller's completion.
    if (!claimStart())
        return;
    m_completion = std::move(completion);
    enqueue();
}

std::optional<Error> BodyRenderingOperation::execute(Connection &connection)
{
    // A run that fails leaves no text behind.
    m_text.clear();
    if (!m_message.mainPart)
        return Error { ErrorCode::CommandFailed, "The message was fetched without its structure." };
    if (m_message.uid == 0)
        return Error { ErrorCode::CommandFailed, "A message has no UID 0." };
    const std::vector<Part> parts = BodyRenderer::shownParts(*m_message.mainPart, m_rendering);
    std::unordered_map<std::string, std::string> bytes;
    if (parts.empty()) {
        m_text = BodyRenderer::render(*m_message.mainPart, m_rendering, bytes);
        return std::nullopt;
    }
    auto type = fetchTypeOf(parts);
    if (!type)
        return Error { ErrorCode::CommandFailed, "The message's structure names a part that cannot be fetched." };
    std::unique_ptr<mailimap_set, SetDeleter> set(mailimap_set_new_single(m_message.uid));
    if (!set)
        return Error { ErrorCode::CommandFailed, "Out of memory for a body fetch." };
    // A UID has meaning only within its folder, so the folder must be selected before the fetch.
    // The checks that need no server come first.
    if (Result<void> selected = connection.ensureSelected(m_folder); !selected.ok())
        return selected.error();

    clist *responses = nullptr;
    const int r = mailimap_uid_fetch(connection.imap(), set.get(), type.get(), &responses);
    if (r != MAILIMAP_NO_ERROR) {
        // The list is ours only on success; on failure it may point anywhere.
        return connection.failure(r, "UID FETCH of a body in " + m_folder);
    }
    bool found = false;
    for (clistiter *i = responses ? clist_begin(responses) : nullptr; i; i = clist_next(i)) {
        const auto *attributes = static_cast<const mailimap_msg_att *>(clist_content(i));
        // Unsolicited responses about other messages may come along.
        if (FetchResponse::uidOf(attributes) != m_message.uid)
            continue;
        found = true;
        // The sections are copied into strings of their own, since the response list is freed
        // before rendering. Sections spread over several responses for this UID add up; a repeated
        // id keeps the last one.
        for (auto &[partID, section] : FetchResponse::partSectionsOf(attributes))
            bytes[partID] = std::string(section);
    }
    if (responses)
        mailimap_fetch_list_free(responses);
    if (!found)
        return Error { ErrorCode::CommandFailed, "The message is no longer in " + m_folder + "." };
    // The renderer would show a missing part as empty, so absence is caught here. Presence is what
    // counts: a part sent with zero bytes passes.
    for (const Part &part : parts) {
        if (!bytes.count(part.partID))
            return Error { ErrorCode::CommandFailed,
                "The server did not send part " + part.partID + " of the message." };
    }
    m_text = BodyRenderer::render(*m_message.mainPart, m_rendering, bytes);
    return std::nullopt;
}

void BodyRenderingOperation::complete(const std::optional<Error> &error)
{
    // The callable is held in a local while it runs, and no member is touched after the call.
    Completion completion = std::move(m_completion);
    if (!completion)
        return;
    if (error)
        completion(*error);
    else
        completion(Result<std::string>(std::move(m_text)));
}

} // namespace imapkit
