// A message header is hostile input: whatever its bytes, reading it must
// end, and every text it yields must be valid UTF-8 without NUL or line
// breaks, which would cut or fake what a reader sees.
#include "imapkit/Charset.h"
#include "imapkit/internal/HeaderParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(std::string_view text)
{
    if (!imapkit::Charset::isValidUtf8(text) || text.find_first_of(std::string_view("\0\r\n", 3)) != text.npos)
        std::abort();
}

void check(const imapkit::Address &address)
{
    check(address.displayName);
    check(address.mailbox);
    check(address.nonEncodedRFC822String());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const imapkit::MessageHeader header
        = imapkit::HeaderParser::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (header.messageID)
        check(*header.messageID);
    for (const std::string &id : header.references)
        check(id);
    if (header.from)
        check(*header.from);
    for (const auto *list : { &header.to, &header.cc, &header.bcc, &header.replyTo }) {
        for (const imapkit::Address &address : *list)
            check(address);
    }
    if (header.subject) {
        check(*header.subject);
        if (header.subject->size() > 3 * imapkit::HeaderParser::maximumFieldSize)
            std::abort();
    }
    return 0;
}
