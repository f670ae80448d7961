// Takes arbitrary bytes as a batch answer: the first line is the
// "Content-Type" value (none without a line feed), the rest the body. Besides
// crashes and sanitizer reports, a failure is a result that breaks what the
// providers rely on: more parts than allowed, a part whose status is no
// HTTP status, or more parts delivered and skipped than the body holds
// embedded responses.
#include "Base/Network/MultipartBatchResponse.h"

#include <QByteArray>

#include <cstdlib>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const std::optional<QByteArray> contentType
        = lineEnd < 0 ? std::nullopt : std::optional<QByteArray>(input.left(lineEnd));
    const QByteArray body = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    const auto parsed = MultipartBatchResponse::parse(QStringLiteral("gmailbatch: "), contentType, body);
    if (const APIError *error = std::get_if<APIError>(&parsed)) {
        if (error->kind() != APIError::Case::edgeCase || !error->message().startsWith(QLatin1String("gmailbatch: ")))
            std::abort();
        return 0;
    }
    const MultipartBatchResponse &response = std::get<MultipartBatchResponse>(parsed);
    if (response.parts.size() > MultipartBatchResponse::maxParts)
        std::abort();
    if (response.parts.size() + response.unusable > body.count("HTTP"))
        std::abort();
    for (const MultipartBatchResponse::Part &part : response.parts) {
        if (part.status < 100 || part.status > 999)
            std::abort();
    }
    return 0;
}
