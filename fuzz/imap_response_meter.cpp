// The meter that bounds what an IMAP server may send must reach the same
// verdict however the bytes are split across reads, and must never let
// through more than its limits allow.
#include "imapkit/internal/ResponseMeter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t step = std::size_t(data[0] % 31) + 1; // read size of the second meter
    const imapkit::ResponseLimits limits { 64, 256, 1024 };
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;

    imapkit::ResponseMeter whole(limits);
    const bool wholePassed = whole.feed(bytes, length);

    imapkit::ResponseMeter pieces(limits);
    bool piecesPassed = true;
    for (std::size_t at = 0; at < length && piecesPassed; at += step)
        piecesPassed = pieces.feed(bytes + at, std::min(step, length - at));

    if (wholePassed != piecesPassed || whole.violation() != pieces.violation())
        std::abort();
    return 0;
}
