// The reply to a message fetch, from "BODYSTRUCTURE " on, runs through the
// kit's own path: its bounded stream, libetpan's parser and the reading of
// the part tree. No reply may crash it or overflow its stack, and every
// part id must be one the kit could ask for.
#include "imapkit/Charset.h"
#include "imapkit/Message.h"
#include "imapkit/internal/BoundedStream.h"
#include "imapkit/internal/FetchResponse.h"
#include "imapkit/internal/HeaderParser.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A server that has said everything at once; what the client writes is lost.
struct Reply {
    std::string bytes;
    std::size_t at = 0;
};

ssize_t replyRead(mailstream_low *s, void *buffer, size_t count)
{
    auto *reply = static_cast<Reply *>(s->data);
    const std::size_t n = std::min(count, reply->bytes.size() - reply->at);
    std::memcpy(buffer, reply->bytes.data() + reply->at, n);
    reply->at += n;
    return ssize_t(n);
}
ssize_t replyWrite(mailstream_low *, const void *, size_t count)
{
    return ssize_t(count);
}
int replyClose(mailstream_low *)
{
    return 0;
}
int replyFd(mailstream_low *)
{
    return -1;
}
void replyFree(mailstream_low *s)
{
    delete static_cast<Reply *>(s->data);
    std::free(s);
}
void replyCancel(mailstream_low *) { }
struct mailstream_cancel *replyGetCancel(mailstream_low *)
{
    return nullptr;
}
carray *replyChain(mailstream_low *)
{
    return nullptr;
}

mailstream_low_driver replyDriver = { replyRead, replyWrite, replyClose, replyFd, replyFree, replyCancel,
    replyGetCancel, replyChain, nullptr, nullptr, nullptr };

bool validPartID(const std::string &id)
{
    if (id.empty())
        return true;
    bool digit = false;
    for (const char c : id) {
        if (c == '.') {
            if (!digit)
                return false;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

void checkText(std::string_view text)
{
    if (!imapkit::Charset::isValidUtf8(text) || text.find_first_of(std::string_view("\0\r\n", 3)) != text.npos)
        std::abort();
}

void check(const imapkit::Part &part, int depth)
{
    if (depth > imapkit::FetchResponse::maximumPartDepth + 1 || !validPartID(part.partID) || part.mimeType.empty())
        std::abort();
    checkText(part.mimeType);
    for (const auto *text : { &part.filename, &part.contentID, &part.charset }) {
        if (*text)
            checkText(**text);
    }
    for (const imapkit::Part &child : part.parts)
        check(child, depth + 1);
}

void received(mailimap_msg_att *attributes, void *)
{
    const imapkit::FetchResponse response = imapkit::FetchResponse::read(attributes);
    imapkit::Message message;
    message.mainPart = response.structure;
    if (response.header)
        message.header = imapkit::HeaderParser::parse(*response.header);
    if (message.mainPart)
        check(*message.mainPart, 1);
    for (const imapkit::Part &part : message.attachments())
        check(part, 1);
    for (const imapkit::Part &part : message.htmlInlineAttachments())
        check(part, 1);
}

void ignoreProgress(std::size_t, std::size_t, void *) { }

} // namespace

// libetpan leaks pieces of a reply it gives up parsing; that is not this
// target's to find. libetpan keeps no frame pointers, so only the slow
// unwinder sees that a leak comes from its parser.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:mailimap_parse_response\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto *reply = new Reply;
    reply->bytes = "* OK ready\r\n* 1 FETCH (UID 1 BODYSTRUCTURE ";
    reply->bytes.append(reinterpret_cast<const char *>(data), size);
    mailstream_low *low = mailstream_low_new(reply, &replyDriver);
    // Limits of the kind a session has, smaller so that the fuzzer reaches them.
    mailstream_low *bounded = imapkit::BoundedStream::wrap(low, { 1 << 16, 1 << 16, 1 << 20, 256 });
    mailimap *imap = mailimap_new(0, nullptr);
    if (mailimap_connect(imap, mailstream_new(bounded, 8192)) == MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        imap->imap_state = MAILIMAP_STATE_SELECTED;
        mailimap_set_msg_att_handler(imap, received, nullptr);
        mailimap_set_progress_callback(imap, nullptr, ignoreProgress, nullptr);
        mailimap_set *set = mailimap_set_new_single(1);
        mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att_list_empty();
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_bodystructure());
        clist *rest = nullptr;
        if (mailimap_uid_fetch(imap, set, type, &rest) == MAILIMAP_NO_ERROR && rest)
            mailimap_fetch_list_free(rest);
        mailimap_fetch_type_free(type);
        mailimap_set_free(set);
    }
    mailimap_free(imap); // closes and frees the streams
    return 0;
}
