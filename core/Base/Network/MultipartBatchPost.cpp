/*
 * Chains one HttpTask run to the multipart parser through flatMap, so that a result becomes either
 * one emitted MultipartBatchResponse or a stream error. The checks go from the outside in
 * (transfer, status, parse), and the first that fails decides which error type the subscriber
 * sees.
 */
#include "Base/Network/MultipartBatchPost.h"

#include "Base/Network/HTTPStatusError.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"

#include <variant>

namespace orvanta {

Observable<MultipartBatchResponse> postMultipartBatch(
    HttpTaskRequest request, Scheduler scheduler, const QString &errorPrefix)
{
    return HttpTask::run(std::move(request), std::move(scheduler))
        .flatMap([errorPrefix](const HttpTaskResult &result) -> Observable<MultipartBatchResponse> {
            if (result.failure)
                return ImmediateErrorObservable<MultipartBatchResponse>(*result.failure);
            // A result with neither failure nor status also lands here and is reported as status
            // 0.
            if (!result.succeeded())
                return ImmediateErrorObservable<MultipartBatchResponse>(HTTPStatusError { result.status.value_or(0) });
            auto parsed = MultipartBatchResponse::parse(errorPrefix, result.header("Content-Type"), result.body);
            if (const APIError *error = std::get_if<APIError>(&parsed))
                return ImmediateErrorObservable<MultipartBatchResponse>(*error);
            return SingleEmitObservable(std::get<MultipartBatchResponse>(std::move(parsed)));
        });
}

} // namespace orvanta
